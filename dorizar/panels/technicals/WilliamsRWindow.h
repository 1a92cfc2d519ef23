// "WILLIAMS %R": where each close lies in the high-low range of the last PERIOD bars, from
// −100 at the lowest low to 0 at the highest high, under the closes, with the overbought
// and oversold zones shaded.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"
#include "panels/technicals/IndicatorMath.h"

#include <vector>

class QSpinBox;

namespace veltrane {

// One value per bar; entries before index `period` are 0 and not drawn.
std::vector<double> williamsPercentR(const std::vector<EngineBar>& bars, int period);
ColouredWord williamsVerdict(double percentR);

class WilliamsRWindow : public BarAnalysisPanel {
    Q_OBJECT
public:
    WilliamsRWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    const std::vector<double>& closes() const { return close; }
    const std::vector<double>& percentRSeries() const { return percentR; }
    int periodBars() const { return period; }
    QString statusText() const;

protected:
    void clearResults() override;
    void readParams() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int minimumBars() const override { return period + 5; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QSpinBox* periodBox = nullptr;
    int period = 14;
    std::vector<double> close;
    std::vector<double> percentR;
};

} // namespace veltrane
