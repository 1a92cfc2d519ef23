// Persistence of a symbol's log returns: the Hurst exponent by rescaled range and by
// detrended fluctuation analysis over a fixed ladder of lag windows, on their log-log fit.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"

#include <QPointF>

#include <cstdint>
#include <vector>

class QSpinBox;
class QTimer;

namespace veltrane {

// Least-squares slope of y on x; 0 below two points or for a vertical spread.
double logLogSlope(const std::vector<QPointF>& points);
// R/S of the k returns starting at `first`.
double rescaledRange(const std::vector<double>& returns, int first, int k);
// Root mean square of the linear-detrended profile in non-overlapping boxes of k points.
double dfaFluctuation(const std::vector<double>& profile, int k);

class HurstDfaWindow : public BarAnalysisPanel {
    Q_OBJECT

public:
    static constexpr int kTickMs = 8000;
    static constexpr int kRepaintMs = 1000;
    static constexpr int kMinimumBars = 60;
    static constexpr int kDefaultLookback = 250;
    static constexpr int kLagLadder[] = {8, 12, 16, 24, 32, 48, 64, 96};

    explicit HurstDfaWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    bool valid() const { return valid_; }
    double hurstRs() const { return hRs_; }
    double hurstDfa() const { return hDfa_; }
    const std::vector<QPointF>& rsPoints() const { return rsPoints_; }
    const std::vector<QPointF>& dfaPoints() const { return dfaPoints_; }
    int barsUsed() const { return barsUsed_; }
    int smallestLag() const { return smallestLag_; }
    int largestLag() const { return largestLag_; }
    const QString& status() const { return status_; }
    // "MEAN-REVERT", "RANDOM WALK" or "TRENDING" for an average exponent.
    static QString verdictFor(double hAverage);

public slots:
    // Computes only while shown.
    void onTick() override;
    void compute();

protected:
    void recompute() override { compute(); }
    int barCount() const override { return lookback_; }
    void readParams() override;
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void estimate(const std::vector<double>& closes);
    void drawLogLog(QPainter& painter, const QRect& box) const;

    QSpinBox* lookbackBox_ = nullptr;
    QTimer* tickTimer_ = nullptr;
    QTimer* repaintTimer_ = nullptr;
    int lookback_ = kDefaultLookback;
    int barsUsed_ = 0;
    std::int64_t lastBarMs_ = 0;
    int returnsSampled_ = 0;
    std::vector<QPointF> rsPoints_;
    std::vector<QPointF> dfaPoints_;
    int smallestLag_ = 0;
    int largestLag_ = 0;
    double hRs_ = 0;
    double hDfa_ = 0;
    bool valid_ = false;
    QString status_;
};

} // namespace veltrane
