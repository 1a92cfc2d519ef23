#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <cstdint>

namespace veltrane {

// The FIX settings of broker.json's FIX block; missing keys keep these defaults.
struct FixSessionConfig {
    // The heartbeat timers run at 1 and 1.5 times HeartBtInt: 0 would spin them, and
    // beyond an hour the milliseconds overflow.
    static constexpr int kMinHeartBtIntSecs = 1;
    static constexpr int kMaxHeartBtIntSecs = 3600;

    QString host = QStringLiteral("127.0.0.1");
    uint16_t port = 9876;
    QByteArray senderCompId = "VELTRANE";
    QByteArray targetCompId = "BROKER";
    int heartBtIntSecs = 30;
    QString username;
    QString password;
    QString sequenceFile;
    int reconnectInitialBackoffSecs = 1;
    int reconnectMaxBackoffSecs = 60;
    int circuitFailures = 3;
    int circuitWindowSecs = 300;
    bool useTls = false;
    QString tlsCaFile;
    QString tlsPeerName;
    int orderAckTimeoutSecs = 10;
    bool reconcileOnLogon = false;
    int reconcileTimeoutSecs = 20;
    QString brokerAccount;
    QString positionsClearingDate;

    // A host and a port; nothing else is looked at (the host is not trimmed).
    bool isUsable() const { return !host.isEmpty() && port != 0; }
    bool hasUsableHeartbeat() const
    {
        return heartBtIntSecs >= kMinHeartBtIntSecs && heartBtIntSecs <= kMaxHeartBtIntSecs;
    }
};

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::FixSessionConfig)
