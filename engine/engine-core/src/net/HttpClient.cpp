#include "LoopImpl.h"
#include "NetCommon.h"
#include "Tls.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace veltrane::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint64_t kBodyLimit = 16 * 1024 * 1024;

// Through a volatile pointer so the stores are not dropped as dead.
void wipeBytes(void* bytes, std::size_t size) noexcept {
    volatile unsigned char* p = static_cast<unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

void wipeText(std::string& text) noexcept {
    wipeBytes(text.data(), text.size());
    text.clear();
}

// Overwrites what it held before giving the memory back: request and answer heads and
// the read buffer carry passwords, tokens and cookies.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept {
        wipeBytes(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const WipingAllocator<U>&) const noexcept { return false; }
};

using WipedFields = http::basic_fields<WipingAllocator<char>>;
using Request = http::request<http::string_body, WipedFields>;

// The body is the caller's secret as often as not (a sign-in's password); the request
// keeps its own copy, which goes with the request.
struct WipeBodyOnExit {
    Request& request;
    ~WipeBodyOnExit() { wipeText(request.body()); }
};

struct Exchange {
    Exchange(const Url& u, const HttpClientOptions& o, Request& r, Clock::time_point d)
        : url(u), options(o), request(r), deadline(d) {}

    const Url& url;
    const HttpClientOptions& options;
    Request& request;
    Clock::time_point deadline;
    bool connected = false;
    bool headRead = false;
    bool done = false;
    std::string failure;  // set when no head arrived
    HttpResponse response;
};

std::string describe(const beast::error_code& ec) {
    return ec.message();
}

// Resolves (names only; literals need no look-up) and connects.
asio::awaitable<bool> connectTo(Exchange& x, tcp::resolver& resolver, beast::tcp_stream& socket) {
    beast::error_code ec;
    const std::string where = detail::hostHeader(x.url);
    if (x.url.hostIsAddress()) {
        const tcp::endpoint endpoint(asio::ip::make_address(x.url.host), static_cast<unsigned short>(std::stoi(x.url.port)));
        co_await socket.async_connect(endpoint, asio::redirect_error(asio::use_awaitable, ec));
    } else {
        auto endpoints =
            co_await resolver.async_resolve(x.url.host, x.url.port, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            x.failure = "cannot resolve " + x.url.host + ": " + describe(ec);
            co_return false;
        }
        co_await socket.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
    }
    if (ec) {
        x.failure = "connect to " + where + " failed: " + describe(ec);
        co_return false;
    }
    x.connected = true;
    x.deadline = Clock::now() + x.options.requestTimeout;
    co_return true;
}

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
    if (x.options.cookies && !setCookies.empty()) x.options.cookies->store(x.url, setCookies);
    for (std::string& value : setCookies) wipeText(value);
    if (!parser.is_done()) {
        co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    }
    if (ec) {
        x.response.bodyRead = false;
        co_return;
    }
    x.response.body = std::move(parser.get().body());
}

asio::awaitable<void> runPlain(Exchange& x, tcp::resolver& resolver, beast::tcp_stream& stream) {
    const bool connected = co_await connectTo(x, resolver, stream);
    if (!connected) co_return;
    co_await writeAndRead(x, stream);
}

asio::awaitable<void> runTls(Exchange& x, tcp::resolver& resolver, beast::ssl_stream<beast::tcp_stream>& stream) {
    const bool connected = co_await connectTo(x, resolver, beast::get_lowest_layer(stream));
    if (!connected) co_return;
    beast::error_code ec;
    co_await stream.async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
        x.failure = "TLS handshake with " + detail::hostHeader(x.url) + " failed: " + describe(ec);
        co_return;
    }
    co_await writeAndRead(x, stream);
}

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
        request.set(header.name, header.value);
    }
    request.set(http::field::connection, "close");
    if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
        request.body() = std::string(body);
        request.prepare_payload();
    }

    auto& impl = loop.impl();
    Exchange x{*url, options_, request, Clock::now() + options_.connectTimeout};
    tcp::resolver resolver(impl.ioc);
    EventLoop::Impl::Outcome outcome;
    if (url->secure()) {
        beast::ssl_stream<beast::tcp_stream> stream(impl.ioc, tls_->context);
        if (!detail::prepareTlsSession(stream.native_handle(), *url, error)) return unexpected(std::move(error));
        asio::co_spawn(impl.ioc, runTls(x, resolver, stream), [&x](std::exception_ptr) { x.done = true; });
        outcome = impl.drive(x.done, x.deadline, [&] {
            resolver.cancel();
            beast::get_lowest_layer(stream).close();
        });
    } else {
        beast::tcp_stream stream(impl.ioc);
        asio::co_spawn(impl.ioc, runPlain(x, resolver, stream), [&x](std::exception_ptr) { x.done = true; });
        outcome = impl.drive(x.done, x.deadline, [&] {
            resolver.cancel();
            stream.close();
        });
    }

    if (outcome == EventLoop::Impl::Outcome::Stopped) return unexpected(std::string("cancelled"));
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
    if (outcome == EventLoop::Impl::Outcome::TimedOut) x.response.bodyRead = false;
    if (!x.response.bodyRead) x.response.body.clear();
    return std::move(x.response);
}

}  // namespace veltrane::net
