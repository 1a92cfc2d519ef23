// What live prints and books leave on a chart between two history loads: the forming bar,
// the last price, the recent prints and the depth-heat memory with its cached layer.
#pragma once

#include "charts/ChartLiveBar.h"
#include "charts/ChartPrintRing.h"
#include "charts/DepthHeatStore.h"

#include <QImage>
#include <QPicture>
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

    DepthHeatStore heatStore;
    uint64_t heatGeneration = 0;
    int64_t lastHeatRepaintMs = 0;
    QImage cachedHeatImage;
    QPicture cachedHeatPicture;
};

} // namespace veltrane
