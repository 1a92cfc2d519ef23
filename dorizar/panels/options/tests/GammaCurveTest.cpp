/*
 * Pins down which price and gamma lists a HedgeCurve accepts: a table of curves, each with the
 * expected answer, goes through isValid in one loop.
 */
#include "panels/options/GammaCurve.h"

#include <limits>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(HedgeCurveTest, ValidWithTwoOrMoreRisingPricesAndOneFiniteGammaEach)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Prices come first in each curve and gammas second. Every refused row has its own reason, so
    // the name printed with a failure points at the rule that slipped.
    const struct {
        const char* name;
        HedgeCurve curve;
        bool valid;
    } cases[] = {
        {"both lists empty", {}, false},
        {"one point spans no interval", {{5000}, {0.1}}, false},
        {"two points", {{5000, 5010}, {0.1, -0.2}}, true},
        {"more prices than values", {{5000, 5010, 5020}, {0.1, 0.2}}, false},
        {"more values than prices", {{5000, 5010}, {0.1, 0.2, 0.3}}, false},
        {"prices without values", {{5000, 5010}, {}}, false},
        {"a price that is not a number", {{5000, nan}, {0.1, 0.2}}, false},
        {"a gamma that is not a number", {{5000, 5010}, {nan, 0.2}}, false},
        {"an infinite gamma", {{5000, 5010}, {0.1, std::numeric_limits<double>::infinity()}}, false},
        {"prices falling", {{5010, 5000, 4990}, {1, 2, 3}}, false},
        {"a price repeated", {{5000, 5000, 5010}, {1, 2, 3}}, false},
        {"a price at zero", {{0, 5000}, {1, 2}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.curve.isValid(), c.valid) << c.name;
}

} // namespace
} // namespace veltrane
