// A throw-away certificate authority and server certificates for tests that
// speak TLS to a local stand-in. Made with OpenSSL at test time, never stored.
#pragma once

#include <string>

namespace veltrane::testing {

struct TestCaFiles {
    std::string caCert;          // PEM; point SSL_CERT_FILE (engine) or the default QSslConfiguration (Qt) at it
    std::string serverCert;      // signed by the CA; SAN IP 127.0.0.1 and DNS localhost
    std::string serverKey;
    std::string wrongNameCert;   // signed by the CA; SAN DNS wrong-host.invalid only
    std::string wrongNameKey;
    std::string selfSignedCert;  // SAN IP 127.0.0.1, signed by itself
    std::string selfSignedKey;
};

// Writes the files into `folder` (which must exist); false with `error` set
// when OpenSSL refused.
bool makeTestCa(const std::string& folder, TestCaFiles& files, std::string& error);

}  // namespace veltrane::testing
