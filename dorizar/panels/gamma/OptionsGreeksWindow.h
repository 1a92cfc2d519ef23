// The "Greeks" panel: the near-money leg of every strike of the current symbol's options
// chain (the call from the at-the-money strike up, the put below it) with its mark, IV and
// greeks. Chains come through the snapshot store, so any panel's fetch refreshes it; the
// engine reads each chain on a worker and only the latest build is shown.
#pragma once

#include "marketdata/PanelComputeSlot.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;
class SymbolBus;
class WorkspaceBuildService;

struct GreeksRow {
    double strike = 0.0;
    bool isCall = true;
    double mark = 0.0;
    double iv = 0.0; // a fraction: 0.185 for 18.5 %
    double delta = 0.0;
    double gamma = 0.0;
    double theta = 0.0;
    double vega = 0.0;
    bool atm = false;
};

struct GreeksBuild {
    QString symbol;
    double spot = 0.0;
    double daysToExpiry = 0.0;
    std::vector<GreeksRow> rows;
};

class OptionsGreeksWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 30000;

    explicit OptionsGreeksWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~OptionsGreeksWindow() override;

    EngineHandle* engine() const { return engine_; }
    SymbolBus* symbolBus() const { return symbolBus_; }
    const QString& symbol() const { return symbol_; }
    const std::vector<GreeksRow>& rows() const { return rows_; }
    double spot() const { return spot_; }
    double daysToExpiry() const { return daysToExpiry_; }
    bool hasData() const { return hasData_; }
    // "STALE — %1" with the age of the rows after a failed fetch, "OFFLINE — %1" with the
    // reason when nothing is held; empty while the last fetch went through.
    QString statusText() const;
    QString headerText() const;
    qulonglong pendingToken() const { return computeSlot_.pendingToken(); }

    void fetchChain();
    void rebuildRows();
    void setBuildService(WorkspaceBuildService* service);

    // The rows of one chain answer, read by the engine; `nowSecs` dates the expiry. Runs
    // on any thread; an engine failure or an empty chain gives no rows.
    static std::shared_ptr<GreeksBuild> buildGreeks(const QString& symbol, const QByteArray& body, int64_t nowSecs);

public slots:
    void onSymbolChanged(const QString& symbol);
    void onChainIngested(const QString& symbol);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void handleChainAnswer(const QByteArray& body);
    void handleFetchFailure(const QString& reason);
    void onBuilt(qulonglong token, const std::shared_ptr<void>& result);
    void clearRows();
    void reportDataState();

    EngineHandle* engine_ = nullptr;
    SymbolBus* symbolBus_ = nullptr;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    WorkspaceBuildService* buildService_ = nullptr;
    QMetaObject::Connection builtConnection_;
    PanelComputeSlot<GreeksBuild> computeSlot_;
    QString symbol_;
    QString fetchedSymbol_;
    double spot_ = 0.0;
    double daysToExpiry_ = 0.0;
    bool hasData_ = false;
    std::vector<GreeksRow> rows_;
    // When the last answer came (ms, 0 none) and why the latest fetch failed (empty when it did not).
    int64_t answeredMs_ = 0;
    QString failure_;
};

} // namespace veltrane
