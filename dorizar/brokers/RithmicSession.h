// The desktop's owner of one Rithmic connection. The terminal never makes one
// with a handle: the order routing sees no session, or one whose handle is
// null, and takes the FIX route.
#pragma once

#include "brokers/RithmicSessionConfig.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

struct RithmicHandle;

namespace veltrane {

class RithmicSession : public QObject {
    Q_OBJECT
public:
    // Set by callers that find no handle to send on.
    static constexpr char kOfflineText[] = "Broker session offline";

    // `handle` may be null; no engine function frees one, so it stays with its maker.
    explicit RithmicSession(RithmicSessionConfig config, RithmicHandle* handle = nullptr, QObject* parent = nullptr);

    const RithmicSessionConfig& config() const { return config_; }
    RithmicHandle* handle() const { return handle_; }

    const QString& lastError() const { return lastError_; }
    void setLastError(const QString& text) { lastError_ = text; }

    // The last status the driver reported for the plant named "Order"; empty before any.
    const QString& orderPlantStatus() const { return orderPlantStatus_; }

    // A handle whose order plant (plant 2) reports connected.
    bool orderPlantReady() const;

    // After a non-zero result of `exportName`: keeps the engine's reason as the
    // last error and logs it.
    void reportFfiError(const char* exportName);

public slots:
    // Every engine event the dispatcher does not decode itself; only "rithmic." ones are ours.
    void onUnknownEvent(const QString& eventType, const QByteArray& payload);

signals:
    void plantStateReceived(const QString& plant, const QString& status, int attempt);
    void orderAckReceived(const QJsonObject& event);
    void modifyAckReceived(const QJsonObject& event);
    void cancelAckReceived(const QJsonObject& event);
    void notificationReceived(const QJsonObject& event);
    void exchangeNotificationReceived(const QJsonObject& event);
    void pnlAccountReceived(const QJsonObject& event);
    void pnlPositionReceived(const QJsonObject& event);
    void pnlRmsReceived(const QJsonObject& event);
    void bracketAckReceived(const QJsonObject& event);
    void ocoAckReceived(const QJsonObject& event);
    void bracketUpdateReceived(const QJsonObject& event);
    void marketTradeReceived(const QJsonObject& event);
    void marketQuoteReceived(const QJsonObject& event);
    void marketDepthReceived(const QString& symbol, const QJsonObject& event);
    void historyBarReceived(const QJsonObject& event);
    void historyTickReceived(const QJsonObject& event);
    void historyCompleted(const QJsonObject& event);
    void historyErrorReceived(const QJsonObject& event);
    void driverErrorReceived(const QJsonObject& event);

private:
    RithmicSessionConfig config_;
    RithmicHandle* handle_ = nullptr;
    QString lastError_;
    QString orderPlantStatus_;
};

} // namespace veltrane
