// Watches the user's own Alpaca account, paper or live, over the broker's v2 REST
// interface: the account and the open positions at once and then every 5 seconds, with
// the key-pair headers. It places no orders.
#pragma once

#include "brokers/PolledAccountStatus.h"
#include "brokers/RestSessionFrame.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QNetworkReply;

namespace veltrane {

// The broker's hosts; the connection page names the paper one.
inline constexpr char kAlpacaPaperHost[] = "paper-api.alpaca.markets";
inline constexpr char kAlpacaLiveHost[] = "api.alpaca.markets";

class AlpacaSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = RestSessionFrame::kPollIntervalMs;
    static constexpr int kRequestTimeoutMs = RestSessionFrame::kRequestTimeoutMs;
    using Endpoint = RestSessionFrame::Endpoint;

    explicit AlpacaSession(QObject* parent = nullptr);
    ~AlpacaSession() override;

    void connectToBroker(const QString& keyId, const QByteArray& secretKey, bool paper, const QStringList& symbols);
    void fetchAccount();
    void fetchPositions();

    void setEndpointForTesting(const Endpoint& endpoint) { frame_.endpoint = endpoint; }

    bool isPaper() const { return paper; }
    const QStringList& requestedSymbols() const { return symbols; }

signals:
    void statusChanged(const QString& state);
    void errorOccurred(const QString& reason);
    void accountUpdate(const QJsonObject& account);
    void positionUpdate(const QJsonObject& positions);
    void orderUpdate(const QJsonObject& row);

private:
    using Completion = std::function<void(const QJsonDocument& reply, bool ok)>;

    // Returns the reply in flight, or null when the request was refused before sending.
    QNetworkReply* sendRequest(const QByteArray& method, const QString& path, const QByteArray& body,
                               Completion completion);
    void onAccountFetched(const QJsonDocument& reply, bool ok);
    void fetchBoth();
    void dropPendingReplies();
    void wipeSecretKey();

    RestSessionFrame frame_{this};
    QString keyId;
    QByteArray secretKey;
    bool paper = true;
    PolledAccountStatus status;
    QStringList symbols;

    // A kind whose reply is still out is not asked again: slow replies never pile up.
    QPointer<QNetworkReply> accountReply;
    QPointer<QNetworkReply> positionsReply;
};

// The broker's order body for an order request; only the order-shape self-test uses it.
QJsonObject buildAlpacaOrderBody(const QJsonObject& request);

// Appends one line per check and a "RESULT:" line to `report`; true when all passed.
bool runAlpacaOrderShapeSelfTest(QString& report);

} // namespace veltrane
