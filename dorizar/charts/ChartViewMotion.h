// The chart's view in motion between frames: the kinetic scroll after a flung pan, the
// bar-spacing animation of a zoom.
#pragma once

namespace veltrane {

struct ChartViewMotion {
    // Steady-clock ms of the previous frame (0 before the first) and of the last frame
    // with a drag or animation running.
    double lastFrameMs = 0;
    double lastInteractionMs = 0;
    bool recentInteraction = false;
    bool kineticActive = false;
    double kineticVelocity = 0;
    bool spacingAnimActive = false;
    float spacingTarget = 0;
    float spacingAnchorX = 0;
    bool spacingAnchorLast = false;
};

} // namespace veltrane
