#pragma once

#include <chrono>

namespace veltrane {

// The wall clock of the log file's stamps and the log ring's records. Tests pin it;
// the default is the system clock.
using LogClock = std::chrono::system_clock::time_point (*)() noexcept;

// nullptr restores the system clock.
void setLogClock(LogClock clock) noexcept;

std::chrono::system_clock::time_point logClockNow() noexcept;

} // namespace veltrane
