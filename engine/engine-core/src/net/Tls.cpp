/*
 * Builds the TLS context once per client and prepares each session made from it. Verifying the
 * chain is set on the context, while the expected host is set per session, because it changes with
 * the URL.
 */
#include "Tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace veltrane::net::detail {

std::shared_ptr<HttpClient::Tls> makeTls(std::string& error) {
    try {
        auto tls = std::make_shared<HttpClient::Tls>();
        tls->context.set_verify_mode(boost::asio::ssl::verify_peer);
        tls->context.set_default_verify_paths();
        return tls;
    } catch (const std::exception& e) {
        error = std::string("TLS set-up failed: ") + e.what();
        return nullptr;
    }
}

bool prepareTlsSession(SSL* ssl, const Url& url, std::string& error) {
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    // A wildcard must fill a whole label: "*.example.com" can match, "w*.example.com" cannot.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (url.hostIsAddress()) {
        // Addresses are compared with the certificate's IP entries, not its DNS names.
        if (X509_VERIFY_PARAM_set1_ip_asc(param, url.host.c_str()) != 1) {
            error = "TLS set-up failed: cannot check the address " + url.host;
            return false;
        }
        return true;
    }
    // The length 0 tells OpenSSL to measure the NUL-terminated name itself.
    if (SSL_set_tlsext_host_name(ssl, url.host.c_str()) != 1 || X509_VERIFY_PARAM_set1_host(param, url.host.c_str(), 0) != 1) {
        error = "TLS set-up failed: cannot check the host name " + url.host;
        return false;
    }
    return true;
}

}  // namespace veltrane::net::detail
