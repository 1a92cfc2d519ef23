// The six chrome colours that painted panel headers read every time they paint: pills,
// toggles and status words. Dark from process start; the theme switch swaps them.
#pragma once

#include <cstdint>

namespace veltrane {

// Process-wide chrome colours of the painted windows; dark values until switched.
struct PanelChromeColors {
    uint32_t chipFill = 0xFF0C0C10;
    uint32_t border = 0xFF26262E;
    uint32_t textDim = 0xFF8A8A92;
    uint32_t textBright = 0xFFC8CCD2;
    uint32_t accent = 0xFFE0479E;
    uint32_t alert = 0xFFEF4444;
};

// The values in force (GUI thread).
inline PanelChromeColors& panelChromeColors()
{
    static PanelChromeColors colors;
    return colors;
}

// True writes the light set; false writes back the set in force at the first call.
void applyLightChromeColors(bool light);

} // namespace veltrane
