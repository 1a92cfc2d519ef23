#pragma once

// The "crashdumps" folder beside the crash reports. Linux has no minidump, so each
// fatal-signal report leaves a copy of its text there instead; the store keeps the
// same retention and crash-loop throttle that bound the folder.

#include "services/CrashText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

struct DumpFileEntry {
    std::string name; // file name without folder
    uint64_t sizeBytes = 0;
    uint64_t lastWriteTime = 0; // 100-nanosecond units since 1601-01-01 UTC
};

// A value of 0 or below switches that rule off.
struct DumpRetention {
    int64_t maxTotalBytes = 0;
    int32_t maxAgeDays = 0;
    int32_t maxCount = 0;
};

// Applied at start-up and before every dump.
inline constexpr DumpRetention kStandardDumpRetention{209'715'200, 30, 12};
inline constexpr uint64_t kDumpCapBytes = 67'108'864;
inline constexpr int kDumpsPerHourCap = 5;

// The folder's regular "crash-*.dmp" files, newest first; for equal times the greater
// name first. An empty path or an unreadable folder gives an empty list.
std::vector<DumpFileEntry> listDumps(std::string_view folder);

// Removes dumps past the age, count and total-size limits (the newest always stays).
// Returns the deletions attempted, whether or not the file system accepted them.
int pruneDumpStore(std::string_view folder, const DumpRetention& retention);

// Dumps written within the last hour.
int dumpsInLastHour(std::string_view folder);

// Copies the report's text so far into a new dump of the store and writes exactly one
// "minidump: " line into the report saying what happened. Does nothing without a report.
void writeMinidump(const CrashReportFile& report, std::string_view folder);

} // namespace veltrane
