// A time-varying hedge ratio of two symbols: a two-state Kalman filter of log A on log B
// with a random-walk intercept and slope, its ±2σ band and the filtered spread.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"

#include <QStringList>

#include <vector>

class QDoubleSpinBox;
class QLineEdit;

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

class KalmanHedgeWindow : public BarAnalysisPanel {
    Q_OBJECT

public:
    static constexpr int kMinimumDays = 20;

    explicit KalmanHedgeWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const QString& symbolA() const { return symbolA_; }
    const QString& symbolB() const { return symbolB_; }
    QStringList pairSymbols() const { return {symbolA_, symbolB_}; }
    bool valid() const { return valid_; }
    const KalmanHedgeFit& fit() const { return fit_; }
    const QString& status() const { return status_; }
    const QString& verdict() const { return verdict_; }
    double tStat() const { return tStat_; }
    double zScore() const { return z_; }

signals:
    // The legs a run read, when they differ from the previous run's.
    void pairChanged(const QStringList& symbols);

public slots:
    void onRun();
    void onTick() override { onRun(); }

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void drawBetaChart(QPainter& painter, const QRect& plot) const;
    void drawSpreadChart(QPainter& painter, const QRect& plot) const;

    QLineEdit* fieldA_ = nullptr;
    QLineEdit* fieldB_ = nullptr;
    QDoubleSpinBox* rBox_ = nullptr;
    QDoubleSpinBox* qBox_ = nullptr;
    QString symbolA_ = QStringLiteral("KO");
    QString symbolB_ = QStringLiteral("PEP");
    KalmanHedgeFit fit_;
    double tStat_ = 0;
    double z_ = 0;
    QString verdict_;
    QColor verdictColour_;
    bool valid_ = false;
    QString status_;
};

} // namespace veltrane
