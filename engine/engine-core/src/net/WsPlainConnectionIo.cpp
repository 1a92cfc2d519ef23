/*
 * Instantiates the read, write and close code for plain sockets.
 */
#include "WsConnectionIo.h"

namespace veltrane::net::detail {

template struct ConnectionOf<PlainWs>;

}  // namespace veltrane::net::detail
