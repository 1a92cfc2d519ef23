// The local data server: read-only JSON snapshots of what the terminal holds, served
// over HTTP/1.1 on 127.0.0.1 to programs of the same user. One process-wide instance
// with a registry of named feeds; one request per connection. GUI thread only.
#pragma once

#include "settings/PreferenceKeys.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QHostAddress;
class QTcpServer;
class QTcpSocket;

namespace veltrane {

// What a feed provider returns.
struct LocalFeedResult {
    bool available = false;
    QString reason;
    QJsonValue data;
    int64_t asOfMs = 0;  // below 1: no as-of time
    int32_t count = -1;  // negative: not given
    QString asOfBasis;
    QStringList excluded;
};

// The server's own "quotes" feed: one row per symbol the order-flow tracker holds.
LocalFeedResult buildQuotesFeed();

bool localFeedEnabled();
int localFeedPort();

// The uid owning the peer's end of its connection to the server, read from a /proc/net/tcp
// or tcp6 table: the established row whose local end is `peer`:`peerPort` and whose remote
// end is `server`:`serverPort`; false when no row is.
bool tcpTableOwnerUid(const QByteArray& table, const QHostAddress& peer, quint16 peerPort, const QHostAddress& server,
                      quint16 serverPort, uint* uid);

class LocalDataServer : public QObject {
    Q_OBJECT

public:
    using Provider = std::function<LocalFeedResult()>;

    struct FeedEntry {
        Provider provider;
        int32_t staleAfterMs = 0;  // 0: no staleness verdict
    };

    static constexpr char kQuotesFeedName[] = "quotes";
    static constexpr int32_t kQuotesStaleAfterMs = 15000;
    static constexpr int kMinPort = 1024;
    static constexpr int kMaxPort = 65535;
    static constexpr int kMaxConnections = 8;
    static constexpr int kMaxBufferedBytes = 8192;
    static constexpr int kIdleTimeoutMs = 5000;
    static constexpr int kRequestsPerSecond = 20;

    static LocalDataServer& instance();
    // The ports the server binds: none that needs privileges, none past the range.
    static bool isBindablePort(int port) { return port >= kMinPort && port <= kMaxPort; }

    // Empty names or providers are ignored; a name registered again is replaced.
    void registerFeed(const QString& name, Provider provider, int32_t staleAfterMs);
    bool hasFeed(const QString& name) const { return feeds_.contains(name); }
    const FeedEntry* feed(const QString& name) const;
    // Sorted by UTF-16 code units.
    QStringList feedNames() const;

    // Starts, restarts or stops the listener as the settings say, and syncs the
    // order-flow tracker's gate.
    void applySettings();
    void stop();
    QString statusText() const;

    bool isListening() const { return listener_ != nullptr; }
    bool isRunning() const { return isListening(); }
    quint16 port() const { return port_; }
    QString lastError() const { return lastError_; }
    int64_t startedAtMs() const { return startedAtMs_; }
    uint64_t served() const { return served_; }
    uint64_t refused() const { return refused_; }
    int openConnections() const { return int(connections_.size()); }

    QJsonObject buildHealth() const;

    // Answers one complete request head; called once per connection.
    void handleRequest(QTcpSocket* socket, const QByteArray& head);

    // Test seams: the wall clock of the rate window and the documents, and the idle time-out.
    void setClockForTest(std::function<int64_t()> clock);
    void setIdleTimeoutForTest(int ms) { idleTimeoutMs_ = ms > 0 ? ms : kIdleTimeoutMs; }
    int64_t nowMs() const;

signals:
    void statusChanged();

private slots:
    void onNewConnection();

private:
    LocalDataServer();

    bool peerIsOurs(QTcpSocket* socket);
    void onReadyRead(QTcpSocket* socket, QObject* state);
    void refuse(QTcpSocket* socket);

    QTcpServer* listener_ = nullptr;
    QHash<QString, FeedEntry> feeds_;
    QSet<QTcpSocket*> connections_;
    quint16 port_ = 0;
    QString lastError_;
    int64_t startedAtMs_ = 0;
    uint64_t served_ = 0;
    uint64_t refused_ = 0;
    int64_t rateWindowStartMs_ = 0;
    int32_t rateWindowCount_ = 0;
    int idleTimeoutMs_ = kIdleTimeoutMs;
    std::function<int64_t()> clock_;
};

} // namespace veltrane
