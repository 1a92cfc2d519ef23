// The ladder's flow column: its fill and frame over the rows, and in it the basket's legs
// while the basket view is on, else the seven flow gauges, stepped once a paint.
#pragma once

#include "dom/DomFlowGauges.h"
#include "dom/DomFrameLayout.h"
#include "dom/DomRowGrid.h"

#include <cstdint>
#include <deque>
#include <optional>

class QPainter;

namespace veltrane {

class DomBasketStrip;
class DomBookMemory;

class DomFlowColumn {
public:
    // How long after a step that moved them the legs are still easing.
    static constexpr int64_t kLegAnimateMs = 400;

    // What the column is drawn from: the rows it spans, the touch its price line sits on,
    // and the book's flows and recent prints the gauges read.
    struct Sources {
        const DomRowGrid& grid;
        double bid = 0;
        double ask = 0;
        const DomBookMemory& book;
        const std::deque<DomPrintSize>& prints;
    };

    // Paints `column` over the grid's rows; nothing for a column without width or rows. With
    // a basket its legs are stepped and drawn, and the moment their easing ends comes back
    // (0 once at rest); without one the gauges are stepped and drawn.
    static std::optional<int64_t> paint(QPainter& painter, const DomColumnSpan& column, const Sources& in,
                                        DomBasketStrip* basket, DomFlowGauges& gauges, int64_t nowMs);
};

} // namespace veltrane
