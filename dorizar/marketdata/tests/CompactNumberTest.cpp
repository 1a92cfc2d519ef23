/*
 * Checks the text form of sizes and an easing curve, two independent functions, against tables of
 * inputs.
 */
#include "marketdata/CompactNumber.h"
#include "marketdata/Easing.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(CompactNumberTest, WholeSizesReadAsIntegersAndFractionsKeepTheirDigits)
{
    // Values within rounding noise of a whole number print as that number, and a tiny negative
    // gives 0, not -0. NaN and the infinities give empty text, and 1e20 prints in full without an
    // exponent.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12, "12"},
        {12.0000000001, "12"},
        {11.9999999999, "12"},
        {0.5, "0.5"},
        {0.00061, "0.00061"},
        {79.46, "79.46"},
        {2.5, "2.5"},
        {-3, "-3"},
        {-2.5, "-2.5"},
        {0.0000004, "0"},
        {-0.0000004, "0"},
        {-0.0, "0"},
        {1.25, "1.25"},
        {9007199254740992.0, "9007199254740992"},
        {1e20, "100000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
        {-std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatCompactNumber(c.value), QString::fromLatin1(c.text)) << c.value;
}

// The curve is 1 - (1 - t)^3, so 0.25 gives 1 - 0.421875 = 0.578125. Infinite input lands on 0 or
// 1.
TEST(CompactNumberTest, EaseOutCubicIsClampedToTheUnitInterval)
{
    const struct {
        double t;
        double eased;
    } cases[] = {
        {-1, 0}, {0, 0}, {0.5, 0.875}, {0.25, 0.578125}, {1, 1}, {2, 1},
        {-std::numeric_limits<double>::infinity(), 0}, {std::numeric_limits<double>::infinity(), 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(easeOutCubic(c.t), c.eased) << c.t;
}

} // namespace
} // namespace veltrane
