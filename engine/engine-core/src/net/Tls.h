// TLS set-up shared by the HTTP and WebSocket clients: peer verification
// always on, trust from the system store (SSL_CERT_FILE/SSL_CERT_DIR honoured).
#pragma once

#include "veltrane/core/net/Http.h"

#include <utility>

#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <string>

namespace veltrane::net {

struct HttpClient::Tls {
    boost::asio::ssl::context context{boost::asio::ssl::context::tls_client};
};

namespace detail {

// Null with `error` set when the context cannot be built.
std::shared_ptr<HttpClient::Tls> makeTls(std::string& error);

// Server name indication (names only) and the host check that makes a
// certificate for another host fail the handshake.
bool prepareTlsSession(SSL* ssl, const Url& url, std::string& error);

}  // namespace detail
}  // namespace veltrane::net
