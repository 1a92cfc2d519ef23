// The indicator panel: its fetch against the backend stand-in over a real socket, how an
// answer reads into the model, the header, the layout of a live panel, its colours and the
// mouse over its chart. Painting is recorded text by text and stroke by stroke.
#include "panels/economy/FredIndicatorWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include "BackendStandin.h"
#include "ChildTestProcess.h"
#include "LogTestSupport.h"
#include "PaintRecording.h"
#include "StandinOnLoopback.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

using testing_support::PaintedLine;
using testing_support::PaintedText;
using testing_support::ScopedEnv;
using testing_support::RecordingDevice;

// The backend tests use this path three ways: panels are built with it, replies are queued under
// it and requests are counted by it. It has to stay one constant, or a queued reply would wait
// under a path no panel asks for.
constexpr char kHeavyTruckPath[] = "/api/panels/heavy-truck-sales";
constexpr char kHeavyTruckTitle[] = "HEAVY TRUCK SALES";
// Upper limit for one wait. QTest::qWaitFor returns as soon as its condition holds, so a passing
// test does not spend this time.
constexpr int kIndicatorWaitMs = 5000;

// Turns an answer into the bytes a fetch would deliver, so tests that use onFetched also run the
// panel's JSON reading.
QByteArray indicatorBody(QJsonObject fields)
{
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

// The smallest answer that reads as live: a numeric value and the state "live". Tests add only the
// fields they are about.
QJsonObject liveIndicator(QJsonObject extra = {})
{
    QJsonObject answer{{"value", 4.1}, {"data_state", "live"}};
    // QJsonObject::insert replaces the value of a key already present, so `extra` can override the
    // two base fields as well as add new ones.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        answer.insert(it.key(), it.value());
    return answer;
}

// Builds a history oldest first, one number per index: a count of 3 with 1.0 + i gives [1, 2, 3].
// The index also serves as the expected hover index in the mouse tests.
QJsonArray indicatorSeries(int count, const std::function<double(int)>& valueAt)
{
    QJsonArray values;
    for (int i = 0; i < count; ++i)
        values.append(valueAt(i));
    return values;
}

// Monthly dates ending with `last`, as "yyyy-MM-dd".
QJsonArray indicatorMonths(int count, QDate last)
{
    // The offset runs down to 0, so the oldest month comes first and the last item is `last`
    // itself. Forty months ending 2024-12-01 start at 2021-09-01. The count must match that of the
    // history for each print to have its own date.
    QJsonArray dates;
    for (int i = count - 1; i >= 0; --i)
        dates.append(last.addMonths(-i).toString(QStringLiteral("yyyy-MM-dd")));
    return dates;
}

// Noon rather than midnight, so the calendar day stays the same when read in a time zone a few
// hours ahead of or behind UTC.
qint64 indicatorUtcMs(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
}

// Calls paintContent directly on a device of the panel's size, so no window has to be shown.
// Painting also settles chartRect(), which the hover and wheel handling depend on; mouse tests
// therefore call this first even when they drop the recording.
std::unique_ptr<RecordingDevice> paintIndicator(FredIndicatorWindow& panel)
{
    auto device = std::make_unique<RecordingDevice>(panel.size());
    testing_support::recordPaint(*device, [&](QPainter& painter) { panel.paintContent(painter, panel.rect()); });
    return device;
}

// The header's status is the last text drawn on the header's row at its right half.
const PaintedText* indicatorHeaderStatus(const RecordingDevice& device, int width)
{
    // Each match overwrites the one before, so the last one drawn wins. The result points into the
    // device's own record: the device has to outlive it, and it is null when nothing was drawn
    // there, which callers check before reading it.
    const PaintedText* found = nullptr;
    for (const PaintedText& drawn : device.texts())
        if (drawn.at.y() < 22 && drawn.at.x() > width / 2.0)
            found = &drawn;
    return found;
}

// True if at least one recorded stroke matches. Callers that look for a horizontal line also test
// that the line is not null, since a line whose ends coincide has a dy of 0 too.
bool indicatorHasStroke(const RecordingDevice& device, const std::function<bool(const PaintedLine&)>& match)
{
    return std::any_of(device.lines().begin(), device.lines().end(), match);
}

// Harness-driven panels: answers go in through onFetched and the fetcher stays off the net.
class IndicatorHarnessTest : public ::testing::Test {
protected:
    // Qt widgets need an application object, so it is asked for here, before a test body can build
    // a panel.
    IndicatorHarnessTest() { testing_support::panelTestApp(); }

    void TearDown() override
    {
        // The panel goes first, while the clock a test has set is still in force. Resetting the
        // clock afterwards keeps one test's date from reaching the next.
        panel.reset();
        setDepthClockMs(0);
    }

    // Replaces the held panel, so a reference from an earlier call dangles afterwards. The new
    // panel has not been painted, and its chartRect() stays null until it is.
    FredIndicatorWindow& makePanel(QSize size = {700, 300})
    {
        panel = std::make_unique<FredIndicatorWindow>(nullptr, QString::fromLatin1(kHeavyTruckPath),
                                                      QString::fromLatin1(kHeavyTruckTitle));
        panel->resize(size);
        return *panel;
    }

    // A new panel with one answer already read. It is still unpainted, so a test that needs chart
    // geometry has to paint it before sending mouse events.
    FredIndicatorWindow& answered(const QJsonObject& answer, QSize size = {700, 300})
    {
        FredIndicatorWindow& made = makePanel(size);
        made.onFetched(indicatorBody(answer));
        return made;
    }

    // Sends one wheel event with `delta` as its vertical angle, where 120 is one notch of an
    // ordinary wheel. The pixel delta is left null, so only the angle can drive the zoom.
    void wheel(int delta, QPointF at)
    {
        QWheelEvent event(at, panel->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel.get(), &event);
        // sendEvent delivers at once, so the flag already holds the panel's decision: an ignored
        // event, which Qt would offer to a parent, comes back as not accepted.
        lastWheelTaken = event.isAccepted();
    }

    // A hidden widget gets no synthetic pointer events from QTest, so they go in directly.
    void hover(QPoint at)
    {
        // No button is held, and Qt hands such moves only to widgets with mouse tracking on, so
        // these tests also rest on the panel having enabled it.
        QMouseEvent event(QEvent::MouseMove, at, panel->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(panel.get(), &event);
    }

    // Sends only the double-click event, without the presses and releases a real mouse adds around
    // it.
    void doubleClick(QPoint at)
    {
        QMouseEvent event(QEvent::MouseButtonDblClick, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(panel.get(), &event);
    }

    // Taken from the last paint's chart rectangle, so it is of use only once the panel has been
    // painted.
    QPointF chartCentre() const { return QRectF(panel->chartRect()).center(); }

    // Members are initialised before the constructor's body runs, so the variable is set before
    // any panel exists. It is declared ahead of `panel`, so it is also destroyed after it.
    ScopedEnv noNet{"VELTRANE_SHOT_NO_NET", "1"};
    std::unique_ptr<FredIndicatorWindow> panel;
    bool lastWheelTaken = false;
};

// --- Reading answers ---------------------------------------------------------------------

struct IndicatorParseCase {
    // Becomes the last part of the test's name, so it has to be unique in the suite and made of
    // letters, digits and underscores.
    const char* name;
    QJsonObject answer;
    bool live;
    const char* status;
    // Further checks on the model; left empty where the live flag and the status word say it all.
    std::function<void(const FredIndicatorWindow&)> check;
};

// Takes the panel helpers from the harness fixture and the case from WithParamInterface, which is
// why it needs no code of its own.
class IndicatorParseTest : public IndicatorHarnessTest, public ::testing::WithParamInterface<IndicatorParseCase> {};

// Runs the same checks for each case. An answer that is not live still has an empty error text:
// the body was read, it merely holds no usable data, which is a different outcome from a failed
// fetch.
TEST_P(IndicatorParseTest, AnswerReadsIntoTheModel)
{
    const IndicatorParseCase& c = GetParam();
    FredIndicatorWindow& made = answered(c.answer);
    EXPECT_EQ(made.model().live, c.live);
    EXPECT_EQ(made.frame().status, QString::fromUtf8(c.status));
    EXPECT_TRUE(made.frame().errorText.isEmpty());
    // Calling an empty std::function throws, so cases without further checks are passed over here.
    if (c.check)
        c.check(made);
}

// The cases fix how strict the reading is. The state word must match in case, and a number sent as
// text does not count as a number. A fractional decimals count is ignored in favour of the default
// 1, while whole counts are clamped to 0..10: -2 gives 0 and 400 gives 10.
INSTANTIATE_TEST_SUITE_P(
    Answers, IndicatorParseTest,
    ::testing::Values(
        IndicatorParseCase{"ValueAndLiveOnly", liveIndicator(), true, "LIVE",
                           [](const FredIndicatorWindow& p) {
                               // With only the two base fields sent, these are the model's
                               // defaults. Many later tests lean on them, such as the single
                               // decimal in "4.1" and rising counting as good.
                               const IndicatorModel& m = p.model();
                               EXPECT_EQ(m.decimals, 1);
                               EXPECT_TRUE(m.prefix.isEmpty() && m.suffix.isEmpty());
                               EXPECT_EQ(m.avgLabel, QStringLiteral("3M AVG"));
                               EXPECT_TRUE(m.upIsGood);
                               EXPECT_TRUE(m.spark.empty());
                               EXPECT_DOUBLE_EQ(m.value, 4.1);
                           }},
        IndicatorParseCase{"CapitalisedState", {{"value", 4.1}, {"data_state", "Live"}}, false, "NO DATA", {}},
        IndicatorParseCase{"ValueAsText", {{"value", "4.1"}, {"data_state", "live"}}, false, "NO DATA",
                           [](const FredIndicatorWindow& p) { EXPECT_FALSE(p.model().hasValue); }},
        IndicatorParseCase{"FractionalDecimals", liveIndicator({{"decimals", 2.5}}), true, "LIVE",
                           [](const FredIndicatorWindow& p) { EXPECT_EQ(p.model().decimals, 1); }},
        IndicatorParseCase{"NegativeDecimals", liveIndicator({{"decimals", -2}}), true, "LIVE",
                           [](const FredIndicatorWindow& p) { EXPECT_EQ(p.model().decimals, 0); }},
        IndicatorParseCase{"HugeDecimals", liveIndicator({{"decimals", 400}}), true, "LIVE",
                           [](const FredIndicatorWindow& p) { EXPECT_EQ(p.model().decimals, 10); }},
        IndicatorParseCase{"OneSidedRange", liveIndicator({{"range_lo", 1.0}}), true, "LIVE",
                           [](const FredIndicatorWindow& p) { EXPECT_FALSE(p.model().hasRange); }},
        IndicatorParseCase{"BothRangeEnds", liveIndicator({{"range_lo", 1.0}, {"range_hi", 2.0}}), true, "LIVE",
                           [](const FredIndicatorWindow& p) {
                               // The range needs both ends; the case before this one sends only
                               // the lower end and gets no range.
                               EXPECT_TRUE(p.model().hasRange);
                               EXPECT_DOUBLE_EQ(p.model().rangeHi, 2.0);
                           }},
        IndicatorParseCase{"NonNumbersInTheHistory", liveIndicator({{"spark", QJsonArray{1.5, "x", QJsonValue(), 2}}}),
                           true, "LIVE",
                           [](const FredIndicatorWindow& p) {
                               // An entry that is not a number becomes 0 instead of being dropped,
                               // so the values after it keep their index and still line up with
                               // their dates.
                               EXPECT_EQ(p.model().spark, (std::vector<double>{1.5, 0, 0, 2}));
                           }},
        IndicatorParseCase{"ExtrasWithoutHistoryAreDropped",
                           liveIndicator({{"extras", QJsonArray{QJsonObject{{"label", "A"}},
                                                                QJsonObject{{"label", "B"}, {"spark", QJsonArray{}}},
                                                                QJsonObject{{"label", "C"}, {"spark", QJsonArray{1, 2}}},
                                                                QJsonValue(7)}}}),
                           true, "LIVE",
                           [](const FredIndicatorWindow& p) {
                               // Of four entries only C stays: A has no history, B has an empty
                               // one and the 7 is not an object. The size is asserted first
                               // because the next lines index into the list.
                               ASSERT_EQ(p.model().extras.size(), 1u);
                               EXPECT_EQ(p.model().extras[0].label, QStringLiteral("C"));
                               EXPECT_EQ(p.model().extras[0].values, (std::vector<double>{1, 2}));
                           }},
        IndicatorParseCase{"DatesOfMonthsDaysAndNames",
                           liveIndicator({{"spark", QJsonArray{1, 2, 3}},
                                          {"spark_dates", QJsonArray{"2024-03", "2024-03-15", "Q1 2024"}}}),
                           true, "LIVE",
                           [](const FredIndicatorWindow& p) {
                               const IndicatorModel& m = p.model();
                               // A month without a day reads as its first day, so "2024-03" gives
                               // the day label "1 Mar 24". Text that is no date, such as "Q1
                               // 2024", is kept as it is in both lists of labels.
                               EXPECT_EQ(m.monthLabels,
                                         (std::vector<QString>{"Mar 2024", "Mar 2024", "Q1 2024"}));
                               EXPECT_EQ(m.dayLabels, (std::vector<QString>{"1 Mar 24", "15 Mar 24", "Q1 2024"}));
                               // The three lists stay the same length. An unreadable date holds
                               // its place with the day number of a null QDate, which cannot be
                               // mistaken for a real day.
                               EXPECT_EQ(m.sparkDays, (std::vector<qint64>{QDate(2024, 3, 1).toJulianDay(),
                                                                            QDate(2024, 3, 15).toJulianDay(),
                                                                            QDate().toJulianDay()}));
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

struct IndicatorFormatCase {
    const char* name;
    const char* prefix;
    const char* suffix;
    // The expected text for 4.1, read as UTF-8.
    const char* text;
};

class IndicatorFormatTest : public IndicatorHarnessTest,
                            public ::testing::WithParamInterface<IndicatorFormatCase> {};

// The spacing depends on the unit: "%" follows the number directly, while "pts" is set off by a
// space. The single decimal comes from the default, as the answer names no decimals.
TEST_P(IndicatorFormatTest, ValueCarriesItsUnits)
{
    const IndicatorFormatCase& c = GetParam();
    FredIndicatorWindow& made = answered(liveIndicator({{"prefix", c.prefix}, {"suffix", c.suffix}}));
    EXPECT_EQ(made.formatIndicatorValue(4.1), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(Units, IndicatorFormatTest,
                         ::testing::Values(IndicatorFormatCase{"Percent", "", "%", "4.1%"},
                                           IndicatorFormatCase{"Points", "", "pts", "4.1 pts"},
                                           IndicatorFormatCase{"Dollars", "$", "", "$4.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One panel takes all the bodies in turn. The first finds it live and turns it stale; the others
// check that a panel already stale stays so with its model unharmed. "{}" is refused like the
// broken texts, although it parses as an object.
TEST_F(IndicatorHarnessTest, RefusedBodiesKeepTheLastModelAndSayBadJson)
{
    FredIndicatorWindow& made = answered(liveIndicator({{"suffix", "%"}}));
    // An overflowing number makes the whole document unreadable, so no infinity is ever figured.
    for (const QByteArray& body : {QByteArray("[1,2]"), QByteArray("{}"), QByteArray("not json"),
                                   QByteArray(R"({"value":1e999,"data_state":"live"})")}) {
        SCOPED_TRACE(body.toStdString());
        made.onFetched(body);
        EXPECT_EQ(made.frame().status, QStringLiteral("STALE"));
        EXPECT_EQ(made.frame().errorText, QStringLiteral("bad json"));
        // The model's live flag describes the answer still held, while the frame's status
        // describes the latest fetch. The two are meant to differ here.
        EXPECT_TRUE(made.model().live);
        EXPECT_EQ(made.model().suffix, QStringLiteral("%"));
    }
}

// The panel's own word on its data, as the panel shot's census reads it off the widget each
// time the picture is drawn anew: an answer of the wrong shape is no data, whatever it paints.
TEST_F(IndicatorHarnessTest, ReportsItsDataStateWithEachNewPicture)
{
    using Step = std::pair<const char*, std::function<void(FredIndicatorWindow&)>>;
    // A case replays its steps in order on a new panel, then compares the one state reported at
    // the end.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        PanelDataState expected;
    };
    const auto live = [](FredIndicatorWindow& p) { p.onFetched(indicatorBody(liveIndicator())); };
    // A readable, non-empty object without the fields the panel needs. It is taken as an answer
    // holding no data and leads to Empty, unlike the refused bodies above, which count as
    // failures.
    const auto wrongShape = [](FredIndicatorWindow& p) { p.onFetched(R"({"rows":"not a list"})"); };
    const auto timeout = [](FredIndicatorWindow& p) { p.onFetchFailed(QStringLiteral("timeout")); };
    const Case cases[] = {
        {"before any answer", {}, PanelDataState::Loading},
        {"a live answer", {{"live", live}}, PanelDataState::Live},
        {"an answer of the wrong shape", {{"wrong shape", wrongShape}}, PanelDataState::Empty},
        {"a failure with data held", {{"live", live}, {"timeout", timeout}}, PanelDataState::Stale},
        {"a failure with none", {{"timeout", timeout}}, PanelDataState::Offline},
        {"live again after a failure", {{"live", live}, {"timeout", timeout}, {"live", live}}, PanelDataState::Live},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case, since data held from the case before would turn an expected
        // Offline into Stale.
        FredIndicatorWindow& made = makePanel();
        for (const auto& [name, step] : c.steps)
            step(made);
        // grab() runs the widget's paint event even though the panel is hidden, and the state read
        // on the next line is the one reported with that picture.
        made.grab();
        EXPECT_EQ(reportedPanelDataState(&made), c.expected)
            << panelDataStateName(reportedPanelDataState(&made));
    }
}

// --- Header -----------------------------------------------------------------------------

struct IndicatorHeaderCase {
    // Names the case in the test's name, as in the suites above.
    const char* name;
    QDate today;
    const char* text;
    // A pointer to the palette's member instead of a colour: the cases are built while the tests
    // are being registered, and the colour is looked up in the palette in force when the test
    // runs.
    QColor UiPalette::*color;
};

class IndicatorHeaderTest : public IndicatorHarnessTest,
                            public ::testing::WithParamInterface<IndicatorHeaderCase> {};

// From 31 March to 4 July is 30 + 31 + 30 + 4 = 95 days, which is still on time; 5 July is the
// 96th day and adds the overdue mark. The two cases sit on either side of that limit.
TEST_P(IndicatorHeaderTest, MonthlyObservationTurnsOverdueAfterNinetyFiveDays)
{
    const IndicatorHeaderCase& c = GetParam();
    // The clock is set before the panel is built and answered, so nothing the panel works out
    // about age can use the real date.
    setDepthClockMs(indicatorUtcMs(c.today.year(), c.today.month(), c.today.day()));
    FredIndicatorWindow& made = answered(liveIndicator({{"as_of", "2025-03"}, {"sub", "monthly, SA"}}));
    const auto device = paintIndicator(made);
    const PaintedText* status = indicatorHeaderStatus(*device, made.width());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text, QString::fromUtf8(c.text));
    // Applies the case's member pointer to the current palette.
    EXPECT_EQ(status->pen, uiPalette().*c.color);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, IndicatorHeaderTest,
    ::testing::Values(IndicatorHeaderCase{"OnTime", QDate(2025, 7, 4), "MAR 2025", &UiPalette::statusOk},
                      IndicatorHeaderCase{"Overdue", QDate(2025, 7, 5), "MAR 2025 · OVERDUE", &UiPalette::statusWarn}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer carries a usable number, but its state word is not accepted. The number must then
// stay off the picture altogether, which the last check covers.
TEST_F(IndicatorHarnessTest, NotLiveShowsItsWordMutedOverTheWaitingNotice)
{
    FredIndicatorWindow& made = answered({{"value", 4.1}, {"data_state", "Live"}});
    const auto device = paintIndicator(made);
    const PaintedText* status = indicatorHeaderStatus(*device, made.width());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text, QStringLiteral("NO DATA"));
    EXPECT_EQ(status->pen, uiPalette().textMuted);
    EXPECT_TRUE(device->has(QStringLiteral("Awaiting data…")));
    EXPECT_FALSE(device->has(QStringLiteral("4.1")));
}

// Capture mode is read once per process, so the check runs in a child started with it on.
class IndicatorCaptureChild : public IndicatorHarnessTest {};

// Meant to run through IndicatorCaptureTest below, which starts a child process with the variable
// set. In an ordinary run of the whole program it skips itself.
TEST_F(IndicatorCaptureChild, ShowsPlainLiveForAnUndatedAnswer)
{
    if (qEnvironmentVariableIsEmpty("VELTRANE_CAPTURE"))
        GTEST_SKIP() << "runs in a child process";
    // Makes sure the child really is in capture mode; otherwise the checks below would describe
    // the ordinary header.
    ASSERT_TRUE(dense::captureMode());
    setDepthClockMs(indicatorUtcMs(2025, 7, 4));
    FredIndicatorWindow& made = answered(liveIndicator({{"as_of", ""}}));
    const auto device = paintIndicator(made);
    const PaintedText* status = indicatorHeaderStatus(*device, made.width());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text, QStringLiteral("LIVE"));
    EXPECT_EQ(status->pen, uiPalette().statusOk);
}

// The parent's half of the pair: it passes when the named test passes in a child that has
// VELTRANE_CAPTURE set from its start.
TEST(IndicatorCaptureTest, UndatedLiveAnswerShowsPlainLiveInCaptureMode)
{
    // The name is plain text that the compiler cannot check, so renaming the fixture or the test
    // above means changing it here too.
    testing_support::expectPassesInChild("IndicatorCaptureChild.ShowsPlainLiveForAnUndatedAnswer",
                                         {{QStringLiteral("VELTRANE_CAPTURE"), QStringLiteral("1")}});
}

// --- Layout -----------------------------------------------------------------------------

TEST_F(IndicatorHarnessTest, SmallPanelFitsSubtitleStatisticsAndChartWithoutFooter)
{
    // 300 by 150 is the panel's minimum size, so this is the tightest layout a user can reach. All
    // the optional statistics are sent at once to fill the line beneath the value.
    FredIndicatorWindow& made =
        answered(liveIndicator({{"sub", "monthly, SA"},
                                {"suffix", "%"},
                                {"avg", 4.0},
                                {"yoy_pct", 2.5},
                                {"range_lo", 3.1},
                                {"range_hi", 5.0},
                                {"spark", indicatorSeries(12, [](int i) { return 3.0 + i * 0.1; })}}),
                 QSize(300, 150));
    const auto device = paintIndicator(made);
    EXPECT_TRUE(device->has(QStringLiteral("monthly, SA")));
    EXPECT_TRUE(device->has(QStringLiteral("3M AVG 4.0%   ·   YoY +2.5%   ·   3.1–5.0")));
    // The width is 300 less a margin of 10 on both sides. The chart ends at 87 + 61 = 148, two
    // pixels above the panel's bottom edge, so there is no room left for a footer.
    EXPECT_EQ(made.chartRect(), QRect(10, 87, 280, 61));
    EXPECT_FALSE(device->has(QStringLiteral("hover for value · blue improving · red deteriorating")));
}

struct IndicatorTableCase {
    const char* name;
    // Width of the whole panel; the test takes off the two 10 px margins itself.
    int width;
    int points;
    int tableWidth;  // 0: no table
};

class IndicatorTableTest : public IndicatorHarnessTest, public ::testing::WithParamInterface<IndicatorTableCase> {};

// A quarter of the inner width is kept between 186 and 250. At 700 the inner width is 680 and its
// quarter, 170, is raised to 186; at 1200 the quarter of 1180 is 295 and is cut to 250. The table
// also needs six points, and a panel 600 wide gets none however many points it has.
TEST_P(IndicatorTableTest, WidePanelsGiveTheNewestPrintsAQuarterOfTheWidth)
{
    const IndicatorTableCase& c = GetParam();
    FredIndicatorWindow& made =
        answered(liveIndicator({{"spark", indicatorSeries(c.points, [](int i) { return 1.0 + i; })}}),
                 QSize(c.width, 300));
    const auto device = paintIndicator(made);
    const int W = c.width - 20;
    // With a table, 12 px separate it from the chart: 680 - 186 - 12 leaves a chart 482 wide.
    // Without one the chart takes the whole inner width.
    EXPECT_EQ(made.chartRect().width(), c.tableWidth ? W - c.tableWidth - 12 : W);
    const PaintedText* header = device->find(QStringLiteral("PRINT"));
    if (!c.tableWidth) {
        EXPECT_EQ(header, nullptr);
        return;
    }
    ASSERT_TRUE(header);
    // The table ends at the right margin, so its first column starts at 10 + 680 - 186 = 504 in
    // the first case.
    EXPECT_NEAR(header->at.x(), W + 10 - c.tableWidth, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Widths, IndicatorTableTest,
                         ::testing::Values(IndicatorTableCase{"RaisedToTheLeast", 700, 6, 186},
                                           IndicatorTableCase{"CappedAtTheMost", 1200, 6, 250},
                                           IndicatorTableCase{"TooFewPoints", 700, 5, 0},
                                           IndicatorTableCase{"TooNarrow", 600, 12, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Six points are the fewest that bring up the table. Without dates each row is named by its
// distance from the newest, from "latest" to "−5".
TEST_F(IndicatorHarnessTest, UndatedPrintsCountBackFromTheLatest)
{
    FredIndicatorWindow& made = answered(liveIndicator({{"spark", QJsonArray{1.0, 1.5, 1.5, 2.3, 2.0, 3.0}}}));
    const auto device = paintIndicator(made);
    for (const char* text : {"PRINT", "VALUE", "STEP", "latest", "−1", "−2", "−5"})
        EXPECT_TRUE(device->has(QString::fromUtf8(text))) << text;
    // The PERIOD heading belongs to dated histories, as the next test shows.
    EXPECT_FALSE(device->has(QStringLiteral("PERIOD")));
    // Steps, newest first: +1.0, −0.3, +0.8, 0, +0.5, and none for the oldest.
    const PaintedText* rise = device->find(QStringLiteral("+1.0"));
    // The table writes a true minus sign, U+2212, not the ASCII hyphen that the change beside the
    // value uses in IndicatorChangeTest. Typing the wrong one would make the lookup return null.
    const PaintedText* fall = device->find(QStringLiteral("−0.3"));
    const PaintedText* flat = device->find(QStringLiteral("+0.0"));
    ASSERT_TRUE(rise && fall && flat);
    EXPECT_EQ(rise->pen, uiPalette().positive);
    EXPECT_EQ(fall->pen, uiPalette().negative);
    // A step of zero is muted here, though its text carries a plus sign.
    EXPECT_EQ(flat->pen, uiPalette().textMuted);
    // All six rows fit, so the line that counts the shown prints is left out.
    EXPECT_FALSE(device->has(QStringLiteral("showing 6 of 6 prints")));
}

// The history ends in December 2024, so the top rows are the first days of December and November.
// Forty prints are far more than the height allows, which brings up the line with the counts.
TEST_F(IndicatorHarnessTest, DatedPrintsShowTheirDaysAndSayHowManyFit)
{
    FredIndicatorWindow& made =
        answered(liveIndicator({{"spark", indicatorSeries(40, [](int i) { return 10.0 + i; })},
                                {"spark_dates", indicatorMonths(40, QDate(2024, 12, 1))}}));
    const auto device = paintIndicator(made);
    EXPECT_TRUE(device->has(QStringLiteral("PERIOD")));
    EXPECT_TRUE(device->has(QStringLiteral("1 Dec 24")));
    EXPECT_TRUE(device->has(QStringLiteral("1 Nov 24")));
    EXPECT_FALSE(device->has(QStringLiteral("latest")));
    // 208 px of chart area: 13 px of header, then 15-px rows.
    EXPECT_TRUE(device->has(QStringLiteral("showing 12 of 40 prints")));
}

// A day's label runs longer in some languages than "1 Dec 24": the period column takes
// its widest label, so no day is cut, and the English table keeps its layout.
TEST_F(IndicatorHarnessTest, EveryPeriodFitsItsColumnInTheLanguageShown)
{
    // The language outlives the panel, so the guard puts English back even if the test returns
    // early; later tests compare English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const char* code : {"en", "de", "ja", "zh", "ko", "ar"}) {
        SCOPED_TRACE(code);
        // Set before the panel is built and answered, so that labels made while reading the answer
        // are in this language as well.
        setLanguage(QString::fromLatin1(code));
        FredIndicatorWindow& made =
            answered(liveIndicator({{"spark", indicatorSeries(40, [](int i) { return 10.0 + i; })},
                                    {"spark_dates", indicatorMonths(40, QDate(2026, 10, 1))}}));
        const auto device = paintIndicator(made);
        // Read after the paint, which is what places the chart. Text further right than this
        // belongs to the table.
        const int tableLeft = made.chartRect().right();
        for (const PaintedText& drawn : device->texts())
            if (drawn.at.x() > tableLeft && drawn.at.y() < made.height() - 16)
                EXPECT_FALSE(drawn.text.contains(u'…')) << drawn.text.toStdString();
        // The newest value, 49.0, is drawn as its integer and fraction parts.
        EXPECT_TRUE(std::any_of(device->texts().begin(), device->texts().end(), [&](const PaintedText& drawn) {
            // Shows that the value column survives a wider period column. The history ends at 10 +
            // 39 = 49.
            return drawn.at.x() > tableLeft && drawn.text == QLatin1String("49");
        }));
    }
}

struct IndicatorFooterCase {
    const char* name;
    int height;
    // The last of 48 monthly dates; a null date leaves spark_dates out of the answer.
    QDate lastDate;  // null: undated
    const char* footer;
};

class IndicatorFooterTest : public IndicatorHarnessTest, public ::testing::WithParamInterface<IndicatorFooterCase> {};

// The footer appears from a height of 168 on, and the two lowest heights stand on either side of
// that limit. It mentions recessions only when the dates shown reach into one.
TEST_P(IndicatorFooterTest, TallPanelsExplainTheColoursAndAnyShading)
{
    const IndicatorFooterCase& c = GetParam();
    QJsonObject answer = liveIndicator({{"spark", indicatorSeries(48, [](int i) { return 5.0 + (i % 7); })}});
    if (c.lastDate.isValid())
        answer.insert("spark_dates", indicatorMonths(48, c.lastDate));
    FredIndicatorWindow& made = answered(answer, QSize(700, c.height));
    const auto device = paintIndicator(made);
    const QString plain = QStringLiteral("hover for value · blue improving · red deteriorating");
    const QString shaded = plain + QStringLiteral(" · shaded = NBER recession");
    // An empty expected text means no footer at all, so both wordings have to be absent.
    if (!*c.footer) {
        EXPECT_FALSE(device->has(plain) || device->has(shaded));
        return;
    }
    EXPECT_TRUE(device->has(QString::fromUtf8(c.footer)));
    // The panel's own flag must agree with what it drew, in the cases without shading as well as
    // in the one with it.
    EXPECT_EQ(made.footerNamedRecession(), device->has(shaded));
}

// Forty-eight months ending December 2019 start in January 2016 and meet no recession. Those
// ending January 2010 start in February 2006 and take in the one from December 2007 to June 2009.
// The short panel has the same dates as the last case, so its height alone is what removes the
// footer.
INSTANTIATE_TEST_SUITE_P(
    Heights, IndicatorFooterTest,
    ::testing::Values(
        IndicatorFooterCase{"ShortHasNone", 167, QDate(2010, 1, 1), ""},
        IndicatorFooterCase{"Undated", 168, QDate(), "hover for value · blue improving · red deteriorating"},
        IndicatorFooterCase{"NoRecessionInRange", 168, QDate(2019, 12, 1),
                            "hover for value · blue improving · red deteriorating"},
        IndicatorFooterCase{"AcrossTheGreatRecession", 300, QDate(2010, 1, 1),
                            "hover for value · blue improving · red deteriorating · shaded = NBER recession"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Colours ----------------------------------------------------------------------------

struct IndicatorChangeCase {
    const char* name;
    // The change since the print before, sent in the answer's "mom" field.
    double mom;
    const char* text;
    QColor UiPalette::*color;
};

class IndicatorChangeTest : public IndicatorHarnessTest, public ::testing::WithParamInterface<IndicatorChangeCase> {};

// With up_is_good false the colours swap, so a fall takes the positive colour. Zero goes with the
// rises: it is written "+0.0" and takes the negative colour, unlike the muted zero steps of the
// table.
TEST_P(IndicatorChangeTest, FallingIsGoodWhenUpIsNot)
{
    const IndicatorChangeCase& c = GetParam();
    FredIndicatorWindow& made = answered(liveIndicator({{"mom", c.mom}, {"up_is_good", false}}));
    const auto device = paintIndicator(made);
    const PaintedText* change = device->find(QString::fromUtf8(c.text));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->pen, uiPalette().*c.color);
}

INSTANTIATE_TEST_SUITE_P(Changes, IndicatorChangeTest,
                         ::testing::Values(IndicatorChangeCase{"Fall", -0.3, "-0.3", &UiPalette::positive},
                                           IndicatorChangeCase{"Unchanged", 0.0, "+0.0", &UiPalette::negative}),
                         [](const auto& info) { return std::string(info.param.name); });

// The history falls from 3.0 to 3.0 - 0.4 * 19 = -4.6. That makes the line a worsening one, puts
// zero inside its range so that the zero line is drawn, and leaves the average of 0.5 in view.
TEST_F(IndicatorHarnessTest, MainLineColoursByImprovementWithZeroAndAverageLines)
{
    FredIndicatorWindow& made =
        answered(liveIndicator({{"avg", 0.5}, {"spark", indicatorSeries(20, [](int i) { return 3.0 - 0.4 * i; })}}));
    const auto device = paintIndicator(made);
    const UiPalette& palette = uiPalette();
    EXPECT_TRUE(indicatorHasStroke(*device, [&](const PaintedLine& s) { return s.pen == palette.negative && s.width == 2.0; }));
    // The null test matters: a recorded stroke without a proper line also has a dy of 0 and would
    // pass as horizontal.
    EXPECT_TRUE(indicatorHasStroke(*device, [&](const PaintedLine& s) {
        return !s.line.isNull() && s.pen == palette.textDim && s.line.dy() == 0;
    })) << "the zero line";
    // rgb() drops the alpha, so the average line is found even if it is drawn translucent.
    EXPECT_TRUE(indicatorHasStroke(*device, [&](const PaintedLine& s) { return s.dashed && s.pen.rgb() == palette.accent.rgb(); }))
        << "the average line";
}

// Uses the falling history and the average of the test before, so only the companion makes the
// difference. With several lines, colour tells them apart and no longer says better or worse: the
// main line turns to the positive colour though it falls, and the zero and average lines go.
TEST_F(IndicatorHarnessTest, CompanionsDrawTheMainLineBlueWithoutReferenceLines)
{
    FredIndicatorWindow& made = answered(liveIndicator(
        {{"avg", 0.5},
         {"primary_label", "MAIN"},
         {"spark", indicatorSeries(20, [](int i) { return 3.0 - 0.4 * i; })},
         {"extras", QJsonArray{QJsonObject{{"label", "ONE"}, {"spark", indicatorSeries(20, [](int i) { return 1.0 + i; })}}}}}));
    const auto device = paintIndicator(made);
    const UiPalette& palette = uiPalette();
    EXPECT_TRUE(indicatorHasStroke(*device, [&](const PaintedLine& s) { return s.pen == palette.positive && s.width == 2.0; }));
    EXPECT_FALSE(indicatorHasStroke(*device, [&](const PaintedLine& s) { return s.pen == palette.negative && s.width == 2.0; }));
    // The thinner width sets the companion apart from a main line in the same colour.
    EXPECT_TRUE(indicatorHasStroke(*device, [&](const PaintedLine& s) { return s.pen == palette.negative && s.width == 1.8; }))
        << "the first companion";
    EXPECT_FALSE(indicatorHasStroke(*device, [&](const PaintedLine& s) {
        return !s.line.isNull() && s.pen == palette.textDim && s.line.dy() == 0;
    }));
    EXPECT_FALSE(indicatorHasStroke(*device, [&](const PaintedLine& s) { return s.dashed && s.pen.rgb() == palette.accent.rgb(); }));
}

// The main values start at 500 and the companion's equal their index, so a readout shows which
// position was looked up. With the window at 50..69, the left edge must read 50.0; a lookup
// counted from the start of the window would give 0.0.
TEST_F(IndicatorHarnessTest, ZoomedCompanionOfTheSameLengthKeepsItsDates)
{
    FredIndicatorWindow& made = answered(liveIndicator(
        {{"spark", indicatorSeries(100, [](int i) { return 500.0 + i; })},
         {"extras", QJsonArray{QJsonObject{{"label", "TWIN"}, {"spark", indicatorSeries(100, [](int i) { return double(i); })}}}}}));
    made.setZoomWindow(50, 20);
    // The first paint places the chart so that the hover can be aimed; the second one below draws
    // the readout for that hover.
    paintIndicator(made);
    hover(QPoint(made.chartRect().left() + 3, made.chartRect().center().y()));
    ASSERT_EQ(made.hoverIndex(), 50);
    const auto device = paintIndicator(made);
    EXPECT_TRUE(device->has(QStringLiteral("TWIN  50.0")));
    EXPECT_FALSE(device->has(QStringLiteral("TWIN  0.0")));
}

// --- Mouse ------------------------------------------------------------------------------

TEST_F(IndicatorHarnessTest, WheelNeedsSixteenPointsAndThePointerOverThePaintedChart)
{
    answered(liveIndicator({{"spark", indicatorSeries(12, [](int i) { return double(i); })}}));
    paintIndicator(*panel);
    wheel(120, chartCentre());
    EXPECT_FALSE(lastWheelTaken);

    // A new panel, so the chart rectangle of the painted one before is gone and the pointer is
    // over no known chart.
    answered(liveIndicator({{"spark", indicatorSeries(100, [](int i) { return double(i); })}}));
    wheel(120, QPointF(350, 150));
    EXPECT_FALSE(lastWheelTaken) << "no chart painted yet";
    paintIndicator(*panel);
    wheel(120, QPointF(chartCentre().x(), panel->chartRect().top() - 5));
    EXPECT_FALSE(lastWheelTaken);
    // A count of 0 stands for the whole history, not for an empty window.
    EXPECT_EQ(panel->viewCount(), 0);
}

// A step in keeps four fifths of the points, so 100 gives 80 and then 64, and a step out divides
// by the same factor. When a step out reaches all 100 points again, the count goes back to 0, the
// mark for no zoom.
TEST_F(IndicatorHarnessTest, WheelStepsZoomInAndOutAroundThePointer)
{
    answered(liveIndicator({{"spark", indicatorSeries(100, [](int i) { return double(i); })}}));
    paintIndicator(*panel);
    const struct {
        int delta;
        int count;
    } steps[] = {{120, 80}, {120, 64}, {-120, 80}, {-120, 0}};
    for (const auto& step : steps) {
        wheel(step.delta, chartCentre());
        EXPECT_TRUE(lastWheelTaken);
        EXPECT_EQ(panel->viewCount(), step.count) << "after " << step.delta;
        EXPECT_EQ(panel->hoverIndex(), -1);
    }
    EXPECT_EQ(panel->viewStart(), 0);
}

// Two halves of 60 make one notch and zoom once. The first half is accepted although nothing moves
// yet, because it is being saved up. A single event of 240 still makes one step, from 80 to 64;
// two steps would have gone further.
TEST_F(IndicatorHarnessTest, FineWheelDeltasAddUpToOneNotch)
{
    answered(liveIndicator({{"spark", indicatorSeries(100, [](int i) { return double(i); })}}));
    paintIndicator(*panel);
    wheel(60, chartCentre());
    EXPECT_TRUE(lastWheelTaken);
    EXPECT_EQ(panel->viewCount(), 0);
    wheel(60, chartCentre());
    EXPECT_EQ(panel->viewCount(), 80);
    wheel(240, chartCentre());
    EXPECT_EQ(panel->viewCount(), 64) << "a notched event is one step whatever its size";
}

// Follows the hover index through its whole life, with -1 for none. The pointer can move to the
// far right edge and still gets the last index, 99, while 4 px below the chart it gets none.
TEST_F(IndicatorHarnessTest, HoverFollowsThePointerAndClearsOutsideOnLeaveAndOnDoubleClick)
{
    answered(liveIndicator({{"spark", indicatorSeries(100, [](int i) { return double(i); })}}));
    hover(QPoint(300, 150));
    EXPECT_EQ(panel->hoverIndex(), -1) << "null chart rectangle before the first paint";
    paintIndicator(*panel);
    const QRect chart = panel->chartRect();
    hover(QPoint(chart.left() + 3, chart.center().y()));
    EXPECT_EQ(panel->hoverIndex(), 0);
    hover(QPoint(chart.right(), chart.center().y()));
    EXPECT_EQ(panel->hoverIndex(), 99);
    hover(QPoint(chart.center().x(), chart.bottom() + 4));
    EXPECT_EQ(panel->hoverIndex(), -1);

    // The hover was just cleared, so it is set again first; otherwise the check after the leave
    // event would pass without proving anything.
    hover(QPoint(chart.left() + 3, chart.center().y()));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel.get(), &leave);
    EXPECT_EQ(panel->hoverIndex(), -1);

    // In a window starting at 10 the left edge reads 10, so the hover index counts from the start
    // of the whole history and not of the window.
    panel->setZoomWindow(10, 40);
    hover(QPoint(chart.left() + 3, chart.center().y()));
    EXPECT_EQ(panel->hoverIndex(), 10);
    doubleClick(chart.center());
    EXPECT_EQ(panel->viewCount(), 0);
    EXPECT_EQ(panel->viewStart(), 0);
}

// The window held 90..99 when the history shrank to 20 points. It keeps its length of 10 and
// slides back to 10..19, which the hovers at the right and left edges show.
TEST_F(IndicatorHarnessTest, ShorterHistoryClampsAHeldWindow)
{
    answered(liveIndicator({{"spark", indicatorSeries(100, [](int i) { return double(i); })}}));
    panel->setZoomWindow(90, 10);
    panel->onFetched(indicatorBody(liveIndicator({{"spark", indicatorSeries(20, [](int i) { return double(i); })}})));
    // Painted after the new answer, so the hovers meet the chart as it is drawn for the shorter
    // history.
    paintIndicator(*panel);
    hover(QPoint(panel->chartRect().right(), panel->chartRect().center().y()));
    EXPECT_EQ(panel->hoverIndex(), 19);
    hover(QPoint(panel->chartRect().left() + 3, panel->chartRect().center().y()));
    EXPECT_EQ(panel->hoverIndex(), 10);
}

// Goes through the real paint event instead of paintContent. Both sample points lie at x = 2, left
// of the 10 px margin where the chart begins, so they hit plain background.
TEST_F(IndicatorHarnessTest, OffscreenRenderFillsTheHeaderStripAndTheBody)
{
    FredIndicatorWindow& made = answered(liveIndicator({{"spark", indicatorSeries(30, [](int i) { return double(i % 5); })}}));
    const QImage image = made.grab().toImage();
    // On a scaled screen the grabbed picture has more pixels than the widget has units, so the
    // sizes are compared through the pixel ratio.
    ASSERT_EQ(image.size(), made.size() * image.devicePixelRatio());
    EXPECT_EQ(QColor(image.pixel(2, 2)), uiPalette().panelBackground);
    EXPECT_EQ(QColor(image.pixel(2, 100)), uiPalette().appBackground);
}

// One panel painted step after step keeps its chart between paints; each step must give the
// pixels a clipped painter (which draws the chart afresh) gives for the same state.
TEST_F(IndicatorHarnessTest, KeptChartGivesTheSamePixelsAsDrawingIt)
{
    // A slow wave with a faster ripple on top, so that a chart drawn at the wrong scale or offset
    // changes many pixels. The phase gives histories of equal length with different values.
    const auto wavy = [](double phase) {
        return indicatorSeries(120, [phase](int i) { return 50.0 + 10.0 * std::sin(i / 9.0 + phase) + std::sin(i / 1.7); });
    };
    const QJsonObject companions = liveIndicator(
        {{"avg", 50.5},
         {"primary_label", "MAIN"},
         {"spark", wavy(0)},
         {"spark_dates", indicatorMonths(120, QDate(2010, 6, 1))},
         {"extras", QJsonArray{QJsonObject{{"label", "ONE"}, {"spark", wavy(1)}},
                               QJsonObject{{"label", "TWO"}, {"spark", wavy(2)}}}}});
    const QJsonObject single =
        liveIndicator({{"avg", 50.5}, {"spark", wavy(0.5)}, {"spark_dates", indicatorMonths(120, QDate(2009, 1, 1))}});
    // Has the length, dates and average of `single` and differs only in its values. A kept chart
    // that was renewed only when the dates or the size changed would show the old line here.
    const QJsonObject moved = liveIndicator({{"avg", 50.5}, {"spark", wavy(0.9)}, {"spark_dates", indicatorMonths(120, QDate(2009, 1, 1))}});

    FredIndicatorWindow& made = answered(companions, {1000, 420});
    // Gives both pictures the same image format and render hints. The clip covers the whole panel
    // and cuts nothing off, so it can only change how the chart is drawn, not what is seen.
    const auto paint = [&](bool clipped) {
        QImage image(made.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        if (clipped)
            painter.setClipRect(made.rect());
        made.paintContent(painter, made.rect());
        return image;
    };
    const auto hoverAt = [&](double fraction) {
        const QRect chart = made.chartRect();
        // Keeps the pointer 3 px in from the left and 48 px from the right, mapping 0..1 onto what
        // lies between. The chart rectangle is read at each call, because steps such as the resize
        // move it.
        hover(QPoint(chart.left() + 3 + static_cast<int>(fraction * (chart.width() - 51)), chart.center().y()));
    };
    // The steps build on each other: each starts from the hover, zoom, answer, size and theme the
    // ones before have left, so changing their order changes what is tested. The last one sets the
    // theme back to dark for the tests that follow.
    const struct {
        const char* name;
        std::function<void()> step;
    } steps[] = {
        {"first paint", [] {}},
        {"hover at the left", [&] { hoverAt(0.1); }},
        {"hover near the right edge", [&] { hoverAt(0.97); }},
        {"pointer leaves", [&] { QEvent leave(QEvent::Leave); QApplication::sendEvent(&made, &leave); }},
        {"wheel in", [&] { wheel(120, chartCentre()); }},
        {"hover in the zoomed window", [&] { hoverAt(0.5); }},
        {"wheel in again", [&] { wheel(120, chartCentre()); }},
        {"double click restores the history", [&] { doubleClick(chartCentre().toPoint()); }},
        {"one series without companions", [&] { made.onFetched(indicatorBody(single)); }},
        {"hover over it", [&] { hoverAt(0.4); }},
        {"a new answer under the same hover", [&] { made.onFetched(indicatorBody(moved)); }},
        {"narrower", [&] { made.resize(640, 300); }},
        {"light theme", [&] { setThemeMode(1); }},
        {"dark again", [&] { setThemeMode(0); }},
    };
    for (const auto& step : steps) {
        step.step();
        // Painted before the clipped picture, so a chart kept from the state before this step
        // would show up as a difference.
        const QImage kept = paint(false);
        EXPECT_EQ(kept, paint(true)) << step.name;
        // Painted a third time to prove that a chart kept from this very state matches too, and
        // that the clipped paint in between has not disturbed it.
        EXPECT_EQ(kept, paint(false)) << step.name << ", painted again";
    }
}

// --- Against the backend stand-in -------------------------------------------------------

class IndicatorBackendTest : public ::testing::Test, protected testing_support::StandinOnLoopback {
protected:
    IndicatorBackendTest() { testing_support::panelTestApp(); }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test waits for a
        // backend that did not start.
        ASSERT_TRUE(startStandin());
    }

    void TearDown() override
    {
        panel.reset();
        stopStandin();
    }

    // A panel sends its first request as soon as it is built, so a reply meant for that request
    // has to be queued before makePanel().
    void queue(standin::HttpReply reply) { backend->queueReply(QString::fromLatin1(kHeavyTruckPath), reply); }

    FredIndicatorWindow& makePanel(const char* path = kHeavyTruckPath, const char* title = kHeavyTruckTitle)
    {
        panel = std::make_unique<FredIndicatorWindow>(nullptr, QString::fromLatin1(path), QString::fromLatin1(title));
        panel->resize(700, 300);
        // The fetcher belongs to the panel, so this pointer is valid only as long as the panel is.
        fetcher = panel->findChild<PanelDataFetcher*>();
        // The spies are attached before the event loop runs again, so the answer to the request
        // sent during construction cannot slip past them. A second call of makePanel() starts both
        // counts from zero.
        answers = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::fetched);
        failures = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::failed);
        return *panel;
    }

    // Counts answers and failures together, so a failed fetch ends the wait too. Tests that care
    // which one came check it afterwards.
    bool waitForAnswers(qsizetype count) const
    {
        return QTest::qWaitFor([&] { return answers->size() + failures->size() >= count; }, kIndicatorWaitMs);
    }

    void refreshWith(const standin::HttpReply& reply)
    {
        queue(reply);
        // The count is taken before refresh(), so the wait is for this very reply and not for one
        // that came earlier.
        const qsizetype before = answers->size() + failures->size();
        panel->refresh();
        ASSERT_TRUE(waitForAnswers(before + 1));
    }

    int requestsOfThePath() const
    {
        int count = 0;
        for (const standin::HttpRequest& request : backend->recorder().requests())
            count += request.path() == QLatin1String(kHeavyTruckPath) && request.method == "GET" ? 1 : 0;
        return count;
    }

    std::unique_ptr<FredIndicatorWindow> panel;
    PanelDataFetcher* fetcher = nullptr;
    std::unique_ptr<QSignalSpy> answers;
    std::unique_ptr<QSignalSpy> failures;
};

TEST_F(IndicatorBackendTest, ConstructionSendsOneGetAndShowsLoadingUntilTheAnswer)
{
    makePanel();
    // The panel is never shown, so its first fetch does not depend on being visible.
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsOfThePath() == 1; }, kIndicatorWaitMs));
    EXPECT_EQ(panel->frame().status, QStringLiteral("Loading…"));
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(answers->size(), 1);
    EXPECT_EQ(panel->frame().status, QStringLiteral("LIVE"));
    EXPECT_EQ(panel->model().spark.size(), 120u);
    // Asked again after the answer, to show that its arrival did not set off a second request.
    EXPECT_EQ(requestsOfThePath(), 1);
}

// The stand-in sends this series as the backend does: "Federal Reserve · quarterly", the
// change code "qoq" and the average label "1Y AVG", in English whatever the language.
TEST_F(IndicatorBackendTest, TheSourceTheChangeAndThePrintsReadInTheLanguageShown)
{
    // Puts English back even when an assertion ends the test early, for the tests that compare
    // English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        std::vector<const char*> shown;
    };
    const Case cases[] = {
        {"de", {"Federal Reserve · quartalsweise", "Q/Q", "1J-Ø", "Veröffentlichungen"}},
        {"ja", {"四半期", "前期比", "年平均", "発表値"}},
        // Arabic says the releases in the form their count takes: إصدار, إصدارات or إصدارًا.
        {"ar", {"فصلي", "متوسط سنة", "إصدار"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        makePanel("/api/panels/business-loan-chargeoff", "BUSINESS LOAN CHARGE-OFF");
        ASSERT_TRUE(waitForAnswers(1));
        ASSERT_TRUE(panel->model().live);
        // The model keeps the code as it was sent; only the drawn text is translated, which the
        // checks on the recording below confirm.
        ASSERT_EQ(panel->model().momText, QStringLiteral("qoq"));
        const auto device = paintIndicator(*panel);
        // Looks for parts of texts, since these words are drawn within longer lines.
        for (const char* text : c.shown)
            EXPECT_TRUE(device->record().hasContaining(QString::fromUtf8(text))) << text;
        // The English words must be gone as well; finding only the translations would not rule out
        // a leftover beside them.
        for (const char* english : {"quarterly", "qoq", "AVG", "prints"})
            EXPECT_FALSE(device->record().hasContaining(QString::fromLatin1(english))) << english;
    }
}

TEST_F(IndicatorBackendTest, RefreshesEverySixHoursAndKeepsItsMinimumSize)
{
    makePanel();
    // Looks only at the panel's direct children, so a timer held deeper down, for instance inside
    // the fetcher, is not taken for the refresh timer.
    QTimer* timer = panel->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(timer);
    // Six hours in milliseconds: 6 * 60 * 60 * 1000.
    EXPECT_EQ(timer->interval(), 21600000);
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(panel->minimumSize(), QSize(300, 150));
    EXPECT_TRUE(panel->hasMouseTracking());
    // Tells Qt not to clear the background before a paint, so the panel has to fill all of its
    // area itself.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST_F(IndicatorBackendTest, DestroyedWithARequestInFlightDeliversNothing)
{
    standin::HttpReply slow = standin::HttpReply::json(200, liveIndicator());
    // The delay holds the reply back long enough for the panel to be destroyed while the request
    // is still open.
    slow.delayMs = 200;
    queue(slow);
    makePanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsOfThePath() == 1; }, kIndicatorWaitMs));
    // A QPointer turns null when its object is destroyed, so it can still be asked after the panel
    // is gone; the plain `fetcher` pointer dangles by then.
    QPointer<PanelDataFetcher> watched = fetcher;
    panel.reset();
    EXPECT_TRUE(watched.isNull());
    // Twice the reply's delay, so a late delivery would have had time to arrive. The spies may
    // outlive the fetcher and still hold their counts.
    QTest::qWait(400);
    EXPECT_TRUE(answers->isEmpty());
    EXPECT_TRUE(failures->isEmpty());
}

// Walks one panel through failure, answer, failure and answer. A failure with nothing held says
// OFFLINE; after a good answer the same kind of event says STALE and leaves the figures on the
// picture.
TEST_F(IndicatorBackendTest, FailuresGoOfflineThenStaleKeepingTheFiguresUntilTheNextAnswer)
{
    queue(standin::HttpReply::error(404, QStringLiteral("gone")));
    makePanel();
    ASSERT_TRUE(waitForAnswers(1));
    {
        const auto device = paintIndicator(*panel);
        const PaintedText* status = indicatorHeaderStatus(*device, panel->width());
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text, QStringLiteral("OFFLINE"));
        EXPECT_TRUE(device->has(QStringLiteral("Couldn't reach the data feed")));
        EXPECT_FALSE(panel->frame().errorText.isEmpty());
    }

    refreshWith(standin::HttpReply::json(200, liveIndicator({{"suffix", "%"}, {"mom", 0.2}})));
    // A default reply has no body, which the fetcher reports as a failure of its own kind and not
    // as unreadable JSON.
    standin::HttpReply empty;
    refreshWith(empty);
    EXPECT_EQ(panel->frame().errorText, QStringLiteral("empty body"));
    {
        const auto device = paintIndicator(*panel);
        const PaintedText* status = indicatorHeaderStatus(*device, panel->width());
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text, QStringLiteral("STALE"));
        EXPECT_EQ(status->pen, uiPalette().statusWarn);
        // The value and its change come from the answer before the failure, still with their unit
        // and sign.
        EXPECT_TRUE(device->has(QStringLiteral("4.1%")));
        EXPECT_TRUE(device->has(QStringLiteral("+0.2")));
    }

    // The next good answer clears both the error text and the stale word.
    refreshWith(standin::HttpReply::json(200, liveIndicator({{"suffix", "%"}})));
    EXPECT_TRUE(panel->frame().errorText.isEmpty());
    const auto device = paintIndicator(*panel);
    EXPECT_FALSE(device->has(QStringLiteral("STALE")));
}

} // namespace
} // namespace veltrane
