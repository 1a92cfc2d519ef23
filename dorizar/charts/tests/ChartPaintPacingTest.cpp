// Live charts share the paint pacer: a frame the data moved waits when the window's budget
// is spent and reaches the screen at its turn; a frame the trader is causing never waits.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/DepthBook.h"
#include "ui/PaintPacer.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

// The frame the chart last put on screen, as its raster surface holds it.
QImage paintPacingShownFrame(const ChartCanvasV3& chart)
{
    return chart.parts().rasterSurface.presentedFrame(chart.parts().gpu.active(), chart.isVisible(), chart.size());
}

// What the chart's next frame claims of the paint budget.
double paintPacingClaim(const ChartCanvasV3& chart)
{
    return ChartFramePacer::expectedNextFrameMs(chart.perf, chart.frameOutlook());
}

// New gamma strikes: the layer pictures are recorded again, their image and base kept.
void paintPacingNewGexTops(ChartCanvasV3& chart)
{
    static double strike = 5000.0;
    strike += 5.0;
    chart.setGexTopStrikes({QPointF(strike, 1.0)});
}

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

class ChartPaintPacingTest : public ChartOwnerFixture {
protected:
    void SetUp() override
    {
        ChartOwnerFixture::SetUp();
        PaintPacer::instance().setClock([this] { return pacerUs; });
        PaintPacer::instance().setTimerServesWindows(false);
        first = &makeShownRasterChart();
        loadBars(BarSeries{});
        settleFrames(*first);
        second = std::make_unique<ChartCanvasV3>();
        second->steer().clocks.setWall([this] { return clockMs; });
        second->steer().clocks.setSteady([this] { return steadyMs; });
        prepareChart(*second);
        second->resize(572, 400);
        second->show();
        settle();
        second->grab();
        pacerUs += 10 * PaintPacer::kWindowUs;
    }

    void TearDown() override
    {
        second.reset();
        PaintPacer::instance().setClock({});
        PaintPacer::instance().setTimerServesWindows(true);
        ChartOwnerFixture::TearDown();
    }

    // Every chart's paints take what the test says and its frames tick when the test says:
    // on the machine's time, a loaded machine's paints claimed more and its frame timers
    // claimed frames while a window came up.
    void prepareChart(ChartCanvasV3& c) override
    {
        c.steer().clocks.setPaintCost([this] { return paintCostMs; });
        c.steer().framePump.stopForGood();
    }

    // A shown chart of a desk on the test clocks, on `symbol`.
    std::unique_ptr<ChartCanvasV3> shownDeskChart(const QString& symbol)
    {
        auto c = std::make_unique<ChartCanvasV3>();
        c->steer().clocks.setWall([this] { return clockMs; });
        c->steer().clocks.setSteady([this] { return steadyMs; });
        prepareChart(*c);
        c->setSymbol(symbol);
        c->resize(320, 200);
        c->show();
        return c;
    }

    // What a window update would paint of this chart now, painted at once.
    static void paintPendingUpdate(ChartCanvasV3& c)
    {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&c, &request);
    }

    // Every frame of this chart is expected to cost `ms`, whatever the last paints took.
    static void steerFrameCosts(ChartCanvasV3& c, double ms)
    {
        c.perf.expectedFrameMs = c.perf.expectedFullRenderMs = c.perf.expectedRecordingFrameMs = ms;
        c.perf.frameSpreadMs = c.perf.recordingFrameSpreadMs = 0;
    }

    // Windows pass until no chart's frame waits, each painted as its window's update would.
    void servePacedFrames()
    {
        for (int i = 0; i < 8 && PaintPacer::instance().waitingCount() > 0; ++i) {
            pacerUs += PaintPacer::kWindowUs;
            PaintPacer::instance().serveQueue();
            paintPendingUpdate(*first);
            paintPendingUpdate(*second);
        }
    }

    // Heat recorded on bars 5 to 20 of both charts, on screen and settled.
    void seedHeatOnBoth()
    {
        const BarSeries series;
        QJsonArray episodes;
        for (const double price : {5010.0, 5006.5, 5003.0})
            episodes.append(QJsonObject{{"p", price},
                                        {"s", 90.0},
                                        {"t0", double(series.timeMsOf(5))},
                                        {"t1", double(series.timeMsOf(20))}});
        for (ChartCanvasV3* c : {first, second.get()}) {
            c->seedHeatHistory(episodes);
            settleFrames(*c);
        }
    }

    int64_t pacerUs = 5'000'000;
    // What each paint of the test's charts takes.
    double paintCostMs = 1.0;
    ChartCanvasV3* first = nullptr;
    std::unique_ptr<ChartCanvasV3> second;
};

TEST_F(ChartPaintPacingTest, ASecondLiveFrameOverTheBudgetWaitsForTheNextWindowAndThenRepaints)
{
    first->perf.expectedFrameMs = PaintPacer::kBudgetMs;
    second->perf.expectedFrameMs = 1.0;
    const uint64_t firstUpdates = first->perf.updates;
    const uint64_t secondUpdates = second->perf.updates;

    first->markFrameDirty();
    first->frameTick();
    second->markFrameDirty();
    second->frameTick();
    EXPECT_EQ(first->perf.updates, firstUpdates + 1);
    EXPECT_EQ(second->perf.updates, secondUpdates);
    EXPECT_EQ(second->perf.pacedWaits, 1u);

    first->grab(); // its frame is painted before the next window
    pacerUs += PaintPacer::kWindowUs;
    PaintPacer::instance().serveQueue();
    EXPECT_EQ(second->perf.updates, secondUpdates + 1);
}

TEST_F(ChartPaintPacingTest, TheRangeEasingAfterAPrintWaitsLikeTheFrameOfThePrint)
{
    // A print far above the range: the displayed range eases toward it over many frames.
    const double span = first->parts().priceScale.displayHigh() - first->parts().priceScale.displayLow();
    first->setLastTrade(first->symbol(), first->parts().priceScale.displayHigh() + 3 * span, 1.0, true);
    first->frameTick();
    steadyMs += 16;
    first->grab();
    ASSERT_TRUE(first->parts().priceScale.isEasing());
    ASSERT_FALSE(first->parts().motion.recentInteraction);

    // Another chart spends the next window; the easing frame waits its turn.
    pacerUs += PaintPacer::kWindowUs;
    second->perf.expectedFrameMs = PaintPacer::kBudgetMs;
    second->markFrameDirty();
    second->frameTick();
    first->perf.expectedFrameMs = 1.0;
    const uint64_t updates = first->perf.updates;
    const uint64_t waits = first->perf.pacedWaits;
    first->frameTick();
    EXPECT_EQ(first->perf.updates, updates);
    EXPECT_EQ(first->perf.pacedWaits, waits + 1);

    second->grab(); // its frame is painted before the next window
    pacerUs += PaintPacer::kWindowUs;
    PaintPacer::instance().serveQueue();
    EXPECT_EQ(first->perf.updates, updates + 1);
}

// What reaches every chart of a desk in the same turn (layers made off the GUI thread,
// the feed's replies) waits for each chart's frame like a print does, so the second
// chart's repaint goes to the next window instead of joining the first one's.
TEST_F(ChartPaintPacingTest, WhatLandsOnEveryChartInOneTurnSharesTheWindowsBudget)
{
    struct Case {
        const char* name;
        // Starts work off the GUI thread that lands at the next turn, or nothing.
        std::function<void(ChartCanvasV3&)> start;
        // Hands the chart what came in this turn, or nothing.
        std::function<void(ChartCanvasV3&)> land;
    };
    const auto nothing = [](ChartCanvasV3&) {};
    const BarSeries series;
    const std::vector<Case> cases = {
        {"heat layer",
         [](ChartCanvasV3& c) {
             c.setHeatmapEnabled(false);
             c.setHeatmapEnabled(true);
             c.grab();
             ASSERT_TRUE(c.parts().heatLayer.building());
         },
         nothing},
        {"main layer image",
         [](ChartCanvasV3& c) {
             c.recordLayers();
             ASSERT_TRUE(c.parts().layerPictures.raster.inFlight());
         },
         nothing},
        {"recorded heat",
         nothing,
         [&](ChartCanvasV3& c) {
             const QJsonArray episodes{QJsonObject{{"p", 5001.0},
                                                   {"s", 120.0},
                                                   {"t0", double(series.timeMsOf(25))},
                                                   {"t1", double(series.timeMsOf(40))}}};
             c.seedPreparedHeatHistory(DepthHeatStore::prepareSeed(episodes));
         }},
        {"period levels", nothing,
         [](ChartCanvasV3& c) { c.setPeriodLevels({ChartPeriodLevel{5004.0, QByteArrayLiteral("PW POC"), 0}}); }},
    };
    // Only an exposed window paints what its update holds.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    settleFrames(*second);
    seedHeatOnBoth();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Unpinned, the depth clock lets the layers be made off the GUI thread.
        setDepthClockMs(0);
        for (ChartCanvasV3* c : {first, second.get()}) {
            ASSERT_FALSE(c->parts().layerPictures.image.isNull());
            k.start(*c);
            paintPendingUpdate(*c);
        }
        // Frames still waiting from before are presented first: the turn below starts from
        // an empty queue.
        servePacedFrames();
        const uint64_t firstPaints = first->perf.paints;
        const uint64_t secondPaints = second->perf.paints;
        const uint64_t secondWaits = second->perf.pacedWaits;

        QThreadPool::globalInstance()->waitForDone();
        k.land(*first);
        k.land(*second);
        settle();
        pacerUs += PaintPacer::kWindowUs;
        steerFrameCosts(*first, PaintPacer::kBudgetMs);
        steerFrameCosts(*second, 1.0);
        ASSERT_EQ(PaintPacer::instance().waitingCount(), 0);
        first->frameTick();
        second->frameTick();
        paintPendingUpdate(*first);
        paintPendingUpdate(*second);
        EXPECT_EQ(first->perf.paints, firstPaints + 1);
        EXPECT_EQ(second->perf.paints, secondPaints) << "it joined a spent window";
        EXPECT_EQ(second->perf.pacedWaits, secondWaits + 1);

        pacerUs += PaintPacer::kWindowUs;
        PaintPacer::instance().serveQueue();
        paintPendingUpdate(*second);
        EXPECT_EQ(second->perf.paints, secondPaints + 1) << "its turn came";
        setDepthClockMs(testing_support::kChartNowMs);
        QThreadPool::globalInstance()->waitForDone();
        settleFrames(*first);
        settleFrames(*second);
    }
}

// New study results or bars reach every chart's layers each minute, and recording them
// again is most of that frame's time: it claims what this chart's recordings have cost,
// neither the live pass alone nor the whole renders of the start-up.
TEST_F(ChartPaintPacingTest, AFrameThatRecordsTheLayersClaimsWhatTheChartsRecordingsCost)
{
    paintPacingNewGexTops(*first);
    ASSERT_TRUE(first->frameOutlook().recordsLayers);
    first->perf.expectedRecordingFrameMs = 0;
    first->grab();
    EXPECT_GT(first->perf.expectedRecordingFrameMs, 0.0) << "learnt from the frame that recorded";
    EXPECT_FALSE(first->frameOutlook().recordsLayers);

    first->perf.expectedFrameMs = 1.0;
    first->perf.expectedFullRenderMs = 20.0;
    first->perf.expectedRecordingFrameMs = 3.0;
    first->perf.frameSpreadMs = first->perf.recordingFrameSpreadMs = 0;
    EXPECT_DOUBLE_EQ(paintPacingClaim(*first), 1.0) << "settled: the live pass alone";
    paintPacingNewGexTops(*first);
    EXPECT_DOUBLE_EQ(paintPacingClaim(*first), 3.0);

    // With 5 ms of the window spent elsewhere, the recording no longer fits and waits.
    pacerUs += PaintPacer::kWindowUs;
    second->perf.expectedFrameMs = 5.0;
    second->markFrameDirty();
    second->frameTick();
    const uint64_t updates = first->perf.updates;
    first->frameTick();
    EXPECT_EQ(first->perf.updates, updates);
    EXPECT_EQ(first->perf.pacedWaits, 1u);
}

// A granted frame reports what it took against what it claimed: when a burst of prints makes
// every chart's frame dearer at once, the claims after it count for that.
TEST_F(ChartPaintPacingTest, AGrantedFrameThatTookMoreThanItClaimedRaisesTheOverrun)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    settleFrames(*second);
    PaintPacer::instance().withdraw(first);
    PaintPacer::instance().withdraw(second.get());
    QCoreApplication::sendPostedEvents(&PaintPacer::instance());
    // The rebuild's own frame may have overrun its claim: long enough ago to be forgotten.
    pacerUs += PaintPacer::kOverrunMemoryUs + PaintPacer::kWindowUs;
    ASSERT_DOUBLE_EQ(PaintPacer::instance().overrun(), 1.0);
    QSignalSpy presented(second.get(), &ChartCanvasV3::framePresented);

    // The frame takes ten times its claim.
    steerFrameCosts(*second, 0.1);
    paintCostMs = 1.0;
    const uint64_t updates = second->perf.updates;
    second->markFrameDirty();
    second->frameTick();
    ASSERT_EQ(second->perf.updates, updates + 1) << "granted";
    paintPendingUpdate(*second);
    ASSERT_EQ(presented.count(), 1);
    EXPECT_DOUBLE_EQ(PaintPacer::instance().overrun(), 1.0 + 0.5 * (PaintPacer::kMaxOverrun - 1.0));
}

// At start-up no chart has recorded its layers yet, and every chart of the desk takes its
// first bars in the same turn: each claims what a first recording takes, not nothing.
TEST_F(ChartPaintPacingTest, AChartThatNeverRecordedWaitsWhenItsFirstRecordingNoLongerFits)
{
    pacerUs += PaintPacer::kWindowUs;
    second->perf.expectedFrameMs = PaintPacer::kBudgetMs - 1.0;
    second->markFrameDirty();
    second->frameTick();

    paintPacingNewGexTops(*first);
    ASSERT_TRUE(first->frameOutlook().recordsLayers);
    first->perf.expectedFrameMs = first->perf.expectedFullRenderMs = 0.1;
    first->perf.expectedRecordingFrameMs = first->perf.recordingFrameSpreadMs = 0;
    const uint64_t updates = first->perf.updates;
    first->markFrameDirty();
    first->frameTick();
    EXPECT_EQ(first->perf.updates, updates) << "it claimed " << paintPacingClaim(*first) << " ms";
    EXPECT_EQ(first->perf.pacedWaits, 1u);

    servePacedFrames();
    EXPECT_EQ(first->perf.updates, updates + 1) << "its turn came";
}

// A chart whose recordings cost now less, now more claims enough for the larger ones:
// on their mean alone, every other recording of the desk's charts overran the window.
TEST_F(ChartPaintPacingTest, ARecordingClaimsWhatTheChartsLargerRecordingsCost)
{
    struct Case {
        const char* name;
        std::vector<double> recordingsMs;
        double largestMs;
    };
    const std::vector<Case> cases = {
        {"steady", {3.0, 3.0, 3.0, 3.0}, 3.0},
        {"varying", {2.0, 4.0, 2.0, 4.0}, 4.0},
    };
    for (const Case& k : cases) {
        first->perf.expectedFrameMs = first->perf.expectedFullRenderMs = 1.0;
        first->perf.expectedRecordingFrameMs = first->perf.recordingFrameSpreadMs = 0;
        for (const double ms : k.recordingsMs)
            first->perf.recordRecordingFrame(ms);
        paintPacingNewGexTops(*first);
        const double claim = paintPacingClaim(*first);
        EXPECT_GE(claim, k.largestMs) << k.name;
        EXPECT_LE(claim, k.largestMs + 1.0) << k.name << ": no more than the larger recordings need";
    }
}

// Likewise a live frame: a chart whose frames cost now less, now more claims enough for
// the larger ones. On their mean alone the charts painting in one pass overran the window.
TEST_F(ChartPaintPacingTest, ALiveFrameClaimsWhatTheChartsLargerFramesCost)
{
    ASSERT_FALSE(first->frameOutlook().recordsLayers);
    struct Case {
        const char* name;
        std::vector<double> framesMs;
        double largestMs;
    };
    const std::vector<Case> cases = {
        {"steady", {1.0, 1.0, 1.0, 1.0}, 1.0},
        {"varying", {0.5, 2.0, 0.5, 2.0}, 2.0},
    };
    for (const Case& k : cases) {
        first->perf.expectedFrameMs = first->perf.frameSpreadMs = 0;
        first->perf.expectedFullRenderMs = first->perf.expectedRecordingFrameMs = 0.1;
        for (const double ms : k.framesMs)
            first->recordFrameTime(ms);
        const double claim = paintPacingClaim(*first);
        EXPECT_GE(claim, k.largestMs) << k.name;
        EXPECT_LE(claim, k.largestMs + 1.0) << k.name << ": no more than the larger frames need";
    }
}

// A granted frame's claim is an estimate: when the frames painted before it in the same
// pass took the budget, it shows the frame it has and paints at its next turn, then once
// in a row at most, so a chart that paints late in every pass is not starved.
TEST_F(ChartPaintPacingTest, AGrantedFrameWhosePassIsSpentShowsTheFrameBeforeAndPaintsAtItsNextTurn)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    settleFrames(*second);
    // A frame the set-up left waiting would be presented at the next claim, beside the
    // frame granted there.
    PaintPacer::instance().withdraw(first);
    PaintPacer::instance().withdraw(second.get());
    QCoreApplication::sendPostedEvents(&PaintPacer::instance());
    QSignalSpy presented(second.get(), &ChartCanvasV3::framePresented);
    const uint64_t yields = second->perf.passYields;
    const auto grantedFrame = [&] {
        pacerUs += PaintPacer::kWindowUs;
        steerFrameCosts(*second, 1.0);
        const uint64_t updates = second->perf.updates;
        second->markFrameDirty();
        second->frameTick();
        ASSERT_EQ(second->perf.updates, updates + 1) << "granted";
    };

    grantedFrame();
    PaintPacer::instance().tookInPass(PaintPacer::kBudgetMs); // the frames before it in this pass
    paintPendingUpdate(*second);
    EXPECT_EQ(second->perf.passYields, yields + 1);
    EXPECT_EQ(presented.count(), 0);

    // The pass ends; at the next tick the frame claims again and paints, though the frames
    // before it in that pass took the budget too.
    QCoreApplication::sendPostedEvents(&PaintPacer::instance());
    grantedFrame();
    PaintPacer::instance().tookInPass(PaintPacer::kBudgetMs);
    paintPendingUpdate(*second);
    EXPECT_EQ(second->perf.passYields, yields + 1);
    EXPECT_EQ(presented.count(), 1);

    // With room left in its pass it paints.
    QCoreApplication::sendPostedEvents(&PaintPacer::instance());
    grantedFrame();
    PaintPacer::instance().tookInPass(PaintPacer::kBudgetMs - 3.0);
    paintPendingUpdate(*second);
    EXPECT_EQ(second->perf.passYields, yields + 1);
    EXPECT_EQ(presented.count(), 2);
}

// A chart whose surface was just rebuilt has no frame on it: when the frames before it in
// the pass have spent the budget, it shows its last frame stretched and renders at its
// next turn. Rendered at once, a desk's charts laid out together held the GUI thread 36 ms.
TEST_F(ChartPaintPacingTest, ARebuiltSurfaceWhosePassIsSpentShowsTheLastFrameAndRendersNext)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    settleFrames(*second);
    PaintPacer::instance().withdraw(second.get());
    QCoreApplication::sendPostedEvents(&PaintPacer::instance());
    steerFrameCosts(*second, 2.0);
    QSignalSpy presented(second.get(), &ChartCanvasV3::framePresented);
    const uint64_t yields = second->perf.passYields;

    steadyMs += 60'000;
    pacerUs += PaintPacer::kWindowUs;
    second->resize(second->width() + 40, second->height() + 30);
    ASSERT_EQ(second->parts().rasterSurface.image.size(), second->size() * second->devicePixelRatio())
        << "granted its rebuild";
    PaintPacer::instance().tookInPass(PaintPacer::kBudgetMs); // the charts before it in this pass
    paintPendingUpdate(*second);
    EXPECT_EQ(second->perf.passYields, yields + 1);
    EXPECT_EQ(presented.count(), 0) << "no render in a spent pass";
    // The layout asks again in a pass that is just as spent: it still waits for its turn.
    second->update();
    paintPendingUpdate(*second);
    EXPECT_EQ(second->perf.passYields, yields + 2);
    EXPECT_EQ(presented.count(), 0) << "a paint the layout asked for is no turn of its own";

    // The pool has touched the new surface's images (until then it shows the frame before).
    // Its turn is granted; though the charts before it spent that pass too, it renders.
    QThreadPool::globalInstance()->waitForDone();
    settle();
    QCoreApplication::sendPostedEvents(&PaintPacer::instance()); // the pass ends
    pacerUs += PaintPacer::kWindowUs;
    second->frameTick();
    PaintPacer::instance().tookInPass(PaintPacer::kBudgetMs);
    paintPendingUpdate(*second);
    EXPECT_EQ(presented.count(), 1) << "rendered at its next turn";
}

TEST_F(ChartPaintPacingTest, AFrameThePointerMovesIsNeverHeldBack)
{
    first->perf.expectedFrameMs = 50.0;
    first->markFrameDirty();
    first->frameTick();
    const uint64_t secondUpdates = second->perf.updates;
    // The pointer moving over the second chart: the trader's own frame paints at once.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 150), QPointF(200, 150), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(second.get(), &move);
    second->frameTick();
    EXPECT_EQ(second->perf.updates, secondUpdates + 1);
    EXPECT_EQ(second->perf.pacedWaits, 0u);
}

// A rebuilt surface's first render wrote into fresh memory on the GUI thread, a page fault
// for every page of each new image (thousands for a large chart). The pool touches the
// new surface's images first; until they land the chart shows its last frame stretched,
// even in a pass with room, and then renders on the touched surface at its turn.
TEST_F(ChartPaintPacingTest, ARebuiltSurfaceShowsTheFrameBeforeUntilThePoolHasTouchedItsImages)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    settleFrames(*second);
    PaintPacer::instance().withdraw(second.get());
    QThreadPool::globalInstance()->waitForDone();
    settle();
    QCoreApplication::sendPostedEvents(&PaintPacer::instance());
    QSignalSpy presented(second.get(), &ChartCanvasV3::framePresented);

    steadyMs += 60'000;
    pacerUs += PaintPacer::kWindowUs;
    second->resize(second->width() + 40, second->height() + 30);
    ASSERT_EQ(second->parts().rasterSurface.image.size(), second->size() * second->devicePixelRatio())
        << "granted its rebuild";
    const uchar* madeHere = second->parts().rasterSurface.image.constBits();
    ASSERT_FALSE(PaintPacer::instance().passSpentFor(1.0));
    paintPendingUpdate(*second);
    EXPECT_EQ(presented.count(), 0) << "rendered on untouched images";

    QThreadPool::globalInstance()->waitForDone();
    settle();
    EXPECT_NE(second->parts().rasterSurface.image.constBits(), madeHere)
        << "the surface the pool touched took its place";
    QCoreApplication::sendPostedEvents(&PaintPacer::instance());
    pacerUs += PaintPacer::kWindowUs;
    second->frameTick();
    paintPendingUpdate(*second);
    EXPECT_EQ(presented.count(), 1) << "rendered at its turn";
}

// The first render on a rebuilt surface would make its main layer's image on the GUI thread
// (6 ms for an execution chart): it is made on the pool while the frame before stays on
// screen, and the render after it lands makes none.
TEST_F(ChartPaintPacingTest, ARebuiltSurfaceMakesItsLayerImageOnThePoolWhileTheFrameBeforeStays)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    settleFrames(*second);
    QThreadPool::globalInstance()->waitForDone();
    settle();
    QCoreApplication::sendPostedEvents(&PaintPacer::instance());
    // Unpinned, the depth clock lets the main layer's image be made on the pool.
    setDepthClockMs(0);
    const double rasterNsBefore = second->perf.rastNs;
    const uint64_t waitsBefore = second->perf.layerWaits;

    steadyMs += 60'000;
    pacerUs += PaintPacer::kWindowUs;
    second->resize(second->width() + 40, second->height());
    const QSize rebuilt = second->size() * second->devicePixelRatio();
    for (int turn = 0; turn < 10 && paintPacingShownFrame(*second).size() != rebuilt; ++turn) {
        QThreadPool::globalInstance()->waitForDone();
        settle();
        QCoreApplication::sendPostedEvents(&PaintPacer::instance());
        pacerUs += PaintPacer::kWindowUs;
        second->frameTick();
        paintPendingUpdate(*second);
    }
    ASSERT_EQ(paintPacingShownFrame(*second).size(), rebuilt) << "rendered on the new surface";
    EXPECT_GT(second->perf.layerWaits, waitsBefore) << "it waited for the pool's image";
    EXPECT_EQ(second->perf.rastNs, rasterNsBefore) << "a layer image made on the GUI thread";
    setDepthClockMs(testing_support::kChartNowMs);
}

// A chart granted a frame while its widget was not painted (laid out late, say) renders
// only while the grant still holds: painted windows later, it would join the frames the
// pacer has granted since. It shows the frame it has and claims again.
TEST_F(ChartPaintPacingTest, AGrantedFramePaintedAfterItsGrantLapsedClaimsAgain)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    settleFrames(*second);
    QCoreApplication::sendPostedEvents(&PaintPacer::instance());
    QSignalSpy presented(second.get(), &ChartCanvasV3::framePresented);
    pacerUs += PaintPacer::kWindowUs;
    steerFrameCosts(*second, 2.0);
    second->invalidateLayers();
    const uint64_t updates = second->perf.updates;
    second->markFrameDirty();
    second->frameTick();
    ASSERT_EQ(second->perf.updates, updates + 1) << "granted";

    pacerUs += 3 * PaintPacer::kWindowUs;
    paintPendingUpdate(*second);
    EXPECT_EQ(presented.count(), 0) << "rendered on a lapsed grant";
    EXPECT_TRUE(second->parts().framePump.dirty()) << "it claims again";

    second->frameTick();
    paintPendingUpdate(*second);
    EXPECT_EQ(presented.count(), 1) << "rendered on its new grant";
}

// A desk's charts take their first bars in the same turn. Each claims what a first render
// with bars has cost this process for a chart of its size, and the pacer spreads them over
// windows whose granted claims stay within the budget; claiming a token cost instead, three
// or four rendered in each pass. The process's first such chart claims the whole budget.
TEST_F(ChartPaintPacingTest, TwentyChartsWhoseFirstBarsLandInOneTurnAreGrantedAcrossWindowsAtWhatFirstRendersCost)
{
    ChartFramePacer::forgetFirstBarsRenders();
    const QString symbol = QStringLiteral("CL");
    std::vector<std::unique_ptr<ChartCanvasV3>> desk;
    for (int i = 0; i < 20; ++i) {
        desk.push_back(shownDeskChart(symbol));
    }
    settle();
    for (const auto& c : desk) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.get()));
        c->grab(); // its empty frame
        ASSERT_FALSE(c->frameOutlook().hasBars);
        ASSERT_FALSE(c->parts().paintPass.barsRendered);
    }
    // The pool has touched every new surface's images.
    QThreadPool::globalInstance()->waitForDone();
    settle();
    pacerUs += 10 * PaintPacer::kWindowUs;
    QCoreApplication::sendPostedEvents(&PaintPacer::instance());

    SnapshotStore::instance().ingestHistory(symbol, storeTimeframeKey(desk.front()->parts().identity.timeframe),
                                            testing_support::historyBody(BarSeries{}));
    settle();
    EXPECT_DOUBLE_EQ(paintPacingClaim(*desk.front()), PaintPacer::kBudgetMs) << "no first render measured yet";

    // What the first renders before cost: 3 ms for a chart of this size.
    const double firstRenderMs = 3.0;
    ChartFramePacer::noteFirstBarsRender(desk.front()->frameOutlook().megapixels, firstRenderMs);
    for (const auto& c : desk) {
        ASSERT_TRUE(c->frameOutlook().hasBars);
        steerFrameCosts(*c, 0.1); // what their empty frames took
        EXPECT_NEAR(paintPacingClaim(*c), firstRenderMs, 1e-9);
    }

    // One turn: every chart claims its first render with bars.
    std::vector<uint64_t> updates;
    for (const auto& c : desk) {
        updates.push_back(c->perf.updates);
        c->frameTick();
    }
    const int perWindow = int(PaintPacer::kBudgetMs / firstRenderMs);
    std::vector<int> grantedPerWindow;
    for (int window = 0; window < 20 && grantedPerWindow.size() < desk.size(); ++window) {
        int granted = 0;
        for (size_t i = 0; i < desk.size(); ++i) {
            if (desk[i]->perf.updates == updates[i])
                continue;
            updates[i] = desk[i]->perf.updates;
            ++granted;
            // Each paints in a pass of its own: the grants are what this counts.
            paintPendingUpdate(*desk[i]);
            QCoreApplication::sendPostedEvents(&PaintPacer::instance());
        }
        grantedPerWindow.push_back(granted);
        if (PaintPacer::instance().waitingCount() == 0)
            break;
        pacerUs += PaintPacer::kWindowUs;
        PaintPacer::instance().serveQueue();
    }
    int total = 0;
    for (const int granted : grantedPerWindow) {
        EXPECT_LE(granted * firstRenderMs, PaintPacer::kBudgetMs) << "claims granted in one window";
        total += granted;
    }
    EXPECT_EQ(grantedPerWindow.front(), perWindow);
    EXPECT_EQ(total, int(desk.size())) << "every chart had its turn";
    EXPECT_EQ(int(grantedPerWindow.size()), (int(desk.size()) + perWindow - 1) / perWindow);
    for (const auto& c : desk)
        EXPECT_TRUE(c->parts().paintPass.barsRendered);
    ChartFramePacer::forgetFirstBarsRenders();
}

// A paint nobody granted (a layout, a setting, a status line) that would render the scene
// whole shows the frame the chart had and waits for the frame it claims: otherwise every
// chart asked to paint in one turn rendered whole in one pass.
TEST_F(ChartPaintPacingTest, AnUngrantedPaintThatWouldRenderWholeShowsTheFrameBeforeAndRendersAtItsTurn)
{
    const auto storeBars = [](ChartCanvasV3& c) {
        SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                                testing_support::historyBody(BarSeries{}));
        settle();
    };
    struct Case {
        const char* name;
        const char* symbol;
        bool barsBefore;
        std::function<void(ChartCanvasV3&)> change;
    };
    const std::vector<Case> cases = {
        {"its first bars", "NG", false, storeBars},
        {"its layers recorded again", "SI", true, [](ChartCanvasV3& c) { c.invalidateLayers(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::unique_ptr<ChartCanvasV3> shown = shownDeskChart(QString::fromLatin1(k.symbol));
        ChartCanvasV3& c = *shown;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
        if (k.barsBefore) {
            storeBars(c);
            c.grab();
        }
        QThreadPool::globalInstance()->waitForDone();
        settle();
        c.update();
        paintPendingUpdate(c);
        QCoreApplication::sendPostedEvents(&PaintPacer::instance());
        ASSERT_FALSE(paintPacingShownFrame(c).isNull()) << "a frame is on screen";
        const QImage before = paintPacingShownFrame(c).copy();
        QSignalSpy presented(&c, &ChartCanvasV3::framePresented);
        const uint64_t yields = c.perf.passYields;

        pacerUs += PaintPacer::kWindowUs;
        k.change(c);
        c.update();
        paintPendingUpdate(c);
        EXPECT_EQ(presented.count(), 0) << "rendered unclaimed";
        EXPECT_EQ(c.perf.passYields, yields + 1);
        EXPECT_TRUE(paintPacingShownFrame(c) == before) << "the frame before stays";
        EXPECT_TRUE(c.parts().framePump.dirty()) << "it claims at the next tick";

        QCoreApplication::sendPostedEvents(&PaintPacer::instance()); // the pass ends
        c.frameTick();
        paintPendingUpdate(c);
        EXPECT_EQ(presented.count(), 1) << "rendered at its granted turn";
        EXPECT_TRUE(c.parts().paintPass.barsRendered);
        QCoreApplication::sendPostedEvents(&PaintPacer::instance());
        PaintPacer::instance().withdraw(&c);
    }
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

TEST_F(ChartPaintPacingTest, ChartsResizedTogetherRebuildTheirSurfacesInTurnAndStretchTheLastFrameMeanwhile)
{
    steerFrameCosts(*first, PaintPacer::kBudgetMs);
    steerFrameCosts(*second, PaintPacer::kBudgetMs);
    const QSize firstBefore = first->parts().rasterSurface.image.size();
    const QSize secondBefore = second->parts().rasterSurface.image.size();

    // One layout pass resizes both, long after either was last resized.
    steadyMs += 60'000;
    first->resize(first->width() + 40, first->height() + 30);
    second->resize(second->width() + 40, second->height() + 30);
    EXPECT_NE(first->parts().rasterSurface.image.size(), firstBefore) << "the first claim of a window is granted";
    EXPECT_EQ(second->parts().rasterSurface.image.size(), secondBefore) << "the second waits for the next window";
    EXPECT_EQ(PaintPacer::instance().waitingCount(), 1);
    const QImage stretched = second->grab().toImage();
    EXPECT_EQ(stretched.size(), second->size() * second->devicePixelRatio()) << "its last frame, stretched";

    first->grab();
    servePacedFrames();
    EXPECT_EQ(second->parts().rasterSurface.image.size(), second->size() * second->devicePixelRatio());
}

} // namespace
} // namespace veltrane
