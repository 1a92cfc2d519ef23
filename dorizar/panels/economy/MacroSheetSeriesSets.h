#pragma once

// The fixed row lists of the two per-series macro sheets, in display order. Each row's
// catalog key opens that series' own panel.

#include "panels/economy/MacroSheetSeries.h"

#include <QList>

namespace veltrane {

QList<MacroSheetSeries> energyDuzaSeries();
QList<MacroSheetSeries> eurCrossSeries();

} // namespace veltrane
