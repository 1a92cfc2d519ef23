// The ladder's footer line: the visible book's resting bid and ask totals, their shares,
// and the bar that splits at the bid's share.
#pragma once

#include "dom/DomRow.h"

#include <cstdint>
#include <vector>

class QPainter;

namespace veltrane {

class LadderTextImages;

struct DomBookTotals {
    uint64_t bids = 0;
    uint64_t asks = 0;
    // The bids' share of both in percent; an even 50 with neither.
    double bidShare = 50;
};

class DomBookTotalsLine {
public:
    // The sums of the rows' bid and ask peaks.
    static DomBookTotals of(const std::vector<DomRow>& rows);
    // "BID n · s%", "s% · ASK n" and, with room for it, the ratio bar, along the frame's
    // bottom.
    static void paint(QPainter& painter, const std::vector<DomRow>& rows, int surfaceWidth, int surfaceHeight,
                      LadderTextImages& textImages);
};

} // namespace veltrane
