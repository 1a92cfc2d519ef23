// One series of a per-series macro sheet, in display order.
#pragma once

#include <QString>

namespace veltrane {

struct MacroSheetSeries {
    QString group;
    QString label;
    QString path;       // backend path of the series
    QString catalogKey; // catalog id of the series' own panel; empty when it has none
};

// The name the sheet's series lists are also known by.
using MacroSeriesSpec = MacroSheetSeries;

} // namespace veltrane
