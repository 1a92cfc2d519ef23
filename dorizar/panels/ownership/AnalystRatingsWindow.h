// Analyst ratings of the linked equity: the consensus split with its three-months-ago
// comparison, the price targets against the last price, and the recent rating changes,
// latest first. Follows the symbol its link group gives it; no timer, no input.
#pragma once

#include "panels/ownership/EquityPanelFeed.h"

#include <QList>
#include <QString>

namespace veltrane {

class AnalystRatingsWindow : public EquitySymbolPanel {
    Q_OBJECT
public:
    struct RatingChange {
        QString firm;
        QString actionCode;
        QString fromRating;
        QString toRating;
        QString date;
        double priorTarget = 0.0;
        double newTarget = 0.0;
        bool hasPriorTarget = false;
        bool hasNewTarget = false;
    };

    struct TrendPeriod {
        QString period;
        int strongBuy = 0;
        int buy = 0;
        int hold = 0;
        int sell = 0;
        int strongSell = 0;
        int total() const { return strongBuy + buy + hold + sell + strongSell; }
    };

    explicit AnalystRatingsWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    static QString ratingLabel(const QString& code);
    static QString actionLabel(const QString& code);

    // The consensus counts: strong buy, buy, hold, sell, strong sell.
    const TrendPeriod& consensus() const { return consensus_; }
    double targetMean() const { return targetMean_; }
    bool hasTargetMean() const { return hasTargetMean_; }
    double targetHigh() const { return targetHigh_; }
    double targetLow() const { return targetLow_; }
    double lastPrice() const { return lastPrice_; }
    bool hasLastPrice() const { return hasLastPrice_; }
    const QList<RatingChange>& changes() const { return changes_; }
    const QList<TrendPeriod>& trend() const { return trend_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    bool readSymbolAnswer(const QJsonObject& root) override;

private:
    const TrendPeriod* threeMonthsAgo(int barWidth) const;
    void paintRatings(QPainter& painter, int headerBottom, const QRect& rect) const;

    TrendPeriod consensus_;
    double targetMean_ = 0.0;
    bool hasTargetMean_ = false;
    double targetHigh_ = 0.0;
    double targetLow_ = 0.0;
    double lastPrice_ = 0.0;
    bool hasLastPrice_ = false;
    QList<RatingChange> changes_;
    QList<TrendPeriod> trend_;
};

// The consensus bar's head: how many analysts it sums.
QString consensusAnalystsText(int analysts);

} // namespace veltrane
