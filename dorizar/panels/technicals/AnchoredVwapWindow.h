// "ANCHORED VWAP": the volume-weighted average price from a bar a chosen number of bars
// back, with bands one and two volume-weighted deviations around it, over the closes.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"
#include "panels/technicals/IndicatorMath.h"

#include <vector>

class QSpinBox;

namespace veltrane {

struct AnchoredVwap {
    int anchor = 0;  // max(n − N − 1, 0)
    // One entry per bar, 0 before the anchor.
    std::vector<double> vwap, upper1, lower1, upper2, lower2;
};
AnchoredVwap anchoredVwap(const std::vector<EngineBar>& bars, int barsBack);
// z = (close − VWAP) / σ, 0 for a flat window.
ColouredWord anchoredVwapVerdict(double z);

class AnchoredVwapWindow : public BarAnalysisPanel {
    Q_OBJECT
public:
    AnchoredVwapWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    const std::vector<double>& closes() const { return closes_; }
    const AnchoredVwap& bands() const { return vwap; }
    QString statusText() const;

protected:
    void clearResults() override;
    void readParams() override;
    void compute(const std::vector<EngineBar>& bars) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool hasData() const { return closes_.size() >= 20 && !vwap.vwap.empty(); }
    double zScore() const;

    QSpinBox* anchorBox = nullptr;
    int barsBack = 100;
    std::vector<double> closes_;
    AnchoredVwap vwap;
};

// The status line: symbol, verdict, AVWAP, distance, z and sigma, over `bars` bars since the anchor.
QString anchoredVwapStatusText(const QStringList& figures, int bars);

} // namespace veltrane
