// The chart's objects as its shell, probes, tests and benchmarks read them: one view of
// references, so a reader reaches an object's own functions rather than a chart accessor
// for each. Read-only; the chart alone changes them, through its own slots and setters.
#pragma once

#include "charts/ChartOverlayObjects.h"
#include "charts/ChartOverlaySwitches.h"

namespace veltrane {

class ChartCompareState;
class ChartDrawingGesture;
class ChartDrawingMagnet;
class ChartDrawingPainter;
class ChartDrawingPlacement;
class ChartDrawingSelection;
class ChartGestureState;
class ChartHeatLayerState;
class ChartHistoryPaging;
class ChartHoverState;
class ChartLiveFeed;
class ChartOptionsChain;
class ChartPriceScale;
class ChartSeriesPainter;
class ChartStudyBuild;
class ChartStudyLegendRows;
class ChartTimeBandLayer;
class ChartTimeScale;
class ChartTrendPanel;
class ChartWorkspaceBuild;
struct ChartChromeState;
struct ChartFrameLayout;
struct ChartIdentity;
struct ChartLayerPictures;
struct ChartLook;
struct ChartPaintPass;
struct ChartPlotGeometry;
struct ChartRasterSurface;

struct ChartCanvasParts {
    // What is charted and the bars built for it.
    const ChartIdentity& identity;
    const ChartWorkspaceBuild& workspaceBuild;
    const ChartHistoryPaging& history;
    const ChartLiveFeed& liveFeed;
    const ChartCompareState& compare;
    const ChartOptionsChain& optionsChain;
    const ChartStudyBuild& studyBuild;
    const ChartTrendPanel& trendPanel;
    // Where it is drawn: the scales, the plot and the frame's layout.
    const ChartPriceScale& priceScale;
    const ChartTimeScale& timeScale;
    const ChartPlotGeometry& plotGeometry;
    const ChartFrameLayout& frameLayout;
    // How a frame is painted.
    const ChartLook& look;
    const ChartChromeState& chrome;
    const ChartLayerPictures& layerPictures;
    const ChartRasterSurface& rasterSurface;
    const ChartPaintPass& paintPass;
    const ChartSeriesPainter& seriesPainter;
    const ChartHeatLayerState& heatLayer;
    const ChartTimeBandLayer& timeBandLayer;
    const ChartStudyLegendRows& studyLegend;
    ChartOverlayObjects overlays;
    ChartOverlaySwitches overlaySwitches;
    // The pointer and the drawings.
    const ChartGestureState& gestures;
    const ChartHoverState& hover;
    const ChartDrawingGesture& drawingGesture;
    const ChartDrawingPlacement& drawingPlacement;
    const ChartDrawingSelection& drawingSelection;
    const ChartDrawingPainter& drawingPainter;
    const ChartDrawingMagnet& magnet;
};

} // namespace veltrane
