#include "panels/fundamentals/CorporateBlueprintPalette.h"

namespace veltrane {

namespace {

CorporateBlueprintColors& liveBlueprintColors()
{
    static CorporateBlueprintColors colors;
    return colors;
}

} // namespace

const CorporateBlueprintColors& corporateBlueprintColors()
{
    return liveBlueprintColors();
}

void corporateBlueprintPalette(bool light)
{
    static const CorporateBlueprintColors savedDark = liveBlueprintColors();
    static constexpr CorporateBlueprintColors kLightBlueprint{0xFFF4F7FB, 0xFFD8E2EE, 0xFF1A2B44, 0xFF5A6E88,
                                                              0xFFB8410F};
    liveBlueprintColors() = light ? kLightBlueprint : savedDark;
}

} // namespace veltrane
