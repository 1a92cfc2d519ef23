#include "HttpExchangeOf.h"

#include <boost/asio/co_spawn.hpp>

namespace veltrane::net::detail {

asio::awaitable<bool> connectTo(Exchange& x, tcp::resolver& resolver, beast::tcp_stream& socket) {
    beast::error_code ec;
    const std::string where = detail::hostHeader(x.url);
    if (x.url.hostIsAddress()) {
        const tcp::endpoint endpoint(asio::ip::make_address(x.url.host), static_cast<unsigned short>(std::stoi(x.url.port)));
        co_await socket.async_connect(endpoint, asio::redirect_error(asio::use_awaitable, ec));
    } else {
        auto endpoints =
            co_await resolver.async_resolve(x.url.host, x.url.port, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            x.failure = "cannot resolve " + x.url.host + ": " + describe(ec);
            co_return false;
        }
        co_await socket.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
    }
    if (ec) {
        x.failure = "connect to " + where + " failed: " + describe(ec);
        co_return false;
    }
    x.connected = true;
    x.deadline = Clock::now() + x.options.requestTimeout;
    co_return true;
}

namespace {

asio::awaitable<void> runPlain(Exchange& x, tcp::resolver& resolver, beast::tcp_stream& stream) {
    const bool connected = co_await connectTo(x, resolver, stream);
    if (!connected) co_return;
    co_await writeAndRead(x, stream);
}

}  // namespace

EventLoop::Impl::Outcome runPlainExchange(EventLoop::Impl& impl, Exchange& x) {
    tcp::resolver resolver(impl.ioc);
    beast::tcp_stream stream(impl.ioc);
    asio::co_spawn(impl.ioc, runPlain(x, resolver, stream), [&x](std::exception_ptr) { x.done = true; });
    return impl.drive(x.done, x.deadline, [&] {
        resolver.cancel();
        stream.close();
    });
}

}  // namespace veltrane::net::detail
