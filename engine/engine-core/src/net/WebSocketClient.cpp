/*
 * Offers a blocking WebSocket on top of asynchronous operations: each call starts or picks up an
 * operation and turns the shared loop until it completes or the call must return. A read may stay
 * pending between calls and make progress during a send. Once the connection's end is recorded in
 * `ended`, receiving repeats that result and sending is refused. Before the connection object goes
 * away, the transport is closed and the loop is run until its handlers have finished.
 */
#include "veltrane/core/net/WebSocket.h"

#include "LoopImpl.h"
#include "NetCommon.h"
#include "WsConnection.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>

namespace veltrane::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;
using detail::WsConnection;

namespace {

constexpr std::chrono::seconds kSendTimeout{10};
constexpr std::chrono::seconds kCloseTimeout{1};

// The peer dropped the connection without a WebSocket close; receive() reports this as Ended,
// apart from Closed and Error.
bool isEndOfStream(const beast::error_code& ec) {
    return ec == asio::error::eof || ec == beast::http::error::end_of_stream || ec == asio::ssl::error::stream_truncated;
}

}  // namespace

struct WebSocketClient::Impl {
    EventLoop& loop;
    std::shared_ptr<WsConnection> conn;

    // Closes the transport and runs the loop until no handler of ours is left.
    void finish() {
        conn->closeTransport();
        auto& ioc = loop.impl().ioc;
        ioc.restart();
        // A write counts as pending only while its text is still in `outgoing`, which sendText()
        // clears once the write is over.
        while (conn->reading || (!conn->writeDone && !conn->outgoing.empty())) {
            ioc.run_one();
            if (ioc.stopped()) ioc.restart();
        }
    }
};

Expected<std::unique_ptr<WebSocketClient>, WsOpenError> WebSocketClient::connect(EventLoop& loop, std::string_view urlText,
                                                                                const std::vector<HttpHeader>& headers,
                                                                                std::chrono::milliseconds timeout) {
    std::string error;
    const auto url = Url::parse(urlText, &error);
    if (!url) return unexpected(WsOpenError{WsOpenError::Stage::Url, "invalid URL: " + error});
    if (url->scheme != "ws" && url->scheme != "wss") {
        return unexpected(WsOpenError{WsOpenError::Stage::Url, "not a ws or wss URL: scheme " + url->scheme});
    }
    if (!url->secure() && !url->isLoopback()) {
        return unexpected(WsOpenError{WsOpenError::Stage::Url,
                                      "plain ws is allowed only to a loopback address; use wss for " + url->host});
    }
    for (const HttpHeader& header : headers) {
        if (!detail::headerIsSafe(header.name, header.value)) {
            return unexpected(WsOpenError{WsOpenError::Stage::Handshake, "header " + header.name + " contains a control byte"});
        }
    }
    if (loop.stopped()) return unexpected(WsOpenError{WsOpenError::Stage::Handshake, "cancelled"});

    detail::WsOpened opened = url->secure() ? detail::openTlsWsConnection(loop, *url, headers, timeout)
                                            : detail::openPlainWsConnection(loop, *url, headers, timeout);
    if (!opened) return unexpected(std::move(opened).error());
    // Impl holds the loop by reference, so the loop must outlive the client.
    auto impl = std::make_unique<Impl>(Impl{loop, std::move(*opened)});
    return std::unique_ptr<WebSocketClient>(new WebSocketClient(std::move(impl)));
}

WebSocketClient::WebSocketClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebSocketClient::~WebSocketClient() {
    impl_->finish();
}

Expected<Done, std::string> WebSocketClient::sendText(std::string_view text) {
    WsConnection& conn = *impl_->conn;
    if (conn.ended) return unexpected(std::string("the socket is closed"));
    auto& loopImpl = impl_->loop.impl();
    // The connection keeps its own copy of the text for the length of the write.
    conn.outgoing.assign(text);
    conn.startWrite();
    const auto deadline = Clock::now() + kSendTimeout;
    // A time-out or stop closes the whole transport, not just this write, and drive() then waits
    // for writeDone before the text is cleared.
    const auto outcome = loopImpl.drive(conn.writeDone, deadline, [&] { conn.closeTransport(); });
    conn.outgoing.clear();
    if (outcome == EventLoop::Impl::Outcome::Stopped) return unexpected(std::string("cancelled"));
    if (outcome == EventLoop::Impl::Outcome::TimedOut) return unexpected(std::string("send timed out"));
    if (conn.writeError) return unexpected("send failed: " + conn.writeError.message());
    return Done{};
}

// Returns one message, or the reason there is none. Woken and Deadline leave the connection usable
// and the read pending, so the next call carries on with it.
WsReceived WebSocketClient::receive(Clock::time_point deadline) {
    WsConnection& conn = *impl_->conn;
    if (conn.ended) return *conn.ended;
    auto& loopImpl = impl_->loop.impl();
    // Starts a read only if none is pending and no finished one is waiting. A message that arrived
    // during sendText() is thus handed out below without turning the loop, even past the deadline.
    if (!conn.reading && !conn.readDone) conn.startRead();
    loopImpl.ioc.restart();
    while (!conn.readDone) {
        // Reading the flag also clears it, so a wake is reported once. One that came before this
        // call still counts, because drive() does not touch the flag.
        if (loopImpl.wakeRequested.exchange(false)) return {WsReceived::Kind::Woken, {}};
        if (loopImpl.stopRequested.load()) {
            impl_->finish();
            conn.ended = WsReceived{WsReceived::Kind::Error, "cancelled"};
            return *conn.ended;
        }
        if (Clock::now() >= deadline) return {WsReceived::Kind::Deadline, {}};
        loopImpl.ioc.run_one_until(deadline);
        if (loopImpl.ioc.stopped()) loopImpl.ioc.restart();
    }
    // Marks the result as taken, so the next call starts a new read.
    conn.readDone = false;
    if (conn.readError == websocket::error::closed) {
        conn.ended = WsReceived{WsReceived::Kind::Closed, conn.closeDetails()};
        return *conn.ended;
    }
    if (isEndOfStream(conn.readError)) {
        conn.ended = WsReceived{WsReceived::Kind::Ended, "end of stream"};
        return *conn.ended;
    }
    if (conn.readError) {
        conn.ended = WsReceived{WsReceived::Kind::Error, conn.readError.message()};
        return *conn.ended;
    }
    WsReceived received{conn.readBinary ? WsReceived::Kind::Binary : WsReceived::Kind::Text,
                        beast::buffers_to_string(conn.buffer.data())};
    // The text has been copied out; emptying the buffer keeps it from running into the next
    // message.
    conn.buffer.consume(conn.buffer.size());
    return received;
}

void WebSocketClient::close() {
    WsConnection& conn = *impl_->conn;
    if (conn.ended) return;
    auto& loopImpl = impl_->loop.impl();
    // After a stop the closing handshake is skipped and the transport is simply closed. Otherwise
    // the handshake gets one second before the same happens.
    if (!loopImpl.stopRequested.load()) {
        conn.startClose();
        loopImpl.drive(conn.closeDone, Clock::now() + kCloseTimeout, [&] { conn.closeTransport(); });
    }
    // The handshake may leave a read pending, so the loop is drained in either case.
    impl_->finish();
    conn.ended = WsReceived{WsReceived::Kind::Closed, "closed by us"};
}

}  // namespace veltrane::net
