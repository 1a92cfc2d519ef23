// The summary of one list of forward moves with their best and worst excursions.
#pragma once

#include <cstdint>
#include <limits>

namespace veltrane::studies {

struct MoveStats {
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    int32_t count = 0;
    double mean = kNaN;
    double median = kNaN;
    double ciLow = kNaN;
    double ciHigh = kNaN;
    double hitRate = kNaN;
    double hitLow = kNaN;
    double hitHigh = kNaN;
    double medianFavourable = kNaN;
    double medianAdverse = kNaN;
};

} // namespace veltrane::studies
