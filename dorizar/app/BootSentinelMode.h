#pragma once

// VELTRANE_BOOTSENTINELTEST: the boot sentinel walked through a crash, a second crash and
// a clean boot, every "boot" a new settings object on one INI file of the mode's own, in a
// private scratch folder. Exit code: the failure count.

#include <QString>

#include <cstdio>

namespace veltrane {

inline constexpr char kBootSentinelSelector[] = "VELTRANE_BOOTSENTINELTEST";
inline constexpr char kBootSentinelTestFile[] = "veltrane-bootsentinel-test.ini";

// The walk on the INI file at `path` (removed before and after).
int runBootSentinelChecks(const QString& path, std::FILE* out = stderr);

int runBootSentinelMode(std::FILE* out = stderr);

} // namespace veltrane
