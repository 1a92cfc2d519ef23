// One HTTP exchange, plain or TLS: the request as sent, what came back, and the two runs
// that carry it. Beast's HTTP and TLS templates are instantiated once per stream type, each
// in a source of its own (HttpPlainExchange.cpp, HttpTlsExchange.cpp), not in the client.
// Included only by the net sources.
#pragma once

#include "LoopImpl.h"
#include "Tls.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace veltrane::net::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

inline constexpr std::uint64_t kBodyLimit = 16 * 1024 * 1024;

// Through a volatile pointer so the stores are not dropped as dead.
inline void wipeBytes(void* bytes, std::size_t size) noexcept {
    volatile unsigned char* p = static_cast<unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

inline void wipeText(std::string& text) noexcept {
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

inline std::string describe(const beast::error_code& ec) {
    return ec.message();
}

// Connects (connectTcp) and starts the request's own time-out; false with the failure kept.
asio::awaitable<bool> connectTo(Exchange& x, tcp::resolver& resolver, beast::tcp_stream& socket);

// Runs the exchange to its end, its deadline or a stop, over plain TCP.
EventLoop::Impl::Outcome runPlainExchange(EventLoop::Impl& impl, Exchange& x);
// The same over TLS with `tls`; `error` set, and nothing sent, when the session cannot be prepared.
std::optional<EventLoop::Impl::Outcome> runTlsExchange(EventLoop::Impl& impl, Exchange& x, HttpClient::Tls& tls,
                                                       std::string& error);

}  // namespace veltrane::net::detail
