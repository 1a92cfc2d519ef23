// The render budget charts share within one window update: who draws in full, who shows
// its last frame once more, and when the budget is whole again.
#include "ChartOwnerFixture.h"

#include "charts/ChartRenderBudget.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

class ChartRenderBudgetTest : public ChartOwnerFixture {
protected:
    // The budget is one shared instance for the whole process, so a limit set here would outlive
    // the test and make charts in later tests wait. Setting it to 0 turns waiting off again.
    void TearDown() override
    {
        ChartRenderBudget::instance().setBudgetMs(0);
        ChartOwnerFixture::TearDown();
    }

    // Bars are loaded and the frames run out before a test reads drawCount, so a later difference
    // in the count comes from the test's own grab.
    ChartCanvasV3& settledChart()
    {
        ChartCanvasV3& c = makeShownRasterChart();
        loadBars(BarSeries{});
        settleFrames(c);
        return c;
    }

    // Flips a layer so that the next full draw looks different from the last frame. Without a
    // visible change, a repeated frame and a new one could not be told apart.
    static void toggleLayer(ChartCanvasV3& c) { c.setVolumeProfileEnabled(!c.isVolumeProfileEnabled()); }
};

TEST_F(ChartRenderBudgetTest, PastTheBudgetAChartShowsItsLastFrameUntilItsTurn)
{
    ChartCanvasV3& c = settledChart();
    ChartRenderBudget& budget = ChartRenderBudget::instance();
    budget.setBudgetMs(8);
    const QImage before = c.grab().toImage();

    budget.beginUpdate();
    // 9 ms spent against a budget of 8 leaves nothing for this chart.
    budget.spend(9);  // other charts drew in full in this update
    toggleLayer(c);
    const uint64_t draws = c.drawCount();
    const QImage waited = c.grab().toImage();
    EXPECT_EQ(c.drawCount(), draws);
    EXPECT_EQ(c.deferredRenderCount(), 1u);
    EXPECT_TRUE(waited == before) << "the last frame, shown once more";

    // A chart that waited its turns draws even in a spent update.
    for (int wait = 1; wait < ChartRenderBudget::kMaxWaits; ++wait)
        c.grab();
    EXPECT_EQ(c.drawCount(), draws);
    // The grab into `waited` was the first wait, so the loop above starts at 1 and brings the
    // total to kMaxWaits. This grab is the one after that and has to draw.
    c.grab();
    EXPECT_EQ(c.drawCount(), draws + 1);
    EXPECT_FALSE(c.grab().toImage() == before);
    EXPECT_EQ(c.deferredRenderCount(), uint64_t(ChartRenderBudget::kMaxWaits));
}

TEST_F(ChartRenderBudgetTest, TheFirstRenderOfAnUpdateDrawsAndSpendsItsTime)
{
    ChartCanvasV3& c = settledChart();
    ChartRenderBudget& budget = ChartRenderBudget::instance();
    budget.setBudgetMs(8);
    budget.beginUpdate();
    toggleLayer(c);
    const uint64_t draws = c.drawCount();
    c.grab();
    EXPECT_EQ(c.drawCount(), draws + 1);
    EXPECT_EQ(c.deferredRenderCount(), 0u);
    // The time spent is real elapsed time, so only its sign can be checked.
    EXPECT_GT(budget.spentMs(), 0.0);
}

TEST_F(ChartRenderBudgetTest, AChartUnderTheTradersHandNeverWaits)
{
    ChartCanvasV3& c = settledChart();
    ChartRenderBudget& budget = ChartRenderBudget::instance();
    budget.setBudgetMs(8);
    const QPointF at(200, 200);
    // The press has no matching release, so the drag is still going on when the chart is grabbed.
    // That is what exempts it, although 50 ms are spent against 8.
    QMouseEvent press(QEvent::MouseButtonPress, at, c.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&c, &press);
    const QPointF to(180, 210);
    QMouseEvent move(QEvent::MouseMove, to, c.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&c, &move);

    budget.beginUpdate();
    budget.spend(50);
    toggleLayer(c);
    const uint64_t draws = c.drawCount();
    c.grab();
    EXPECT_EQ(c.drawCount(), draws + 1);
    EXPECT_EQ(c.deferredRenderCount(), 0u);
}

TEST_F(ChartRenderBudgetTest, AnUpdateOfAWatchedWindowMakesTheBudgetWholeAndOffItNeverDefers)
{
    ChartCanvasV3& c = settledChart();
    ChartRenderBudget& budget = ChartRenderBudget::instance();
    budget.setBudgetMs(8);
    budget.watch(c.window());
    // No beginUpdate is called here: the update request sent to the watched window has to clear
    // these 20 ms by itself.
    budget.spend(20);
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(c.window(), &update);
    EXPECT_EQ(budget.spentMs(), 0.0);

    budget.setBudgetMs(0);
    // A budget of 0 means no limit, not no time, so 100 ms spent still defer nothing.
    budget.spend(100);
    toggleLayer(c);
    const uint64_t draws = c.drawCount();
    c.grab();
    EXPECT_EQ(c.drawCount(), draws + 1);
}

} // namespace
} // namespace veltrane
