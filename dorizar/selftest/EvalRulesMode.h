#pragma once

// VELTRANE_EVALGYMTEST: the funded-evaluation rules driven directly through scripted
// sessions, fills and marks: refusals, open and realised P&L, the trailing floor, the daily
// loss lock and the pass and end verdicts. The exit code is the failure count.

#include <cstdio>

namespace veltrane {

inline constexpr const char* kEvalGymTestSelector = "VELTRANE_EVALGYMTEST";

struct EvalAccountRules;

// The 50K preset the checks' figures are worked out for.
EvalAccountRules evalPreset50k();

int runEvalRulesChecks(std::FILE* out = stderr);
// The same checks against other rules: rules that are not the 50K preset's fail them.
int runEvalRulesChecks(const EvalAccountRules& preset, std::FILE* out = stderr);

} // namespace veltrane
