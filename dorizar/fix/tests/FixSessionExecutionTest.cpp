/*
 * Drives a FixSession with hand-built FIX messages and checks what comes out: the signals it
 * emits, the log lines it writes and the ledger of unacknowledged orders it keeps. Most tests go
 * through the probe, which hands fields straight to the session's handlers without a socket, so
 * results can be checked right after the call. Ledger entries pair a ClOrdID with the number it
 * was sent under, and each test records its own before feeding a message that should or should not
 * clear them. The last test runs the same handling over a real connection to a local acceptor.
 */
#include "fix/FixSession.h"
#include "fix/FixWire.h"

#include "FixAcceptor.h"
#include "FixSessionInboundProbe.h"
#include "IsolatedHomeFixture.h"
#include "FixTestApp.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing::FixAcceptor;
using testing::FixAcceptorOptions;
using Probe = FixSessionInboundProbe;
using fix_test::fields;

// Owns one session that is never connected, with a spy on each of the three signals. Tests that
// loop over cases needing an empty ledger build their own session and spy instead, since ledger
// entries and remembered ExecIDs last as long as the session does.
class FixSessionExecutionTest : public testing_support::IsolatedHomeFixture {
protected:
    FixSessionExecutionTest() { ensureFixTestApp(); }

    // The default port is for sessions that never call connectToBroker; a test that does connect
    // must pass the port its acceptor listens on.
    FixSessionConfig config(quint16 port = 9) const
    {
        FixSessionConfig c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = port;
        c.heartBtIntSecs = 1;
        c.reconnectInitialBackoffSecs = 30;
        c.sequenceFile = temp_.filePath(QStringLiteral("broker_seq.dat"));
        return c;
    }

    void SetUp() override
    {
        // The base fixture goes first because config() builds the sequence file path from its
        // temp_ directory.
        IsolatedHomeFixture::SetUp();
        session = std::make_unique<FixSession>(config());
        reports = std::make_unique<QSignalSpy>(session.get(), &FixSession::executionReport);
        rejects = std::make_unique<QSignalSpy>(session.get(), &FixSession::brokerRejected);
        cancelRejects = std::make_unique<QSignalSpy>(session.get(), &FixSession::cancelRejected);
    }
    void TearDown() override
    {
        // Taken down in reverse order of creation: the spies before the session they watch, and
        // the session before the base fixture whose directory its sequence file lives in.
        cancelRejects.reset();
        rejects.reset();
        reports.reset();
        session.reset();
        IsolatedHomeFixture::TearDown();
    }

    // Declared before the spies, so that implicit destruction, which runs in reverse, also ends
    // the spies first.
    std::unique_ptr<FixSession> session;
    std::unique_ptr<QSignalSpy> reports;
    std::unique_ptr<QSignalSpy> rejects;
    std::unique_ptr<QSignalSpy> cancelRejects;
};

TEST_F(FixSessionExecutionTest, FillPassesEveryFieldThroughWithOrigClOrdId)
{
    // Neighbouring quantities and prices differ on purpose, so a mix-up shows: CumQty is 2 against
    // LastQty 1, and AvgPx 5000.25 against LastPx 5000.5. The signal carries them by position:
    // tags 11, 41, 150, 39, 14, 6, 31 and 32 are arguments 0 to 7, tag 12 fills both 8 and 9, and
    // tags 17, 55 and 54 travel in the facts at 10.
    Probe::executionReport(*session, fields({{11, "rep-3"}, {41, "veltrane-000003"}, {17, "X1"}, {150, "F"},
                                             {39, "1"}, {14, "2"}, {6, "5000.25"}, {31, "5000.5"}, {32, "1"},
                                             {12, "1.25"}, {55, "ESZ5"}, {54, "2"}}));
    // Fatal on purpose: front() on an empty spy would be undefined behaviour.
    ASSERT_EQ(reports->count(), 1);
    const QList<QVariant> call = reports->front();
    EXPECT_EQ(call.at(0).toByteArray(), QByteArray("rep-3"));
    EXPECT_EQ(call.at(1).toByteArray(), QByteArray("veltrane-000003"));
    EXPECT_EQ(call.at(2).value<char>(), 'F');
    EXPECT_EQ(call.at(3).value<char>(), '1');
    EXPECT_DOUBLE_EQ(call.at(4).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(call.at(5).toDouble(), 5000.25);
    EXPECT_DOUBLE_EQ(call.at(6).toDouble(), 5000.5);
    EXPECT_DOUBLE_EQ(call.at(7).toDouble(), 1.0);
    EXPECT_TRUE(call.at(8).toBool());
    EXPECT_DOUBLE_EQ(call.at(9).toDouble(), 1.25);
    const auto facts = call.at(10).value<FixExecutionFacts>();
    EXPECT_EQ(facts.execId, QByteArray("X1"));
    EXPECT_EQ(facts.symbol, QStringLiteral("ESZ5"));
    EXPECT_EQ(facts.side, '2');
}

// A bad number does not drop the report: it is still delivered, with zero in that number's place.
// For commission a separate flag tells "none given" from a value that was read.
TEST_F(FixSessionExecutionTest, UnreadableNumbersReadAsZero)
{
    struct Case {
        std::string name;
        QByteArrayView commission; // empty view: no tag 12 at all
        bool hasCommission;
        double value;
    };
    // A default view has a null data pointer, while "" has a valid pointer and no length. That
    // difference keeps "absent" and "empty" apart when the report is built below. "nan" is its own
    // case because a text-to-double conversion can accept it, so a parse check alone would not
    // turn it away.
    const std::vector<Case> cases = {
        {"commission present", "1.25", true, 1.25},
        {"commission absent", {}, false, 0.0},
        {"commission empty", "", false, 0.0},
        {"commission not a number", "abc", false, 0.0},
        {"commission not finite", "nan", false, 0.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports->clear();
        // The cases share one session, which drops a repeated ExecID. Numbering them C1 to C5
        // keeps every report deliverable.
        const QByteArray execId = "C" + QByteArray::number(++n);
        FixFields report = fields({{11, "ORD-1"}, {17, execId}, {150, "1"}, {39, "1"}, {32, "x"}, {31, ""}});
        if (c.commission.data() != nullptr)
            report.set(12, c.commission);
        Probe::executionReport(*session, report);
        ASSERT_EQ(reports->count(), 1);
        EXPECT_DOUBLE_EQ(reports->front().at(6).toDouble(), 0.0); // LastPx empty
        EXPECT_DOUBLE_EQ(reports->front().at(7).toDouble(), 0.0); // LastQty unreadable
        EXPECT_EQ(reports->front().at(8).toBool(), c.hasCommission);
        EXPECT_DOUBLE_EQ(reports->front().at(9).toDouble(), c.value);
    }
}

// Validation has to come before any side effect. Four of the five reports name ORD-1, which is in
// the ledger, so a handler that cleared the entry first and checked the fields afterwards would
// fail here.
TEST_F(FixSessionExecutionTest, MalformedReportsAreDroppedAndClearNothing)
{
    struct Case {
        std::string name;
        FixFields report;
    };
    const std::vector<Case> cases = {
        {"no ClOrdID", fields({{150, "0"}, {39, "0"}})},
        {"empty ExecType", fields({{11, "ORD-1"}, {150, ""}, {39, "0"}})},
        {"two-character ExecType", fields({{11, "ORD-1"}, {150, "00"}, {39, "0"}})},
        {"no OrdStatus", fields({{11, "ORD-1"}, {150, "0"}})},
        {"control byte as OrdStatus", fields({{11, "ORD-1"}, {150, "0"}, {39, "\x02"}})},
    };
    Probe::recordUnacked(*session, "ORD-1", 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe::executionReport(*session, c.report);
    }
    EXPECT_EQ(reports->count(), 0);
    EXPECT_EQ(rejects->count(), 0);
    EXPECT_EQ(Probe::unacked(*session), QList<QByteArray>{"ORD-1"});
    EXPECT_TRUE(logged("WARN"));
    EXPECT_TRUE(logged("fix_session: malformed ExecutionReport, dropping"));
}

// A report on a cancel carries the cancel's own id in tag 11 and the order's in tag 41. CXL-9 was
// never recorded, so ORD-2 can go only through its match on tag 41. ORD-4, named by neither
// report, must stay.
TEST_F(FixSessionExecutionTest, ReportsClearTheLedgerByClOrdIdOrOrigClOrdId)
{
    Probe::recordUnacked(*session, "ORD-1", 11);
    Probe::recordUnacked(*session, "ORD-2", 12);
    Probe::recordUnacked(*session, "ORD-4", 14);
    Probe::executionReport(*session, fields({{11, "ORD-1"}, {150, "0"}, {39, "0"}}));
    Probe::executionReport(*session, fields({{11, "CXL-9"}, {41, "ORD-2"}, {150, "4"}, {39, "4"}}));
    EXPECT_EQ(Probe::unacked(*session), QList<QByteArray>{"ORD-4"});
    EXPECT_EQ(reports->count(), 2);
}

TEST_F(FixSessionExecutionTest, RepeatedExecIdIsDeliveredOnceWithinTheWindow)
{
    const auto send = [&](const QByteArray& execId) {
        Probe::executionReport(*session, fields({{11, "ORD-1"}, {17, execId}, {150, "0"}, {39, "0"}}));
    };
    send("E-1");
    send("E-1");
    EXPECT_EQ(reports->count(), 1);
    EXPECT_TRUE(logged("fix_session: dropping duplicate ExecID=E-1"));

    // Reports without ExecID are never duplicates.
    Probe::executionReport(*session, fields({{11, "ORD-1"}, {150, "0"}, {39, "0"}}));
    // Two identical reports with no tag 17 both get through, taking the count from 1 to 3. A
    // missing id must not be remembered as if it were an empty one.
    Probe::executionReport(*session, fields({{11, "ORD-1"}, {150, "0"}, {39, "0"}}));
    EXPECT_EQ(reports->count(), 3);

    // 8192 newer ExecIDs push E-1 out of the window.
    for (int i = 0; i < 8192; ++i)
        send("W-" + QByteArray::number(i));
    // Counting restarts after the flood. E-1 has been forgotten and is delivered again, making 1;
    // W-8191, the newest id of the loop, is still remembered, so its repeat leaves the count at 1.
    reports->clear();
    send("E-1");
    EXPECT_EQ(reports->count(), 1);
    send("W-8191");
    EXPECT_EQ(reports->count(), 1);
}

// ExecType 8 is routed to brokerRejected with tag 58 as the reason, in place of executionReport.
// It still counts as an answer to the order, so the ledger entry goes.
TEST_F(FixSessionExecutionTest, RejectedExecTypeEmitsOnlyBrokerRejected)
{
    Probe::recordUnacked(*session, "ORD-5", 15);
    Probe::executionReport(*session, fields({{11, "ORD-5"}, {150, "8"}, {39, "8"}, {58, "price out of band"}}));
    EXPECT_EQ(reports->count(), 0);
    ASSERT_EQ(rejects->count(), 1);
    EXPECT_EQ(rejects->front().at(0).toByteArray(), QByteArray("ORD-5"));
    EXPECT_EQ(rejects->front().at(1).toString(), QStringLiteral("price out of band"));
    EXPECT_TRUE(Probe::unacked(*session).isEmpty());
}

TEST_F(FixSessionExecutionTest, OrderStatusReportTakesNoOtherRoad)
{
    Probe::recordUnacked(*session, "ORD-6", 16);
    Probe::executionReport(*session, fields({{11, "ORD-6"}, {17, "S-1"}, {150, "I"}, {39, "0"}}));
    EXPECT_EQ(reports->count(), 0);
    EXPECT_EQ(rejects->count(), 0);
    EXPECT_EQ(Probe::unacked(*session), QList<QByteArray>{"ORD-6"});
}

// A session-level reject carries no ClOrdID, only the number of the refused message in tag 45. The
// ledger turns that into an order: 5003 was recorded for ORD-3, so that id is reported and its
// entry removed. With 9999 or no tag 45 the signal still fires, with an empty id, and both entries
// stay.
TEST_F(FixSessionExecutionTest, SessionRejectNamesTheOrderByRefSeqNum)
{
    struct Case {
        std::string name;
        QByteArrayView refSeqNum;
        QByteArray clOrdId;
        QList<QByteArray> ledgerAfter;
    };
    const std::vector<Case> cases = {
        {"known RefSeqNum", "5003", "ORD-3", {"ORD-7"}},
        {"unknown RefSeqNum", "9999", "", {"ORD-3", "ORD-7"}},
        {"no RefSeqNum", {}, "", {"ORD-3", "ORD-7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixSession fresh(config());
        QSignalSpy spy(&fresh, &FixSession::brokerRejected);
        Probe::recordUnacked(fresh, "ORD-3", 5003);
        Probe::recordUnacked(fresh, "ORD-7", 5004);
        FixFields reject = fields({{58, "bad tag"}});
        if (c.refSeqNum.data() != nullptr)
            reject.set(45, c.refSeqNum);
        Probe::sessionReject(fresh, reject);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.front().at(0).toByteArray(), c.clOrdId);
        EXPECT_EQ(spy.front().at(1).toString(), QStringLiteral("bad tag"));
        EXPECT_EQ(Probe::unacked(fresh), c.ledgerAfter);
    }
}

// The reject names no order, so the signal carries the text with an empty id and ORD-8 is left
// alone. The message type and reason code appear in the log line.
TEST_F(FixSessionExecutionTest, BusinessRejectReachesTheUserAndLeavesTheLedger)
{
    Probe::recordUnacked(*session, "ORD-8", 18);
    Probe::businessReject(*session, fields({{372, "D"}, {380, "3"}, {58, "unsupported"}}));
    ASSERT_EQ(rejects->count(), 1);
    EXPECT_EQ(rejects->front().at(0).toByteArray(), QByteArray());
    EXPECT_EQ(rejects->front().at(1).toString(), QStringLiteral("unsupported"));
    EXPECT_EQ(Probe::unacked(*session), QList<QByteArray>{"ORD-8"});
    EXPECT_TRUE(logged("fix_session: business reject for MsgType=D reason=3 text=unsupported"));
}

TEST_F(FixSessionExecutionTest, CancelRejectClearsTheLedgerAndTellsTheShell)
{
    struct Case {
        std::string name;
        FixFields reject;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"with Text", fields({{11, "cxl-1"}, {41, "ORD-9"}, {434, "1"}, {58, "too late to cancel"}}),
         QStringLiteral("too late to cancel")},
        {"cancel without Text", fields({{11, "cxl-1"}, {41, "ORD-9"}, {434, "1"}}),
         QStringLiteral("the broker refused the cancel")},
        {"change without Text", fields({{11, "rep-1"}, {41, "ORD-9"}, {434, "2"}}),
         QStringLiteral("the broker refused the change")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixSession fresh(config());
        QSignalSpy spy(&fresh, &FixSession::cancelRejected);
        // The entry recorded is the cancel or change request's own id from tag 11, not ORD-9 from
        // tag 41. The reject answers that request, so that entry is the one to go. Without tag 58
        // the reason shown is chosen by tag 434: 1 gives the cancel wording, 2 the change wording.
        Probe::recordUnacked(fresh, c.reject.value(11), 30);
        Probe::recordUnacked(fresh, "ORD-OTHER", 31);
        Probe::cancelReject(fresh, c.reject);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.front().at(0).toByteArray(), c.reject.value(11));
        EXPECT_EQ(spy.front().at(1).toByteArray(), QByteArray("ORD-9"));
        EXPECT_EQ(spy.front().at(2).toString(), c.reason);
        EXPECT_EQ(Probe::unacked(fresh), QList<QByteArray>{"ORD-OTHER"});
    }
}

// End to end: the acceptor's answers arrive through the socket, the cutter and the gate.
TEST_F(FixSessionExecutionTest, AnswersFromTheAcceptorReachTheSignals)
{
    // The acceptor must be listening before the session is configured, because its port goes into
    // the config. The spies are attached before connecting so that no signal can be missed.
    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    FixSession live(config(acceptor.port()));
    QSignalSpy liveReports(&live, &FixSession::executionReport);
    QSignalSpy liveCancelRejects(&live, &FixSession::cancelRejected);
    live.connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.state() == FixSession::Online; }, 5000))
        << "live.state() never became FixSession::Online";

    testing::ExecReport fill;
    fill.clOrdId = "veltrane-000001";
    fill.execType = 'F';
    fill.ordStatus = '2';
    fill.cumQty = 2;
    fill.avgPx = 5000;
    fill.lastQty = 2;
    fill.lastPx = 5000;
    fill.execId = QByteArray("X-1");
    acceptor.sendExecutionReport(fill);
    acceptor.sendExecutionReport(fill); // same ExecID again
    acceptor.sendCancelReject("cxl-2", "veltrane-000002", "order not found");

    // The cancel reject was sent last on an ordered stream, so its arrival shows that both fills
    // have already been handled. One report at this point therefore means the repeat was dropped,
    // not that it is still on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return liveCancelRejects.count() == 1; }, 5000))
        << "liveCancelRejects.count() never became 1";
    ASSERT_EQ(liveReports.count(), 1);
    EXPECT_EQ(liveReports.front().at(2).value<char>(), 'F');
    EXPECT_DOUBLE_EQ(liveReports.front().at(7).toDouble(), 2.0);
    EXPECT_EQ(liveCancelRejects.front().at(2).toString(), QStringLiteral("order not found"));
}

} // namespace
} // namespace veltrane
