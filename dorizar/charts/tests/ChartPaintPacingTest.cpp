// Live charts share the paint pacer: a frame the data moved waits when the window's budget
// is spent and reaches the screen at its turn; a frame the trader is causing never waits.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "ui/PaintPacer.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

class ChartPaintPacingTest : public ChartOwnerFixture {
protected:
    void SetUp() override
    {
        ChartOwnerFixture::SetUp();
        PaintPacer::instance().setClock([this] { return pacerUs; });
        first = &makeShownRasterChart();
        loadBars(BarSeries{});
        settleFrames(*first);
        second = std::make_unique<ChartCanvasV3>();
        second->setClockForTest([this] { return clockMs; });
        second->setSteadyClockForTest([this] { return steadyMs; });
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
        ChartOwnerFixture::TearDown();
    }

    int64_t pacerUs = 5'000'000;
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

    pacerUs += PaintPacer::kWindowUs;
    PaintPacer::instance().serveQueue();
    EXPECT_EQ(second->perf.updates, secondUpdates + 1);
}

TEST_F(ChartPaintPacingTest, TheRangeEasingAfterAPrintWaitsLikeTheFrameOfThePrint)
{
    // A print far above the range: the displayed range eases toward it over many frames.
    const double span = first->displayHigh() - first->displayLow();
    first->setLastTrade(first->symbol(), first->displayHigh() + 3 * span, 1.0, true);
    first->frameTick();
    steadyMs += 16;
    first->grab();
    ASSERT_TRUE(first->isRangeAnimating());
    ASSERT_FALSE(first->hadRecentInteraction());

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

    pacerUs += PaintPacer::kWindowUs;
    PaintPacer::instance().serveQueue();
    EXPECT_EQ(first->perf.updates, updates + 1);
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

} // namespace
} // namespace veltrane
