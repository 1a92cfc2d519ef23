/*
 * Runs the frame timer until it is stopped for good and answers periodic checks that use
 * themselves up: the call that finds one due stores its time, so a second call at that time finds
 * it not due.
 */
#include "charts/ChartFramePump.h"

#include "charts/ChartFramePacer.h"

#include <QScreen>
#include <QTimer>

namespace veltrane {

namespace {

constexpr int64_t kMinuteMs = 60'000;

} // namespace

void ChartFramePump::start(QTimer* timer, int32_t interval, int64_t nowMs)
{
    timer_ = timer;
    interval_ = interval;
    currentMinute_ = nowMs / kMinuteMs;
    if (timer_ != nullptr && !stopped_)
        timer_->start(interval);
}

bool ChartFramePump::adaptInterval(int32_t interval)
{
    if (timer_ == nullptr || stopped_ || interval == interval_)
        return false;
    interval_ = interval;
    timer_->start(interval);
    return true;
}

bool ChartFramePump::adaptToRate(double hz)
{
    return adaptInterval(ChartFramePacer::intervalForRate(hz));
}

bool ChartFramePump::adaptToScreen(const QScreen* screen)
{
    return adaptToRate(screen != nullptr ? screen->refreshRate() : 0.0);
}

void ChartFramePump::stopForGood()
{
    // Set even without a timer, so a later start() stores the timer but doesn't run it.
    stopped_ = true;
    if (timer_ != nullptr)
        timer_->stop();
}

bool ChartFramePump::liveCheckDue(int64_t nowMs)
{
    if (nowMs - lastLiveCheckMs_ < kLiveCheckMs)
        return false;
    lastLiveCheckMs_ = nowMs;
    return true;
}

bool ChartFramePump::minuteTurned(int64_t nowMs)
{
    // 119,999 is in minute 1 and 120,000 in minute 2; a clock set back a minute counts too.
    if (nowMs / kMinuteMs == currentMinute_)
        return false;
    currentMinute_ = nowMs / kMinuteMs;
    return true;
}

bool ChartFramePump::throttles(int64_t nowMs)
{
    // A refused frame leaves the clock alone: after one at 1000, 1010 waits and 1016 passes.
    if (nowMs - lastThrottledFrameMs_ < kAnimationFrameMs)
        return true;
    lastThrottledFrameMs_ = nowMs;
    return false;
}

bool ChartFramePump::hookScreen()
{
    if (screenHooked_)
        return false;
    screenHooked_ = true;
    return true;
}

} // namespace veltrane
