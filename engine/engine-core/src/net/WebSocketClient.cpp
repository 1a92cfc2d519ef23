#include "veltrane/core/net/WebSocket.h"

#include "LoopImpl.h"
#include "NetCommon.h"
#include "Tls.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace veltrane::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::chrono::seconds kSendTimeout{10};
constexpr std::chrono::seconds kCloseTimeout{1};

// One open socket. Handlers keep it alive through shared_from_this, so a
// read left pending between receive calls never points at freed memory.
struct Connection : std::enable_shared_from_this<Connection> {
    virtual ~Connection() = default;
    virtual void startRead() = 0;
    virtual void startWrite() = 0;
    virtual void startClose() = 0;
    virtual void closeTransport() = 0;
    virtual std::string closeDetails() const = 0;

    beast::flat_buffer buffer;
    bool reading = false;
    bool readDone = false;
    bool readBinary = false;
    beast::error_code readError;

    std::string outgoing;
    bool writeDone = false;
    beast::error_code writeError;

    bool closeDone = false;
    std::optional<WsReceived> ended;  // the outcome every later receive repeats
};

template <class Stream>
struct ConnectionOf final : Connection {
    template <class... Args>
    explicit ConnectionOf(Args&&... args) : ws(std::forward<Args>(args)...) {}

    void startRead() override {
        reading = true;
        ws.async_read(buffer, [self = shared_from_this(), this](beast::error_code ec, std::size_t) {
            reading = false;
            readDone = true;
            readError = ec;
            readBinary = ws.got_binary();
        });
    }
    void startWrite() override {
        writeDone = false;
        ws.text(true);
        ws.async_write(asio::buffer(outgoing), [self = shared_from_this(), this](beast::error_code ec, std::size_t) {
            writeDone = true;
            writeError = ec;
        });
    }
    void startClose() override {
        closeDone = false;
        ws.async_close(websocket::close_code::normal,
                       [self = shared_from_this(), this](beast::error_code) { closeDone = true; });
    }
    void closeTransport() override {
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    }
    std::string closeDetails() const override {
        const auto& reason = ws.reason();
        std::string details = "code " + std::to_string(reason.code);
        if (!reason.reason.empty()) details += ": " + std::string(reason.reason.c_str());
        return details;
    }

    Stream ws;
};

using PlainConnection = ConnectionOf<websocket::stream<beast::tcp_stream>>;
using TlsConnection = ConnectionOf<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>;

struct Opening {
    explicit Opening(const Url& u) : url(u) {}

    const Url& url;
    std::string failure;
    bool done = false;
    websocket::response_type response;
};

template <class Stream>
asio::awaitable<void> open(Opening& o, tcp::resolver& resolver, Stream& ws, const std::vector<HttpHeader>& headers) {
    beast::error_code ec;
    auto& socket = beast::get_lowest_layer(ws);
    if (o.url.hostIsAddress()) {
        const tcp::endpoint endpoint(asio::ip::make_address(o.url.host), static_cast<unsigned short>(std::stoi(o.url.port)));
        co_await socket.async_connect(endpoint, asio::redirect_error(asio::use_awaitable, ec));
    } else {
        auto endpoints =
            co_await resolver.async_resolve(o.url.host, o.url.port, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            o.failure = "cannot resolve " + o.url.host + ": " + ec.message();
            co_return;
        }
        co_await socket.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
    }
    if (ec) {
        o.failure = "connect to " + detail::hostHeader(o.url) + " failed: " + ec.message();
        co_return;
    }
    if constexpr (!std::is_same_v<Stream, websocket::stream<beast::tcp_stream>>) {
        co_await ws.next_layer().async_handshake(asio::ssl::stream_base::client,
                                                 asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            o.failure = "TLS handshake with " + detail::hostHeader(o.url) + " failed: " + ec.message();
            co_return;
        }
    }
    ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
        for (const HttpHeader& header : headers) request.set(header.name, header.value);
    }));
    // Our receive deadlines decide idleness; Beast answers pings itself.
    ws.set_option(websocket::stream_base::timeout{std::chrono::seconds(30), websocket::stream_base::none(), false});
    co_await ws.async_handshake(o.response, detail::hostHeader(o.url), o.url.target,
                                asio::redirect_error(asio::use_awaitable, ec));
    if (ec == websocket::error::upgrade_declined) {
        o.failure = "upgrade declined: " + std::to_string(o.response.result_int()) + " " +
                    std::string(o.response.reason());
    } else if (ec) {
        o.failure = "upgrade failed: " + ec.message();
    }
}

template <class Conn>
Expected<std::shared_ptr<Connection>, WsOpenError> openOn(EventLoop& loop, std::shared_ptr<Conn> conn, const Url& url,
                                                           const std::vector<HttpHeader>& headers,
                                                           std::chrono::milliseconds timeout) {
    auto& impl = loop.impl();
    Opening o(url);
    tcp::resolver resolver(impl.ioc);
    const auto deadline = Clock::now() + timeout;
    asio::co_spawn(impl.ioc, open(o, resolver, conn->ws, headers), [&o](std::exception_ptr e) {
        if (e && o.failure.empty()) o.failure = "upgrade failed";
        o.done = true;
    });
    const auto outcome = impl.drive(o.done, deadline, [&] {
        resolver.cancel();
        conn->closeTransport();
    });
    if (outcome == EventLoop::Impl::Outcome::Stopped) {
        return unexpected(WsOpenError{WsOpenError::Stage::Handshake, "cancelled"});
    }
    if (outcome == EventLoop::Impl::Outcome::TimedOut) {
        conn->closeTransport();
        return unexpected(WsOpenError{WsOpenError::Stage::Handshake,
                                      "WebSocket open timed out after " + std::to_string(timeout.count()) + " ms"});
    }
    if (!o.failure.empty()) {
        conn->closeTransport();
        return unexpected(WsOpenError{WsOpenError::Stage::Handshake, o.failure});
    }
    return std::shared_ptr<Connection>(std::move(conn));
}

bool isEndOfStream(const beast::error_code& ec) {
    return ec == asio::error::eof || ec == beast::http::error::end_of_stream || ec == asio::ssl::error::stream_truncated;
}

}  // namespace

struct WebSocketClient::Impl {
    EventLoop& loop;
    std::shared_ptr<Connection> conn;

    // Closes the transport and runs the loop until no handler of ours is left.
    void finish() {
        conn->closeTransport();
        auto& ioc = loop.impl().ioc;
        ioc.restart();
        while (conn->reading || (!conn->writeDone && !conn->outgoing.empty())) {
            ioc.run_one();
            if (ioc.stopped()) ioc.restart();
        }
    }
};

Expected<std::unique_ptr<WebSocketClient>, WsOpenError> WebSocketClient::connect(EventLoop& loop, std::string_view urlText,
                                                                                const std::vector<HttpHeader>& headers,
                                                                                std::chrono::milliseconds timeout) {
    std::string error;
    const auto url = Url::parse(urlText, &error);
    if (!url) return unexpected(WsOpenError{WsOpenError::Stage::Url, "invalid URL: " + error});
    if (url->scheme != "ws" && url->scheme != "wss") {
        return unexpected(WsOpenError{WsOpenError::Stage::Url, "not a ws or wss URL: scheme " + url->scheme});
    }
    if (!url->secure() && !url->isLoopback()) {
        return unexpected(WsOpenError{WsOpenError::Stage::Url,
                                      "plain ws is allowed only to a loopback address; use wss for " + url->host});
    }
    for (const HttpHeader& header : headers) {
        if (!detail::headerIsSafe(header.name, header.value)) {
            return unexpected(WsOpenError{WsOpenError::Stage::Handshake, "header " + header.name + " contains a control byte"});
        }
    }
    if (loop.stopped()) return unexpected(WsOpenError{WsOpenError::Stage::Handshake, "cancelled"});

    auto& ioc = loop.impl().ioc;
    Expected<std::shared_ptr<Connection>, WsOpenError> opened = unexpected(WsOpenError{});
    if (url->secure()) {
        auto tls = detail::makeTls(error);
        if (!tls) return unexpected(WsOpenError{WsOpenError::Stage::Tls, error});
        // The context must outlive the stream: keep it in the deleter's capture.
        auto conn = std::shared_ptr<TlsConnection>(new TlsConnection(ioc, tls->context),
                                                   [tls](TlsConnection* c) { delete c; });
        if (!detail::prepareTlsSession(conn->ws.next_layer().native_handle(), *url, error)) {
            return unexpected(WsOpenError{WsOpenError::Stage::Tls, error});
        }
        opened = openOn(loop, conn, *url, headers, timeout);
    } else {
        opened = openOn(loop, std::make_shared<PlainConnection>(ioc), *url, headers, timeout);
    }
    if (!opened) return unexpected(std::move(opened).error());
    auto impl = std::make_unique<Impl>(Impl{loop, std::move(*opened)});
    return std::unique_ptr<WebSocketClient>(new WebSocketClient(std::move(impl)));
}

WebSocketClient::WebSocketClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebSocketClient::~WebSocketClient() {
    impl_->finish();
}

Expected<Done, std::string> WebSocketClient::sendText(std::string_view text) {
    Connection& conn = *impl_->conn;
    if (conn.ended) return unexpected(std::string("the socket is closed"));
    auto& loopImpl = impl_->loop.impl();
    conn.outgoing.assign(text);
    conn.startWrite();
    const auto deadline = Clock::now() + kSendTimeout;
    const auto outcome = loopImpl.drive(conn.writeDone, deadline, [&] { conn.closeTransport(); });
    conn.outgoing.clear();
    if (outcome == EventLoop::Impl::Outcome::Stopped) return unexpected(std::string("cancelled"));
    if (outcome == EventLoop::Impl::Outcome::TimedOut) return unexpected(std::string("send timed out"));
    if (conn.writeError) return unexpected("send failed: " + conn.writeError.message());
    return Done{};
}

WsReceived WebSocketClient::receive(Clock::time_point deadline) {
    Connection& conn = *impl_->conn;
    if (conn.ended) return *conn.ended;
    auto& loopImpl = impl_->loop.impl();
    if (!conn.reading && !conn.readDone) conn.startRead();
    loopImpl.ioc.restart();
    while (!conn.readDone) {
        if (loopImpl.wakeRequested.exchange(false)) return {WsReceived::Kind::Woken, {}};
        if (loopImpl.stopRequested.load()) {
            impl_->finish();
            conn.ended = WsReceived{WsReceived::Kind::Error, "cancelled"};
            return *conn.ended;
        }
        if (Clock::now() >= deadline) return {WsReceived::Kind::Deadline, {}};
        loopImpl.ioc.run_one_until(deadline);
        if (loopImpl.ioc.stopped()) loopImpl.ioc.restart();
    }
    conn.readDone = false;
    if (conn.readError == websocket::error::closed) {
        conn.ended = WsReceived{WsReceived::Kind::Closed, conn.closeDetails()};
        return *conn.ended;
    }
    if (isEndOfStream(conn.readError)) {
        conn.ended = WsReceived{WsReceived::Kind::Ended, "end of stream"};
        return *conn.ended;
    }
    if (conn.readError) {
        conn.ended = WsReceived{WsReceived::Kind::Error, conn.readError.message()};
        return *conn.ended;
    }
    WsReceived received{conn.readBinary ? WsReceived::Kind::Binary : WsReceived::Kind::Text,
                        beast::buffers_to_string(conn.buffer.data())};
    conn.buffer.consume(conn.buffer.size());
    return received;
}

void WebSocketClient::close() {
    Connection& conn = *impl_->conn;
    if (conn.ended) return;
    auto& loopImpl = impl_->loop.impl();
    if (!loopImpl.stopRequested.load()) {
        conn.startClose();
        loopImpl.drive(conn.closeDone, Clock::now() + kCloseTimeout, [&] { conn.closeTransport(); });
    }
    impl_->finish();
    conn.ended = WsReceived{WsReceived::Kind::Closed, "closed by us"};
}

}  // namespace veltrane::net
