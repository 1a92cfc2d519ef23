// The Risk dock: the day's risk on one painted page. Open exposure and open P&L come from
// the positions table's own values (never its display text, which may be in 32nds or
// grouped), the day's realised P&L, drawdown and recent R multiples from the journal, and
// the limit from the shared daily-loss setting. Places no orders, changes no setting.
#pragma once

#include "ui/dense/DenseFormats.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QTimer;

namespace veltrane {

class PositionsModel;

// "%s$%.2f": -12.5 reads "-$12.50", 0 "$0.00".
QString riskMoneyText(double value);
// floor(R) clamped to -4..3, plus 4.
int rBucketIndex(double rMultiple);
// The header's word: NO DATA, BREACH (from half the limit), CAUTION or SAFE.
dense::ColoredText riskSeverity(bool hasData, double realizedToday, double dailyLossLimit);

class RiskDashboardWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRecentTrades = 20;
    static constexpr int kBucketCount = 8;

    // The model may be null while the shell has no Positions window.
    explicit RiskDashboardWindow(PositionsModel* positionsModel, QWidget* parent = nullptr);

    PositionsModel* positionsModel() const { return positionsModel_; }
    // Wall clock in ms since the epoch; tests pin it.
    void setClock(std::function<int64_t()> nowMs) { nowMs_ = std::move(nowMs); }

    double netExposure = 0.0;
    double openPnl = 0.0;
    double realizedToday = 0.0;
    double sessionDrawdown = 0.0;
    int positionCount = 0;
    double largestExposure = 0.0;
    QString largestSymbol;
    double dailyLossLimit = 500.0;
    std::vector<int> rBuckets;
    int noStopCount = 0;
    bool hasData = false;

public slots:
    void recompute();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void readPositions();
    void readJournal();
    void drawDailyLossGauge(QPainter& painter, const QRect& rect, double pnl, double limit) const;
    void drawRMultipleHistogram(QPainter& painter, const QRect& rect, const std::vector<int>& buckets) const;

    PositionsModel* positionsModel_ = nullptr;
    QTimer* timer_ = nullptr;
    std::function<int64_t()> nowMs_;
};

} // namespace veltrane
