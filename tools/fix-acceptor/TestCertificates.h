#pragma once

#include <QString>

namespace veltrane::testing {

// PEM files of a throw-away test CA and three server certificates, made in one folder.
struct TestCertificateFiles {
    QString caCert;
    QString goodCert;       // signed by the CA, SAN IP 127.0.0.1
    QString goodKey;
    QString wrongNameCert;  // signed by the CA, SAN DNS wrong-host.invalid only
    QString wrongNameKey;
    QString selfSignedCert; // SAN IP 127.0.0.1, signed by itself
    QString selfSignedKey;
};

// Writes the files into folder; false (and a reason in error) when OpenSSL refused.
bool makeTestCertificates(const QString& folder, TestCertificateFiles& files, QString& error);

} // namespace veltrane::testing
