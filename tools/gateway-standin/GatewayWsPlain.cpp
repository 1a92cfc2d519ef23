/*
 * Runs a WebSocket session over a plain TCP stream by handing the upgrade request to runSession.
 * The extern declaration keeps this source from instantiating the write loop a second time.
 */
#include "GatewayWsSession.h"

namespace veltrane::testing::gateway {

// The session's writing is instantiated in GatewayWsPlainWrite.cpp.
extern template asio::awaitable<void> WsSession<beast::tcp_stream>::writeLoop(std::shared_ptr<WsSession<beast::tcp_stream>>);

asio::awaitable<void> runWebSocket(State* state, beast::tcp_stream stream, http::request<http::string_body> upgrade,
                                   bool answerPings, std::shared_ptr<std::function<void()>> closer) {
    co_await runSession(state, std::move(stream), std::move(upgrade), answerPings, closer);
}

}  // namespace veltrane::testing::gateway
