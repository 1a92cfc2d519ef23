#include "brokers/RithmicSession.h"

#include "brokers/EngineEventSupport.h"
#include "services/Logger.h"

#include "veltrane/boundary.h"
#include "veltrane/orders.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <array>
#include <string_view>
#include <utility>

namespace veltrane {

namespace {

constexpr QLatin1String kRithmicEventPrefix("rithmic.");
constexpr char kOrderPlantName[] = "Order";

using ObjectSignal = void (RithmicSession::*)(const QJsonObject&);

struct ObjectEvent {
    std::string_view kind;
    ObjectSignal signal;
};

// Kinds that travel on as their whole object; plant_state and market_depth are decoded apart.
constexpr std::array<ObjectEvent, 18> kObjectEvents{{
    {"order_ack", &RithmicSession::orderAckReceived},
    {"modify_ack", &RithmicSession::modifyAckReceived},
    {"cancel_ack", &RithmicSession::cancelAckReceived},
    {"notification", &RithmicSession::rithmicNotificationReceived},
    {"exchange_notification", &RithmicSession::exchangeNotificationReceived},
    {"pnl_account", &RithmicSession::pnlAccountReceived},
    {"pnl_position", &RithmicSession::pnlPositionReceived},
    {"pnl_rms", &RithmicSession::pnlRmsReceived},
    {"bracket_ack", &RithmicSession::bracketAckReceived},
    {"oco_ack", &RithmicSession::ocoAckReceived},
    {"bracket_update", &RithmicSession::bracketUpdateReceived},
    {"market_trade", &RithmicSession::marketTradeReceived},
    {"market_quote", &RithmicSession::marketQuoteReceived},
    {"history_bar", &RithmicSession::historyBarReceived},
    {"history_tick", &RithmicSession::historyTickReceived},
    {"history_complete", &RithmicSession::historyCompleteReceived},
    {"history_error", &RithmicSession::historyErrorReceived},
    {"driver_error", &RithmicSession::driverError},
}};

QJsonObject tickerRequest(const QString& symbol, const QString& exchange)
{
    return QJsonObject{{QStringLiteral("symbol"), symbol}, {QStringLiteral("exchange"), exchange}};
}

} // namespace

RithmicSession::RithmicSession(RithmicSessionConfig config, RithmicHandle* handle, QObject* parent)
    : QObject(parent), config_(std::move(config)), handle_(handle)
{
}

bool RithmicSession::orderPlantReady() const
{
    return handle_ != nullptr && veltrane_rithmic_get_plant_status(handle_, VELTRANE_RITHMIC_PLANT_ORDER) == 0;
}

void RithmicSession::reportFfiError(const char* exportName)
{
    keepEngineFailure(lastError_, "Rithmic", exportName);
}

bool RithmicSession::runCommand(HandleCommand command, const char* exportName)
{
    if (!handle_) {
        lastError_ = QString::fromUtf8(kOfflineText);
        return false;
    }
    if (command(handle_) == 0)
        return true;
    reportFfiError(exportName);
    return false;
}

bool RithmicSession::runCommand(RequestCommand command, const char* exportName, const QJsonObject& request)
{
    if (!handle_) {
        lastError_ = QString::fromUtf8(kOfflineText);
        return false;
    }
    const QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    if (command(handle_, json.constData()) == 0)
        return true;
    reportFfiError(exportName);
    return false;
}

bool RithmicSession::reconnect()
{
    return runCommand(&veltrane_rithmic_reconnect, "veltrane_rithmic_reconnect");
}

bool RithmicSession::pnlReconnect()
{
    return runCommand(&veltrane_rithmic_pnl_reconnect, "veltrane_rithmic_pnl_reconnect");
}

bool RithmicSession::tickerReconnect()
{
    return runCommand(&veltrane_rithmic_ticker_reconnect, "veltrane_rithmic_ticker_reconnect");
}

bool RithmicSession::historyReconnect()
{
    return runCommand(&veltrane_rithmic_history_reconnect, "veltrane_rithmic_history_reconnect");
}

bool RithmicSession::subscribeTicker(const QString& symbol, const QString& exchange)
{
    return runCommand(&veltrane_rithmic_ticker_subscribe, "veltrane_rithmic_ticker_subscribe",
                      tickerRequest(symbol, exchange));
}

bool RithmicSession::unsubscribeTicker(const QString& symbol, const QString& exchange)
{
    return runCommand(&veltrane_rithmic_ticker_unsubscribe, "veltrane_rithmic_ticker_unsubscribe",
                      tickerRequest(symbol, exchange));
}

bool RithmicSession::historyRequestBars(const QJsonObject& request)
{
    return runCommand(&veltrane_rithmic_history_request_bars, "veltrane_rithmic_history_request_bars", request);
}

void RithmicSession::onUnknownEvent(const QString& eventType, const QByteArray& payload)
{
    const std::optional<OwnEngineEvent> own = ownEngineEvent(eventType, payload, kRithmicEventPrefix);
    if (!own)
        return;
    const QStringView kind = own->kind;
    const QJsonObject& event = own->event;

    if (kind == QLatin1String("plant_state")) {
        const QString plant = event.value(QLatin1String("plant")).toString();
        const QString status = event.value(QLatin1String("status")).toString();
        if (plant == QLatin1String(kOrderPlantName))
            orderPlantStatus_ = status;
        emit plantStateChanged(plant, status, event.value(QLatin1String("attempt")).toInt());
        return;
    }
    if (kind == QLatin1String("market_depth")) {
        emit marketDepthReceived(event.value(QLatin1String("symbol")).toString(), event);
        return;
    }
    const QByteArray kindBytes = kind.toUtf8();
    const std::string_view kindView(kindBytes.constData(), static_cast<std::size_t>(kindBytes.size()));
    for (const ObjectEvent& known : kObjectEvents) {
        if (known.kind == kindView) {
            emit(this->*known.signal)(event);
            return;
        }
    }
    logFormat(LogLevel::Warn, "Unrecognized rithmic event type: {}", eventType.toStdString());
}

} // namespace veltrane
