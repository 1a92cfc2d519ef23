// Small rules shared by the HTTP and WebSocket clients.
#pragma once

#include "veltrane/core/net/Http.h"

#include <string>
#include <string_view>

namespace veltrane::net::detail {

// The Host header value: brackets around IPv6, the port unless default.
std::string hostHeader(const Url& url);

// A header name or value holding CR, LF or another control byte would let
// an outside text add headers.
bool headerIsSafe(std::string_view name, std::string_view value);

// ASCII lower case: hosts, schemes and cookie attribute names compare without case.
std::string lower(std::string_view text);

// The target's path without the query.
std::string_view pathOf(std::string_view target);

}  // namespace veltrane::net::detail
