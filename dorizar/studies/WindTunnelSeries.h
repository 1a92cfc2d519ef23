// The tested study line computed over months of recorded bars, in chunks with a warm-up
// lead so a run shows progress and stops between chunks; and the two bar transformations a
// run may need (outlier removal, Heikin-Ashi).
#pragma once

#include "studies/WindTunnelJob.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace veltrane::studies {

struct WindTunnelSeries {
    std::vector<double> values{};
    std::vector<double> secondValues{};
    std::vector<std::string> lineNames{};
    std::string message{}; // empty on success
};

inline constexpr int64_t kWindTunnelChunkBars = 10000;
inline constexpr int64_t kWindTunnelMaxLead = 2000;

// min(n / 5, 2000): the bars each chunk recomputes before its start.
int64_t windTunnelLead(int64_t barCount);

using WindTunnelProgress = std::function<void(int32_t done, int32_t total)>;

WindTunnelSeries windTunnelComputeSeries(const WindTunnelJob& job, const std::vector<Bar>& bars,
                                         const std::atomic<bool>* cancel, const WindTunnelProgress& progress = {});
bool windTunnelComputeChunk(const WindTunnelJob& job, const std::vector<Bar>& bars, int64_t from, int64_t to,
                            std::vector<double>& values, std::vector<double>* secondValues,
                            std::vector<std::string>& lineNames, std::string& message);
bool extractStudyLine(int32_t index, int64_t count, const std::vector<Subgraph>& lines, std::vector<double>& out);

int64_t dropPriceOutliers(std::vector<Bar>& bars, double fraction);
std::vector<Bar> toHeikinAshi(const std::vector<Bar>& bars);

} // namespace veltrane::studies
