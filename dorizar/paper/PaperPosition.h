#pragma once

#include <cstdint>

namespace veltrane {

// One paper position, copied whole into the chart and the ladder.
struct PaperPosition {
    int qty = 0;        // above 0 long, below 0 short, 0 flat
    double avg = 0.0;   // average price
    double last = 0.0;  // price of the last fill
    int64_t timeMs = 0; // time of the last fill
    double extra = 0.0;
    // Price points times contracts, summed over the book's life.
    double realizedPnl = 0.0;

    bool operator==(const PaperPosition&) const = default;
};

} // namespace veltrane
