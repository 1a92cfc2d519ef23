#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace veltrane {

// The resident set of this process in bytes (the working set the overlay shows);
// 0 when it cannot be read.
uint64_t processWorkingSetBytes();

// The "VmRSS:" line of a /proc/<pid>/status text in bytes; none when absent or unreadable.
std::optional<uint64_t> parseVmRssBytes(const QByteArray& statusText);

} // namespace veltrane
