#pragma once

// A scripted HTTP/1.1 responder on 127.0.0.1 for client tests: replies are scripted per
// path (status, headers, body, delay), served in order with the last one repeating, and
// every request is recorded with its arrival time.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace veltrane::test {

struct HttpReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;
    // With pauseMs, the body's first `pauseAfter` bytes go out with the head and the rest
    // pauseMs later: a reply that arrives in pieces.
    qsizetype pauseAfter = 0;
    int pauseMs = 0;
};

// A reply with a body and no extra headers.
inline HttpReply replyWithBody(QByteArray body, int status = 200, int delayMs = 0)
{
    return HttpReply{status, {}, std::move(body), delayMs};
}

// A reply's pieces as its client saw them, watched after the client's own readyRead handler
// (slots run in the order they were connected): how many came while it ran, and the most
// the client left unread for later.
class ReplyPieces {
public:
    explicit ReplyPieces(QNetworkReply* reply)
        : watch_(QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] {
              whileRunning += reply->isRunning() ? 1 : 0;
              mostLeftUnread = std::max(mostLeftUnread, reply->bytesAvailable());
          }))
    {
    }
    ~ReplyPieces() { QObject::disconnect(watch_); }
    ReplyPieces(const ReplyPieces&) = delete;
    ReplyPieces& operator=(const ReplyPieces&) = delete;

    int whileRunning = 0;
    qint64 mostLeftUnread = 0;

private:
    QMetaObject::Connection watch_;
};

struct HttpRequestRecord {
    QByteArray method;
    QByteArray target; // path and query as sent
    QByteArray path;
    QByteArray query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    qint64 atMs = 0; // since listen()

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
};

class TestHttpServer : public QObject {
public:
    explicit TestHttpServer(QObject* parent = nullptr) : QObject(parent)
    {
        connect(&server_, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
    }

    bool listen()
    {
        clock_.start();
        return server_.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return server_.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    // `key` is an exact target ("/a?b=1"), a path ("/a", any query) or a prefix ending in "*".
    void script(const QByteArray& key, QList<HttpReply> replies) { scripts_[key] = {std::move(replies), 0}; }
    // Adds one reply behind those already scripted for `key`.
    void enqueue(const QByteArray& key, HttpReply reply) { scripts_[key].replies << std::move(reply); }
    // Served when no script matches; 404 with an empty body unless set.
    void setFallback(HttpReply reply) { fallback_ = std::move(reply); }

    const QList<HttpRequestRecord>& requests() const { return requests_; }
    QList<HttpRequestRecord> requestsTo(const QByteArray& path) const
    {
        QList<HttpRequestRecord> matching;
        for (const HttpRequestRecord& request : requests_)
            if (request.path == path)
                matching << request;
        return matching;
    }

    // Runs the event loop until `count` requests have arrived in all.
    bool waitForRequests(qsizetype count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return requests_.size() >= count; }, timeoutMs);
    }

private:
    struct Script {
        QList<HttpReply> replies;
        qsizetype served = 0;
    };

    void onNewConnection()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                buffers_.remove(socket);
                socket->deleteLater();
            });
        }
    }

    void onReadyRead(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        while (auto request = takeRequest(buffer)) {
            request->atMs = clock_.elapsed();
            requests_ << *request;
            const HttpReply reply = replyFor(*request);
            answer(socket, reply);
        }
    }

    static std::optional<HttpRequestRecord> takeRequest(QByteArray& buffer)
    {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return std::nullopt;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        HttpRequestRecord request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        const qsizetype mark = request.target.indexOf('?');
        request.path = mark < 0 ? request.target : request.target.left(mark);
        request.query = mark < 0 ? QByteArray() : request.target.mid(mark + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        const qsizetype total = headEnd + 4 + length;
        if (buffer.size() < total)
            return std::nullopt;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, total);
        return request;
    }

    Script* scriptFor(const HttpRequestRecord& request)
    {
        if (auto it = scripts_.find(request.target); it != scripts_.end())
            return &it.value();
        if (auto it = scripts_.find(request.path); it != scripts_.end())
            return &it.value();
        for (auto it = scripts_.begin(); it != scripts_.end(); ++it)
            if (it.key().endsWith('*') && request.path.startsWith(it.key().chopped(1)))
                return &it.value();
        return nullptr;
    }

    HttpReply replyFor(const HttpRequestRecord& request)
    {
        Script* script = scriptFor(request);
        if (!script || script->replies.isEmpty())
            return fallback_;
        const qsizetype index = std::min(script->served, script->replies.size() - 1);
        ++script->served;
        return script->replies[index];
    }

    static QByteArray encode(const HttpReply& reply)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        return head + "\r\n" + reply.body;
    }

    static void answer(QTcpSocket* socket, const HttpReply& reply)
    {
        const QByteArray bytes = encode(reply);
        if (reply.pauseMs > 0) {
            const qsizetype first = bytes.size() - reply.body.size() + std::clamp<qsizetype>(reply.pauseAfter, 0, reply.body.size());
            socket->write(bytes.left(first));
            socket->flush();
            QTimer::singleShot(reply.pauseMs, socket, [socket = QPointer<QTcpSocket>(socket), rest = bytes.mid(first)] {
                if (socket)
                    socket->write(rest);
            });
            return;
        }
        if (reply.delayMs <= 0) {
            socket->write(bytes);
            return;
        }
        QTimer::singleShot(reply.delayMs, socket, [socket = QPointer<QTcpSocket>(socket), bytes] {
            if (socket)
                socket->write(bytes);
        });
    }

    QTcpServer server_;
    QElapsedTimer clock_;
    QHash<QByteArray, Script> scripts_;
    HttpReply fallback_{404, {}, {}, 0};
    QList<HttpRequestRecord> requests_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

} // namespace veltrane::test
