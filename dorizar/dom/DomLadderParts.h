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
};

} // namespace veltrane
