// When the ladder's anchor last followed the price (a step may be none) and when it last
// rebuilt its cached rows, which pace the next step and rebuild, and how many recentring
// jumps and rebuilds there were, which the load bench reads.
#pragma once

#include <cstdint>

namespace veltrane {

struct DomRebuildPacing {
    int64_t lastFollowMs = 0;
    uint64_t recentres = 0;
    int64_t lastRebuildMs = 0;
    uint64_t rebuilds = 0;
};

} // namespace veltrane
