/*
 * Checks how fine price rows are merged into coarser ones that stay readable on screen.
 * aggregation_factor picks how many ticks go into one row so that rows reach a minimum pixel
 * height, and merge_levels applies such a factor to a set of level lists and scales the tick size
 * by it. The factor is capped at 32, and 1 is the answer to unusable input.
 */
#include "veltrane/core/tpo_v2/RowAggregation.h"
#include "TestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace veltrane::core::tpo_v2 {
namespace {

struct FactorCase {
    std::string name;
    double tick;
    double range;
    double height;
    double minRow;
    uint32_t expected;
};

TEST(TpoAggregationFactorTest, KeepsRowsReadable) {
    // At 319 px, 40 rows are 7.975 px each, just under 8, so a factor of 2 makes 20 rows of 15.95
    // px. For 400 rows of 0.5 px, 16 gives 25 rows of 8 px. An infinite range hits the cap, but
    // infinity divided by an infinite tick is NaN and falls back to 1.
    const std::vector<FactorCase> cases = {
        {"tall_profile_narrow_range", 0.25, 10.0, 600.0, 8.0, 1},   // 40 rows of 15 px
        {"exactly_min_height", 0.25, 10.0, 320.0, 8.0, 1},          // 40 rows of 8 px
        {"just_below_min_height", 0.25, 10.0, 319.0, 8.0, 2},
        {"short_profile_wide_range", 0.25, 100.0, 200.0, 8.0, 16},  // 400 rows of 0.5 px
        {"clamped_at_32", 0.25, 1000.0, 60.0, 8.0, 32},
        {"range_below_one_tick_counts_one_row", 0.25, 0.1, 4.0, 8.0, 2},
        {"zero_tick", 0.0, 10.0, 100.0, 8.0, 1},
        {"negative_range", 0.25, -10.0, 100.0, 8.0, 1},
        {"zero_height", 0.25, 10.0, 0.0, 8.0, 1},
        {"zero_min_row", 0.25, 10.0, 100.0, 0.0, 1},
        {"nan_range", 0.25, kNaN, 100.0, 8.0, 1},
        {"nan_tick", kNaN, 10.0, 100.0, 8.0, 1},
        {"infinite_range", 0.25, kInf, 100.0, 8.0, 32},
        {"infinite_range_and_tick", kInf, kInf, 100.0, 8.0, 1},
    };
    for (const FactorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(aggregation_factor(c.tick, c.range, c.height, c.minRow), c.expected);
    }
}

TEST(TpoMergeLevelsTest, FoldsRowsTowardMinusInfinityAndSortsThem) {
    const std::vector<std::vector<CandleLevel>> lists = {
        {{7, 1.0, 2.0, 3}, {3, 0.5, 0.0, 1}, {4, 2.0, 1.0, 4}, {-1, 1.0, 1.0, 1}},
        {},
        {{-4, 1.0, 0.0, 0}, {-5, 0.0, 1.0, 0}},
    };
    // Rows are divided by 4 rounding down, so 7 and 4 go to 1, -1 and -4 to -1, and -5 to -2.
    // Plain integer division rounds toward zero and would put -1 into row 0 beside 3.
    const MergedLevels merged = merge_levels(lists, 0.25, 4);
    EXPECT_DOUBLE_EQ(merged.tick_size, 1.0);
    ASSERT_EQ(merged.levels.size(), 3u);

    const auto& first = merged.levels[0];
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].row, -1);
    EXPECT_EQ(first[1].row, 0);  // fine row 3
    EXPECT_DOUBLE_EQ(first[1].buy, 0.5);
    EXPECT_EQ(first[2].row, 1);  // fine rows 7 and 4
    EXPECT_DOUBLE_EQ(first[2].buy, 3.0);
    EXPECT_DOUBLE_EQ(first[2].sell, 3.0);
    EXPECT_EQ(first[2].trades, 7u);

    // The empty list keeps its place, so the outer index means the same before and after merging.
    EXPECT_TRUE(merged.levels[1].empty());
    ASSERT_EQ(merged.levels[2].size(), 2u);
    EXPECT_EQ(merged.levels[2][0].row, -2);  // fine row -5
    EXPECT_EQ(merged.levels[2][1].row, -1);  // fine row -4
}

TEST(TpoMergeLevelsTest, TradeCountsSaturate) {
    // Both rows fold to 0. Their sum of 8,000,000,000 is above the uint32_t limit of 4,294,967,295
    // and would wrap to a smaller count.
    const std::vector<CandleLevel> list = {{0, 0.0, 0.0, 4000000000u}, {1, 0.0, 0.0, 4000000000u}};
    const auto merged = merge_level_list(list, 2);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].trades, std::numeric_limits<uint32_t>::max());
}

TEST(TpoMergeLevelsTest, FactorOneKeepsListsAsGiven) {
    // Neither sorting nor merging happens at factor 1: both entries for row 5 survive, in the
    // given order.
    const std::vector<std::vector<CandleLevel>> lists = {{{5, 1.0, 0.0, 1}, {2, 1.0, 0.0, 1}, {5, 1.0, 0.0, 1}}};
    const MergedLevels merged = merge_levels(lists, 0.25, 1);
    EXPECT_DOUBLE_EQ(merged.tick_size, 0.25);
    ASSERT_EQ(merged.levels[0].size(), 3u);
    EXPECT_EQ(merged.levels[0][0].row, 5);
    EXPECT_EQ(merged.levels[0][1].row, 2);
}

TEST(TpoMergeLevelsTest, ExtremeRowsDoNotOverflow) {
    const int64_t lo = std::numeric_limits<int64_t>::min();
    const int64_t hi = std::numeric_limits<int64_t>::max();
    // Subtracting from the lowest row before dividing, a common way to round down, would overflow.
    // That row is a multiple of 32 and the highest is positive, so plain division gives the right
    // expected rows below.
    const std::vector<CandleLevel> list = {{hi, 1.0, 0.0, 0}, {lo, 1.0, 0.0, 0}};
    const auto merged = merge_level_list(list, 32);
    // The high row was given first, so the order here also checks the sort.
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].row, lo / 32);
    EXPECT_EQ(merged[1].row, hi / 32);
}

}  // namespace
}  // namespace veltrane::core::tpo_v2
