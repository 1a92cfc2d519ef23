// One client connection of the HTTP listener: reads requests one at a time (pipelined ones
// wait for the reply before them), writes replies, and gives the socket up for a WebSocket
// upgrade. Malformed input gets a JSON error and the connection closes.
#pragma once

#include "HttpMessage.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace veltrane::standin {

class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(QTcpSocket* socket, quint64 id, std::function<qint64()> clockMs, QObject* parent = nullptr);

    quint64 id() const { return connectionId; }

    // Answers the request last announced by requestReceived.
    void respond(const HttpReply& reply);
    // Gives the socket to its next owner (a WebSocket upgrade) with any bytes read past the
    // request; this object is deleted later.
    QTcpSocket* release(QByteArray* leftover);

    static constexpr int kMaxHeaderBytes = 64 * 1024;
    static constexpr int kMaxBodyBytes = 1024 * 1024;
    static constexpr int kMaxHeaders = 100;
    static constexpr int kIdleTimeoutMs = 60'000;

signals:
    void requestReceived(veltrane::standin::HttpRequest request);
    void closed(quint64 id);

private:
    void onReadyRead();
    void parseNext();
    void refuse(int status, const QString& message);
    void write(const HttpReply& reply);

    QPointer<QTcpSocket> socket;
    quint64 connectionId;
    std::function<qint64()> clock;
    QTimer idleTimer;
    QByteArray buffer;
    bool busy = false;
    bool keepAlive = true;
    bool headOnly = false;
};

}  // namespace veltrane::standin
