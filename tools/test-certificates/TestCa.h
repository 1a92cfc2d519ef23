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

// One CA per test process, made on first use in a fresh folder under the temp folder,
// with SSL_CERT_FILE pointed at it so the engine's clients trust it. Throws
// std::runtime_error when it cannot be made.
const TestCaFiles& sharedTestCa();

}  // namespace veltrane::testing
