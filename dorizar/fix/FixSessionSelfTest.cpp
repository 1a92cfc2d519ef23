// The session's built-in self-test: sessions that are never connected are fed parsed
// messages and prepared state, and each rule they must keep is checked in turn.
#include "fix/FixSession.h"

#include "fix/SelfTestTally.h"
#include "fix/StoredNumberFile.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace veltrane {

namespace {

// The session derives the inbound store's path by putting "_inbound" before the suffix
// (inboundSequenceFile()). These two names must keep that pattern, or clearSelfTestStores() would
// miss the inbound file and leave an old mark behind.
constexpr char kSelfTestSeqFileName[] = "/veltrane_fixseq_selftest.dat";
constexpr char kSelfTestInboundFileName[] = "/veltrane_fixseq_selftest_inbound.dat";

QString selfTestSequenceFile()
{
    return QDir::tempPath() + QLatin1String(kSelfTestSeqFileName);
}

// Each session starts from an empty store, so a second run checks what the first did.
void clearSelfTestStores()
{
    // A store and its marker are removed as a pair. QFile::remove just returns false for an absent
    // file, so a first run with nothing to delete passes through here as well.
    for (const QString& path : {selfTestSequenceFile(), QDir::tempPath() + QLatin1String(kSelfTestInboundFileName)}) {
        QFile::remove(path);
        QFile::remove(storedNumberMarker(path));
    }
}

// Clearing comes before construction so that no number from an earlier session can seed this one.
// The sessions share one pair of files, which is why each test block lets its session go before
// the next is made.
std::unique_ptr<FixSession> makeSelfTestSession()
{
    clearSelfTestStores();
    FixSessionConfig config;
    config.sequenceFile = selfTestSequenceFile();
    // With 30 seconds here, a resend request gets a deadline of max(10, 2 * 30) = 60 seconds.
    config.heartBtIntSecs = 30;
    config.orderAckTimeoutSecs = 10;
    // The broker-book checks below are started by hand, by setting reconcileActive.
    config.reconcileOnLogon = false;
    return std::make_unique<FixSession>(config);
}

// Builds only the parsed fields the gate reads: type (35), number (34) and the replay flag (43).
// There is no length or checksum, because these messages go straight to the handlers and never
// through the frame parser.
FixFields selfTestMessage(QByteArrayView msgType, uint64_t seqNum, bool possDup = false)
{
    FixFields message;
    message.set(35, msgType);
    message.set(34, QByteArray::number(static_cast<qulonglong>(seqNum)));
    if (possDup)
        message.set(43, "Y");
    return message;
}

// Tag 123 decides the kind of reset. With it the skipped numbers count as a gap-fill; without it
// the message is a bare reset, whose own number in tag 34 plays no part.
FixFields selfTestSequenceReset(uint64_t seqNum, uint64_t newSeqNo, bool gapFill)
{
    FixFields message = selfTestMessage("4", seqNum);
    message.set(36, QByteArray::number(static_cast<qulonglong>(newSeqNo)));
    if (gapFill)
        message.set(123, "Y");
    return message;
}

// One report of an order-status batch; totNumReports is the batch size the broker declares. Each
// carries number 1 because the reports are handed directly to handleOrderStatusReport(), past the
// sequence gate.
FixFields selfTestOrderStatus(QByteArrayView clOrdId, QByteArrayView origClOrdId, QByteArrayView totNumReports,
                              bool last = false)
{
    FixFields message = selfTestMessage("8", 1);
    message.set(150, "I");
    message.set(39, "0");
    message.set(11, clOrdId);
    // Without an original id, tag 41 is left out altogether, so the report contributes one id
    // instead of two. The batch-count test depends on that difference.
    if (!origClOrdId.isEmpty())
        message.set(41, origClOrdId);
    message.set(55, "ES");
    message.set(911, totNumReports);
    if (last)
        message.set(912, "Y");
    return message;
}

FixSession::BrokerWorkingOrder selfTestBrokerOrder(const char* clOrdId)
{
    FixSession::BrokerWorkingOrder order;
    order.clOrdId = clOrdId;
    order.symbol = QStringLiteral("ES");
    return order;
}

// Uses the same symbol as the local position in the verdict test, so the two are compared with
// each other and differ in quantity only.
FixSession::BrokerPosition selfTestBrokerPosition(double netQty)
{
    FixSession::BrokerPosition position;
    position.symbol = QStringLiteral("ES");
    position.netQty = netQty;
    return position;
}

// How often one alarm kind was raised, and the kind and text of the last one.
struct SelfTestAlarmCapture {
    // Only the chosen kind raises the count, but lastKind and lastText follow every alarm. The
    // starting lastKind therefore means nothing until an alarm has come in.
    int count = 0;
    FixSession::Alarm lastKind = FixSession::InboundGapDetected;
    QString lastText;
};

void selfTestCountAlarms(FixSession& session, SelfTestAlarmCapture& capture, FixSession::Alarm counted)
{
    // Sender and context are the same object, so an alarm raised on the session's own thread runs
    // the lambda before the raising call returns. That lets a check read the capture on the very
    // next line.
    QObject::connect(&session, &FixSession::sessionAlarm, &session,
                     [&capture, counted](FixSession::Alarm kind, const TraderText& text) {
                         if (kind == counted)
                             ++capture.count;
                         capture.lastKind = kind;
                         capture.lastText = text.english();
                     });
}

void selfTestCollectReports(FixSession& session, QList<FixSession::ReconcileReport>& reports)
{
    // Reports are copied into the list, so they stay readable after the session has moved on to
    // another pass.
    QObject::connect(&session, &FixSession::reconciliationCompleted, &session,
                     [&reports](const FixSession::ReconcileReport& report) { reports.append(report); });
}

} // namespace

// Returns true only when no check failed; report may be null. A failed check does not stop the
// run, and checks within a block build on the state left by the ones before, so the first failure
// in a block is the one to look at.
bool FixSession::runSeqReframeSelfTest(QString* report)
{
    SelfTestTally t;
    const auto label = [](const char* text) { return QString::fromUtf8(text); };

    // ---- framing and re-stamping ----
    const QByteArray k = pipeToSoh("8=FIX.4.2|9=65|35=A|49=SERVER|56=CLIENT|34=177|52=20090107-18:15:16|98=0|108=30|10=062|");
    // The checksum 000 is deliberately not the real sum, which would be 161. The no-op check below
    // thus also shows that a frame without tag 34 comes back untouched, trailer included.
    const QByteArray h = pipeToSoh("8=FIX.4.2|9=5|35=0|10=000|");
    // The length and checksum of the order here and the cancel below are placeholders; both frames
    // are meant to be refused before anything is written.
    const QByteArray n = pipeToSoh("8=FIX.4.4|9=1|35=D|34=1|11=X|10=000|");
    const QByteArray c = pipeToSoh("8=FIX.4.4|9=1|35=F|34=1|11=C1|41=X|10=000|");

    // Re-stamping with the number already present must recompute the same length and checksum, so
    // equality checks the arithmetic against a frame known to be right.
    t.record(restampMsgSeqNum(k, 177) == k, label("idempotent on known-good frame (9=65, 10=062)"));
    const QByteArray r = restampMsgSeqNum(k, 1234567);
    const FixFields rf = parseFixFields(r);
    t.record(rf.value(34) == "1234567", label("tag34 re-stamped to 1234567"));
    // The number grows from three digits (177) to seven (1234567), four bytes more: 65 + 4 = 69.
    t.record(rf.value(9) == "69", label("BodyLength grew by the seq digit delta (65 -> 69)"));
    t.record(rf.value(49) == "SERVER" && rf.value(56) == "CLIENT" && rf.value(108) == "30",
             label("non-seq fields byte-identical"));
    t.record(restampMsgSeqNum(r, 1234567) == r, label("re-stamped frame is self-consistent"));
    // Going back to three digits must shrink the length and restore the checksum too, not only the
    // number.
    t.record(restampMsgSeqNum(r, 177) == k, label("round-trips back to the known-good frame"));
    t.record(restampMsgSeqNum(h, 5) == h, label("no-op when tag34 absent"));

    const QByteArray b = buildFixFrame("2", {{49, "VELTRANE"}, {56, "BROKER"}, {34, "42"},
                                             {52, "20260807-12:00:00.000"}, {7, "17"}, {16, "0"}});
    const FixFields bf = parseFixFields(b);
    // Re-stamping with the same number recomputes the framing, so an unchanged result means the
    // builder and the re-stamper agree on length and checksum.
    t.record(restampMsgSeqNum(b, 42) == b, label("buildFixFrame framing agrees with the re-stamp path"));
    t.record(bf.value(8) == "FIX.4.4", label("buildFixFrame emits the FIX.4.4 BeginString"));
    // EndSeqNo 0 asks for everything from BeginSeqNo onwards; sendResendRequest() fills the same
    // two tags.
    t.record(bf.value(35) == "2" && bf.value(7) == "17" && bf.value(16) == "0",
             label("ResendRequest asks from BeginSeqNo with EndSeqNo=0"));
    const QByteArray m = buildFixFrame("AF", {{49, "VELTRANE"}, {34, "7"}, {584, "ms-1"}, {585, "7"}});
    const FixFields mf = parseFixFields(m);
    t.record(mf.value(35) == "AF" && mf.value(585) == "7", label("mass-status request carries a two-char MsgType"));
    t.record(restampMsgSeqNum(m, 7) == m, label("two-char MsgType framing is self-consistent"));

    // ---- first session: the inbound gate, the ledger and refusals while down ----
    {
        auto s = makeSelfTestSession();
        // The expectation is still 0 and there is no resume mark, so whatever number the logon
        // carries is accepted: 100 makes 101 the next one.
        t.record(s->admitInboundSequence(selfTestMessage("A", 100)) && s->inboundExpectedSeqNum == 101,
                 label("inbound expectation seeds from the logon ack"));
        t.record(s->admitInboundSequence(selfTestMessage("0", 101)) && s->inboundExpectedSeqNum == 102,
                 label("in-order message advances the expectation"));
        // The gate expects 102 and sees 105, so it opens a gap and returns false. The message is
        // not kept; it has to come again in the replay.
        t.record(!s->admitInboundSequence(selfTestMessage("8", 105)), label("out-of-order message is NOT dispatched"));
        t.record(s->gapOpen && s->resendFrom == 102 && s->inboundExpectedSeqNum == 102,
                 label("gap parks the expectation on the first missing seq"));
        t.record(s->gapHighWater == 105, label("gap records how far ahead the broker already is"));
        t.record(s->resendAttempts == 1, label("one resend asked per gap, not one per message"));
        // With a gap already open, beginGapRecovery() only raises the high-water mark, here from
        // 105 to 107, and returns before asking again.
        s->admitInboundSequence(selfTestMessage("8", 107));
        t.record(s->resendAttempts == 1 && s->gapHighWater == 107,
                 label("further out-of-order messages widen, don't re-ask"));
        // Each replayed message equals the expected number, so it is admitted despite its replay
        // flag. The gap closes only at 107, when the next number, 108, passes the high-water mark.
        for (uint64_t seq = 102; seq <= 107; ++seq)
            s->admitInboundSequence(selfTestMessage("8", seq, true));
        t.record(!s->gapOpen && s->inboundExpectedSeqNum == 108, label("replay closes the gap and resumes the stream"));
        // The replay flag matters here: 103 is below the expected 108, and without the flag the
        // gate would raise an alarm and drop the connection.
        t.record(!s->admitInboundSequence(selfTestMessage("8", 103, true)) && s->inboundExpectedSeqNum == 108,
                 label("already-seen replay is dropped without a fault"));

        SelfTestAlarmCapture blind;
        selfTestCountAlarms(*s, blind, InboundGapFilledBlind);
        // The reset's own number, 108, is the expected one, so 120 - 108 = 12 messages are
        // reported as skipped.
        s->handleSequenceReset(selfTestSequenceReset(108, 120, true));
        t.record(s->inboundExpectedSeqNum == 120 && blind.count == 1,
                 label("gap-fill re-bases AND reports the blind skip"));
        // A new number at or below the expected one is ignored; accepting 110 after 120 would make
        // the gate expect messages it has already passed.
        s->handleSequenceReset(selfTestSequenceReset(121, 110, true));
        t.record(s->inboundExpectedSeqNum == 120, label("a backwards sequence reset is refused"));

        SelfTestAlarmCapture unrecovered;
        selfTestCountAlarms(*s, unrecovered, InboundGapUnrecovered);
        // The odd 999 shows that a bare reset is judged by its new number alone: 160 - 120 = 40
        // messages are reported as stepped over.
        s->handleSequenceReset(selfTestSequenceReset(999, 160, false));
        t.record(s->inboundExpectedSeqNum == 160 && unrecovered.count == 1,
                 label("a bare SequenceReset-Reset reports the skip, never walks past it in silence"));
        t.record(isCriticalAlarm(InboundGapUnrecovered), label("a stepped-over range is CRITICAL, not a chirp"));

        s->recordUnackedOrder("ORD-1", 5001);
        s->recordUnackedOrder("ORD-2", 5002);
        t.record(s->unackedOrders.size() == 2, label("sent orders enter the un-acked ledger"));
        s->clearUnackedOrder("ORD-1", QByteArray());
        t.record(s->unackedOrders.size() == 1, label("an ack clears its order"));
        // CXL-9 was never recorded, so only the original id can lead to ORD-2.
        s->clearUnackedOrder("CXL-9", "ORD-2");
        t.record(s->unackedOrders.isEmpty(), label("a cancel/replace ack clears via OrigClOrdID"));

        QByteArray rejected;
        connect(s.get(), &FixSession::brokerRejected, s.get(),
                [&rejected](const QByteArray& clOrdId, const QString&) { rejected = clOrdId; });
        s->recordUnackedOrder("ORD-3", 5003);
        // A session reject names no order id. Tag 45 gives the outbound number of the refused
        // message, and 5003 leads back to ORD-3 through the ledger.
        FixFields reject = selfTestMessage("3", 161);
        reject.set(45, "5003");
        reject.set(58, "bad tag");
        s->handleSessionReject(reject);
        t.record(s->unackedOrders.isEmpty() && rejected == "ORD-3",
                 label("a session reject answers and names its order"));

        SelfTestAlarmCapture refused;
        selfTestCountAlarms(*s, refused, OrderRefusedSessionDown);
        // The state is set directly to stand for a lost connection. The refused order must also
        // stay out of the ledger, since no ack for it can ever come.
        s->state_ = Reconnecting;
        t.record(!s->sendOrderFrame(n, "X") && s->unackedOrders.isEmpty(),
                 label("order during reconnect is refused, never queued"));
        // This capture counts a different kind, so the check reads lastKind and lastText, which
        // the cancel's own alarm has just overwritten.
        const bool cancelSent = s->sendOrderFrame(c, "C1");
        t.record(!cancelSent && refused.lastKind == CancelRefusedOrderStillLive
                     && refused.lastText.contains(QStringLiteral("STILL WORKING AT THE BROKER")),
                 label("a refused cancel says the order is still live"));
        t.record(isCriticalAlarm(CancelRefusedOrderStillLive), label("a refused cancel is CRITICAL, not a status line"));
    }

    // ---- second session: the resume mark across a reconnect ----
    {
        auto s = makeSelfTestSession();
        SelfTestAlarmCapture unrecovered;
        selfTestCountAlarms(*s, unrecovered, InboundGapUnrecovered);
        s->admitInboundSequence(selfTestMessage("A", 200));
        s->admitInboundSequence(selfTestMessage("0", 201));
        // As the disconnect handling leaves it.
        s->resumeMark = s->inboundExpectedSeqNum;
        // An expectation of 0 makes the gate treat the next message as the start of a new stream
        // and compare it with the resume mark, here 202.
        s->inboundExpectedSeqNum = 0;
        // FIX numbers run on across connections, so the hole is asked for again on the
        // new connection once the Logon answer is through, from where we left off.
        const bool logonAdmitted = s->admitInboundSequence(selfTestMessage("A", 205));
        // The logon carries 205, beyond the mark of 202. The gate must still admit it, use up the
        // mark, put the expectation back to 202 and note the range to ask for; no loss is claimed,
        // because the broker can still resend.
        t.record(logonAdmitted && s->resumeMark == 0 && s->inboundExpectedSeqNum == 202
                     && s->pendingResumeGapFrom == 202 && s->pendingResumeGapSeen == 205 && unrecovered.count == 0,
                 label("a hole across the reconnect is reported, and the logon ack is still admitted"));
        // The Logon handling takes the range it asks for.
        s->pendingResumeGapFrom = 0;
        s->pendingResumeGapSeen = 0;

        // A logon numbered 1 lies below the mark of 400, so the broker has started its numbering
        // afresh. No range is noted and no alarm is due.
        s->resumeMark = 400;
        s->inboundExpectedSeqNum = 0;
        t.record(s->admitInboundSequence(selfTestMessage("A", 1)) && unrecovered.count == 0
                     && s->pendingResumeGapSeen == 0,
                 label("a re-based counterparty is not reported as loss"));

        // With neither an expectation nor a mark, nothing tells how many messages the reset to
        // 4000 passed over, so it only sets the new base.
        s->inboundExpectedSeqNum = 0;
        s->handleSequenceReset(selfTestSequenceReset(1, 4000, false));
        t.record(s->inboundExpectedSeqNum == 4000 && unrecovered.count == 0,
                 label("a reset before the stream is established claims nothing"));
    }

    // ---- the broker-book check: verdicts ----
    ReconcileReport differencesReport;
    {
        auto s = makeSelfTestSession();
        QList<ReconcileReport> reports;
        selfTestCollectReports(*s, reports);
        s->setWorkingOrdersProvider([] {
            return QList<LocalWorkingOrder>{{QByteArray("MINE-1"), QStringLiteral("ES"), 2.0}};
        });
        s->setPositionsProvider([] { return QList<LocalPosition>{{QStringLiteral("ES"), 3.0}}; });
        // Stands for a check under way to which the broker has sent nothing by the time the
        // deadline runs.
        s->reconcileActive = true;
        s->onReconcileDeadline();
        // QList::value() gives a default report when the list is empty, and that one is not clean
        // either. The size test in the checks is what catches a report that was never sent.
        const ReconcileReport silent = reports.value(0);
        t.record(reports.size() == 1 && silent.verdict() != VerifiedClean && !silent.ordersAvail && !silent.posAvail,
                 label("silence reports as unverified, never as clean"));
        t.record(reports.size() == 1 && !silent.ordersReason.isEmpty(), label("an unverified leg carries a reason"));

        s->reconcileActive = true;
        // The second pass runs on the same session, so the first pass's result is wiped before
        // both legs are marked as answered.
        s->pendingReport = ReconcileReport{};
        s->pendingReport.ordersAvail = true;
        s->pendingReport.posAvail = true;
        s->snapshotOrders = {selfTestBrokerOrder("THEIRS-9")};
        s->snapshotPositions = {selfTestBrokerPosition(1.0)};
        s->finishReconciliation(false);
        // Copied out of the block because its verdict is checked once more after this session is
        // gone.
        differencesReport = reports.value(1);
        t.record(reports.size() == 2 && differencesReport.brokerOnly.size() == 1
                     && differencesReport.brokerOnly.first().clOrdId == "THEIRS-9",
                 label("an order only the broker has is reported"));
        t.record(differencesReport.localOnly.size() == 1 && differencesReport.localOnly.first().clOrdId == "MINE-1",
                 label("an order only we have is reported"));
        // Our book holds 3.0 and the broker's 1.0; the mismatch must show 1.0, the figure the
        // trader has to go by.
        t.record(differencesReport.posMismatch.size() == 1 && differencesReport.posMismatch.first().netQty == 1.0,
                 label("a position mismatch carries the BROKER's figure"));
        t.record(reports.size() == 2 && differencesReport.verdict() == Differences,
                 label("a mismatched pass is not clean"));
    }
    {
        // No local-book providers are set on this session. Both legs have an answer, yet there is
        // nothing to compare it with.
        auto s = makeSelfTestSession();
        QList<ReconcileReport> reports;
        selfTestCollectReports(*s, reports);
        s->reconcileActive = true;
        s->pendingReport.ordersAvail = true;
        s->pendingReport.posAvail = true;
        s->snapshotOrders = {selfTestBrokerOrder("THEIRS-9")};
        s->finishReconciliation(false);
        const ReconcileReport uncompared = reports.value(0);
        t.record(reports.size() == 1 && !uncompared.ordersCompared && !uncompared.posCompared
                     && uncompared.verdict() != VerifiedClean,
                 label("an answer with no local book is NOT a clean bill"));
        // Listing THEIRS-9 as broker-only would claim that we lack the order, which cannot be
        // known without a local book.
        t.record(reports.size() == 1 && uncompared.brokerOrders.size() == 1 && uncompared.brokerOnly.isEmpty(),
                 label("uncompared broker rows stay a snapshot, not a diff"));
        t.record(reports.size() == 1 && uncompared.verdict() == NotVerified, label("an uncompared pass reads NOT-VERIFIED"));
    }
    // A report nobody filled in must never pass for a clean one.
    t.record(ReconcileReport{}.verdict() == NotVerified, label("the zero value of a report is NOT-VERIFIED"));
    t.record(differencesReport.verdict() == Differences, label("a pass that found a difference says so"));

    // ---- the broker-book check: counting the order-status batch ----
    {
        auto s = makeSelfTestSession();
        s->reconcileActive = true;
        // Both legs are opened by hand, so that only the count of reports can close the orders
        // leg.
        s->ordersLegDone = false;
        s->posLegDone = false;
        // The first two reports carry two ids each and the third only one, 2 + 2 + 1 = 5. That
        // equals the declared batch size, so counting ids instead of reports would close the leg
        // two reports early.
        s->handleOrderStatusReport(selfTestOrderStatus("B-1", "A-1", "5"));
        s->handleOrderStatusReport(selfTestOrderStatus("B-2", "A-2", "5"));
        s->handleOrderStatusReport(selfTestOrderStatus("C-3", {}, "5"));
        t.record(s->snapshotKnownIds.size() == 5, label("three reports can carry five ids"));
        t.record(!s->ordersLegDone && s->orderReportsReceived == 3,
                 label("five ids from three reports do NOT close a five-report batch"));
        s->handleOrderStatusReport(selfTestOrderStatus("C-4", {}, "5"));
        t.record(!s->ordersLegDone, label("four of five reports still isn't the batch"));
        s->handleOrderStatusReport(selfTestOrderStatus("C-5", {}, "5"));
        t.record(s->ordersLegDone && s->pendingReport.ordersAvail && s->snapshotOrders.size() == 5,
                 label("the fifth report closes it, with all five rows"));
    }
    {
        auto s = makeSelfTestSession();
        s->reconcileActive = true;
        // The last-report flag ends the leg after one of four. Diffing such a partial list would
        // make working orders the broker did not get to look missing, so the leg must end with a
        // reason and no result.
        s->handleOrderStatusReport(selfTestOrderStatus("D-1", {}, "4", true));
        t.record(s->ordersLegDone && !s->pendingReport.ordersAvail && !s->pendingReport.ordersReason.isEmpty(),
                 label("declared four, sent one, marked last: the orders leg is unavailable, not diffed"));
    }

    if (report)
        *report = t.report();
    return t.failed == 0;
}

} // namespace veltrane
