// When the ladder last rebuilt its cached rows, which paces the next rebuild, and how many
// recentring jumps and rebuilds there were, which the load bench reads.
#pragma once

#include <cstdint>

namespace veltrane {

struct DomRebuildPacing {
    uint64_t recentres = 0;
    int64_t lastRebuildMs = 0;
    uint64_t rebuilds = 0;
};

} // namespace veltrane
