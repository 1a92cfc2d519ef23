// The steps of the chart's navigation drags between the gesture state and the scales: the
// pan scrolls the time scale (and, once engaged, holds a panned price range), the price
// axis stretches the price scale, the time axis the bar spacing, a pane divider the study
// panes' weights; and the wheel's zoom steps.
#pragma once

#include "charts/ChartDrawingGesture.h"
#include "charts/ChartFrameLayout.h"
#include "charts/ChartGestureState.h"
#include "charts/ChartPaneWeights.h"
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
    // Ends the pan: a click (the pointer stayed within 5 px of the press) puts back the
    // price range the press saw. The kinetic scroll it leaves (bars/s, 0 for none).
    double endPan(int x, int y, double nowMs);
    bool beginPriceAxisDrag(int y);
    void movePriceAxisDrag(int y, bool logScale);
    bool beginTimeAxisDrag(int x, int64_t bars, float plotWidth);
    // The plot's right edge is the anchor, so the newest bars stay put.
    void moveTimeAxisDrag(int x, int64_t bars, int plotWidth);
    // Divider `index` of the laid-out panes, with the weights the panes hold at the press.
    bool beginDividerDrag(int index, int y, const StudyPaneLayout& panes, const ChartPaneWeights& weights);
    // Writes the weights for the pointer at y; false when no divider is held.
    bool moveDividerDrag(int y, ChartPaneWeights& weights);

    // What the view was laid out with, for a wheel step.
    struct WheelView {
        float plotWidth = 0;
        int64_t bars = 0;
        int64_t knownBars = 0;
        uint64_t firstVisibleBar = 0;
        int64_t visibleBarCount = 0;
    };
    // One wheel step of 120 (signed): with Ctrl it zooms the prices, else it eases the bar
    // spacing toward a step from the pending target, about anchorX (held at the last bar
    // while that is in view).
    void wheelStep(int delta, bool ctrl, float anchorX, bool logScale, const WheelView& view);

    // What a release of the left button ended.
    struct Release {
        // A pan, an axis drag or a divider drag ran and is over.
        bool ended = false;
        // A pan or an axis drag: build results parked while it ran may be installed now.
        bool parked = false;
        bool pan = false;
        // The pan's speed started a kinetic scroll.
        bool kinetic = false;
    };
    // Ends the drag that runs: a pan flicks into a kinetic scroll when released with speed
    // (else any running one stops), an axis drag keeps the zoom it reached.
    Release release(int x, int y, double nowMs, float plotWidth);

    // "Reset View": the default bars in view, the automatic fit and no vertical pan; a
    // running kinetic scroll or spacing animation is left alone.
    void resetView(int64_t bars);
    // A pan, axis drag, vertical pan or drawing gesture in progress ends where a menu
    // opens; true when one did.
    bool endForMenu(ChartDrawingGesture& drawing);
    // A new symbol or timeframe starts from a still view: every gesture, the drawing one
    // included, ends without its release, and the kinetic scroll and spacing ease stop.
    void abandon(ChartDrawingGesture& drawing);

    // The kinetic scroll stops, and the pan's speed sample goes with it, so a pan still
    // held does not fling from a speed measured before the stop.
    void stopKinetic();
    // A press, a key or a new view: the kinetic scroll and the spacing animation stop.
    void stopMotion();
    // A pan, a price-axis drag, a kinetic scroll or a spacing animation is running: the
    // view moves under the frame.
    static bool viewInMotion(const ChartGestureState& gesture, const ChartTimeScale& time);

private:
    ChartGestureState& gesture_;
    ChartTimeScale& time_;
    ChartPriceScale& price_;
};

} // namespace veltrane
