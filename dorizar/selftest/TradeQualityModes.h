#pragma once

// Four headless modes over the journal's trade-quality analytics, on trades, bars, books
// and order logs built in memory: VELTRANE_PLANREPLAYTEST (a bracket replayed on minute
// bars), VELTRANE_FILLQUALITYTEST (fills graded on the recorded book, queue position),
// VELTRANE_EXITEFFTEST (how much of the best open profit was kept) and
// VELTRANE_LEVELSEXPECT (the expectancy of trades taken at chart levels).

#include <cstdio>

namespace veltrane {

// Each returns its failure count.
int runPlanReplayChecks(std::FILE* out = stderr);
int runFillQualityChecks(std::FILE* out = stderr);
int runExitEfficiencyChecks(std::FILE* out = stderr);
int runLevelExpectancyChecks(std::FILE* out = stderr);

} // namespace veltrane
