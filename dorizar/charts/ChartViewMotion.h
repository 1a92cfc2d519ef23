// The chart's frame clock: when the previous frame ran and whether a drag or animation
// ran lately.
#pragma once

namespace veltrane {

struct ChartViewMotion {
    // Steady-clock ms of the previous frame (0 before the first) and of the last frame
    // with a drag or animation running.
    double lastFrameMs = 0;
    double lastInteractionMs = 0;
    bool recentInteraction = false;
};

} // namespace veltrane
