// The open socket of one stream type and its opening: connect, TLS handshake where the
// stream has one, upgrade. Included by the one source that opens each stream type.
#pragma once

#include "LoopImpl.h"
#include "NetCommon.h"
#include "TcpConnect.h"
#include "WsConnection.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <type_traits>

namespace veltrane::net::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Joins the result fields of WsConnection to a concrete Beast stream, so callers see only the base
// type.
template <class Stream>
struct ConnectionOf final : WsConnection {
    // Passes the arguments straight to the stream: the io context alone for a plain one, the io
    // context and a TLS context for a TLS one.
    template <class... Args>
    explicit ConnectionOf(Args&&... args) : ws(std::forward<Args>(args)...) {}

    void startRead() override;
    void startWrite() override;
    void startClose() override;
    void closeTransport() override;
    std::string closeDetails() const override;

    Stream ws;
};

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
// Reading, writing and closing of each are instantiated once, in Ws{Plain,Tls}ConnectionIo.cpp.
extern template struct ConnectionOf<PlainWs>;
extern template struct ConnectionOf<TlsWs>;

// Progress of one opening. It lives on openOn's stack while the coroutine and its completion
// handler hold references to it, so neither may run after openOn returns.
struct Opening {
    explicit Opening(const Url& u) : url(u) {}

    const Url& url;
    // Empty means no step has failed; openOn decides success by this.
    std::string failure;
    bool done = false;
    websocket::response_type response;
};

// Runs the steps in order and stops at the first failure, leaving its text in o.failure. Apart
// from the decorator's copy of the headers, everything is used by reference and must outlive the
// coroutine.
template <class Stream>
asio::awaitable<void> open(Opening& o, tcp::resolver& resolver, Stream& ws, const std::vector<HttpHeader>& headers) {
    o.failure = co_await connectTcp(o.url, resolver, beast::get_lowest_layer(ws));
    if (!o.failure.empty()) co_return;
    beast::error_code ec;
    // A compile-time choice, because the plain stream's next layer has no async_handshake to
    // compile against.
    if constexpr (!std::is_same_v<Stream, websocket::stream<beast::tcp_stream>>) {
        // redirect_error puts the error in ec instead of throwing, so the message can name the
        // host.
        co_await ws.next_layer().async_handshake(asio::ssl::stream_base::client,
                                                 asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            o.failure = "TLS handshake with " + detail::hostHeader(o.url) + " failed: " + ec.message();
            co_return;
        }
    }
    // Must be set before the upgrade request is sent. The headers are captured by value because
    // the stream keeps the decorator, and set() replaces a field, so of two headers with one name
    // the last wins.
    ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
        for (const HttpHeader& header : headers) request.set(header.name, header.value);
    }));
    // Our receive deadlines decide idleness; Beast answers pings itself.
    ws.set_option(websocket::stream_base::timeout{std::chrono::seconds(30), websocket::stream_base::none(), false});
    co_await ws.async_handshake(o.response, detail::hostHeader(o.url), o.url.target,
                                asio::redirect_error(asio::use_awaitable, ec));
    // The server answered, but not with a switch to WebSocket, so its status is worth reporting,
    // as in "upgrade declined: 403 Forbidden".
    if (ec == websocket::error::upgrade_declined) {
        o.failure = "upgrade declined: " + std::to_string(o.response.result_int()) + " " +
                    std::string(o.response.reason());
    } else if (ec) {
        o.failure = "upgrade failed: " + ec.message();
    }
}

// Turns the asynchronous opening into a blocking call: spawns open() on the loop, drives the loop
// until done or the deadline, then maps the outcome to a connection or an error.
template <class Conn>
WsOpened openOn(EventLoop& loop, std::shared_ptr<Conn> conn, const Url& url, const std::vector<HttpHeader>& headers,
                std::chrono::milliseconds timeout) {
    auto& impl = loop.impl();
    Opening o(url);
    tcp::resolver resolver(impl.ioc);
    const auto deadline = Clock::now() + timeout;
    asio::co_spawn(impl.ioc, open(o, resolver, conn->ws, headers), [&o](std::exception_ptr e) {
        // An exception gets a general text only if no step has already left a more exact one.
        if (e && o.failure.empty()) o.failure = "upgrade failed";
        o.done = true;
    });
    // Cancelling the resolver ends a pending name lookup; closing the transport ends a pending
    // connect, handshake or upgrade.
    const auto outcome = impl.drive(o.done, deadline, [&] {
        resolver.cancel();
        conn->closeTransport();
    });
    // The outcome is looked at before o.failure, since an aborted step may leave its own error
    // text there.
    if (outcome == EventLoop::Impl::Outcome::Stopped) {
        return unexpected(WsOpenError{WsOpenError::Stage::Handshake, "cancelled"});
    }
    if (outcome == EventLoop::Impl::Outcome::TimedOut) {
        conn->closeTransport();
        return unexpected(WsOpenError{WsOpenError::Stage::Handshake,
                                      "WebSocket open timed out after " + std::to_string(timeout.count()) + " ms"});
    }
    if (!o.failure.empty()) {
        conn->closeTransport();
        return unexpected(WsOpenError{WsOpenError::Stage::Handshake, o.failure});
    }
    return std::shared_ptr<WsConnection>(std::move(conn));
}

}  // namespace veltrane::net::detail
