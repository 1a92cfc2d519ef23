// The chart's frame pump: the timer that ticks at the screen's rate, whether a frame is owed
// (the state moved, or an animation runs), and the clocks of the checks a tick makes now and
// then: the live state, the minute's turn and the throttled frames of an animation.
#pragma once

#include <cstdint>

class QScreen;
class QTimer;

namespace veltrane {

// A timer stopped for good never starts again, whatever rate the screen reports; each check
// is due once per its period, counted from when it was last due.
class ChartFramePump {
public:
    static constexpr int64_t kLiveCheckMs = 1000;
    static constexpr int64_t kAnimationFrameMs = 16;

    // Ticks `timer` (owned by the chart) every `interval` ms from now on; the minute turns
    // from `nowMs`'s.
    void start(QTimer* timer, int32_t interval, int64_t nowMs);
    // The screen's rate changed: the timer restarts at `interval` unless it is the one it
    // runs at or the timer was stopped for good. True when it restarted.
    bool adaptInterval(int32_t interval);
    // As adaptInterval(), at a screen's refresh rate `hz` (0 for none: the default frame).
    bool adaptToRate(double hz);
    bool adaptToScreen(const QScreen* screen);
    // A test ticks the frames itself from now on.
    void stopForGood();
    int32_t interval() const { return interval_; }

    void markDirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    // The owed frame is taken by this tick.
    void takeDirty() { dirty_ = false; }
    void setAnimating(bool on) { animating_ = on; }
    bool animating() const { return animating_; }

    // Once a second: the live state, the history status and the running bar's clock.
    bool liveCheckDue(int64_t nowMs);
    // Once when the wall clock enters a new minute.
    bool minuteTurned(int64_t nowMs);
    // A frame of a drag or an animation within 16 ms of the last one waits for a later tick.
    bool throttles(int64_t nowMs);
    // True once: the window's screen changes are to be connected now.
    bool hookScreen();

private:
    QTimer* timer_ = nullptr;
    bool stopped_ = false;
    int32_t interval_ = 16;
    bool dirty_ = true;
    bool animating_ = false;
    int64_t currentMinute_ = 0;
    int64_t lastLiveCheckMs_ = 0;
    int64_t lastThrottledFrameMs_ = 0;
    bool screenHooked_ = false;
};

} // namespace veltrane
