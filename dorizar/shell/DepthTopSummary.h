// The top of a symbol's newest depth book, summed per side: what the trade-entry
// context reads of the book.
#pragma once

#include <cstdint>

namespace veltrane {

struct DepthTopSummary {
    static constexpr int kMaxLevels = 10;  // levels summed per side, best first

    int64_t receivedMs = 0;  // when the book was taken, ms since the epoch
    double bidTopN = 0.0;    // sizes of the best (at most ten) bid levels
    double askTopN = 0.0;
    double bestBid = 0.0;
    double bestAsk = 0.0;
    int levels = 0;  // the smaller of the two level counts summed, 0..10
};

} // namespace veltrane
