// The TCP connection under every HTTP exchange and WebSocket. Included only by the net sources.
#pragma once

#include "veltrane/core/net/Http.h"

#include <utility>  // Asio's awaitable needs std::exchange declared first

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <string>

namespace veltrane::net::detail {

// Resolves `url`'s host (names only; literals need no look-up) and connects `socket`: why
// it failed, or an empty text once connected.
boost::asio::awaitable<std::string> connectTcp(const Url& url, boost::asio::ip::tcp::resolver& resolver,
                                               boost::beast::tcp_stream& socket);

}  // namespace veltrane::net::detail
