// Serving one connection of one stream type: HTTP answers and the WebSocket upgrade, whose
// session runs on from a source of its own. Included by the one source that instantiates
// each stream type.
#pragma once

#include "GatewayState.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>
#include <type_traits>

namespace veltrane::testing::gateway {

namespace websocket = beast::websocket;
using asio::use_awaitable;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// The WebSocket session of an accepted upgrade on `stream`, until it ends; `closer` from
// then on drops it.
asio::awaitable<void> runWebSocket(State* state, beast::tcp_stream stream, http::request<http::string_body> upgrade,
                                   bool answerPings, std::shared_ptr<std::function<void()>> closer);
asio::awaitable<void> runWebSocket(State* state, TlsStream stream, http::request<http::string_body> upgrade,
                                   bool answerPings, std::shared_ptr<std::function<void()>> closer);

// Announces the full body size but sends only the first half: a 10-byte body goes out as
// Content-Length 10 followed by 5 bytes. The caller returns right after, which ends the
// connection, so the client sees the body break off. An empty body has nothing to cut and arrives
// complete.
template <class Stream>
asio::awaitable<void> writeTruncated(Stream& stream, const GatewayStandin::Reply& reply) {
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                       std::string(http::obsolete_reason(http::status(reply.status))) + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    head += reply.body.substr(0, reply.body.size() / 2);
    co_await asio::async_write(stream, asio::buffer(head), use_awaitable);
}

// Handles one connection from handshake to end, one request at a time. The loop goes on only after
// a normal reply that keeps the connection alive; an upgrade, a hang or a truncated body is the
// last thing the connection does.
template <class Stream>
asio::awaitable<void> serve(State* state, Stream stream) {
    asio::steady_timer timer(stream.get_executor());
    auto closer = state->addCloser([&stream, &timer] {
        beast::error_code ignored;
        beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(stream).socket().close(ignored);
        timer.cancel();
    });
    // A plain TCP stream has no async_handshake, so the call has to be discarded at compile time
    // rather than skipped at run time.
    if constexpr (!std::is_same_v<Stream, beast::tcp_stream>)
        co_await stream.async_handshake(ssl::stream_base::server, use_awaitable);

    // Lives outside the loop because a read may take in bytes of the following request, which the
    // next pass must still find.
    beast::flat_buffer buffer;
    while (true) {
        http::request<http::string_body> message;
        co_await http::async_read(stream, buffer, message, use_awaitable);
        GatewayStandin::Request request = toRequest(message);

        if (websocket::is_upgrade(message)) {
            // A copy taken under the lock, so the settings stay fixed for this upgrade and the
            // mutex is not held across a co_await. An upgrade on the configured path becomes
            // lastUpgrade even if it is then refused.
            std::optional<GatewayStandin::WebSocketOptions> options;
            {
                std::lock_guard lock(state->mutex);
                if (state->webSockets && state->webSockets->path == request.path) {
                    options = state->webSockets;
                    state->lastUpgrade = request;
                }
            }
            state->record(request);
            if (options && options->refuseStatus == 0) {
                co_await runWebSocket(state, std::move(stream), std::move(message), options->answerPings, closer);
                co_return;
            }
            // A configured path answers with its own refuseStatus, say 503; without settings, or
            // on another path, the answer is 404.
            const unsigned status = options ? options->refuseStatus : 404;
            http::response<http::string_body> refusal{http::status(status), message.version()};
            refusal.body() = options ? "refused" : "no route";
            refusal.keep_alive(false);
            refusal.prepare_payload();
            co_await http::async_write(stream, refusal, use_awaitable);
            co_return;
        }

        state->record(request);
        const GatewayStandin::Reply reply = answer(state, request);
        // Hang is tested first and wins over the other two settings, while a delay can be combined
        // with a truncated body. The expiry is never reached, so the wait ends only when the
        // closer cancels it, which throws out of this coroutine.
        if (reply.hang) {
            timer.expires_at(asio::steady_timer::time_point::max());
            co_await timer.async_wait(use_awaitable);
            co_return;
        }
        if (reply.delay.count() > 0) {
            timer.expires_after(reply.delay);
            co_await timer.async_wait(use_awaitable);
        }
        if (reply.truncateBody) {
            co_await writeTruncated(stream, reply);
            co_return;
        }
        http::response<http::string_body> response{http::status(reply.status), message.version()};
        for (const auto& [name, value] : reply.headers) response.insert(name, value);
        response.body() = reply.body;
        response.keep_alive(message.keep_alive());
        // Sets Content-Length from the body, so it has to follow the body assignment; it also
        // replaces a length given among the reply's headers.
        response.prepare_payload();
        co_await http::async_write(stream, response, use_awaitable);
        if (!response.keep_alive()) co_return;
    }
}

// With use_awaitable, failed reads, writes and handshakes and cancelled waits arrive as
// exceptions. A client closing between requests therefore ends here too, as an ordinary finish.
template <class Stream>
asio::awaitable<void> serveGuarded(State* state, Stream stream) {
    try {
        co_await serve(state, std::move(stream));
    } catch (const std::exception&) {
        // The peer went away or the stand-in is stopping.
    }
}

}  // namespace veltrane::testing::gateway
