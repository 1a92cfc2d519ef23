// The ladder's per-price memories of the book: the peak and previous sizes of each side,
// the pulled liquidity, the liquidity gauges and the resting-depth profile.
#pragma once

#include <QHash>

#include <cstdint>
#include <deque>

namespace veltrane {

using DomSizeMap = QHash<int64_t, int>; // price key → size

struct DomPullEvent {
    double price = 0;
    double size = 0;
    bool isBid = false;
    int64_t timeMs = 0;
};

struct DomBookMemory {
    DomSizeMap bidPeakSizes;
    DomSizeMap askPeakSizes;
    DomSizeMap prevBidSizes;
    DomSizeMap prevAskSizes;
    std::deque<DomPullEvent> pullEvents; // newest first, at most 200
    double liquidityFlow15 = 0;
    double liquidityFlow20 = 0;
    double liquidityFlow100 = 0;
    double liquidityFlowScale = 1;
    DomSizeMap depthProfileBids;
    DomSizeMap depthProfileAsks;
    uint64_t depthProfileVersion = 0;
};

} // namespace veltrane
