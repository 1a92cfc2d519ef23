/*
 * Instantiates the session's write loop for TLS streams, used by GatewayWsTls.cpp.
 */
#include "GatewayWsSession.h"

namespace veltrane::testing::gateway {

template asio::awaitable<void> WsSession<TlsStream>::writeLoop(std::shared_ptr<WsSession<TlsStream>>);

}  // namespace veltrane::testing::gateway
