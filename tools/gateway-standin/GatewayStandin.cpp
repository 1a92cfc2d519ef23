/*
 * Runs a scripted HTTP and WebSocket server on a loopback port, with its own thread for the event
 * loop. Tests set routes and WebSocket behaviour from their thread, while connection coroutines on
 * the loop thread look them up and record what came in. Both sides meet in the shared State, whose
 * mutex guards the scripts and records and whose condition variable serves the waiting calls. The
 * constructor returns with the port already listening; the destructor stops the loop and joins the
 * thread before the State is released.
 */
#include "GatewayState.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/status.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace veltrane::testing {

namespace gateway {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 may be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

}  // namespace

// Copies everything out of the message, so the result stays valid when the message is moved into a
// WebSocket session. A target of "/a?x=1" gives path "/a" and query "x=1"; without a '?' the path
// is the whole target and the query stays empty.
GatewayStandin::Request toRequest(const http::request<http::string_body>& message) {
    GatewayStandin::Request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    const auto mark = request.target.find('?');
    request.path = request.target.substr(0, mark);
    if (mark != std::string::npos) request.query = request.target.substr(mark + 1);
    for (const auto& field : message) {
        std::string name = lower(std::string(field.name_string()));
        // Header names are stored in lower case, so lookups must use lower case. Repeated headers
        // are joined in order of arrival: "a" and then "b" become "a, b".
        auto [it, fresh] = request.headers.emplace(name, std::string(field.value()));
        if (!fresh) it->second += ", " + std::string(field.value());
    }
    request.body = message.body();
    return request;
}

// The handler is copied under the lock and called after its release, so it may itself call route()
// or requests() without deadlock. It runs on the loop thread, so a slow handler holds up every
// connection. An exception becomes a 500 carrying its text.
GatewayStandin::Reply answer(State* state, const GatewayStandin::Request& request) {
    GatewayStandin::Handler handler;
    {
        std::lock_guard lock(state->mutex);
        // Method and path must match exactly; the query plays no part in the choice.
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

}  // namespace gateway

using namespace gateway;

namespace {

using asio::use_awaitable;

// Has no exit of its own: closing the acceptor makes async_accept throw, and the coroutine started
// in the constructor catches that.
asio::awaitable<void> acceptLoop(State* state) {
    while (true) {
        tcp::socket socket = co_await state->acceptor.async_accept(use_awaitable);
        if (state->tls)
            spawnTlsConnection(state, std::move(socket));
        else
            spawnPlainConnection(state, std::move(socket));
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
    // Started last, when the accept coroutine is already queued; run() returns at once if there is
    // no work.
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

// Setting the same method and path again replaces the handler for later requests; one already
// copied by answer() still runs.
void GatewayStandin::route(std::string method, std::string path, Handler handler) {
    std::lock_guard lock(state_->mutex);
    state_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

void GatewayStandin::route(std::string method, std::string path, Reply reply) {
    route(std::move(method), std::move(path), Handler([reply](const Request&) { return reply; }));
}

// Returns a copy, since the loop thread may go on adding to the list.
std::vector<GatewayStandin::Request> GatewayStandin::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

// Compares the path without its query and counts requests of every method.
std::size_t GatewayStandin::countOf(std::string_view path) const {
    std::lock_guard lock(state_->mutex);
    return std::size_t(std::count_if(state_->requests.begin(), state_->requests.end(),
                                     [path](const Request& r) { return r.path == path; }));
}

// Counts requests since the start, not since the call: with two already recorded, waiting for 2
// returns at once and waiting for 3 needs one more. Returns false if the timeout passes first.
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

// Needs a received text equal to the whole argument, not merely containing it; one that came
// before the call counts.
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

// These six calls differ only in the kind handed to sendToPeer, and its result is returned
// unchanged. Close and Drop carry no payload.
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
