// "SQUEEZE": a 2σ Bollinger band and a 1.5-ATR Keltner channel over one period, the bars
// on which the band lies inside the channel shaded, and a momentum histogram below.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"
#include "panels/technicals/IndicatorMath.h"

#include <vector>

class QSpinBox;

namespace veltrane {

// One entry per bar, 0 (false) before index `period`.
struct SqueezeSeries {
    std::vector<double> bollingerUpper, bollingerLower, keltnerUpper, keltnerLower, momentum;
    std::vector<bool> squeeze;
};
SqueezeSeries squeezeSeries(const std::vector<EngineBar>& bars, int period);

struct SqueezeReadout {
    int run = 0;  // flagged bars counted back from the last
    QString momentumWord;
    QString squeezeWord;
    AnalysisRole role = AnalysisRole::Muted;
};
SqueezeReadout squeezeReadout(const SqueezeSeries& series);

class SqueezeWindow : public BarAnalysisPanel {
    Q_OBJECT
public:
    SqueezeWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    const std::vector<double>& closes() const { return close; }
    const SqueezeSeries& series() const { return squeeze; }
    QString statusText() const;

protected:
    void clearResults() override;
    void readParams() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int minimumBars() const override { return 3 * period; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QSpinBox* periodBox = nullptr;
    int period = 20;
    std::vector<double> close;
    SqueezeSeries squeeze;
};

// The squeeze word while one runs, with the bars it has run.
QString squeezeOnText(int bars);

} // namespace veltrane
