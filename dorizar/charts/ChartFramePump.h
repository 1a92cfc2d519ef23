// The chart's frame pump: the timer that ticks at the screen's rate, whether a frame is owed
// (the state moved, or an animation runs), and the clocks of the checks a tick makes now and
// then: the live state, the minute's turn and the throttled frames of an animation.
#pragma once

#include <cstdint>

class QTimer;

namespace veltrane {

struct ChartFramePump {
    QTimer* timer = nullptr;
    // Stopped for good by a test that ticks the frames itself.
    bool timerStopped = false;
    int32_t interval = 16;
    bool dirty = true;
    bool animationRunning = false;
    int64_t currentMinute = 0;
    int64_t lastLiveCheckMs = 0;
    int64_t lastThrottledFrameMs = 0;
    // The window's screen changes adapt the interval once connected.
    bool screenHooked = false;
};

} // namespace veltrane
