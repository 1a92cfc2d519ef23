// What the ladder's pacing tick reads besides the surface's clock: a frame owed soon (a
// change the next tick paints at the fast rate), the end of a basket leg's animation that
// keeps frames coming, and the frames painted so far, which probes count.
#pragma once

#include <cstdint>

namespace veltrane {

struct DomFramePump {
    bool repaintSoon = false;
    int64_t animateUntilMs = 0;
    uint64_t paints = 0;
};

} // namespace veltrane
