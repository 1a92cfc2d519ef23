// "ORDER FLOW GAUGE": live aggressor flow of one symbol summed into quarter-second buckets,
// shown as the buy share of a time window (a signed pressure bar), the window's and the
// kept history's delta, an imbalance, a verdict, an absorption flag and the price path.
#pragma once

#include "panels/statistics/AnalysisColours.h"

#include <QString>
#include <QWidget>

#include <deque>

class QSpinBox;
class QTimer;

namespace veltrane {

struct OrderflowBucket {
    double buy = 0;
    double sell = 0;
    double lastPrice = 0;
};

// What the gauge shows, worked out from the closed buckets alone.
struct OrderflowReadout {
    double buyShare = 0.5;
    double imbalance = 0;  // percent, −100..100
    double windowDelta = 0;
    double cumulativeDelta = 0;
    bool absorption = false;
    QString verdict;
    AnalysisRole verdictRole = AnalysisRole::Muted;
};
OrderflowReadout orderflowReadout(const std::deque<OrderflowBucket>& history, int windowSeconds, bool live);

class OrderflowGaugeWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 250;
    static constexpr int kMaxBuckets = 2400;  // ten minutes

    explicit OrderflowGaugeWindow(QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    int windowSeconds() const { return window_; }
    QSpinBox* windowBox() const { return windowBox_; }
    double openBuySize() const { return openBuy_; }
    double openSellSize() const { return openSell_; }
    double lastPrice() const { return lastPrice_; }
    bool isLive() const { return live_; }
    const std::deque<OrderflowBucket>& history() const { return history_; }
    OrderflowReadout readout() const { return orderflowReadout(history_, window_, live_); }

public slots:
    // A new instrument starts from an empty gauge; the same one keeps its flow.
    void setSymbol(const QString& symbol);
    // Prints of other instruments, of size 0 or less, or with an unreadable price or size
    // are ignored; a print without a price still counts its size.
    void ingestTrade(const QString& symbol, double price, double size, bool isBuy);
    // Closes the open bucket once the gauge is live, and repaints.
    void onTick();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSpinBox* windowBox_ = nullptr;
    QTimer* timer_ = nullptr;
    QString symbol_ = QStringLiteral("ES");
    int window_ = 30;
    double openBuy_ = 0;
    double openSell_ = 0;
    double lastPrice_ = 0;
    bool live_ = false;
    std::deque<OrderflowBucket> history_;
};

} // namespace veltrane
