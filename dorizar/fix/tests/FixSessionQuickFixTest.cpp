// The session against a real FIX 4.4 acceptor (QuickFIX), not only against our own stand-in.

#include "fix/FixSession.h"
#include "fix/FixWire.h"

#include "FixTestApp.h"
#include "IsolatedHomeFixture.h"
#include "QuickFixPeer.h"
#include "TestPaths.h"

#include "veltrane/fix.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using fix_test::newOrderFrame;

// Listening on port 0 makes the operating system choose an unused port. The probe socket closes
// when the function returns, which leaves the number free for the peer to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Holds the arguments of executionReport that the tests look at. The connection in SetUp drops the
// second byte array, the bool and the last double.
struct ExecReport {
    QByteArray clOrdId;
    char execType;
    char ordStatus;
    double cumQty;
    double avgPx;
    double lastPx;
    double lastQty;
};

class FixSessionQuickFixTest : public testing_support::IsolatedHomeFixture {
protected:
    FixSessionQuickFixTest() { ensureFixTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // A skip here leaves SetUp before the peer starts, and the test body does not run.
        // GoogleTest still calls TearDown, which then meets a null session and a process that was
        // not started.
        if (!testing::quickFixPeerProgram())
            GTEST_SKIP() << testing::kNoQuickFixPeer;
        port = freePort();
        peer.setProgram(testing_support::besideTestProgram(testing::quickFixPeerProgram()));
        peer.setArguments({QString::number(port), "BROKER", "VELTRANE", temp_.filePath("quickfix"), "1"});
        peer.start();
        // The session must not connect before the peer has printed this line. The assertion ends
        // SetUp and keeps the test body from running if the line is not there within five seconds.
        ASSERT_TRUE(waitLine("READY " + QByteArray::number(port))) << peerOutput.toStdString();

        FixSessionConfig config;
        config.port = port;
        // One second is short enough for two heartbeats to fit into the five-second waits of the
        // tests.
        config.heartBtIntSecs = 1;
        config.orderAckTimeoutSecs = 2;
        config.sequenceFile = temp_.filePath("broker_seq.dat");
        session = std::make_unique<FixSession>(config);
        QObject::connect(session.get(), &FixSession::executionReport, session.get(),
                         [this](const QByteArray& clOrdId, const QByteArray&, char execType, char ordStatus,
                                double cumQty, double avgPx, double lastPx, double lastQty, bool, double) {
                             reports.push_back({clOrdId, execType, ordStatus, cumQty, avgPx, lastPx, lastQty});
                         });
        QObject::connect(session.get(), &FixSession::sessionAlarm, session.get(),
                         [this](FixSession::Alarm kind, const TraderText&) { alarms.push_back(kind); });
    }

    void TearDown() override
    {
        // The session goes first because its signal handlers write into reports and alarms. Those
        // members are declared after it, so plain member destruction would remove them while the
        // session still existed.
        session.reset();
        // Closing the write channel gives the peer end of file on its standard input. A peer still
        // running after five seconds is killed, so it does not outlive the test.
        peer.closeWriteChannel();
        if (!peer.waitForFinished(5000))
            peer.kill();
        IsolatedHomeFixture::TearDown();
    }

    // Matches a whole line anywhere in the output so far, so a line printed before the call also
    // counts. Waiting runs the event loop, which lets the session work meanwhile.
    bool waitLine(const QByteArray& line, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return peerLines().contains(line); }, timeoutMs);
    }
    // Output is accumulated, so each call returns the lines from the start of the process. The
    // last element is whatever follows the last newline: empty, or a line still being written.
    QList<QByteArray> peerLines()
    {
        peerOutput += peer.readAllStandardOutput();
        return peerOutput.split('\n');
    }
    // Both sides have to agree: the session reports Online and the peer has printed its own LOGON
    // line.
    bool goOnline()
    {
        session->connectToBroker();
        return QTest::qWaitFor([&] { return session->state() == FixSession::Online; }, 5000) && waitLine("LOGON");
    }
    bool alarmed(FixSession::Alarm kind) const
    {
        return std::find(alarms.begin(), alarms.end(), kind) != alarms.end();
    }

    QProcess peer;
    quint16 port = 0;
    QByteArray peerOutput;
    std::unique_ptr<FixSession> session;
    std::vector<ExecReport> reports;
    std::vector<FixSession::Alarm> alarms;
};

TEST_F(FixSessionQuickFixTest, LogsOnKeepsHeartbeatingTradesAndHonoursThePeersLogout)
{
    ASSERT_TRUE(goOnline()) << peerOutput.toStdString();

    // QuickFIX would log us out over missing or malformed heartbeats.
    EXPECT_TRUE(QTest::qWaitFor([&] { return peerLines().count("HEARTBEAT") >= 2; }, 5000));
    EXPECT_EQ(session->state(), FixSession::Online);

    ASSERT_TRUE(session->sendOrderFrame(newOrderFrame("veltrane-000001", 1, 5000.25), "veltrane-000001"));
    // The order is answered by two reports: New (ExecType 0) and then a trade (ExecType F) that
    // fills it completely (OrdStatus 2).
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() >= 2; }, 5000));
    EXPECT_TRUE(waitLine("ORDER veltrane-000001"));
    EXPECT_EQ(reports[0].clOrdId, "veltrane-000001");
    EXPECT_EQ(reports[0].execType, '0');
    EXPECT_EQ(reports[0].ordStatus, '0');
    EXPECT_EQ(reports[1].execType, 'F');
    EXPECT_EQ(reports[1].ordStatus, '2');
    EXPECT_DOUBLE_EQ(reports[1].cumQty, 2);
    EXPECT_DOUBLE_EQ(reports[1].lastQty, 2);
    EXPECT_DOUBLE_EQ(reports[1].lastPx, 5000.25);
    EXPECT_DOUBLE_EQ(reports[1].avgPx, 5000.25);

    // The spy is in place before the logout is requested. Searching the recorded changes finds
    // OffLine even if the session has moved on to another state by the time the condition is
    // checked.
    QSignalSpy states(session.get(), &FixSession::stateChanged);
    peer.write("LOGOUT end of day\n");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const QList<QVariant>& change : states) {
            if (change.at(0).value<FixSession::State>() == FixSession::OffLine)
                return true;
        }
        return false;
    }, 5000));
    EXPECT_TRUE(waitLine("LOGOUT"));
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_FALSE(alarmed(FixSession::OrderAckOverdue));
    EXPECT_FALSE(alarmed(FixSession::InboundSequenceIntegrity));
}

TEST_F(FixSessionQuickFixTest, GapInThePeersNumbersIsAskedForAndNothingIsLost)
{
    ASSERT_TRUE(goOnline()) << peerOutput.toStdString();

    // The peer leaves three numbers unused; its answers to the order arrive above the gap.
    peer.write("SKIP 3\n");
    // The skip has to be confirmed before the order goes out, otherwise the reports could still
    // carry numbers below the gap.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<QByteArray> lines = peerLines();
        return std::any_of(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("SKIPPED "); });
    }, 5000));
    ASSERT_TRUE(session->sendOrderFrame(newOrderFrame("veltrane-000002", 1, 5000.25), "veltrane-000002"));

    // In FIX 4.4 an end number of 0 in a ResendRequest means everything from the start number
    // onwards. The start number is left open here.
    const auto resendAsked = [&] {
        for (const QByteArray& line : peerLines()) {
            if (line.startsWith("RESEND ") && line.endsWith(" 0"))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(resendAsked, 5000)) << peerOutput.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() >= 2; }, 5000));
    EXPECT_TRUE(alarmed(FixSession::InboundGapDetected));
    EXPECT_FALSE(alarmed(FixSession::InboundGapUnrecovered));
    EXPECT_FALSE(alarmed(FixSession::InboundSequenceIntegrity));

    // Replayed reports come once each: the New and the Fill, nothing twice.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].execType, '0');
    EXPECT_EQ(reports[1].execType, 'F');
    EXPECT_EQ(session->state(), FixSession::Online);

    // The link keeps working after the recovery.
    const qsizetype heartbeats = peerLines().count("HEARTBEAT");
    // The peer's output is cumulative, so the count has to rise above the value taken just before.
    // Heartbeats from before the gap do not satisfy this.
    EXPECT_TRUE(QTest::qWaitFor([&] { return peerLines().count("HEARTBEAT") > heartbeats; }, 5000));
    EXPECT_EQ(session->state(), FixSession::Online);
}

} // namespace
} // namespace veltrane
