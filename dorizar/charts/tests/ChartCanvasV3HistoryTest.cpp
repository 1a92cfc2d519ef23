/*
 * GoogleTest cases for how a chart asks for price history: timeframe changes, paging to older
 * bars, jumping to a date, and mapping a time to an x position. Most tests load a BarSeries
 * through the fixture, move the view or the test clock, then read the chart's state through
 * parts() and its signals through QSignalSpy. A layoutFrame() at the oldest bar or a pending jump
 * emits olderHistoryRequested, and the answer comes back as a bar count: positive for bars added,
 * 0 for nothing older, -1 for a failure. Builds finish only when settle() runs, so checks placed
 * before it see the state while the chart is still waiting.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/TimeframeIds.h"

#include <QDate>
#include <QResizeEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::kChartNowMs;
using testing_support::kMinuteMs;

constexpr int64_t kHourMs = 3'600'000;
// Compared whole against the text carried by jumpToDateFailed, so a change of wording in the chart
// has to be made here too. This one answers a date after the last bar; kPastText covers a date
// that paging cannot reach.
const QString kNewerText = QStringLiteral("That date is newer than the loaded series.");
const QString kPastText =
    QStringLiteral("That date is past the history this timeframe reaches — try a higher timeframe.");

// Adds chart set-ups to the shared fixture. The chart, owner and clockMs are members, so a test
// that loops over cases has to reset whatever one case changed before the next one runs.
class ChartHistoryTest : public ChartOwnerFixture {
protected:
    // The plot needs a width before the view can be fitted to a span.
    void layOut(ChartCanvasV3& c)
    {
        c.resize(800, 400);
        // Qt holds back the resize event of a widget that is not visible, so it is sent by hand;
        // the invalid old size says there was no earlier one. layoutFrame() comes last because it
        // needs the new width.
        QResizeEvent event(c.size(), QSize());
        QCoreApplication::sendEvent(&c, &event);
        c.layoutFrame();
    }

    // A chart at `timeframe` with bars loaded and laid out.
    ChartCanvasV3& chartWithBars(const QString& timeframe, const BarSeries& series)
    {
        ChartCanvasV3& c = makeChart();
        c.setTimeframe(timeframe);
        // The timeframe is set first because bars count only when their key matches the chart's
        // timeframe, and the layout follows so that it has bars to place.
        loadBars(series);
        layOut(c);
        return c;
    }

    // A chart nobody answers: the test plays the owner.
    ChartCanvasV3& unansweredChart()
    {
        // Replacing the pointer destroys the chart held before, so a reference from an earlier
        // call must not be used again.
        chart = std::make_unique<ChartCanvasV3>();
        // The chart reads its wall clock from clockMs, the same value olderAllowed() passes in, so
        // moving clockMs moves both together.
        chart->steer().clocks.setWall([this] { return clockMs; });
        settle();
        return *chart;
    }

    // Whether the chart's paging would ask for bars before beforeSec now.
    bool olderAllowed(const ChartCanvasV3& c, qint64 beforeSec) const
    {
        // Only asks the question and records nothing; a test that needs a request on the books
        // calls noteOlderRequested() itself. The bar length comes from the chart's current
        // timeframe.
        return c.parts().history.olderAllowed(beforeSec, clockMs, timeframeSeconds(c.parts().identity.timeframe));
    }

    // Builds that follow older pages arrive, and whatever they trigger.
    void settleAll()
    {
        // One installed page can ask for the next, which needs another build, so a single settle()
        // would stop part way through a jump of eight pages. Forty rounds leave ample room for
        // that chain.
        for (int i = 0; i < 40; ++i)
            settle();
    }
};

// Covers both results of a timeframe change: the stored spelling and the bar length in
// milliseconds. For example "4H" is stored as "4h" with 4 x 3,600,000 = 14,400,000 ms. A length of
// 0 means bars have no fixed duration, which paging later relies on.
TEST_F(ChartHistoryTest, SetTimeframeStoresTheTableSpellingAndBarLength)
{
    struct Case {
        const char* name;
        QString input;
        QString stored;
        int64_t barMs;
    };
    const std::vector<Case> cases = {
        {"lower-case day", "1d", "1D", 86'400'000},
        {"upper-case hour", "4H", "4h", 14'400'000},
        {"custom hours kept", "2h", "2h", 7'200'000},
        {"tick spec kept, no length", "T500", "T500", 0},
        {"month has no fixed length", "1mn", "1MN", 0},
    };
    for (const Case& tc : cases) {
        ChartCanvasV3& c = makeChart();
        QSignalSpy changed(&c, &ChartCanvasV3::timeframeChanged);
        c.setTimeframe(tc.input);
        EXPECT_EQ(c.parts().identity.timeframe, tc.stored) << tc.name;
        EXPECT_EQ(c.parts().identity.timeframeMs, tc.barMs) << tc.name;
        ASSERT_EQ(changed.count(), 1) << tc.name;
        // The signal carries the stored spelling rather than the caller's, so a listener can
        // compare it directly with the chart's timeframe.
        EXPECT_EQ(changed.at(0).at(0).toString(), tc.stored) << tc.name;
    }
}

TEST_F(ChartHistoryTest, EmptyOrUnchangedTimeframeDoesNothing)
{
    struct Case {
        const char* name;
        QString input;
    };
    // "1d" differs from the stored "1D" as text, so the comparison has to come after the table
    // lookup; comparing the raw input would trigger a needless reload.
    const std::vector<Case> cases = {{"empty", ""}, {"same text", "1D"}, {"same after the table", "1d"}};
    for (const Case& tc : cases) {
        ChartCanvasV3& c = makeChart();
        c.setTimeframe(QStringLiteral("1D"));
        // The spies are created after the first setTimeframe(), so that change is not counted.
        QSignalSpy changed(&c, &ChartCanvasV3::timeframeChanged);
        QSignalSpy requested(&c, &ChartCanvasV3::historyRequested);
        c.setTimeframe(tc.input);
        EXPECT_EQ(c.parts().identity.timeframe, QStringLiteral("1D")) << tc.name;
        EXPECT_EQ(changed.count(), 0) << tc.name;
        EXPECT_EQ(requested.count(), 0) << tc.name;
    }
}

TEST_F(ChartHistoryTest, TimeframeChangeAsksCompareThenChartThenAnnounces)
{
    ChartCanvasV3& c = makeChart();
    c.setCompareSymbol(QStringLiteral("NQ"));
    // Both connections come after setCompareSymbol(), so the list holds only what the timeframe
    // change itself emits. One shared list is used because separate spies could not show the order
    // between two signals.
    QStringList order;
    QObject::connect(&c, &ChartCanvasV3::historyRequested, &c,
            [&](const QString& symbol, const QString& tf) { order << QStringLiteral("history %1 %2").arg(symbol, tf); });
    QObject::connect(&c, &ChartCanvasV3::timeframeChanged, &c,
            [&](const QString& tf) { order << QStringLiteral("changed %1").arg(tf); });
    c.setTimeframe(QStringLiteral("5m"));
    EXPECT_EQ(order, (QStringList{"history NQ 5m", "history ES 5m", "changed 5m"}));
}

// Gives the chart something in each part that has to be reset, then changes the timeframe. Depth
// is recorded by symbol and price, not by bar, and its single stored entry must remain.
TEST_F(ChartHistoryTest, TimeframeChangeStartsOverButKeepsTheHeat)
{
    BarSeries bars;
    ChartCanvasV3& c = chartWithBars(QStringLiteral("1m"), bars);
    ASSERT_GT(c.parts().workspaceBuild.loadedBars(), 0);
    c.setLastTrade(QStringLiteral("ES"), 5012.0, 1.0, true);
    ASSERT_GT(c.parts().liveFeed.lastPrice, 0.0);
    DepthBook book;
    book.bids = {DepthLevel{5000.0, 40}};
    c.ingestDepthBook(QStringLiteral("ES"), std::make_shared<const DepthBook>(book));
    ASSERT_EQ(c.parts().heatLayer.store().size(), 1);
    ASSERT_TRUE(c.zoomToTimeRange(bars.timeMsOf(10), bars.timeMsOf(20)));
    // Zero added bars marks the history as exhausted. Without this step the later check that the
    // flag is cleared would pass even if nothing reset it.
    c.noteOlderHistoryResult(0);
    ASSERT_TRUE(c.parts().history.isExhausted());
    // With no answer to the new request the chart stays in its loading state, so the reset values
    // can be read before new bars overwrite them.
    owner->answerHistory = false;

    c.setTimeframe(QStringLiteral("5m"));

    EXPECT_TRUE(c.parts().workspaceBuild.loading());
    EXPECT_EQ(c.parts().timeScale.view().barCount, 120);
    // A spacing of zero or less means the width is chosen automatically; a fitted view has a
    // positive one.
    EXPECT_LE(c.parts().timeScale.view().barSpacing, 0.0f) << "automatic bar width again";
    EXPECT_EQ(c.parts().liveFeed.lastPrice, 0.0);
    EXPECT_FALSE(c.parts().liveFeed.liveBar.valid);
    EXPECT_FALSE(c.parts().history.isExhausted());
    // Zero stands for no bars loaded, so a page boundary from the old timeframe cannot be carried
    // into the new one.
    EXPECT_EQ(c.parts().history.oldestLoadedMs(), 0);
    EXPECT_EQ(c.parts().heatLayer.store().size(), 1) << "the heat survives a timeframe change";
}

// A store entry is taken only if symbol and key both match the chart. The symbol match ignores
// case, while the key is the one the timeframe is stored under: a "VOL" chart listens for "tpo"
// and ignores "VOL".
TEST_F(ChartHistoryTest, IngestedHistoryCountsOnlyForTheChartsStoreKey)
{
    struct Case {
        const char* name;
        QString timeframe;
        QString symbol;
        QString key;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"VOL is stored as tpo", "VOL", "NQ", "tpo", true},
        {"VOL itself is not the key", "VOL", "NQ", "VOL", false},
        {"another timeframe", "5m", "NQ", "1m", false},
        {"own timeframe", "5m", "NQ", "5m", true},
        {"symbol in another case", "5m", "nq", "5m", true},
        {"another symbol", "5m", "ES", "5m", false},
    };
    for (const Case& tc : cases) {
        ChartCanvasV3& c = makeChart();
        owner->answerHistory = false;
        c.setSymbol(QStringLiteral("NQ"));
        c.setTimeframe(tc.timeframe);
        ASSERT_TRUE(c.parts().workspaceBuild.loading()) << tc.name;
        SnapshotStore::instance().ingestHistory(tc.symbol, tc.key, testing_support::historyBody(BarSeries{}));
        // A matching entry ends the loading state during the ingest call itself, but its bars
        // appear only once the build has been installed, which is why loadedBars() is checked
        // after settle().
        EXPECT_EQ(c.parts().workspaceBuild.loading(), !tc.taken) << tc.name;
        settle();
        EXPECT_EQ(c.parts().workspaceBuild.loadedBars() > 0, tc.taken) << tc.name;
        // The store is one instance shared by the whole process, so entries left here could feed
        // the chart of the next case.
        SnapshotStore::instance().clear();
    }
}

// Follows one page request through its three possible answers. The owner replies while the signal
// is being emitted, so the state can be read right after layoutFrame() without settling.
TEST_F(ChartHistoryTest, OlderPageAnswerDrivesTheHandshake)
{
    struct Case {
        const char* name;
        int added;
        bool inFlight;
        bool exhausted;
        bool keepsBeforeSec;
    };
    const std::vector<Case> cases = {
        {"bars added: waits for them", 25, true, false, true},
        {"nothing added: exhausted", 0, false, true, true},
        {"failed: may be asked again", -1, false, false, false},
    };
    for (const Case& tc : cases) {
        BarSeries bars;
        ChartCanvasV3& c = chartWithBars(QStringLiteral("1m"), bars);
        owner->olderPageBars = tc.added;
        // Bar times are in milliseconds and page requests in seconds; the boundary asked for is
        // the oldest loaded bar itself.
        const qint64 before = bars.firstMs() / 1000;
        QSignalSpy older(&c, &ChartCanvasV3::olderHistoryRequested);
        ASSERT_TRUE(olderAllowed(c, before)) << tc.name;
        ASSERT_TRUE(c.zoomToTimeRange(bars.timeMsOf(0), bars.timeMsOf(3))) << tc.name;
        c.layoutFrame();
        ASSERT_EQ(older.count(), 1) << tc.name;
        EXPECT_EQ(older.at(0).at(2).toLongLong(), before) << tc.name;
        EXPECT_EQ(c.parts().history.isOlderInFlight(), tc.inFlight) << tc.name;
        EXPECT_EQ(c.parts().history.isExhausted(), tc.exhausted) << tc.name;
        EXPECT_EQ(c.parts().history.lastOlderSec(), tc.keepsBeforeSec ? before : 0) << tc.name;
    }
}

TEST_F(ChartHistoryTest, ExhaustedHistoryStopsPagingUntilTimeframeOrSymbolChanges)
{
    ChartCanvasV3& c = unansweredChart();
    c.setTimeframe(QStringLiteral("1m"));
    c.steer().history.noteOlderRequested(1000);
    c.noteOlderHistoryResult(0);
    // The question is about 900, not the 1000 already requested, so the refusal comes from the
    // exhausted flag and not from a rule against repeating a page.
    EXPECT_FALSE(olderAllowed(c, 900));
    c.setTimeframe(QStringLiteral("5m"));
    EXPECT_TRUE(olderAllowed(c, 900));

    c.steer().history.noteOlderRequested(900);
    c.noteOlderHistoryResult(0);
    EXPECT_FALSE(olderAllowed(c, 800));
    c.setSymbol(QStringLiteral("NQ"));
    EXPECT_TRUE(olderAllowed(c, 800));
}

// The two-second gap applies to the failed page alone and its end is inclusive: 1999 ms after the
// failure is refused and 2000 ms is allowed. A different boundary, 990 instead of 1000, need not
// wait.
TEST_F(ChartHistoryTest, FailedPageIsAskedAgainOnlyAfterTwoSeconds)
{
    struct Case {
        const char* name;
        int64_t afterMs;
        qint64 beforeSec;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"same page at once", 0, 1000, false},
        {"same page 1.999 s later", 1999, 1000, false},
        {"same page 2 s later", 2000, 1000, true},
        {"another page at once", 0, 990, true},
    };
    for (const Case& tc : cases) {
        ChartCanvasV3& c = unansweredChart();
        c.setTimeframe(QStringLiteral("1m"));
        c.steer().history.noteOlderRequested(1000);
        c.noteOlderHistoryResult(-1);
        clockMs += tc.afterMs;
        EXPECT_EQ(olderAllowed(c, tc.beforeSec), tc.allowed) << tc.name;
        // clockMs outlives the loop pass, so it is put back; otherwise the next case would start
        // with the time the last one added.
        clockMs = kChartNowMs;
    }
}

// A new chart starts on "VOL", which has no bar length, and neither that nor a tick timeframe may
// page. With "1h" the same boundary is accepted, so the refusals came from the missing length.
TEST_F(ChartHistoryTest, PagingNeedsATimeframeWithALength)
{
    ChartCanvasV3& c = unansweredChart();
    ASSERT_EQ(c.parts().identity.timeframe, QStringLiteral("VOL"));
    EXPECT_FALSE(olderAllowed(c, 1000));
    c.setTimeframe(QStringLiteral("T500"));
    EXPECT_FALSE(olderAllowed(c, 1000));
    c.setTimeframe(QStringLiteral("1h"));
    EXPECT_TRUE(olderAllowed(c, 1000));
    c.steer().history.noteOlderRequested(1000);
    EXPECT_FALSE(olderAllowed(c, 900)) << "one request in flight at a time";
}

TEST_F(ChartHistoryTest, AChartWhoseOwnerFeedsTheBarsNeverAsksForOlderOnes)
{
    BarSeries bars;
    ChartCanvasV3& c = chartWithBars(QStringLiteral("1m"), bars);
    // Set only after the bars are in, so the chart is in the same state as one that would page,
    // apart from this flag.
    c.steer().history.setOwnerFed(true);
    QSignalSpy older(&c, &ChartCanvasV3::olderHistoryRequested);

    ASSERT_TRUE(c.zoomToTimeRange(bars.timeMsOf(30), bars.timeMsOf(35)));
    c.layoutFrame();
    ASSERT_TRUE(c.zoomToTimeRange(bars.timeMsOf(0), bars.timeMsOf(3)));
    // Confirms the view really reaches the oldest bar, the position that makes an ordinary chart
    // ask; without it a count of zero would prove nothing.
    ASSERT_EQ(c.parts().timeScale.view().firstBar, 0u);
    c.layoutFrame();
    EXPECT_EQ(older.count(), 0) << "at the oldest bar, the film's owner holds every bar there is";
    EXPECT_FALSE(c.parts().history.isOlderInFlight());
}

TEST_F(ChartHistoryTest, AHeldViewAtTheOldestBarAsksForNoOlderBars)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each receives
        // the chart it has to hold.
        void (*hold)(ChartCanvasV3&);
    };
    const std::vector<Case> cases = {
        {"a harness froze the view", [](ChartCanvasV3& c) { c.steer().flags.frozenView = true; }},
        {"a replay runs", [](ChartCanvasV3& c) { c.setReplayMode(true); }},
    };
    for (const Case& k : cases) {
        BarSeries bars;
        ChartCanvasV3& c = chartWithBars(QStringLiteral("1m"), bars);
        k.hold(c);
        QSignalSpy older(&c, &ChartCanvasV3::olderHistoryRequested);

        ASSERT_TRUE(c.zoomToTimeRange(bars.timeMsOf(0), bars.timeMsOf(3))) << k.name;
        ASSERT_EQ(c.parts().timeScale.view().firstBar, 0u) << k.name;
        c.layoutFrame();
        EXPECT_EQ(older.count(), 0) << k.name;
        EXPECT_FALSE(c.parts().history.isOlderInFlight()) << k.name;
    }
}

// Walks through the conditions for paging in turn: the first automatic layout and a view in the
// middle stay silent, and only a view moved to bar 0 sends a request with symbol, timeframe and
// boundary in seconds.
TEST_F(ChartHistoryTest, ScrollingToTheOldestBarAsksForOlderBars)
{
    BarSeries bars;
    ChartCanvasV3& c = chartWithBars(QStringLiteral("1m"), bars);
    QSignalSpy older(&c, &ChartCanvasV3::olderHistoryRequested);

    c.layoutFrame();
    EXPECT_EQ(older.count(), 0) << "the automatic first layout never pages";
    EXPECT_EQ(c.parts().history.oldestLoadedMs(), bars.firstMs());

    ASSERT_TRUE(c.zoomToTimeRange(bars.timeMsOf(30), bars.timeMsOf(35)));
    ASSERT_GT(c.parts().timeScale.view().firstBar, 0u);
    c.layoutFrame();
    EXPECT_EQ(older.count(), 0) << "not at the oldest bar";

    ASSERT_TRUE(c.zoomToTimeRange(bars.timeMsOf(0), bars.timeMsOf(3)));
    ASSERT_EQ(c.parts().timeScale.view().firstBar, 0u);
    c.layoutFrame();
    ASSERT_EQ(older.count(), 1);
    EXPECT_EQ(older.at(0).at(0).toString(), QStringLiteral("ES"));
    EXPECT_EQ(older.at(0).at(1).toString(), QStringLiteral("1m"));
    EXPECT_EQ(older.at(0).at(2).toLongLong(), bars.firstMs() / 1000);

    // The owner found nothing older: no more asking from this view.
    EXPECT_TRUE(c.parts().history.isExhausted());
    c.layoutFrame();
    EXPECT_EQ(older.count(), 1);
}

TEST_F(ChartHistoryTest, ScrollingAwayFromTheOldestBarsEndsTheWait)
{
    BarSeries bars;
    ChartCanvasV3& c = chartWithBars(QStringLiteral("1m"), bars);
    // Ten added bars leave the request in flight, which is the wait this test needs; an answer of
    // 0 would have ended it at once.
    owner->olderPageBars = 10;
    ASSERT_TRUE(c.zoomToTimeRange(bars.timeMsOf(0), bars.timeMsOf(3)));
    c.layoutFrame();
    ASSERT_EQ(owner->olderRequests, 1);
    ASSERT_TRUE(c.parts().history.isOlderInFlight()) << "bars added: waits to see them";

    // Nothing is settled between the request and this move, so the wait ends because the view left
    // the oldest bars, not because the new ones were installed.
    ASSERT_TRUE(c.zoomToTimeRange(bars.timeMsOf(45), bars.timeMsOf(47)));
    ASSERT_GE(c.parts().timeScale.view().firstBar, 31u);
    c.layoutFrame();
    EXPECT_FALSE(c.parts().history.isOlderInFlight());
}

TEST_F(ChartHistoryTest, JumpInsideTheLoadedBarsMovesTheView)
{
    // 120 hourly bars cover five days, enough for the target date to lie inside the loaded range,
    // so the jump finishes within the call: no request goes out and no target stays pending.
    BarSeries bars{.count = 120, .stepMs = kHourMs};
    ChartCanvasV3& c = chartWithBars(QStringLiteral("1h"), bars);
    QSignalSpy failed(&c, &ChartCanvasV3::jumpToDateFailed);
    QSignalSpy older(&c, &ChartCanvasV3::olderHistoryRequested);
    const ChartViewState before = c.parts().timeScale.view();

    c.jumpToDate(QDate(2026, 3, 3));

    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(older.count(), 0);
    EXPECT_EQ(c.parts().history.jumpMs(), 0);
    EXPECT_EQ(c.parts().history.oldestLoadedMs(), bars.firstMs());
    EXPECT_NE(c.parts().timeScale.view().firstBar, before.firstBar);
    EXPECT_GT(c.parts().timeScale.view().barSpacing, 0.0f);
}

// The target is local midnight expressed in UTC. March 3 starts at 05:00 UTC, and so does March 8,
// because the clocks change only later that night; March 9 starts at 04:00 UTC. The gap between
// the last two cases is therefore 82,800 seconds, 23 hours, not 86,400.
TEST_F(ChartHistoryTest, JumpTargetsMidnightInTheDisplayZone)
{
    // Exchange time: 2026-03-03 is Eastern standard time (UTC-5); 2026-03-09 is daylight time.
    struct Case {
        const char* name;
        QDate date;
        int64_t startSec;
    };
    const std::vector<Case> cases = {
        {"standard time", QDate(2026, 3, 3), 1772514000},
        {"the Sunday clocks go forward", QDate(2026, 3, 8), 1772946000},
        {"daylight time", QDate(2026, 3, 9), 1773028800},
    };
    for (const Case& tc : cases) {
        ChartCanvasV3& c = makeChart();
        // Without bars the jump can neither finish nor fail, so its target stays set and can be
        // read.
        owner->answerHistory = false;
        c.setTimeframe(QStringLiteral("1m"));
        c.jumpToDate(tc.date);
        EXPECT_EQ(c.parts().history.jumpMs(), tc.startSec * 1000) << tc.name << " (no bars yet: waits)";
        EXPECT_EQ(c.parts().history.jumpEndMs(), tc.startSec * 1000 + 86'399'999) << tc.name;
    }
}

// Paging only reaches backwards, so a date after the last bar fails without a request. The target
// is cleared and the view stays put.
TEST_F(ChartHistoryTest, JumpAfterTheLastBarFailsAtOnce)
{
    BarSeries bars;
    ChartCanvasV3& c = chartWithBars(QStringLiteral("1m"), bars);
    QSignalSpy failed(&c, &ChartCanvasV3::jumpToDateFailed);
    QSignalSpy older(&c, &ChartCanvasV3::olderHistoryRequested);
    const ChartViewState before = c.parts().timeScale.view();

    c.jumpToDate(QDate(2026, 3, 7));

    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), kNewerText);
    EXPECT_EQ(older.count(), 0);
    EXPECT_EQ(c.parts().history.jumpMs(), 0);
    EXPECT_EQ(c.parts().timeScale.view().firstBar, before.firstBar) << "the view does not move";
}

// Each page adds ten one-minute bars, far too few to reach 2020, so the jump uses up its budget of
// eight requests. It then fails once and clears its target.
TEST_F(ChartHistoryTest, JumpFarBackPagesEightTimesThenGivesUp)
{
    BarSeries bars;
    ChartCanvasV3& c = chartWithBars(QStringLiteral("1m"), bars);
    owner->olderPageBars = 10;
    QSignalSpy failed(&c, &ChartCanvasV3::jumpToDateFailed);
    QSignalSpy older(&c, &ChartCanvasV3::olderHistoryRequested);

    c.jumpToDate(QDate(2020, 1, 6));
    settleAll();

    EXPECT_EQ(older.count(), 8);
    // Each boundary has to be strictly older than the one before; an equal value would mean the
    // chart asked again before taking in the page it had just received.
    for (int i = 1; i < older.count(); ++i)
        EXPECT_LT(older.at(i).at(2).toLongLong(), older.at(i - 1).at(2).toLongLong()) << "each page older, " << i;
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), kPastText);
    EXPECT_EQ(c.parts().history.jumpMs(), 0);

    // Each page was answered inside the install that asked for it; the chart must still
    // know which bytes it holds, so an unchanged store builds nothing more.
    const int builds = c.parts().workspaceBuild.buildsSubmitted();
    c.rebuildWorkspace(false);
    settleAll();
    EXPECT_EQ(c.parts().workspaceBuild.buildsSubmitted(), builds);
}

// Two ways to give up before the budget is spent, both with the same message. On "1m" it takes one
// request to learn that nothing older exists; on "VOL" no request is possible, so the ten bars on
// offer are never asked for.
TEST_F(ChartHistoryTest, JumpGivesUpWhenHistoryEndsOrTheTimeframeHasNoLength)
{
    struct Case {
        const char* name;
        QString timeframe;
        int olderPageBars;
        int requests;
    };
    const std::vector<Case> cases = {
        {"nothing older exists", "1m", 0, 1},
        {"volume bars cannot page", "VOL", 10, 0},
    };
    for (const Case& tc : cases) {
        BarSeries bars;
        ChartCanvasV3& c = chartWithBars(tc.timeframe, bars);
        owner->olderPageBars = tc.olderPageBars;
        QSignalSpy failed(&c, &ChartCanvasV3::jumpToDateFailed);
        c.jumpToDate(QDate(2020, 1, 6));
        settleAll();
        EXPECT_EQ(owner->olderRequests, tc.requests) << tc.name;
        ASSERT_EQ(failed.count(), 1) << tc.name;
        EXPECT_EQ(failed.at(0).at(0).toString(), kPastText) << tc.name;
    }
}

// A failed page leaves the jump pending instead of ending it, and the retry obeys the same
// two-second gap as scrolling.
TEST_F(ChartHistoryTest, JumpRetriesAFailedPageOnlyAfterTheGap)
{
    BarSeries bars;
    ChartCanvasV3& c = chartWithBars(QStringLiteral("1m"), bars);
    owner->olderPageBars = -1;
    QSignalSpy failed(&c, &ChartCanvasV3::jumpToDateFailed);

    c.jumpToDate(QDate(2020, 1, 6));
    EXPECT_EQ(owner->olderRequests, 1);
    EXPECT_GT(c.parts().history.jumpMs(), 0) << "still pending after a failed page";

    clockMs += 1999;
    c.jumpToTime();
    EXPECT_EQ(owner->olderRequests, 1) << "not on the next frame";

    // Brings the total to exactly 2000 ms, the first moment a retry is allowed.
    clockMs += 1;
    c.jumpToTime();
    EXPECT_EQ(owner->olderRequests, 2);
    // Eight attempts less the two requests sent. The call at 1999 ms sent nothing and so used
    // none; if waiting frames counted, the budget would be gone before a retry was possible.
    EXPECT_EQ(c.parts().history.jumpAttemptsLeft(), 6);
    EXPECT_EQ(failed.count(), 0);
}

// Midnight on this date is a negative time, while jumpMs() uses 0 for no pending jump. It is
// refused before any paging, with the message for dates out of reach.
TEST_F(ChartHistoryTest, DateBeforeTheEpochIsPastAnyHistory)
{
    BarSeries bars;
    ChartCanvasV3& c = chartWithBars(QStringLiteral("1m"), bars);
    QSignalSpy failed(&c, &ChartCanvasV3::jumpToDateFailed);
    c.jumpToDate(QDate(1969, 12, 31));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), kPastText);
    EXPECT_EQ(owner->olderRequests, 0);
    EXPECT_EQ(c.parts().history.jumpMs(), 0);
}

TEST_F(ChartHistoryTest, InvalidDateIsIgnored)
{
    BarSeries bars;
    ChartCanvasV3& c = chartWithBars(QStringLiteral("1m"), bars);
    QSignalSpy failed(&c, &ChartCanvasV3::jumpToDateFailed);
    QSignalSpy older(&c, &ChartCanvasV3::olderHistoryRequested);
    // February 30 does not exist, so QDate holds an invalid date. The chart drops it silently: no
    // pending target, no message and no request.
    c.jumpToDate(QDate(2026, 2, 30));
    EXPECT_EQ(c.parts().history.jumpMs(), 0);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(older.count(), 0);
}

// A time between two bars goes to the nearer one, and a tie goes to the earlier: 30,000 ms after
// bar 3 gives bar 3, and 30,001 ms gives bar 4. Outside the first and last bar times there is no
// snapping, not even for one millisecond.
TEST_F(ChartHistoryTest, TimeToXPicksTheNearestVisibleBar)
{
    BarSeries bars; // 50 one-minute bars
    ChartCanvasV3& c = chartWithBars(QStringLiteral("1m"), bars);
    ChartViewport viewport;
    viewport.left = 10.0f;
    viewport.barWidth = 8.0f;
    viewport.firstBar = 0.0;
    // The expected x is the centre of the bar: bar 3 gives 3.5 x 8 + 10 = 38. The first visible
    // bar is left out of the sum because every case that finds a bar has it at 0.
    const auto xOf = [&](double index) { return float((index + 0.5) * 8.0 + 10.0); };
    struct Case {
        const char* name;
        int64_t ms;
        double firstBar;
        bool found;
        double index;
    };
    const std::vector<Case> cases = {
        {"on a bar", bars.timeMsOf(3), 0.0, true, 3},
        {"halfway goes to the earlier bar", bars.timeMsOf(3) + kMinuteMs / 2, 0.0, true, 3},
        {"past halfway goes to the later bar", bars.timeMsOf(3) + kMinuteMs / 2 + 1, 0.0, true, 4},
        {"the last bar", bars.timeMsOf(49), 0.0, true, 49},
        {"before the first bar", bars.timeMsOf(0) - 1, 0.0, false, 0},
        {"after the last bar", bars.timeMsOf(49) + 1, 0.0, false, 0},
        {"scrolled out of view", bars.timeMsOf(5), 10.0, false, 0},
    };
    for (const Case& tc : cases) {
        viewport.firstBar = tc.firstBar;
        float x = -1.0f;
        ASSERT_EQ(c.timeToX(tc.ms, viewport, x), tc.found) << tc.name;
        if (tc.found) {
            EXPECT_FLOAT_EQ(x, xOf(tc.index)) << tc.name;
        }
    }
}

TEST_F(ChartHistoryTest, TimeToXWithoutBarsFindsNothing)
{
    ChartCanvasV3& c = makeChart();
    float x = -1.0f;
    EXPECT_FALSE(c.timeToX(kChartNowMs, ChartViewport{}, x));
    // On failure the output argument keeps the caller's value, so callers have to check the result
    // before using x.
    EXPECT_EQ(x, -1.0f);
}

} // namespace
} // namespace veltrane
