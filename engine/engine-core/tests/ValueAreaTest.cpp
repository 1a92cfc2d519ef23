/*
 * Checks expand_value_area against a table of rows, a starting row and a target sum, comparing the
 * range it grows with the expected one.
 */
#include "veltrane/core/tpo_v2/algorithms/ValueArea.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace veltrane::core::tpo_v2 {
namespace {

// Drives sums to the 64-bit limit: 1 + kMax must stay at kMax, since wrapping to 0 would miss the
// target.
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

struct ExpandCase {
    std::string name;
    std::vector<uint64_t> values;
    std::size_t poc;
    uint64_t target;
    // Both ends are inclusive row indices, so empty input and a single row both give {0, 0}.
    ValueAreaRange expected;
};

// The target is tested after each row, not each pair: with target 15, 10 + 6 = 16 stops at row 1
// and leaves row 0 out.
TEST(ValueAreaTest, ExpandsFromThePointOfControl) {
    const std::vector<ExpandCase> cases = {
        // Equal pairs go up: +5 +5 to the top, then down one row reaches 25.
        {"equal_pairs_go_up_then_down", {5, 5, 10, 5, 5}, 2, 21, {1, 4}},
        {"single_row", {7}, 0, 5, {0, 0}},
        {"poc_alone_reaches_target", {1, 9, 1}, 1, 9, {1, 1}},
        {"target_zero_keeps_the_poc", {3, 4, 3}, 1, 0, {1, 1}},
        {"heavier_side_below_wins", {8, 8, 10, 1, 1}, 2, 20, {0, 2}},
        {"one_step_when_the_first_row_reaches_target", {0, 6, 10, 1, 1}, 2, 15, {1, 2}},
        {"two_rows_skip_a_zero_second_row", {0, 0, 10, 4, 0, 6}, 2, 20, {2, 5}},
        {"at_the_top_goes_down", {1, 2, 3, 10}, 3, 14, {1, 3}},
        {"at_the_bottom_goes_up", {10, 3, 2, 1}, 0, 14, {0, 2}},
        {"unreachable_target_takes_every_row", {1, 2, 3}, 1, 100, {0, 2}},
        {"empty", {}, 0, 10, {0, 0}},
        {"poc_past_the_end_is_the_last_row", {1, 2}, 9, 2, {1, 1}},
        {"saturating_sum_reaches_max", {kMax, 1, kMax}, 1, kMax, {1, 2}},
        {"saturating_pairs_still_compare", {kMax, 1, 0, kMax - 1}, 1, kMax, {0, 1}},
    };
    for (const ExpandCase& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the name tells which case failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expand_value_area(c.values, c.poc, c.target), c.expected);
    }
}

}  // namespace
}  // namespace veltrane::core::tpo_v2
