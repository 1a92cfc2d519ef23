// The ladder's grid of rows: the price it is anchored at, the book's tick, how far it is
// scrolled (whole ticks and the fraction of a row between them) and the rows themselves,
// row 0 at the top.
#pragma once

#include <cstdint>
#include <vector>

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

struct DomRowGrid {
    double anchorPrice = 0;
    double bookTick = 0;
    int scrollTicks = 0;
    double scrollFrac = 0;
    std::vector<DomRow> rows;
};

} // namespace veltrane
