/*
 * Scans the high and low slots of a window of bars and keeps the last answer with its key, so
 * asking again with the same key skips the scan.
 */
#include "charts/ChartVisibleRange.h"

#include "charts/ChartWorkspaceBuild.h"

#include <algorithm>
#include <limits>

namespace veltrane {

PriceRange ChartVisibleRange::of(const ChartWorkspaceBuild& build, uint64_t first, int64_t count, bool secondary)
{
    if (valid_ && workspaceGeneration_ == build.generation() && first_ == first && count_ == count
        && secondary_ == secondary)
        return range_;
    const int highSlot = secondary ? chart_slot::kSecondaryHigh : chart_slot::kHigh;
    const int lowSlot = secondary ? chart_slot::kSecondaryLow : chart_slot::kLow;
    PriceRange range{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    const int64_t end = int64_t(first) + count;
    for (int64_t i = int64_t(first); i < end; ++i) {
        const auto bar = build.barAt(i);
        // The running value goes first in max and min, so a NaN slot compares false and leaves the
        // range as it was.
        range.high = std::max(range.high, bar[highSlot]);
        range.low = std::min(range.low, bar[lowSlot]);
    }
    workspaceGeneration_ = build.generation();
    first_ = first;
    count_ = count;
    secondary_ = secondary;
    valid_ = true;
    range_ = range;
    return range;
}

} // namespace veltrane
