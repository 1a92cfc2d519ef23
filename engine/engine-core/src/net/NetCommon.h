// Small rules shared by the HTTP and WebSocket clients.
#pragma once

#include "veltrane/core/net/Http.h"

#include <string>
#include <string_view>

namespace veltrane::net::detail {

// 127.0.0.0/8, ::1 or localhost: the only hosts plain http/ws may reach, so
// cookies and tokens never cross a network in clear.
bool isLoopbackHost(const Url& url);

// The Host header value: brackets around IPv6, the port unless default.
std::string hostHeader(const Url& url);

// A header name or value holding CR, LF or another control byte would let
// an outside text add headers.
bool headerIsSafe(std::string_view name, std::string_view value);

// The target's path without the query.
std::string_view pathOf(std::string_view target);

}  // namespace veltrane::net::detail
