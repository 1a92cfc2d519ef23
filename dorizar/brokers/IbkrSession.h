// The Interactive Brokers session as the shell drives it. The engine's IBKR client is not
// attached yet: the session never holds one, so a connect request fails with its reason.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <utility>

namespace veltrane {

class EventDispatcher;

// Where the Client Portal gateway is and which account and exchange it serves.
struct IbkrSettings {
    QString gatewayUrl;
    QString accountId;
    QString exchange;
};

class IbkrSession : public QObject {
    Q_OBJECT
public:
    struct DepthRequest {
        QString symbol;
        int64_t conid = 0;
        QString exchange;
    };

    IbkrSession(IbkrSettings settings, EventDispatcher* dispatcher, QObject* parent = nullptr)
        : QObject(parent), settings_(std::move(settings)), dispatcher_(dispatcher)
    {
    }

    const IbkrSettings& settings() const { return settings_; }
    const QString& accountId() const { return settings_.accountId; }
    EventDispatcher* dispatcher() const { return dispatcher_; }
    const QString& lastError() const { return lastError_; }

    // True when the engine client was made.
    bool connectToBroker()
    {
        ++connectAttempts_;
        lastError_ = QStringLiteral("the IBKR engine client is not available in this build");
        return false;
    }

    void disconnectFromBroker()
    {
        ++disconnects_;
        emit statusChanged(QStringLiteral("disconnected"));
    }

    // A blank exchange takes the configured one.
    void subscribeDepth(const QString& symbol, int64_t conid, const QString& exchange)
    {
        depthRequests_.append(DepthRequest{symbol, conid, exchange.isEmpty() ? settings_.exchange : exchange});
    }

    void subscribeOptions(const QString& symbol) { optionRequests_.append(symbol); }

    int connectAttempts() const { return connectAttempts_; }
    int disconnects() const { return disconnects_; }
    const QList<DepthRequest>& depthRequests() const { return depthRequests_; }
    const QStringList& optionRequests() const { return optionRequests_; }

signals:
    void marketDepthReceived(const QString& symbol, const QJsonObject& depth);
    void optionChainReceived(const QString& symbol, const QByteArray& chainJson);
    void statusChanged(const QString& status);
    void errorOccurred(const QString& reason);

private:
    IbkrSettings settings_;
    EventDispatcher* dispatcher_ = nullptr;
    QString lastError_;
    int connectAttempts_ = 0;
    int disconnects_ = 0;
    QList<DepthRequest> depthRequests_;
    QStringList optionRequests_;
};

} // namespace veltrane
