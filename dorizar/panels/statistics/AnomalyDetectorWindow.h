// Bars of a symbol whose log return or volume breaks a rolling z-score threshold over the
// preceding window, listed newest first and marked on the closes.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"

#include <cstdint>
#include <vector>

class QDoubleSpinBox;
class QSpinBox;

namespace veltrane {

struct BarAnomaly {
    enum Kind : std::int32_t { Price = 0, Volume = 1, Both = 2 };
    std::int32_t barIndex = 0;
    double peakZ = 0;
    std::int32_t kind = Price;
    double close = 0;
    double volume = 0;
};

struct AnomalyScan {
    std::vector<double> scores;
    std::vector<BarAnomaly> anomalies;
    int scanned = 0;
};

// Scores every bar after the first window + 1 against the window of bars before it.
AnomalyScan scanAnomalies(const std::vector<EngineBar>& bars, int window, double threshold);

class AnomalyDetectorWindow : public BarAnalysisPanel {
    Q_OBJECT

public:
    explicit AnomalyDetectorWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    const std::vector<double>& closes() const { return closes_; }
    const AnomalyScan& scan() const { return scan_; }
    bool hasData() const { return !closes_.empty(); }

protected:
    void clearResults() override;
    void readParams() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int minimumBars() const override { return window_ + 5; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    int drawTable(QPainter& painter, const QRect& rect, int top, int limit) const;
    void drawChart(QPainter& painter, const QRect& area) const;

    QSpinBox* windowBox_ = nullptr;
    QDoubleSpinBox* thresholdBox_ = nullptr;
    int window_ = 30;
    double threshold_ = 3.0;
    std::vector<double> closes_;
    AnomalyScan scan_;
};

} // namespace veltrane
