#pragma once

#include <fmt/format.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <string_view>

namespace veltrane {

// Any other value is accepted too and written with the tag "?????".
enum class LogLevel : int { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Crit = 5 };

// dorizar.log moves aside before a line would take it past this size.
inline constexpr int64_t kLogRotationBytes = 10 * 1024 * 1024;
inline constexpr int kLogRotatedFiles = 5;

// Opens logs/dorizar.log under the local application-data folder for appending and
// reads the minimum level from VELTRANE_LOG_LEVEL. Failures leave the logger closed.
void initLogging();

// Writes the lines still queued and the closing line, then closes the file; later
// messages are dropped.
void shutdownLogging();

// Returns once every line accepted before the call is in the file: lines are queued by
// the caller and written by the log's own thread. At a normal exit this runs by itself.
void flushLogging();

// The sink. Any thread, any time; dropped unless the logger is open and the level is
// at or above the minimum. Accepted messages go to the log ring and, redacted, in the
// order accepted, to the file by the log's writer thread.
void logMessage(LogLevel level, std::string_view text);
// For the crash handlers: waits at most about 200 ms for the log's lock, then writes anyway.
void logCrashMessage(LogLevel level, std::string_view text);

LogLevel logLevelFromEnv();

// The full path of dorizar.log; creates its folder.
QString logFilePath();

namespace log_detail {
extern std::atomic<bool> loggerOpen;
extern std::atomic<int> minLevel;

inline bool accepts(LogLevel level) noexcept
{
    return static_cast<int>(level) >= minLevel.load(std::memory_order_relaxed)
        && loggerOpen.load(std::memory_order_relaxed);
}

void logFormatArgs(LogLevel level, fmt::string_view format, fmt::format_args args) noexcept;
} // namespace log_detail

// The front end: "{}" fields as in std::format. Nothing is formatted unless the
// message would be written. Never throws.
template <typename... Args>
void logFormat(LogLevel level, fmt::format_string<Args...> format, Args&&... args) noexcept
{
    if (!log_detail::accepts(level))
        return;
    log_detail::logFormatArgs(level, format, fmt::make_format_args(args...));
}

} // namespace veltrane
