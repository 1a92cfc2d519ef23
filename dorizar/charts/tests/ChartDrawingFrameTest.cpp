/*
 * Checks that the drawing frame built from a chart's parts and width agrees with what the chart
 * shows: its plot, price range, coordinate mapping and bars in view. The fixture supplies the
 * chart, and most expected values are read back from those same parts. Bar spacing is tested
 * apart, before and after a fixed spacing is set.
 */
#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::chartShownViewport;
using testing_support::DrawingChartFixture;
using testing_support::swingingBars;

class ChartDrawingFrameTest : public DrawingChartFixture {};

TEST_F(ChartDrawingFrameTest, TheFrameIsTheChartsDisplayedScalesPlotAndBarsInView)
{
    ChartCanvasV3& c = chartOver(swingingBars());
    const ChartDrawingFrame frame = ChartDrawingFrame::of(c.parts(), c.width());
    EXPECT_FALSE(frame.empty());
    EXPECT_EQ(frame.plot, plotRect());
    EXPECT_DOUBLE_EQ(frame.low, c.parts().priceScale.displayLow());
    EXPECT_DOUBLE_EQ(frame.high, c.parts().priceScale.displayHigh());
    // Three heights are compared because a wrong scale or offset could still agree at a single
    // price.
    for (const double share : {0.1, 0.5, 0.9})
        EXPECT_FLOAT_EQ(frame.viewport.priceToY(priceAt(share)), chartShownViewport(c).priceToY(priceAt(share))) << share;
    EXPECT_FLOAT_EQ(frame.viewport.barToX(7), xOfBar(7));
    EXPECT_EQ(frame.decimals, 2) << "a quarter tick";
    ASSERT_NE(frame.series, nullptr);
    EXPECT_EQ(int64_t(frame.series->bar_count), c.parts().workspaceBuild.loadedBars());
    EXPECT_EQ(frame.firstVisible, c.parts().frameLayout.firstVisibleBar);
    EXPECT_EQ(frame.visibleCount, c.parts().frameLayout.visibleBarCount);
    EXPECT_EQ(frame.viewBars, c.parts().timeScale.view().barCount);
    // Starts false, so the true expected below must have been written by timeToX.
    bool inside = false;
    EXPECT_FLOAT_EQ(frame.timeToX(barMs(7), inside), xOfBar(7));
    EXPECT_TRUE(inside);
}

TEST_F(ChartDrawingFrameTest, WithoutASetBarWidthTheBarsShareThePlotWidth)
{
    ChartCanvasV3& c = chartOver(swingingBars());
    ASSERT_TRUE(c.parts().timeScale.isAutoLayout());
    const int64_t viewBars = c.parts().timeScale.view().barCount;
    ASSERT_GT(viewBars, 0);
    // With no set width the spacing is a share: a 1000 px canvas showing 100 bars would give (1000
    // - 72) / 100 = 9.28.
    EXPECT_DOUBLE_EQ(ChartDrawingFrame::of(c.parts(), c.width()).barSpacing,
                     double(c.width() - 72) / double(viewBars));
    c.steer().timeScale.fixSpacing(300, c.visibleBarCount());
    ASSERT_GT(c.parts().timeScale.view().barSpacing, 0);
    // The frame is built again because the view has changed; the fixed spacing now replaces the
    // share.
    EXPECT_DOUBLE_EQ(ChartDrawingFrame::of(c.parts(), c.width()).barSpacing,
                     double(c.parts().timeScale.view().barSpacing));
}

} // namespace
} // namespace veltrane
