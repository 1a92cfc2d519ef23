/*
 * Instantiates the read, write and close code for TLS sockets.
 */
#include "WsConnectionIo.h"

namespace veltrane::net::detail {

template struct ConnectionOf<TlsWs>;

}  // namespace veltrane::net::detail
