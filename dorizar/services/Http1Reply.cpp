#include "services/Http1Reply.h"

#include <QAbstractNetworkCache>
#include <QCoreApplication>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

// What is read off the socket at once, and what the socket itself may hold unread: with
// the reply's own buffer these are all the process holds of a body nobody reads yet.
constexpr qint64 kWirePiece = 64 * 1024;
// A head, or a chunked body's trailer, past this is refused: no real server sends one.
constexpr qsizetype kMaxHeadBytes = 1024 * 1024;
constexpr qsizetype kMaxChunkLineBytes = 4096;
// Interim answers (100 Continue, 103 Early Hints) come one or two at a time, never in runs.
constexpr int kMaxInterimAnswers = 16;
constexpr int kIdleConnectionsPerOrigin = 6;
constexpr int kIdleConnectionsInAll = 32;
constexpr int kIdleConnectionMs = 30000;

// Connections are shared by origin and by the name the peer's certificate was checked for.
QString originKey(const QNetworkRequest& request)
{
    const QUrl url = request.url();
    const bool tls = url.scheme() == QLatin1String("https");
    return QStringLiteral("%1://%2:%3 %4")
        .arg(url.scheme(), url.host().toLower(), QString::number(url.port(tls ? 443 : 80)), request.peerVerifyName());
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

// The error Qt gives an HTTP status, so callers read a reply from here as they read Qt's.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return status > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

QByteArray methodOf(QNetworkAccessManager::Operation operation, const QNetworkRequest& request)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation:
        return "HEAD";
    case QNetworkAccessManager::GetOperation:
        return "GET";
    case QNetworkAccessManager::PutOperation:
        return "PUT";
    case QNetworkAccessManager::PostOperation:
        return "POST";
    case QNetworkAccessManager::DeleteOperation:
        return "DELETE";
    default:
        return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    }
}

// A header's value is one token list: "close" in "Connection: keep-alive, close".
bool listHas(const QByteArray& value, const char* token)
{
    for (const QByteArray& item : value.split(','))
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A header name or a method: visible characters, none of HTTP's separators.
bool isToken(const QByteArray& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c > 0x20 && c < 0x7f && !std::strchr("\"(),/:;<=>?@[\\]{}", c);
    });
}

bool hasLineBreak(const QByteArray& value)
{
    return value.contains('\r') || value.contains('\n') || value.contains('\0');
}

QByteArray withoutCarriageReturn(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Never destroyed: the application's end, which stops the thread, may come after statics go.
std::mutex& networkThreadMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

// The thread every connection of the process runs on: its sockets, TLS handshakes and
// decryption, and the reading of heads and framings. The reply a caller holds stays on its
// manager's thread and is handed each piece there, so a busy GUI thread slows no handshake
// and no connection waits on it, while the peer still waits on the reply's room.
struct NetworkThread {
    QThread* thread = nullptr;
    // Lives on the thread: the context of the calls that delete its objects.
    QObject* home = nullptr;
};

NetworkThread& networkThreadSlot()
{
    static NetworkThread slot;
    return slot;
}

// Ended with the application, whose sockets it holds.
void endNetworkThread()
{
    QThread* thread = nullptr;
    {
        const std::lock_guard<std::mutex> lock(networkThreadMutex());
        thread = std::exchange(networkThreadSlot().thread, nullptr);
        networkThreadSlot().home = nullptr;
    }
    if (!thread)
        return;
    thread->quit();
    thread->wait();
}

NetworkThread startedNetworkThread()
{
    const std::lock_guard<std::mutex> lock(networkThreadMutex());
    NetworkThread& slot = networkThreadSlot();
    if (!slot.thread) {
        slot.thread = new QThread;
        slot.thread->setObjectName(QStringLiteral("http-network"));
        slot.home = new QObject;
        slot.home->moveToThread(slot.thread);
        slot.thread->start();
        qAddPostRoutine(endNetworkThread);
    }
    return slot;
}

QThread* networkThread()
{
    return startedNetworkThread().thread;
}

// Objects handed to the network thread to delete, in the order they were handed over;
// guarded by networkThreadMutex(). Never destroyed: the thread may still be running while
// the program's statics go.
std::vector<QObject*>& pendingDeletes()
{
    static auto* const pending = new std::vector<QObject*>;
    return *pending;
}

void deletePending()
{
    std::vector<QObject*> taken;
    {
        const std::lock_guard<std::mutex> lock(networkThreadMutex());
        taken.swap(pendingDeletes());
    }
    for (QObject* object : taken)
        delete object;
}

// Deleted from the thread's event loop, never inside one of its own signals, as deleteLater
// would. The object travels under our own lock, the queued call carrying nothing, so its
// hand-over from the thread that let go of it is ordered by the lock alone: also when the
// thread, which a program that never ends its application leaves running, runs the call
// while the process exits and Qt has already let go of its delivery hooks. Once the thread has ended with the
// application, what was left there stays.
void deleteOnNetworkThread(QObject* object)
{
    QObject* home = nullptr;
    {
        const std::lock_guard<std::mutex> lock(networkThreadMutex());
        home = networkThreadSlot().home;
        if (home)
            pendingDeletes().push_back(object);
    }
    if (home)
        QMetaObject::invokeMethod(home, [] { deletePending(); }, Qt::QueuedConnection);
}

constexpr qint64 kUnbounded = std::numeric_limits<qint64>::max();

} // namespace

// Idle kept-alive connections of one manager, on the network thread.
class Http1Pool : public QObject {
public:
    // An idle connection to `origin` under `tls`, taken over by `owner`; null when none.
    QSslSocket* take(const QString& origin, const QSslConfiguration& tls, QObject* owner)
    {
        for (auto it = idle_.begin(); it != idle_.end(); ++it) {
            if (it->origin != origin || !(it->tls == tls))
                continue;
            QSslSocket* socket = it->socket;
            delete it->expiry;
            idle_.erase(it);
            disconnect(socket, nullptr, this, nullptr);
            if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0) {
                socket->deleteLater();
                return take(origin, tls, owner);
            }
            socket->setParent(owner);
            return socket;
        }
        return nullptr;
    }

    // Keeps `socket`, its answer read to the end, for the next request to its origin.
    void put(QSslSocket* socket, const QString& origin, const QSslConfiguration& tls)
    {
        const auto sameOrigin = std::count_if(idle_.begin(), idle_.end(), [&](const Idle& i) { return i.origin == origin; });
        if (sameOrigin >= kIdleConnectionsPerOrigin || int(idle_.size()) >= kIdleConnectionsInAll) {
            socket->deleteLater();
            return;
        }
        socket->setParent(this);
        auto* expiry = new QTimer(this);
        idle_.push_back({origin, tls, socket, expiry});
        // Anything from an idle peer is its close (or a fault): the connection goes.
        const auto drop = [this, socket] { forget(socket); };
        connect(socket, &QIODevice::readyRead, this, drop);
        connect(socket, &QAbstractSocket::disconnected, this, drop);
        connect(socket, &QAbstractSocket::errorOccurred, this, drop);
        expiry->setSingleShot(true);
        connect(expiry, &QTimer::timeout, this, drop);
        expiry->start(kIdleConnectionMs);
    }

private:
    struct Idle {
        QString origin;
        QSslConfiguration tls;
        QSslSocket* socket;
        QTimer* expiry;
    };

    void forget(QSslSocket* socket)
    {
        const auto it = std::find_if(idle_.begin(), idle_.end(), [socket](const Idle& i) { return i.socket == socket; });
        if (it == idle_.end())
            return;
        // Possibly in the expiry's own signal: it goes from the event loop.
        it->expiry->deleteLater();
        idle_.erase(it);
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }

    std::vector<Idle> idle_;
};

namespace {

// What a reply is told of its exchange, on the reply's own thread, in the order it happened.
class Http1Sink {
public:
    virtual void onStartedConnecting() = 0;
    virtual void onEncrypted(const QSslConfiguration& tls) = 0;
    virtual void onSslErrors(const QList<QSslError>& errors, const QSslConfiguration& tls) = 0;
    virtual void onUpload(qint64 sent, qint64 total, bool whole) = 0;
    // `framed` false: the head came but its body's length is unreadable (an error follows).
    virtual void onHead(int status, const QString& reason, const QList<QNetworkReply::RawHeaderPair>& headers,
                        bool framed) = 0;
    virtual void onPiece(const QByteArray& bytes, qint64 received, qint64 total) = 0;
    virtual void onEnd(QNetworkReply::NetworkError error, const QString& text, bool closed) = 0;

protected:
    ~Http1Sink() = default;
};

// What a reply and its exchange share across their threads.
struct Http1Link {
    // Held while the exchange posts to the reply, and while the reply goes: no post is made
    // to a reply being deleted.
    std::mutex mutex;
    QObject* context = nullptr;
    Http1Sink* sink = nullptr;
    // The body bytes the exchange may hand over in all: what the reader has read and its
    // read buffer's room. The kernel holds the rest, and the peer waits on it.
    std::atomic<qint64> allowed{kUnbounded};
    // The exchange stopped for room; the reader that makes some wakes it.
    std::atomic<bool> waitingForRoom{false};
};

// What one request needs on the network thread, fixed when it starts.
struct Http1Job {
    QString origin;
    bool tls = false;
    QSslConfiguration tlsConfiguration;
    QString peerVerifyName;
    QString host;
    quint16 port = 0;
    QByteArray head;
    QByteArray body;
    bool closeAfter = false;
    bool headOnly = false;
    int timeoutMs = 0;
    QString urlText;
};

// One request's connection work, on the network thread: the socket, TLS, the request sent,
// the answer's head and framing read, its body handed to the reply only as far as the
// reply has room. Deleted by its reply, never by itself.
class Http1Exchange : public QObject {
public:
    Http1Exchange(Http1Job job, std::shared_ptr<Http1Link> link, QPointer<Http1Pool> pool)
        : job_(std::move(job)), link_(std::move(link)), pool_(std::move(pool))
    {
    }

    ~Http1Exchange() override
    {
        if (socket_) {
            disconnect(socket_, nullptr, this, nullptr);
            socket_->abort();
        }
    }

    void begin()
    {
        if (job_.timeoutMs > 0) {
            timeout_->setSingleShot(true);
            timeout_->setInterval(job_.timeoutMs);
            connect(timeout_, &QTimer::timeout, this, &Http1Exchange::onTimeout);
            timeout_->start();
        }
        connectToOrigin();
    }

    // The reply's word on the TLS errors it was told of: the handshake waits paused for it.
    void answerSslErrors(bool ignore)
    {
        if (done_ || !socket_ || !paused_)
            return;
        paused_ = false;
        if (!ignore)
            return fail(QNetworkReply::SslHandshakeFailedError,
                        QStringLiteral("SSL handshake failed: %1").arg(sslErrors_.value(0).errorString()));
        socket_->ignoreSslErrors();
        socket_->resume();
    }

    // The reader made room.
    void pumpAgain() { pump(); }

private:
    enum class Stage { Connecting, Head, Body, Done };
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class ChunkStage { Size, Data, DataEnd, Trailer };

    // Queued to the reply's thread; dropped once the reply has gone.
    template <typename Tell>
    void tell(Tell&& what)
    {
        const std::lock_guard<std::mutex> lock(link_->mutex);
        if (!link_->context)
            return;
        QMetaObject::invokeMethod(
            link_->context,
            [link = link_, what = std::forward<Tell>(what)] {
                // Run on the reply's thread, the only one that clears the sink.
                if (Http1Sink* sink = link->sink)
                    what(*sink);
            },
            Qt::QueuedConnection);
    }

    void connectToOrigin()
    {
        if (done_)
            return;
        socket_ = reused_ || !pool_ ? nullptr : pool_->take(job_.origin, job_.tlsConfiguration, this);
        if (socket_) {
            reused_ = true;
            watchSocket();
            sendRequest();
            return;
        }
        reused_ = false;
        socket_ = new QSslSocket(this);
        socket_->setProxy(QNetworkProxy::NoProxy);
        socket_->setReadBufferSize(kWirePiece);
        // Errors wait for the reply's word, given on its own thread.
        socket_->setPauseMode(QAbstractSocket::PauseOnSslErrors);
        watchSocket();
        tell([](Http1Sink& sink) { sink.onStartedConnecting(); });
        if (job_.tls) {
            socket_->setSslConfiguration(job_.tlsConfiguration);
            if (!job_.peerVerifyName.isEmpty())
                socket_->setPeerVerifyName(job_.peerVerifyName);
            socket_->connectToHostEncrypted(job_.host, job_.port);
        } else {
            socket_->connectToHost(job_.host, job_.port);
        }
    }

    void watchSocket()
    {
        connect(socket_, job_.tls ? &QSslSocket::encrypted : &QAbstractSocket::connected, this, [this] {
            if (job_.tls) {
                tell([tls = socket_->sslConfiguration()](Http1Sink& sink) { sink.onEncrypted(tls); });
            }
            sendRequest();
        });
        connect(socket_, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
            if (done_ || !socket_)
                return;
            sslErrors_ = errors;
            paused_ = true;
            tell([errors, tls = socket_->sslConfiguration()](Http1Sink& sink) { sink.onSslErrors(errors, tls); });
        });
        connect(socket_, &QIODevice::readyRead, this, &Http1Exchange::pump);
        connect(socket_, &QIODevice::bytesWritten, this, &Http1Exchange::onBytesWritten);
        connect(socket_, &QAbstractSocket::disconnected, this, &Http1Exchange::onPeerClosed);
        connect(socket_, &QAbstractSocket::errorOccurred, this, &Http1Exchange::onSocketError);
    }

    void sendRequest()
    {
        written_ = 0;
        socket_->write(job_.head);
        if (!job_.body.isEmpty())
            socket_->write(job_.body);
        stage_ = Stage::Head;
    }

    void onBytesWritten(qint64 bytes)
    {
        if (done_)
            return;
        if (timeout_->isActive())
            timeout_->start();
        written_ += bytes;
        const qint64 total = job_.body.size();
        const qint64 bodyWritten = std::clamp<qint64>(written_ - job_.head.size(), 0, total);
        const bool whole = written_ == job_.head.size() + total;
        tell([bodyWritten, total, whole](Http1Sink& sink) { sink.onUpload(bodyWritten, total, whole); });
    }

    void onTimeout()
    {
        if (done_)
            return;
        dropSocket();
        end(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"), true);
    }

    // A kept-alive connection the peer closed while idle fails the request before any of the
    // answer came: it is asked once more on a new connection, as Qt does.
    bool retryOnNewConnection()
    {
        if (!reused_ || answered_ || retried_)
            return false;
        retried_ = true;
        dropSocket();
        peerClosed_ = false;
        reused_ = true;  // not again from the idle ones
        connectToOrigin();
        return true;
    }

    void onPeerClosed()
    {
        if (done_)
            return;
        peerClosed_ = true;
        if (stage_ == Stage::Connecting) {
            if (!retryOnNewConnection())
                fail(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
            return;
        }
        pump();
    }

    void onSocketError(QAbstractSocket::SocketError error)
    {
        if (done_)
            return;
        if (error == QAbstractSocket::RemoteHostClosedError)
            return onPeerClosed();
        if (retryOnNewConnection())
            return;
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return fail(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused"));
        case QAbstractSocket::HostNotFoundError:
            return fail(QNetworkReply::HostNotFoundError, QStringLiteral("Host %1 not found").arg(job_.host));
        case QAbstractSocket::SslHandshakeFailedError:
            return fail(QNetworkReply::SslHandshakeFailedError,
                        QStringLiteral("SSL handshake failed: %1").arg(socket_->errorString()));
        case QAbstractSocket::SocketTimeoutError:
            return fail(QNetworkReply::TimeoutError, socket_->errorString());
        default:
            return fail(QNetworkReply::UnknownNetworkError, socket_->errorString());
        }
    }

    qsizetype wireLeft() const { return wire_.size() - wireAt_; }

    void consumeWire(qsizetype bytes)
    {
        wireAt_ += bytes;
        if (wireAt_ == wire_.size()) {
            wire_.clear();
            wireAt_ = 0;
        }
    }

    void compactWire()
    {
        if (wireAt_ > 0) {
            wire_.remove(0, wireAt_);
            wireAt_ = 0;
        }
    }

    // Where the head on the wire ends, past its blank line; -1 while it has not all come.
    qsizetype headEnd() const
    {
        for (qsizetype at = wire_.indexOf('\n', wireAt_); at >= 0; at = wire_.indexOf('\n', at + 1)) {
            if (at + 1 < wire_.size() && wire_.at(at + 1) == '\n')
                return at + 2;
            if (at + 2 < wire_.size() && wire_.at(at + 1) == '\r' && wire_.at(at + 2) == '\n')
                return at + 3;
        }
        return -1;
    }

    // Takes one line (without its line end) off the wire, false while none is whole.
    bool takeWireLine(QByteArray* line)
    {
        const qsizetype end = wire_.indexOf('\n', wireAt_);
        if (end < 0)
            return false;
        *line = withoutCarriageReturn(wire_.mid(wireAt_, end - wireAt_));
        consumeWire(end + 1 - wireAt_);
        return true;
    }

    // What the reply has room for beyond what was handed to it.
    qint64 room() const
    {
        const qint64 allowed = link_->allowed.load();
        if (allowed == kUnbounded)
            return kUnbounded;
        return std::max<qint64>(allowed - handed_, 0);
    }

    // Out of room: stops until the reader makes some, unless it made some meanwhile.
    bool waitForRoom()
    {
        if (stage_ != Stage::Body || room() > 0)
            return false;
        link_->waitingForRoom.store(true);
        if (room() > 0) {
            link_->waitingForRoom.store(false);
            return false;
        }
        return true;
    }

    // Reads off the socket what the reply has room for, and no more: the rest waits in the
    // kernel, and the peer waits on it.
    void pump()
    {
        if (done_ || !socket_ || stage_ == Stage::Connecting)
            return;
        for (;;) {
            if (wireLeft() < kWirePiece && socket_->bytesAvailable() > 0) {
                compactWire();
                const QByteArray more = socket_->read(kWirePiece - wire_.size());
                if (!more.isEmpty()) {
                    answered_ = true;
                    if (timeout_->isActive())
                        timeout_->start();
                    wire_ += more;
                }
            }
            const qint64 before = wireLeft();
            const qint64 handedBefore = handed_;
            if (stage_ == Stage::Head)
                readHead();
            else if (stage_ == Stage::Body)
                readBody();
            if (done_)
                return;
            if (!piece_.isEmpty()) {
                tell([bytes = std::exchange(piece_, {}), received = bodyReceived_,
                      total = framing_ == Framing::Length ? contentLength_ : -1](Http1Sink& sink) {
                    sink.onPiece(bytes, received, total);
                });
            }
            if (stage_ == Stage::Body && bodyEnded())
                return complete();
            if (waitForRoom())
                return;
            const bool progressed = wireLeft() != before || handed_ != handedBefore;
            if (!progressed && (wireLeft() >= kWirePiece || socket_->bytesAvailable() == 0))
                break;
        }
        // What the peer sent before it closed is all read: the body ends here only when its
        // framing is the close itself.
        if (!peerClosed_ || socket_->bytesAvailable() > 0)
            return;
        if (stage_ == Stage::Body && framing_ == Framing::UntilClose && wireLeft() == 0)
            return complete();
        if (!retryOnNewConnection())
            fail(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
    }

    void readHead()
    {
        for (;;) {
            const qsizetype at = headEnd();
            if (at < 0) {
                if (headBytes_ + wireLeft() + headSoFar_.size() > kMaxHeadBytes)
                    fail(QNetworkReply::ProtocolFailure, QStringLiteral("The answer's head is too large"));
                else if (wireLeft() >= kWirePiece) {
                    // Held aside so the socket can give the rest of a long head.
                    headSoFar_.append(wire_.constData() + wireAt_, wireLeft() - 3);
                    consumeWire(wireLeft() - 3);
                }
                return;
            }
            const qsizetype length = at - wireAt_;
            QByteArray head = headSoFar_ + wire_.mid(wireAt_, length);
            headSoFar_.clear();
            consumeWire(length);
            // Interim answers count toward the head's bound: an endless run of them is refused.
            headBytes_ += head.size();
            if (headBytes_ > kMaxHeadBytes)
                return fail(QNetworkReply::ProtocolFailure, QStringLiteral("The answer's head is too large"));
            const int status = parseHead(head);
            if (status < 0)
                return fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid HTTP answer"));
            if (status >= 100 && status < 200) {
                if (status == 101 || ++interimAnswers_ > kMaxInterimAnswers)
                    return fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid HTTP answer"));
                continue;  // an interim answer; the real one follows
            }
            return applyHead(status);
        }
    }

    // The status, -1 when the head does not read as HTTP/1.x; its headers are kept aside.
    int parseHead(const QByteArray& head)
    {
        const QByteArrayList lines = head.split('\n');
        const QByteArray line = withoutCarriageReturn(lines.first());
        if (!line.startsWith("HTTP/1."))
            return -1;
        const QByteArrayList parts = line.split(' ');
        bool ok = false;
        const int status = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
        if (!ok || status < 100 || status > 999 || parts[1].size() != 3)
            return -1;
        http10_ = line.startsWith("HTTP/1.0");
        reason_ = QString::fromLatin1(line.mid(parts[0].size() + parts[1].size() + 2).trimmed());
        headers_.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = withoutCarriageReturn(lines[i]);
            if (line.isEmpty())
                break;
            // A header folded onto the next line (obsolete, still sent) goes on as one value.
            if ((line.startsWith(' ') || line.startsWith('\t')) && !headers_.isEmpty()) {
                headers_.last().second += ' ' + line.trimmed();
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return -1;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            auto it = std::find_if(headers_.begin(), headers_.end(), [&](const QNetworkReply::RawHeaderPair& h) {
                return h.first.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (it == headers_.end())
                headers_.push_back({name, value});
            else
                it->second += (name.compare("set-cookie", Qt::CaseInsensitive) == 0 ? "\n" : ", ") + value;
        }
        return status;
    }

    QByteArray headerOf(const char* name) const
    {
        for (const QNetworkReply::RawHeaderPair& h : headers_)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }

    bool hasHeader(const char* name) const
    {
        return std::any_of(headers_.begin(), headers_.end(), [&](const QNetworkReply::RawHeaderPair& h) {
            return h.first.compare(name, Qt::CaseInsensitive) == 0;
        });
    }

    void applyHead(int status)
    {
        status_ = status;
        const QByteArray connection = headerOf("Connection");
        closeAfter_ = closeAfter_ || job_.closeAfter || listHas(connection, "close")
                      || (http10_ && !listHas(connection, "keep-alive"));
        const bool framed = chooseFraming();
        tell([status, reason = reason_, headers = headers_, framed](Http1Sink& sink) {
            sink.onHead(status, reason, headers, framed);
        });
        if (!framed)
            return fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid HTTP answer: its body's length is unreadable"));
        stage_ = Stage::Body;
    }

    bool chooseFraming()
    {
        const bool bodiless = job_.headOnly || status_ == 204 || status_ == 304;
        if (bodiless) {
            framing_ = Framing::None;
            return true;
        }
        if (hasHeader("Transfer-Encoding")) {
            const QByteArrayList codings = headerOf("Transfer-Encoding").split(',');
            if (codings.last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0) {
                framing_ = Framing::Chunked;
                return true;
            }
            framing_ = Framing::UntilClose;
            closeAfter_ = true;
            return true;
        }
        if (hasHeader("Content-Length")) {
            qint64 length = -1;
            for (const QByteArray& item : headerOf("Content-Length").split(',')) {
                const QByteArray digits = item.trimmed();
                bool ok = !digits.isEmpty()
                          && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
                const qint64 value = ok ? digits.toLongLong(&ok) : -1;
                if (!ok || (length >= 0 && value != length))
                    return false;
                length = value;
            }
            framing_ = Framing::Length;
            contentLength_ = length;
            return true;
        }
        framing_ = Framing::UntilClose;
        closeAfter_ = true;
        return true;
    }

    bool bodyEnded() const
    {
        switch (framing_) {
        case Framing::None:
            return true;
        case Framing::Length:
            return bodyReceived_ == contentLength_;
        case Framing::Chunked:
            return chunksEnded_;
        case Framing::UntilClose:
            return false;
        }
        return false;
    }

    void takeBody(qint64 most)
    {
        const qint64 taken = std::min({most, room(), qint64(wireLeft())});
        if (taken <= 0)
            return;
        piece_.append(wire_.constData() + wireAt_, taken);
        consumeWire(taken);
        bodyReceived_ += taken;
        handed_ += taken;
        if (framing_ == Framing::Chunked)
            chunkLeft_ -= taken;
    }

    void readBody()
    {
        switch (framing_) {
        case Framing::None:
            return;
        case Framing::Length:
            return takeBody(contentLength_ - bodyReceived_);
        case Framing::UntilClose:
            return takeBody(std::numeric_limits<qint64>::max());
        case Framing::Chunked:
            return readChunks();
        }
    }

    void readChunks()
    {
        for (;;) {
            QByteArray line;
            switch (chunkStage_) {
            case ChunkStage::Size: {
                if (!takeWireLine(&line)) {
                    if (wireLeft() > kMaxChunkLineBytes)
                        fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid chunked body"));
                    return;
                }
                const qsizetype extension = line.indexOf(';');
                const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
                bool ok = !digits.isEmpty() && digits.size() <= 15;
                chunkLeft_ = ok ? digits.toLongLong(&ok, 16) : -1;
                if (!ok || chunkLeft_ < 0)
                    return fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid chunked body"));
                chunkStage_ = chunkLeft_ == 0 ? ChunkStage::Trailer : ChunkStage::Data;
                break;
            }
            case ChunkStage::Data:
                takeBody(chunkLeft_);
                if (chunkLeft_ > 0)
                    return;  // more to come, or no room for it yet
                chunkStage_ = ChunkStage::DataEnd;
                break;
            case ChunkStage::DataEnd:
                if (wireLeft() < 2 && (wireLeft() == 0 || wire_.at(wireAt_) != '\n'))
                    return;
                if (!takeWireLine(&line) || !line.isEmpty())
                    return fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid chunked body"));
                chunkStage_ = ChunkStage::Size;
                break;
            case ChunkStage::Trailer:
                if (!takeWireLine(&line)) {
                    if (wireLeft() > kMaxChunkLineBytes)
                        fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid chunked body"));
                    return;
                }
                trailerBytes_ += line.size();
                if (trailerBytes_ > kMaxHeadBytes)
                    return fail(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid chunked body"));
                if (line.isEmpty()) {
                    chunksEnded_ = true;
                    return;
                }
                break;
            }
        }
    }

    // The answer is all in: its connection is kept for the next request when its framing
    // ended it cleanly and neither side asked to close.
    void complete()
    {
        if (done_)
            return;
        QSslSocket* socket = std::exchange(socket_, nullptr);
        if (socket) {
            disconnect(socket, nullptr, this, nullptr);
            const bool reusable = !closeAfter_ && !peerClosed_ && framing_ != Framing::UntilClose && wireLeft() == 0
                                  && socket->bytesAvailable() == 0 && socket->state() == QAbstractSocket::ConnectedState;
            if (reusable && pool_)
                pool_->put(socket, job_.origin, job_.tlsConfiguration);
            else {
                socket->abort();
                socket->deleteLater();
            }
        }
        if (status_ >= 400)
            return end(errorOfStatus(status_),
                       QStringLiteral("Error transferring %1 - server replied: %2").arg(job_.urlText, reason_), false);
        end(QNetworkReply::NoError, {}, false);
    }

    void dropSocket()
    {
        QSslSocket* socket = std::exchange(socket_, nullptr);
        if (!socket)
            return;
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
        wire_.clear();
        wireAt_ = 0;
        headSoFar_.clear();
        paused_ = false;
        stage_ = Stage::Connecting;
    }

    void fail(QNetworkReply::NetworkError error, const QString& text)
    {
        dropSocket();
        end(error, text, false);
    }

    void end(QNetworkReply::NetworkError error, const QString& text, bool closed)
    {
        if (done_)
            return;
        done_ = true;
        stage_ = Stage::Done;
        timeout_->stop();
        tell([error, text, closed](Http1Sink& sink) { sink.onEnd(error, text, closed); });
    }

    const Http1Job job_;
    const std::shared_ptr<Http1Link> link_;
    const QPointer<Http1Pool> pool_;
    // A child, so it moves to the network thread with the exchange.
    QTimer* timeout_ = new QTimer(this);
    QSslSocket* socket_ = nullptr;
    Stage stage_ = Stage::Connecting;
    qint64 written_ = 0;
    bool reused_ = false;
    bool retried_ = false;
    bool answered_ = false;
    bool peerClosed_ = false;
    bool closeAfter_ = false;
    bool done_ = false;
    bool paused_ = false;
    QList<QSslError> sslErrors_;

    // What came off the socket and is not yet read, from wireAt_ on: read by moving the
    // mark, so a run of tiny pieces costs no copy each.
    QByteArray wire_;
    qsizetype wireAt_ = 0;
    QByteArray headSoFar_;
    qint64 headBytes_ = 0;
    int interimAnswers_ = 0;
    bool http10_ = false;
    int status_ = 0;
    QString reason_;
    QList<QNetworkReply::RawHeaderPair> headers_;
    Framing framing_ = Framing::None;
    qint64 contentLength_ = -1;
    ChunkStage chunkStage_ = ChunkStage::Size;
    qint64 chunkLeft_ = 0;
    qint64 trailerBytes_ = 0;
    bool chunksEnded_ = false;
    qint64 bodyReceived_ = 0;
    // Body bytes handed to the reply in all, and those of this turn not yet handed.
    qint64 handed_ = 0;
    QByteArray piece_;
};

} // namespace

// The manager's side of its pool: the pool itself lives on the network thread and goes
// there when its manager goes.
class Http1Connections : public QObject {
public:
    explicit Http1Connections(QObject* parent) : QObject(parent), pool_(new Http1Pool), guard_(pool_)
    {
        pool_->moveToThread(networkThread());
    }
    ~Http1Connections() override { deleteOnNetworkThread(pool_); }

    QPointer<Http1Pool> pool() const { return guard_; }

private:
    Http1Pool* const pool_;
    const QPointer<Http1Pool> guard_;
};

namespace {

class Http1Reply : public QNetworkReply, public Http1Sink {
    using Operation = QNetworkAccessManager::Operation;

public:
    Http1Reply(QNetworkAccessManager* manager, Http1Connections* connections, Operation operation,
               const QNetworkRequest& request, QIODevice* outgoingData)
        : QNetworkReply(manager), manager_(manager), connections_(connections), origin_(originKey(request)),
          tls_(request.url().scheme() == QLatin1String("https")), link_(std::make_shared<Http1Link>())
    {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        if (tls_) {
            tlsConfiguration_ = request.sslConfiguration();
            tlsConfiguration_.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        }
        if (outgoingData && outgoingData->isOpen())
            body_ = outgoingData->readAll();
        head_ = requestHead(operation, request, outgoingData != nullptr);
        timeoutMs_ = request.transferTimeout() > 0 ? request.transferTimeout() : manager->transferTimeout();
        link_->context = this;
        link_->sink = this;
        // Begun from the event loop, as Qt's replies are: the caller sets the reply up first.
        QMetaObject::invokeMethod(this, &Http1Reply::start, Qt::QueuedConnection);
    }

    ~Http1Reply() override
    {
        {
            const std::lock_guard<std::mutex> lock(link_->mutex);
            link_->context = nullptr;
            link_->sink = nullptr;
        }
        release();
    }

    void abort() override
    {
        if (done_)
            return;
        QNetworkReply::close();
        release();
        finishWith(OperationCanceledError, QStringLiteral("Operation canceled"));
    }

    void close() override { abort(); }

    qint64 bytesAvailable() const override { return QNetworkReply::bytesAvailable() + (bodyBuffer_.size() - bodyRead_); }

    void setReadBufferSize(qint64 size) override
    {
        QNetworkReply::setReadBufferSize(size);
        allowMore();
    }

    void ignoreSslErrors() override { ignoreAllSslErrors_ = true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 held = bodyBuffer_.size() - bodyRead_;
        if (held <= 0)
            return done_ ? -1 : 0;
        const qint64 read = std::min(held, maxSize);
        std::copy_n(bodyBuffer_.constData() + bodyRead_, read, data);
        bodyRead_ += read;
        consumed_ += read;
        if (bodyRead_ == bodyBuffer_.size()) {
            bodyBuffer_.clear();
            bodyRead_ = 0;
        }
        allowMore();
        return read;
    }

    void sslConfigurationImplementation(QSslConfiguration& configuration) const override
    {
        configuration = peerTls_.isNull() ? tlsConfiguration_ : peerTls_;
    }

    void setSslConfigurationImplementation(const QSslConfiguration& configuration) override
    {
        tlsConfiguration_ = configuration;
        tlsConfiguration_.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    }

    void ignoreSslErrorsImplementation(const QList<QSslError>& errors) override { ignoredSslErrors_ = errors; }

private:
    QByteArray requestHead(Operation operation, const QNetworkRequest& request, bool hasBody)
    {
        const QUrl url = request.url();
        QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!target.startsWith('/'))
            target.prepend('/');
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = '[' + host + ']';
        const int defaultPort = tls_ ? 443 : 80;
        if (url.port(defaultPort) != defaultPort)
            host += ':' + QByteArray::number(url.port());

        const QByteArray method = methodOf(operation, request);
        if (method.isEmpty() || !isToken(method))
            refusal_ = QStringLiteral("The request's method is not a token");
        QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
        bool agent = false;
        bool type = false;
        for (const QByteArray& name : request.rawHeaderList()) {
            const QByteArray lower = name.toLower();
            // Framing and the origin are this client's to state.
            if (lower == "host" || lower == "content-length" || lower == "transfer-encoding")
                continue;
            // A line end in a header would start a header, or a request, of the caller's making.
            if (!isToken(name) || hasLineBreak(request.rawHeader(name)))
                refusal_ = QStringLiteral("The request's header %1 holds a line break or is no name")
                               .arg(QString::fromLatin1(name.left(64)));
            if (lower == "connection")
                closeAfter_ = listHas(request.rawHeader(name), "close");
            agent = agent || lower == "user-agent";
            type = type || lower == "content-type";
            head += name + ": " + request.rawHeader(name) + "\r\n";
        }
        if (!agent)
            head += "User-Agent: Mozilla/5.0\r\n";
        if (!request.hasRawHeader("Connection"))
            head += "Connection: keep-alive\r\n";
        const QVariant load = request.attribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Automatic);
        if (load.toInt() == QNetworkRequest::Automatic && !request.hasRawHeader("Cookie")) {
            QByteArrayList pairs;
            for (const QNetworkCookie& cookie : manager_->cookieJar()->cookiesForUrl(url))
                pairs += cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
            if (!pairs.isEmpty())
                head += "Cookie: " + pairs.join("; ") + "\r\n";
        }
        const bool sendsBody = hasBody || operation == QNetworkAccessManager::PostOperation
                               || operation == QNetworkAccessManager::PutOperation;
        if (sendsBody) {
            if (!type)
                head += "Content-Type: application/x-www-form-urlencoded\r\n";
            head += "Content-Length: " + QByteArray::number(body_.size()) + "\r\n";
        }
        return head + "\r\n";
    }

    // Hands the request to the network thread, set up as the caller left it.
    void start()
    {
        if (done_)
            return;
        if (!refusal_.isEmpty())
            return finishWith(ProtocolInvalidOperationError, refusal_);
        Http1Job job;
        job.origin = origin_;
        job.tls = tls_;
        job.tlsConfiguration = tlsConfiguration_;
        job.peerVerifyName = request().peerVerifyName();
        job.host = url().host();
        job.port = quint16(url().port(tls_ ? 443 : 80));
        job.head = std::exchange(head_, {});
        job.body = std::exchange(body_, {});
        job.closeAfter = closeAfter_;
        job.headOnly = operation() == QNetworkAccessManager::HeadOperation;
        job.timeoutMs = timeoutMs_;
        job.urlText = url().toString();
        allowMore();
        exchange_ = new Http1Exchange(std::move(job), link_, connections_ ? connections_->pool() : QPointer<Http1Pool>());
        exchange_->moveToThread(networkThread());
        QMetaObject::invokeMethod(exchange_, &Http1Exchange::begin, Qt::QueuedConnection);
    }

    // The exchange goes on its own thread; nothing it tells afterwards is read.
    void release()
    {
        if (Http1Exchange* exchange = std::exchange(exchange_, nullptr))
            deleteOnNetworkThread(exchange);
    }

    // Tells the exchange the room the reader has now, and wakes it when it waits for some.
    void allowMore()
    {
        const qint64 limit = readBufferSize();
        link_->allowed.store(limit <= 0 ? kUnbounded : consumed_ + limit);
        if (exchange_ && link_->waitingForRoom.exchange(false))
            QMetaObject::invokeMethod(exchange_, &Http1Exchange::pumpAgain, Qt::QueuedConnection);
    }

    void onStartedConnecting() override
    {
        if (!done_)
            emit socketStartedConnecting();
    }

    void onEncrypted(const QSslConfiguration& tls) override
    {
        if (done_)
            return;
        peerTls_ = tls;
        setAttribute(QNetworkRequest::ConnectionEncryptedAttribute, true);
        emit encrypted();
    }

    void onSslErrors(const QList<QSslError>& errors, const QSslConfiguration& tls) override
    {
        if (done_)
            return;
        peerTls_ = tls;
        QPointer<Http1Reply> alive(this);
        emit sslErrors(errors);
        if (!alive || done_ || !exchange_)
            return;
        const bool ignored = std::all_of(errors.begin(), errors.end(), [this](const QSslError& e) {
            return std::any_of(ignoredSslErrors_.begin(), ignoredSslErrors_.end(), [&](const QSslError& i) {
                return i.error() == e.error() && (i.certificate().isNull() || i.certificate() == e.certificate());
            });
        });
        const bool ignore = ignoreAllSslErrors_ || ignored;
        QMetaObject::invokeMethod(exchange_, [exchange = exchange_, ignore] { exchange->answerSslErrors(ignore); },
                                  Qt::QueuedConnection);
    }

    void onUpload(qint64 sent, qint64 total, bool whole) override
    {
        if (done_)
            return;
        QPointer<Http1Reply> alive(this);
        if (total > 0)
            emit uploadProgress(sent, total);
        if (alive && !done_ && whole)
            emit requestSent();
    }

    void onHead(int status, const QString& reason, const QList<RawHeaderPair>& headers, bool framed) override
    {
        if (done_)
            return;
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, reason);
        setAttribute(QNetworkRequest::Http2WasUsedAttribute, false);
        setAttribute(QNetworkRequest::HttpPipeliningWasUsedAttribute, false);
        setAttribute(QNetworkRequest::ConnectionEncryptedAttribute, tls_);
        bool location = false;
        bool cookies = false;
        for (const RawHeaderPair& h : headers) {
            setRawHeader(h.first, h.second);
            location = location || h.first.compare("location", Qt::CaseInsensitive) == 0;
            cookies = cookies || h.first.compare("set-cookie", Qt::CaseInsensitive) == 0;
        }
        if (isRedirectStatus(status) && location) {
            const QByteArray value = rawHeader("Location");
            QUrl target(QString::fromUtf8(value));
            if (!target.isValid())
                target = QUrl(QString::fromLatin1(value));
            setAttribute(QNetworkRequest::RedirectionTargetAttribute, target);
        }
        const QVariant save = request().attribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Automatic);
        if (save.toInt() == QNetworkRequest::Automatic && cookies)
            manager_->cookieJar()->setCookiesFromUrl(header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>(),
                                                     url());
        if (framed)
            emit metaDataChanged();
    }

    void onPiece(const QByteArray& bytes, qint64 received, qint64 total) override
    {
        if (done_)
            return;
        // A reader that takes little at a time leaves what it read at the front: dropped once
        // it outweighs what waits, so the buffer stays within twice what it may hold.
        if (bodyRead_ > 0 && bodyRead_ >= bodyBuffer_.size() - bodyRead_) {
            bodyBuffer_.remove(0, bodyRead_);
            bodyRead_ = 0;
        }
        bodyBuffer_.isEmpty() ? void(bodyBuffer_ = bytes) : void(bodyBuffer_.append(bytes));
        QPointer<Http1Reply> alive(this);
        emit readyRead();
        if (!alive || done_)
            return;
        emit downloadProgress(received, total);
    }

    void onEnd(NetworkError error, const QString& text, bool closed) override
    {
        if (done_)
            return;
        release();
        if (closed)
            QNetworkReply::close();
        finishWith(error, text);
    }

    void finishWith(NetworkError error, const QString& text)
    {
        if (done_)
            return;
        done_ = true;
        QPointer<Http1Reply> alive(this);
        if (error != NoError) {
            setError(error, text);
            emit errorOccurred(error);
            if (!alive)
                return;
        }
        setFinished(true);
        emit finished();
    }

    QNetworkAccessManager* manager_;
    QPointer<Http1Connections> connections_;
    const QString origin_;
    const bool tls_;
    const std::shared_ptr<Http1Link> link_;
    Http1Exchange* exchange_ = nullptr;
    QSslConfiguration tlsConfiguration_;
    // The connection's own, once the peer's certificate is in.
    QSslConfiguration peerTls_;
    QByteArray head_;
    QByteArray body_;
    QString refusal_;
    int timeoutMs_ = 0;
    bool closeAfter_ = false;
    bool done_ = false;
    bool ignoreAllSslErrors_ = false;
    QList<QSslError> ignoredSslErrors_;
    QByteArray bodyBuffer_;
    qint64 bodyRead_ = 0;
    // What the reader has read in all.
    qint64 consumed_ = 0;
};

} // namespace

Http1Connections* makeHttp1Connections(QObject* parent)
{
    return new Http1Connections(parent);
}

bool servesOverHttp1(QNetworkAccessManager& manager, const QNetworkRequest& request, QIODevice* outgoingData)
{
    const QUrl url = request.url();
    const QString scheme = url.scheme();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
        || !url.userInfo().isEmpty())
        return false;
    const QVariant policy = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    if (policy.isValid() && policy.toInt() == QNetworkRequest::UserVerifiedRedirectPolicy)
        return false;
    if (manager.cache() || manager.proxyFactory())
        return false;
    const QNetworkProxy::ProxyType proxy = manager.proxy().type();
    if (proxy != QNetworkProxy::NoProxy) {
        if (proxy != QNetworkProxy::DefaultProxy)
            return false;
        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
        if (!proxies.isEmpty() && proxies.first().type() != QNetworkProxy::NoProxy)
            return false;
    }
    return !outgoingData || !outgoingData->isSequential();
}

QNetworkReply* createHttp1Reply(QNetworkAccessManager* manager, Http1Connections* connections,
                                QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                                QIODevice* outgoingData)
{
    return new Http1Reply(manager, connections, operation, request, outgoingData);
}

} // namespace veltrane
