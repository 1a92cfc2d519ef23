// The chart's objects as its shell, probes, tests and benchmarks read them: one view of
// references, so a reader reaches an object's own functions rather than a chart accessor
// for each. Read-only; the chart alone changes them, through its own slots and setters.
#pragma once

#include "charts/ChartOverlayObjects.h"
#include "charts/ChartOverlaySwitches.h"

namespace veltrane {

class ChartAxesPainter;
class ChartClocks;
class ChartCompareState;
class ChartCrosshairReadout;
class ChartDrawingGesture;
class ChartDrawingMagnet;
class ChartDrawingPainter;
class ChartDrawingPlacement;
class ChartDrawingSelection;
class ChartDrawingStyleMenu;
class ChartFirstCandle;
class ChartFramePump;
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
class ChartTradingLayer;
class ChartTrendPanel;
class ChartWorkspaceBuild;
class GpuCanvasPath;
struct ChartChromeState;
struct ChartFrameLayout;
struct ChartIdentity;
struct ChartLayerPictures;
struct ChartLook;
struct ChartPaintPass;
struct ChartOwnerInputs;
struct ChartPlotGeometry;
struct ChartRoles;
struct ChartViewMotion;
struct ChartWorkspaceFlags;
struct ChartRasterSurface;

struct ChartCanvasParts {
    // What is charted, the chart's roles on the desk and what its owner pushed.
    const ChartIdentity& identity;
    const ChartRoles& roles;
    const ChartWorkspaceFlags& flags;
    const ChartOwnerInputs& ownerInputs;
    // The bars built for it.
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
    const ChartViewMotion& motion;
    // How a frame is painted, and on which path.
    const ChartLook& look;
    const ChartFramePump& framePump;
    const GpuCanvasPath& gpu;
    const ChartAxesPainter& axes;
    const ChartChromeState& chrome;
    const ChartLayerPictures& layerPictures;
    const ChartRasterSurface& rasterSurface;
    const ChartPaintPass& paintPass;
    const ChartFirstCandle& firstCandle;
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
    const ChartClocks& clocks;
};

// The same objects where a caller steers them: the shell pins the main chart's click trading,
// a film's owner feeds the bars itself, the screenshot harness freezes the view, tests and
// benchmarks pin the clocks, feed prints, hold drags, answer prompts and give the builds a
// service of their own.
struct ChartCanvasSteering {
    ChartClocks& clocks;
    ChartWorkspaceFlags& flags;
    ChartLiveFeed& liveFeed;
    ChartHeatLayerState& heatLayer;
    ChartTimeScale& timeScale;
    ChartTradingLayer& tradingLines;
    ChartCrosshairReadout& crosshairReadout;
    // Tests stamp the start the GPU path would, to see the first candle's time logged.
    ChartFirstCandle& firstCandle;
    ChartGestureState& gestures;
    ChartDrawingGesture& drawingGesture;
    ChartDrawingPlacement& drawingPlacement;
    ChartDrawingSelection& drawingSelection;
    ChartDrawingStyleMenu& drawingStyleMenu;
    ChartWorkspaceBuild& workspaceBuild;
    ChartHistoryPaging& history;
    // Tests put their hooks on the GPU path and tick the frames themselves.
    GpuCanvasPath& gpu;
    ChartFramePump& framePump;
};

} // namespace veltrane
