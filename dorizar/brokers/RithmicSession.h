// The desktop's owner of one Rithmic connection. The terminal never makes one
// with a handle: the order routing sees no session, or one whose handle is
// null, and takes the FIX route.
#pragma once

#include "brokers/RithmicSessionConfig.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <cstdint>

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

    // Commands for the plant drivers; true when the engine queued one. Without a handle
    // the last error reads kOfflineText and the engine is not called.
    bool reconnect();
    bool pnlReconnect();
    bool tickerReconnect();
    bool historyReconnect();
    // Symbol and exchange go as given (not trimmed).
    bool subscribeTicker(const QString& symbol, const QString& exchange);
    bool unsubscribeTicker(const QString& symbol, const QString& exchange);
    bool historyRequestBars(const QJsonObject& request);

public slots:
    // Every engine event the dispatcher does not decode itself; only "rithmic." ones are ours.
    void onUnknownEvent(const QString& eventType, const QByteArray& payload);

signals:
    void plantStateChanged(const QString& plant, const QString& status, int attempt);
    void orderAckReceived(const QJsonObject& body);
    void modifyAckReceived(const QJsonObject& body);
    void cancelAckReceived(const QJsonObject& body);
    void rithmicNotificationReceived(const QJsonObject& body);
    void exchangeNotificationReceived(const QJsonObject& body);
    void pnlAccountReceived(const QJsonObject& body);
    void pnlPositionReceived(const QJsonObject& body);
    void pnlRmsReceived(const QJsonObject& body);
    void bracketAckReceived(const QJsonObject& body);
    void ocoAckReceived(const QJsonObject& body);
    void bracketUpdateReceived(const QJsonObject& body);
    void marketTradeReceived(const QJsonObject& body);
    void marketQuoteReceived(const QJsonObject& body);
    void marketDepthReceived(const QString& symbol, const QJsonObject& depth);
    void historyBarReceived(const QJsonObject& body);
    void historyTickReceived(const QJsonObject& body);
    void historyCompleteReceived(const QJsonObject& body);
    void historyErrorReceived(const QJsonObject& body);
    void driverError(const QJsonObject& body);

private:
    using HandleCommand = int32_t (*)(RithmicHandle*);
    using RequestCommand = int32_t (*)(RithmicHandle*, const char*);
    bool runCommand(HandleCommand command, const char* exportName);
    bool runCommand(RequestCommand command, const char* exportName, const QJsonObject& request);

    RithmicSessionConfig config_;
    RithmicHandle* handle_ = nullptr;
    QString lastError_;
    QString orderPlantStatus_;
};

} // namespace veltrane
