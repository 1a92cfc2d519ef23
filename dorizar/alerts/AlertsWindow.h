// The alerts panel as the shell's print consumers reach it. Until the panel and
// its rules are built it keeps the prints it was asked to check.
#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrane {

class AlertsWindow : public QWidget {
public:
    struct LiveTrade {
        QString symbol;
        double price = 0.0;
    };

    // Prints kept for inspection; the older half goes when the list is full.
    static constexpr std::size_t kKeptTrades = 4096;

    explicit AlertsWindow(QWidget* parent = nullptr) : QWidget(parent) { trades_.reserve(kKeptTrades); }

    // Evaluates the price rules against one print.
    void onLiveTrade(const QString& symbol, double price)
    {
        if (trades_.size() == kKeptTrades)
            trades_.erase(trades_.begin(), trades_.begin() + kKeptTrades / 2);
        trades_.push_back(LiveTrade{symbol, price});
        ++tradeCount_;
    }

    const std::vector<LiveTrade>& recentTrades() const { return trades_; }
    int64_t tradeCount() const { return tradeCount_; }

private:
    std::vector<LiveTrade> trades_;
    int64_t tradeCount_ = 0;
};

} // namespace veltrane
