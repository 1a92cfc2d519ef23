// HTTPS (and loopback HTTP) requests with time-outs, a cookie store and TLS
// verification that cannot be switched off. Trust comes from the system
// store; OpenSSL's SSL_CERT_FILE/SSL_CERT_DIR add anchors (the tests' CA).
#pragma once

#include "veltrane/core/Expected.h"
#include "veltrane/core/net/EventLoop.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::net {

// An absolute http, https, ws or wss URL.
struct Url {
    std::string scheme;  // lower case
    std::string host;    // without brackets for IPv6
    std::string port;    // the scheme's default when the text has none
    std::string target;  // path and query, "/" when the text has none

    // Nothing when the text is not such a URL; `error` then says why.
    static std::optional<Url> parse(std::string_view text, std::string* error = nullptr);
    bool secure() const { return scheme == "https" || scheme == "wss"; }
    bool hostIsAddress() const;  // an IPv4 or IPv6 literal
    // 127.0.0.0/8, ::1 or localhost: the only hosts plain http/ws may reach, so
    // cookies and tokens never cross a network in clear.
    bool isLoopback() const;
};

// False for a plain http (or ws) URL to a host other than this machine, where a
// login, cookie or token would travel in clear. A text that is no URL passes;
// the request then reports it.
bool keepsSecretsPrivate(std::string_view url);

// Percent-encodes everything but the unreserved characters of RFC 3986.
std::string percentEncode(std::string_view value);

struct HttpHeader {
    std::string name;
    std::string value;
};

// Cookies set by answers, sent back on later requests to matching URLs.
// Safe for concurrent use.
class CookieJar {
public:
    // Takes the values of every Set-Cookie header of one answer.
    void store(const Url& from, const std::vector<std::string>& setCookieValues);
    // "name=value; name2=value2" for the cookies that match; empty when none.
    std::string headerFor(const Url& to) const;

private:
    struct Cookie {
        std::string name;
        std::string value;
        std::string domain;  // lower case; host-only when `hostOnly`
        std::string path;
        bool hostOnly = true;
        bool secure = false;
        std::optional<std::chrono::system_clock::time_point> expires;  // none: until the run ends
    };
    mutable std::mutex mutex_;
    std::vector<Cookie> cookies_;
};

struct HttpResponse {
    unsigned status = 0;
    std::string reason;
    std::vector<HttpHeader> headers;
    std::string body;
    bool bodyRead = true;  // false when the body could not be read; `body` is then empty
};

struct HttpClientOptions {
    std::string userAgent;
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds requestTimeout{25000};  // from sending until the body is read
    std::shared_ptr<CookieJar> cookies;                // null keeps no cookies
};

class HttpClient {
public:
    // Fails with a description when the TLS context cannot be set up.
    static Expected<std::shared_ptr<HttpClient>, std::string> create(HttpClientOptions options);
    ~HttpClient();

    const HttpClientOptions& options() const { return options_; }

    // One request on the caller's thread, run on `loop`. Fails with a
    // description when no answer head arrived (bad URL, resolve, connect,
    // TLS, time-out, "cancelled"); any status is an answer. Adds User-Agent,
    // Host and the stored cookies, and stores the answer's cookies. Safe to
    // call from several threads at once, each with its own loop.
    Expected<HttpResponse, std::string> send(EventLoop& loop, std::string_view method, std::string_view url,
                                             const std::vector<HttpHeader>& headers, std::string_view body) const;

    struct Tls;

private:
    HttpClient(HttpClientOptions options, std::shared_ptr<Tls> tls);
    HttpClientOptions options_;
    std::shared_ptr<Tls> tls_;
};

}  // namespace veltrane::net
