/*
 * Text helpers for building and checking what goes into requests.
 */
#include "NetCommon.h"

namespace veltrane::net::detail {

std::string hostHeader(const Url& url) {
    // Url keeps IPv6 hosts without brackets, so a colon marks one: host "::1" with port "8080"
    // over http gives "[::1]:8080".
    std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    const bool defaultPort = url.port == (url.secure() ? "443" : "80");
    return defaultPort ? host : host + ":" + url.port;
}

bool headerIsSafe(std::string_view name, std::string_view value) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c <= 0x20 || c >= 0x7f || c == ':') return false;
    }
    for (unsigned char c : value) {
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    }
    return true;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

std::string_view pathOf(std::string_view target) {
    // Without a '?', find() returns npos and substr() keeps the whole target.
    return target.substr(0, target.find('?'));
}

}  // namespace veltrane::net::detail
