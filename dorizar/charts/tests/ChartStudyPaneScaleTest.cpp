/*
 * Derives a study pane's vertical range from study output and a window of bars, then checks how
 * values turn into pixel heights. The first test sends a table of outputs through
 * ChartStudyPaneScale::of and compares the low and high it settles on. The second uses a fixed
 * range, so its pixel results depend only on that range and on the top and height passed in.
 */
#include "charts/ChartStudyPaneScale.h"

#include "studies/Study.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

studies::StudyOutput lineOutput(std::vector<double> values,
                                studies::SubgraphStyle style = studies::SubgraphStyle::Line)
{
    studies::StudyOutput output;
    output.subgraphs.push_back({.name = "v", .style = style, .values = std::move(values)});
    return output;
}

TEST(ChartStudyPaneScaleTest, TheRangeFollowsThePaneRules)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Read as data, 1 to 4 would give 0.7 to 4.3, so a result of 0 to 100 shows that the fixed
    // range wins.
    studies::StudyOutput fixed = lineOutput({1, 2, 3, 4});
    fixed.fixedRange = true;
    fixed.rangeMin = 0;
    fixed.rangeMax = 100;
    struct Case {
        const char* name;
        studies::StudyOutput output;
        int64_t first;
        int64_t count;
        double low;
        double high;
    };
    // Padding is a tenth of the span: 30 to 70 spans 40, so 4 goes on each side. A histogram
    // without negatives keeps 0 as its floor and pads only the top, 5 to 5.5. With a negative
    // value the larger magnitude counts both ways: -5 to 5 spans 10, giving -6 to 6.
    const std::vector<Case> cases = {
        {"fixed", fixed, 0, 4, 0, 100},
        {"padded by a tenth", lineOutput({30, 70, 50, 40}), 0, 4, 26, 74},
        {"only the bars in view", lineOutput({0, 30, 70, 1000}), 1, 2, 26, 74},
        {"missing values skipped", lineOutput({30, nan, 70, nan}), 0, 4, 26, 74},
        {"infinite values skipped", lineOutput({30, inf, 70, -inf}), 0, 4, 26, 74},
        {"nothing readable", lineOutput({nan, nan}), 0, 2, -1, 1},
        {"a line shorter than the view", lineOutput({5}), 0, 4, -1, 1},
        {"histogram from 0", lineOutput({1, 5}, studies::SubgraphStyle::Histogram), 0, 2, 0, 5.5},
        {"negative histogram symmetric", lineOutput({-2, 5}, studies::SubgraphStyle::Histogram), 0, 2, -6, 6},
        {"histogram of zeros", lineOutput({0, 0}, studies::SubgraphStyle::Histogram), 0, 2, 0, 1},
        {"no lines", studies::StudyOutput{}, 0, 4, -1, 1},
    };
    for (const Case& c : cases) {
        const ChartStudyPaneScale scale = ChartStudyPaneScale::of(c.output, c.first, c.count, 0, 100);
        EXPECT_NEAR(scale.low(), c.low, 1e-9) << c.name;
        EXPECT_NEAR(scale.high(), c.high, 1e-9) << c.name;
    }
}

TEST(ChartStudyPaneScaleTest, ValuesMapFromTheTopDownAndACollapsedRangeStaysFinite)
{
    studies::StudyOutput fixed;
    fixed.fixedRange = true;
    fixed.rangeMin = 0;
    fixed.rangeMax = 100;
    // No subgraphs and no bars are needed when the range is fixed. With top 200 and height 50, the
    // value 50 lies halfway, at 225.
    const ChartStudyPaneScale scale = ChartStudyPaneScale::of(fixed, 0, 0, 200, 50);
    EXPECT_DOUBLE_EQ(scale.yOf(100), 200) << "high at the top";
    EXPECT_DOUBLE_EQ(scale.yOf(0), 250) << "low at the bottom";
    EXPECT_DOUBLE_EQ(scale.yOf(50), 225);
    EXPECT_TRUE(scale.contains(0));
    EXPECT_TRUE(scale.contains(100));
    EXPECT_FALSE(scale.contains(100.5));

    // Low equals high here, so a plain division by the span would be by zero. The value 7 counts
    // as the high and stays at the top.
    fixed.rangeMin = fixed.rangeMax = 7;
    const ChartStudyPaneScale flat = ChartStudyPaneScale::of(fixed, 0, 0, 200, 50);
    EXPECT_DOUBLE_EQ(flat.yOf(7), 200);
    EXPECT_TRUE(std::isfinite(flat.yOf(6))) << "a collapsed span still divides";
    EXPECT_GT(flat.yOf(6), flat.yOf(7));
}

} // namespace
} // namespace veltrane
