// One open WebSocket, plain or TLS, behind the few calls the client makes of it: Beast's
// WebSocket and TLS templates are instantiated once per stream type, each in a source of its
// own (WsPlainConnection.cpp, WsTlsConnection.cpp), not in every file that drives a socket.
// Included only by the net sources.
#pragma once

#include "veltrane/core/net/Http.h"
#include "veltrane/core/net/WebSocket.h"

#include <utility>  // Asio's awaitable needs std::exchange declared first

#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrane::net {

class EventLoop;

namespace detail {

// One open socket. Handlers keep it alive through shared_from_this, so a
// read left pending between receive calls never points at freed memory.
struct WsConnection : std::enable_shared_from_this<WsConnection> {
    virtual ~WsConnection() = default;
    virtual void startRead() = 0;
    virtual void startWrite() = 0;
    virtual void startClose() = 0;
    virtual void closeTransport() = 0;
    virtual std::string closeDetails() const = 0;

    boost::beast::flat_buffer buffer;
    bool reading = false;
    bool readDone = false;
    bool readBinary = false;
    boost::beast::error_code readError;

    std::string outgoing;
    bool writeDone = false;
    boost::beast::error_code writeError;

    bool closeDone = false;
    std::optional<WsReceived> ended;  // the outcome every later receive repeats
};

using WsOpened = Expected<std::shared_ptr<WsConnection>, WsOpenError>;

// Connects to `url` (ws or wss, checked by the caller), upgrades with `headers` and returns
// the open socket, or why it could not be opened, within `timeout`.
WsOpened openPlainWsConnection(EventLoop& loop, const Url& url, const std::vector<HttpHeader>& headers,
                               std::chrono::milliseconds timeout);
WsOpened openTlsWsConnection(EventLoop& loop, const Url& url, const std::vector<HttpHeader>& headers,
                             std::chrono::milliseconds timeout);

}  // namespace detail
}  // namespace veltrane::net
