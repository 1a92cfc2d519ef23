#pragma once

#include "fix/FixSessionConfig.h"
#include "fix/FixWire.h"
#include "fix/StoredNumberFile.h"
#include "services/StateFileWriter.h"
#include "services/TraderText.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSslError;
class QSslSocket;
class QTimer;

namespace veltrane {


// What an execution report says beyond the order's figures: the broker's id of the
// report, by which a booked fill is known again when it is sent a second time, and the
// instrument, by which a fill of an order no longer held in memory is booked.
struct FixExecutionFacts {
    QByteArray execId; // 17; empty when the broker left it out
    QString symbol;    // 55
    char side = 0;     // 54; 0 when absent or not one character
};

// The terminal's FIX 4.4 initiator: one connection over TCP or verified TLS, the
// outbound MsgSeqNum kept in a file across restarts, heartbeats, the un-acked order
// ledger, reconnects behind a circuit breaker, and the broker-book check after logon.
// GUI thread only.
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
        // The outbound sequence store cannot be read back or written.
        SequenceStoreFailure = 13,
        // A fill the session handed over could not be booked: the book is in doubt.
        FillNotBooked = 14,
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

    // How a finished check reads; derived from a report, never stored.
    enum ReconcileVerdict : uint8_t { NotVerified = 0, Differences = 1, VerifiedClean = 2 };

    // The word the log uses for a verdict.
    static const char* verdictLogWord(ReconcileVerdict verdict)
    {
        switch (verdict) {
        case Differences: return "differences";
        case VerifiedClean: return "verified-clean";
        case NotVerified: break;
        }
        return "NOT-VERIFIED";
    }

    // What one broker-book check found.
    struct ReconcileReport {
        bool ordersAvail = false;
        bool posAvail = false;
        TraderText ordersReason;
        TraderText posReason;
        bool ordersSetupReason = false;
        bool posSetupReason = false;
        bool ordersCompared = false;
        bool posCompared = false;
        QList<BrokerWorkingOrder> brokerOrders;
        QList<BrokerPosition> brokerPositions;
        QList<BrokerWorkingOrder> brokerOnly;
        QList<LocalWorkingOrder> localOnly;
        QList<BrokerPosition> posMismatch;
        QList<QByteArray> unackedSeen;
        QList<QByteArray> unackedUnknown;

        bool hasDifferences() const
        {
            return !brokerOnly.isEmpty() || !localOnly.isEmpty() || !posMismatch.isEmpty()
                   || !unackedUnknown.isEmpty();
        }

        // Clean only when both legs arrived complete and both were compared: an
        // empty diff of a leg nobody compared proves nothing.
        bool isVerifiedClean() const
        {
            return ordersAvail && posAvail && ordersCompared && posCompared && !hasDifferences();
        }

        // A difference wins even when one leg was not verified.
        ReconcileVerdict verdict() const
        {
            if (hasDifferences())
                return Differences;
            return isVerifiedClean() ? VerifiedClean : NotVerified;
        }
    };

    using LocalOrdersProvider = std::function<QList<LocalWorkingOrder>()>;
    using LocalPositionsProvider = std::function<QList<LocalPosition>()>;

    // Copies the settings, restores the outbound MsgSeqNum, builds the socket (none
    // when TLS was asked for and cannot be had) and the timers. Opens no connection.
    explicit FixSession(FixSessionConfig config, QObject* parent = nullptr);
    // Aborts the link without a Logout and writes the sequence store.
    ~FixSession() override;
    // What the destructor does, now: the link aborted without a Logout, every timer
    // stopped and both sequence stores written. A session that is replaced is shut down
    // before its successor reads the stores; it writes nothing after this.
    void shutDown();

    // ==== connection, outbound messages, ledger, heartbeats, reconnection: public ====
    // One entry of the un-acked order ledger.
    struct UnackedOrder {
        QByteArray clOrdId;
        uint64_t msgSeqNum = 0;
        int64_t sentAtMs = 0;
        bool overdueAlarmed = false;
        bool carriedAcrossDisconnect = false;
    };

    // The most the ledger watches; the oldest entry goes first.
    static constexpr int kMaxUnackedOrders = 512;
    // Bytes held waiting for a frame's end; a peer that never completes a frame
    // past this is dropped.
    static constexpr qsizetype kMaxInboundBuffer = 1024 * 1024;
    // Time allowed for the TCP (and TLS) connect before the attempt counts as failed.
    static constexpr int kConnectTimeoutMs = 10000;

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
        case SequenceStoreFailure:
        case FillNotBooked:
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

    void setWorkingOrdersProvider(LocalOrdersProvider provider) { workingOrdersProvider = std::move(provider); }
    void setPositionsProvider(LocalPositionsProvider provider) { positionsProvider = std::move(provider); }
    // Aliases of the two setters under the shell's names for them.
    void setLocalOrdersProvider(LocalOrdersProvider provider) { setWorkingOrdersProvider(std::move(provider)); }
    void setLocalPositionsProvider(LocalPositionsProvider provider) { setPositionsProvider(std::move(provider)); }

    // What the providers give right now; empty without a provider.
    QList<LocalWorkingOrder> localWorkingOrders() const
    {
        return workingOrdersProvider ? workingOrdersProvider() : QList<LocalWorkingOrder>{};
    }
    QList<LocalPosition> localPositions() const
    {
        return positionsProvider ? positionsProvider() : QList<LocalPosition>{};
    }

    // Opens the connection; does nothing while one is being made or is up.
    void connectToBroker();
    // How often connectToBroker was called (from outside or by a reconnect).
    int connectAttempts() const { return connectAttempts_; }

    // Sends an engine-encoded order frame under the session's own MsgSeqNum and
    // watches it for an answer. False when it was refused or did not reach the
    // socket; nothing is ever queued for later.
    bool sendOrderFrame(const QByteArray& frame, const QByteArray& clOrdId);
    // The order frame sendOrderFrame last wrote, as it went out; empty before the first.
    const QByteArray& lastOrderFrame() const { return lastOrderFrame_; }

    // The clock of the ledger, the ack watchdog and the circuit breaker, in ms since
    // the epoch; tests pin it.
    void setNowMsSource(std::function<int64_t()> source) { nowMsSource = std::move(source); }
    // The stores' write itself, on the writer thread: empty when it landed, else the reason;
    // unset, the stored-number file is put in place and synced. Set before the first write;
    // tests hold or fail it.
    using StoreCommit = std::function<QString(const QString& path, uint64_t value)>;
    void setStoreCommit(StoreCommit commit) { storeCommit = std::move(commit); }
    // Waits until both sequence stores hold the newest numbers handed over, and those the
    // frames a landing let through handed on, reporting failed writes first. A read of a
    // store after this sees what the session meant.
    void flushSequenceStores();
    // A receiver of executionReport that books the fill later takes a hold on the inbound
    // mark: the stored mark stays at the fill's own number until the hold is released, so
    // a kill before then has the broker send it again. 0 outside a fill report, or when
    // another receiver holds it already.
    uint64_t holdInboundMark();
    // The held fill is booked: its fillSettled is told and the mark may move past it.
    void releaseInboundMark(uint64_t hold);
    // Fills whose booking has not ended yet.
    int heldFillCount() const { return int(heldFills.size()); }

    // ==== inbound framing, sequence gate, execution reports: public ====
    // The socket's bytes enter here; tests and benchmarks feed it directly.
    void receiveInboundBytes(QByteArrayView bytes);

    // ==== broker-book check after logon: public ====

    // The terminal could not book a fill of an execution report this session handed it,
    // while the session's inbound mark moves past the report: raises FillNotBooked.
    void alarmFillNotBooked(const TraderText& customerText, const QString& detail);

    // ==== built-in self-test: public ====
    // Runs every check of framing, the inbound gate, the ledger, refusals while down and
    // the broker-book check on sessions that are never connected; true when none failed.
    // The report (summary line, then one line per check) goes to `report` when given.
    static bool runSeqReframeSelfTest(QString* report);

signals:
    void stateChanged(veltrane::FixSession::State state);
    void executionReport(const QByteArray& clOrdId, const QByteArray& origClOrdId, char execType, char ordStatus,
                         double cumQty, double avgPx, double lastPx, double lastQty, bool hasCommission,
                         double commission, const veltrane::FixExecutionFacts& facts);
    void brokerRejected(const QByteArray& clOrdId, const QString& reasonText);
    void sessionAlarm(veltrane::FixSession::Alarm kind, const veltrane::TraderText& customerText);
    void reconciliationCompleted(const veltrane::FixSession::ReconcileReport& report);
    // The broker refused a cancel or a change (35=9): the order itself still stands.
    void cancelRejected(const QByteArray& clOrdId, const QByteArray& origClOrdId, const QString& reasonText);
    // The booking of a fill report ended: right after its report when no receiver held the
    // mark, else once the hold is released. The mark moves past it after this.
    void fillSettled(const QByteArray& clOrdId, const QByteArray& execId);

private:
    // ==== connection, outbound messages, ledger, heartbeats, reconnection: private ====
    FixSessionConfig config_;
    QAbstractSocket* socket = nullptr;
    QSslSocket* tlsSocket = nullptr;
    bool tlsHandshakeDone = false;
    bool plaintextWarningGiven = false;
    QTimer* heartbeatTimer = nullptr;
    QTimer* heartbeatWatchdogTimer = nullptr;
    QTimer* reconnectTimer = nullptr;
    QTimer* logoutTimer = nullptr;
    QTimer* resendDeadlineTimer = nullptr;
    QTimer* ackWatchdogTimer = nullptr;
    QTimer* reconcileDeadlineTimer = nullptr;
    State state_ = OffLine;
    uint64_t nextOutboundSeqNum = 1;
    QByteArray inboundBuffer;
    uint64_t inboundExpectedSeqNum = 0;
    bool gapOpen = false;
    uint64_t resendFrom = 0;
    uint64_t gapHighWater = 0;
    int resendAttempts = 0;
    uint64_t resumeMark = 0;
    QList<UnackedOrder> unackedOrders;
    QByteArray lastOrderFrame_;
    int reconnectBackoffSecs = 1;
    std::vector<int64_t> connectFailureTimesMs;
    QByteArray outstandingTestReqId;
    int testRequestCounter = 0;
    QSet<QByteArray> seenExecIds;
    std::deque<QByteArray> execIdOrder;
    LocalOrdersProvider workingOrdersProvider;
    LocalPositionsProvider positionsProvider;

    // Beyond the table: the connect time-out, the store's health and the clock.
    QTimer* connectTimeoutTimer = nullptr;
    // TCP reached the connected state in this attempt: a disconnected signal will follow.
    bool linkUp = false;
    // Damaged or missing: the session refuses to log on until the file is put right.
    bool sequenceStoreDamaged = false;
    bool sequenceStoreMissing = false;
    bool sequenceStoreWriteFailing = false;
    std::function<int64_t()> nowMsSource;
    int connectAttempts_ = 0;
    bool isShutDown = false;

    int64_t nowMs() const;
    void restoreSequence();
    // Hands nextOutboundSeqNum to the store writer, which puts it in place (temp file,
    // rename) and waits for the disk; a message that took a number goes out once the store
    // holds the one after it, so a killed terminal never sends a number twice and the GUI
    // thread never waits for the file. False when the store is not ours to write. A failed
    // write is logged and alarmed before the message goes out.
    bool persistSequence();
    // Messages built under a number whose store is still on its way, each with the value the
    // store must reach first, oldest first; sent as the store lands, dropped with the link.
    QList<std::pair<uint64_t, QByteArray>> framesAwaitingStore;
    uint64_t outboundNeeded = 0;
    uint64_t outboundLandedUpTo = 0;
    bool writeFrameNow(const QByteArray& frame);
    void sendFramesStored(uint64_t upTo);
    // The session was given up while its Logout waited for its store: the link ends once it is out.
    bool abortWhenStored = false;
    // Both stores reach the disk through one writer thread, the newest number per file
    // first in line; anything that reads a store waits for it first.
    std::unique_ptr<StateFileWriter> storeWriter;
    StoreCommit storeCommit;
    QMap<uint64_t, uint64_t> outboundInWrite; // serial -> number, until its outcome
    QMap<uint64_t, uint64_t> inboundInWrite;
    // The write's serial.
    uint64_t handOverStoredNumber(const QString& path, uint64_t value);
    void ensureStoreWriter();
    void onStoreWritten(const StateFileWriter::Outcome& outcome);
    void reportStoreFailure(const QString& path, uint64_t value, const QString& error);
    // True while either sequence store is damaged or lost: the broken one is read again on a
    // worker, and the connect goes ahead from there once it is put right, or raises the
    // alarm and stays offline.
    bool refuseForBrokenStore();
    bool storeReadInFlight = false;
    void raiseBrokenStoreAlarms();
    // The rest of connectToBroker, once the stores are sound.
    void openConnection();
    void applyStoredSequence(const StoredNumber& stored);
    void applyStoredInbound(const StoredNumber& stored);
    // Both stores are read on a worker as the session is set up. What needs what they hold
    // (a connect, a number handed to a store, a frame, a wait for the stores) takes the reads
    // first: a connect once they are told, the rest at once, waiting for the worker only
    // where it has not ended yet (a quit or a test straight after the set-up).
    std::shared_future<std::pair<StoredNumber, StoredNumber>> storeReadsAtSetUp;
    bool storeReadsApplied = false;
    bool connectWhenStoresRead = false;
    void readStoresAtSetUp();
    void applyStoreReadsAtSetUp();
    void connectOverSoundStores();
    // Returns the MsgSeqNum for the next message and stores the one after it first.
    uint64_t takeOutboundSeqNum();
    // True only when every byte of the frame was handed to the socket.
    bool writeFrame(const QByteArray& frame);
    void setState(State s);
    void raiseAlarm(Alarm kind, const TraderText& customerText, const QString& detail);

    bool sendLogon();
    bool sendHeartbeat(const QByteArray& testReqId);
    bool sendTestRequest();
    bool sendLogout(const QByteArray& text);
    void sendPlainHeartbeat();

    void recordUnackedOrder(const QByteArray& clOrdId, uint64_t msgSeqNum);
    void clearUnackedOrder(const QByteArray& clOrdId, const QByteArray& origClOrdId);

    void recordConnectFailure();
    void scheduleReconnect();
    // The end of a lost link or a failed attempt: count a failure, then schedule a
    // reconnect or open the circuit.
    void reconnectOrOpenCircuit();

    bool setUpSocket();
    void createTimers();
    void onLinkUp();
    void onTlsEncrypted();
    void onTlsErrors(const QList<QSslError>& errors);
    void onConnectTimeout();

    friend struct FixSessionConnectProbe;
    friend struct FixSessionOutboundProbe;

private Q_SLOTS:
    // onSocketReadyRead and onResendDeadline are defined with the inbound handling.
    void onSocketConnected();
    void onSocketReadyRead();
    void onSocketDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void onHeartbeatTick();
    void onHeartbeatWatchdog();
    void onReconnectTick();
    void onLogoutTimeout();
    void onResendDeadline();
    void onAckWatchdogTick();

private:

    // ==== inbound framing, sequence gate, execution reports: private ====
    static constexpr int kMaxResendAttempts = 3;
    static constexpr qsizetype kExecIdWindow = 8192;

    void cutInboundFrames();
    void handleInboundFrame(const QByteArray& frame);
    void dispatchInbound(const FixFields& message, QByteArrayView msgType);
    // What follows a frame's admission: its handler, the mark, a gap the resume left.
    void finishInboundFrame(const FixFields& message, QByteArrayView msgType, bool firstOfConnection);
    void handleLogonAck(const FixFields& message);
    void handleHeartbeat(const FixFields& message);
    void handlePeerLogout();

    bool admitInboundSequence(const FixFields& message);
    void beginGapRecovery(uint64_t expected, uint64_t seen);
    void endGapRecovery();
    void sendResendRequest(uint64_t beginSeqNo);
    void handleSequenceReset(const FixFields& message);
    void answerResendRequest(const FixFields& message);
    void dropSession(QByteArrayView reason);
    // The inbound mark, kept beside the outbound store so a restart can still ask for
    // what the broker sent while we were away: the number of the first message not yet
    // handled. It is written at least every kInboundMarkEvery messages, around every
    // fill, at the first message of a connection, at a drop and at the end.
    static constexpr int kInboundMarkEvery = 8;
    QString inboundSequenceFile() const;
    uint64_t currentInboundMark() const;
    void persistInboundExpectation();
    // The serial of the write handed over, 0 when none was.
    uint64_t storeInboundMark(uint64_t mark);
    // A new install's first mark is on disk before the Logon answer is handled: that frame,
    // and every frame after it, waits for the writer to tell that the mark landed.
    uint64_t firstMarkInWrite = 0; // its serial; 0 when none is awaited
    QList<QByteArray> framesAwaitingFirstMark; // the first of the connection first
    void handleFramesAwaitingFirstMark();
    void restoreInboundExpectation();
    // Around a fill: the stored mark is not past it while it is booked, and past it after.
    void markBeforeFill(const FixFields& message);
    void markAfterFill();
    // A fill report being booked: the one in hand while its report is told, then those
    // whose receivers hold the mark.
    struct HeldFill {
        uint64_t hold = 0;
        uint64_t seq = 0;
        QByteArray clOrdId;
        QByteArray execId;
    };
    std::optional<HeldFill> fillInHand;
    QList<HeldFill> heldFills;
    uint64_t nextFillHold = 1;
    // The mark no further than the first fill still being booked.
    uint64_t markBeforeHeldFills(uint64_t mark) const;

    void handleExecutionReport(const FixFields& message);
    void handleSessionReject(const FixFields& message);
    void handleBusinessReject(const FixFields& message);
    void handleOrderCancelReject(const FixFields& message);
    bool rememberExecId(const QByteArray& execId);

    // Set by the gate when a new connection resumed above the mark: the missing range
    // is asked for once the Logon answer has been handled.
    uint64_t pendingResumeGapFrom = 0;
    uint64_t pendingResumeGapSeen = 0;
    uint64_t storedInboundMark = 0;
    int inboundSinceMarkStored = 0;
    bool inboundStoreDamaged = false;
    bool inboundStoreMissing = false;
    bool inboundStoreWriteFailing = false;

    friend struct FixSessionInboundProbe;

    // ==== broker-book check after logon: private ====
    // Limits of one pass: rows per leg and order-status reports taken in.
    static constexpr int kReconcileMaxRows = 4096;
    static constexpr int kReconcileMaxOrderReports = 4096;
    static constexpr int kReconcileMinDeadlineSecs = 5;

    // Called after the Logon answer turned the session Online, when reconcileOnLogon is set.
    void startReconciliation();
    void sendOrderMassStatusRequest();
    void sendRequestForPositions();
    // Every ExecutionReport with ExecType "I", and during a pass every one carrying
    // the pass's MassStatusReqID (584).
    void handleOrderStatusReport(const FixFields& message);
    void handleRequestForPositionsAck(const FixFields& message); // 35=AO
    void handlePositionReport(const FixFields& message);         // 35=AP
    // Closes one leg; the first outcome of a leg stands. Never finishes the pass.
    void markReconcileLegUnavailable(bool ordersLeg, const TraderText& reason, bool setupReason);
    void finishReconciliationIfBothLegsDone();
    void finishReconciliation(bool timedOut);
    // The disconnect handling calls this: a running pass ends with both legs unavailable.
    void abortReconciliationOnDisconnect();
    void completeOrdersLeg();
    void completePositionsLeg();
    void resetReconcilePass();
    void reportUncomparedLegs(const ReconcileReport& report, bool timedOut);
    void reportDifferences(const ReconcileReport& report);

    bool reconcileActive = false;
    int reconcilePassNo = 0;
    QByteArray massStatusReqId;
    QByteArray posReqId;
    bool ordersLegDone = false;
    bool posLegDone = false;
    ReconcileReport pendingReport;
    QList<BrokerWorkingOrder> snapshotOrders;
    QList<BrokerPosition> snapshotPositions;
    QSet<QByteArray> snapshotKnownIds;
    int declaredOrderReports = -1;
    int orderReportsReceived = 0;
    int declaredPositionReports = -1;
    int positionReportsReceived = 0;
    QByteArray clearingDateInUse;
    bool setupNoticeGiven = false;
    // The UTC date the clearing-date check compares with; tests pin it.
    std::function<QDate()> reconcileTodayUtc;

    friend struct FixSessionReconcileProbe;

private Q_SLOTS:
    void onReconcileDeadline();

private:
};

} // namespace veltrane

// Travels by value through queued connections.
Q_DECLARE_METATYPE(veltrane::FixSession::ReconcileReport)
Q_DECLARE_METATYPE(veltrane::FixExecutionFacts)
