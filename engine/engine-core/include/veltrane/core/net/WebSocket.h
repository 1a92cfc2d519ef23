// A client WebSocket over TLS (or plain ws to loopback) whose I/O runs on the
// owner's EventLoop. One owner: sends and receives never overlap.
#pragma once

#include "veltrane/core/Expected.h"
#include "veltrane/core/net/EventLoop.h"
#include "veltrane/core/net/Http.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::net {

struct WsOpenError {
    enum class Stage {
        Url,        // the text is not a ws/wss URL
        Tls,        // the TLS context could not be set up
        Handshake,  // resolve, connect, TLS, upgrade refused, time-out, cancelled
    };
    Stage stage = Stage::Handshake;
    std::string text;
};

struct WsReceived {
    enum class Kind {
        Text,
        Binary,
        Closed,    // close frame; `data` holds the close details
        Ended,     // the stream ended without a close frame
        Deadline,  // the deadline passed first
        Woken,     // EventLoop::wake ran first
        Error,     // `data` describes it
    };
    Kind kind = Kind::Error;
    std::string data;
};

class WebSocketClient {
public:
    // Connects, upgrades with the given extra headers (User-Agent, Origin,
    // Cookie ...) and returns the open socket. Bounded by `timeout` in all.
    static Expected<std::unique_ptr<WebSocketClient>, WsOpenError> connect(EventLoop& loop, std::string_view url,
                                                                          const std::vector<HttpHeader>& headers,
                                                                          std::chrono::milliseconds timeout);
    ~WebSocketClient();

    Expected<Done, std::string> sendText(std::string_view text);
    // Waits for one data frame. Pings are answered and pongs dropped without
    // returning; they do not count as data.
    WsReceived receive(std::chrono::steady_clock::time_point deadline);
    // Sends a close frame when the socket is still open; bounded by a second.
    void close();

    struct Impl;

private:
    explicit WebSocketClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace veltrane::net
