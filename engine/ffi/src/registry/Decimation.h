// Reducing a bar series to a fixed number of contiguous buckets for drawing.
#pragma once

#include "veltrane/bars.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace veltrane::ffi {

// How many bars decimating `barCount` bars to at most `maxPoints` gives.
constexpr std::size_t decimatedCount(std::size_t barCount, std::size_t maxPoints) noexcept {
    return std::min(barCount, maxPoints);
}

// Fills `out` (decimatedCount(bars.size(), N) bars) with the buckets of `bars`:
// time and open of the first bar, close of the last, strict high/low
// extremes, summed volume and aux quantities.
void decimateBars(std::span<const EngineBar> bars, std::span<EngineBar> out) noexcept;

}  // namespace veltrane::ffi
