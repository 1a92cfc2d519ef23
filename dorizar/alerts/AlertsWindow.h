// The alerts panel as the shell reaches it: its table model, the reload signal and the
// print check. Until the rules are evaluated it keeps the prints it was asked to check.
#pragma once

#include "alerts/AlertsModel.h"
#include "marketdata/SnapshotStore.h"

#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrane {

class EngineHandle;
class SymbolBus;

class AlertsWindow : public QWidget {
    Q_OBJECT
public:
    struct LiveTrade {
        QString symbol;
        double price = 0.0;
    };

    // Prints kept for inspection; the older half goes when the list is full.
    static constexpr std::size_t kKeptTrades = 4096;

    explicit AlertsWindow(QWidget* parent = nullptr) : AlertsWindow(nullptr, nullptr, parent) {}
    AlertsWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine), symbolBus_(symbolBus), model_(this)
    {
        trades_.reserve(kKeptTrades);
        connect(&SnapshotStore::instance(), &SnapshotStore::alertsIngested, this, &AlertsWindow::onAlertsIngested);
    }

    AlertsModel* model() { return &model_; }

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

    // New-alert entries asked for; the entry form comes with the alerts panel itself.
    int newAlertRequests = 0;

public slots:
    void onNewAlert() { ++newAlertRequests; }
    // The store's alerts snapshot replaces the rules.
    void onAlertsIngested()
    {
        model_.setEntries(alertEntriesFromSnapshot(SnapshotStore::instance().alertsJson()));
        emit modelReloaded();
    }

signals:
    // The model was filled again from the saved entries.
    void modelReloaded();

private:
    EngineHandle* engine_ = nullptr;
    SymbolBus* symbolBus_ = nullptr;
    AlertsModel model_;
    std::vector<LiveTrade> trades_;
    int64_t tradeCount_ = 0;
};

} // namespace veltrane
