// Progress curves of short reveal animations. Pure.
#pragma once

#include <algorithm>

namespace veltrane {

// Fast start, gentle landing: 1 - (1 - t)^3 with t clamped to [0, 1].
inline double easeOutCubic(double t)
{
    const double rest = 1.0 - std::clamp(t, 0.0, 1.0);
    return 1.0 - rest * rest * rest;
}

} // namespace veltrane
