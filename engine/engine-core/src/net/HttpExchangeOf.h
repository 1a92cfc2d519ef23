// Writing the request and reading the answer on one stream type. Included by the one
// source that instantiates each stream type.
#pragma once

#include "HttpExchange.h"
#include "NetCommon.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <vector>

namespace veltrane::net::detail {

// Expects a connected stream, with the handshake done if it is TLS. Outcomes are left in `x`: a
// failure before the head sets `failure`, and one after it only clears `response.bodyRead`.
template <class Stream>
asio::awaitable<void> writeAndRead(Exchange& x, Stream& stream) {
    beast::error_code ec;
    co_await http::async_write(stream, x.request, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
        x.failure = "sending the request failed: " + describe(ec);
        co_return;
    }
    beast::basic_flat_buffer<WipingAllocator<char>> buffer;
    http::response_parser<http::string_body, WipingAllocator<char>> parser;
    // A body over 16 * 1024 * 1024 = 16,777,216 bytes makes a read fail instead of filling memory.
    parser.body_limit(kBodyLimit);
    co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
        x.failure = "reading the answer failed: " + describe(ec);
        co_return;
    }
    x.headRead = true;
    const auto& head = parser.get();
    x.response.status = head.result_int();
    x.response.reason = std::string(head.reason());
    std::vector<std::string> setCookies;
    for (const auto& field : head) {
        x.response.headers.push_back({std::string(field.name_string()), std::string(field.value())});
        if (field.name() == http::field::set_cookie) setCookies.emplace_back(field.value());
    }
    // Cookies are stored before the body is read, so they are kept even when the body fails.
    if (x.options.cookies && !setCookies.empty()) x.options.cookies->store(x.url, setCookies);
    for (std::string& value : setCookies) wipeText(value);
    // An answer without a body is complete after its head. `ec` is clear at this point, so
    // skipping the read counts as success.
    if (!parser.is_done()) {
        co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    }
    if (ec) {
        x.response.bodyRead = false;
        co_return;
    }
    x.response.body = std::move(parser.get().body());
}

}  // namespace veltrane::net::detail
