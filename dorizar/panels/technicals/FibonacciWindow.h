// "FIBONACCI": the swing high and low of the last LOOKBACK bars, up or down by which came
// first, and the seven retracement levels of that swing drawn over the closes.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"
#include "panels/technicals/IndicatorMath.h"

#include <array>
#include <vector>

class QSpinBox;

namespace veltrane {

struct FibonacciSwing {
    double high = -1e30;
    double low = 1e30;
    int highIndex = 0;
    int lowIndex = 0;
    bool uptrend = true;
    // (ratio, price) for 0, 0.236, 0.382, 0.5, 0.618, 0.786 and 1.
    std::array<std::pair<double, double>, 7> levels{};
};
inline constexpr std::array<double, 7> kFibonacciRatios{0, 0.236, 0.382, 0.5, 0.618, 0.786, 1};
// Over the last `lookback` bars; ties keep the earliest bar.
FibonacciSwing fibonacciSwing(const std::vector<EngineBar>& bars, int lookback);

class FibonacciWindow : public BarAnalysisPanel {
    Q_OBJECT
public:
    FibonacciWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    const std::vector<double>& closes() const { return closes_; }
    const FibonacciSwing& swing() const { return swing_; }
    QString statusText() const;

protected:
    void clearResults() override;
    void readParams() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int minimumBars() const override { return lookback + 5; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QSpinBox* lookbackBox = nullptr;
    int lookback = 100;
    std::vector<double> closes_;
    FibonacciSwing swing_;
};

} // namespace veltrane
