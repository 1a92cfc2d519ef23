// What a ladder's switches, settings, tick and symbol make of a print: which memories keep
// it, how its flow fades, the grids it is keyed on and the size of a volume bucket.
#pragma once

#include "dom/DomLadderSettings.h"
#include "dom/DomOwnerModes.h"
#include "dom/DomPrintMemory.h"
#include "dom/DomRowGrid.h"
#include "dom/DomSymbolConstants.h"
#include "dom/DomViewSwitches.h"

#include <QString>

#include <cstdint>

namespace veltrane {

// A screenshot keeps no footprint and no multi-window prints; clusters key on the book's
// tick (a quarter before the first book); buckets are sized per root only while shown.
DomPrintRules ladderPrintRules(const DomLadderSettings& settings, const DomViewSwitches& switches,
                               const DomOwnerModes& modes, const DomSymbolConstants& constants,
                               const DomRowGrid& grid, const QString& symbol);

// The contracts of a volume bucket: ES and MES 3000, NQ and MNQ 1500, any other 1000.
int64_t volumeBucketSizeFor(const QString& symbol);

} // namespace veltrane
