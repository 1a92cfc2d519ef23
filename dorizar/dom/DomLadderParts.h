// The ladder's objects as its probes, tests and painters read them: one view of
// references, so a reader reaches an object's own functions rather than a window
// accessor for each of its fields. Read-only; the window alone changes them.
#pragma once

#include "dom/DomBookGuards.h"
#include "dom/DomBookMemory.h"
#include "dom/DomBookPanel.h"
#include "dom/DomDeltaBaseline.h"
#include "dom/DomFootprintColumn.h"
#include "dom/DomFramePump.h"
#include "dom/DomLadderSettings.h"
#include "dom/DomMtfWindows.h"
#include "dom/DomOwnerModes.h"
#include "dom/DomPaintSnapshot.h"
#include "dom/DomRenkoRefresh.h"
#include "dom/DomRasterSurface.h"
#include "dom/DomRowCells.h"
#include "dom/DomRowGrid.h"
#include "dom/DomRowLayer.h"
#include "dom/DomRowScales.h"
#include "dom/DomSessionSeed.h"
#include "dom/DomSymbolConstants.h"
#include "dom/DomTextWarmup.h"
#include "dom/DomTickBackfill.h"
#include "dom/DomViewSwitches.h"
#include "ui/GpuCanvasPath.h"

namespace veltrane {

class DomBasketStrip;
class DomClickTrading;
class DomFlowDetector;
class DomFlowGauges;
class DomHeaderTargets;
class DomOrderBar;
class DomOrderDrag;
class DomOrderMarks;
class DomPointerState;
class DomPrintMemory;
class DomRenkoBricks;
class DomStatsBox;
class DomTapeStrip;
struct DomBookQuote;
struct DomFrameLayout;
struct DomGammaLevels;
struct DomPressTargets;
struct DomRebuildPacing;
struct DomResizeTiming;

struct DomLadderParts {
    const DomRowGrid& grid;
    const DomLadderSettings& settings;
    const DomViewSwitches& switches;
    const DomOwnerModes& modes;
    const DomFramePump& frames;
    // Whether the cached row layer still holds the rows the next frame would paint.
    const DomLayerValidity& staticLayer;
    const DomRasterSurface& surface;
    const GpuCanvasPath& gpu;
    const DomBookGuards& bookGuards;
    const DomBookMemory& bookMemory;
    const DomBookPanel& bookPanel;
    const DomDeltaBaseline& deltaBaseline;
    const DomPaintSnapshot& paintSnapshot;
    const DomRowScales& rowScales;
    const DomRowLayer& rowLayer;
    const DomRowCells& rowCells;
    const DomFootprintColumn& footprintColumn;
    const DomMtfWindows& mtf;
    const DomRenkoRefresh& renkoRefresh;
    const DomSessionSeed& sessionSeed;
    const DomTickBackfill& tickBackfill;
    const DomSymbolConstants& symbolConstants;
    const DomTextWarmup& warmup;
    // The quote, the ticket, the order marks, the statistics box, the pointer, the last frame's
    // press targets, header and geometry, the flow detector and gauges, the resizes.
    const DomBookQuote& quote;
    const DomClickTrading& trading;
    const DomOrderMarks& orders;
    const DomStatsBox& stats;
    const DomPointerState& pointer;
    const DomPressTargets& targets;
    const DomHeaderTargets& header;
    // The geometry the last frame with a book was drawn with.
    const DomFrameLayout& frame;
    const DomFlowDetector& flowDetector;
    const DomFlowGauges& flowGauges;
    const DomResizeTiming& resize;
    // The prints' memories, the tape strip, the order bar and the dragged order, the backend's
    // bricks, the gamma levels, the basket strip and the rebuilds' pacing.
    const DomPrintMemory& prints;
    const DomTapeStrip& tapeStrip;
    const DomOrderBar& orderBar;
    const DomOrderDrag& orderDrag;
    const DomRenkoBricks& renko;
    const DomGammaLevels& gamma;
    const DomBasketStrip& basket;
    const DomRebuildPacing& pacing;
};

} // namespace veltrane
