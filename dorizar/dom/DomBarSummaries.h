// A footprint bar or renko brick told in a few numbers, as the probes and the self-test
// compare them: its time, its buy and sell summed over its levels, its level count, point
// of control, largest level and range, and whether a brick is still forming.
#pragma once

#include "dom/DomPrintMemory.h"

#include <cstdint>
#include <vector>

namespace veltrane {

struct FootprintBarSummary {
    int64_t timeKey = 0;
    double buy = 0;
    double sell = 0;
    int levels = 0;
    int64_t pocKey = 0;
    double maxLevelVolume = 0;
    double high = 0;
    double low = 0;
    bool flag = false;
};

// One summary per bar, in order; `keepFlags` carries each bar's flag (a brick still forming), else
// every flag reads false.
std::vector<FootprintBarSummary> summarizeFootprintBars(const std::vector<FootprintBar>& bars, bool keepFlags);

} // namespace veltrane
