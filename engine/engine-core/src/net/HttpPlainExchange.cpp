/*
 * Runs an exchange over bare TCP: a coroutine connects, writes and reads while drive() turns the
 * loop. The connect step also serves the TLS run.
 */
#include "HttpExchangeOf.h"
#include "TcpConnect.h"

#include <boost/asio/co_spawn.hpp>

namespace veltrane::net::detail {

asio::awaitable<bool> connectTo(Exchange& x, tcp::resolver& resolver, beast::tcp_stream& socket) {
    x.failure = co_await connectTcp(x.url, resolver, socket);
    if (!x.failure.empty()) co_return false;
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
    // The handler runs however the coroutine ends, even by an exception. drive() returns only
    // after that, so the resolver and stream outlive the coroutine that refers to them.
    asio::co_spawn(impl.ioc, runPlain(x, resolver, stream), [&x](std::exception_ptr) { x.done = true; });
    return impl.drive(x.done, x.deadline, [&] {
        resolver.cancel();
        stream.close();
    });
}

}  // namespace veltrane::net::detail
