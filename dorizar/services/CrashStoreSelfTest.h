#pragma once

// Proves on the user's own machine and build that crash reporting is safe to ship:
// redaction, the log ring, the dump store's retention and throttle, and that a dump of
// this process carries no secret from its memory. Start-up runs it instead of the
// terminal when VELTRANE_CRASHSTORE_SELFTEST is set, before the crash logger exists.

#include <QString>

#include <cstdio>

namespace veltrane {

inline constexpr char kCrashStoreSelfTestVariable[] = "VELTRANE_CRASHSTORE_SELFTEST";

// The scratch folder start-up hands the self-test.
QString crashStoreSelfTestFolder();

// Runs every case in `scratchFolder`, prints one line per case and a summary to `out`
// (standard error at start-up), and returns the number of failed cases. Empties the log
// ring, so it must run before installCrashLogger; after it, it fails at once.
int crashStoreSelfTest(const QString& scratchFolder, std::FILE* out = stderr);

} // namespace veltrane
