#pragma once

// The harness's own case sets of the rules that protect a position: how the paper engine
// arms a bracket, how it nets or hedges, and when a trailing stop may move. Each prints a
// line per check and a summary to `out`, and returns its failure count.

#include <QString>

#include <cstdio>
#include <functional>

namespace veltrane {

struct TrailGateInput;

int bracketSelfTest(std::FILE* out = stderr);
int hedgeModeSelfTest(std::FILE* out = stderr);
int trailGateSelfTest(std::FILE* out = stderr);
// The trail gate's cases on another gate (trailGateReason's signature): one that lets a
// refused trail through fails the case of that refusal.
using TrailGate = std::function<QString(const TrailGateInput&)>;
int trailGateSelfTest(const TrailGate& trailGateReason, std::FILE* out = stderr);

} // namespace veltrane
