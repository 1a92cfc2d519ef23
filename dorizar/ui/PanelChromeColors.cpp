#include "ui/PanelChromeColors.h"

namespace veltrane {

void applyLightChromeColors(bool light)
{
    // The dark set is whatever is in force at the first call.
    static const PanelChromeColors savedDark = panelChromeColors();
    static constexpr PanelChromeColors kLight{0xFFECE6DE, 0xFFD6CEC3, 0xFF635B53,
                                              0xFF1C1917, 0xFFA31E6B, 0xFFB91C1C};
    panelChromeColors() = light ? kLight : savedDark;
}

} // namespace veltrane
