#include "alerts/AlertsWindow.h"

#include "engine/AlertsV2Workspace.h"
#include "marketdata/WorkspaceBuildService.h"
#include "engine/EngineError.h"
#include "services/Logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veltrane {

namespace {

// The "alerts" array of a snapshot as its own JSON text; empty when there is none.
QByteArray alertsArrayOfSnapshot(const QByteArray& snapshot)
{
    const QJsonDocument document = QJsonDocument::fromJson(snapshot);
    const QJsonValue alerts = document.object().value(QLatin1StringView("alerts"));
    if (!alerts.isArray())
        return {};
    return QJsonDocument(alerts.toArray()).toJson(QJsonDocument::Compact);
}

} // namespace

AlertsWindow::AlertsWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : QWidget(parent), engine_(engine), symbolBus_(symbolBus), model_(this)
{
    trades_.reserve(kKeptTrades);
    connect(&SnapshotStore::instance(), &SnapshotStore::alertsIngested, this, &AlertsWindow::onAlertsIngested);
    connect(&WorkspaceBuildService::instance(), &WorkspaceBuildService::built, this, &AlertsWindow::onIndicatorBuilt);
    onAlertsIngested();
}

AlertsWindow::~AlertsWindow() = default;

void AlertsWindow::onLiveTrade(const QString& symbol, double price)
{
    if (trades_.size() == kKeptTrades)
        trades_.erase(trades_.begin(), trades_.begin() + kKeptTrades / 2);
    trades_.push_back(LiveTrade{symbol, price});
    ++tradeCount_;
}

void AlertsWindow::onAlertsIngested()
{
    const QByteArray snapshot = SnapshotStore::instance().alertsJson();
    if (snapshot.isEmpty())
        return;
    try {
        const AlertsV2Workspace workspace = AlertsV2Workspace::computeFromJson(snapshot);
        model_.replaceFromWorkspace(workspace, snapshot);
        model_.setEntriesLoaded(true);
        if (const AlertsV2Result* counts = workspace.result()) {
            logFormat(LogLevel::Info, "AlertsWindow::rebuildFromWorkspace — rows={} armed={} triggered={} disabled={}",
                      counts->row_count, counts->armed_count, counts->triggered_count, counts->disabled_count);
        }
        emit modelReloaded();
        return;
    } catch (const EngineError& error) {
        // An empty model here would be saved over every alert at the next workspace save.
        logFormat(LogLevel::Warn, "AlertsWindow: engine could not rebuild the alerts ({}) — reading them directly",
                  error.message.toStdString());
    }
    const QByteArray array = alertsArrayOfSnapshot(snapshot);
    if (array.isEmpty()) {
        model_.setEntriesLoaded(false);
        return;
    }
    model_.alertEntriesFromJson(array);
    model_.setEntriesLoaded(true);
    emit modelReloaded();
}

} // namespace veltrane
