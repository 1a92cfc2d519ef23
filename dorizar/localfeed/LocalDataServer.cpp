#include "localfeed/LocalDataServer.h"

#include "services/SettingsBehind.h"
#include "localfeed/OrderFlowTracker.h"
#include "services/Logger.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace veltrane {

namespace {

// Per connection, released with its socket.
class LocalFeedConnection : public QObject {
public:
    explicit LocalFeedConnection(QTcpSocket* socket) : QObject(socket) { idle.setSingleShot(true); }

    QByteArray buffer;
    bool answered = false;
    QTimer idle;
};

// The kernel prints each 32-bit word of the address as the integer it is in memory.
QByteArray localFeedTableAddress(const QHostAddress& address, bool six)
{
    QByteArray bytes;
    if (six) {
        const Q_IPV6ADDR v6 = address.protocol() == QAbstractSocket::IPv4Protocol
                                  ? QHostAddress(QStringLiteral("::ffff:") + address.toString()).toIPv6Address()
                                  : address.toIPv6Address();
        bytes = QByteArray(reinterpret_cast<const char*>(v6.c), 16);
    } else {
        const quint32 v4 = qToBigEndian(address.toIPv4Address());
        bytes = QByteArray(reinterpret_cast<const char*>(&v4), 4);
    }
    QByteArray text;
    for (int i = 0; i + 4 <= bytes.size(); i += 4) {
        quint32 word = 0;
        std::memcpy(&word, bytes.constData() + i, 4);
        text += QByteArray::number(word, 16).rightJustified(8, '0').toUpper();
    }
    return text;
}

// An end as the kernel table writes it: in the IPv4 table (empty for an IPv6 address that
// maps none) and in the IPv6 table.
struct TcpTableEnd {
    QByteArray four;
    QByteArray six;
};

TcpTableEnd tcpTableEnd(const QHostAddress& address, quint16 port)
{
    QHostAddress plain = address;
    bool mappedOk = false;
    const quint32 v4 = address.toIPv4Address(&mappedOk);
    if (mappedOk)
        plain = QHostAddress(v4);
    const QByteArray portText = ':' + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
    return {mappedOk ? localFeedTableAddress(plain, false) + portText : QByteArray(),
            localFeedTableAddress(plain, true) + portText};
}

} // namespace

bool localFeedEnabled()
{
    return settingValue(QLatin1String(kLocalFeedEnabledKey), false).toBool();
}

int localFeedPort()
{
    return settingValue(QLatin1String(kLocalFeedPortKey), kLocalFeedDefaultPort).toInt();
}

bool tcpTableOwnerUid(const QByteArray& table, const QHostAddress& peer, quint16 peerPort, const QHostAddress& server,
                      quint16 serverPort, uint* uid)
{
    const TcpTableEnd peerEnd = tcpTableEnd(peer, peerPort);
    const TcpTableEnd serverEnd = tcpTableEnd(server, serverPort);
    const bool fourMatches = !peerEnd.four.isEmpty() && !serverEnd.four.isEmpty();
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local rem st queues timer retransmits uid ...
        if (fields.size() < 8 || !fields.at(0).endsWith(':'))
            continue;
        // Only the live connection to us: a closing or timed-wait socket on the same local end
        // (owned by uid 0 once it waits) or one talking to another server says nothing.
        if (fields.at(3) != "01")
            continue;
        const QByteArray local = fields.at(1).toUpper();
        const QByteArray remote = fields.at(2).toUpper();
        const bool ours = (fourMatches && local == peerEnd.four && remote == serverEnd.four)
                          || (local == peerEnd.six && remote == serverEnd.six);
        if (!ours)
            continue;
        bool ok = false;
        const uint owner = fields.at(7).toUInt(&ok);
        if (!ok)
            return false;
        if (uid)
            *uid = owner;
        return true;
    }
    return false;
}

LocalDataServer& LocalDataServer::instance()
{
    static LocalDataServer server;
    return server;
}

LocalDataServer::LocalDataServer()
{
    registerFeed(QLatin1String(kQuotesFeedName), buildQuotesFeed, kQuotesStaleAfterMs);
}

void LocalDataServer::registerFeed(const QString& name, Provider provider, int32_t staleAfterMs)
{
    if (name.isEmpty() || !provider)
        return;
    feeds_.insert(name, FeedEntry{std::move(provider), std::max(0, staleAfterMs)});
}

const LocalDataServer::FeedEntry* LocalDataServer::feed(const QString& name) const
{
    const auto it = feeds_.constFind(name);
    return it == feeds_.constEnd() ? nullptr : &it.value();
}

QStringList LocalDataServer::feedNames() const
{
    QStringList names = feeds_.keys();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return names;
}

void LocalDataServer::setClockForTest(std::function<int64_t()> clock)
{
    clock_ = std::move(clock);
}

int64_t LocalDataServer::nowMs() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

void LocalDataServer::applySettings()
{
    const bool enabled = localFeedEnabled();
    const int port = localFeedPort();
    OrderFlowTracker::instance().syncGate();
    if (!enabled) {
        const bool hadError = !lastError_.isEmpty();
        lastError_.clear();
        stop();
        if (hadError)
            emit statusChanged();
        return;
    }
    if (!isBindablePort(port)) {
        stop();
        lastError_ = translate(QStringLiteral("Port %1 isn't one I'll bind. Pick something between %2 and %3."))
                         .arg(QString::number(port), QString::number(kMinPort), QString::number(kMaxPort));
        emit statusChanged();
        return;
    }
    if (listener_ && listener_->serverPort() == port)
        return;
    stop();
    listener_ = new QTcpServer(this);
    connect(listener_, &QTcpServer::newConnection, this, &LocalDataServer::onNewConnection);
    if (listener_->listen(QHostAddress::LocalHost, quint16(port))) {
        port_ = listener_->serverPort();
        lastError_.clear();
        startedAtMs_ = nowMs();
        served_ = 0;
        refused_ = 0;
        rateWindowStartMs_ = 0;
        rateWindowCount_ = 0;
        logFormat(LogLevel::Info, "LocalDataServer: read-only feed listening on 127.0.0.1:{} ({} feeds)", port_,
                  feeds_.size());
    } else {
        const QString error = listener_->errorString();
        lastError_ = translate(QStringLiteral(
                         "I couldn't open 127.0.0.1:%1 — %2. Something else is probably on that port; pick another one."))
                         .arg(QString::number(port), error);
        logFormat(LogLevel::Warn, "LocalDataServer: listen failed on 127.0.0.1:{} — {}", port, error.toStdString());
        listener_->deleteLater();
        listener_ = nullptr;
        port_ = 0;
    }
    emit statusChanged();
}

void LocalDataServer::stop()
{
    const QSet<QTcpSocket*> open = std::exchange(connections_, {});
    for (QTcpSocket* socket : open) {
        socket->abort();
        socket->deleteLater();
    }
    const bool hadListener = listener_ != nullptr;
    if (listener_) {
        listener_->close();
        listener_->deleteLater();
        listener_ = nullptr;
    }
    port_ = 0;
    if (hadListener) {
        logFormat(LogLevel::Info, "LocalDataServer: stopped");
        emit statusChanged();
    }
}

QString LocalDataServer::statusText() const
{
    if (listener_) {
        return translate(QStringLiteral(
                   "Serving read-only JSON on %1 — %2 feeds, %3 requests answered. Anything running as you on this "
                   "machine can read it."))
            .arg(QStringLiteral("http://127.0.0.1:%1").arg(port_), QString::number(feeds_.size()),
                 QString::number(served_));
    }
    return lastError_.isEmpty() ? translate(QStringLiteral("Off. Nothing is listening.")) : lastError_;
}

void LocalDataServer::refuse(QTcpSocket* socket)
{
    ++refused_;
    socket->abort();
    socket->deleteLater();
}

// Other users' processes reach 127.0.0.1 too: only a peer socket owned by our own uid
// is answered, and one whose owner cannot be found is not.
bool LocalDataServer::peerIsOurs(QTcpSocket* socket)
{
    const QHostAddress peer = socket->peerAddress();
    const quint16 peerPort = socket->peerPort();
    uint owner = 0;
    bool found = false;
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile table(QString::fromLatin1(path));
        if (table.open(QIODevice::ReadOnly)
            && tcpTableOwnerUid(table.readAll(), peer, peerPort, socket->localAddress(), socket->localPort(), &owner)) {
            found = true;
            break;
        }
    }
    if (!found) {
        logFormat(LogLevel::Warn, "LocalDataServer: could not tell who owns the peer {}:{} — dropping",
                  peer.toString().toStdString(), peerPort);
        return false;
    }
    if (owner != uint(::getuid())) {
        logFormat(LogLevel::Warn, "LocalDataServer: refused a peer {}:{} of another user (uid {}) — dropping",
                  peer.toString().toStdString(), peerPort, owner);
        return false;
    }
    return true;
}

void LocalDataServer::onNewConnection()
{
    if (!listener_)
        return;
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        if (!socket->peerAddress().isLoopback()) {
            logFormat(LogLevel::Warn, "LocalDataServer: refused a non-loopback peer {} — dropping",
                      socket->peerAddress().toString().toStdString());
            refuse(socket);
            continue;
        }
        if (connections_.size() >= kMaxConnections) {
            refuse(socket);
            continue;
        }
        if (!peerIsOurs(socket)) {
            refuse(socket);
            continue;
        }
        connections_.insert(socket);
        auto* connection = new LocalFeedConnection(socket);
        connect(&connection->idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
        connection->idle.start(idleTimeoutMs_);
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket, connection] { onReadyRead(socket, connection); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { connections_.remove(socket); });
    }
}

void LocalDataServer::onReadyRead(QTcpSocket* socket, QObject* state)
{
    auto* connection = static_cast<LocalFeedConnection*>(state);
    if (connection->answered)
        return;
    connection->idle.start(idleTimeoutMs_);
    connection->buffer += socket->readAll();
    if (connection->buffer.size() > kMaxBufferedBytes) {
        ++refused_;
        connection->answered = true;
        socket->abort();
        return;
    }
    qsizetype end = connection->buffer.indexOf("\r\n\r\n");
    if (end < 0)
        end = connection->buffer.indexOf("\n\n");
    if (end < 0)
        return;
    connection->answered = true;
    handleRequest(socket, connection->buffer.left(end));
}

} // namespace veltrane
