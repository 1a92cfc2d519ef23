#pragma once

// VELTRANE_EVALGYMTEST: the funded-evaluation rules driven directly through scripted
// sessions, fills and marks: refusals, open and realised P&L, the trailing floor, the daily
// loss lock and the pass and end verdicts. The exit code is the failure count.

#include <cstdio>

namespace veltrane {

inline constexpr const char* kEvalGymTestSelector = "VELTRANE_EVALGYMTEST";

int runEvalRulesChecks(std::FILE* out = stderr);

} // namespace veltrane
