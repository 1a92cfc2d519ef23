/*
 * Runs two TLS servers on loopback ports: a WebSocket server that records what clients send and
 * pushes messages on demand, and a REST server that answers from a table keyed by method and
 * target. Socket callbacks fill the lists and counters in State, and the wait methods spin the
 * owning thread's event loop until a total is reached. A REST route can also hold its request,
 * which then stays open until releaseHeld. A client checks the servers' certificate against its CA
 * list, so trustTestCa has to run before connections that rely on the default TLS configuration
 * are set up.
 */
#include "VenueStandin.h"

#include "TestCa.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QHash>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <zlib.h>

#include <stdexcept>
#include <utility>

namespace veltrane::testing {
namespace {

QByteArray readFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("venue stand-in: cannot read " + path);
    return file.readAll();
}

QByteArray gzip(const QByteArray& plain)
{
    // Zeroed allocator fields make zlib use its own default allocation functions.
    z_stream stream{};
    // Window bits 31: a gzip wrapper around raw deflate.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("venue stand-in: deflateInit2 failed");
    // deflateBound gives the worst-case size for this stream, so the single Z_FINISH call below
    // has room to finish; the 32 bytes are spare.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(plain.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // The length is read before deflateEnd releases the stream, and the stream is released before
    // the result is checked, so the throw below does not leak it.
    const auto written = static_cast<qsizetype>(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("venue stand-in: deflate did not finish");
    out.truncate(written);
    return out;
}

// Spins the calling thread's event loop until `done` or the time is up.
template <typename Done>
bool spinUntil(Done done, int timeoutMs)
{
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0. Socket callbacks run inside this loop and change the state that the condition
    // reads.
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

constexpr qsizetype kRestHeadLimit = 64 * 1024;

QByteArray statusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

void writeRestReply(QSslSocket* socket, int status, const QByteArray& body)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) + "\r\n";
    head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size());
    head += "\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    socket->disconnectFromHost();
}

} // namespace

struct VenueStandin::State {
    QWebSocketServer* server = nullptr;
    // A client deletes itself after disconnecting, which turns its entry null but does not remove
    // it, so each loop over this list has to test the pointer.
    QList<QPointer<QWebSocket>> clients;
    // Kept apart from the server because refuse() closes the listener and listenAgain() must come
    // back on the same port.
    quint16 port = 0;
    int connections = 0;
    bool echo = false;
    QStringList requestPaths;
    QStringList received;

    QSslServer* rest = nullptr;
    QHash<QString, RestReply> routes;  // "METHOD target"
    QStringList restRequests;
    QList<QPair<QPointer<QSslSocket>, QString>> held;  // socket and its route key
};

VenueStandin::VenueStandin(QObject* parent) : QObject(parent), state_(std::make_unique<State>())
{
    const TestCaFiles& ca = sharedTestCa();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(readFile(ca.serverCert), QSsl::Pem));
    tls.setPrivateKey(QSslKey(readFile(ca.serverKey), QSsl::Ec, QSsl::Pem));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server asks no client certificate

    state_->server = new QWebSocketServer(QStringLiteral("venue-standin"), QWebSocketServer::SecureMode, this);
    state_->server->setSslConfiguration(tls);
    connect(state_->server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* client = state_->server->nextPendingConnection()) {
            client->setParent(this);
            // Counts accepted connections in total and does not fall when a client leaves, so a
            // reconnect shows up as a higher number.
            ++state_->connections;
            const QUrl url = client->requestUrl();
            QString path = url.path();
            // The query is recorded percent-decoded: "x=a%20b" is stored as "x=a b".
            if (url.hasQuery())
                path += QLatin1Char('?') + url.query(QUrl::FullyDecoded);
            state_->requestPaths.append(path);
            state_->clients.append(client);
            connect(client, &QWebSocket::textMessageReceived, this, [this, client](const QString& text) {
                state_->received.append(text);
                if (state_->echo)
                    client->sendTextMessage(text);
            });
            connect(client, &QWebSocket::disconnected, client, &QObject::deleteLater);
        }
    });
    if (!state_->server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("venue stand-in: cannot listen: " + state_->server->errorString().toStdString());
    state_->port = state_->server->serverPort();

    state_->rest = new QSslServer(this);
    state_->rest->setSslConfiguration(tls);
    connect(state_->rest, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpServer* server = state_->rest) {
            auto* socket = qobject_cast<QSslSocket*>(server->nextPendingConnection());
            if (!socket)
                break;
            socket->setParent(this);
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { onRestData(socket); });
            // Request bytes may already be waiting by the time readyRead is connected, and then no
            // further signal need follow; without this call such a request could go unanswered.
            if (socket->bytesAvailable() > 0)
                onRestData(socket);
        }
    });
    if (!state_->rest->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("venue stand-in: cannot listen for REST: " + state_->rest->errorString().toStdString());
}

// One request per connection: the head, then a body of Content-Length bytes.
void VenueStandin::onRestData(QSslSocket* socket)
{
    // Peeking leaves the bytes in the socket, so an incomplete request is simply parsed again from
    // its start at the next readyRead, with no buffer per connection.
    const QByteArray buffer = socket->peek(socket->bytesAvailable());
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // A head that has not ended after more than 65536 bytes drops the connection; exactly
        // 65536 still waits.
        if (buffer.size() > kRestHeadLimit)
            socket->abort();
        return;
    }
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    qsizetype bodyLength = 0;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            bodyLength = line.mid(colon + 1).trimmed().toLongLong();
    }
    if (buffer.size() < headEnd + 4 + bodyLength)
        return;
    socket->read(headEnd + 4 + bodyLength);
    // Stops later bytes on this connection from being parsed as a second request, which matters
    // most for a held socket that stays open.
    disconnect(socket, &QSslSocket::readyRead, this, nullptr);

    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // The key holds the target as sent, query included, so "GET /a?x=1" does not match a route for
    // "GET /a".
    const QString key = QString::fromLatin1(requestLine.value(0) + ' ' + requestLine.value(1));
    state_->restRequests.append(key);
    const auto route = state_->routes.constFind(key);
    // An unmatched request has already been recorded above, so it counts in waitForRestRequests
    // although it gets a 404.
    if (route == state_->routes.constEnd()) {
        writeRestReply(socket, 404, "no route");
        return;
    }
    if (route->hold) {
        state_->held.append({socket, key});
        return;
    }
    writeRestReply(socket, route->status, route->body);
}

VenueStandin::~VenueStandin()
{
    for (const QPointer<QWebSocket>& client : std::as_const(state_->clients))
        if (client)
            client->abort();
    state_->server->close();
    state_->rest->close();
}

// Changes the default TLS configuration of the whole process, keeping the CAs already in it and
// appending the test one.
void VenueStandin::trustTestCa()
{
    const QList<QSslCertificate> ca = QSslCertificate::fromData(readFile(sharedTestCa().caCert), QSsl::Pem);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> trusted = config.caCertificates();
    if (ca.isEmpty() || trusted.contains(ca.first()))
        return;  // every test calls this; add the CA once
    trusted.append(ca);
    config.setCaCertificates(trusted);
    QSslConfiguration::setDefaultConfiguration(config);
}

quint16 VenueStandin::port() const { return state_->port; }

QString VenueStandin::authority() const { return QStringLiteral("127.0.0.1:%1").arg(state_->port); }

int VenueStandin::connections() const { return state_->connections; }

QStringList VenueStandin::requestPaths() const { return state_->requestPaths; }

QStringList VenueStandin::received() const { return state_->received; }

bool VenueStandin::waitForConnections(int count, int timeoutMs)
{
    return spinUntil([&] { return state_->connections >= count; }, timeoutMs);
}

bool VenueStandin::waitForReceived(int count, int timeoutMs)
{
    return spinUntil([&] { return state_->received.size() >= count; }, timeoutMs);
}

void VenueStandin::sendText(const QString& text)
{
    // Skips clients that are gone as well as those still closing, which exist but can no longer
    // take a message.
    for (const QPointer<QWebSocket>& client : std::as_const(state_->clients))
        if (client && client->state() == QAbstractSocket::ConnectedState)
            client->sendTextMessage(text);
}

void VenueStandin::sendBinary(const QByteArray& bytes)
{
    for (const QPointer<QWebSocket>& client : std::as_const(state_->clients))
        if (client && client->state() == QAbstractSocket::ConnectedState)
            client->sendBinaryMessage(bytes);
}

void VenueStandin::sendGzip(const QByteArray& plain) { sendBinary(gzip(plain)); }

void VenueStandin::dropClients()
{
    // The list is emptied before the clients are aborted, so the loop walks a copy of its own. The
    // server keeps listening, and a dropped client can connect again at once.
    const QList<QPointer<QWebSocket>> clients = std::exchange(state_->clients, {});
    for (const QPointer<QWebSocket>& client : clients)
        if (client)
            client->abort();
}

void VenueStandin::setEcho(bool on) { state_->echo = on; }

// Closes only the WebSocket listener; clients already accepted are not dropped here, which takes
// dropClients(), and the REST server carries on.
void VenueStandin::refuse() { state_->server->close(); }

bool VenueStandin::listenAgain()
{
    if (state_->server->isListening())
        return true;
    // Uses the port saved at construction, so authority() stays valid for clients that retry.
    // False means the port could not be bound again.
    return state_->server->listen(QHostAddress::LocalHost, state_->port);
}

QString VenueStandin::restAuthority() const
{
    return QStringLiteral("127.0.0.1:%1").arg(state_->rest->serverPort());
}

void VenueStandin::routeRest(const QString& method, const QString& target, RestReply reply)
{
    // A second call with the same method and target replaces the earlier reply.
    state_->routes.insert(method + QLatin1Char(' ') + target, std::move(reply));
}

QStringList VenueStandin::restRequests() const { return state_->restRequests; }

bool VenueStandin::waitForRestRequests(int count, int timeoutMs)
{
    return spinUntil([&] { return state_->restRequests.size() >= count; }, timeoutMs);
}

void VenueStandin::releaseHeld()
{
    // Takes the whole list first, so a request held from now on waits for the next call.
    const auto held = std::exchange(state_->held, {});
    for (const auto& [socket, key] : held) {
        if (!socket)
            continue;
        // The reply is looked up at release, not when the request came in, so a routeRest call
        // made in between decides what the client gets. The route's hold flag plays no part here.
        const RestReply reply = state_->routes.value(key);
        writeRestReply(socket, reply.status, reply.body);
    }
}

} // namespace veltrane::testing
