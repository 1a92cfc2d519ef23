/*
 * Runs an exchange over TLS: the TCP connect comes first, then the handshake, then the same write
 * and read as for plain HTTP.
 */
#include "HttpExchangeOf.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/beast/ssl.hpp>

namespace veltrane::net::detail {

namespace {

asio::awaitable<void> runTls(Exchange& x, tcp::resolver& resolver, beast::ssl_stream<beast::tcp_stream>& stream) {
    const bool connected = co_await connectTo(x, resolver, beast::get_lowest_layer(stream));
    if (!connected) co_return;
    beast::error_code ec;
    co_await stream.async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
        x.failure = "TLS handshake with " + detail::hostHeader(x.url) + " failed: " + describe(ec);
        co_return;
    }
    co_await writeAndRead(x, stream);
}

}  // namespace

std::optional<EventLoop::Impl::Outcome> runTlsExchange(EventLoop::Impl& impl, Exchange& x, HttpClient::Tls& tls,
                                                       std::string& error) {
    tcp::resolver resolver(impl.ioc);
    beast::ssl_stream<beast::tcp_stream> stream(impl.ioc, tls.context);
    // Must come before the handshake, which uses the server name and host check set here. On
    // failure no coroutine has started, so returning at once is fine.
    if (!prepareTlsSession(stream.native_handle(), x.url, error)) return std::nullopt;
    asio::co_spawn(impl.ioc, runTls(x, resolver, stream), [&x](std::exception_ptr) { x.done = true; });
    return impl.drive(x.done, x.deadline, [&] {
        resolver.cancel();
        // Closes the TCP layer directly, which ends pending operations without waiting for a TLS
        // shutdown from the peer.
        beast::get_lowest_layer(stream).close();
    });
}

}  // namespace veltrane::net::detail
