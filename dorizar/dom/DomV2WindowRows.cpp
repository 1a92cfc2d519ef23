// The ladder's per-frame scales.
#include "dom/DomV2Window.h"

#include "marketdata/PriceFormat.h"

namespace veltrane {

// Collects the settings, symbol constants and depth clock into one rules object, from which
// scales_ derives the frame's scales using the grid, the snapshot's profile and the prints.
void DomV2Window::computeFrameScales()
{
    DomScaleRules rules;
    rules.sizePct = settings_.sizePct;
    rules.is32nds = priceFormatForSymbol(identity_.symbol) == 1;
    rules.reconTape = switches_.reconTape;
    rules.tapePacedFade = settings_.tapePacedFade;
    rules.fadePrints = constants_.fadePrints;
    rules.nowMs = depthClockMs();
    scales_.compute(grid_, paintSnapshot_.profile, prints_, rules);
}

} // namespace veltrane
