// The tastytrade options session as the shell drives it. The engine's tastytrade client is
// not attached yet: the session never holds one, so a sign-in fails with its reason.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

namespace veltrane {

class EventDispatcher;

class TastytradeSession : public QObject {
    Q_OBJECT
public:
    TastytradeSession(QString login, QString password, QString baseUrl, EventDispatcher* dispatcher,
                      QObject* parent = nullptr)
        : QObject(parent), login_(std::move(login)), password_(std::move(password)), baseUrl_(std::move(baseUrl)),
          dispatcher_(dispatcher)
    {
    }

    const QString& login() const { return login_; }
    const QString& lastError() const { return lastError_; }

    // True when the engine client was made.
    bool connectToBroker()
    {
        ++connectAttempts_;
        lastError_ = QStringLiteral("the tastytrade engine client is not available in this build");
        return false;
    }

    void subscribeOptions(const QString& symbol) { optionRequests_.append(symbol); }

    int connectAttempts() const { return connectAttempts_; }
    const QStringList& optionRequests() const { return optionRequests_; }

signals:
    void optionChainReceived(const QString& symbol, const QByteArray& chainJson);
    void statusChanged(const QString& status);
    void errorOccurred(const QString& reason);

private:
    QString login_;
    QString password_;
    QString baseUrl_;
    EventDispatcher* dispatcher_ = nullptr;
    QString lastError_;
    int connectAttempts_ = 0;
    QStringList optionRequests_;
};

} // namespace veltrane
