// The alerts panel: its table model, the reload of the saved alerts through the engine and
// the evaluation of the rules against prints and bars.
#pragma once

#include "alerts/AlertsModel.h"
#include "alerts/BookRuleState.h"
#include "alerts/GammaReading.h"
#include "alerts/IndicatorAlerts.h"
#include "marketdata/PanelComputeSlot.h"
#include "marketdata/SnapshotStore.h"

#include <QHash>
#include <QJsonObject>

#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;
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

    // -- indicator alerts --
    using IndicatorVerdict = veltrane::IndicatorVerdict;
    // The bars read this pass per basis key, for the jobs.
    using IndicatorBasisBars = QHash<QString, std::vector<EngineBar>>;
    // The indicator steps of the once-a-second cycle, for `evaluateAlerts` to run after its
    // book status step when the engine handle and rows exist: the bases of the armed
    // indicator rules are fetched when due and read from the engine (their counts go to the
    // model), every eligible rule whose basis has bars gets a job, and the jobs go to the
    // build pool unless a build is still in flight.
    void evaluateIndicatorRules();
    // The same steps one by one.
    IndicatorBasisBars refreshIndicatorBases();
    // Returns whether the rule reads bars (a job is added only when its basis has any).
    bool appendIndicatorJob(std::vector<IndicatorJob>& jobs, const AlertEntry& entry,
                            const IndicatorBasisBars& bars) const;
    void submitIndicatorJobs(std::vector<IndicatorJob> jobs);
    bool indicatorBuildPending() const { return indicatorSlot.isPending(); }
    void ensureAlertBars(const QString& symbol, const QString& timeframe);
    void ingestAlertBars(const QString& symbol, const QString& timeframe, const QByteArray& body);
    void applyIndicatorVerdicts(const IndicatorVerdicts& verdicts);

    // -- dealer-book alerts --
    // One decoded gamma payload: a reading for every armed book symbol of its market root.
    void evaluateGammaPayload(const QJsonObject& payload, int64_t receivedMs);
    void evaluateBookAlerts(const GammaReading& reading);
    void refreshBookStatus();
    const BookRuleMemory& bookRuleStates() const { return bookStates; }
    void forgetBookRuleState(const QString& id) { bookStates.remove(id); }

    // New-alert entries asked for; the entry form comes with the alerts panel itself.
    int newAlertRequests = 0;

public slots:
    // The price-alert form on the active symbol ("ES" without one); a rule without a symbol
    // or a positive threshold is dropped.
    void onNewAlert();
    // The book-alert form; kept only with a symbol and a metric.
    void onNewBookAlert();
    // The conditional-alert editor; kept only with a symbol and a condition.
    void onNewConditionalAlert();
    // Rebuilds the model from the store's alerts snapshot through the engine's workspace.
    void onAlertsIngested();

signals:
    // The model was filled again from the saved entries.
    void modelReloaded();

private:
    QString defaultAlertSymbol() const;
    // The one fire sequence: the entry as it was, the model's fire record and re-arm rule,
    // then `alertFired`. The caller has written its log line.
    void runFireSequence(int row, double price, const QString& detail, bool detailOnSignal);
    void onIndicatorBuilt(qulonglong token, std::shared_ptr<void> result);

    EngineHandle* engine_ = nullptr;
    SymbolBus* symbolBus_ = nullptr;
    AlertsModel model_;
    std::vector<LiveTrade> trades_;
    int64_t tradeCount_ = 0;
    PanelComputeSlot<IndicatorVerdicts> indicatorSlot;
    QHash<QString, int64_t> barFetchTimes;
    QHash<QString, PanelDataFetcher*> barFetchers;  // children of the window
    BookRuleMemory bookStates;
    QHash<QString, int64_t> lastGammaAsOf;
};

} // namespace veltrane
