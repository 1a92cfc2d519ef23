// The colours the Corporate Blueprint panel draws its schematic with, process-wide so
// the look switch reaches every open blueprint at once.
#pragma once

#include <cstdint>

namespace veltrane {

struct CorporateBlueprintColors {
    uint32_t paper = 0xFF0A1A2F;
    uint32_t grid = 0xFF16304F;
    uint32_t ink = 0xFFCFE3FF;
    uint32_t inkMuted = 0xFF7FA3CC;
    uint32_t accent = 0xFFFF6B35;
};

// The colours in force (GUI thread).
const CorporateBlueprintColors& corporateBlueprintColors();

// True installs the light set; false writes back the set in force at the first call.
void corporateBlueprintPalette(bool light);

} // namespace veltrane
