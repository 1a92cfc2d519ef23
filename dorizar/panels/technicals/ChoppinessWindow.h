// "CHOPPINESS": how much true range the last PERIOD bars travelled against the height of
// their whole range, on a log scale from 0 (a straight run) to 100 (back and forth), under
// the closes, with the trend and chop bands shaded.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"
#include "panels/technicals/IndicatorMath.h"

#include <vector>

class QSpinBox;

namespace veltrane {

// One value per bar, 50 before index `period` and where a window has no range.
std::vector<double> choppinessIndex(const std::vector<EngineBar>& bars, int period);
ColouredWord choppinessVerdict(double chop);

class ChoppinessWindow : public BarAnalysisPanel {
    Q_OBJECT
public:
    ChoppinessWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    const std::vector<double>& closes() const { return close; }
    const std::vector<double>& chopSeries() const { return chop; }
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
    std::vector<double> chop;
};

} // namespace veltrane
