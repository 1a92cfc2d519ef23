// A loopback FIX peer for the benchmarks that need a session Online: it answers the
// first Logon and swallows everything after it, so only the terminal's side is timed.
#pragma once

#include "fix/FixSession.h"
#include "fix/FixWire.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace veltrane::bench {

class LogonPeer : public QTcpServer {
public:
    LogonPeer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* client = nextPendingConnection();
            connect(client, &QTcpSocket::readyRead, client, [this, client] {
                const QByteArray bytes = client->readAll();
                if (answered || !bytes.contains("\x01" "35=A\x01"))
                    return;
                answered = true;
                client->write(buildFixFrame("A", {{49, "BROKER"}, {56, "VELTRANE"}, {34, "1"}, {52, fixSendingTime()},
                                                  {98, "0"}, {108, "30"}}));
            });
        });
    }

    // Session settings aimed at this peer, the sequence store in `folder`. The ledger
    // is off: it would overflow with this many orders.
    FixSessionConfig sessionConfig(const QTemporaryDir& folder) const
    {
        FixSessionConfig config;
        config.port = serverPort();
        config.sequenceFile = folder.filePath(QStringLiteral("broker_seq.dat"));
        config.orderAckTimeoutSecs = 0;
        return config;
    }

    bool answered = false;
};

// Where the stores go: on disk every order waits for an fsync, in memory (/dev/shm,
// when there is one) only the code is timed.
inline std::unique_ptr<QTemporaryDir> storeFolder(bool inMemory)
{
    if (inMemory && QDir(QStringLiteral("/dev/shm")).exists())
        return std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/veltrane-bench-XXXXXX"));
    return std::make_unique<QTemporaryDir>();
}

inline const char* storeLabel(bool inMemory) { return inMemory ? "stores in memory" : "stores on disk"; }

// Spins the event loop until `done` holds or five seconds passed.
inline bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace veltrane::bench
