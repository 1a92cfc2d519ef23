// Support and resistance from swing pivots: pivots within an ATR band cluster into levels,
// the levels touched at least twice are ranked and the best ten shown with the spot.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"

#include <vector>

class QDoubleSpinBox;
class QSpinBox;

namespace veltrane {

struct SwingPivot {
    double price = 0;
    int bar = 0;
    bool isHigh = false;
};

struct SrLevel {
    double price = 0;
    int touches = 0;
    int lastBar = 0;
    bool isSupport = false;
};

// Bars strictly beyond the `pivot` bars before them and not beyond by the bars after, oldest first.
std::vector<SwingPivot> findSwingPivots(const std::vector<EngineBar>& bars, int pivot);
// One pass from the lowest price: each anchor takes every pivot within `band` of it.
std::vector<SrLevel> clusterPivots(std::vector<SwingPivot> pivots, double band, double spot);
// At least two touches, the ten best by touches then recency, highest price first.
std::vector<SrLevel> rankLevels(std::vector<SrLevel> clusters);

class SRDetectorWindow : public BarAnalysisPanel {
    Q_OBJECT

public:
    explicit SRDetectorWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    const std::vector<SrLevel>& levels() const { return levels_; }
    const QString& status() const { return status_; }
    double spot() const { return spot_; }
    double band() const { return band_; }
    double atr() const { return atr_; }
    // "ABOVE SUPPORT", "INTO RESISTANCE" or "MID-RANGE".
    QString positionWord() const;

protected:
    void clearResults() override;
    void readParams() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int barCount() const override { return lookback_; }
    int minimumBars() const override { return 4 * pivot_ + 14; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QColor positionColour() const;
    int drawLevelTable(QPainter& painter, const QRect& rect, int top) const;
    void drawRails(QPainter& painter, const QRect& rect, int chartTop) const;

    QSpinBox* pivotBox_ = nullptr;
    QDoubleSpinBox* bandBox_ = nullptr;
    QSpinBox* lookbackBox_ = nullptr;
    int pivot_ = 5;
    double bandFactor_ = 0.5;
    int lookback_ = 250;

    std::vector<SrLevel> levels_;
    std::vector<double> closes_;
    double spot_ = 0;
    double atr_ = 0;
    double band_ = 0;
    QString status_;
};

} // namespace veltrane
