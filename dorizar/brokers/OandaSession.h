// Watches the user's OANDA account over the broker's v3 REST interface: finds the first
// account of the token when none is given, then polls the account summary and the open
// positions every 5 seconds. It places no orders.
#pragma once

#include "brokers/PolledAccountStatus.h"
#include "brokers/RestSessionFrame.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QNetworkReply;

namespace veltrane {

// The broker's hosts; the connection page names the practice one.
inline constexpr char kOandaPracticeHost[] = "api-fxpractice.oanda.com";
inline constexpr char kOandaLiveHost[] = "api-fxtrade.oanda.com";

class OandaSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = RestSessionFrame::kPollIntervalMs;
    static constexpr int kRequestTimeoutMs = RestSessionFrame::kRequestTimeoutMs;
    using Endpoint = RestSessionFrame::Endpoint;

    explicit OandaSession(QObject* parent = nullptr);
    ~OandaSession() override;

    void connectAccount(const QString& token, const QString& accountId, bool practice,
                        const QStringList& instruments);
    void fetchAccount();
    void fetchPositions();

    void setEndpointForTesting(const Endpoint& endpoint) { frame_.endpoint = endpoint; }

    const QString& accountIdInUse() const { return accountId; }
    bool isPractice() const { return practice; }
    const QStringList& requestedInstruments() const { return instruments; }

signals:
    void statusChanged(const QString& state);
    void errorOccurred(const QString& reason);
    void accountUpdate(const QJsonObject& summary);
    void positionUpdate(const QJsonObject& positions);
    void orderUpdate(const QJsonObject& row);

private:
    using Completion = std::function<void(const QJsonObject& body, bool ok)>;

    // Returns the reply in flight, or null when the request was refused before sending.
    QNetworkReply* sendRequest(const QByteArray& method, const QString& path, const QByteArray& body,
                               Completion completion);
    void onAccountFetched(const QJsonObject& body, bool ok);
    void onAccountDiscovered(const QJsonObject& body, bool ok);
    void fetchBoth();
    void dropPendingReplies();

    RestSessionFrame frame_{this};
    QString token;
    QString accountId;
    bool practice = true;
    PolledAccountStatus status;
    QStringList instruments;

    // A kind whose reply is still out is not asked again: slow replies never pile up.
    QPointer<QNetworkReply> discoveryReply;
    QPointer<QNetworkReply> summaryReply;
    QPointer<QNetworkReply> positionsReply;
};

// The broker's order body for an order request; only the order-shape self-test uses it.
QJsonObject buildOandaOrderBody(const QJsonObject& request);

// Appends one line per check and a "RESULT:" line to `report`; true when all passed.
bool runOandaOrderShapeSelfTest(QString& report);

} // namespace veltrane
