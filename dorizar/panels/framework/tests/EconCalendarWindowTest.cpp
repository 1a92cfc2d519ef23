// The economic calendar against the backend stand-in over a real socket: what it keeps of
// the feed, the time and importance filters, the times in the display zone and the
// overlay over an empty table.
#include "panels/framework/EconCalendarWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "settings/DisplayZone.h"
#include "ui/PanelDataState.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "FrameworkTestSupport.h"
#include "IsolatedHomeFixture.h"
#include "StandinPanelFixture.h"

#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Tuesday 2024-07-02 13:00 UTC, 09:00 in New York.
const qint64 kCalendarNowMs = QDateTime(QDate(2024, 7, 2), QTime(13, 0), Qt::UTC).toMSecsSinceEpoch();
// An upper limit in milliseconds; a wait ends as soon as its condition holds.
constexpr int kCalendarWaitMs = 5000;
// The overlay carries this text while the window holds no releases at all, and the next one when
// it holds some, even if the overlay is hidden at that moment. The ellipsis is not ASCII, so the
// tests read both through fromUtf8().
constexpr char kFetchingText[] = "Fetching economic calendar\u2026";
constexpr char kNoRowsText[] = "No calendar data in this window";

// The default importance becomes level 2, so an event made without the third argument passes the
// Med+ filter and not the High one.
QJsonObject calendarEvent(const char* date, const char* name, const char* importance = "medium")
{
    return {{"date", date}, {"name", name}, {"importance", importance}};
}

standin::HttpReply calendarReply(const QJsonArray& events)
{
    return standin::HttpReply::json(200, {{"events", events}});
}

// Sends the bytes untouched under a JSON content type, which lets a test answer with cut-off JSON
// or with an array where an object belongs.
standin::HttpReply rawReply(const QByteArray& body)
{
    standin::HttpReply reply;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body;
    return reply;
}

QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// Both keys are written each time, so a zone left by an earlier case cannot stay behind a mode
// that names none. Storing them is not enough: the preferences take effect with the call at the
// end.
void useDisplayZone(const char* mode, const char* zone = "")
{
    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzModeKey), QLatin1String(mode));
    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzIanaKey), QLatin1String(zone));
    applyDisplayZonePreferences();
}

// Each test queues its replies first and calls makeWindow() after, since the window fetches as
// soon as it is built. From there on, waitForAnswers() keeps the test in step with the answers.
class EconCalendarWindowTest : public testing_support::StandinPanelFixture {
protected:
    EconCalendarWindowTest()
    {
        standinClock = [] { return kCalendarNowMs; };
        sessionToken.reset();
    }

    void TearDown() override
    {
        // The window goes first, while the backend of the base fixture is still there, and the
        // base is torn down last. The fetcher pointer dangles from here on.
        window.reset();
        // The keys are removed and the preferences applied again so that the next test does not
        // start in this one's zone.
        testing_support::TestSettings().remove(QLatin1String(kDisplayTzModeKey));
        testing_support::TestSettings().remove(QLatin1String(kDisplayTzIanaKey));
        applyDisplayZonePreferences();
        StandinPanelFixture::TearDown();
    }

    // Built as the shell builds it; its first fetch is under way.
    EconCalendarWindow& makeWindow()
    {
        window = std::make_unique<EconCalendarWindow>(&bus);
        // The fetch is already under way, but its answer needs the event loop, which does not run
        // before the test waits. The clock and the spies below are therefore in place in time.
        window->model()->setClock([] { return kCalendarNowMs; });
        fetcher = window->findChild<PanelDataFetcher*>();
        // An EXPECT, because ASSERT returns without a value and this function has to return a
        // reference.
        EXPECT_NE(fetcher, nullptr);
        answers = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::fetched);
        failures = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::failed);
        return *window;
    }

    // Counts every outcome since makeWindow(), successes and failures together, so a caller passes
    // a running total: 1 for the first fetch, 2 after one refresh(). It returns false when the
    // time runs out.
    bool waitForAnswers(qsizetype count) const
    {
        return QTest::qWaitFor([&] { return answers->size() + failures->size() >= count; }, kCalendarWaitMs);
    }

    // The Event column of the rows the table shows, top to bottom.
    QStringList shownNames() const
    {
        QStringList names;
        // This is the table's own model, filtered and sorted, unlike window->model(), which holds
        // the releases in feed order.
        const QAbstractItemModel* shown = window->table()->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            names << shown->index(row, 2).data().toString();
        return names;
    }

    // The date is the New York one, because the events keep that zone. The pointer leads into the
    // window's own list, so it should not be kept across another answer; it is null when nothing
    // matches.
    const EconEvent* eventNamed(const QString& name, const QDate& date) const
    {
        for (const EconEvent& event : window->events())
            if (event.name == name && event.time.date() == date)
                return &event;
        return nullptr;
    }

    // Relies on row n of the unfiltered model being events()[n], so it also finds releases that
    // the filters hide. The date is again the New York day, even when the text shows another one.
    QString timeText(const QString& name, const QDate& date) const
    {
        const std::vector<EconEvent>& events = window->events();
        for (size_t row = 0; row < events.size(); ++row)
            if (events[row].name == name && events[row].time.date() == date)
                return window->model()->index(int(row), 0).data().toString();
        // A text no real cell has, so a release that is absent shows up as such in the failed
        // comparison.
        return QStringLiteral("<missing>");
    }

    // The window is mostly never shown, and isVisible() would then be false for each child.
    // isHidden() tells whether the overlay itself was hidden.
    bool overlayShown() const { return !window->overlay()->isHidden(); }

    SymbolBus bus;
    std::unique_ptr<EconCalendarWindow> window;
    // Owned by the window, as its child; the fixture only borrows it.
    PanelDataFetcher* fetcher = nullptr;
    std::unique_ptr<QSignalSpy> answers;
    std::unique_ptr<QSignalSpy> failures;
};

TEST(EconReleaseTimeTest, TheNameChoosesTheNewYorkReleaseTimeCaseSensitively)
{
    struct Case {
        const char* name;
        QTime time;
    };
    // The last rows set the order of the rules: FOMC wins over Industrial Production, which wins
    // over ISM. Names that match nothing, among them the lower-case spellings and the empty one,
    // fall back to 8:30.
    const Case cases[] = {
        {"Nonfarm Payrolls", QTime(8, 30)},
        {"ISM Manufacturing PMI", QTime(10, 0)},
        {"Existing Home Sales", QTime(10, 0)},
        {"Pending Home Sales", QTime(10, 0)},
        {"Michigan Consumer Sentiment", QTime(10, 0)},
        {"Consumer Confidence", QTime(10, 0)},
        {"JOLTS Job Openings", QTime(10, 0)},
        {"FOMC Minutes", QTime(14, 0)},
        {"Beige Book", QTime(14, 0)},
        {"Industrial Production", QTime(9, 15)},
        {"fomc statement", QTime(8, 30)},
        {"industrial production", QTime(8, 30)},
        {"FOMC Chair on Industrial Production", QTime(14, 0)},
        {"Industrial Production and ISM", QTime(9, 15)},
        {"", QTime(8, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(releaseTimeFor(QString::fromLatin1(c.name)), c.time) << c.name;
}

TEST(EconFeedParseTest, UnreadableElementsAreSkippedAndOnlyHighIsHigh)
{
    // The importance is compared only for elements that are kept, so the zeros in the rejected
    // rows carry no meaning.
    struct Case {
        const char* name;
        QJsonValue element;
        bool kept;
        int importance;
    };
    // The exact text "high" gives 3, and anything else, a missing value or a number included,
    // gives 2 without costing the row. Name and date are strict: both must be non-empty strings,
    // and the date a real day written yyyy-MM-dd.
    const Case cases[] = {
        {"high", calendarEvent("2024-07-02", "CPI", "high"), true, 3},
        {"capital High", calendarEvent("2024-07-02", "CPI", "High"), true, 2},
        {"low", calendarEvent("2024-07-02", "CPI", "low"), true, 2},
        {"no importance", QJsonObject{{"date", "2024-07-02"}, {"name", "CPI"}}, true, 2},
        {"numeric importance", QJsonObject{{"date", "2024-07-02"}, {"name", "CPI"}, {"importance", 3}}, true, 2},
        {"no name", QJsonObject{{"date", "2024-07-02"}}, false, 0},
        {"empty name", calendarEvent("2024-07-02", ""), false, 0},
        {"no date", QJsonObject{{"name", "CPI"}}, false, 0},
        {"empty date", calendarEvent("", "CPI"), false, 0},
        {"date without leading zeros", calendarEvent("2024-7-2", "CPI"), false, 0},
        {"no such day", calendarEvent("2024-02-30", "CPI"), false, 0},
        {"date with a time", calendarEvent("2024-07-02T08:30", "CPI"), false, 0},
        {"numeric date", QJsonObject{{"date", 20240702}, {"name", "CPI"}}, false, 0},
        {"not an object", QJsonValue(7), false, 0},
        {"an array", QJsonArray{"2024-07-02", "CPI"}, false, 0},
    };
    for (const Case& c : cases) {
        const std::vector<EconEvent> events = econEventsFromJson({{"events", QJsonArray{c.element}}});
        // Each feed holds one element, so the size alone says whether it was kept. The ASSERT also
        // protects the reads of events[0] below.
        ASSERT_EQ(events.size(), c.kept ? 1u : 0u) << c.name;
        if (!c.kept)
            continue;
        EXPECT_EQ(events[0].importance, c.importance) << c.name;
        EXPECT_EQ(events[0].country, QStringLiteral("US")) << c.name;
        EXPECT_TRUE(events[0].symbols.isEmpty()) << c.name;
        EXPECT_TRUE(events[0].note.isEmpty()) << c.name;
    }
    EXPECT_TRUE(econEventsFromJson({{"events", "CPI"}}).empty()) << "not an array";
    EXPECT_TRUE(econEventsFromJson({}).empty()) << "no events key";
}

TEST(EconFeedParseTest, ReleasesLandOnTheirNewYorkInstantSummerAndWinter)
{
    const std::vector<EconEvent> events = econEventsFromJson(
        {{"events", QJsonArray{calendarEvent("2024-07-05", "Nonfarm Payrolls"), calendarEvent("2024-01-05", "Nonfarm Payrolls"),
                               calendarEvent("2024-11-06", "FOMC Minutes")}}});
    ASSERT_EQ(events.size(), 3u);
    // 8:30 in New York is 12:30 UTC under summer time and 13:30 in January. 14:00 on 6 November is
    // 19:00 UTC, as standard time applies again.
    EXPECT_EQ(events[0].time.toUTC(), utc(2024, 7, 5, 12, 30));
    EXPECT_EQ(events[1].time.toUTC(), utc(2024, 1, 5, 13, 30));
    EXPECT_EQ(events[2].time.toUTC(), utc(2024, 11, 6, 19, 0)) << "the week after the clocks went back";
    // The zone stays attached to the time, so date() and time() give New York values, which the
    // helpers above depend on.
    EXPECT_EQ(events[0].time.timeZone().id(), QByteArrayLiteral("America/New_York"));
}

TEST_F(EconCalendarWindowTest, TheStandinsWeekArrivesAsRowsAtTheirReleaseTimes)
{
    EconCalendarWindow& w = makeWindow();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Economic Calendar"));
    // No event loop has run since the window was built, so this is the state before any answer.
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(w.overlay()->text(), QString::fromUtf8(kFetchingText));
    ASSERT_TRUE(waitForAnswers(1));
    ASSERT_EQ(failures->size(), 0);

    const std::vector<EconEvent>& events = w.events();
    ASSERT_FALSE(events.empty());
    for (const EconEvent& event : events) {
        SCOPED_TRACE(event.name.toStdString());
        EXPECT_EQ(event.country, QStringLiteral("US"));
        EXPECT_EQ(event.time.timeZone().id(), QByteArrayLiteral("America/New_York"));
        // Holds without conversion because the time is still in New York, the zone
        // releaseTimeFor() answers in.
        EXPECT_EQ(event.time.time(), releaseTimeFor(event.name));
        EXPECT_TRUE(event.importance == 2 || event.importance == 3);
    }
    const EconEvent* payrolls = eventNamed(QStringLiteral("Nonfarm Payrolls"), QDate(2024, 7, 5));
    ASSERT_NE(payrolls, nullptr);
    EXPECT_EQ(payrolls->importance, 3);
    EXPECT_EQ(payrolls->time.toUTC(), utc(2024, 7, 5, 12, 30));
    // Independence Day closes the Thursday: the claims come out the day before.
    ASSERT_NE(eventNamed(QStringLiteral("Initial Jobless Claims"), QDate(2024, 7, 3)), nullptr);

    // The Week filter: yesterday through seven days ahead, in time order.
    qint64 previous = 0;
    int expected = 0;
    for (const EconEvent& event : events) {
        const qint64 days = QDate(2024, 7, 2).daysTo(event.time.date());
        expected += days >= -1 && days <= 7 ? 1 : 0;
    }
    const QAbstractItemModel* shown = w.table()->model();
    ASSERT_EQ(shown->rowCount(), expected);
    for (int row = 0; row < shown->rowCount(); ++row) {
        // The sort role gives the instant as a number, whereas the shown text, such as "Today" or
        // "Fri", would not sort by time. Equal instants are allowed, since several releases can
        // share 8:30.
        const qint64 at = shown->index(row, 0).data(kEconSortRole).toLongLong();
        EXPECT_GE(at, previous) << "row " << row;
        previous = at;
    }
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(backend->recorder().requests(QString::fromLatin1(kEconCalendarPath)).size(), 1);
}

TEST_F(EconCalendarWindowTest, FiltersShowTheirDaysAndImportance)
{
    // In feed order, not time order: the table sorts by release time.
    backend->queueReply(QString::fromLatin1(kEconCalendarPath),
                        calendarReply({calendarEvent("2024-07-10", "Eight Ahead"),
                                       calendarEvent("2024-07-02", "Today"),
                                       calendarEvent("2024-06-02", "Last Month", "high"),
                                       calendarEvent("2024-07-09", "Seven Ahead", "high"),
                                       calendarEvent("2024-06-30", "Two Days Ago"),
                                       calendarEvent("2024-07-01", "Yesterday", "high"),
                                       calendarEvent("2024-07-04", "Day After"),
                                       calendarEvent("2024-07-03", "Tomorrow", "high")}));
    EconCalendarWindow& w = makeWindow();
    ASSERT_TRUE(waitForAnswers(1));
    // All eight are held whatever the filters say; filtering affects the table and not events().
    ASSERT_EQ(w.events().size(), 8u);

    using B = EconCalendarWindow::FilterButton;
    struct Case {
        const char* name;
        B window;
        B importance;
        QStringList shown;
    };
    // Every window starts one day back, so Yesterday shows even under Today, which ends one day
    // ahead, and Week ends after seven. Two Days Ago and Eight Ahead each miss Week by a day. The
    // feed yields only levels 2 and 3, so Med+ shows the same rows as Imp: All.
    const Case cases[] = {
        {"Today, all", B::TodayButton, B::AnyImportanceButton, {"Yesterday", "Today", "Tomorrow"}},
        {"Week, all", B::WeekButton, B::AnyImportanceButton, {"Yesterday", "Today", "Tomorrow", "Day After", "Seven Ahead"}},
        {"All, all", B::AllButton, B::AnyImportanceButton,
         {"Last Month", "Two Days Ago", "Yesterday", "Today", "Tomorrow", "Day After", "Seven Ahead", "Eight Ahead"}},
        {"Week, medium and up", B::WeekButton, B::MediumUpButton,
         {"Yesterday", "Today", "Tomorrow", "Day After", "Seven Ahead"}},
        {"Week, high", B::WeekButton, B::HighButton, {"Yesterday", "Tomorrow", "Seven Ahead"}},
        {"Today, high", B::TodayButton, B::HighButton, {"Yesterday", "Tomorrow"}},
        {"All, high", B::AllButton, B::HighButton, {"Last Month", "Yesterday", "Tomorrow", "Seven Ahead"}},
    };
    // Indexed by the distance from the first button of each group, so this and the next array must
    // follow the order of the buttons in the enum.
    const int expectedDays[] = {1, 7, kEconAllDays};
    const int expectedImportance[] = {1, 2, 3};
    for (const Case& c : cases) {
        // Clicking a checked button keeps it checked.
        for (int click = 0; click < 2; ++click) {
            w.button(c.window)->click();
            w.button(c.importance)->click();
        }
        EXPECT_EQ(shownNames(), c.shown) << c.name;
        EXPECT_EQ(w.daysAhead(), expectedDays[c.window - B::TodayButton]) << c.name;
        EXPECT_EQ(w.minImportance(), expectedImportance[c.importance - B::AnyImportanceButton]) << c.name;
        // Exactly one button of each group of three may be checked, and a click in one group must
        // leave the other alone.
        for (int b = B::TodayButton; b <= B::HighButton; ++b)
            EXPECT_EQ(w.button(B(b))->isChecked(), b == c.window || b == c.importance) << c.name << " button " << b;
        EXPECT_FALSE(overlayShown()) << c.name;
    }
}

TEST_F(EconCalendarWindowTest, BadBodiesKeepTheRowsAnEmptyObjectEmptiesThem)
{
    // The replies are used up in the order they are queued, so this order has to match the steps
    // further down.
    const QString path = QString::fromLatin1(kEconCalendarPath);
    backend->queueReply(path, calendarReply({calendarEvent("2024-07-02", "CPI", "high")}));
    backend->queueReply(path, rawReply("[{\"date\":\"2024-07-03\",\"name\":\"PPI\"}]"));
    backend->queueReply(path, rawReply("{\"events\": [trunc"));
    // All four errors belong to a single refresh: the first try and three retries. Were one left
    // over, the next step would get it instead of the empty object.
    for (int attempt = 0; attempt < 4; ++attempt)
        backend->queueReply(path, standin::HttpReply::error(503, QStringLiteral("busy")));
    backend->queueReply(path, rawReply("{}"));
    EconCalendarWindow& w = makeWindow();
    // Runs a retry on the next turn of the event loop in place of the fetcher's own delay, so that
    // giving up fits within the wait.
    fetcher->setRetryScheduler([](int, std::function<void()> action) { QTimer::singleShot(0, std::move(action)); });
    ASSERT_TRUE(waitForAnswers(1));
    ASSERT_EQ(w.events().size(), 1u);

    struct Step {
        const char* name;
        size_t rows;
        const char* overlay;
    };
    // The overlay's text follows from whether releases are held, so it says there are none in this
    // window even in the steps where it stays hidden.
    const Step steps[] = {
        {"a JSON array", 1, kNoRowsText},
        {"cut-off JSON", 1, kNoRowsText},
        {"server errors until the fetcher gives up", 1, kNoRowsText},
        {"an empty object", 0, kFetchingText},
    };
    qsizetype seen = 1;
    for (const Step& step : steps) {
        w.refresh();
        // The total rises by one for each step, the errors included, because the retries end in a
        // single failed signal.
        ASSERT_TRUE(waitForAnswers(++seen)) << step.name;
        EXPECT_EQ(w.events().size(), step.rows) << step.name;
        EXPECT_EQ(w.overlay()->text(), QString::fromUtf8(step.overlay)) << step.name;
        // With rows the overlay steps aside; the CPI of today is inside the Week window.
        EXPECT_EQ(overlayShown(), step.rows == 0) << step.name;
    }
    // The array and the cut-off body came with status 200 and count as fetched; it is the window
    // that turns them down.
    EXPECT_EQ(failures->size(), 1) << "only the server errors are a failure of the fetch";
}

// What the panel shot reads to tell a calendar holding releases from its overlay alone.
TEST_F(EconCalendarWindowTest, ItReportsWhatItHoldsAfterEachAnswerAndFailure)
{
    const QString path = QString::fromLatin1(kEconCalendarPath);
    struct Step {
        const char* name;
        standin::HttpReply reply;
        PanelDataState state;
    };
    // The same unusable body gives two states: Stale while a release is still held and Offline
    // once the empty object has cleared it. The order of the steps is therefore part of the test.
    const Step steps[] = {
        {"releases", calendarReply({calendarEvent("2024-07-02", "CPI")}), PanelDataState::Live},
        {"a JSON array over them", rawReply("[1]"), PanelDataState::Stale},
        {"an empty object", rawReply("{}"), PanelDataState::Empty},
        {"a JSON array over nothing", rawReply("[1]"), PanelDataState::Offline},
    };
    // All replies are queued before the window exists, as building it already takes the first.
    for (const Step& step : steps)
        backend->queueReply(path, step.reply);
    EconCalendarWindow& w = makeWindow();
    w.resize(480, 320);
    qsizetype seen = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The first step is answered by the fetch the window starts by itself, so a refresh here
        // would use up a second reply.
        if (seen > 0)
            w.refresh();
        ASSERT_TRUE(waitForAnswers(++seen));
        // Makes the window paint without being shown, ahead of reading the state it reports.
        w.grab();
        EXPECT_EQ(reportedPanelDataState(&w), step.state);
    }
}

TEST_F(EconCalendarWindowTest, OverlaySaysWhetherRowsAreMissingOrFilteredAway)
{
    // A medium release of today, so the High filter is all that can hide it.
    backend->queueReply(QString::fromLatin1(kEconCalendarPath), calendarReply({calendarEvent("2024-07-02", "PPI")}));
    EconCalendarWindow& w = makeWindow();
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_FALSE(overlayShown());

    w.button(EconCalendarWindow::HighButton)->click();
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(w.overlay()->text(), QString::fromUtf8(kNoRowsText));
    // The overlay lies over the table, and mouse events have to pass through it to what is
    // underneath.
    EXPECT_TRUE(w.overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));

    w.button(EconCalendarWindow::AnyImportanceButton)->click();
    EXPECT_FALSE(overlayShown());
}

TEST_F(EconCalendarWindowTest, TimesReadInTheDisplayZoneWithItsLabel)
{
    backend->queueReply(QString::fromLatin1(kEconCalendarPath),
                        calendarReply({calendarEvent("2024-07-05", "Nonfarm Payrolls"),
                                       calendarEvent("2024-01-05", "Nonfarm Payrolls"),
                                       calendarEvent("2024-07-02", "CPI"),
                                       calendarEvent("2024-07-03", "Existing Home Sales")}));
    EconCalendarWindow& w = makeWindow();
    ASSERT_TRUE(waitForAnswers(1));
    ASSERT_EQ(w.events().size(), 4u);

    struct Case {
        const char* mode;
        const char* zone;
        const char* name;
        QDate date;
        const char* text;
    };
    // The offset belongs to the date of the release and not to today: London reads UTC+1 in July
    // and UTC+0 in January, and both come to 13:30. Kolkata shows that half hours stay in the
    // label, 12:30 UTC being 18:00 at UTC+5:30.
    const Case cases[] = {
        {kDisplayTzModeExchange, "", "Nonfarm Payrolls", QDate(2024, 7, 5), "Fri Jul 5 08:30 ET"},
        {kDisplayTzModeExchange, "", "Nonfarm Payrolls", QDate(2024, 1, 5), "Fri Jan 5 08:30 ET"},
        {kDisplayTzModeExchange, "", "CPI", QDate(2024, 7, 2), "Today 08:30 ET"},
        {kDisplayTzModeExchange, "", "Existing Home Sales", QDate(2024, 7, 3), "Tmrw 10:00 ET"},
        {kDisplayTzModeCustom, "Europe/London", "Nonfarm Payrolls", QDate(2024, 7, 5), "Fri Jul 5 13:30 UTC+1"},
        {kDisplayTzModeCustom, "Europe/London", "Nonfarm Payrolls", QDate(2024, 1, 5), "Fri Jan 5 13:30 UTC+0"},
        {kDisplayTzModeCustom, "Europe/London", "CPI", QDate(2024, 7, 2), "Today 13:30 UTC+1"},
        {kDisplayTzModeCustom, "Asia/Kolkata", "Nonfarm Payrolls", QDate(2024, 7, 5), "Fri Jul 5 18:00 UTC+5:30"},
        {kDisplayTzModeCustom, "America/Los_Angeles", "Existing Home Sales", QDate(2024, 7, 3), "Tmrw 07:00 UTC-7"},
        // The tests run with TZ=UTC.
        {kDisplayTzModeLocal, "", "Nonfarm Payrolls", QDate(2024, 7, 5), "Fri Jul 5 12:30 LOC"},
    };
    for (const Case& c : cases) {
        // The zone changes under a finished window, and the next read of the cell already follows
        // it, with no new fetch and no call to applyFilters().
        useDisplayZone(c.mode, c.zone);
        EXPECT_EQ(timeText(QString::fromLatin1(c.name), c.date), QString::fromUtf8(c.text)) << c.mode << " " << c.zone;
    }
}

// Today, tomorrow and a later date read in the language shown, the zone label kept as it is.
TEST_F(EconCalendarWindowTest, TimesReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    backend->queueReply(QString::fromLatin1(kEconCalendarPath),
                        calendarReply({calendarEvent("2024-07-05", "Nonfarm Payrolls"),
                                       calendarEvent("2024-07-02", "CPI"),
                                       calendarEvent("2024-07-03", "Existing Home Sales")}));
    makeWindow();
    ASSERT_TRUE(waitForAnswers(1));
    // Set explicitly, so that the expected times are New York ones and differ between the cases in
    // wording alone.
    useDisplayZone(kDisplayTzModeExchange);
    struct Case {
        const char* code;
        const char* today;
        const char* tomorrow;
        const char* later;
    };
    const Case cases[] = {
        {"de", "Heute 08:30 ET", "Morgen 10:00 ET", "Fr., 5. Juli 08:30 ET"},
        {"ja", "今日 08:30 ET", "明日 10:00 ET", "7月5日(金) 08:30 ET"},
        {"ar", "اليوم 08:30 ET", "غداً 10:00 ET", "الجمعة 5 يوليو 08:30 ET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The language changes while the window is open, so the cells have to build their text at
        // each read and not when the feed arrives.
        setLanguage(QString::fromLatin1(c.code));
        EXPECT_EQ(timeText(QStringLiteral("CPI"), QDate(2024, 7, 2)), QString::fromUtf8(c.today));
        EXPECT_EQ(timeText(QStringLiteral("Existing Home Sales"), QDate(2024, 7, 3)), QString::fromUtf8(c.tomorrow));
        EXPECT_EQ(timeText(QStringLiteral("Nonfarm Payrolls"), QDate(2024, 7, 5)), QString::fromUtf8(c.later));
    }
}

TEST_F(EconCalendarWindowTest, AZoneChangeMovesTheDayWindowOnceTheFiltersAreApplied)
{
    // Wednesday 14:00 in New York is Thursday 03:00 in Tokyo.
    backend->queueReply(QString::fromLatin1(kEconCalendarPath),
                        calendarReply({calendarEvent("2024-07-03", "FOMC Minutes", "high")}));
    EconCalendarWindow& w = makeWindow();
    ASSERT_TRUE(waitForAnswers(1));
    // In New York the release is one day ahead, the last day that Today lets through.
    w.button(EconCalendarWindow::TodayButton)->click();
    EXPECT_EQ(shownNames(), QStringList{"FOMC Minutes"});
    EXPECT_EQ(timeText(QStringLiteral("FOMC Minutes"), QDate(2024, 7, 3)), QStringLiteral("Tmrw 14:00 ET"));

    useDisplayZone(kDisplayTzModeCustom, "Asia/Tokyo");
    // The cell texts follow the zone by themselves, but the rows are chosen again only when the
    // filters are applied. The frozen clock reads 2 July 22:00 in Tokyo and the release falls on 4
    // July there.
    w.applyFilters();
    EXPECT_TRUE(shownNames().isEmpty()) << "two days ahead in Tokyo";
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(w.overlay()->text(), QString::fromUtf8(kNoRowsText));
    // Still looked up under 3 July, its New York date, though the text now says 4 July.
    EXPECT_EQ(timeText(QStringLiteral("FOMC Minutes"), QDate(2024, 7, 3)), QStringLiteral("Thu Jul 4 03:00 UTC+9"));
}

TEST_F(EconCalendarWindowTest, TheTableTheRefreshAndTheDoubleClick)
{
    EconCalendarWindow& w = makeWindow();
    ASSERT_TRUE(waitForAnswers(1));
    const QStringList labels{"Today", "Week", "All", "Imp: All", "Med+", "High"};
    // Turns the index into a button, so the labels must stand in enum order, starting from 0.
    for (int b = 0; b < labels.size(); ++b) {
        EXPECT_EQ(w.button(EconCalendarWindow::FilterButton(b))->text(), labels[b]);
        EXPECT_TRUE(w.button(EconCalendarWindow::FilterButton(b))->isCheckable());
    }
    const QHeaderView* header = w.table()->horizontalHeader();
    const int widths[] = {110, 36, 240, 40};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(header->sectionSize(column), widths[column]) << column;
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_FALSE(header->stretchLastSection());
    EXPECT_TRUE(w.table()->verticalHeader()->isHidden());

    // In milliseconds, so the calendar fetches again once an hour.
    EXPECT_EQ(w.refreshTimer()->interval(), 3'600'000);
    EXPECT_TRUE(w.refreshTimer()->isActive());
    w.refresh();
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(backend->recorder().requests(QString::fromLatin1(kEconCalendarPath)).size(), 2);

    // No release of the feed carries symbols: a double-click changes nothing.
    bus.setSymbol(QStringLiteral("ES"));
    w.onRowDoubleClicked(w.table()->model()->index(0, 2));
    // An invalid index has to be ignored, leaving the bus as it was.
    w.onRowDoubleClicked(QModelIndex());
    EXPECT_EQ(bus.symbol(), QStringLiteral("ES"));
    EconEvent linked{utc(2024, 7, 3, 12, 30), QStringLiteral("US"), QStringLiteral("Earnings"), 2,
                     {QStringLiteral("nvda"), QStringLiteral("AMD")}, {}};
    // Goes past the feed, which never gives symbols, straight into the model. The release is
    // tomorrow, inside the Week filter, so it becomes the first row once the filters are applied.
    w.model()->setEvents({linked});
    w.applyFilters();
    // The index comes from the table's sorted and filtered model, as a real double-click would
    // deliver it. Of the two symbols the first is taken, and it reaches the bus in capitals.
    w.onRowDoubleClicked(w.table()->model()->index(0, 2));
    EXPECT_EQ(bus.symbol(), QStringLiteral("NVDA"));
}

// -- the model's roles --

class EconCalendarModelTest : public ::testing::Test {
protected:
    EconCalendarModelTest()
    {
        testing_support::frameworkTestApp();
        // The clock stands at 13:00 UTC, so that 12:30 and 14:00 on the same day fall on either
        // side of it.
        model.setClock([] { return kCalendarNowMs; });
    }

    EconCalendarModel model;
};

TEST_F(EconCalendarModelTest, PastIsDimTodayIsBoldAndImportanceSetsTheStars)
{
    const QString tip = QStringLiteral("Core and headline");
    model.setEvents({
        {utc(2024, 7, 2, 12, 30), "US", "CPI", 3, {}, tip},           // today, already out
        {utc(2024, 7, 2, 14, 0), "US", "ISM Services PMI", 2, {}, {}}, // today, to come
        {utc(2024, 7, 3, 12, 30), "US", "Retail Sales", 3, {}, {}},    // tomorrow
        {utc(2024, 7, 8, 12, 30), "US", "Trade Balance", 1, {}, {}},   // later
        {utc(2024, 7, 9, 12, 30), "US", "Odd", 5, {}, {}},             // an importance the feed never gives
    });
    const UiPalette& p = uiPalette();
    // An invalid colour, used in the cases for cells that must give no foreground of their own.
    const QColor none;
    struct Case {
        int row;
        int column;
        QColor foreground;
        bool bold;
        const char* text;
    };
    // A past release is dim in each column, even its three stars. Otherwise the time is accented
    // today and muted later, and the stars take their colour from the importance. Today makes the
    // whole row bold; on a later day an importance of 3 makes just the name bold. An importance of
    // 5 has neither stars nor colour.
    const Case cases[] = {
        {0, 0, p.textDim, true, "Today 08:30 ET"}, {0, 1, p.textDim, true, "US"},
        {0, 2, p.textDim, true, "CPI"},            {0, 3, p.textDim, true, "***"},
        {1, 0, p.accent, true, "Today 10:00 ET"},  {1, 1, none, true, "US"},
        {1, 2, none, true, "ISM Services PMI"},    {1, 3, p.textSecondary, true, "**"},
        {2, 0, p.textMuted, false, "Tmrw 08:30 ET"}, {2, 1, none, false, "US"},
        {2, 2, none, true, "Retail Sales"},        {2, 3, p.accent, false, "***"},
        {3, 0, p.textMuted, false, "Mon Jul 8 08:30 ET"}, {3, 3, p.textMuted, false, "*"},
        {4, 2, none, false, "Odd"},                {4, 3, none, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        const QModelIndex index = model.index(c.row, c.column);
        EXPECT_EQ(index.data().toString(), QString::fromUtf8(c.text));
        const QVariant foreground = index.data(Qt::ForegroundRole);
        EXPECT_EQ(foreground.isValid(), c.foreground.isValid());
        if (c.foreground.isValid()) {
            EXPECT_EQ(foreground.value<QBrush>().color(), c.foreground);
            EXPECT_EQ(foreground.value<QBrush>().style(), Qt::SolidPattern);
        }
        const QVariant font = index.data(Qt::FontRole);
        // The font role is absent, not merely a regular font, where nothing is bold, so the view's
        // own font applies.
        EXPECT_EQ(font.isValid(), c.bold);
        if (c.bold) {
            EXPECT_TRUE(font.value<QFont>().bold());
        }
        const bool centred = c.column == 1 || c.column == 3;
        EXPECT_EQ(index.data(Qt::TextAlignmentRole).isValid(), centred);
        if (centred) {
            EXPECT_EQ(index.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        }
        // Row 0 is the one release with a note, and the note shows as the tooltip in each of its
        // columns.
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), c.row == 0 ? tip : QString());
        EXPECT_FALSE(index.data(Qt::DecorationRole).isValid());
    }
    EXPECT_FALSE(model.index(5, 0).isValid());
    EXPECT_EQ(model.columnCount(), 4);
    // The model is a flat table, so a cell has no child rows.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    const QStringList headers{"Time", "CC", "Event", "Imp"};
    for (int section = 0; section < 4; ++section) {
        EXPECT_EQ(model.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString(), headers[section]);
        EXPECT_FALSE(model.headerData(section, Qt::Vertical, Qt::DisplayRole).isValid());
        EXPECT_FALSE(model.headerData(section, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }
    // Sections run from 0 to 3, and the first one beyond gives an empty value.
    EXPECT_FALSE(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).isValid());
}

} // namespace
} // namespace veltrane
