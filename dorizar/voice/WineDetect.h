#pragma once

namespace veltrane {

// Whether the process runs under Wine or one of its derivatives (the Windows build asks
// ntdll for wine_get_version). A native Linux build never does. Lower areas that need the
// answer take it through a seam the start-up connects (GpuProbeSetup::underWine).
inline bool isRunningUnderWine()
{
    return false;
}

} // namespace veltrane
