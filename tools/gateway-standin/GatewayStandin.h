// A scriptable HTTPS + WSS server on 127.0.0.1 (port chosen by the system) that
// stands in for broker gateways and REST APIs in tests. Runs on a thread of
// its own; every member is safe to call from the test's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrane::testing {

class GatewayStandin {
public:
    struct Options {
        bool tls = true;         // false: plain http/ws
        std::string certFile;    // PEM, required with tls
        std::string keyFile;
    };

    struct Request {
        std::string method;
        std::string target;  // path and query as sent
        std::string path;    // target before "?"
        std::string query;   // after "?", without it
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body{};
        bool hasHeader(std::string_view lowerName) const { return headers.count(std::string(lowerName)) != 0; }
    };

    // Members default to {} so that a test may write Reply{status, body, ...} and stop anywhere.
    struct Reply {
        unsigned status = 200;
        std::string body{};
        std::vector<std::pair<std::string, std::string>> headers{};  // e.g. {"Set-Cookie", "x=1; Path=/"}
        std::chrono::milliseconds delay{0};  // before the head is sent
        bool hang = false;                   // never answer (until the client gives up or the stand-in stops)
        bool truncateBody = false;           // declare the body's length, send half, close

        static Reply with(unsigned status, std::string body) {
            Reply reply;
            reply.status = status;
            reply.body = std::move(body);
            return reply;
        }
        static Reply hung() {
            Reply reply;
            reply.hang = true;
            return reply;
        }
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit GatewayStandin(Options options);
    ~GatewayStandin();
    GatewayStandin(const GatewayStandin&) = delete;
    GatewayStandin& operator=(const GatewayStandin&) = delete;

    uint16_t port() const;
    // "https://127.0.0.1:P" (or http://); add "/v1/api" and the like yourself.
    std::string origin() const;

    // Exact path match on method and path; a later route replaces an earlier one.
    // Unrouted requests get 404 with body "no route".
    void route(std::string method, std::string path, Handler handler);
    void route(std::string method, std::string path, Reply reply);

    std::vector<Request> requests() const;
    std::size_t countOf(std::string_view path) const;
    // Waits until `count` requests for `path` arrived; false on time-out.
    bool waitForRequests(std::string_view path, std::size_t count, std::chrono::milliseconds timeout) const;

    // WebSocket upgrades on `path`. `refuseStatus` != 0 answers the upgrade
    // with that status (e.g. 403) instead of 101.
    struct WebSocketOptions {
        std::string path = "/v1/api/ws";
        unsigned refuseStatus = 0;
        bool answerPings = true;  // false: the socket is never read (no pong, nothing recorded)
    };
    void acceptWebSockets(WebSocketOptions options);
    std::optional<Request> lastUpgrade() const;  // headers of the last upgrade request
    int webSocketConnections() const;            // upgrades accepted so far
    std::vector<std::string> received() const;   // text frames from clients, in order
    bool waitForText(std::string_view text, std::chrono::milliseconds timeout) const;
    // To the newest open socket; false when none is open. Returns once written.
    // Not from inside a route handler (those run on the stand-in's thread).
    bool sendText(std::string text);
    bool sendBinary(std::string bytes);
    bool sendPing(std::string payload);
    // Answers on the same socket: each text frame a client sends is handed to
    // `answer` (on the stand-in's thread) and the texts it returns are sent
    // back in order. A protocol stand-in is built on it.
    using TextAnswer = std::function<std::vector<std::string>(const std::string&)>;
    void answerTexts(TextAnswer answer);
    bool closeSocket();         // close frame; true once it is on its way
    bool dropSocket();          // TCP close without a close frame
    // `bytes` as they stand, under the WebSocket framing: a frame head the test built.
    bool sendRaw(std::string bytes);
    int pongsReceived() const;
    int pingsReceived() const;  // pings from clients (answered when answerPings is set)

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace veltrane::testing
