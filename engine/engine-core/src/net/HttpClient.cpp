/*
 * Sends one HTTP request and blocks, turning the caller's event loop, until there is an answer, a
 * failure, a time-out or a stop. The URL, method and headers are checked before any connection is
 * made. The request and its progress then live in an Exchange on this stack frame, which the plain
 * or TLS run fills in. What the caller gets back depends on how the loop ended and on whether the
 * response head had been read.
 */
#include "HttpExchange.h"
#include "NetCommon.h"

namespace veltrane::net {

namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;
using detail::Exchange;
using detail::Request;
using detail::wipeText;

namespace {

// The body is the caller's secret as often as not (a sign-in's password); the request
// keeps its own copy, which goes with the request.
struct WipeBodyOnExit {
    Request& request;
    ~WipeBodyOnExit() { wipeText(request.body()); }
};

// Upper-case ASCII letters only, so "get" is refused, and so is anything with a space or line
// break that would alter the request line.
bool methodIsToken(std::string_view method) {
    if (method.empty()) return false;
    for (char c : method) {
        if (c < 'A' || c > 'Z') return false;
    }
    return true;
}

}  // namespace

Expected<std::shared_ptr<HttpClient>, std::string> HttpClient::create(HttpClientOptions options) {
    std::string error;
    auto tls = detail::makeTls(error);
    if (!tls) return unexpected(std::move(error));
    return std::shared_ptr<HttpClient>(new HttpClient(std::move(options), std::move(tls)));
}

HttpClient::HttpClient(HttpClientOptions options, std::shared_ptr<Tls> tls)
    : options_(std::move(options)), tls_(std::move(tls)) {}

HttpClient::~HttpClient() = default;

Expected<HttpResponse, std::string> HttpClient::send(EventLoop& loop, std::string_view method, std::string_view urlText,
                                                     const std::vector<HttpHeader>& headers,
                                                     std::string_view body) const {
    std::string error;
    const auto url = Url::parse(urlText, &error);
    if (!url) return unexpected("invalid URL: " + error);
    if (url->scheme != "http" && url->scheme != "https") return unexpected("not an http or https URL");
    if (!url->secure() && !url->isLoopback()) {
        return unexpected("plain http is allowed only to a loopback address; use https for " + url->host);
    }
    if (!methodIsToken(method)) return unexpected(std::string("invalid request method"));
    if (loop.stopped()) return unexpected(std::string("cancelled"));

    Request request;
    // Declared after `request`, so it is destroyed first and still finds the body in place, on
    // each return path.
    const WipeBodyOnExit wipeBody{request};
    request.method_string(boost::beast::string_view(method.data(), method.size()));
    request.target(url->target);
    request.version(11);
    request.set(http::field::host, detail::hostHeader(*url));
    if (!options_.userAgent.empty()) request.set(http::field::user_agent, options_.userAgent);
    if (options_.cookies) {
        std::string cookie = options_.cookies->headerFor(*url);
        if (!cookie.empty() && detail::headerIsSafe("Cookie", cookie)) request.set(http::field::cookie, cookie);
        wipeText(cookie);
    }
    for (const HttpHeader& header : headers) {
        if (!detail::headerIsSafe(header.name, header.value)) {
            return unexpected("header " + header.name + " contains a control byte");
        }
        // set() replaces a field of the same name, so a caller's header overrides the Host,
        // User-Agent or Cookie set above.
        request.set(header.name, header.value);
    }
    // Set after the caller's headers so that they cannot change it: each exchange opens its own
    // connection and does not reuse it.
    request.set(http::field::connection, "close");
    // These methods get a length even with no body, so an empty POST goes out with Content-Length:
    // 0.
    if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
        request.body() = std::string(body);
        request.prepare_payload();
    }

    auto& impl = loop.impl();
    // The deadline covers only resolving and connecting at first; connectTo moves it to the
    // request time-out once the socket is connected.
    Exchange x{*url, options_, request, Clock::now() + options_.connectTimeout};
    EventLoop::Impl::Outcome outcome;
    if (url->secure()) {
        const std::optional<EventLoop::Impl::Outcome> ran = detail::runTlsExchange(impl, x, *tls_, error);
        if (!ran) return unexpected(std::move(error));
        outcome = *ran;
    } else {
        outcome = detail::runPlainExchange(impl, x);
    }

    // A stop wins even if the head has already arrived.
    if (outcome == EventLoop::Impl::Outcome::Stopped) return unexpected(std::string("cancelled"));
    // With no head there is nothing to return, so this is an error. `connected` tells which of the
    // two time-outs ran out.
    if (!x.headRead) {
        if (outcome == EventLoop::Impl::Outcome::TimedOut) {
            if (!x.connected) {
                return unexpected("connect to " + detail::hostHeader(*url) + " timed out after " +
                                  std::to_string(options_.connectTimeout.count()) + " ms");
            }
            return unexpected("request timed out after " + std::to_string(options_.requestTimeout.count()) + " ms");
        }
        return unexpected(x.failure.empty() ? std::string("request failed") : x.failure);
    }
    // Once the head is in, a late or broken body is still a successful result: status and headers
    // are returned with bodyRead false, and the body is emptied so that a partial one is not taken
    // for whole.
    if (outcome == EventLoop::Impl::Outcome::TimedOut) x.response.bodyRead = false;
    if (!x.response.bodyRead) x.response.body.clear();
    return std::move(x.response);
}

}  // namespace veltrane::net
