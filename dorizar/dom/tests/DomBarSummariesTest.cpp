// Bars told in a few numbers: buy and sell summed over the levels, the level count, the
// point of control, the largest level and the range as the bar holds them, in order, and
// a forming brick's flag only where it is asked for.
#include "dom/DomBarSummaries.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

FootprintBar barSummaryBar(int64_t timeKey, bool forming)
{
    FootprintBar bar;
    bar.timeKey = timeKey;
    addPrintToFootprintBar(bar, 4500.00, 3, true);
    addPrintToFootprintBar(bar, 4500.25, 6, false);
    addPrintToFootprintBar(bar, 4500.25, 2, true);
    bar.flag = forming;
    return bar;
}

TEST(DomBarSummariesTest, SumsEachBarsLevelsInOrder)
{
    const std::vector<FootprintBar> bars{barSummaryBar(60, false), FootprintBar{}};
    const std::vector<FootprintBarSummary> summaries = summarizeFootprintBars(bars, false);
    ASSERT_EQ(summaries.size(), 2u);
    const FootprintBarSummary& first = summaries[0];
    EXPECT_EQ(first.timeKey, 60);
    EXPECT_DOUBLE_EQ(first.buy, 5);
    EXPECT_DOUBLE_EQ(first.sell, 6);
    EXPECT_EQ(first.levels, 2);
    EXPECT_EQ(first.pocKey, std::llround(4500.25 / 0.25)) << "levels are keyed by tick";
    EXPECT_DOUBLE_EQ(first.maxLevelVolume, 8);
    EXPECT_DOUBLE_EQ(first.high, 4500.25);
    EXPECT_DOUBLE_EQ(first.low, 4500.00);
    const FootprintBarSummary& empty = summaries[1];
    EXPECT_EQ(empty.levels, 0);
    EXPECT_DOUBLE_EQ(empty.buy + empty.sell, 0);
}

TEST(DomBarSummariesTest, CarriesAFormingBricksFlagOnlyWhenAsked)
{
    struct Case {
        const char* name;
        bool forming;
        bool keepFlags;
        bool flag;
    };
    const Case cases[] = {
        {"forming brick kept", true, true, true},
        {"forming bar not asked", true, false, false},
        {"closed brick kept", false, true, false},
    };
    for (const Case& c : cases) {
        const auto summaries = summarizeFootprintBars({barSummaryBar(0, c.forming)}, c.keepFlags);
        ASSERT_EQ(summaries.size(), 1u) << c.name;
        EXPECT_EQ(summaries.front().flag, c.flag) << c.name;
    }
}

} // namespace
} // namespace veltrane
