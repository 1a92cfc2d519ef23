#pragma once

// One bound for what a stream or venue socket takes in. Qt's own limit is about 2 GiB and a
// frame is buffered whole before anything checks it, so a frame over the bound is refused at
// its header, and a message over it is closed with close code 1009 once its frames pass it.

#include <QtGlobal>

#include <functional>

class QWebSocket;

namespace veltrane {

inline constexpr qint64 kWebSocketMaxIncomingBytes = 16 * 1024 * 1024;

// Bounds the socket and calls `onOversized` once when it closes for a frame or message over the bound.
void limitIncomingWebSocketSize(QWebSocket& socket, std::function<void()> onOversized);

} // namespace veltrane
