// One signed account connection to a crypto exchange: once connected it polls the
// account's balance and positions every five seconds, reports a connecting, live or
// reconnecting state and the reason of every failed request. Bybit's clock is aligned
// with the exchange's server time first. GUI thread only; the network manager and the
// timer are the session's children.
#pragma once

#include "brokers/CryptoExchangeSigning.h"
#include "brokers/PolledAccountStatus.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace veltrane {

class CryptoTradeSession : public QObject {
    Q_OBJECT
public:
    using AnswerCallback = std::function<void(const QJsonObject& answer, bool ok)>;

    explicit CryptoTradeSession(QObject* parent = nullptr);
    ~CryptoTradeSession() override;

    // Every call starts over with the new credentials; the nonce and the clock offset stay.
    void connectToBroker(CryptoExchange exchange, const QString& apiKey, const QByteArray& secret,
                         const QString& passphrase, bool testnet, const QStringList& symbols);
    void fetchBalance();
    void fetchPositions();
    // `path` begins with "/"; `query` has no "?". The callback gets the answer's object.
    void signedRequest(const QByteArray& method, const QString& path, const QByteArray& query,
                       const QByteArray& body, AnswerCallback callback);

    // True when the answer reports an exchange error; its reason goes to `reason`.
    static bool exchangeErrorReason(CryptoExchange exchange, const QJsonObject& reply, QString* reason = nullptr);

    // The hosts are ours to choose: tests point both networks at a local stand-in.
    void setEndpointOverride(const QString& baseUrl, const QString& testnetUrl);
    // Milliseconds since the epoch; tests fix it.
    void setClock(std::function<qint64()> nowMs);

    CryptoExchange currentExchange() const { return exchange; }
    bool isLive() const { return status.isLive(); }
    bool usesTestnet() const { return useTestnet; }
    const QStringList& accountSymbols() const { return symbols; }
    qint64 clockOffset() const { return clockOffsetMs; }

signals:
    void statusChanged(const QString& state);
    void errorOccurred(const QString& reason);
    void orderUpdate(const QJsonObject& row);
    void positionUpdate(const QJsonObject& row);
    void walletUpdate(const QJsonObject& row);

private:
    QNetworkAccessManager* networkManager();
    QString activeBaseUrl() const;
    qint64 nowMs() const;
    void requestServerTime();
    void onServerTime(QNetworkReply* reply);
    void onSignedAnswer(QNetworkReply* reply, const AnswerCallback& callback);
    void failRequest(const QString& reason, const QJsonObject& answer, const AnswerCallback& callback);
    void onBalanceAnswer(const QJsonObject& answer, bool ok);
    void onPositionsAnswer(const QJsonObject& answer, bool ok);
    void wipeSecret();

    CryptoExchange exchange = CryptoExchange::Bybit;
    QString apiKey;
    QString passphrase;
    QByteArray secret;
    bool useTestnet = true;
    PolledAccountStatus status;
    QStringList symbols;
    QNetworkAccessManager* network = nullptr;
    QTimer* refreshTimer = nullptr;
    qint64 clockOffsetMs = 0;
    qint64 lastNonce = 0;

    QString baseUrlOverride;
    QString testnetUrlOverride;
    std::function<qint64()> clock;
};

} // namespace veltrane
