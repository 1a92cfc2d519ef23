// The depth-heat layer's road to the screen: the key it was recorded for, what the pool is
// building and what is shown, and the builds in flight.
#pragma once

#include <cstdint>

namespace veltrane {

class ChartHeatLayerBuilds;

struct ChartHeatLayerState {
    uint64_t key = 0;
    uint64_t requestedViewKey = 0;
    uint64_t shownViewKey = 0;
    uint64_t installed = 0;
    ChartHeatLayerBuilds* builds = nullptr;
};

} // namespace veltrane
