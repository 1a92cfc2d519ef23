// The live dashboards (chokepoints, housing, Brazil focus, metrics) on their shared frame:
// reading answers, the live word, the change flash, the failure words, what the rows draw,
// the bounded cargo bar and year columns, and the fetch against the backend stand-in.
#include "panels/economy/BrazilFocusWindow.h"
#include "panels/economy/ChokepointMonitorWindow.h"
#include "panels/economy/EconSurpriseWindow.h"
#include "panels/economy/HousingWindow.h"
#include "panels/economy/MetricsPanelWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "EconomyPanelTestSupport.h"
#include "TranslationMissRun.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTimer>

#include <tuple>

namespace veltrane {
namespace {

using economy_test::body;
using economy_test::FixedClock;
using testing_support::PaintRecord;

constexpr std::int64_t kNoonMs = 1798545600000;  // 2026-12-29 12:00 UTC

// The figures are QJsonValue and not double so that a test can pass QJsonValue(), which is null.
// The three shares add up to 1, so each is also its fraction of the cargo bar.
QJsonObject chokepoint(const char* name, QJsonValue transits, QJsonValue pct = 5.0)
{
    return {{"name", name},   {"transits", transits}, {"pct_vs_avg", pct}, {"capacity_dwt", 2000000.0},
            {"tanker", 0.5},  {"container", 0.3},     {"dry_bulk", 0.2}};
}

// A negative count gives a future date: dayBefore(1) is 2026-12-28 and dayBefore(-1) is
// 2026-12-30. The date is formed in local time, and noon UTC stays on the 29th for offsets from
// -12 hours to just under +12.
QString dayBefore(int days)
{
    return QDateTime::fromMSecsSinceEpoch(kNoonMs).date().addDays(-days).toString(QStringLiteral("yyyy-MM-dd"));
}

// What a dashboard paints, recorded as its paintEvent draws it.
PaintRecord paintedWidget(QWidget& widget)
{
    // render() draws the widget at once, shown or not, into the recorder. Taking a plain QWidget
    // lets the helper serve the dashboards and the surprise panel, whose frame classes differ.
    testing_support::RecordingDevice device(widget.size());
    widget.render(&device);
    return device.record();
}

// Runs a dashboard on a clock that moves when a test advances it, so flash deadlines and ages have
// exact values. Qt timers still run in real time, so a test that waits for one must advance the
// clock and also let the event loop run. The environment and the clock are declared before owned
// and therefore outlive the panel.
class DashboardTest : public ::testing::Test {
protected:
    DashboardTest() { testing_support::panelTestApp(); }

    // Passes extra arguments on after the null parent, because MetricsPanelWindow also takes a
    // path, a title and an interval. The previous panel is deleted, which ends references to it.
    template <class Panel, class... Args>
    Panel& make(QSize size, Args&&... args)
    {
        auto* panel = new Panel(nullptr, std::forward<Args>(args)...);
        panel->resize(size);
        owned.reset(panel);
        return *panel;
    }

    PaintRecord painted() { return paintedWidget(*owned); }

    economy_test::ScopedEnv noNet{"VELTRANE_SHOT_NO_NET", "1"};
    FixedClock clock{kNoonMs};
    std::unique_ptr<LiveDashboardFrame> owned;
};

// Data from today or the day before is LIVE. Two days back is not, and neither is a date in the
// future. Text that is not in the expected date form is shown as it came and not treated as an
// error.
TEST_F(DashboardTest, ChokepointsAreLiveForTodayOrYesterdayElseSayTheirDate)
{
    const struct {
        QString date;
        QString status;
    } cases[] = {
        {dayBefore(0), "LIVE"},
        {dayBefore(1), "LIVE"},
        {dayBefore(2), "AS OF " + dayBefore(2)},
        {dayBefore(-1), "AS OF " + dayBefore(-1)},
        {"29/12/2026", "AS OF 29/12/2026"},
    };
    for (const auto& c : cases) {
        ChokepointMonitorWindow& panel = make<ChokepointMonitorWindow>({720, 320});
        panel.onFetched(body({{"as_of_date", c.date}, {"chokepoints", QJsonArray{chokepoint("Suez", 36.0)}}}));
        EXPECT_EQ(panel.statusText(), c.status) << c.date.toStdString();
    }
}

// A flash needs an earlier value to compare with, so the first answer sets none. Going from 33 to
// 30 marks Panama alone, with direction -1 and a deadline 120 ms after the clock. The entry
// without a name is dropped, which leaves two rows.
TEST_F(DashboardTest, OnlyAChangedValueFlashesAndTheFlashTimerStopsItself)
{
    ChokepointMonitorWindow& panel = make<ChokepointMonitorWindow>({720, 320});
    EXPECT_EQ(panel.statusText(), QStringLiteral("Connecting…"));
    EXPECT_EQ(panel.refreshTimer()->interval(), 3600000);
    const auto answer = [&](double suez, double panama) {
        panel.onFetched(body({{"as_of_date", dayBefore(1)},
                              {"chokepoints", QJsonArray{chokepoint("Suez", suez), chokepoint("Panama", panama),
                                                         chokepoint("", 9.0)}}}));
    };
    answer(36, 33);
    EXPECT_TRUE(panel.flashUntil().isEmpty()) << "a first sight never flashes";
    EXPECT_FALSE(panel.flashTimer()->isActive());
    EXPECT_EQ(panel.rows().size(), 2u);
    answer(36, 30);
    EXPECT_EQ(panel.flashUntil().size(), 1);
    EXPECT_EQ(panel.flashUntil().value("Panama"), kNoonMs + 120);
    EXPECT_EQ(panel.flashDir().value("Panama"), -1);
    EXPECT_TRUE(panel.flashTimer()->isActive());
    EXPECT_EQ(panel.flashTimer()->interval(), 33);
    // Moves the clock past the deadline, 200 ms against 120. The timer notices this only at its
    // next real tick, hence the wait.
    clock.advance(200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.flashTimer()->isActive(); }, 2000));
    answer(36.0000000001, 30);
    EXPECT_EQ(panel.flashUntil().value("Panama"), kNoonMs + 120) << "1e-10 is no change";
}

// An empty array is valid JSON but no object, so it fails just like unparsable text. The first
// word depends on history: OFFLINE without data, STALE once an answer was read, and then the rows
// stay on screen.
TEST_F(DashboardTest, ChokepointFailuresKeepTheRowsAndBodiesThatAreNoObjectAreBadJson)
{
    ChokepointMonitorWindow& panel = make<ChokepointMonitorWindow>({720, 320});
    EXPECT_TRUE(painted().has(QStringLiteral("Awaiting transit data...")));
    panel.onFetched("[]");
    EXPECT_EQ(panel.statusText(), QStringLiteral("OFFLINE — bad json"));
    EXPECT_TRUE(painted().has(QStringLiteral("OFFLINE — bad json")));
    panel.onFetched(body({{"as_of_date", dayBefore(0)}, {"chokepoints", QJsonArray{chokepoint("Suez", 36.0)}}}));
    panel.onFetched("not json");
    EXPECT_EQ(panel.statusText(), QStringLiteral("STALE — bad json"));
    EXPECT_TRUE(painted().has(QStringLiteral("Suez")));
    // An object without the chokepoints field is a readable answer with no rows, so it gives NO
    // DATA and not a bad json failure.
    panel.onFetched(body({{"as_of_date", dayBefore(0)}}));
    EXPECT_EQ(panel.statusText(), QStringLiteral("NO DATA"));
}

TEST_F(DashboardTest, ReportsItsDataStateWithEachNewPicture)
{
    economy_test::expectReportedStates<LiveDashboardFrame>(
        [&]() -> LiveDashboardFrame& { return make<ChokepointMonitorWindow>({720, 320}); },
        body({{"as_of_date", dayBefore(0)}, {"chokepoints", QJsonArray{chokepoint("Suez", 36.0)}}}),
        body({{"as_of_date", dayBefore(0)}}));
}

TEST_F(DashboardTest, ChokepointRowsDrawTheirFiguresHeatAndCargoMix)
{
    ChokepointMonitorWindow& panel = make<ChokepointMonitorWindow>({720, 320});
    panel.onFetched(body({{"as_of_date", dayBefore(0)},
                          {"chokepoints", QJsonArray{chokepoint("Suez", 36.0, 45.0), chokepoint("Hormuz", 104.0, QJsonValue())}}}));
    const PaintRecord drawn = painted();
    const UiPalette& palette = uiPalette();
    EXPECT_TRUE(drawn.has(QStringLiteral("+45%")));
    EXPECT_EQ(drawn.find(QStringLiteral("-"))->pen, palette.textMuted) << "null pct reads -";
    EXPECT_TRUE(drawn.has(QStringLiteral("2M")));
    EXPECT_TRUE(drawn.has(QStringLiteral("104")));
    EXPECT_EQ(drawn.find(QStringLiteral("LIVE"))->pen, palette.statusOk);
    // The bar of the first row starts at y = 41 + 16 + 18 + 3 = 78. Its tanker share of 0.5 fills
    // 142 pixels, which makes the whole bar about 284 wide.
    EXPECT_TRUE(drawn.filled(QRectF(422, 41 + 16 + 18 + 3, 142, 12), palette.positive)) << "the tanker part starts the bar";
}

TEST_F(DashboardTest, TheCargoMixStaysInsideItsBarWhateverTheShares)
{
    // Negative shares once painted over the neighbouring cells and huge ratios overflowed.
    struct Case {
        const char* name;
        double tanker, container, bulk;
        int a, b, c;
        bool drawn;
    };
    // The expected widths are for a bar of 100. A negative or infinite share counts as 0 and the
    // others are scaled to what remains: 0.5, -3.0 and 0.5 leave a total of 1.0, so 50, 0 and 50.
    // Next to 1e300 the other shares shrink to 0. When no positive share is left there is no total
    // to divide by, and the bar is not drawn.
    const Case cases[] = {
        {"usual", 0.5, 0.3, 0.2, 50, 30, 20, true},
        {"negative tanker", -0.5, 0.5, 0.5, 0, 50, 50, true},
        {"negative container", 0.5, -3.0, 0.5, 50, 0, 50, true},
        {"huge ratio", 1e300, 1e-300, 1.0, 100, 0, 0, true},
        {"infinite", std::numeric_limits<double>::infinity(), 1.0, 1.0, 0, 50, 50, true},
        {"no bulk", 0.5, 0.5, 0.0, 50, 50, 0, true},
        {"all zero", 0, 0, 0, 0, 0, 0, false},
        {"all negative", -1, -1, -1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChokepointRow row;
        row.tanker = c.tanker;
        row.container = c.container;
        row.dryBulk = c.bulk;
        const CargoMixWidths mix = ChokepointMonitorWindow::cargoMix(row, 100);
        EXPECT_EQ(mix.drawn, c.drawn);
        EXPECT_EQ(mix.tanker, c.a);
        EXPECT_EQ(mix.container, c.b);
        EXPECT_EQ(mix.dryBulk, c.c);
        EXPECT_LE(mix.tanker + mix.container + mix.dryBulk, 100);
    }
    // Three shares of 1 could be drawn, so it is the width of 6 that rules this bar out.
    EXPECT_FALSE(ChokepointMonitorWindow::cargoMix({QString(), 0, 0, false, 0, 1, 1, 1}, 6).drawn);
}

TEST_F(DashboardTest, HousingSectionsChangeNumbersAndFlashFollowTheirRules)
{
    // Section 0 is financing, 1 home prices and 2 supply. Price Spread shows that financing wins
    // over the word Price. The lower-case mortgage rate shows that matching goes by case and that
    // a label matching nothing lands in supply.
    EXPECT_EQ(HousingWindow::housingSectionOf("30Y Mortgage Rate"), 0);
    EXPECT_EQ(HousingWindow::housingSectionOf("Price Spread"), 0);
    EXPECT_EQ(HousingWindow::housingSectionOf("Case-Shiller Index"), 1);
    EXPECT_EQ(HousingWindow::housingSectionOf("Housing Starts"), 2);
    EXPECT_EQ(HousingWindow::housingSectionOf("mortgage rate"), 2);
    // The number is read from the front up to the first character that cannot belong to it.
    // Leading space and a plus sign are accepted, 12.5.3 stops at 12.5, and a lone sign is no
    // number.
    const struct {
        const char* text;
        bool has;
        double value;
    } numbersCases[] = {{"+0.12 pp", true, 0.12}, {"-3.4%", true, -3.4}, {"n/a", false, 0}, {" 12.5.3", true, 12.5},
                        {"+", false, 0}, {"", false, 0}};
    for (const auto& c : numbersCases) {
        double v = 0;
        EXPECT_EQ(HousingWindow::leadingNumber(QString::fromUtf8(c.text), &v), c.has) << c.text;
        if (c.has) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }

    HousingWindow& panel = make<HousingWindow>({360, 280});
    EXPECT_EQ(panel.statusText(), QStringLiteral("Connecting..."));
    EXPECT_FALSE(panel.refreshTimer()->isActive()) << "the housing dashboard asks on its own clock";
    EXPECT_EQ(panel.clockTimer()->interval(), 1000);
    const auto answer = [&](const char* value, const char* dir) {
        panel.onFetched(body({{"as_of_ms", double(kNoonMs - 90000)},
                              {"metrics", QJsonArray{QJsonObject{{"label", "30Y Mortgage Rate"}, {"value", value},
                                                                 {"change", "+0.11"}, {"dir", dir}},
                                                     QJsonObject{{"label", "Housing Starts"}, {"value", 1350},
                                                                 {"change", "n/a"}, {"dir", "up"}}}}}));
    };
    answer("6.81%", "up");
    EXPECT_EQ(panel.rows()[1].value, QString()) << "a number is no text";
    answer("6.92%", "down");
    // The direction comes from the dir field and not from the figures: the rate goes up from 6.81
    // to 6.92, yet dir says down and so does the flash.
    EXPECT_EQ(panel.flashDir().value("30Y Mortgage Rate"), -1);
    // The first flash ended 120 ms after noon, so a deadline of 500 + 120 can come only from the
    // answers that follow.
    clock.advance(500);
    answer("", "up");
    answer("6.92%", "up");
    EXPECT_EQ(panel.flashUntil().value("30Y Mortgage Rate"), kNoonMs + 500 + 120)
        << "an empty reading is remembered, so the next text flashes";
    const PaintRecord drawn = painted();
    EXPECT_TRUE(drawn.has(QStringLiteral("FINANCING")));
    EXPECT_TRUE(drawn.has(QStringLiteral("SUPPLY")));
    EXPECT_FALSE(drawn.has(QStringLiteral("HOME PRICES")));
    // The data is 90 s older than the clock's start, and the clock has moved 500 ms since. The age
    // of 90.5 s is cut to 90.
    EXPECT_TRUE(drawn.has(QStringLiteral("LIVE · 90s"))) << "the age counts from the data's own time";
    EXPECT_EQ(drawn.find(QStringLiteral("6.92%"))->pen, uiPalette().positive);
    panel.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(panel.statusText(), QStringLiteral("STALE - timeout"));
}

TEST_F(DashboardTest, BrazilRowsReadPerYearAndFlashPerCell)
{
    BrazilFocusWindow& panel = make<BrazilFocusWindow>({560, 260});
    EXPECT_TRUE(painted().has(QStringLiteral("Awaiting EM consensus...")));
    EXPECT_TRUE(painted().has(QStringLiteral("…")));
    const auto answer = [&](double gdp2026) {
        // 2028 is a number and not text, so that year reads as empty but keeps its place. This
        // keeps the columns in step with present, where the text 3.8 for IPCA counts as no value.
        panel.onFetched(body({{"years", QJsonArray{"2026", "2027", 2028}},
                              {"n", 118},
                              {"as_of", "2026-12-25"},
                              {"rows", QJsonArray{QJsonObject{{"label", "GDP"}, {"unit", "%"},
                                                              {"values", QJsonObject{{"2026", gdp2026}, {"2027", 2.0}}}},
                                                  QJsonObject{{"label", "IPCA"}, {"unit", "%"},
                                                              {"values", QJsonObject{{"2026", 4.1}, {"2027", "3.8"}}}}}}}));
    };
    answer(1.8);
    EXPECT_EQ(panel.years(), (QStringList{"2026", "2027", ""}));
    ASSERT_EQ(panel.rows().size(), 2u);
    EXPECT_EQ(panel.rows()[1].present, (std::vector<bool>{true, false, false}));
    // Cells are compared as numbers with a small tolerance: a difference of 0.0000001 is ignored,
    // while about 0.001 flashes although both values print as 1.80%. The key joins label and year,
    // so the unchanged 2027 cell of the same row stays quiet.
    answer(1.8000001);
    EXPECT_TRUE(panel.flashUntil().isEmpty());
    answer(1.801);
    EXPECT_EQ(panel.flashUntil().keys(), QStringList{"GDP|2026"});
    const PaintRecord drawn = painted();
    EXPECT_TRUE(drawn.has(QStringLiteral("1.80%")));
    EXPECT_TRUE(drawn.has(QStringLiteral("~118 forecasters - 2026-12-25")));
    EXPECT_TRUE(drawn.hasContaining(QStringLiteral("LIVE")));
    panel.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(panel.statusText(), QStringLiteral("STALE - timeout"));
    EXPECT_EQ(panel.lastError(), QStringLiteral("timeout"));
    EXPECT_TRUE(painted().has(QStringLiteral("STALE")));
}

// A Selic row over `count` years from 2026, a value in each.
QJsonObject brazilSelicYears(int count)
{
    // The year list and the value keys come from the same numbers, so every column has a value. A
    // count of 8 covers 2026 to 2033 with the values 1.0 to 8.0.
    QJsonArray years;
    QJsonObject values;
    for (int y = 0; y < count; ++y) {
        years.append(QString::number(2026 + y));
        values.insert(QString::number(2026 + y), 1.0 + y);
    }
    return {{"years", years}, {"rows", QJsonArray{QJsonObject{{"label", "Selic"}, {"values", values}}}}};
}

// The footer is filled with the forecasters, the date and the years shown in the language shown
// and drawn as it is, its legend too, never looked up again.
TEST_F(DashboardTest, BrazilsFilledFooterIsNoTranslationMiss)
{
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        const testing_support::TranslationMissRun run(code);
        // Only four of the eight years fit into 360 pixels, so the footer has to carry the count
        // of years shown as well.
        BrazilFocusWindow& panel = make<BrazilFocusWindow>({360, 260});
        QJsonObject answer = brazilSelicYears(8);
        answer.insert("n", 121);
        answer.insert("as_of", "2027-01-01");
        panel.onFetched(body(answer));
        painted();
        const QStringList misses = run.missesWithoutRow();
        EXPECT_TRUE(misses.isEmpty()) << misses.join(u'|').toStdString();
    }
}

TEST_F(DashboardTest, BrazilShowsOnlyTheYearsThatFitAndSaysHowMany)
{
    // Two hundred years once gave columns 0 px wide.
    EXPECT_EQ(BrazilFocusWindow::shownYears(360, 4), 4);
    // The result is the smaller of the years given and the columns that fit: 360 pixels hold 4 of
    // 200 and 800 pixels hold 15. At 200 pixels one year is still shown.
    EXPECT_EQ(BrazilFocusWindow::shownYears(360, 200), 4);
    EXPECT_EQ(BrazilFocusWindow::shownYears(800, 200), 15);
    EXPECT_EQ(BrazilFocusWindow::shownYears(200, 3), 1);
    BrazilFocusWindow& panel = make<BrazilFocusWindow>({800, 260});
    panel.onFetched(body(brazilSelicYears(200)));
    const PaintRecord drawn = painted();
    // The first 15 years run from 2026 to 2026 + 14 = 2040, so 2041 is the first one left out.
    EXPECT_TRUE(drawn.has(QStringLiteral("2040")));
    EXPECT_FALSE(drawn.has(QStringLiteral("2041")));
    EXPECT_TRUE(drawn.hasContaining(QStringLiteral("showing 15/200 years")));
}

// Two fields decide the colours. level colours the value: alert is negative, warn is accent and
// none is plain. dir colours the change by direction alone, so falling claims are negative here,
// whereas the claims card paints a fall in the positive colour.
TEST_F(DashboardTest, MetricsColourLevelsAndDirectionsAndForgetEmptyReadings)
{
    MetricsPanelWindow& panel =
        make<MetricsPanelWindow>({420, 300}, QStringLiteral("/api/panels/recession"), QStringLiteral("RECESSION WATCH"), 10800000);
    EXPECT_EQ(panel.statusText(), QStringLiteral("Connecting..."));
    EXPECT_TRUE(painted().has(QStringLiteral("Awaiting data...")));
    const auto answer = [&](const char* value) {
        panel.onFetched(body({{"source", "Fed"},
                              {"metrics", QJsonArray{QJsonObject{{"label", "Sahm rule"}, {"value", value}, {"change", "+0.1 pp"},
                                                                 {"dir", "flat"}, {"level", "alert"}},
                                                     QJsonObject{{"label", "Spread"}, {"value", "-0.6 pp"}, {"change", ""},
                                                                 {"dir", "up"}, {"level", "warn"}},
                                                     QJsonObject{{"label", "Claims"}, {"value", "228K"}, {"change", "-2K"},
                                                                 {"dir", "down"}}}}}));
    };
    // After the empty reading the panel still compares with 0.40 pp, so the same text again is no
    // change. The housing dashboard does the opposite and remembers the empty text.
    answer("0.40 pp");
    answer("");
    answer("0.40 pp");
    EXPECT_TRUE(panel.flashUntil().isEmpty()) << "an empty reading is not remembered";
    answer("0.45 pp");
    EXPECT_EQ(panel.flashDir().value("Sahm rule"), 0) << "flat flashes like a rise";
    const PaintRecord drawn = painted();
    const UiPalette& palette = uiPalette();
    EXPECT_TRUE(drawn.has(QStringLiteral("RECESSION WATCH")));
    EXPECT_EQ(drawn.find(QStringLiteral("0.45 pp"))->pen, palette.negative);
    EXPECT_EQ(drawn.find(QStringLiteral("-0.6 pp"))->pen, palette.accent);
    EXPECT_EQ(drawn.find(QStringLiteral("228K"))->pen, palette.textPrimary);
    EXPECT_EQ(drawn.find(QStringLiteral("-2K"))->pen, palette.negative);
    EXPECT_EQ(drawn.find(QStringLiteral("+0.1 pp"))->pen, palette.textMuted);
    EXPECT_EQ(drawn.find(QStringLiteral("-"))->pen, palette.textMuted) << "an empty change whatever dir says";
    EXPECT_EQ(panel.sourceText(), QStringLiteral("Fed"));
}

// Gives the two rows different shares and reads the pixels back. A panel that split both bars by
// the shares of the first row would pass for Suez and fail for Panama.
TEST_F(DashboardTest, EachRowsCargoBarIsSplitInItsOwnShares)
{
    ChokepointMonitorWindow& panel = make<ChokepointMonitorWindow>({720, 320});
    QJsonObject panama = chokepoint("Panama", 12.0);
    panama["tanker"] = 0.2;
    panama["container"] = 0.6;
    panama["dry_bulk"] = 0.2;
    panel.onFetched(body({{"as_of_date", dayBefore(0)},
                          {"chokepoints", QJsonArray{chokepoint("Suez", 36.0), panama}}}));
    const QImage image = economy_test::grabbed(panel);
    const UiPalette& palette = uiPalette();
    // The order is tanker, container, dry bulk, which the expected shares below have to follow.
    const QColor shares[] = {palette.positive, palette.magenta, palette.series5};

    // The cargo bars sit right of the columns; each bar is a band of lines holding its colours.
    struct Band {
        int lines = 0;
        int widths[3] = {0, 0, 0};
    };
    QList<Band> bands;
    bool inBand = false;
    // Goes down the picture and groups neighbouring drawn lines into one band. x starts at 422,
    // the left edge of the bars.
    for (int y = 0; y < image.height(); ++y) {
        int widths[3] = {0, 0, 0};
        for (int x = 422; x < image.width(); ++x) {
            for (int k = 0; k < 3; ++k)
                widths[k] += image.pixelColor(x, y) == shares[k] ? 1 : 0;
        }
        // More than 20 matching pixels are needed, so a few stray ones in the same colours do not
        // open a band.
        const bool drawn = widths[0] + widths[1] + widths[2] > 20;
        if (drawn && !inBand)
            bands.append(Band{});
        inBand = drawn;
        // Takes the widths from the sixth line, well inside a bar 12 lines high. The short-circuit
        // matters: lines goes up on drawn lines only, and by then a band has been appended for
        // last() to return.
        if (drawn && ++bands.last().lines == 6)
            std::copy(std::begin(widths), std::end(widths), bands.last().widths);
    }
    ASSERT_EQ(bands.size(), 2) << "one bar per row";
    const double expected[2][3] = {{0.5, 0.3, 0.2}, {0.2, 0.6, 0.2}};
    for (int row = 0; row < 2; ++row) {
        const Band& band = bands.at(row);
        // Comparing fractions makes the exact width of the bar irrelevant. The tolerance of 0.02
        // covers rounding to whole pixels, as one pixel in about 284 is 0.0035.
        const double total = band.widths[0] + band.widths[1] + band.widths[2];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(band.widths[k] / total, expected[row][k], 0.02) << "row " << row << " share " << k;
    }
}

// --- Against the stand-in ---------------------------------------------------------------------

using DashboardStandinTest = economy_test::StandinFixture;

// Like the cards, the dashboards fetch without being shown. Four of the seven entries are the same
// class with another path, title and interval, so requests are counted per path.
TEST_F(DashboardStandinTest, EachDashboardFetchesAtConstructionAndShowsTheStandinsRows)
{
    struct Case {
        const char* path;
        std::function<LiveDashboardFrame*()> make;
    };
    const Case cases[] = {
        {"/api/panels/chokepoints", [] { return new ChokepointMonitorWindow(nullptr); }},
        {"/api/panels/housing", [] { return new HousingWindow(nullptr); }},
        {"/api/panels/brazil-focus", [] { return new BrazilFocusWindow(nullptr); }},
        {"/api/panels/energy", [] { return new MetricsPanelWindow(nullptr, "/api/panels/energy", "ENERGY", 3600000); }},
        {"/api/panels/recession",
         [] { return new MetricsPanelWindow(nullptr, "/api/panels/recession", "RECESSION", 10800000); }},
        {"/api/panels/mmf-monitor", [] { return new MetricsPanelWindow(nullptr, "/api/panels/mmf-monitor", "MMF", 1000); }},
        {"/api/panels/federal-debt-cost",
         [] { return new MetricsPanelWindow(nullptr, "/api/panels/federal-debt-cost", "DEBT", 3600000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<LiveDashboardFrame> panel(c.make());
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->statusText() == QStringLiteral("LIVE"); }, 5000))
            << panel->statusText().toStdString();
        EXPECT_EQ(requestCount(QString::fromLatin1(c.path)), 1);
        panel->resize(720, 360);
        // More than 20 texts means that rows were drawn and not just a title and a waiting text.
        EXPECT_GT(paintedWidget(*panel).texts.size(), 20u);
    }
}

// The stand-in names its rows as the backend does, in English: the chokepoints, the housing
// measures and the surprise panel's releases and their groups read in the language shown.
TEST_F(DashboardStandinTest, TheRowNamesReadInTheLanguageShown)
{
    // Restores English however the test ends, also when an ASSERT returns from the middle of the
    // loop.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        std::vector<const char*> chokepoints;
        std::vector<const char*> housing;
        std::vector<const char*> surprise;
    };
    const Case cases[] = {
        {"de", {"Suezkanal", "Straße von Hormus"}, {"Baugenehmigungen", "Medianer Verkaufspreis"},
         {"Kapazitätsauslastung", "ARBEITSMARKT"}},
        {"ja", {"スエズ", "ホルムズ"}, {"建設許可件数", "販売価格中央値"}, {"設備稼働率", "雇用"}},
        {"ar", {"قناة السويس", "مضيق هرمز"}, {"تصاريح البناء", "السعر الوسيط للبيع"}, {"استغلال الطاقة الإنتاجية", "العمالة"}},
    };
    // Indexed together with shown below: chokepoints, housing, surprise. The two orders have to
    // stay the same.
    const std::vector<const char*> english[] = {{"Suez Canal", "Strait of Hormuz"},
                                                {"Building Permits", "Median Sales Price"},
                                                {"Capacity utilization", "LABOR"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        const std::unique_ptr<LiveDashboardFrame> chokepoints(new ChokepointMonitorWindow(nullptr));
        const std::unique_ptr<LiveDashboardFrame> housing(new HousingWindow(nullptr));
        const std::unique_ptr<MacroTableFrame> surprise(new EconSurpriseWindow(nullptr));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return chokepoints->statusText() == QLatin1String("LIVE") && housing->statusText() == QLatin1String("LIVE") &&
                       surprise->status() == QLatin1String("LIVE");
            },
            5000));
        // The panels come from two frame classes, so the common loop holds them as QWidget
        // pointers, each with its own list of names.
        const std::pair<QWidget*, const std::vector<const char*>*> shown[] = {
            {chokepoints.get(), &c.chokepoints}, {housing.get(), &c.housing}, {surprise.get(), &c.surprise}};
        for (int i = 0; i < 3; ++i) {
            shown[i].first->resize(720, 520);
            const PaintRecord record = paintedWidget(*shown[i].first);
            // A Japanese name is painted in runs of one script each.
            for (const char* name : *shown[i].second)
                EXPECT_TRUE(record.has(QString::fromUtf8(name))) << name << " in " << record.joined().toStdString();
            // A panel that drew both names would pass the check above, so the English one must
            // also be gone.
            for (const char* name : english[i])
                EXPECT_FALSE(record.has(QString::fromLatin1(name))) << name;
        }
    }
}

TEST_F(DashboardStandinTest, TheMetricNamesReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // The Japanese entry for energy is only part of the name. A name of mixed scripts is recorded
    // as separate runs, and has() compares whole runs.
    const struct {
        const char* code;
        const char* energy;
        const char* debt;
        const char* brazil;
    } cases[] = {
        {"de", "Erdgasspeicher", "Staatsschulden gesamt", "Nettoschulden"},
        {"ja", "天然", "公的債務総額", "純公的債務"},
        {"ar", "مخزون الغاز الطبيعي", "إجمالي الدين العام", "صافي الدين العام"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        const std::unique_ptr<LiveDashboardFrame> energy(
            new MetricsPanelWindow(nullptr, "/api/panels/energy", "ENERGY", 3600000));
        const std::unique_ptr<LiveDashboardFrame> debt(
            new MetricsPanelWindow(nullptr, "/api/panels/federal-debt-cost", "DEBT", 3600000));
        const std::unique_ptr<LiveDashboardFrame> brazil(new BrazilFocusWindow(nullptr));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return energy->statusText() == QLatin1String("LIVE") && debt->statusText() == QLatin1String("LIVE") &&
                       brazil->statusText() == QLatin1String("LIVE");
            },
            5000));
        // Ties each panel to its translated and its English name. The literals decay to const
        // char*, so the three tuples have one type, which the braced list in the loop needs.
        for (const auto& [panel, name, english] : {std::tuple{energy.get(), c.energy, "Natural gas storage"},
                                                   std::tuple{debt.get(), c.debt, "Total public debt"},
                                                   std::tuple{brazil.get(), c.brazil, "Net public debt"}}) {
            panel->resize(720, 420);
            const PaintRecord record = paintedWidget(*panel);
            EXPECT_TRUE(record.has(QString::fromUtf8(name))) << name << " in " << record.joined().toStdString();
            EXPECT_FALSE(record.has(QString::fromLatin1(english))) << english;
        }
    }
}

} // namespace
} // namespace veltrane
