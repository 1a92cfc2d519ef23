#pragma once

// VELTRANE_CHARTPOLLTEST: when a live chart asks the backend for fresh bars, held with
// fixed instants. One "chartpoll:" line per check, then "CHARTPOLLTEST fails=%d".

#include "charts/ChartCanvasV3.h"

#include <cstdint>
#include <cstdio>
#include <functional>

namespace veltrane {

using ChartPollRule = std::function<bool(int64_t nowMs, int64_t barMs, int64_t lastPollMs, int64_t lastPollBar,
                                         int32_t tradesSincePoll)>;

// Returns the failure count. The rule is the chart's own unless a test hands in another.
int runChartPollChecks(std::FILE* out, const ChartPollRule& rule = chartPollDue);

} // namespace veltrane
