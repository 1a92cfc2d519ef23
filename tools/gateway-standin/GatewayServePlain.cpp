/*
 * Instantiates the serving coroutine for unencrypted connections and starts it detached on the
 * loop.
 */
#include "GatewayServe.h"

namespace veltrane::testing::gateway {

void spawnPlainConnection(State* state, tcp::socket socket) {
    asio::co_spawn(state->ioc, serveGuarded(state, beast::tcp_stream(std::move(socket))), asio::detached);
}

}  // namespace veltrane::testing::gateway
