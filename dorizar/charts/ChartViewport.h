// The arithmetic every chart layer shares: bars to x, prices to y and back, the zoom
// and scroll rules of the view, nice axis steps and label placement. All pure, all on
// values the caller owns.
#pragma once

#include <QList>

#include <cstdint>

namespace veltrane {

// The chart's frame around the plot, in logical pixels: the left margin, the price axis
// on the right and the time axis at the bottom.
inline constexpr int kChartPlotLeft = 8;
inline constexpr int kChartPriceAxisWidth = 64;
inline constexpr int kChartTimeAxisHeight = 22;

// Log scales floor prices here, so zero and negative prices still map to a finite y.
inline constexpr double kChartMinLogPrice = 1e-12;

// The chart's horizontal view: the first bar, the fractional scroll (0 <= f < 1), the
// visible bars and the bar spacing override (0 or less: plot width / visible bars).
struct ChartViewState {
    uint64_t firstBar = 0;
    double fraction = 0;
    int64_t barCount = 120;
    float barSpacing = 0;
};

// Where the candle plot sits; scaleMode 0 linear, 1 logarithmic, 2 percent, 3 indexed.
struct ChartPlotGeometry {
    float left = 0, top = 0, width = 0, height = 0;
    int32_t scaleMode = 0;
    bool inverted = false;
};

// One frame's mapping between bars and x and between prices and y.
struct ChartViewport {
    float left = 0;
    float top = 0;
    float height = 0;
    float priceTop = 0;
    float barWidth = 0;
    double firstBar = 0;
    float priceRange = 1e-9f;
    bool logScale = false;
    bool inverted = false;
    double logHigh = 0;
    double logRange = 1.0;

    // x of the bar's centre.
    float barToX(uint64_t index) const;
    uint64_t xToBar(float x) const;
    float priceToY(double price) const;
    double yToPrice(float y) const;
};

ChartViewport makeViewport(const ChartViewState& view, const ChartPlotGeometry& plot, double low, double high);

// Pixels per bar: the override when positive, else plot width / visible bars.
float barWidthOf(const ChartViewState& view, float plotWidth);
// Keeps a bar between the width that fits every bar plus 24 empty slots and 64 pixels.
float clampBarWidth(float requested, float plotWidth, int64_t barCount);
// Turns the automatic layout into an explicit one showing the newest bars.
void pinAutoLayout(ChartViewState& view, int64_t barCount, float plotWidth);

// Zoom to a new bar width (or by a factor of the current one) keeping the bar under
// anchorX where it is.
void zoomView(ChartViewState& view, float requestedWidth, float anchorX, float plotLeft, float plotWidth,
              int64_t barCount);
void zoomViewBy(ChartViewState& view, float factor, float anchorX, float plotLeft, float plotWidth,
                int64_t barCount);

// Positions are in bars; the view may run at most 24 empty slots, and never more than
// three quarters of a screen, past the newest bar.
void scrollViewBy(ChartViewState& view, double deltaBars, int64_t barCount);
void scrollViewTo(ChartViewState& view, double position, int64_t barCount);

// A 1, 2, 2.5, 5 or 10 multiple of a power of ten, in whole ticks when a tick is given.
double niceAxisStep(double rough, double tick);

// Moves y by the gap (down for direction >= 0, up otherwise) until it keeps the gap to
// every placed label, at most 16 moves; appends the result to placed.
float placeLabelAvoidingOverlap(QList<float>& placed, float y, int direction, float minGap);

// 1 - e^(-elapsed / timeConstant); 1 unless both are positive.
double easingFactor(double elapsed, double timeConstant);

double positionPnl(int32_t quantity, double averagePrice, double markPrice);

} // namespace veltrane
