/*
 * Checks how a chart turns stored history into an installed workspace. Storing a body or asking
 * for a rebuild submits a job to a build service, and the result comes back through the event loop
 * with a token that the chart compares with the one it waits for. A token of 0 means that no build
 * is outstanding. The shared rules are methods of the base fixture, run once on the process-wide
 * service and once on a real pool. Later tests cover failed builds, liveness, zooming and what
 * invalidates the studies.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartCanvasV3.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/WorkspaceBuildService.h"

#include <QResizeEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::historyBody;
using testing_support::kChartNowMs;

class ChartBuildTest : public ChartOwnerFixture {
protected:
    // Waits for jobs still on the pool, so that none is running when the base fixture is torn
    // down.
    void TearDown() override
    {
        if (pool_)
            pool_->waitForJobs();
        ChartOwnerFixture::TearDown();
    }

    // Stores a body for the chart without letting the queued result arrive.
    void storeBody(const BarSeries& series)
    {
        // Goes through the chart's own key mapping, because the stored key can differ from the
        // timeframe's name: VOL is kept under tpo.
        SnapshotStore::instance().ingestHistory(chart->symbol(), storeTimeframeKey(chart->parts().identity.timeframe),
                                                historyBody(series));
    }
    static BarSeries bars(int count)
    {
        BarSeries series;
        series.count = count;
        return series;
    }

    // The service the chart builds on: the process-wide one (inline under the offscreen
    // platform), or the pool of the concurrency suite.
    WorkspaceBuildService& service() { return pool_ ? *pool_ : WorkspaceBuildService::instance(); }

    ChartCanvasV3& makeBuildChart()
    {
        // The service is set before any bars are stored, so the chart's first history build
        // already runs on the pool.
        ChartCanvasV3& c = makeChart();
        if (pool_)
            c.steer().workspaceBuild.setServiceForTests(pool_.get());
        return c;
    }

    // Results of the builds finished so far arrive; one submitted while they are handled
    // waits for the next call.
    void deliverFinished()
    {
        if (pool_)
            pool_->waitForJobs();
        // Results come as posted events, so even an inline build stays outstanding until this
        // call. Tests rely on that to look at the state between submitting and installing.
        QCoreApplication::sendPostedEvents();
    }

    // Every build of the chart arrives, follow-ups included.
    void settleBuilds()
    {
        // One round may not be enough: handling a result can submit a follow-up or a study build.
        // The limit turns an endless chain of builds into a test failure instead of a hang.
        for (int round = 0; round < 10; ++round) {
            if (pool_)
                pool_->waitForJobs();
            settle();
            // Both builders have to be idle, as a workspace can be installed while its studies are
            // still being computed.
            if (chart->parts().workspaceBuild.token() == 0 && chart->parts().studyBuild.token() == 0)
                return;
        }
        ADD_FAILURE() << "the builds never settled";
    }

    void loadBuildBars(const BarSeries& series)
    {
        owner->series.insert(chart->symbol().toUpper(), series);
        storeBody(series);
        settleBuilds();
    }

    // The token and park rules, run inline here and on a real pool thread by the
    // concurrency suite.
    void requestsDuringABuildCollapseIntoOneFollowUp();
    void identicalBytesSubmitNothing();
    void forcedRebuildDropsTheFirstBuildsResult();
    void foreignTokensChangeNothing();
    void resultDuringADragWaitsForTheDragToEnd();
    void scaleDragParksToo();

    // Null: the process-wide service.
    std::unique_ptr<WorkspaceBuildService> pool_;
};

// The same rules with the chart's builds on a real "workspace-build" pool.
class ChartBuildConcurrencyTest : public ChartBuildTest {
protected:
    void SetUp() override
    {
        ChartBuildTest::SetUp();
        pool_ = std::make_unique<WorkspaceBuildService>(false);
        // Without this check the suite could pass while running everything inline, and would then
        // repeat the base tests.
        ASSERT_FALSE(pool_->runsInline());
        // Counted, not kept: a result is released on the GUI thread with its delivery.
        QObject::connect(pool_.get(), &WorkspaceBuildService::built, pool_.get(), [this] { ++delivered_; });
    }
    void TearDown() override
    {
        // Checked before the base teardown, so it counts the results that the test itself let
        // arrive.
        EXPECT_GT(delivered_, 0) << "the chart's builds ran on the pool";
        ChartBuildTest::TearDown();
    }

private:
    // A plain int is enough: the pool is the connection's context object and lives on the thread
    // that created it, so the lambda runs there.
    int delivered_ = 0;
};

TEST_F(ChartBuildTest, StoredHistoryIsBuiltAndInstalled)
{
    struct Case {
        const char* name;
        int count;
        bool timesInMs;
    };
    const std::vector<Case> cases = {
        {"one bar, seconds", testing_support::kOneBar, false},
        {"fifty bars, seconds", testing_support::kFiftyBars, false},
        {"fifty bars, ms", testing_support::kFiftyBars, true},
        {"five hundred bars, ms", testing_support::kFiveHundredBars, true},
    };
    for (const Case& k : cases) {
        // The store is process-wide, so it is emptied to keep the new chart from finding the
        // previous case's history.
        SnapshotStore::instance().clear();
        ChartCanvasV3& c = makeChart();
        c.setSymbol(QStringLiteral("NQ"));
        ASSERT_TRUE(c.parts().workspaceBuild.loading()) << k.name;
        // Read after the symbol change, so that the one build expected below is the one caused by
        // the bars.
        const int submitted = c.parts().workspaceBuild.buildsSubmitted();
        BarSeries series = bars(k.count);
        series.timesInMs = k.timesInMs;
        loadBars(series);
        EXPECT_FALSE(c.parts().workspaceBuild.loading()) << k.name;
        EXPECT_EQ(c.parts().workspaceBuild.buildsSubmitted(), submitted + 1) << k.name;
        EXPECT_EQ(c.parts().workspaceBuild.token(), 0u) << k.name;
        EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), k.count) << k.name;
        // Milliseconds come out whichever unit the body used, so the seconds and ms cases share
        // one expectation.
        EXPECT_EQ(c.firstBarTimeMs(), series.firstMs()) << k.name;
        EXPECT_TRUE(c.parts().liveFeed.liveBar.valid) << k.name << ": the live bar is seeded from the last bar";
        // The seed is the last bar's ha_close, not its plain close.
        EXPECT_DOUBLE_EQ(c.parts().liveFeed.liveBar.close,
                         c.parts().workspaceBuild.workspace()->result()->bars[k.count - 1].ha_close)
            << k.name;
    }
}

TEST_F(ChartBuildTest, VolHistoryIsReadUnderTheTpoKey)
{
    ChartCanvasV3& c = makeChart();
    // Stored directly and not through storeBody(), which would translate the timeframe into the
    // store key and hide the difference tested here.
    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("VOL"), historyBody(bars(5)));
    settle();
    EXPECT_EQ(c.parts().workspaceBuild.workspace(), nullptr) << "VOL itself is not the store key";
    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("tpo"), historyBody(bars(5)));
    settle();
    EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), 5);
}

// While a token is outstanding, further requests just set a flag. The flag is acted on when the
// first result arrives, and the store is read then: 11 bars are installed, then 13, and the body
// with 12 is never built.
void ChartBuildTest::requestsDuringABuildCollapseIntoOneFollowUp()
{
    ChartCanvasV3& c = makeBuildChart();
    loadBuildBars(bars(10));
    const int submitted = c.parts().workspaceBuild.buildsSubmitted();

    storeBody(bars(11)); // submits
    ASSERT_NE(c.parts().workspaceBuild.token(), 0u);
    storeBody(bars(12));
    storeBody(bars(13));
    c.rebuildWorkspace(false);
    c.rebuildWorkspace(false);
    c.rebuildWorkspace(false);
    EXPECT_EQ(c.parts().workspaceBuild.buildsSubmitted(), submitted + 1) << "nothing more while the first build runs";
    EXPECT_TRUE(c.parts().workspaceBuild.rebuildPending());

    // One delivery and not settleBuilds(), which would run the follow-up too and hide the moment
    // when 11 bars are installed.
    deliverFinished();
    EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), 11) << "the first result is installed";
    EXPECT_EQ(c.parts().workspaceBuild.buildsSubmitted(), submitted + 2) << "exactly one follow-up";
    settleBuilds();
    EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), 13) << "the follow-up read the latest body";
    EXPECT_EQ(c.parts().workspaceBuild.buildsSubmitted(), submitted + 2);
    EXPECT_FALSE(c.parts().workspaceBuild.rebuildPending());
}

// A rebuild whose input matches the installed one is skipped, even when forced. The workspace
// pointer is compared too, so building an equal copy would be noticed.
void ChartBuildTest::identicalBytesSubmitNothing()
{
    ChartCanvasV3& c = makeBuildChart();
    loadBuildBars(bars(20));
    const int submitted = c.parts().workspaceBuild.buildsSubmitted();
    const uint64_t generation = c.parts().workspaceBuild.generation();
    const auto installed = c.parts().workspaceBuild.workspace();

    c.rebuildWorkspace(true);
    c.rebuildWorkspace(false);
    settleBuilds();

    EXPECT_EQ(c.parts().workspaceBuild.buildsSubmitted(), submitted);
    EXPECT_EQ(c.parts().workspaceBuild.generation(), generation);
    EXPECT_EQ(c.parts().workspaceBuild.workspace(), installed);
}

void ChartBuildTest::forcedRebuildDropsTheFirstBuildsResult()
{
    ChartCanvasV3& c = makeBuildChart();
    loadBuildBars(bars(10));
    storeBody(bars(11));
    // The build of 11 bars is still outstanding here. The forced request replaces this token, so
    // that build's result no longer matches when it arrives and is ignored.
    const qulonglong first = c.parts().workspaceBuild.token();
    ASSERT_NE(first, 0u);
    storeBody(bars(12));
    c.rebuildWorkspace(true);
    EXPECT_NE(c.parts().workspaceBuild.token(), first);
    EXPECT_EQ(c.parts().workspaceBuild.workspace(), nullptr) << "a forced build drops the installed workspace";
    // Read after the forced request, so the difference checked below covers nothing but installs
    // made from here on.
    const uint64_t generation = c.parts().workspaceBuild.generation();
    settleBuilds();
    EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), 12);
    EXPECT_EQ(c.parts().workspaceBuild.generation(), generation + 1) << "only the forced build's result is installed";
}

void ChartBuildTest::foreignTokensChangeNothing()
{
    ChartCanvasV3& c = makeBuildChart();
    loadBuildBars(bars(10));
    const uint64_t generation = c.parts().workspaceBuild.generation();
    // Three bars against the chart's ten, so that a wrongly accepted result would show in
    // loadedBars().
    auto other = std::make_shared<ChartComputedSnapshot>();
    other->workspace = std::make_shared<ChartV2Workspace>(
        ChartV2Workspace::computeFromJson(QStringLiteral("ES"), historyBody(bars(3)), 0.25));

    // The idle chart's own token is 0 as well, so comparing the two for equality would not be
    // enough to turn this result away.
    emit service().built(0, other);
    emit service().built(c.parts().workspaceBuild.token() + 1000, other);
    // Another chart's build on the same service.
    const qulonglong foreign = service().submit([other] { return std::static_pointer_cast<void>(other); });
    // The chart is already idle, but the loop waits and delivers before it looks at the tokens, so
    // the foreign build has arrived by the time of the checks.
    settleBuilds();

    EXPECT_NE(foreign, 0u);
    EXPECT_EQ(c.parts().workspaceBuild.generation(), generation);
    EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), 10);
}

void ChartBuildTest::resultDuringADragWaitsForTheDragToEnd()
{
    ChartCanvasV3& c = makeBuildChart();
    loadBuildBars(bars(10));
    storeBody(bars(11));
    // The pan starts with the build of 11 bars already submitted, so it is the arriving result
    // that has to be held back, not the request.
    c.steer().gestures.beginPan(0, 0, 0, {});
    storeBody(bars(12)); // asked meanwhile
    // Parking ends the build as far as the token goes: it returns to 0, or this loop would report
    // a failure. The pending request stays pending and is not submitted during the drag.
    settleBuilds();
    EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), 10) << "panning stays on the current bars";
    EXPECT_TRUE(c.parts().workspaceBuild.hasParked());
    EXPECT_TRUE(c.parts().workspaceBuild.rebuildPending());
    const int submitted = c.parts().workspaceBuild.buildsSubmitted();

    // The gesture ends first, then the parked result goes in. The 11 bars are installed although
    // 12 are stored by now, and the follow-up then brings the 12.
    c.steer().gestures.cancel();
    c.installParkedWorkspace();
    EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), 11);
    EXPECT_FALSE(c.parts().workspaceBuild.hasParked());
    EXPECT_EQ(c.parts().workspaceBuild.buildsSubmitted(), submitted + 1)
        << "the rebuild asked meanwhile runs after the install";
    settleBuilds();
    EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), 12);
}

void ChartBuildTest::scaleDragParksToo()
{
    ChartCanvasV3& c = makeBuildChart();
    loadBuildBars(bars(10));
    // Dragging the price axis holds results back just as panning does.
    c.steer().gestures.beginPriceAxisDrag(0, 1.0, {});
    storeBody(bars(14));
    settleBuilds();
    EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), 10);
    EXPECT_TRUE(c.parts().workspaceBuild.hasParked());
    // Picks whichever of the two timeframes the chart is not on, so that the change is a real one.
    // It also ends the drag, as the last check shows.
    c.setTimeframe(c.parts().identity.timeframe == QStringLiteral("5m") ? QStringLiteral("15m") : QStringLiteral("5m"));
    EXPECT_FALSE(c.parts().workspaceBuild.hasParked()) << "a symbol or timeframe change drops the parked result";
    EXPECT_FALSE(c.parts().gestures.priceAxisDragging());
}

// Each rule needs two wrappers, one for each fixture, because a TEST_F belongs to a single fixture
// class. A rule added above without its second wrapper would not run on the pool.
TEST_F(ChartBuildTest, RequestsDuringABuildCollapseIntoOneFollowUp)
{
    requestsDuringABuildCollapseIntoOneFollowUp();
}
TEST_F(ChartBuildConcurrencyTest, RequestsDuringABuildCollapseIntoOneFollowUp)
{
    requestsDuringABuildCollapseIntoOneFollowUp();
}

TEST_F(ChartBuildTest, IdenticalBytesSubmitNothing)
{
    identicalBytesSubmitNothing();
}
TEST_F(ChartBuildConcurrencyTest, IdenticalBytesSubmitNothing)
{
    identicalBytesSubmitNothing();
}

TEST_F(ChartBuildTest, ForcedRebuildDropsTheFirstBuildsResult)
{
    forcedRebuildDropsTheFirstBuildsResult();
}
TEST_F(ChartBuildConcurrencyTest, ForcedRebuildDropsTheFirstBuildsResult)
{
    forcedRebuildDropsTheFirstBuildsResult();
}

TEST_F(ChartBuildTest, ForeignTokensChangeNothing)
{
    foreignTokensChangeNothing();
}
TEST_F(ChartBuildConcurrencyTest, ForeignTokensChangeNothing)
{
    foreignTokensChangeNothing();
}

TEST_F(ChartBuildTest, ResultDuringADragWaitsForTheDragToEnd)
{
    resultDuringADragWaitsForTheDragToEnd();
}
TEST_F(ChartBuildConcurrencyTest, ResultDuringADragWaitsForTheDragToEnd)
{
    resultDuringADragWaitsForTheDragToEnd();
}

TEST_F(ChartBuildTest, ScaleDragParksToo)
{
    scaleDragParksToo();
}
TEST_F(ChartBuildConcurrencyTest, ScaleDragParksToo)
{
    scaleDragParksToo();
}

TEST_F(ChartBuildTest, EmptyHistoryDropsTheWorkspaceAndTheLiveBar)
{
    ChartCanvasV3& c = makeChart();
    loadBars(bars(10));
    ASSERT_TRUE(c.parts().liveFeed.liveBar.valid);
    SnapshotStore::instance().clear();
    // Clearing the store does not rebuild the chart by itself in this test, hence the explicit
    // request. With nothing to read, the workspace is dropped at once and no build is submitted,
    // so there is nothing to settle.
    c.rebuildWorkspace(false);
    EXPECT_EQ(c.parts().workspaceBuild.workspace(), nullptr);
    EXPECT_FALSE(c.parts().liveFeed.liveBar.valid);
    EXPECT_EQ(c.parts().workspaceBuild.token(), 0u);
}

// The bars were built on the kind's default tick; the instrument's record brings its own.
TEST_F(ChartBuildTest, ASettledTickBuildsTheSameHistoryAgainAtTheNewTick)
{
    InstrumentCatalogue& catalogue = InstrumentCatalogue::instance();
    catalogue.forget();
    // A requester that does nothing: want() can ask for the record, and the tick changes when the
    // test says so.
    catalogue.setRecordRequester([](const QString&) {});
    // The next test meets the catalogue as it was, whatever this one ends on.
    struct SettledTickCatalogueReset {
        // A destructor, so the catalogue is reset even when an ASSERT leaves the test early.
        ~SettledTickCatalogueReset()
        {
            InstrumentCatalogue::instance().setRecordRequester({});
            InstrumentCatalogue::instance().forget();
        }
    } reset;
    const QString symbol = QStringLiteral("ETH-PERP");
    catalogue.want(symbol);
    ChartCanvasV3& c = makeBuildChart();
    c.setSymbol(symbol);
    loadBuildBars(bars(20));
    ASSERT_NE(c.parts().workspaceBuild.result(), nullptr);
    ASSERT_DOUBLE_EQ(c.parts().workspaceBuild.result()->tick_size, 0.01);

    ASSERT_TRUE(catalogue.noteMasterRecord(symbol, 0.05));
    // The stored bytes have not changed, and unlike in identicalBytesSubmitNothing() a build
    // follows, because the tick is part of what the workspace was computed from.
    settleBuilds();
    ASSERT_NE(c.parts().workspaceBuild.result(), nullptr);
    EXPECT_DOUBLE_EQ(c.parts().workspaceBuild.result()->tick_size, 0.05);
    EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), 20);
}

TEST_F(ChartBuildTest, ABuildWithoutWorkspaceKeepsTheOldOneAndLogs)
{
    ChartCanvasV3& c = makeChart();
    loadBars(bars(10));
    // Holding the shared pointer keeps the old workspace alive, so the comparison below is about
    // identity and not about equal contents.
    const auto installed = c.parts().workspaceBuild.workspace();
    storeBody(bars(11));
    const qulonglong token = c.parts().workspaceBuild.token();
    ASSERT_NE(token, 0u);
    storeBody(bars(12)); // a follow-up still runs after the failure

    // Imitates a failed build by answering the chart's current token with no result. The real
    // result for that token arrives later, in settle(), when the chart is already waiting for the
    // follow-up's token.
    emit WorkspaceBuildService::instance().built(token, nullptr);
    EXPECT_TRUE(logged("ChartCanvasV3 off-thread build produced no workspace for ES"));
    EXPECT_EQ(c.parts().workspaceBuild.workspace(), installed);
    settle();
    EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), 12) << "the follow-up build";
}

TEST_F(ChartBuildTest, ABodyTheEngineRefusesKeepsTheOldWorkspace)
{
    ChartCanvasV3& c = makeChart();
    loadBars(bars(10));
    const auto installed = c.parts().workspaceBuild.workspace();
    // The store takes it (a non-empty ohlc array), the engine does not.
    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("tpo"),
                                            QByteArray("{\"ohlc\":[{\"time\":\"soon\",\"close\":\"x\"}]}"));
    settle();
    EXPECT_TRUE(logged("ChartCanvasV3 off-thread build produced no workspace for ES"));
    EXPECT_EQ(c.parts().workspaceBuild.workspace(), installed);
    // A failure ends the build too; a token left standing would turn every later request into a
    // pending one.
    EXPECT_EQ(c.parts().workspaceBuild.token(), 0u);
}

TEST_F(ChartBuildTest, LiveDependsOnTheLastBarAndTheBarLength)
{
    struct Case {
        const char* name;
        const char* timeframe;
        // Negative when the last bar starts after the current time.
        int64_t lastBarAgeMs;
        bool live;
        // Zero means that no end is reported, as for a timeframe without a bar length, and not
        // that the bar ends where it starts.
        int64_t barEndAfterLastBarMs;
    };
    // The limit counts from the bar's end: a minute bar that ended 89 s ago is live, one that
    // ended 90 s ago is not. Ahead of the clock 90 s still passes and 91 s does not.
    const std::vector<Case> cases = {
        {"no bar length is always live", "VOL", 365LL * 86'400'000, true, 0},
        {"minute bar just closed", "1m", 60000 + 89000, true, 60000},
        {"minute bar 90 s past its end", "1m", 60000 + 90000, false, 60000},
        {"hour bar running", "1h", 1'800'000, true, 3'600'000},
        {"last bar 90 s ahead", "1m", -90000, true, 60000},
        {"last bar 91 s ahead", "1m", -91000, false, 60000},
    };
    for (const Case& k : cases) {
        SnapshotStore::instance().clear();
        ChartCanvasV3& c = makeChart();
        c.setTimeframe(QString::fromLatin1(k.timeframe));
        BarSeries series;
        series.count = 3;
        // VOL has no bar length, and a step of 0 would put all three bars at the same time, so a
        // minute is the least.
        series.stepMs = std::max<int64_t>(c.parts().identity.timeframeMs, 60000);
        // Rounded down to a whole second, so that the time survives a body written in seconds.
        series.lastMs = (kChartNowMs - k.lastBarAgeMs) / 1000 * 1000;
        loadBars(series);
        ASSERT_EQ(c.parts().workspaceBuild.loadedBars(), 3) << k.name;
        EXPECT_EQ(c.isLive(), k.live) << k.name;
        EXPECT_EQ(c.parts().flags.live, k.live) << k.name;
        EXPECT_EQ(
            c.parts().workspaceBuild.currentBarEndMs(c.parts().identity.timeframeMs, c.parts().identity.calendarBars()),
            k.barEndAfterLastBarMs == 0 ? 0 : series.lastMs + k.barEndAfterLastBarMs)
            << k.name;
    }
}

TEST_F(ChartBuildTest, ZoomToTimeRangePadsTheSpan)
{
    struct Case {
        const char* name;
        int fromBar;
        int toBar;
        bool fits;
        int64_t firstBar;
        int64_t visible;
    };
    // Ten bars plus 8 on each side make 26, starting at 200 - 8 = 192; a hundred plus 35 on each
    // side make 170. At the edges the view is shifted, not cut: bars 490 to 499 would reach past
    // bar 500, so the view starts at 500 - 26 = 474.
    const std::vector<Case> cases = {
        {"ten bars pad eight each side", 200, 209, true, 192, 26},
        {"a hundred bars pad 35", 200, 299, true, 165, 170},
        {"touching the start begins at bar 0", 0, 9, true, 0, 26},
        {"near the end keeps the view inside", 490, 499, true, 474, 26},
    };
    ChartCanvasV3& c = makeChart();
    c.resize(800, 400);
    c.show();
    BarSeries series = bars(testing_support::kFiveHundredBars);
    loadBars(series);
    // Zooming needs the plot's width, which exists once a frame has been laid out.
    ASSERT_TRUE(c.layoutFrame());
    const float plotWidth = c.parts().plotGeometry.width;
    for (const Case& k : cases) {
        ASSERT_TRUE(c.zoomToTimeRange(series.timeMsOf(k.fromBar), series.timeMsOf(k.toBar))) << k.name;
        EXPECT_EQ(int64_t(c.parts().timeScale.view().firstBar), k.firstBar) << k.name;
        EXPECT_EQ(c.parts().timeScale.view().barCount, k.visible) << k.name;
        // The spacing spreads the visible bars over the plot and goes through the same clamp as
        // the chart's, given all 500 bars.
        EXPECT_FLOAT_EQ(c.parts().timeScale.view().barSpacing,
                        clampBarWidth(plotWidth / float(k.visible), plotWidth, 500))
            << k.name;
    }
    // One millisecond outside the loaded bars is enough for a refusal; the range is not trimmed to
    // fit.
    EXPECT_FALSE(c.zoomToTimeRange(series.firstMs() - 1, series.timeMsOf(5))) << "before the first bar";
    EXPECT_FALSE(c.zoomToTimeRange(series.timeMsOf(5), series.lastMs + 1)) << "after the last bar";
    EXPECT_TRUE(c.zoomToTimeRange(series.timeMsOf(209), series.timeMsOf(200))) << "order does not matter";
    EXPECT_EQ(c.parts().timeScale.view().barCount, 26);
}

TEST_F(ChartBuildTest, ZoomNeedsBarsAndAPlot)
{
    ChartCanvasV3& c = makeChart();
    EXPECT_FALSE(c.zoomToTimeRange(kChartNowMs - 60000, kChartNowMs));
    loadBars(bars(50));
    // These times lie within the loaded bars, so the missing layout is what makes the call fail.
    EXPECT_FALSE(c.zoomToTimeRange(BarSeries{}.timeMsOf(1), BarSeries{}.timeMsOf(5))) << "never laid out";
}

// The key depends on the kind of prices that a style draws and not on the style itself: 1 and 2
// share one key, 0 and 3 the other. Switching within a class therefore leaves the key as it was.
TEST_F(ChartBuildTest, StudyLayoutKeyFollowsTheCandleStyleClass)
{
    ChartCanvasV3& c = makeChart();
    const uint64_t candles = c.studyLayoutKey();
    c.setCandleStyle(2);
    EXPECT_EQ(c.studyLayoutKey(), candles) << "styles 1 and 2 are one class";
    c.setCandleStyle(0);
    const uint64_t heikinAshi = c.studyLayoutKey();
    EXPECT_NE(heikinAshi, candles);
    c.setCandleStyle(3);
    EXPECT_EQ(c.studyLayoutKey(), heikinAshi);
}

TEST_F(ChartBuildTest, TailHashChangesWithClosedBarsOnly)
{
    ChartCanvasV3& c = makeChart();
    // Zero stands for no bars.
    EXPECT_EQ(c.parts().workspaceBuild.tailHash(c.parts().seriesPainter.usesPlainPrices()), 0u);
    BarSeries series = bars(30);
    loadBars(series);
    const uint64_t tail = c.parts().workspaceBuild.tailHash(c.parts().seriesPainter.usesPlainPrices());
    EXPECT_NE(tail, 0u);
    const uint64_t studies = c.parts().studyBuild.generation();

    // Only the forming bar moves: same hash, studies kept.
    QJsonObject doc = QJsonDocument::fromJson(historyBody(series)).object();
    QJsonArray ohlc = doc.value(QStringLiteral("ohlc")).toArray();
    QJsonObject last = ohlc.last().toObject();
    last.insert(QStringLiteral("close"), last.value(QStringLiteral("close")).toDouble() + 1.0);
    // The high has to rise with the close: it was 0.5 above the old close, so a close raised by
    // 1.0 would otherwise lie outside its own bar.
    last.insert(QStringLiteral("high"), last.value(QStringLiteral("high")).toDouble() + 1.0);
    // Qt's JSON containers are values, so the edited bar has to be put back into the array and the
    // array back into the document.
    ohlc.replace(ohlc.size() - 1, last);
    doc.insert(QStringLiteral("ohlc"), ohlc);
    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("tpo"), QJsonDocument(doc).toJson());
    settle();
    EXPECT_EQ(c.parts().workspaceBuild.tailHash(c.parts().seriesPainter.usesPlainPrices()), tail);
    // An unchanged generation shows that the studies were not computed again, although a new
    // workspace was built from the changed body.
    EXPECT_EQ(c.parts().studyBuild.generation(), studies);

    loadBars(bars(31));
    EXPECT_NE(c.parts().workspaceBuild.tailHash(c.parts().seriesPainter.usesPlainPrices()), tail);
    EXPECT_GT(c.parts().studyBuild.generation(), studies) << "a new closed bar invalidates the studies";
}

} // namespace
} // namespace veltrane
