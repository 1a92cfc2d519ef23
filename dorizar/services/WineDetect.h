#pragma once

namespace veltrane {

// A native Linux build never runs under Wine.
inline bool isRunningUnderWine()
{
    return false;
}

} // namespace veltrane
