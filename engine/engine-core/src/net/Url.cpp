/*
 * Splits URL text into scheme, host, port and request target, and answers questions about the
 * host. Parsing either yields a Url with every part filled in, defaults included, or nothing plus
 * a reason. The HTTP and WebSocket clients rely on that form: lower-case scheme and host, IPv6
 * without brackets, a port in digits, and a target that starts with '/'.
 */
#include "veltrane/core/net/Http.h"

#include "NetCommon.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace veltrane::net {

namespace {

std::string_view defaultPort(std::string_view scheme) {
    return (scheme == "https" || scheme == "wss") ? "443" : "80";
}

// `error` may be null when the caller does not want the reason.
bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text, std::string* error) {
    // A space or control byte could split a request line or a header.
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7f) {
            fail(error, "URL contains a space or control byte");
            return std::nullopt;
        }
    }
    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos) {
        fail(error, "URL has no scheme");
        return std::nullopt;
    }
    Url url;
    url.scheme = detail::lower(text.substr(0, schemeEnd));
    if (url.scheme != "http" && url.scheme != "https" && url.scheme != "ws" && url.scheme != "wss") {
        fail(error, "unsupported URL scheme \"" + url.scheme + "\"");
        return std::nullopt;
    }
    std::string_view rest = text.substr(schemeEnd + 3);
    const auto authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view target = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    // The fragment is dropped, as it is not sent to a server.
    if (const auto hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
    if (authority.find('@') != std::string_view::npos) {
        fail(error, "URL with user info is not supported");
        return std::nullopt;
    }
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            fail(error, "URL has an unclosed IPv6 address");
            return std::nullopt;
        }
        // For "[::1]:8080" the bracket closes at index 4, so three characters from index 1 give
        // "::1".
        url.host = detail::lower(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                fail(error, "URL has text after the IPv6 address");
                return std::nullopt;
            }
            portText = after.substr(1);
        }
        in6_addr probe{};
        if (inet_pton(AF_INET6, url.host.c_str(), &probe) != 1) {
            fail(error, "URL has an invalid IPv6 address");
            return std::nullopt;
        }
    } else {
        // Splits at the first colon, so "a:b:c" leaves "b:c" as port text, which the digit check
        // below refuses.
        const auto colon = authority.find(':');
        url.host = detail::lower(authority.substr(0, colon));
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (url.host.empty()) {
        fail(error, "URL has no host");
        return std::nullopt;
    }
    // A colon alone does not prove a port, as "[::1]" has colons but ends in ']' and takes the
    // default. "host:" does come in here and fails for its empty port. back() is reached only
    // after a colon was found, so the authority is not empty.
    if (authority.find(':') != std::string_view::npos && authority.back() != ']') {
        // At most five digits keeps stoi within range, 99999 at worst, before the limit of 65535
        // is applied.
        const bool digits = !portText.empty() && portText.size() <= 5 &&
                            std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || std::stoi(std::string(portText)) < 1 || std::stoi(std::string(portText)) > 65535) {
            fail(error, "URL has an invalid port");
            return std::nullopt;
        }
        url.port = std::string(portText);
    } else {
        url.port = std::string(defaultPort(url.scheme));
    }
    if (target.empty()) {
        url.target = "/";
    } else if (target.front() == '?') {
        // A query straight after the host needs a path in front: "?q=1" becomes "/?q=1".
        url.target = "/" + std::string(target);
    } else {
        url.target = std::string(target);
    }
    return url;
}

bool Url::isLoopback() const {
    // The name is accepted as written, with no look-up; other names are not loopback even if they
    // would resolve to it.
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

// Text that does not parse also gives true; HttpClient::send and WebSocketClient::connect refuse
// such text before connecting.
bool keepsSecretsPrivate(std::string_view text) {
    const auto url = Url::parse(text);
    return !url || url->secure() || url->isLoopback();
}

bool Url::hostIsAddress() const {
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

// Works byte by byte on all but the unreserved characters, so "/" becomes "%2F" and a two-byte
// UTF-8 "é" becomes "%C3%A9".
std::string percentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Unsigned, so bytes from 0x80 up give a table index of 8 to 15 and not a negative one.
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

}  // namespace veltrane::net
