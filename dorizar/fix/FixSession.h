#pragma once

#include "fix/FixSessionConfig.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

namespace veltrane {

// The FIX session as the shell wires it: its states, alarms and signals, the
// providers of the local book, and the records of the broker-book check. The wire
// protocol is not here yet: a session made here never leaves OffLine by itself.
class FixSession : public QObject {
    Q_OBJECT
public:
    enum State : uint8_t { OffLine = 0, Connecting = 1, LoggingIn = 2, Online = 3, LoggingOut = 4,
                           Reconnecting = 5, CircuitOpen = 6 };
    Q_ENUM(State)

    enum Alarm : uint8_t {
        InboundGapDetected = 0,
        InboundGapFilledBlind = 1,
        InboundGapUnrecovered = 2,
        InboundSequenceIntegrity = 3,
        OrderAckOverdue = 4,
        OrderInFlightAtDisconnect = 5,
        OrderRefusedSessionDown = 6,
        CancelRefusedOrderStillLive = 7,
        TlsUnavailable = 8,
        TlsRefused = 9,
        CredentialsOverPlaintext = 10,
        ReconcileUnavailable = 11,
        ReconcileMismatch = 12,
    };
    Q_ENUM(Alarm)

    // A working order as the terminal knows it.
    struct LocalWorkingOrder {
        QByteArray clOrdId;
        QString symbol;
        double quantity = 0.0;
    };

    // A position as the terminal knows it.
    struct LocalPosition {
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
        // Something was found to differ, whether or not both legs were compared.
        bool hasDifferences() const
        {
            return !brokerOnly.isEmpty() || !localOnly.isEmpty() || !posMismatch.isEmpty()
                   || !unackedUnknown.isEmpty();
        }

        bool isVerifiedClean() const
        {
            return ordersAvail && posAvail && ordersCompared && posCompared && brokerOnly.isEmpty()
                   && localOnly.isEmpty() && posMismatch.isEmpty() && unackedUnknown.isEmpty();
        }
    };

    using LocalOrdersProvider = std::function<QList<LocalWorkingOrder>()>;
    using LocalPositionsProvider = std::function<QList<LocalPosition>()>;

    explicit FixSession(FixSessionConfig config, QObject* parent = nullptr)
        : QObject(parent), config_(std::move(config))
    {
    }

    const FixSessionConfig& config() const { return config_; }
    State state() const { return state_; }

    // The critical kinds put orders or the book in doubt; the user must see them.
    static bool isCriticalAlarm(Alarm alarm)
    {
        switch (alarm) {
        case InboundGapUnrecovered:
        case InboundSequenceIntegrity:
        case OrderInFlightAtDisconnect:
        case CancelRefusedOrderStillLive:
        case TlsUnavailable:
        case TlsRefused:
        case ReconcileMismatch:
            return true;
        default:
            return false;
        }
    }

    static QString stateName(State state)
    {
        switch (state) {
        case OffLine: return QStringLiteral("OffLine");
        case Connecting: return QStringLiteral("Connecting");
        case LoggingIn: return QStringLiteral("LoggingIn");
        case Online: return QStringLiteral("Online");
        case LoggingOut: return QStringLiteral("LoggingOut");
        case Reconnecting: return QStringLiteral("Reconnecting");
        case CircuitOpen: return QStringLiteral("CircuitOpen");
        }
        return QStringLiteral("Unknown");
    }

    // The line the main window shows for a state.
    static QString stateText(State state)
    {
        switch (state) {
        case OffLine: return QStringLiteral("Broker session offline");
        case Connecting: return QStringLiteral("Broker session connecting");
        case LoggingIn: return QStringLiteral("Broker session authenticating");
        case Online: return QStringLiteral("Broker session online");
        case LoggingOut: return QStringLiteral("Broker session disconnecting");
        case Reconnecting: return QStringLiteral("Broker session reconnecting");
        case CircuitOpen: return QStringLiteral("Broker session offline, retry shortly");
        }
        return QStringLiteral("Broker session offline");
    }

    void setWorkingOrdersProvider(LocalOrdersProvider provider) { ordersProvider_ = std::move(provider); }
    void setPositionsProvider(LocalPositionsProvider provider) { positionsProvider_ = std::move(provider); }
    // Aliases of the two setters under the shell's names for them.
    void setLocalOrdersProvider(LocalOrdersProvider provider) { setWorkingOrdersProvider(std::move(provider)); }
    void setLocalPositionsProvider(LocalPositionsProvider provider) { setPositionsProvider(std::move(provider)); }

    // What the providers give right now; empty without a provider.
    QList<LocalWorkingOrder> localWorkingOrders() const { return ordersProvider_ ? ordersProvider_() : QList<LocalWorkingOrder>{}; }
    QList<LocalPosition> localPositions() const { return positionsProvider_ ? positionsProvider_() : QList<LocalPosition>{}; }

    // Starts the logon. Without the wire protocol the session stays OffLine.
    void connectToBroker() { ++connectAttempts_; }
    int connectAttempts() const { return connectAttempts_; }

signals:
    void stateChanged(veltrane::FixSession::State state);
    void executionReport(const QByteArray& clOrdId, char execType, char ordStatus, double cumQty, double avgPx,
                         double lastPx, double lastQty, bool hasCommission, double commission);
    void brokerRejected(const QByteArray& clOrdId, const QString& reasonText);
    void sessionAlarm(veltrane::FixSession::Alarm kind, const QString& customerText);
    void reconciliationCompleted(const veltrane::FixSession::ReconcileReport& report);

private:
    FixSessionConfig config_;
    State state_ = OffLine;
    LocalOrdersProvider ordersProvider_;
    LocalPositionsProvider positionsProvider_;
    int connectAttempts_ = 0;
};

} // namespace veltrane
