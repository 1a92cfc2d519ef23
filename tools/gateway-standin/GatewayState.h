// The stand-in's state, shared by its front (GatewayStandin.cpp) and the two sources that
// serve its connections, one per stream type (GatewayServePlain.cpp, GatewayServeTls.cpp):
// each instantiates Beast's HTTP and WebSocket templates for its own stream alone.
#pragma once

#include "GatewayStandin.h"

#include <utility>  // Asio's awaitable needs std::exchange declared first

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace veltrane::testing {

namespace gateway {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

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

}  // namespace gateway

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
    std::vector<std::weak_ptr<gateway::WsPeer>> peers;
    bool stopping = false;

    std::optional<boost::asio::ssl::context> tls;
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor acceptor{ioc};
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

    std::shared_ptr<gateway::WsPeer> newestOpenPeer() const {
        for (auto it = peers.rbegin(); it != peers.rend(); ++it)
            if (auto peer = it->lock(); peer && peer->isOpen()) return peer;
        return nullptr;
    }

    bool sendToPeer(gateway::OutKind kind, std::string payload) {
        auto done = std::make_shared<std::promise<bool>>();
        std::future<bool> result = done->get_future();
        boost::asio::post(ioc, [this, kind, payload = std::move(payload), done]() mutable {
            if (stopping) return done->set_value(false);
            auto peer = newestOpenPeer();
            if (!peer) return done->set_value(false);
            peer->enqueue(gateway::Outgoing{kind, std::move(payload), done});
        });
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return false;
        return result.get();
    }
};

namespace gateway {

using State = GatewayStandin::State;

GatewayStandin::Request toRequest(const http::request<http::string_body>& message);
GatewayStandin::Reply answer(State* state, const GatewayStandin::Request& request);

// Serves one accepted connection on the stand-in's thread until it ends or the stand-in stops.
void spawnPlainConnection(State* state, tcp::socket socket);
void spawnTlsConnection(State* state, tcp::socket socket);

}  // namespace gateway
}  // namespace veltrane::testing
