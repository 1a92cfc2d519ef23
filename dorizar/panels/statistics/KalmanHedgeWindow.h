// A time-varying hedge ratio of two symbols: a two-state Kalman filter of log A on log B
// with a random-walk intercept and slope, its ±2σ band and the filtered spread.
#pragma once

#include "panels/statistics/PairAnalysisPanel.h"

#include <QStringList>

#include <vector>

class QDoubleSpinBox;

namespace veltrane {

struct KalmanHedgeFit {
    std::vector<double> beta;
    std::vector<double> betaSigma;
    std::vector<double> innovation;
    double alpha = 0;
};

// The filter over log closes, starting at β = 1, α = 0 and an identity covariance.
KalmanHedgeFit filterHedge(const std::vector<double>& closesA, const std::vector<double>& closesB, double r,
                           double q);

class KalmanHedgeWindow : public PairAnalysisPanel {
    Q_OBJECT

public:
    static constexpr int kMinimumDays = 20;

    explicit KalmanHedgeWindow(EngineHandle* engine, QWidget* parent = nullptr);

    bool valid() const { return fitted(); }
    const KalmanHedgeFit& fit() const { return fit_; }
    const QString& verdict() const { return verdict_; }
    double tStat() const { return tStat_; }
    double zScore() const { return z_; }

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;
    void clearResults() override;
    void fitPair(const AlignedBars& days) override;

private:
    void drawBetaChart(QPainter& painter, const QRect& plot) const;
    void drawSpreadChart(QPainter& painter, const QRect& plot) const;

    QDoubleSpinBox* rBox_ = nullptr;
    QDoubleSpinBox* qBox_ = nullptr;
    KalmanHedgeFit fit_;
    double tStat_ = 0;
    double z_ = 0;
    QString verdict_;
    QColor verdictColour_;
};

// The header's verdict over the `bars` bars the fit read.
QString verdictOverBarsText(const QString& verdict, qsizetype bars);

} // namespace veltrane
