// What live prints leave on a chart between two history loads: the forming bar, the last
// price and the recent prints.
#pragma once

#include "charts/ChartLiveBar.h"
#include "charts/ChartPrintRing.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace veltrane {

struct ChartLiveFeed {
    double lastPrice = 0.0;
    // Each instrument the prints came in, and whether it is this chart's; forgotten with the
    // chart's symbol.
    std::vector<std::pair<QString, bool>> printSymbolMatches;
    ChartLiveBar liveBar;
    // Read and reset by the history poll.
    int32_t printsSincePoll = 0;
    ChartPrintRing recentPrints;
};

} // namespace veltrane
