// The desktop's handle on the engine's Interactive Brokers Client Portal client: it
// connects, subscribes depth and option chains, and turns the client's "ibkr." events
// into signals on the GUI thread.
#pragma once

#include "brokers/EngineClientStart.h"
#include "engine/EventDispatcher.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

struct IbkrHandle;

namespace veltrane {

// Where the Client Portal gateway is and which account and exchange it serves.
struct IbkrSessionConfig {
    QString gatewayUrl;
    QString accountId;
    QString exchange;  // default exchange of depth subscriptions
};

class IbkrSession : public QObject {
    Q_OBJECT
public:
    // Set when a call needs the engine client and there is none.
    static constexpr char kOfflineText[] = "Broker session offline";

    IbkrSession(IbkrSessionConfig config, EventDispatcher* dispatcher, QObject* parent = nullptr);
    ~IbkrSession() override;

    const IbkrSessionConfig& config() const { return config_; }
    const QString& accountId() const { return config_.accountId; }
    EventDispatcher* dispatcher() const { return dispatcher_; }
    const QString& lastError() const { return lastError_; }

    // Starts the engine client off the GUI thread: the engine's start (tickle, then the
    // WebSocket) is bounded by its own time-outs, and `connectFinished` tells the result.
    // False when refused at once; true when connected already or the start is under way.
    bool connectToBroker();
    bool isConnecting() const { return start_.running(); }
    // Frees the engine client; "disconnected" is emitted only when there was one.
    void disconnectFromBroker();

    bool subscribeDepth(const QString& symbol, int64_t conid, const QString& exchange);
    bool subscribeOptions(const QString& symbol);
    // The client polls the account's portfolio from now on; `accountReceived` carries each answer.
    bool subscribeAccount();
    void unsubscribeDepth();
    void unsubscribeOptions();

    bool isConnected() const;
    // 1 while the client starts, 0 without a client, else the engine's 0 disconnected,
    // 1 connecting, 2 connected; -1 for anything else.
    int connectionState() const;

    // After a non-zero result of `functionName`: keeps the engine's reason as the last error and logs it.
    void reportFfiError(const char* functionName);

public slots:
    void onUnknownEvent(const QString& eventType, const QByteArray& payload);

signals:
    void marketDepthReceived(const QString& symbol, const QJsonObject& depth);
    void optionChainReceived(const QString& symbol, const QByteArray& chainJson);
    // The gateway's portfolio summary and every position row of this session's account.
    void accountReceived(const QJsonObject& summary, const QJsonArray& positions);
    void statusChanged(const QString& status);
    void errorOccurred(const QString& reason);
    // The end of a start that connectToBroker began: after "connected", or after the failure was kept.
    void connectFinished(bool connected);

private:
    void onClientStarted(IbkrHandle* handle, const QString& failure);
    // The symbol trimmed; empty, with the reason as last error, when offline or blank.
    QString requestSymbol(const QString& symbol);
    IbkrSessionConfig config_;
    QPointer<EventDispatcher> dispatcher_;
    IbkrHandle* handle_ = nullptr;
    QString lastError_;
    EngineClientStart<IbkrHandle> start_;
};

} // namespace veltrane
