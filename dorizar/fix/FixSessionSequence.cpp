// The inbound sequence gate: every message must carry the number we expect, or we
// cannot know whether a fill went missing. Gaps are asked for again (at most three
// times), the acceptor's SequenceReset and ResendRequest are answered, and a stream
// that can no longer be trusted ends the connection.

#include "fix/FixSession.h"

#include "fix/FillBookingSteps.h"
#include "fix/StoredNumberFile.h"
#include "services/Logger.h"

#include <QAbstractSocket>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <string_view>
#include <utility>

namespace veltrane {

namespace {

// Each says its count of messages in the language's number form; English writes "(s)".
constexpr char kGapDetectedText[] =
    "I'm missing %1 message(s) from your broker and I've asked them to resend. Hold off on new orders for a moment — "
    "if any of them were fills, your positions on screen are behind until this clears.";
constexpr char kGapUnrecoveredText[] =
    "Your broker never resent %1 message(s) I asked for, so I can't recover them on this connection. If any were "
    "fills, what you see on screen is wrong. I'm reconnecting. %2";
constexpr char kGapFilledBlindText[] =
    "Your broker finished the resend but skipped %1 message(s) without saying what was in them. Usually that's "
    "routine keep-alive traffic; I can't prove it was. If you were expecting a fill in the last minute, check the "
    "broker's screen.";
constexpr char kSequenceJumpText[] =
    "Your broker restarted its message numbering and jumped past %1 message(s) without sending them. They cannot be "
    "recovered. If any of them were fills, what you see on screen is wrong — check your fills and working orders "
    "against the broker's own screen.";

bool isFlagSet(const FixFields& message, int tag)
{
    return message.view(tag) == "Y";
}

TraderText reconcileFollowUp(bool reconcileOnLogon)
{
    return TraderText::phrased(reconcileOnLogon
                                ? "When it comes back I'll check your orders and positions against the broker's own "
                                  "book."
                                : "Check your orders and positions on the broker's own screen — the broker-book "
                                  "check is switched off, so I can't do it for you.");
}

TraderText unrecoveredFollowUp(bool reconcileOnLogon)
{
    return TraderText::phrased(reconcileOnLogon
                                ? "When the session is back I'll check your orders and positions against the "
                                  "broker's own book — until then, treat the broker's screen as the truth."
                                : "The broker-book check is switched off, so I will not be able to tell you what "
                                  "actually stands: treat the broker's screen as the truth.");
}

QByteArray decimal(uint64_t value)
{
    return QByteArray::number(static_cast<qulonglong>(value));
}

} // namespace

bool FixSession::admitInboundSequence(const FixFields& message)
{
    const QByteArrayView msgType = message.view(35);
    const uint64_t s = fixFieldUInt64(message, 34);
    if (s == 0) {
        logFormat(LogLevel::Warn, "fix_session: inbound MsgType={} carries no usable MsgSeqNum, not dispatching",
                  stdView(msgType));
        return false;
    }
    const bool possDup = isFlagSet(message, 43);
    if (msgType == "4" && !isFlagSet(message, 123))
        return true;

    const uint64_t e = inboundExpectedSeqNum;
    if (e == 0) {
        const uint64_t r = resumeMark;
        resumeMark = 0;
        inboundExpectedSeqNum = s + 1;
        if (r == 0)
            return true;
        if (s > r) {
            // The broker numbered on while we were away. FIX lets us ask for that range
            // on the new connection: expect it again from the mark and ask once the
            // Logon answer is through (handleInboundFrame).
            logFormat(LogLevel::Warn,
                      "fix_session: cross-reconnect gap: was expecting {}, counterparty resumed at {} — asking for a resend",
                      r, s);
            inboundExpectedSeqNum = r;
            pendingResumeGapFrom = r;
            pendingResumeGapSeen = s;
            return true;
        }
        logFormat(LogLevel::Info,
                  "fix_session: counterparty resumed at seq {} (we left off expecting {}) — no cross-reconnect hole", s,
                  r);
        return true;
    }

    if (s == e) {
        inboundExpectedSeqNum = s + 1;
        if (gapOpen) {
            if (s + 1 > gapHighWater) {
                endGapRecovery();
            } else {
                resendFrom = s + 1;
                if (resendDeadlineTimer && resendDeadlineTimer->isActive())
                    resendDeadlineTimer->start(resendDeadlineTimer->interval());
            }
        }
        return true;
    }

    if (s > e) {
        if (msgType == "1")
            sendHeartbeat(message.value(112));
        beginGapRecovery(e, s);
        return false;
    }

    if (possDup) {
        logFormat(LogLevel::Info, "fix_session: dropping already-seen replay MsgType={} seq={} (expected {})",
                  stdView(msgType), s, e);
        return false;
    }
    raiseAlarm(InboundSequenceIntegrity,
               TraderText::phrased("The broker's message stream went backwards without marking it as a replay, so I "
                                "can no longer tell which messages I've already seen. I've dropped the connection "
                                "rather than act on it. %1",
                                {reconcileFollowUp(config_.reconcileOnLogon)}),
               QStringLiteral("MsgType=%1 seq=%2 < expected=%3 with no PossDupFlag")
                   .arg(QString::fromUtf8(msgType), QString::number(s), QString::number(e)));
    dropSession("sequence integrity");
    return false;
}

void FixSession::beginGapRecovery(uint64_t expected, uint64_t seen)
{
    gapHighWater = std::max(gapHighWater, seen);
    if (gapOpen)
        return;
    gapOpen = true;
    resendFrom = expected;
    resendAttempts = 0;
    const uint64_t missing = seen > expected ? seen - expected : 1;
    raiseAlarm(InboundGapDetected,
               TraderText::counted(kGapDetectedText, kGapDetectedText, qint64(missing)),
               QStringLiteral("inbound gap: expected %1, saw %2").arg(QString::number(expected),
                                                                      QString::number(seen)));
    sendResendRequest(expected);
}

void FixSession::endGapRecovery()
{
    if (!gapOpen)
        return;
    logFormat(LogLevel::Info, "fix_session: inbound gap closed — resumed at seq {} (gap began {})",
              inboundExpectedSeqNum, resendFrom);
    gapOpen = false;
    resendFrom = 0;
    gapHighWater = 0;
    resendAttempts = 0;
    if (resendDeadlineTimer)
        resendDeadlineTimer->stop();
}

void FixSession::sendResendRequest(uint64_t beginSeqNo)
{
    const uint64_t seqNum = takeOutboundSeqNum();
    const FixFieldList fields = {
        {49, config_.senderCompId}, {56, config_.targetCompId}, {34, decimal(seqNum)},
        {52, fixSendingTime()},     {7, decimal(beginSeqNo)},   {16, QByteArrayLiteral("0")},
    };
    writeFrame(buildFixFrame("2", fields));
    ++resendAttempts;
    const int deadlineSecs = std::max(10, 2 * config_.heartBtIntSecs);
    if (resendDeadlineTimer)
        resendDeadlineTimer->start(deadlineSecs * 1000);
    logFormat(LogLevel::Warn, "fix_session: sent ResendRequest from seq {} (attempt {}/{}), deadline {}s", beginSeqNo,
              resendAttempts, kMaxResendAttempts, deadlineSecs);
}

void FixSession::onResendDeadline()
{
    if (!gapOpen)
        return;
    if (resendAttempts >= kMaxResendAttempts) {
        const uint64_t missing = gapHighWater >= resendFrom ? gapHighWater - resendFrom + 1 : 1;
        raiseAlarm(InboundGapUnrecovered,
                   TraderText::counted(kGapUnrecoveredText, kGapUnrecoveredText, qint64(missing),
                                       {unrecoveredFollowUp(config_.reconcileOnLogon)}),
                   QStringLiteral("resend unrecovered after %1 attempts: seq %2..%3")
                       .arg(QString::number(kMaxResendAttempts), QString::number(resendFrom),
                            QString::number(gapHighWater)));
        // The loss is told; the next connection resumes past it instead of asking for
        // the same range again and again.
        inboundExpectedSeqNum = std::max(inboundExpectedSeqNum, gapHighWater + 1);
        dropSession("unrecovered resend");
        return;
    }
    logFormat(LogLevel::Warn, "fix_session: no replay for gap at seq {} — re-asking", resendFrom);
    sendResendRequest(resendFrom);
}

void FixSession::handleSequenceReset(const FixFields& message)
{
    const uint64_t n = fixFieldUInt64(message, 36);
    const uint64_t e = inboundExpectedSeqNum;
    const bool gapFill = isFlagSet(message, 123);
    if (n == 0) {
        logFormat(LogLevel::Warn, "fix_session: SequenceReset with no usable NewSeqNo, ignoring");
        return;
    }
    if (e == 0) {
        inboundExpectedSeqNum = n;
        logFormat(LogLevel::Warn,
                  "fix_session: SequenceReset to {} before the inbound expectation was established — re-based, no "
                  "loss claimed",
                  n);
        return;
    }
    if (n <= e) {
        logFormat(LogLevel::Warn, "fix_session: ignoring backwards SequenceReset to {} (expected {})", n, e);
        return;
    }
    inboundExpectedSeqNum = n;
    if (gapFill) {
        const uint64_t own = fixFieldUInt64(message, 34);
        const uint64_t f = own != 0 && own < n && own <= e ? own : e;
        raiseAlarm(InboundGapFilledBlind,
                   TraderText::counted(kGapFilledBlindText, kGapFilledBlindText, qint64(n - f)),
                   QStringLiteral("SequenceReset-GapFill %1 -> %2 (%3 skipped)").arg(QString::number(f),
                                                                                     QString::number(n),
                                                                                     QString::number(n - f)));
    } else {
        raiseAlarm(InboundGapUnrecovered,
                   TraderText::counted(kSequenceJumpText, kSequenceJumpText, qint64(n - e)),
                   QStringLiteral("SequenceReset-Reset %1 -> %2 (%3 stepped over)").arg(QString::number(e),
                                                                                        QString::number(n),
                                                                                        QString::number(n - e)));
    }
    if (gapOpen && gapHighWater < n)
        endGapRecovery();
}

void FixSession::answerResendRequest(const FixFields& message)
{
    const uint64_t b = fixFieldUInt64(message, 7);
    const uint64_t o = nextOutboundSeqNum;
    if (b == 0 || b >= o) {
        logFormat(LogLevel::Warn,
                  "fix_session: peer asked for a replay from seq {} but our next outbound is {} — nothing to "
                  "gap-fill, no reply sent",
                  b, o);
        return;
    }
    const QByteArray sendingTime = fixSendingTime();
    const FixFieldList fields = {
        {49, config_.senderCompId}, {56, config_.targetCompId}, {34, decimal(b)},
        {52, sendingTime},          {43, QByteArrayLiteral("Y")}, {122, sendingTime},
        {123, QByteArrayLiteral("Y")}, {36, decimal(o)},
    };
    writeFrame(buildFixFrame("4", fields));
    logFormat(LogLevel::Warn,
              "fix_session: peer asked for a replay from seq {} — answered with a gap-fill {}..{} (we keep no "
              "outbound message store)",
              b, b, o);
}

void FixSession::dropSession(QByteArrayView reason)
{
    gapOpen = false;
    resendFrom = 0;
    gapHighWater = 0;
    resendAttempts = 0;
    if (resendDeadlineTimer)
        resendDeadlineTimer->stop();
    if (state_ == Online)
        sendLogout(reason.toByteArray());
    if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
        // Nothing of the old stream is handled once the session is given up.
        inboundBuffer.clear();
        // abort() throws away unwritten bytes: a Logout waiting for its number's store goes
        // out from the store's completion, and the link ends there.
        if (!framesAwaitingStore.isEmpty()) {
            abortWhenStored = true;
            return;
        }
        socket->flush();
        socket->abort();
        return;
    }
    // Nothing of the old stream is handled once the session is given up.
    inboundBuffer.clear();
    reconnectOrOpenCircuit();
}

// "broker_seq.dat" keeps the outbound number; "broker_seq_inbound.dat" beside it the
// inbound one we should see next.
QString FixSession::inboundSequenceFile() const
{
    const QFileInfo outbound(config_.sequenceFile);
    const QString suffix = outbound.suffix().isEmpty() ? QString() : QLatin1Char('.') + outbound.suffix();
    return outbound.path() + QLatin1Char('/') + outbound.completeBaseName() + QStringLiteral("_inbound") + suffix;
}

// The first message not yet handled: while a gap is open the first missing one, else
// the next expected one, else the mark left by the last drop. 0 when there is none.
uint64_t FixSession::currentInboundMark() const
{
    if (gapOpen)
        return resendFrom;
    return inboundExpectedSeqNum != 0 ? inboundExpectedSeqNum : resumeMark;
}

// The file always holds a mark no further than what was handled; without a mark (a
// gap was open at the drop) the last one written stands, which only asks for more.
void FixSession::persistInboundExpectation()
{
    applyStoreReadsAtSetUp();
    storeInboundMark(currentInboundMark());
}

uint64_t FixSession::markBeforeHeldFills(uint64_t mark) const
{
    for (const HeldFill& fill : heldFills) {
        if (fill.seq != 0 && (mark == 0 || fill.seq < mark))
            mark = fill.seq;
    }
    return mark;
}

uint64_t FixSession::storeInboundMark(uint64_t mark)
{
    applyStoreReadsAtSetUp();
    inboundSinceMarkStored = 0;
    // Never past a fill whose booking has not ended: a kill asks for it again.
    mark = markBeforeHeldFills(mark);
    // A damaged or lost file is left for the user to put right, never overwritten.
    if (mark == 0 || mark == storedInboundMark || config_.sequenceFile.isEmpty() || inboundStoreDamaged)
        return 0;
    storedInboundMark = mark;
    return handOverStoredNumber(inboundSequenceFile(), mark);
}

void FixSession::restoreInboundExpectation()
{
    flushSequenceStores();
    inboundStoreDamaged = false;
    inboundStoreMissing = false;
    if (config_.sequenceFile.isEmpty())
        return;
    const QString path = inboundSequenceFile();
    applyStoredInbound(readStoredNumber(path));
}

void FixSession::applyStoredInbound(const StoredNumber& stored)
{
    inboundStoreDamaged = false;
    inboundStoreMissing = false;
    const QString path = inboundSequenceFile();
    switch (stored.status) {
    case StoredNumberStatus::Fresh:
        return;
    case StoredNumberStatus::Missing:
        inboundStoreDamaged = true;
        inboundStoreMissing = true;
        logFormat(LogLevel::Error, "fix_session: inbound sequence store {} is missing although the session has run "
                                   "before — refusing to log on until it is put back",
                  path.toStdString());
        return;
    case StoredNumberStatus::Damaged:
        inboundStoreDamaged = true;
        logFormat(LogLevel::Error, "fix_session: inbound sequence store {} is unreadable or damaged — refusing to log "
                                   "on until it is fixed",
                  path.toStdString());
        return;
    case StoredNumberStatus::Read:
        break;
    }
    storedInboundMark = stored.value;
    resumeMark = stored.value;
    logFormat(LogLevel::Info, "fix_session: restored inbound expectation {} from {}", stored.value, path.toStdString());
}

void FixSession::markBeforeFill(const FixFields& message)
{
    const uint64_t seq = fixFieldUInt64(message, 34);
    // The gate has just moved the expectation past this message: the fill's own number
    // is the mark until it is booked.
    const bool inOrder = seq != 0 && inboundExpectedSeqNum == seq + 1;
    fillInHand = HeldFill{0, inOrder ? seq : 0, message.value(11), message.value(17)};
    // The stored mark was never past this fill; the writer lands this one when it can.
    if (inOrder)
        storeInboundMark(seq);
}

void FixSession::markAfterFill()
{
    const std::optional<HeldFill> fill = std::exchange(fillInHand, std::nullopt);
    // Held: the mark moves on once the receiver has booked it.
    if (fill && fill->hold != 0)
        return;
    if (fill) {
        passFillBookingStep(FillBookingStep::InboundMarkDue);
        emit fillSettled(fill->clOrdId, fill->execId);
    }
    persistInboundExpectation();
}

uint64_t FixSession::holdInboundMark()
{
    if (!fillInHand || fillInHand->hold != 0)
        return 0;
    fillInHand->hold = nextFillHold++;
    heldFills.append(*fillInHand);
    return fillInHand->hold;
}

void FixSession::releaseInboundMark(uint64_t hold)
{
    const auto held = std::find_if(heldFills.begin(), heldFills.end(),
                                   [hold](const HeldFill& fill) { return fill.hold == hold; });
    if (hold == 0 || held == heldFills.end())
        return;
    const HeldFill fill = *held;
    heldFills.erase(held);
    passFillBookingStep(FillBookingStep::InboundMarkDue);
    emit fillSettled(fill.clOrdId, fill.execId);
    persistInboundExpectation();
}

} // namespace veltrane
