// The desktop's handle on the engine's tastytrade client: it signs in, subscribes option
// chains, and turns the client's "tastytrade." events into signals on the GUI thread.
#pragma once

#include "brokers/EngineClientStart.h"
#include "engine/EventDispatcher.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

struct TastytradeHandle;

namespace veltrane {

class TastytradeSession : public QObject {
    Q_OBJECT
public:
    // Set when a call needs the engine client and there is none.
    static constexpr char kOfflineText[] = "Session offline";

    TastytradeSession(QString login, QString password, QString baseUrl, EventDispatcher* dispatcher,
                      QObject* parent = nullptr);
    // Frees the engine client without a signal.
    ~TastytradeSession() override;

    const QString& login() const { return login_; }
    // The password of the next sign-in; the old one is wiped.
    void setPassword(QString password);
    const QString& baseUrl() const { return baseUrl_; }
    const QString& lastError() const { return lastError_; }
    bool hasClient() const { return handle_ != nullptr; }
    // True only while the engine reports its client connected (2).
    bool isConnected() const;

    // Signs in off the GUI thread (the engine bounds the sign-in); `connectFinished` tells
    // the result. False when refused at once; true when signed in already or under way.
    bool connectToBroker();
    bool isConnecting() const { return start_.running(); }
    bool subscribeOptions(const QString& symbol);
    // The client polls the login's account from now on; `accountReceived` carries each answer.
    bool subscribeAccount();

    // After a non-zero result of `functionName`: keeps the engine's reason as the last error and logs it.
    void reportFfiError(const char* functionName);

public slots:
    void onUnknownEvent(const QString& eventType, const QByteArray& payload);

signals:
    void optionChainReceived(const QString& symbol, const QByteArray& chainJson);
    // The account's number, its balances record and its position items.
    void accountReceived(const QString& accountNumber, const QJsonObject& balances, const QJsonArray& positions);
    void statusChanged(const QString& status);
    void errorOccurred(const QString& reason);
    // The end of a sign-in that connectToBroker began: after "connected", or after the failure was kept.
    void connectFinished(bool connected);

private:
    void onClientStarted(TastytradeHandle* handle, const QString& failure);
    QString login_;
    QString password_;
    QString baseUrl_;
    QPointer<EventDispatcher> dispatcher_;
    TastytradeHandle* handle_ = nullptr;
    QString lastError_;
    EngineClientStart<TastytradeHandle> start_;
};

} // namespace veltrane
