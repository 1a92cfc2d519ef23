/*
 * Runs a WebSocket session over TLS by moving the encrypted stream and its upgrade request into
 * runSession. The write loop is only declared here, so this source compiles the reading side
 * alone.
 */
#include "GatewayWsSession.h"

namespace veltrane::testing::gateway {

// The session's writing is instantiated in GatewayWsTlsWrite.cpp.
extern template asio::awaitable<void> WsSession<TlsStream>::writeLoop(std::shared_ptr<WsSession<TlsStream>>);

asio::awaitable<void> runWebSocket(State* state, TlsStream stream, http::request<http::string_body> upgrade,
                                   bool answerPings, std::shared_ptr<std::function<void()>> closer) {
    co_await runSession(state, std::move(stream), std::move(upgrade), answerPings, closer);
}

}  // namespace veltrane::testing::gateway
