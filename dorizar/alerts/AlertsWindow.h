// The alerts panel: its table model, the reload of the saved alerts through the engine and
// the evaluation of the rules against prints and bars.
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
    AlertsWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~AlertsWindow() override;

    AlertsModel* model() { return &model_; }

    // Evaluates the price rules against one print.
    void onLiveTrade(const QString& symbol, double price);

    const std::vector<LiveTrade>& recentTrades() const { return trades_; }
    int64_t tradeCount() const { return tradeCount_; }

    // New-alert entries asked for; the entry form comes with the alerts panel itself.
    int newAlertRequests = 0;

public slots:
    void onNewAlert() { ++newAlertRequests; }
    // Rebuilds the model from the store's alerts snapshot through the engine's workspace.
    void onAlertsIngested();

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
