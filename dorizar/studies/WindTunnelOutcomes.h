// Where a tested study line fires, what price did 5, 15 and 60 bars after each firing
// against what every bar did, the verdict, and the look-ahead check.
#pragma once

#include "studies/FiringCondition.h"
#include "studies/MoveStats.h"
#include "studies/WindTunnelSeries.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace veltrane::studies {

// The entries count bars after a firing. FiringRow's move5, move15 and move60 name the same three
// numbers, and the MoveStats arrays in WindTunnelOutcomes are sized 3 by hand, so a horizon added
// here has to be carried into both structs.
inline constexpr std::array<int, 3> kWindTunnelHorizons = {5, 15, 60};

// The moves start as NaN rather than 0, so a move that was never filled in cannot be mistaken for
// a price that stood still.
struct FiringRow {
    uint64_t barIndex = 0;
    int64_t closeTime = 0;
    double close = 0;
    double move5 = MoveStats::kNaN;
    double move15 = MoveStats::kNaN;
    double move60 = MoveStats::kNaN;
};

struct WindTunnelOutcomes {
    uint64_t firstTested = 0;
    uint64_t barsTested = 0;
    uint64_t splitBars = 0;
    std::vector<FiringRow> rows{};
    std::array<MoveStats, 3> firings{};
    std::array<MoveStats, 3> allBars{};
    // Counts start at 0 while the hourly means below start as NaN: an hour without data reads as
    // "no mean", not as a mean move of zero.
    std::array<int32_t, 24> hourCount{};
    std::array<double, 24> hourMean15 = [] {
        std::array<double, 24> a{};
        a.fill(MoveStats::kNaN);
        return a;
    }();
    std::vector<double> curve15{};
};

enum WindTunnelVerdictCode : int32_t { TooFew = 0, Beats = 1, Worse = 2, Noise = 3 };

using WindTunnelHourOf = std::function<int32_t(int64_t closeTime)>;

bool firingConditionHolds(const std::vector<double>& values, const std::vector<double>& secondValues,
                          const std::vector<Bar>& bars, size_t index, const FiringCondition& condition);
// The self-tests' name for the firing test at one bar.
inline bool windTunnelFiresAt(const std::vector<double>& values, const std::vector<double>& secondValues,
                              const std::vector<Bar>& bars, size_t index, const FiringCondition& condition)
{
    return firingConditionHolds(values, secondValues, bars, index, condition);
}
std::vector<uint64_t> windTunnelFindFirings(const WindTunnelSeries& series, const std::vector<Bar>& bars,
                                            const FiringCondition& condition, int64_t lead);
// The default hourOf is an empty std::function, and calling one throws std::bad_function_call, so
// it has to be tested before use.
WindTunnelOutcomes windTunnelMeasureOutcomes(const std::vector<Bar>& bars, const std::vector<uint64_t>& firings,
                                             bool isLong, int32_t barSeconds, int64_t lead,
                                             const WindTunnelHourOf& hourOf = {});
MoveStats summarizeMoves(const std::vector<double>& moves, const std::vector<double>& favourable,
                         const std::vector<double>& adverse);
// Taken by value, so reordering the numbers to find the middle leaves the caller's vector as it
// was.
double medianOf(std::vector<double> values);
std::pair<double, double> wilsonInterval95(int64_t hits, int64_t count);
int32_t windTunnelVerdict(const MoveStats& firings, const MoveStats& allBars);
bool nearlyEqual(double a, double b);
std::pair<int32_t, int32_t> windTunnelRepaintCheck(const WindTunnelJob& job, const std::vector<Bar>& bars,
                                                   const WindTunnelSeries& series,
                                                   const std::vector<uint64_t>& firings, int32_t samples,
                                                   const std::atomic<bool>* cancel);

} // namespace veltrane::studies
