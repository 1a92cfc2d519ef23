/*
 * Checks which bar the legend reads for a pointer position: the one under it, held to the last
 * visible bar, or the last loaded bar when the pointer is outside.
 */
#include "charts/ChartStudyLegendRows.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A plot from x 50, 400 px wide, 10 px bars from bar 100.25 on; bars 100..139 in view of 200.
ChartStudyLegendRows::ReadoutView legendReadoutView(int x, int y)
{
    return {ChartPlotGeometry{50, 30, 400, 300, 0, false}, x, y, 360, 100.25, 10, 139, 199};
}

TEST(ChartStudyLegendReadout, TheRowsReadTheBarUnderThePointerElseTheLastLoaded)
{
    struct Case {
        const char* name;
        int x;
        int y;
        int64_t bar;
    };
    const Case cases[] = {
        {"no pointer", -1, 100, 199},
        {"left of the plot", 49, 100, 199},
        {"right of the plot", 451, 100, 199},
        {"above the chart", 100, -1, 199},
        {"below the chart", 100, 360, 199},
        {"the plot's left edge", 50, 100, 100},
        {"within a bar, with the scroll fraction", 57, 100, 100},
        {"the next bar once the fraction is passed", 58, 100, 101},
        {"over the price axis gap past the last visible bar", 450, 100, 139},
        {"over the pane area below the price pane", 200, 340, 115},
    };
    // The bar is the first one plus the distance over the spacing, rounded down: x 57 gives 100.25
    // + 0.7 = 100.95, so 100, and x 58 gives 101.05, so 101. At x 450 the sum is 140.25, held to
    // 139.
    for (const Case& c : cases)
        EXPECT_EQ(ChartStudyLegendRows::readoutBarOf(legendReadoutView(c.x, c.y)), c.bar) << c.name;
}

TEST(ChartStudyLegendReadout, AZeroSpacingStillReadsABarInView)
{
    ChartStudyLegendRows::ReadoutView view = legendReadoutView(200, 100);
    // The pointer is 150 px into the plot, a distance no zero spacing can turn into a bar.
    view.barSpacing = 0;
    EXPECT_EQ(ChartStudyLegendRows::readoutBarOf(view), 139);
}

} // namespace
} // namespace veltrane
