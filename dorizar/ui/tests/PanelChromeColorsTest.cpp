// The six chrome colours swap to the light set and back to the values in force at the
// first switch.
#include "ui/PanelChromeColors.h"

#include <gtest/gtest.h>

#include <array>

namespace veltrane {
namespace {

std::array<uint32_t, 6> valuesOf(const PanelChromeColors& c)
{
    return {c.chipFill, c.border, c.textDim, c.textBright, c.accent, c.alert};
}

TEST(PanelChromeColorsTest, LightAndBackRestoresTheStartSet)
{
    const auto start = valuesOf(PanelChromeColors{});
    ASSERT_EQ(valuesOf(panelChromeColors()), start);

    applyLightChromeColors(false); // the first call may ask for dark
    EXPECT_EQ(valuesOf(panelChromeColors()), start);

    applyLightChromeColors(true);
    const std::array<uint32_t, 6> light{0xFFECE6DE, 0xFFD6CEC3, 0xFF635B53, 0xFF1C1917, 0xFFA31E6B, 0xFFB91C1C};
    EXPECT_EQ(valuesOf(panelChromeColors()), light);
    applyLightChromeColors(true);
    EXPECT_EQ(valuesOf(panelChromeColors()), light);

    applyLightChromeColors(false);
    EXPECT_EQ(valuesOf(panelChromeColors()), start);
}

} // namespace
} // namespace veltrane
