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
    z_stream stream{};
    // Window bits 31: a gzip wrapper around raw deflate.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("venue stand-in: deflateInit2 failed");
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(plain.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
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
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

struct VenueStandin::State {
    QWebSocketServer* server = nullptr;
    QList<QPointer<QWebSocket>> clients;
    quint16 port = 0;
    int connections = 0;
    bool echo = false;
    QStringList requestPaths;
    QStringList received;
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
            ++state_->connections;
            const QUrl url = client->requestUrl();
            QString path = url.path();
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
}

VenueStandin::~VenueStandin()
{
    for (const QPointer<QWebSocket>& client : std::as_const(state_->clients))
        if (client)
            client->abort();
    state_->server->close();
}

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
    const QList<QPointer<QWebSocket>> clients = std::exchange(state_->clients, {});
    for (const QPointer<QWebSocket>& client : clients)
        if (client)
            client->abort();
}

void VenueStandin::setEcho(bool on) { state_->echo = on; }

void VenueStandin::refuse() { state_->server->close(); }

bool VenueStandin::listenAgain()
{
    if (state_->server->isListening())
        return true;
    return state_->server->listen(QHostAddress::LocalHost, state_->port);
}

} // namespace veltrane::testing
