/*
 * Opens a WebSocket over TLS: makes a TLS context, builds the stream on it, prepares the session
 * for the URL, then hands over to openOn. Failures before that point carry the stage Tls, a failed
 * handshake the stage Handshake.
 */
#include "Tls.h"
#include "WsConnectionOf.h"

namespace veltrane::net::detail {

WsOpened openTlsWsConnection(EventLoop& loop, const Url& url, const std::vector<HttpHeader>& headers,
                             std::chrono::milliseconds timeout) {
    using TlsConnection = ConnectionOf<TlsWs>;
    std::string error;
    auto tls = makeTls(error);
    if (!tls) return unexpected(WsOpenError{WsOpenError::Stage::Tls, error});
    // The context must outlive the stream: keep it in the deleter's capture.
    auto conn = std::shared_ptr<TlsConnection>(new TlsConnection(loop.impl().ioc, tls->context),
                                               [tls](TlsConnection* c) { delete c; });
    // Has to precede openOn, which performs the handshake on this session.
    if (!prepareTlsSession(conn->ws.next_layer().native_handle(), url, error)) {
        return unexpected(WsOpenError{WsOpenError::Stage::Tls, error});
    }
    return openOn(loop, conn, url, headers, timeout);
}

}  // namespace veltrane::net::detail
