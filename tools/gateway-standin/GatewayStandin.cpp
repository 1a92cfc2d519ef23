#include "GatewayStandin.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace veltrane::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using asio::use_awaitable;

namespace {

enum class OutKind { Text, Binary, Ping, Close, Drop, Raw };

struct Outgoing {
    OutKind kind;
    std::string payload;
    std::shared_ptr<std::promise<bool>> done;
};

// A WebSocket the test can write to; lives on the stand-in's thread.
struct WsPeer {
    virtual ~WsPeer() = default;
    virtual bool isOpen() const = 0;
    virtual void enqueue(Outgoing out) = 0;
};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

}  // namespace

struct GatewayStandin::State {
    Options options;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<std::pair<std::string, std::string>, Handler> routes;
    std::vector<Request> requests;
    std::optional<WebSocketOptions> webSockets;
    std::optional<Request> lastUpgrade;
    int webSocketConnections = 0;
    std::vector<std::string> received;
    GatewayStandin::TextAnswer textAnswer;
    int pongs = 0;
    int pings = 0;

    // The stand-in's thread only.
    std::vector<std::weak_ptr<std::function<void()>>> closers;
    std::vector<std::weak_ptr<WsPeer>> peers;
    bool stopping = false;

    std::optional<ssl::context> tls;
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    uint16_t port = 0;
    std::thread thread;

    void record(Request request) {
        {
            std::lock_guard lock(mutex);
            requests.push_back(std::move(request));
        }
        changed.notify_all();
    }

    std::shared_ptr<std::function<void()>> addCloser(std::function<void()> close) {
        auto closer = std::make_shared<std::function<void()>>(std::move(close));
        closers.push_back(closer);
        return closer;
    }

    std::shared_ptr<WsPeer> newestOpenPeer() const {
        for (auto it = peers.rbegin(); it != peers.rend(); ++it)
            if (auto peer = it->lock(); peer && peer->isOpen()) return peer;
        return nullptr;
    }

    bool sendToPeer(OutKind kind, std::string payload) {
        auto done = std::make_shared<std::promise<bool>>();
        std::future<bool> result = done->get_future();
        asio::post(ioc, [this, kind, payload = std::move(payload), done]() mutable {
            if (stopping) return done->set_value(false);
            auto peer = newestOpenPeer();
            if (!peer) return done->set_value(false);
            peer->enqueue(Outgoing{kind, std::move(payload), done});
        });
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return false;
        return result.get();
    }
};

namespace {

using State = GatewayStandin::State;

template <class Stream>
class WsSession : public WsPeer, public std::enable_shared_from_this<WsSession<Stream>> {
public:
    WsSession(State* state, Stream&& stream) : state_(state), ws_(std::move(stream)), idle_(ws_.get_executor()) {}

    bool isOpen() const override { return open_; }

    void enqueue(Outgoing out) override {
        queue_.push_back(std::move(out));
        if (writing_) return;
        writing_ = true;
        asio::co_spawn(ws_.get_executor(), writeLoop(this->shared_from_this()), asio::detached);
    }

    void drop() {
        open_ = false;
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).socket().close(ignored);
        idle_.cancel();
    }

    static asio::awaitable<void> run(std::shared_ptr<WsSession> self, http::request<http::string_body> upgrade,
                                     bool answerPings) {
        State* state = self->state_;
        self->ws_.control_callback([state](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::close) return;
            {
                std::lock_guard lock(state->mutex);
                ++(kind == websocket::frame_type::pong ? state->pongs : state->pings);
            }
            state->changed.notify_all();
        });
        try {
            co_await self->ws_.async_accept(upgrade, use_awaitable);
        } catch (const std::exception&) {
            self->open_ = false;
            co_return;
        }
        {
            std::lock_guard lock(state->mutex);
            ++state->webSocketConnections;
        }
        state->changed.notify_all();
        state->peers.push_back(self);
        try {
            // Without reading, no ping is ever answered (and nothing is recorded).
            if (!answerPings) {
                self->idle_.expires_at(asio::steady_timer::time_point::max());
                co_await self->idle_.async_wait(use_awaitable);
            }
            while (true) {
                beast::flat_buffer buffer;
                co_await self->ws_.async_read(buffer, use_awaitable);
                if (!self->ws_.got_text()) continue;
                std::string text = beast::buffers_to_string(buffer.data());
                GatewayStandin::TextAnswer answer;
                {
                    std::lock_guard lock(state->mutex);
                    state->received.push_back(text);
                    answer = state->textAnswer;
                }
                state->changed.notify_all();
                if (!answer) continue;
                for (std::string& reply : answer(text)) self->enqueue(Outgoing{OutKind::Text, std::move(reply), nullptr});
            }
        } catch (const std::exception&) {
        }
        self->open_ = false;
    }

private:
    static asio::awaitable<void> writeLoop(std::shared_ptr<WsSession> self) {
        while (!self->queue_.empty()) {
            Outgoing out = std::move(self->queue_.front());
            self->queue_.pop_front();
            bool ok = self->open_;
            try {
                if (ok) {
                    switch (out.kind) {
                    case OutKind::Text:
                        self->ws_.text(true);
                        co_await self->ws_.async_write(asio::buffer(out.payload), use_awaitable);
                        break;
                    case OutKind::Binary:
                        self->ws_.binary(true);
                        co_await self->ws_.async_write(asio::buffer(out.payload), use_awaitable);
                        break;
                    case OutKind::Ping:
                        co_await self->ws_.async_ping(websocket::ping_data(out.payload.substr(0, 125)), use_awaitable);
                        break;
                    case OutKind::Close:
                        // The close handshake ends only when the client answers,
                        // which it may do only after this call returned.
                        out.done->set_value(true);
                        out.done.reset();
                        co_await self->ws_.async_close(websocket::close_code::normal, use_awaitable);
                        self->open_ = false;
                        break;
                    case OutKind::Drop:
                        self->drop();
                        break;
                    case OutKind::Raw:
                        co_await asio::async_write(self->ws_.next_layer(), asio::buffer(out.payload), use_awaitable);
                        break;
                    }
                }
            } catch (const std::exception&) {
                ok = false;
            }
            if (out.done) out.done->set_value(ok);
        }
        self->writing_ = false;
    }

    State* state_;
    websocket::stream<Stream> ws_;
    asio::steady_timer idle_;
    std::deque<Outgoing> queue_;
    bool writing_ = false;
    bool open_ = true;
};

GatewayStandin::Request toRequest(const http::request<http::string_body>& message) {
    GatewayStandin::Request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    const auto mark = request.target.find('?');
    request.path = request.target.substr(0, mark);
    if (mark != std::string::npos) request.query = request.target.substr(mark + 1);
    for (const auto& field : message) {
        std::string name = lower(std::string(field.name_string()));
        auto [it, fresh] = request.headers.emplace(name, std::string(field.value()));
        if (!fresh) it->second += ", " + std::string(field.value());
    }
    request.body = message.body();
    return request;
}

template <class Stream>
asio::awaitable<void> writeTruncated(Stream& stream, const GatewayStandin::Reply& reply) {
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                       std::string(http::obsolete_reason(http::status(reply.status))) + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    head += reply.body.substr(0, reply.body.size() / 2);
    co_await asio::async_write(stream, asio::buffer(head), use_awaitable);
}

GatewayStandin::Reply answer(State* state, const GatewayStandin::Request& request) {
    GatewayStandin::Handler handler;
    {
        std::lock_guard lock(state->mutex);
        auto it = state->routes.find({request.method, request.path});
        if (it != state->routes.end()) handler = it->second;
    }
    if (!handler) return {404, "no route"};
    try {
        return handler(request);
    } catch (const std::exception& e) {
        return {500, std::string("stand-in handler threw: ") + e.what()};
    }
}

template <class Stream>
asio::awaitable<void> serve(State* state, Stream stream) {
    asio::steady_timer timer(stream.get_executor());
    auto closer = state->addCloser([&stream, &timer] {
        beast::error_code ignored;
        beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(stream).socket().close(ignored);
        timer.cancel();
    });
    if constexpr (!std::is_same_v<Stream, beast::tcp_stream>)
        co_await stream.async_handshake(ssl::stream_base::server, use_awaitable);

    beast::flat_buffer buffer;
    while (true) {
        http::request<http::string_body> message;
        co_await http::async_read(stream, buffer, message, use_awaitable);
        GatewayStandin::Request request = toRequest(message);

        if (websocket::is_upgrade(message)) {
            std::optional<GatewayStandin::WebSocketOptions> options;
            {
                std::lock_guard lock(state->mutex);
                if (state->webSockets && state->webSockets->path == request.path) {
                    options = state->webSockets;
                    state->lastUpgrade = request;
                }
            }
            state->record(request);
            if (options && options->refuseStatus == 0) {
                auto session = std::make_shared<WsSession<Stream>>(state, std::move(stream));
                *closer = [weak = std::weak_ptr<WsSession<Stream>>(session)] {
                    if (auto s = weak.lock()) s->drop();
                };
                co_await WsSession<Stream>::run(session, std::move(message), options->answerPings);
                co_return;
            }
            const unsigned status = options ? options->refuseStatus : 404;
            http::response<http::string_body> refusal{http::status(status), message.version()};
            refusal.body() = options ? "refused" : "no route";
            refusal.keep_alive(false);
            refusal.prepare_payload();
            co_await http::async_write(stream, refusal, use_awaitable);
            co_return;
        }

        state->record(request);
        const GatewayStandin::Reply reply = answer(state, request);
        if (reply.hang) {
            timer.expires_at(asio::steady_timer::time_point::max());
            co_await timer.async_wait(use_awaitable);
            co_return;
        }
        if (reply.delay.count() > 0) {
            timer.expires_after(reply.delay);
            co_await timer.async_wait(use_awaitable);
        }
        if (reply.truncateBody) {
            co_await writeTruncated(stream, reply);
            co_return;
        }
        http::response<http::string_body> response{http::status(reply.status), message.version()};
        for (const auto& [name, value] : reply.headers) response.insert(name, value);
        response.body() = reply.body;
        response.keep_alive(message.keep_alive());
        response.prepare_payload();
        co_await http::async_write(stream, response, use_awaitable);
        if (!response.keep_alive()) co_return;
    }
}

template <class Stream>
asio::awaitable<void> serveGuarded(State* state, Stream stream) {
    try {
        co_await serve(state, std::move(stream));
    } catch (const std::exception&) {
        // The peer went away or the stand-in is stopping.
    }
}

asio::awaitable<void> acceptLoop(State* state) {
    while (true) {
        tcp::socket socket = co_await state->acceptor.async_accept(use_awaitable);
        if (state->tls) {
            using TlsStream = beast::ssl_stream<beast::tcp_stream>;
            asio::co_spawn(state->ioc, serveGuarded(state, TlsStream(std::move(socket), *state->tls)), asio::detached);
        } else {
            asio::co_spawn(state->ioc, serveGuarded(state, beast::tcp_stream(std::move(socket))), asio::detached);
        }
    }
}

}  // namespace

GatewayStandin::GatewayStandin(Options options) : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.options = std::move(options);
    if (s.options.tls) {
        s.tls.emplace(ssl::context::tls_server);
        s.tls->use_certificate_chain_file(s.options.certFile);
        s.tls->use_private_key_file(s.options.keyFile, ssl::context::pem);
    }
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    s.acceptor.open(endpoint.protocol());
    s.acceptor.set_option(tcp::acceptor::reuse_address(true));
    s.acceptor.bind(endpoint);
    s.acceptor.listen();
    s.port = s.acceptor.local_endpoint().port();
    asio::co_spawn(s.ioc, [&s]() -> asio::awaitable<void> {
        try {
            co_await acceptLoop(&s);
        } catch (const std::exception&) {
        }
    }, asio::detached);
    s.thread = std::thread([&s] { s.ioc.run(); });
}

GatewayStandin::~GatewayStandin() {
    State& s = *state_;
    // Every socket and timer is closed, then the loop is stopped outright: a
    // connection caught between accept and registration (a TLS handshake, say)
    // would otherwise keep it running and the join would never return. What is
    // left pending is destroyed with the io_context.
    asio::post(s.ioc, [&s] {
        s.stopping = true;
        beast::error_code ignored;
        s.acceptor.close(ignored);
        for (auto& weak : s.closers)
            if (auto closer = weak.lock()) (*closer)();
        s.closers.clear();
        s.ioc.stop();
    });
    s.thread.join();
}

uint16_t GatewayStandin::port() const { return state_->port; }

std::string GatewayStandin::origin() const {
    return std::string(state_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(state_->port);
}

void GatewayStandin::route(std::string method, std::string path, Handler handler) {
    std::lock_guard lock(state_->mutex);
    state_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

void GatewayStandin::route(std::string method, std::string path, Reply reply) {
    route(std::move(method), std::move(path), Handler([reply](const Request&) { return reply; }));
}

std::vector<GatewayStandin::Request> GatewayStandin::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::size_t GatewayStandin::countOf(std::string_view path) const {
    std::lock_guard lock(state_->mutex);
    return std::size_t(std::count_if(state_->requests.begin(), state_->requests.end(),
                                     [path](const Request& r) { return r.path == path; }));
}

bool GatewayStandin::waitForRequests(std::string_view path, std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] {
        return std::size_t(std::count_if(state_->requests.begin(), state_->requests.end(),
                                         [path](const Request& r) { return r.path == path; })) >= count;
    });
}

void GatewayStandin::acceptWebSockets(WebSocketOptions options) {
    std::lock_guard lock(state_->mutex);
    state_->webSockets = std::move(options);
}

std::optional<GatewayStandin::Request> GatewayStandin::lastUpgrade() const {
    std::lock_guard lock(state_->mutex);
    return state_->lastUpgrade;
}

int GatewayStandin::webSocketConnections() const {
    std::lock_guard lock(state_->mutex);
    return state_->webSocketConnections;
}

std::vector<std::string> GatewayStandin::received() const {
    std::lock_guard lock(state_->mutex);
    return state_->received;
}

bool GatewayStandin::waitForText(std::string_view text, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] {
        return std::find(state_->received.begin(), state_->received.end(), text) != state_->received.end();
    });
}

void GatewayStandin::answerTexts(TextAnswer answer) {
    std::lock_guard lock(state_->mutex);
    state_->textAnswer = std::move(answer);
}

bool GatewayStandin::sendText(std::string text) { return state_->sendToPeer(OutKind::Text, std::move(text)); }
bool GatewayStandin::sendBinary(std::string bytes) { return state_->sendToPeer(OutKind::Binary, std::move(bytes)); }
bool GatewayStandin::sendPing(std::string payload) { return state_->sendToPeer(OutKind::Ping, std::move(payload)); }
bool GatewayStandin::closeSocket() { return state_->sendToPeer(OutKind::Close, {}); }
bool GatewayStandin::dropSocket() { return state_->sendToPeer(OutKind::Drop, {}); }
bool GatewayStandin::sendRaw(std::string bytes) { return state_->sendToPeer(OutKind::Raw, std::move(bytes)); }

int GatewayStandin::pongsReceived() const {
    std::lock_guard lock(state_->mutex);
    return state_->pongs;
}

int GatewayStandin::pingsReceived() const {
    std::lock_guard lock(state_->mutex);
    return state_->pings;
}

}  // namespace veltrane::testing
