// The "Greeks" panel: the near-money leg of every strike of the current symbol's options
// chain (the call from the at-the-money strike up, the put below it) with its mark, IV and
// greeks. Chains come through the snapshot store, so any panel's fetch refreshes it; the
// engine reads each chain on a worker and only the latest build is shown.
#pragma once

#include "marketdata/PanelComputeSlot.h"
#include "panels/framework/PolledPanel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace veltrane {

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

class OptionsGreeksWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 30000;

    explicit OptionsGreeksWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~OptionsGreeksWindow() override;

    SymbolBus* symbolBus() const { return symbolBus_; }
    const QString& symbol() const { return symbol_; }
    const std::vector<GreeksRow>& rows() const { return rows_; }
    double spot() const { return spot_; }
    double daysToExpiry() const { return daysToExpiry_; }
    bool hasData() const { return frame_.hasData; }
    // "STALE — %1" with the age of the rows after a failed fetch, "OFFLINE — %1" with the
    // reason when nothing is held; empty while the last fetch went through.
    QString statusText() const;
    QString headerText() const;
    qulonglong pendingToken() const { return computeSlot_.pendingToken(); }

    void rebuildRows();
    void setBuildService(WorkspaceBuildService* service);

    // The rows of one chain answer, read by the engine; `nowSecs` dates the expiry. Runs
    // on any thread; an engine failure or an empty chain gives no rows.
    static std::shared_ptr<GreeksBuild> buildGreeks(const QString& symbol, const QByteArray& body, int64_t nowSecs);

public slots:
    void onSymbolChanged(const QString& symbol);
    void onChainIngested(const QString& symbol);

protected:
    PanelDataState dataState() const override;
    QString requestPath() const override;
    void afterAsking(const QString& path) override;
    // The body goes to the shared chain store as it came; the rows follow when the worker's
    // build of it lands.
    bool readRawAnswer(const QByteArray& body) override;
    void afterFailure(const QString& reason) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void onBuilt(qulonglong token, const std::shared_ptr<void>& result);
    void clearRows();

    SymbolBus* symbolBus_ = nullptr;
    WorkspaceBuildService* buildService_ = nullptr;
    QMetaObject::Connection builtConnection_;
    PanelComputeSlot<GreeksBuild> computeSlot_;
    QString symbol_;
    double spot_ = 0.0;
    double daysToExpiry_ = 0.0;
    std::vector<GreeksRow> rows_;
};

} // namespace veltrane
