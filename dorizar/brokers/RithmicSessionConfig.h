// The Rithmic settings of broker.json's "rithmic" block that the order paths read.
#pragma once

#include <QString>

namespace veltrane {

struct RithmicSessionConfig {
    QString account_id;
    QString fcm_id;
    QString ib_id;
    QString default_exchange = QStringLiteral("CME");

    // Orders, modifications and cancels go through Rithmic only with a full identity:
    // the order plant rejects one that names no account, FCM or IB.
    bool hasRoutingIdentity() const
    {
        return !account_id.isEmpty() && !fcm_id.isEmpty() && !ib_id.isEmpty();
    }
};

} // namespace veltrane
