#include "services/LogClock.h"

#include <atomic>

namespace veltrane {
namespace {

std::chrono::system_clock::time_point systemNow() noexcept
{
    return std::chrono::system_clock::now();
}

constinit std::atomic<LogClock> gClock{&systemNow};

} // namespace

void setLogClock(LogClock clock) noexcept
{
    gClock.store(clock == nullptr ? &systemNow : clock, std::memory_order_relaxed);
}

std::chrono::system_clock::time_point logClockNow() noexcept
{
    return gClock.load(std::memory_order_relaxed)();
}

} // namespace veltrane
