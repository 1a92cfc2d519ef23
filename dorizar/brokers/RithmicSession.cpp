#include "brokers/RithmicSession.h"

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

constexpr QLatin1String kEventPrefix("rithmic.");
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
    {"notification", &RithmicSession::notificationReceived},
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
    {"history_complete", &RithmicSession::historyCompleted},
    {"history_error", &RithmicSession::historyErrorReceived},
    {"driver_error", &RithmicSession::driverErrorReceived},
}};

QJsonObject payloadObject(const QByteArray& payload)
{
    if (payload.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    return document.isObject() ? document.object() : QJsonObject();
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
    // Read at once: the engine keeps one last error per thread.
    const QString detail = QString::fromUtf8(veltrane_last_error());
    const QString name = QString::fromUtf8(exportName);
    lastError_ = detail.isEmpty() ? QStringLiteral("%1: <no error detail>").arg(name)
                                  : QStringLiteral("%1: %2").arg(name, detail);
    logFormat(LogLevel::Warn, "Rithmic FFI failure — {}", lastError_.toStdString());
}

void RithmicSession::onUnknownEvent(const QString& eventType, const QByteArray& payload)
{
    if (!eventType.startsWith(kEventPrefix))
        return;
    const QString kind = eventType.mid(kEventPrefix.size());
    const QJsonObject event = payloadObject(payload);

    if (kind == QLatin1String("plant_state")) {
        const QString plant = event.value(QLatin1String("plant")).toString();
        const QString status = event.value(QLatin1String("status")).toString();
        if (plant == QLatin1String(kOrderPlantName))
            orderPlantStatus_ = status;
        emit plantStateReceived(plant, status, event.value(QLatin1String("attempt")).toInt());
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
    logFormat(LogLevel::Warn, "Unrecognized rithmic event type: {}", kindView);
}

} // namespace veltrane
