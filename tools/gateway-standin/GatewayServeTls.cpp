/*
 * Instantiates the serving coroutine for TLS connections; the state's TLS context must exist,
 * which acceptLoop checks.
 */
#include "GatewayServe.h"

namespace veltrane::testing::gateway {

void spawnTlsConnection(State* state, tcp::socket socket) {
    using TlsStream = beast::ssl_stream<beast::tcp_stream>;
    asio::co_spawn(state->ioc, serveGuarded(state, TlsStream(std::move(socket), *state->tls)), asio::detached);
}

}  // namespace veltrane::testing::gateway
