// Level-2 depth from the user's own Ironbeam futures account: signs in over REST, creates
// a stream, opens its WebSocket and subscribes depth for up to ten symbols. Every failure
// but a refused sign-in reconnects with a doubling back-off. It does not trade.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <initializer_list>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QWebSocket;

namespace veltrane {

// The broker's hosts; the connection page names the demo one.
inline constexpr char kIronbeamDemoHost[] = "demo.ironbeamapi.com";
inline constexpr char kIronbeamLiveHost[] = "live.ironbeamapi.com";

class IronbeamSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstReconnectDelayMs = 1000;
    static constexpr int kMaxReconnectDelayMs = 30000;
    static constexpr int kPingIntervalMs = 25000;
    static constexpr int kMaxSubscribedSymbols = 10;
    static constexpr int kRequestTimeoutMs = 30000;
    static constexpr int kSocketConnectTimeoutMs = 10000;
    // The broker answered the sign-in with 401 or 403; no reconnect follows.
    static constexpr char kLoginRefusedText[] = "Ironbeam refused the login \u2014 check user and password";

    // Starts `reconnect` after `delayMs`; the default is a single-shot timer bound to the session.
    using ReconnectScheduler = std::function<void(int delayMs, std::function<void()> reconnect)>;

    // Test seam: a local stand-in instead of the broker's hosts, and how waits are run.
    struct Endpoint {
        QString host;  // "127.0.0.1:PORT"; empty uses the demo or live host
        int requestTimeoutMs = kRequestTimeoutMs;
        int socketConnectTimeoutMs = kSocketConnectTimeoutMs;
        int pingIntervalMs = kPingIntervalMs;
        ReconnectScheduler scheduleReconnect;
    };

    explicit IronbeamSession(QObject* parent = nullptr);
    ~IronbeamSession() override;

    void connectToBroker(const QString& username, const QString& password, const QString& apiKey, bool demo);
    void subscribeDepth();

    void setEndpointForTesting(Endpoint endpoint) { endpoint_ = std::move(endpoint); }

    bool isWebSocketConnected() const { return wsConnected; }
    const QString& currentStreamId() const { return streamId; }
    int nextReconnectDelayMs() const { return reconnectDelayMs; }

    // Depth symbols; assigned by the owner before connectToBroker or subscribeDepth.
    QStringList symbols;

signals:
    void statusChanged(const QString& state);
    void marketDepthReceived(const QString& symbol, const QJsonObject& depth);
    void errorOccurred(const QString& reason);

private slots:
    void onAuthReply();
    void onStreamCreateReply();
    void onSubscribeReply();
    void onWsConnected();
    void onWsTextMessage(const QString& msg);
    void onWsDisconnected();

private:
    QString restBaseUrl() const;
    QUrl streamSocketUrl() const;
    void requestStream();
    void scheduleReconnect();
    void handleDepthEntries(const QJsonArray& entries);
    void failAndReconnect(const QString& reason);
    QNetworkReply* takeReply(QPointer<QNetworkReply>& pending);
    void dropChainReplies();
    void dropReplies(std::initializer_list<QPointer<QNetworkReply>*> replies);
    void dropSocket();
    QString host() const;

    QNetworkAccessManager* network = nullptr;
    QWebSocket* socket = nullptr;
    QTimer* pingTimer = nullptr;
    QString username;
    QString password;
    QString apiKey;
    QString token;
    QString streamId;
    bool demo = true;
    bool wsConnected = false;
    int reconnectDelayMs = kFirstReconnectDelayMs;

    // One chain at a time: a new connect drops the replies and the wait of the last one.
    QPointer<QNetworkReply> authReply;
    QPointer<QNetworkReply> streamReply;
    QPointer<QNetworkReply> subscribeReply;
    QTimer* socketConnectTimer = nullptr;
    quint64 chain = 0;
    Endpoint endpoint_;
};

// One side of an Ironbeam book as {"price", "size"} levels, in the broker's order.
QJsonArray convertDepthLevels(const QJsonArray& levels);

// The terminal's symbol for the broker's: "XCME:ES.Z25" gives "ESZ5"; a symbol
// without a contract month gives its root.
QString ironbeamTerminalSymbol(const QString& brokerSymbol);

} // namespace veltrane
