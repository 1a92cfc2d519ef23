/*
 * Opens the TCP connection, with a name look-up only when the host is not an address. Errors come
 * back as text, not as exceptions.
 */
#include "TcpConnect.h"

#include "NetCommon.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace veltrane::net::detail {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

asio::awaitable<std::string> connectTcp(const Url& url, tcp::resolver& resolver, boost::beast::tcp_stream& socket) {
    boost::beast::error_code ec;
    if (url.hostIsAddress()) {
        // Url::parse admits ports 1 to 65535 only, so a parsed URL's port fits the cast.
        const tcp::endpoint endpoint(asio::ip::make_address(url.host), static_cast<unsigned short>(std::stoi(url.port)));
        co_await socket.async_connect(endpoint, asio::redirect_error(asio::use_awaitable, ec));
    } else {
        auto endpoints = co_await resolver.async_resolve(url.host, url.port, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return "cannot resolve " + url.host + ": " + ec.message();
        // Takes the whole list of resolved endpoints and tries them in turn until one connects.
        co_await socket.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
    }
    if (ec) co_return "connect to " + hostHeader(url) + " failed: " + ec.message();
    co_return std::string();
}

}  // namespace veltrane::net::detail
