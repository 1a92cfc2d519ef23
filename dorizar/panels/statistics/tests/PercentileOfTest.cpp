/*
 * Checks which element of a list percentileOf() returns for a fraction q, including empty lists
 * and fractions outside 0 to 1.
 */
#include "panels/statistics/PercentileOf.h"

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

TEST(PercentileOfTest, TakesTheTruncatedNearestRankOfASortedCopy)
{
    // The values are unsorted on purpose. For q = 0.74 the index is 0.74 · 4 = 2.96, cut to 2,
    // which is the value 3.
    const std::vector<double> values{5, 1, 4, 2, 3};
    const struct {
        const char* name;
        std::vector<double> list;
        double q;
        double expected;
    } cases[] = {
        {"empty", {}, 0.5, 0.0},
        {"one value", {7.5}, 0.99, 7.5},
        {"median of five", values, 0.5, 3},
        {"truncated, not rounded", values, 0.74, 3},
        {"top", values, 1.0, 5},
        {"bottom", values, 0.0, 1},
        {"q above 1 clamps", values, 3.0, 5},
        {"q below 0 clamps", values, -1.0, 1},
        {"NaN q is the bottom", values, std::numeric_limits<double>::quiet_NaN(), 1},
        {"p99 of 100 is the second largest", [] {
             // 0.99 · 99 = 98.01 is cut to index 98, the value 99.
             std::vector<double> v;
             for (int i = 1; i <= 100; ++i)
                 v.push_back(i);
             return v;
         }(), 0.99, 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentileOf(c.list, c.q), c.expected) << c.name;
}

} // namespace
} // namespace veltrane
