/*
 * Opens an unencrypted WebSocket by building a TCP-backed stream on the loop's io context and
 * leaving the rest to openOn.
 */
#include "WsConnectionOf.h"

namespace veltrane::net::detail {

WsOpened openPlainWsConnection(EventLoop& loop, const Url& url, const std::vector<HttpHeader>& headers,
                               std::chrono::milliseconds timeout) {
    using PlainConnection = ConnectionOf<PlainWs>;
    return openOn(loop, std::make_shared<PlainConnection>(loop.impl().ioc), url, headers, timeout);
}

}  // namespace veltrane::net::detail
