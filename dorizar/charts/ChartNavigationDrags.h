// The steps of the chart's navigation drags between the gesture state and the scales: the
// pan scrolls the time scale (and, once engaged, holds a panned price range), the price
// axis stretches the price scale, the time axis the bar spacing.
#pragma once

#include "charts/ChartGestureState.h"
#include "charts/ChartPriceScale.h"
#include "charts/ChartTimeScale.h"
#include "charts/ChartViewport.h"

#include <cstdint>

namespace veltrane {

// A move steps only the drag that runs: the scales stay as they are for any other.
class ChartNavigationDrags {
public:
    ChartNavigationDrags(ChartGestureState& gesture, ChartTimeScale& time, ChartPriceScale& price);

    // Each begin pins an automatic layout to the bars on screen; false while another drag
    // runs.
    bool beginPan(int x, int y, int64_t bars, float plotWidth);
    void movePan(int x, int y, int64_t bars, float plotWidth, const ChartPlotGeometry& plot, double nowMs);
    bool beginPriceAxisDrag(int y);
    void movePriceAxisDrag(int y, bool logScale);
    bool beginTimeAxisDrag(int x, int64_t bars, float plotWidth);
    // The plot's right edge is the anchor, so the newest bars stay put.
    void moveTimeAxisDrag(int x, int64_t bars, int plotWidth);

private:
    ChartGestureState& gesture_;
    ChartTimeScale& time_;
    ChartPriceScale& price_;
};

} // namespace veltrane
