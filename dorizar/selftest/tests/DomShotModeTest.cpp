#include "selftest/DomShotMode.h"

#include "selftest/HarnessFixtures.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(DomShotModeTest, CumulativeDepthVerdictNamesTheFirstBrokenPromise)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        int downward;
        int upward;
        int code;
    };
    // Rows top to bottom: asks total up towards row 0 from the ask anchor, bids total down
    // from the bid anchor.
    const Case cases[] = {
        {"no values", {}, 2, 1, 31},
        {"no anchors", {5, 3, 3, 5}, -1, -1, 32},
        {"both sides grow outwards", {9, 4, 3, 8}, 2, 1, 0},
        {"equal totals are no shrink", {4, 4, 3, 3}, 2, 1, 0},
        {"asks shrink towards the top", {2, 4, 3, 8}, 2, 1, 33},
        {"bids shrink towards the bottom", {9, 4, 3, 1}, 2, 1, 34},
        {"only the bid anchor", {0, 0, 3, 5}, 2, -1, 0},
        {"only the ask anchor, shrinking", {1, 4, 0, 0}, -1, 1, 33},
        {"an anchor past the last row", {3, 2, 1}, -1, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cumulativeDepthVerdict(c.values, c.downward, c.upward), c.code) << c.name;
}

// The polar deviates come in pairs from two uniform draws each, the second kept for the next call.
TEST(DomShotModeTest, PolarNormalUsesEachAcceptedPairTwice)
{
    std::mt19937 draws(5150);
    std::mt19937 check(5150);
    PolarNormal normal;
    const double first = normal.next(draws);
    const double second = normal.next(draws);
    double s = 0;
    double t = 0;
    double r = 0;
    do {
        s = 2 * uniform53(check) - 1;
        t = 2 * uniform53(check) - 1;
        r = s * s + t * t;
    } while (r >= 1 || s == 0 || t == 0);
    const double scale = std::sqrt(-2 * std::log(r) / r);
    EXPECT_DOUBLE_EQ(first, s * scale);
    EXPECT_DOUBLE_EQ(second, t * scale);
    EXPECT_EQ(draws(), check()) << "the second deviate draws nothing";
}

} // namespace
} // namespace veltrane
