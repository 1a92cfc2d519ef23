// "CHOPPINESS": how much true range the last PERIOD bars travelled against the height of
// their whole range, on a log scale from 0 (a straight run) to 100 (back and forth), under
// the closes, with the trend and chop bands shaded.
#pragma once

#include "panels/technicals/PeriodOscillatorPanel.h"

#include <vector>

namespace veltrane {

// One value per bar, 50 before index `period` and where a window has no range.
std::vector<double> choppinessIndex(const std::vector<EngineBar>& bars, int period);
ColouredWord choppinessVerdict(double chop);

class ChoppinessWindow : public PeriodOscillatorPanel {
    Q_OBJECT
public:
    ChoppinessWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    const std::vector<double>& chopSeries() const { return series(); }
};

} // namespace veltrane
