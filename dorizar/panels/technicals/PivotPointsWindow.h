// "PIVOT POINTS": floor or Camarilla levels from the high, low and close of the bars before
// the last, listed with their distance from the last close and drawn as rails over the
// closes.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"
#include "panels/technicals/IndicatorMath.h"

#include <vector>

class QComboBox;

namespace veltrane {

struct PivotLevel {
    QString label;
    double price = 0;
};

struct PivotSet {
    std::vector<PivotLevel> levels;  // highest first
    double pivot = 0;
    double priorHigh = 0;
    double priorLow = 0;
    double priorClose = 0;
};
// The prior window is the 20 bars before the last (all before it when fewer); needs 2 bars.
PivotSet pivotLevels(const std::vector<EngineBar>& bars, int method);
// "P" and "C" pivot, "R…"/"H…" resistance, the rest support.
AnalysisRole pivotLevelRole(const QString& label);
ColouredWord pivotVerdict(double spot, double pivot);
// (price − spot) / spot in percent, 0 when the spot is not above 1e-6.
double pivotDistancePercent(double price, double spot);

class PivotPointsWindow : public BarAnalysisPanel {
    Q_OBJECT
public:
    enum Method { Floor = 0, Camarilla = 1 };

    PivotPointsWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    const std::vector<double>& closes() const { return closes_; }
    const std::vector<PivotLevel>& levels() const { return set.levels; }
    double spotPrice() const { return spot; }
    bool hasLevels() const { return hasLevels_; }
    QString statusText() const;

protected:
    void clearResults() override;
    void readParams() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int barCount() const override { return 100; }
    int minimumBars() const override { return 10; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QString methodWord() const;
    QString shownMethodWord() const;

    QComboBox* methodBox = nullptr;
    int method = Floor;
    std::vector<double> closes_;
    PivotSet set;
    double spot = 0;
    bool hasLevels_ = false;
};

} // namespace veltrane
