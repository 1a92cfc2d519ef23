/*
 * Sends the session's FIX messages and decides what happens when the link goes quiet or drops. A
 * send takes a sequence number, builds a frame around it and passes it to writeFrame, which writes
 * it at once or parks it until sendFramesStored reports that the store has caught up. Order
 * messages go out only while Online; sent ones enter a ledger that the ack watchdog and the
 * disconnect handler read. A dropped link or a silent broker leads to reconnectOrOpenCircuit,
 * which chooses between a growing backoff delay and a longer circuit wait.
 */
#include "fix/FixSession.h"

#include "fix/FixWire.h"
#include "services/Logger.h"

#include "veltrane/fix.h"

#include <QSslSocket>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <string>
#include <string_view>

namespace veltrane {

namespace {

// Caps the ids named in the disconnect alarm text. With 11 unanswered orders the text names 8 and
// adds "and 3 more", while the alarm's detail string still lists all 11.
constexpr int kLedgerNamesShown = 8;

// %1 touches the word before it because sendOrderFrame fills it with either nothing or " (id)",
// which brings its own space.
constexpr char kCancelRefusedText[] =
    "I did not send that cancel%1 — the broker link is down. YOUR ORDER IS STILL WORKING AT THE BROKER. Nothing is "
    "queued: take it off on the broker's own screen, or try again once the session is online.";
constexpr char kReplaceRefusedText[] =
    "I did not send that change%1 — the broker link is down. THE ORIGINAL ORDER IS UNCHANGED AND STILL WORKING AT "
    "THE BROKER. Nothing is queued: fix it on the broker's own screen, or try again once the session is online.";
constexpr char kOrderRefusedText[] = "I did not send that order%1 — the broker link was still coming up. Nothing is "
                                     "queued; send it again when the session is online.";
constexpr char kAckOverdueText[] = "Order %1 has had no answer from the broker for %2 seconds. I don't know whether "
                                   "it reached the duza — check the broker's own screen before you send it again.";
constexpr char kGapAtDropText[] =
    "The broker link dropped while messages were still missing from it. Anything the broker sent in that window — "
    "fills included — did not reach me. Check your fills and working orders against the broker's own screen.";
constexpr char kInFlightText[] = "The broker link dropped with %1 order(s) unanswered: %2. I cannot tell from here "
                                 "whether they reached the duza. %3";
constexpr char kInFlightMoreText[] = "%1 and %2 more";
constexpr char kInFlightFollowUpReconcile[] =
    "I'll ask the broker as soon as the session is back — check the broker's own screen in the meantime.";
constexpr char kInFlightFollowUpNoReconcile[] = "The broker-book check is switched off, so I will NOT be able to "
                                                "resolve them for you — check the broker's own screen.";

// Runs one engine encoder and copies its buffer out; empty on a non-zero code.
template <typename Encode>
QByteArray runEncoder(Encode encode, int32_t& code)
{
    // The engine hands out the buffer and it goes back through fix_free_buffer on both the failure
    // and the success path.
    uint8_t* out = nullptr;
    size_t length = 0;
    code = encode(&out, &length);
    if (code != 0) {
        fix_free_buffer(out, length);
        return {};
    }
    // This QByteArray constructor makes a deep copy, so the frame stays valid after the engine's
    // buffer is freed on the next line.
    QByteArray frame(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
    fix_free_buffer(out, length);
    return frame;
}

} // namespace

// The counter moves before anything is encoded or written, so a later failure leaves a used number
// behind instead of giving the same number to two messages. Callers take the number first and call
// writeFrame afterwards.
uint64_t FixSession::takeOutboundSeqNum()
{
    const uint64_t taken = nextOutboundSeqNum++;
    persistSequence();
    return taken;
}

// True means the frame was written or parked, not that the broker has it. A parked frame is still
// lost if the link drops before its number is stored. An empty frame, which is what runEncoder
// returns on failure, gives false.
bool FixSession::writeFrame(const QByteArray& frame)
{
    if (frame.isEmpty() || !socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // A session given up sends nothing after its Logout.
    if (abortWhenStored)
        return false;
    // A TLS socket reports ConnectedState as soon as the TCP connection is up, so the state check
    // above does not prove that encryption has started. Writing before the handshake is refused.
    if (socket == tlsSocket && !tlsHandshakeDone) {
        logFormat(LogLevel::Error, "fix_session: refused to write before the encrypted handshake completed");
        return false;
    }
    // In number order, each once the store holds the number after its own.
    if (outboundLandedUpTo < outboundNeeded || !framesAwaitingStore.isEmpty()) {
        // With 41 landed and 42 needed, the frame is parked under 42 and leaves once
        // sendFramesStored(42) runs. A non-empty queue also parks the frame, otherwise a later
        // message could overtake an earlier one.
        framesAwaitingStore.append({outboundNeeded, frame});
        return true;
    }
    return writeFrameNow(frame);
}

// Releases parked frames from the front and stops at the first whose number has not landed. With
// 42, 43 and 45 waiting, upTo 43 sends two frames and leaves the third.
void FixSession::sendFramesStored(uint64_t upTo)
{
    // The mark never moves back, so a late report of a lower number cannot hold up frames already
    // cleared to go.
    outboundLandedUpTo = std::max(outboundLandedUpTo, upTo);
    while (!framesAwaitingStore.isEmpty() && framesAwaitingStore.first().first <= outboundLandedUpTo) {
        // The frame leaves the queue before the link is checked, so a dead link drops it rather
        // than retrying it, and the loop still comes to an end.
        const QByteArray frame = framesAwaitingStore.takeFirst().second;
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            logFormat(LogLevel::Warn, "fix_session: the link went down before a stored message could go out");
            continue;
        }
        writeFrameNow(frame);
    }
    // The close waits for the queue to empty so that a parked Logout is written first. The flush
    // matters because abort discards whatever Qt still holds in its write buffer.
    if (abortWhenStored && framesAwaitingStore.isEmpty()) {
        abortWhenStored = false;
        if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
            socket->flush();
            socket->abort();
        }
    }
}

// Success means Qt accepted the whole frame for sending, not that it has left the machine. An
// error return of -1 fails the same size comparison as a short write.
bool FixSession::writeFrameNow(const QByteArray& frame)
{
    const qint64 written = socket->write(frame);
    if (written != frame.size()) {
        logFormat(LogLevel::Warn, "fix_session: socket took {} of {} bytes: {}", written, frame.size(),
                  socket->errorString().toStdString());
        return false;
    }
    return true;
}

bool FixSession::sendLogon()
{
    const uint64_t seq = takeOutboundSeqNum();
    const QByteArray time = fixSendingTime();
    int32_t code = 0;
    const QByteArray frame = runEncoder(
        [&](uint8_t** out, size_t* length) {
            return fix_encode_logon(config_.senderCompId.constData(), config_.targetCompId.constData(), seq,
                                    time.constData(), config_.heartBtIntSecs, out, length);
        },
        code);
    // The code is checked here so that it can be logged. The other senders rely on writeFrame
    // turning down the empty frame that a failed encode leaves.
    if (code != 0) {
        logFormat(LogLevel::Warn, "fix_session: encode_logon failed code={}", code);
        return false;
    }
    return writeFrame(frame);
}

void FixSession::sendPlainHeartbeat()
{
    const uint64_t seq = takeOutboundSeqNum();
    const QByteArray time = fixSendingTime();
    int32_t code = 0;
    writeFrame(runEncoder(
        [&](uint8_t** out, size_t* length) {
            return fix_encode_heartbeat(config_.senderCompId.constData(), config_.targetCompId.constData(), seq,
                                        time.constData(), out, length);
        },
        code));
}

// Carries the given id back in the heartbeat, which is how FIX ties the reply to the TestRequest
// that asked for it.
bool FixSession::sendHeartbeat(const QByteArray& testReqId)
{
    const uint64_t seq = takeOutboundSeqNum();
    const QByteArray time = fixSendingTime();
    int32_t code = 0;
    return writeFrame(runEncoder(
        [&](uint8_t** out, size_t* length) {
            return fix_encode_heartbeat_with_test_req_id(config_.senderCompId.constData(),
                                                         config_.targetCompId.constData(), seq, time.constData(),
                                                         testReqId.constData(), out, length);
        },
        code));
}

bool FixSession::sendTestRequest()
{
    // Set before encoding because the lambda below reads it. A non-empty value also tells
    // onHeartbeatWatchdog that a request is still unanswered. A counter at 4 gives "tr-5".
    outstandingTestReqId = "tr-" + QByteArray::number(++testRequestCounter);
    const uint64_t seq = takeOutboundSeqNum();
    const QByteArray time = fixSendingTime();
    int32_t code = 0;
    return writeFrame(runEncoder(
        [&](uint8_t** out, size_t* length) {
            return fix_encode_test_request(config_.senderCompId.constData(), config_.targetCompId.constData(), seq,
                                           time.constData(), outstandingTestReqId.constData(), out, length);
        },
        code));
}

// An empty text reaches the encoder as a null pointer rather than as a pointer to an empty string.
bool FixSession::sendLogout(const QByteArray& text)
{
    const uint64_t seq = takeOutboundSeqNum();
    const QByteArray time = fixSendingTime();
    int32_t code = 0;
    return writeFrame(runEncoder(
        [&](uint8_t** out, size_t* length) {
            return fix_encode_logout(config_.senderCompId.constData(), config_.targetCompId.constData(), seq,
                                     time.constData(), text.isEmpty() ? nullptr : text.constData(), out, length);
        },
        code));
}

// Sends a prebuilt order message while Online and refuses it in any other state without keeping
// it. The sequence number is stamped in at this point because the right one is known only when the
// message is about to go.
bool FixSession::sendOrderFrame(const QByteArray& frame, const QByteArray& clOrdId)
{
    // Tested before a sequence number is taken, so an empty frame does not use one up.
    if (frame.isEmpty())
        return false;
    if (state_ == Online) {
        const uint64_t seq = takeOutboundSeqNum();
        const QByteArray stamped = restampMsgSeqNum(frame, seq);
        if (!writeFrame(stamped)) {
            // The number stays consumed; nothing reached the broker, so nothing is watched.
            logFormat(LogLevel::Warn, "fix_session: order clOrdId={} seq={} did not reach the socket", stdView(clOrdId),
                      seq);
            return false;
        }
        // A parked frame counts as sent here, so an order still waiting for its stored number when
        // the link drops is named in the disconnect alarm.
        recordUnackedOrder(clOrdId, seq);
        lastOrderFrame_ = stamped;
        logFormat(LogLevel::Info, "fix_session: sent order clOrdId={} size={} seq={}", stdView(clOrdId), frame.size(),
                  seq);
        return true;
    }

    // MsgType picks the warning. A refused cancel (F) or replace (G) raises an alarm in every
    // state other than Online, because an existing order goes on working at the broker.
    const QByteArray msgType = parseFixFields(frame).value(35);
    // The id rides in its own template so the sentence around it is translated whole.
    const TraderText suffix = clOrdId.isEmpty() ? TraderText::shownAsIs(QString())
                                                  : TraderText{QStringLiteral(" (%1)"),
                                                                 {TraderText::shownAsIs(QString::fromUtf8(clOrdId))}};
    const QString detail = QStringLiteral("MsgType=%1 refused in state %2 (no queue-and-flush)")
                               .arg(QString::fromUtf8(msgType), stateName(state_));
    if (msgType == "F") {
        raiseAlarm(CancelRefusedOrderStillLive, TraderText::phrased(kCancelRefusedText, {suffix}), detail);
    } else if (msgType == "G") {
        raiseAlarm(CancelRefusedOrderStillLive, TraderText::phrased(kReplaceRefusedText, {suffix}), detail);
    } else if (state_ == Connecting || state_ == LoggingIn || state_ == Reconnecting) {
        // Other messages raise an alarm only while the link is coming up. In states such as
        // OffLine or CircuitOpen the false return is the only sign of refusal.
        raiseAlarm(OrderRefusedSessionDown, TraderText::phrased(kOrderRefusedText, {suffix}), detail);
    }
    return false;
}

// Adds a sent order to the ledger of unanswered ones. A timeout of zero or less keeps the ledger
// empty, which silences both the overdue alarm and the in-flight alarm at disconnect.
void FixSession::recordUnackedOrder(const QByteArray& clOrdId, uint64_t msgSeqNum)
{
    if (config_.orderAckTimeoutSecs <= 0)
        return;
    if (clOrdId.isEmpty()) {
        logFormat(LogLevel::Warn, "fix_session: order sent with no ClOrdID — it cannot be named by the ack watchdog");
        return;
    }
    unackedOrders.append(UnackedOrder{clOrdId, msgSeqNum, nowMs(), false, false});
    // When the ledger is full the oldest entry goes first, so the newest order is always watched.
    while (unackedOrders.size() > kMaxUnackedOrders) {
        logFormat(LogLevel::Error, "fix_session: un-acked order ledger overflowed, stopped watching clOrdId={}",
                  stdView(unackedOrders.first().clOrdId));
        unackedOrders.removeFirst();
    }
}

// Stops watching entries that match either id, so one report can clear both a replacement and the
// order it replaced. An empty id matches nothing.
void FixSession::clearUnackedOrder(const QByteArray& clOrdId, const QByteArray& origClOrdId)
{
    // Walking from the end means removeAt shifts only entries that have already been examined.
    for (qsizetype i = unackedOrders.size() - 1; i >= 0; --i) {
        const QByteArray& id = unackedOrders.at(i).clOrdId;
        if ((!clOrdId.isEmpty() && id == clOrdId) || (!origClOrdId.isEmpty() && id == origClOrdId))
            unackedOrders.removeAt(i);
    }
}

// Raises one alarm for each order that has waited too long and leaves it in the ledger, so it is
// still named if the link drops. With a limit of 10 seconds, an order 9999 ms old is skipped and
// one 10000 ms old is reported as 10 seconds.
void FixSession::onAckWatchdogTick()
{
    if (config_.orderAckTimeoutSecs <= 0 || unackedOrders.isEmpty())
        return;
    const int64_t now = nowMs();
    const int64_t limitMs = static_cast<int64_t>(config_.orderAckTimeoutSecs) * 1000;
    for (UnackedOrder& order : unackedOrders) {
        const int64_t ageMs = now - order.sentAtMs;
        if (order.overdueAlarmed || ageMs < limitMs)
            continue;
        order.overdueAlarmed = true;
        const QString id = QString::fromUtf8(order.clOrdId);
        // The final argument places the count in %2, since %1 of this text is the order id.
        raiseAlarm(OrderAckOverdue,
                   TraderText::counted(kAckOverdueText, kAckOverdueText, ageMs / 1000, {TraderText::shownAsIs(id)}, 2),
                   QStringLiteral("no ExecutionReport for ClOrdID=%1 after %2 ms").arg(id, QString::number(ageMs)));
    }
}

void FixSession::onHeartbeatTick()
{
    if (state_ == Online)
        sendPlainHeartbeat();
}

// Works in two steps. The first firing sends a TestRequest and rearms the timer for one heartbeat
// interval; if the id is still outstanding at the next firing, the link is torn down. It also
// covers LoggingIn, where a Logon may go unanswered.
void FixSession::onHeartbeatWatchdog()
{
    if (state_ != Online && state_ != LoggingIn)
        return;
    if (outstandingTestReqId.isEmpty()) {
        sendTestRequest();
        heartbeatWatchdogTimer->start(config_.heartBtIntSecs * 1000);
        return;
    }
    logFormat(LogLevel::Warn, "fix_session: heartbeat watchdog tripped, tearing down");
    outstandingTestReqId.clear();
    if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
        // Aborting an open socket leads to onSocketDisconnected, which handles the reconnect.
        // Carrying on from here as well would record the same failure twice.
        socket->abort();
        return;
    }
    reconnectOrOpenCircuit();
}

void FixSession::onLogoutTimeout()
{
    logFormat(LogLevel::Warn, "fix_session: logout-ack timed out, forcing socket close");
    // With the socket still open, the abort lets onSocketDisconnected turn LoggingOut into
    // OffLine. With nothing left to close, no disconnect would follow, so the state is set
    // directly.
    if (socket && socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
    else
        setState(OffLine);
}

// Clears what belonged to the dead link, raises alarms for what may have been lost, then chooses
// the next state. Order matters: the gap values are read before they are zeroed, and orders are
// marked as carried before a running broker check is aborted, so its final report includes them.
void FixSession::onSocketDisconnected()
{
    linkUp = false;
    // Their numbers stay used; the next link's resend answer gap-fills them.
    if (!framesAwaitingStore.isEmpty())
        logFormat(LogLevel::Warn, "fix_session: {} message(s) waiting for their stored number dropped with the link",
                  framesAwaitingStore.size());
    framesAwaitingStore.clear();
    firstMarkInWrite = 0;
    framesAwaitingFirstMark.clear();
    abortWhenStored = false;
    connectTimeoutTimer->stop();
    heartbeatTimer->stop();
    heartbeatWatchdogTimer->stop();
    resendDeadlineTimer->stop();
    tlsHandshakeDone = false;

    if (gapOpen)
        raiseAlarm(InboundGapUnrecovered, TraderText::phrased(kGapAtDropText),
                   QStringLiteral("link dropped with gap open at seq %1 (high water %2)")
                       .arg(QString::number(resendFrom), QString::number(gapHighWater)));
    // An open gap stores 0 because messages are known to be missing; otherwise the expected number
    // is kept, so 120 stays 120. Both inputs are cleared just below, so this has to come first.
    resumeMark = gapOpen ? 0 : inboundExpectedSeqNum;
    gapOpen = false;
    resendFrom = 0;
    gapHighWater = 0;
    resendAttempts = 0;
    inboundExpectedSeqNum = 0;
    inboundBuffer.clear();
    // The mark survives a restart once the writer lands it; until then the one before it
    // stands, which only asks the broker for more. The next logon's number waits for its own store.
    persistInboundExpectation();

    if (!unackedOrders.isEmpty()) {
        QStringList all;
        for (UnackedOrder& order : unackedOrders) {
            // Tells finishReconciliation that the order was sent on an earlier link, so a later
            // broker snapshot can settle it.
            order.carriedAcrossDisconnect = true;
            all << QString::fromUtf8(order.clOrdId);
        }
        const qsizetype n = all.size();
        const TraderText named = TraderText::shownAsIs(all.mid(0, kLedgerNamesShown).join(QStringLiteral(", ")));
        const TraderText shown =
            n > kLedgerNamesShown ? TraderText::phrased(kInFlightMoreText, {named, TraderText::number(n - kLedgerNamesShown)})
                                  : named;
        const TraderText followUp = TraderText::phrased(config_.reconcileOnLogon ? kInFlightFollowUpReconcile
                                                                                : kInFlightFollowUpNoReconcile);
        raiseAlarm(OrderInFlightAtDisconnect, TraderText::counted(kInFlightText, kInFlightText, n, {shown, followUp}),
                   QStringLiteral("disconnect with %1 un-acked order(s): %2").arg(QString::number(n),
                                                                                  all.join(QLatin1Char(','))));
    }

    if (reconcileActive)
        abortReconciliationOnDisconnect();

    // A drop during logout is the expected ending, so it is not counted as a failure and no
    // reconnect follows.
    if (state_ == LoggingOut) {
        setState(OffLine);
        return;
    }
    logFormat(LogLevel::Warn, "fix_session: socket dropped");
    reconnectOrOpenCircuit();
}

// Times are appended in order, so everything before the first one inside the window is stale and
// is erased in one cut. With a 60 second window and now at 100000 ms, an entry at 39999 goes and
// one at 40000 stays.
void FixSession::recordConnectFailure()
{
    const int64_t now = nowMs();
    connectFailureTimesMs.push_back(now);
    const int64_t windowStart = now - static_cast<int64_t>(config_.circuitWindowSecs) * 1000;
    const auto firstInWindow = std::find_if(connectFailureTimesMs.begin(), connectFailureTimesMs.end(),
                                            [windowStart](int64_t at) { return at >= windowStart; });
    connectFailureTimesMs.erase(connectFailureTimesMs.begin(), firstInWindow);
}

// Waits for the current backoff, then doubles it up to the configured maximum. From 1 with a
// maximum of 30, the delays run 1, 2, 4, 8, 16, 30, 30. The floor of 1 matters because doubling
// zero would never grow.
void FixSession::scheduleReconnect()
{
    setState(Reconnecting);
    const int delaySecs = std::max(reconnectBackoffSecs, 1);
    logFormat(LogLevel::Info, "fix_session: reconnect scheduled in {}s", delaySecs);
    reconnectTimer->start(delaySecs * 1000);
    reconnectBackoffSecs = std::min(2 * delaySecs, config_.reconnectMaxBackoffSecs);
}

// Counts this failure and compares the recent total with the limit. With a limit of 5, the first
// four failures inside the window schedule a normal reconnect and the fifth opens the circuit. The
// drop of an established session counts just like a failed connect.
void FixSession::reconnectOrOpenCircuit()
{
    recordConnectFailure();
    if (static_cast<int64_t>(connectFailureTimesMs.size()) < config_.circuitFailures) {
        scheduleReconnect();
        return;
    }
    setState(CircuitOpen);
    // "Retry shortly" holds: one more round once the failures have left the window.
    const int waitSecs = std::max(config_.circuitWindowSecs, 1);
    logFormat(LogLevel::Warn, "fix_session: circuit open after {} failures — next attempt in {}s",
              connectFailureTimesMs.size(), waitSecs);
    // Both waits share one timer, so onReconnectTick accepts both states. The backoff value is
    // left as it was.
    reconnectTimer->start(waitSecs * 1000);
}

// The state check makes a late tick harmless once the session has moved on, for instance to
// OffLine.
void FixSession::onReconnectTick()
{
    if (state_ == Reconnecting || state_ == CircuitOpen)
        connectToBroker();
}

} // namespace veltrane
