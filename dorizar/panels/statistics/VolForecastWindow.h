// EWMA volatility of a symbol's log returns, its square-root-of-time forecast and the σ
// history against its own percentiles, scaled by the spacing the bars really have.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"

#include <cstdint>
#include <vector>

class QDoubleSpinBox;
class QSpinBox;
class QTimer;

namespace veltrane {

// How far apart the bars stand: the median step between bar times, and how many such bars
// make a year. Daily bars (a median step within 4 h of a day) count 252 a year; longer
// steps count calendar time; shorter ones 252 trading days of the median bars per UTC day.
struct BarSpacing {
    std::int64_t medianStepSeconds = 86400;
    double barsPerYear = 252;
    bool daily = true;
};
BarSpacing barSpacingOf(const std::vector<EngineBar>& bars);

class VolForecastWindow : public BarAnalysisPanel {
    Q_OBJECT

public:
    static constexpr int kTickMs = 8000;
    static constexpr int kMinimumBars = 30;
    static constexpr double kDefaultLambda = 0.94;
    static constexpr int kDefaultHorizon = 10;

    explicit VolForecastWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    const std::vector<double>& sigmaHistory() const { return history_; }
    const std::vector<double>& forecast() const { return forecast_; }
    const BarSpacing& spacing() const { return spacing_; }
    // The header's status for the current results.
    QString statusText() const;
    QColor statusColour() const;

protected:
    void clearResults() override;
    void readParams() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int minimumBars() const override { return kMinimumBars; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void drawPlot(QPainter& painter, const QRect& box) const;

    QDoubleSpinBox* lambdaBox_ = nullptr;
    QSpinBox* horizonBox_ = nullptr;
    QTimer* tickTimer_ = nullptr;
    double lambda_ = kDefaultLambda;
    int horizon_ = kDefaultHorizon;
    std::vector<double> history_;
    std::vector<double> forecast_;
    BarSpacing spacing_;
};

// The forecast's horizon: days ahead on daily bars, else bars.
QString forecastHorizonText(bool daily, int horizon);

} // namespace veltrane
