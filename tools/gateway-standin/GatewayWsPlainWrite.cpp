/*
 * Instantiates the session's write loop for plain TCP, which GatewayWsPlain.cpp links against.
 */
#include "GatewayWsSession.h"

namespace veltrane::testing::gateway {

template asio::awaitable<void> WsSession<beast::tcp_stream>::writeLoop(std::shared_ptr<WsSession<beast::tcp_stream>>);

}  // namespace veltrane::testing::gateway
