// "WILLIAMS %R": where each close lies in the high-low range of the last PERIOD bars, from
// −100 at the lowest low to 0 at the highest high, under the closes, with the overbought
// and oversold zones shaded.
#pragma once

#include "panels/technicals/PeriodOscillatorPanel.h"

#include <vector>

namespace veltrane {

// One value per bar; entries before index `period` are 0 and not drawn.
std::vector<double> williamsPercentR(const std::vector<EngineBar>& bars, int period);
ColouredWord williamsVerdict(double percentR);

class WilliamsRWindow : public PeriodOscillatorPanel {
    Q_OBJECT
public:
    WilliamsRWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    const std::vector<double>& percentRSeries() const { return series(); }
    int periodBars() const { return period(); }
};

} // namespace veltrane
