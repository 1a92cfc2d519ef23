#pragma once

#include <cstdint>

namespace veltrane {

// The net paper position of one symbol. Profit is in price units times contracts.
struct PaperPosition {
    int qty = 0;        // above 0 long, below 0 short, 0 flat
    double avg = 0.0;   // average entry of the open contracts; 0 when flat
    double last = 0.0;  // last print or fill seen; 0 while none
    int64_t lastMs = 0; // time of that print or fill; 0 while none
    double realized = 0.0;

    bool operator==(const PaperPosition&) const = default;
};

} // namespace veltrane
