// What the ladder's row cells are drawn against, worked out for each frame: the frame's
// scales, the visible profile's point of control, the last five seconds' prints by price
// and the scratch the scales' quantiles are taken over.
#pragma once

#include <cstdint>
#include <vector>

namespace veltrane {

// The statistics of one frame that the row cells are drawn against.
struct DomFrameScales {
    int peakMax = 1;
    double volMax = 1;
    double reconMax = 0;
    double reconScale = 0;
    double bidScale = 1;
    double askScale = 1;
    int decimals = 2;
    bool is32nds = false;
    int64_t now = 0;
    double flowScale = 1;
    double markScale = 1;
    double printsScale = 1;
    int firstBidRow = -1;
    int lastAskRow = -1;
    bool spreadShown = false;
    int curRow = -1;
    double curRowPrice = 0;
    int64_t curRowKey = -1;
    int64_t lastTradeKey = -1;
    double deltaScale = 1;
};

// Buy and sell printed at one price in the last five seconds.
struct DomRecentPrints {
    int64_t key = 0;
    double buy = 0;
    double sell = 0;
};

struct DomRowScales {
    DomFrameScales frame;
    double visiblePoc = 0;
    // Sorted by price key.
    std::vector<DomRecentPrints> prints5s;
    std::vector<double> quantileScratch;
};

} // namespace veltrane
