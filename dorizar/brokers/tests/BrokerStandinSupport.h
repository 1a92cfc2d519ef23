// The gateway stand-in and the test CA that the engine-backed session tests share.
#pragma once

#include "GatewayStandin.h"
#include "TestCa.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace veltrane::broker_test {

// A TLS stand-in whose certificate the engine's clients trust.
inline std::unique_ptr<testing::GatewayStandin> startStandin()
{
    return std::make_unique<testing::GatewayStandin>(
        testing::GatewayStandin::Options{true, testing::sharedTestCa().serverCert, testing::sharedTestCa().serverKey});
}

// A loopback port where nothing listens.
inline quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Starts an engine-backed session's client and waits for the start's end, which comes off
// the GUI thread; true when it connected. The engine bounds the start itself.
template <typename Session>
bool connectAndWait(Session& session, int timeoutMs = 40000)
{
    if (!session.connectToBroker())
        return false;
    if (!session.isConnecting())
        return true;
    QSignalSpy finished(&session, &Session::connectFinished);
    if (!finished.wait(timeoutMs) || finished.isEmpty())
        return false;
    return finished.first().first().toBool();
}

} // namespace veltrane::broker_test
