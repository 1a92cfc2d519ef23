// The Session Stats box of a chart: the figures it states, the key they were computed for
// and the painted patch the box is copied from while nothing it shows has changed.
#pragma once

#include "ui/PaintedPatch.h"

#include <cstdint>

namespace veltrane {

// -1 for a value the box cannot state.
struct ChartSessionBarStats {
    double rvolPercent = -1;
    double avgRangeTicks = -1;
    double volatilityPercent = -1;
};

struct ChartSessionStatsBox {
    ChartSessionBarStats stats;
    uint64_t key = 0;
    PaintedPatch patch;
};

} // namespace veltrane
