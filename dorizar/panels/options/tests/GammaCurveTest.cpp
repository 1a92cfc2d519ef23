#include "panels/options/GammaCurve.h"

#include <limits>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(HedgeCurveTest, ValidWithTwoOrMorePricesAndOneGammaEach)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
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
        {"values are not examined", {{nan, nan}, {nan, nan}}, true},
        {"order is not examined", {{5010, 5000, 4990}, {1, 2, 3}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.curve.isValid(), c.valid) << c.name;
}

} // namespace
} // namespace veltrane
