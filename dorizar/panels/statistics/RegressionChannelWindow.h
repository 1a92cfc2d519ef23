// "REGRESSION CHANNEL": an ordinary least-squares line through the newest closes of one
// symbol, with a channel of ±k residual deviations, the slope in basis points per bar, R²
// and where the last close sits in the channel.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"

#include <vector>

class QDoubleSpinBox;
class QSpinBox;

namespace veltrane {

struct RegressionFit {
    double slope = 0.0;
    double intercept = 0.0;
    double sigma = 0.0;
    double rSquared = 0.0;
};

// close ≈ slope·x + intercept over x = 0..n−1; sigma divides by n.
RegressionFit regressionFitOf(const std::vector<double>& closes);

class RegressionChannelWindow : public BarAnalysisPanel {
    Q_OBJECT
public:
    RegressionChannelWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    const std::vector<double>& closes() const { return window; }
    const RegressionFit& fit() const { return line; }
    QString directionText() const;
    double slopeBps() const;
    double lastZ() const;
    QString statusText() const;

protected:
    void clearResults() override { window.clear(); }
    void readParams() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int minimumBars() const override { return lookback + 1; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QColor directionColour() const;

    QSpinBox* lookbackBox = nullptr;
    QDoubleSpinBox* widthBox = nullptr;
    int lookback = 100;
    double k = 2.0;
    std::vector<double> window;
    RegressionFit line;
};

// The status line: symbol, direction, slope, R² and z, over a window of `bars` bars.
QString regressionStatusText(const QStringList& figures, qsizetype bars);

} // namespace veltrane
