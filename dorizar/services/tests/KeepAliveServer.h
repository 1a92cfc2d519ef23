#pragma once

// Serves HTTP/1.1 on this thread's event loop, keeping each connection open between
// requests, and keeps every request it read with the connection it came on.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane::test {

// A request as a server read it, and the connection it came on (counted from 1).
struct SeenRequest {
    QByteArray method;
    QByteArray target;
    QByteArray head;
    QByteArray body;
    int connection = 0;
    int onConnection = 0;  // its place among that connection's requests, from 1

    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

// Serves on this thread's event loop, keeping connections open between requests: `answer`
// gives each request's whole answer, empty to close the connection unanswered.
class KeepAliveServer {
public:
    using Answer = std::function<QByteArray(const SeenRequest&)>;

    explicit KeepAliveServer(Answer answer) : answer_(std::move(answer))
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                const int connection = ++connections_;
                auto served = std::make_shared<int>(0);
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket, connection, served, buffer] { onReadyRead(socket, connection, *served, *buffer); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const char* path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QLatin1String(path)));
    }
    int connections() const { return connections_; }
    const std::vector<SeenRequest>& requests() const { return requests_; }

private:
    void onReadyRead(QTcpSocket* socket, int connection, int& served, QByteArray& buffer)
    {
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            SeenRequest request;
            request.head = buffer.left(end + 2);
            const qsizetype length = request.header("Content-Length").toLongLong();
            if (buffer.size() < end + 4 + length)
                return;
            const QByteArrayList line = request.head.left(request.head.indexOf('\r')).split(' ');
            request.method = line.value(0);
            request.target = line.value(1);
            request.body = buffer.mid(end + 4, length);
            request.connection = connection;
            request.onConnection = ++served;
            buffer.remove(0, end + 4 + length);
            requests_.push_back(request);
            const QByteArray answer = answer_(request);
            if (answer.isEmpty()) {
                socket->abort();
                return;
            }
            socket->write(answer);
            if (answer.toLower().contains("connection: close"))
                socket->disconnectFromHost();
        }
    }

    Answer answer_;
    QTcpServer server_;
    int connections_ = 0;
    std::vector<SeenRequest> requests_;
};

} // namespace veltrane::test
