// One row of the ladder as the book fills it.
#pragma once

#include <cstdint>

namespace veltrane {

// One ladder row; index 0 is the top (highest price).
struct DomRow {
    double price = 0;
    uint32_t bidSize = 0;
    uint32_t askSize = 0;
    uint32_t bidPeak = 0;
    uint32_t askPeak = 0;
    uint32_t bidAdded = 0;
    uint32_t askAdded = 0;
    int32_t bidChange = 0; // -999..999
    int32_t askChange = 0;

    friend bool operator==(const DomRow&, const DomRow&) = default;
};

} // namespace veltrane
