// The terminal's one connection to the market stream: authentication,
// subscriptions, keep-alive, frame intake and stale detection. Lives on the
// "ws-stream" thread; every call after the move is a queued slot invocation.
#pragma once

#include "marketdata/DepthBook.h"
#include "marketdata/ReleaseOnProducer.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class QTimer;
class QWebSocket;

namespace veltrane {

class TickCoalescer;
class TradeBus;
struct TradeFrameFields;

class WsStreamClient : public QObject {
    Q_OBJECT

public:
    static constexpr int kPingIntervalMs = 25000;
    static constexpr int kRttIntervalMs = 1000;
    static constexpr int kStaleCheckIntervalMs = 5000;
    static constexpr int kInitialBackoffMs = 1000;
    static constexpr int kMaxBackoffMs = 30000;
    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr int64_t kAuthRecoveryCooldownMs = 30000;
    static constexpr int kAuthRecoveryCap = 4;
    // Books kept for release on the client's thread; a receiver holding more frees the oldest itself.
    static constexpr std::size_t kMaxSharedBooks = 1024;

    // Test seams: the clock of every rule, the intervals of the three repeating
    // timers and the real wait armed for a back-off of `backoffMs`.
    struct Timing {
        std::function<int64_t()> nowMs;
        int pingMs = kPingIntervalMs;
        int rttMs = kRttIntervalMs;
        int staleCheckMs = kStaleCheckIntervalMs;
        std::function<int(int backoffMs)> reconnectWaitMs;
    };

    explicit WsStreamClient(TickCoalescer* coalescer, QObject* parent = nullptr);
    ~WsStreamClient() override;

    // Before the client's thread starts.
    void setTradeBus(TradeBus* bus);
    // Before the client's thread starts: the client writes into these two rings and keeps
    // them alive until it is destroyed, so a thread that outlives their other owner never
    // writes into freed memory.
    void shareRings(std::shared_ptr<TickCoalescer> coalescer, std::shared_ptr<TradeBus> bus);
    void setTiming(Timing timing);

    static QString streamUrl();
    // streamUrl followed by "/ws".
    static QUrl streamEndpoint();
    QUrl connectUrl() const;

    static QString jwtPayloadWithoutTimeClaims(const QString& token);
    static QString jwtSubject(const QString& token);

    int backoffMs() const { return backoffMs_; }
    bool isConnected() const { return connected_; }

signals:
    void connectionStateChanged(bool connected);
    void dataFlowing(bool active);
    void staleDetected();
    void depthReceived(const QString& symbol, const QJsonObject& data);
    void depthBookReceived(const QString& symbol, std::shared_ptr<const veltrane::DepthBook> book);
    // The last book of a streamed symbol for a user that just joined it: not a new book, so
    // only a receiver without a book of the symbol takes it.
    void depthBookHandedOver(const QString& symbol, std::shared_ptr<const veltrane::DepthBook> book);
    void tradeReceived(const QString& symbol, double price, double size, bool isBuy);
    void rttMeasured(double rttMs);
    void authRejected();
    void roleChanged();
    void sessionExpired();

public slots:
    void start();
    void stop();
    void subscribeSymbol(const QString& symbol);
    void unsubscribeSymbol(const QString& symbol);
    void setDepthSymbol(const QString& symbol);
    void subscribeDepth(const QString& symbol);
    void unsubscribeDepth(const QString& symbol);
    // A new user of a symbol this client already streams gets its last book.
    void handOverDepth(const QString& symbol);
    void subscribeTrades(const QString& symbol);
    void unsubscribeTrades(const QString& symbol);
    void setAuthToken(const QString& token);
    void onConnected();
    void onDisconnected();
    void onTextMessage(const QString& message);
    void onPingTick();
    void onStaleCheck();
    void doReconnect();

private:
    int64_t now() const;
    QString effectiveToken() const;
    QString tokenForUrl(const QUrl& url) const;
    void sendText(const QString& frame);
    void sendSubscribe(const QString& channel);
    void sendUnsubscribe(const QString& channel);
    void openSocket();
    void closeSocket();
    void onPong(quint64 elapsedTime);
    bool acceptsSymbol(const QString& symbol) const;

    void handleAuthRejected(const QJsonObject& frame);
    void handleDepth(const QJsonObject& frame);
    void handleTrade(const QJsonObject& frame);
    void publishTrade(const TradeFrameFields& trade);
    void noteDataFlowing();
    void handleUser(const QJsonObject& frame);
    bool depthGatedByClosedMarket(int64_t nowMs) const;
    void handOverLastBook(const QString& symbol);

    TickCoalescer* coalescer_ = nullptr;
    TradeBus* tradeBus_ = nullptr;
    std::shared_ptr<TickCoalescer> sharedCoalescer_;
    std::shared_ptr<TradeBus> sharedTradeBus_;
    Timing timing_;
    QWebSocket* socket_ = nullptr;
    QTimer* pingTimer_ = nullptr;
    QTimer* rttTimer_ = nullptr;
    QTimer* staleTimer_ = nullptr;
    QTimer* reconnectTimer_ = nullptr;
    QTimer* connectTimer_ = nullptr;

    QStringList symbols_;
    QString depthSymbol_;
    QHash<QString, int> depthRefs_;
    QHash<QString, int> tradeRefs_;
    QString token_;

    int64_t lastMessageMs_ = 0;
    int64_t lastPongMs_ = 0;
    int64_t lastTradeMs_ = 0;
    int64_t lastDepthMs_ = 0;
    bool connected_ = false;
    bool tradesFlowing_ = false;
    bool depthFlowLogged_ = false;
    bool depthGateLogged_ = false;
    int backoffMs_ = kInitialBackoffMs;
    int authRecoveryAttempts_ = 0;
    int64_t lastAuthRecoveryMs_ = 0;
    bool authRecoveryPending_ = false;
    bool sessionExpiredSent_ = false;
    // The last book of each depth channel while it streams, for the symbol's next user.
    struct LastBook {
        QString symbol;
        std::shared_ptr<const DepthBook> book;
    };
    QHash<QString, LastBook> lastBooks_;
    // Every book handed out, until the last receiver lets go of it.
    ReleaseOnProducer<const DepthBook> sharedBooks_{kMaxSharedBooks};
};

}  // namespace veltrane
