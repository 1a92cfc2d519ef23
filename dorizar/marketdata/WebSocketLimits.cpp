#include "marketdata/WebSocketLimits.h"

#include <QWebSocket>

#include <memory>
#include <utility>

namespace veltrane {

namespace {

struct IncomingCount {
    qint64 messageBytes = 0;
    bool oversized = false;
};

} // namespace

void limitIncomingWebSocketSize(QWebSocket& socket, std::function<void()> onOversized)
{
    socket.setMaxAllowedIncomingFrameSize(quint64(kWebSocketMaxIncomingBytes));
    // Messages are counted here, frame by frame (text in characters, as Qt counts it): when Qt's
    // own message check trips, the rest of the message closes the socket as a protocol error
    // first. Qt's check stays as a backstop this count always passes before: the bound plus a frame.
    socket.setMaxAllowedIncomingMessageSize(quint64(2 * kWebSocketMaxIncomingBytes));
    const auto count = std::make_shared<IncomingCount>();
    const auto onFrame = [&socket, count](qint64 bytes, bool lastFrame) {
        count->messageBytes += bytes;
        if (count->messageBytes > kWebSocketMaxIncomingBytes && !count->oversized) {
            count->oversized = true;
            socket.close(QWebSocketProtocol::CloseCodeTooMuchData, QStringLiteral("message too big"));
        }
        if (lastFrame)
            count->messageBytes = 0;
    };
    QObject::connect(&socket, &QWebSocket::textFrameReceived, &socket,
                     [onFrame](const QString& frame, bool last) { onFrame(frame.size(), last); });
    QObject::connect(&socket, &QWebSocket::binaryFrameReceived, &socket,
                     [onFrame](const QByteArray& frame, bool last) { onFrame(frame.size(), last); });
    // A frame over the bound is Qt's first error on the socket, so its close code holds.
    QObject::connect(&socket, &QWebSocket::aboutToClose, &socket, [&socket, count] {
        if (socket.closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            count->oversized = true;
    });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket, [count, onOversized = std::move(onOversized)] {
        count->messageBytes = 0;
        if (std::exchange(count->oversized, false) && onOversized)
            onOversized();
    });
}

} // namespace veltrane
