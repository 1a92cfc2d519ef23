// A market stream stand-in on 127.0.0.1: records every text frame it receives,
// pushes frames, drops connections and can stop and resume listening on its port.
// QWebSocketServer answers WebSocket pings on its own. Also the unsigned tokens and
// the idle timer interval the stream client tests share.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

namespace veltrane::test {

// A client timer interval no test lives long enough to see fire.
inline constexpr int kNever = 3600 * 1000;

inline QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// An unsigned test token around the given payload.
inline QString testJwt(const QByteArray& payloadJson) {
    return base64Url(R"({"alg":"none"})") + QLatin1Char('.') + base64Url(payloadJson) + QStringLiteral(".x");
}

class StreamServer : public QObject {
public:
    StreamServer() : server_(QStringLiteral("stream-standin"), QWebSocketServer::NonSecureMode) {
        connect(&server_, &QWebSocketServer::newConnection, this, &StreamServer::onNewConnection);
        listen();
    }

    bool listen() {
        const bool ok = server_.listen(QHostAddress::LocalHost, port_);
        if (ok)
            port_ = server_.serverPort();
        return ok;
    }
    void stopListening() { server_.close(); }

    quint16 port() const { return port_; }
    QString baseUrl() const { return QStringLiteral("ws://127.0.0.1:%1").arg(port_); }

    // Every text frame received, over all connections, in arrival order.
    QStringList frames;
    // The request address of each connection, in order.
    QList<QUrl> requestUrls;
    int connectionCount() const { return static_cast<int>(requestUrls.size()); }

    void push(const QString& frame) {
        if (latest_)
            latest_->sendTextMessage(frame);
    }

    // Later messages go out as frames of at most `bytes` (Qt splits at 512 KiB by default).
    void setOutgoingFrameSize(quint64 bytes) {
        if (latest_)
            latest_->setOutgoingFrameSize(bytes);
    }

    void dropAll() {
        for (const QPointer<QWebSocket>& socket : std::as_const(sockets_)) {
            if (socket)
                socket->abort();
        }
    }

private:
    void onNewConnection() {
        while (QWebSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            requestUrls.append(socket->requestUrl());
            connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) { frames.append(text); });
            sockets_.append(socket);
            latest_ = socket;
        }
    }

    QWebSocketServer server_;
    quint16 port_ = 0;
    QList<QPointer<QWebSocket>> sockets_;
    QPointer<QWebSocket> latest_;
};

}  // namespace veltrane::test
