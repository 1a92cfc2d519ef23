// The receiving half of the session: cutting and checking frames, the dispatch by
// MsgType, and the session-level answers (Logon, Heartbeat, TestRequest, Logout).

#include "fix/FixSession.h"

#include "services/Logger.h"

#include <QAbstractSocket>
#include <QTimer>

#include <algorithm>
#include <string_view>

namespace veltrane {

namespace {

constexpr char kCarriedUnansweredText[] =
    "The session is back, but the broker-book check is switched off, so I still can't tell you what happened to the "
    "%1 order(s) that were unanswered when the link dropped. Check the broker's own screen.";

constexpr QByteArrayView kTrailerStart = "\x01" "10=";
constexpr QByteArrayView kBeginStringStart = "8=FIX";
constexpr QByteArrayView kBodyLengthStart = "9=";

// Why a candidate frame was turned down; empty when it checks out.
enum class FrameFault { None, NoBeginString, NoBodyLength, BadBodyLength, BadCheckSum };

const char* faultName(FrameFault fault)
{
    switch (fault) {
    case FrameFault::NoBeginString: return "no BeginString";
    case FrameFault::NoBodyLength: return "no BodyLength";
    case FrameFault::BadBodyLength: return "BodyLength does not match";
    case FrameFault::BadCheckSum: return "CheckSum does not match";
    case FrameFault::None: break;
    }
    return "";
}

bool parseDigits(QByteArrayView digits, qsizetype* out)
{
    if (digits.isEmpty() || digits.size() > 9)
        return false;
    qsizetype value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    *out = value;
    return true;
}

// `frame` runs from "8=FIX" to the SOH that closes its CheckSum field, whose "10="
// starts at `trailer` + 1.
FrameFault checkFrame(QByteArrayView frame, qsizetype trailer)
{
    const qsizetype beginEnd = frame.indexOf(kFixSoh);
    if (beginEnd < 0 || !frame.sliced(beginEnd + 1).startsWith(kBodyLengthStart))
        return FrameFault::NoBodyLength;
    const qsizetype lengthStart = beginEnd + 1 + kBodyLengthStart.size();
    const qsizetype lengthEnd = frame.indexOf(kFixSoh, lengthStart);
    qsizetype bodyLength = 0;
    if (lengthEnd < 0 || lengthEnd > trailer || !parseDigits(frame.sliced(lengthStart, lengthEnd - lengthStart), &bodyLength))
        return FrameFault::NoBodyLength;
    // The body runs from after BodyLength's SOH up to and including the SOH before "10=".
    if (bodyLength != trailer + 1 - (lengthEnd + 1))
        return FrameFault::BadBodyLength;

    const QByteArrayView sumText = frame.sliced(trailer + kTrailerStart.size());
    qsizetype declared = 0;
    if (sumText.size() != 4 || !parseDigits(sumText.first(3), &declared))
        return FrameFault::BadCheckSum;
    unsigned sum = 0;
    for (const char c : frame.first(trailer + 1))
        sum += static_cast<unsigned char>(c);
    return static_cast<qsizetype>(sum % 256) == declared ? FrameFault::None : FrameFault::BadCheckSum;
}

} // namespace

void FixSession::onSocketReadyRead()
{
    // A session given up reads nothing more; its link ends once the Logout is out.
    if (!socket || abortWhenStored)
        return;
    // Never more than the buffer's room and one byte: a peer past the cap is dropped on
    // that byte, before more of its stream is taken in. Qt signals once for what is
    // waiting, so the rest is read here.
    do {
        receiveInboundBytes(socket->read(kMaxInboundBuffer - inboundBuffer.size() + 1));
    } while (socket->bytesAvailable() > 0 && socket->state() != QAbstractSocket::UnconnectedState);
}

void FixSession::receiveInboundBytes(QByteArrayView bytes)
{
    inboundBuffer.append(bytes);
    cutInboundFrames();
}

// Frames end at the first SOH "10=" and the SOH after it. The bytes before that are
// checked from the first "8=FIX" that passes BodyLength and CheckSum; anything in
// front of it, or a chunk with no good frame at all, is logged and skipped, so the
// stream picks up again at the next frame. One pass over the buffer, one erase at
// the end.
void FixSession::cutInboundFrames()
{
    qsizetype offset = 0;
    while (true) {
        const QByteArrayView pending = QByteArrayView(inboundBuffer).sliced(offset);
        const qsizetype trailer = pending.indexOf(kTrailerStart);
        if (trailer < 0)
            break;
        const qsizetype end = pending.indexOf(kFixSoh, trailer + kTrailerStart.size());
        if (end < 0)
            break;
        const QByteArrayView chunk = pending.first(end + 1);

        qsizetype start = chunk.indexOf(kBeginStringStart);
        FrameFault fault = FrameFault::NoBeginString;
        while (start >= 0 && start < trailer) {
            fault = checkFrame(chunk.sliced(start), trailer - start);
            if (fault == FrameFault::None)
                break;
            start = chunk.indexOf(kBeginStringStart, start + 1);
        }
        offset += chunk.size();

        if (fault != FrameFault::None) {
            logFormat(LogLevel::Warn, "fix_session: garbled inbound frame ({}), ignoring {} byte(s)",
                      faultName(fault), chunk.size());
            continue;
        }
        if (start > 0)
            logFormat(LogLevel::Warn, "fix_session: skipped {} byte(s) of garbage before an inbound frame", start);

        const QByteArray frame = chunk.sliced(start).toByteArray();
        const qsizetype sizeBefore = inboundBuffer.size();
        handleInboundFrame(frame);
        // A handler that dropped the link has emptied the buffer: nothing of the old
        // stream is handled after that.
        if (inboundBuffer.size() != sizeBefore)
            return;
    }
    if (offset > 0)
        inboundBuffer.remove(0, offset);

    if (inboundBuffer.size() > kMaxInboundBuffer) {
        logFormat(LogLevel::Error,
                  "fix_session: {} inbound byte(s) without a complete frame, over the {} byte limit — dropping the link",
                  inboundBuffer.size(), kMaxInboundBuffer);
        inboundBuffer.clear();
        dropSession("inbound overflow");
    }
}

void FixSession::handleInboundFrame(const QByteArray& frame)
{
    applyStoreReadsAtSetUp();
    if (firstMarkInWrite != 0) {
        framesAwaitingFirstMark.append(frame);
        return;
    }
    const FixFields message = parseFixFields(frame);
    outstandingTestReqId.clear();
    if ((state_ == LoggingIn || state_ == Online) && heartbeatWatchdogTimer)
        heartbeatWatchdogTimer->start(config_.heartBtIntSecs * 1500);

    const QByteArrayView msgType = message.view(35);
    if (msgType.isEmpty())
        return;
    const bool firstOfConnection = inboundExpectedSeqNum == 0;
    if (!admitInboundSequence(message))
        return;
    // Where the connection's stream starts moves on to its own number. Until that lands the
    // mark before it stands, which only asks for more. Without one (a new install's empty
    // store would take the broker's next number as its start after a kill, passing over
    // whatever came in between) it is on disk before the Logon answer is handled, once: the
    // answer and what follows it wait for the writer's word, the GUI thread not for the disk.
    if (firstOfConnection) {
        const bool noMarkYet = storedInboundMark == 0;
        const uint64_t seq = fixFieldUInt64(message, 34);
        const uint64_t serial = storeInboundMark(inboundExpectedSeqNum == seq + 1 ? seq : currentInboundMark());
        if (noMarkYet && serial != 0) {
            firstMarkInWrite = serial;
            framesAwaitingFirstMark = {frame};
            return;
        }
    }
    finishInboundFrame(message, msgType, firstOfConnection);
}

void FixSession::handleFramesAwaitingFirstMark()
{
    firstMarkInWrite = 0;
    const QList<QByteArray> frames = std::exchange(framesAwaitingFirstMark, {});
    if (frames.isEmpty() || isShutDown)
        return;
    const FixFields first = parseFixFields(frames.first());
    finishInboundFrame(first, first.view(35), true);
    for (qsizetype i = 1; i < frames.size(); ++i) {
        // A handler that dropped the link takes the rest of its stream with it.
        if (inboundExpectedSeqNum == 0)
            return;
        handleInboundFrame(frames.at(i));
    }
}

void FixSession::finishInboundFrame(const FixFields& message, QByteArrayView msgType, bool firstOfConnection)
{
    dispatchInbound(message, msgType);
    // Where a connection starts, and every few messages after, the mark moves on; a
    // fill has moved it already.
    if (firstOfConnection || ++inboundSinceMarkStored >= kInboundMarkEvery)
        persistInboundExpectation();

    // A new connection that resumed above where the last one left off: ask for the
    // missing range now that the Logon answer has been handled.
    if (pendingResumeGapSeen != 0) {
        const uint64_t from = pendingResumeGapFrom;
        const uint64_t seen = pendingResumeGapSeen;
        pendingResumeGapFrom = 0;
        pendingResumeGapSeen = 0;
        if (state_ == Online || state_ == LoggingIn)
            beginGapRecovery(from, seen);
    }
}

void FixSession::dispatchInbound(const FixFields& message, QByteArrayView msgType)
{
    if (msgType == "0")
        handleHeartbeat(message);
    else if (msgType == "1")
        sendHeartbeat(message.value(112));
    else if (msgType == "2")
        answerResendRequest(message);
    else if (msgType == "3")
        handleSessionReject(message);
    else if (msgType == "4")
        handleSequenceReset(message);
    else if (msgType == "5")
        handlePeerLogout();
    else if (msgType == "8")
        handleExecutionReport(message);
    else if (msgType == "9")
        handleOrderCancelReject(message);
    else if (msgType == "A")
        handleLogonAck(message);
    else if (msgType == "j")
        handleBusinessReject(message);
    else if (msgType == "AP")
        handlePositionReport(message);
    else if (msgType == "AO")
        handleRequestForPositionsAck(message);
    else
        logFormat(LogLevel::Info, "fix_session: ignoring inbound MsgType={}", stdView(msgType));
}

void FixSession::handleLogonAck(const FixFields& message)
{
    if (state_ != LoggingIn)
        return;
    const QByteArrayView theirSender = message.view(49);
    const QByteArrayView theirTarget = message.view(56);
    if (theirSender != config_.targetCompId || theirTarget != config_.senderCompId) {
        logFormat(LogLevel::Error,
                  "fix_session: logon answer from the wrong counterparty: SenderCompID={} TargetCompID={} "
                  "(expected {} and {}) — giving up the connection",
                  stdView(theirSender), stdView(theirTarget), stdView(config_.targetCompId),
                  stdView(config_.senderCompId));
        dropSession("CompID mismatch");
        return;
    }
    logFormat(LogLevel::Info, "fix_session: logon ack received (their seq {}, next expected {})",
              fixFieldUInt64(message, 34), inboundExpectedSeqNum);
    setState(Online);
    reconnectBackoffSecs = config_.reconnectInitialBackoffSecs;
    connectFailureTimesMs.clear();
    if (heartbeatTimer)
        heartbeatTimer->start(config_.heartBtIntSecs * 1000);

    if (config_.reconcileOnLogon) {
        startReconciliation();
        return;
    }
    const auto carried = std::count_if(unackedOrders.cbegin(), unackedOrders.cend(),
                                       [](const UnackedOrder& order) { return order.carriedAcrossDisconnect; });
    if (carried > 0)
        raiseAlarm(ReconcileUnavailable,
                   TraderText::counted(kCarriedUnansweredText, kCarriedUnansweredText, carried),
                   QStringLiteral("reconcileOnLogon=false with %1 un-acked order(s) carried across a disconnect")
                       .arg(carried));
}

void FixSession::handleHeartbeat(const FixFields& message)
{
    if (message.contains(112))
        logFormat(LogLevel::Info, "fix_session: heartbeat with TestReqID={}", stdView(message.view(112)));
}

void FixSession::handlePeerLogout()
{
    logFormat(LogLevel::Info, "fix_session: peer-initiated logout received");
    if (logoutTimer)
        logoutTimer->stop();
    if (socket && socket->state() != QAbstractSocket::UnconnectedState)
        socket->disconnectFromHost();
    setState(OffLine);
}

} // namespace veltrane
