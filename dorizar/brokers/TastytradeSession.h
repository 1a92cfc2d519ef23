// The desktop's handle on the engine's tastytrade client: it signs in, subscribes option
// chains, and turns the client's "tastytrade." events into signals on the GUI thread.
#pragma once

#include "engine/EventDispatcher.h"

#include <QByteArray>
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
    const QString& baseUrl() const { return baseUrl_; }
    const QString& lastError() const { return lastError_; }
    bool hasClient() const { return handle_ != nullptr; }
    // True only while the engine reports its client connected (2).
    bool isConnected() const;

    // Blocks until the engine's sign-in ended; the engine bounds it.
    bool connectToBroker();
    bool subscribeOptions(const QString& symbol);

    // After a non-zero result of `functionName`: keeps the engine's reason as the last error and logs it.
    void reportFfiError(const char* functionName);

public slots:
    void onUnknownEvent(const QString& eventType, const QByteArray& payload);

signals:
    void optionChainReceived(const QString& symbol, const QByteArray& chainJson);
    void statusChanged(const QString& status);
    void errorOccurred(const QString& reason);

private:
    QString login_;
    QString password_;
    QString baseUrl_;
    QPointer<EventDispatcher> dispatcher_;
    TastytradeHandle* handle_ = nullptr;
    QString lastError_;
};

} // namespace veltrane
