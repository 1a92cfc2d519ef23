// The ladder's grid of rows: how many it shows, the price it is anchored at, the ticks it
// steps by, how far it is scrolled (whole ticks and the fraction of a row between them)
// and the rows themselves, row 0 at the top, with where the last frame laid them out.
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
    int visibleRows = 60;
    double anchorPrice = 0;
    // The catalogue's tick for the symbol, and the one the book itself steps by.
    double baseTick = 0.25;
    double bookTick = 0;
    int scrollTicks = 0;
    double scrollFrac = 0;
    std::vector<DomRow> rows;
    // The top of row 0 and a row's height, in widget pixels, as the last frame laid them out.
    float rowsTop = 0;
    float rowHeight = 0;
};

} // namespace veltrane
