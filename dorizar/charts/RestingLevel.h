// A price level resting in the order book right now, with the largest size it showed in
// its current resting episode; taken from the chart's depth heat memory.
#pragma once

#include <cstdint>

namespace veltrane {

struct RestingLevel {
    double price = 0;
    uint32_t size = 0;
};

} // namespace veltrane
