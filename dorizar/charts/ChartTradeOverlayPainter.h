// The journal trade picked for "Show on Chart": the band between its best and worst
// excursion over its life, a triangle per fill at its exact time inside its bar (filled
// for the entries, outlined for the exits) and its result over the entry.
#pragma once

#include "charts/ChartOwnerInputs.h"
#include "charts/ChartViewport.h"
#include "ui/ChartTheme.h"

#include <cstdint>
#include <functional>

class QPainter;

namespace veltrane {

class ChartTradeOverlayPainter {
public:
    // What a paint needs of the chart: where a time sits inside its bar (NaN outside the
    // bars in view), the price mapping, the plot and the colours.
    struct Frame {
        std::function<float(int64_t ms)> timeToX;
        const ChartViewport& viewport;
        const ChartPlotGeometry& plot;
        const ChartTheme& theme;
    };
    // Nothing for a trade not shown or a plot too small; a fill without a place or a finite
    // price is left out, and a fill beyond the plot is drawn at its edge.
    static void paint(QPainter& painter, const ChartTradeOverlay& trade, const Frame& frame);
};

} // namespace veltrane
