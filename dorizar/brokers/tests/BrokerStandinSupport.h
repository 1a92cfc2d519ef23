// The gateway stand-in and the test CA that the engine-backed session tests share.
#pragma once

#include "GatewayStandin.h"
#include "TestCa.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace veltrane::broker_test {

// Made once per run; the engine reads SSL_CERT_FILE when its first client starts.
inline const testing::TestCaFiles& testCa()
{
    static const testing::TestCaFiles files = [] {
        static QTemporaryDir folder;
        testing::TestCaFiles made;
        std::string error;
        if (!folder.isValid() || !testing::makeTestCa(folder.path().toStdString(), made, error))
            throw std::runtime_error("test CA: " + error);
        return made;
    }();
    return files;
}

inline std::unique_ptr<testing::GatewayStandin> startStandin()
{
    ::setenv("SSL_CERT_FILE", testCa().caCert.c_str(), 1);
    return std::make_unique<testing::GatewayStandin>(
        testing::GatewayStandin::Options{true, testCa().serverCert, testCa().serverKey});
}

// A loopback port where nothing listens.
inline quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace veltrane::broker_test
