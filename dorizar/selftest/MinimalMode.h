#pragma once

// VELTRANE_MINIMALTEST: minimal mode silences the boot theatre and the market squawk
// without rewriting the user's own switches, and leaving it brings them back. Runs on a
// throw-away settings store. Exit code: the failure count.

#include <cstdio>

class QCoreApplication;

namespace veltrane {

inline constexpr char kMinimalTestSelector[] = "VELTRANE_MINIMALTEST";

int runMinimalTestMode(QCoreApplication* app, std::FILE* out = stderr);

} // namespace veltrane
