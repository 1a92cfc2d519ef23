#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace veltrane {

// The FIX session. So far only the records of the broker-book check live here.
class FixSession {
public:
    // A working order as the terminal knows it.
    struct LocalWorkingOrder {
        QByteArray clOrdId;
        QString symbol;
        double quantity = 0.0;
    };

    // One working order out of the broker's order-status snapshot.
    struct BrokerWorkingOrder {
        QByteArray clOrdId;
        QByteArray origClOrdId;
        QByteArray orderId;
        QString symbol;
        char side = 0;
        bool hasOrderQty = false;
        double orderQty = 0.0;
        bool hasLeavesQty = false;
        double leavesQty = 0.0;
        bool hasPrice = false;
        double price = 0.0;
    };

    // One position out of the broker's position reports.
    struct BrokerPosition {
        QString symbol;
        double netQty = 0.0;
        bool hasSettlPrice = false;
        double settlPrice = 0.0;
    };

    // What one broker-book check found.
    struct ReconcileReport {
        bool ordersAvail = false;
        bool posAvail = false;
        bool ordersCompared = false;
        bool posCompared = false;
        QList<BrokerWorkingOrder> brokerOnly;
        QList<LocalWorkingOrder> localOnly;
        QList<BrokerPosition> posMismatch;
        QList<QByteArray> unackedUnknown;

        // Clean only when both legs arrived complete, both were compared, and
        // nothing differed; a default report is therefore not clean.
        bool isVerifiedClean() const
        {
            return ordersAvail && posAvail && ordersCompared && posCompared && brokerOnly.isEmpty()
                   && localOnly.isEmpty() && posMismatch.isEmpty() && unackedUnknown.isEmpty();
        }
    };
};

} // namespace veltrane
