#pragma once

// The harness's own case sets of the rules that protect a position: how the paper engine
// arms a bracket, how it nets or hedges, and when a trailing stop may move. Each prints a
// line per check and a summary to `out`, and returns its failure count.

#include <cstdio>

namespace veltrane {

int bracketSelfTest(std::FILE* out = stderr);
int hedgeModeSelfTest(std::FILE* out = stderr);
int trailGateSelfTest(std::FILE* out = stderr);

} // namespace veltrane
