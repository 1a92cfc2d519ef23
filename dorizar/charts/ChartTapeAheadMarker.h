// The marker a chart whose feed runs ahead of its bars draws at the last trade: a dashed box
// at the price axis and "TAPE AHEAD - SYNCING BARS" beside it, until the bars catch up.
#pragma once

class QPainter;

namespace veltrane {

struct ChartTheme;
struct ChartViewport;

class ChartTapeAheadMarker {
public:
    // Nothing for no last price, no plot, or a price outside the range shown (low, high).
    static void paint(QPainter& painter, const ChartViewport& viewport, float plotRight, double lastPrice, double low,
                      double high, const ChartTheme& theme);
};

} // namespace veltrane
