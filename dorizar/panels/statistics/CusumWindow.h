// Shifts in the mean of a symbol's log returns: a two-sided tabular CUSUM that re-baselines
// on the returns after each alarm, with the change points on the closes.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"

#include <cstdint>
#include <vector>

class QDoubleSpinBox;
class QSpinBox;

namespace veltrane {

struct CusumRun {
    std::vector<double> sPlus;
    std::vector<double> sMinus;
    std::vector<std::int32_t> changePoints;
    double sigma = 0;
    double alarm = 0;
};

// The CUSUM of the returns from position `window` on, the baseline taken over the first
// `window` returns and again over the `window` returns after each alarm.
CusumRun runCusum(const std::vector<double>& returns, double k, double h, int window);

class CusumWindow : public BarAnalysisPanel {
    Q_OBJECT

public:
    explicit CusumWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    const std::vector<double>& closes() const { return closes_; }
    const CusumRun& run() const { return run_; }
    // "UP-SHIFT", "DOWN-SHIFT", "DRIFT" or "STABLE"; empty without data.
    QString verdict() const;
    QString statusText() const;

protected:
    void clearResults() override;
    void readParams() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int minimumBars() const override { return window_ + 5; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QColor verdictColour() const;
    double level() const;
    void drawPriceBox(QPainter& painter, const QRect& box) const;
    void drawCusumBox(QPainter& painter, const QRect& box) const;

    QDoubleSpinBox* kBox_ = nullptr;
    QDoubleSpinBox* hBox_ = nullptr;
    QSpinBox* windowBox_ = nullptr;
    double k_ = 0.5;
    double h_ = 5.0;
    int window_ = 60;
    std::vector<double> closes_;
    CusumRun run_;
};

// The footer: the test's settings, the bars it read and the change points it found.
QString cusumFooterText(const QString& k, const QString& h, int window, qsizetype bars, qsizetype changePoints);

} // namespace veltrane
