// The strip of the last prints beside the ladder: one tick each at its row, longer for a
// larger print, fading with age.
#pragma once

#include "dom/DomFrameLayout.h"
#include "dom/DomPrintMemory.h"

#include <deque>

class QPainter;

namespace veltrane {

class DomRowGrid;

class DomPrintsStrip {
public:
    static constexpr float kWidth = 14;
    // The prints, oldest first, in the strip at the column's x against the grid's rows,
    // centred on its middle row (on `reference` while it has none).
    static void paint(QPainter& painter, const DomRowGrid& grid, const DomColumnSpan& column,
                      const std::deque<DomSignedPrint>& prints, double reference);
};

} // namespace veltrane
