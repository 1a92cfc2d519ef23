/*
 * Checks how a session tracks the sequence numbers it receives: which number it expects next, how
 * it opens, re-asks for and closes a gap, and what it keeps for the next connection. The first
 * group feeds hand-made messages to unconnected sessions through the probe, so each step runs in a
 * fixed order without waiting for timers. The second group runs a session against a scripted
 * acceptor on a local socket and looks at what reaches the wire. Both share one config, whose
 * sequence file lies in the fixture's folder, so sessions within one test read the same stored
 * mark.
 */
#include "fix/FixSession.h"
#include "fix/FixWire.h"

#include "FixAcceptor.h"
#include "FixSessionInboundProbe.h"
#include "IsolatedHomeFixture.h"
#include "FixTestApp.h"

#include <QCoreApplication>
#include <QFile>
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

// A parsed inbound message: MsgType, MsgSeqNum and any further fields.
FixFields msg(QByteArrayView type, uint64_t seq, std::initializer_list<std::pair<int, QByteArrayView>> more = {})
{
    // The extra fields go in first; type and number are then set on top of them.
    FixFields fields(more);
    fields.set(35, type);
    const QByteArray number = QByteArray::number(static_cast<qulonglong>(seq));
    // A sequence number of 0 leaves tag 34 out altogether, giving a message with no number.
    if (seq != 0)
        fields.set(34, number);
    return fields;
}

// The same message with 43=Y (PossDupFlag). The flag decides the meaning of a number below the
// expectation: with it the message is dropped as already seen, without it the session is dropped.
FixFields replayOf(QByteArrayView type, uint64_t seq)
{
    return msg(type, seq, {{43, "Y"}});
}

// A whole encoded frame rather than parsed fields, because handleFrame takes raw bytes while admit
// takes FixFields. 108=1 agrees with the one-second heartbeat in config().
QByteArray logonFrame(uint64_t seq)
{
    return buildFixFrame("A", {{49, "BROKER"}, {56, "VELTRANE"}, {34, QByteArray::number(static_cast<qulonglong>(seq))},
                               {52, "20260807-12:00:00.000"}, {98, "0"}, {108, "1"}});
}

class FixSessionSequenceTest : public testing_support::IsolatedHomeFixture {
protected:
    // Runs before the test body, so the application is in place before a session is built.
    FixSessionSequenceTest() { ensureFixTestApp(); }

    // The default port serves tests that never call connectToBroker; the socket tests pass the
    // acceptor's port. A first backoff of 30 seconds outlasts the 2 to 5 second waits spelled out
    // in these tests, so an automatic reconnect does not cut into them.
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

    // Argument 0 of the signal is the alarm kind and argument 1 its text. Texts keep the order of
    // emission, and other kinds are passed over, so a test can count one kind while others fire.
    static QStringList alarmTexts(const QSignalSpy& spy, FixSession::Alarm kind)
    {
        QStringList texts;
        for (const auto& call : spy)
            if (call.at(0).value<FixSession::Alarm>() == kind)
                texts.append(call.at(1).value<TraderText>().english());
        return texts;
    }
};

// The walk of a gap from opening to closing, then the acceptor's resets.
TEST_F(FixSessionSequenceTest, GapIsAskedForOnceAndClosedByTheReplay)
{
    FixSession session(config());
    QSignalSpy alarms(&session, &FixSession::sessionAlarm);

    // A new session has no expectation, so the first message sets it: 100 is taken and 101 comes
    // next.
    EXPECT_TRUE(Probe::admit(session, msg("A", 100)));
    EXPECT_EQ(Probe::expected(session), 101u);
    EXPECT_TRUE(Probe::admit(session, msg("0", 101)));
    EXPECT_EQ(Probe::expected(session), 102u);

    // With 102 expected, 105 leaves 102, 103 and 104 missing, hence "3 message(s)". The 105 is
    // refused as well and the expectation stays at 102, so the replay has to bring 105 again.
    EXPECT_FALSE(Probe::admit(session, msg("8", 105)));
    EXPECT_TRUE(Probe::gapOpen(session));
    EXPECT_EQ(Probe::resendFrom(session), 102u);
    EXPECT_EQ(Probe::expected(session), 102u);
    EXPECT_EQ(Probe::highWater(session), 105u);
    EXPECT_EQ(Probe::attempts(session), 1);
    EXPECT_TRUE(Probe::deadlineRunning(session));
    ASSERT_EQ(alarmTexts(alarms, FixSession::InboundGapDetected).size(), 1);
    EXPECT_TRUE(alarmTexts(alarms, FixSession::InboundGapDetected)
                    .front()
                    .startsWith(QStringLiteral("I'm missing 3 message(s) from your broker")));

    // While the gap is open a later number only raises the high-water mark. Attempts and alarms
    // stay at one, so a busy stream does not cause a request per message.
    EXPECT_FALSE(Probe::admit(session, msg("8", 107)));
    EXPECT_EQ(Probe::highWater(session), 107u);
    EXPECT_EQ(Probe::attempts(session), 1);
    EXPECT_EQ(alarms.count(), 1);

    // The replay runs to 107, not 104, because the live 105 and 107 were turned away. Once 107 is
    // in, the expectation has passed the high-water mark, and the gap and its deadline are both
    // gone.
    for (uint64_t seq = 102; seq <= 107; ++seq)
        EXPECT_TRUE(Probe::admit(session, replayOf("8", seq))) << seq;
    EXPECT_FALSE(Probe::gapOpen(session));
    EXPECT_FALSE(Probe::deadlineRunning(session));
    EXPECT_EQ(Probe::expected(session), 108u);

    // A late duplicate of the replay is refused without an alarm and without moving the
    // expectation back.
    EXPECT_FALSE(Probe::admit(session, replayOf("8", 103)));
    EXPECT_EQ(Probe::expected(session), 108u);
    EXPECT_EQ(alarms.count(), 1);
    EXPECT_TRUE(logged("fix_session: dropping already-seen replay MsgType=8 seq=103 (expected 108)"));
}

TEST_F(FixSessionSequenceTest, SequenceResetsMoveTheExpectationOnlyForward)
{
    // An expectedBefore of 0 stands for a session that has no expectation yet. The two counts hold
    // how many alarms of each kind the reset must raise.
    struct Case {
        std::string name;
        uint64_t expectedBefore;
        FixFields reset;
        uint64_t expectedAfter;
        int blindAlarms;
        int unrecoveredAlarms;
        QString alarmDetailPart;
    };
    // A gap fill (123=Y) from 108 to 120 skips 12 numbers and raises the blind-fill alarm; a plain
    // reset from 120 to 160 jumps 40 and counts as unrecovered. Resets to the same or a lower
    // number, or to 0, change nothing. With no expectation set, 4000 is adopted quietly, since
    // there is nothing to measure a jump against.
    const std::vector<Case> cases = {
        {"gap fill skips 12", 108, msg("4", 108, {{123, "Y"}, {36, "120"}}), 120, 1, 0, QStringLiteral("skipped 12")},
        {"backwards gap fill", 120, msg("4", 121, {{123, "Y"}, {36, "110"}}), 120, 0, 0, {}},
        {"reset jumps 40", 120, msg("4", 999, {{36, "160"}}), 160, 0, 1, QStringLiteral("jumped past 40")},
        {"reset to the expectation", 160, msg("4", 5, {{36, "160"}}), 160, 0, 0, {}},
        {"no NewSeqNo", 160, msg("4", 5, {{36, "0"}}), 160, 0, 0, {}},
        {"before any expectation", 0, msg("4", 1, {{36, "4000"}}), 4000, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixSession session(config());
        QSignalSpy alarms(&session, &FixSession::sessionAlarm);
        Probe::setExpected(session, c.expectedBefore);
        // Called directly, without admit, so the message's own number (999 or 5 in some cases)
        // plays no part; the outcome rests on tags 36 and 123.
        Probe::sequenceReset(session, c.reset);
        EXPECT_EQ(Probe::expected(session), c.expectedAfter);
        EXPECT_EQ(alarmTexts(alarms, FixSession::InboundGapFilledBlind).size(), c.blindAlarms);
        EXPECT_EQ(alarmTexts(alarms, FixSession::InboundGapUnrecovered).size(), c.unrecoveredAlarms);
        if (!c.alarmDetailPart.isEmpty()) {
            ASSERT_FALSE(alarms.isEmpty());
            EXPECT_TRUE(alarms.front().at(1).value<TraderText>().english().contains(c.alarmDetailPart));
        }
    }
    EXPECT_TRUE(logged("fix_session: ignoring backwards SequenceReset to 110 (expected 120)"));
    EXPECT_TRUE(logged("fix_session: SequenceReset with no usable NewSeqNo, ignoring"));
}

TEST_F(FixSessionSequenceTest, InOrderGapFillPassesTheGateAndOnlyLogs)
{
    FixSession session(config());
    QSignalSpy alarms(&session, &FixSession::sessionAlarm);
    Probe::setExpected(session, 160);
    const FixFields gapFill = msg("4", 160, {{123, "Y"}, {36, "161"}});
    // Order matters here: admit consumes number 160 and moves the expectation to 161, so the
    // fill's NewSeqNo of 161 no longer lies ahead. The reset is then logged as backwards and
    // raises no alarm, though nothing was lost.
    ASSERT_TRUE(Probe::admit(session, gapFill));
    Probe::sequenceReset(session, gapFill);
    EXPECT_EQ(Probe::expected(session), 161u);
    EXPECT_EQ(alarms.count(), 0);
    EXPECT_TRUE(logged("fix_session: ignoring backwards SequenceReset to 161 (expected 161)"));
}

TEST_F(FixSessionSequenceTest, StreamGoingBackwardsWithoutPossDupDropsTheSession)
{
    // The alarm's last sentence depends on whether the broker-book check is on: it must not
    // promise a check that is switched off.
    struct Case {
        bool reconcileOnLogon;
        QString lastSentence;
    };
    const std::vector<Case> cases = {
        {true, QStringLiteral("When it comes back I'll check your orders and positions against the broker's own book.")},
        {false, QStringLiteral("the broker-book check is switched off, so I can't do it for you.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reconcileOnLogon);
        FixSessionConfig settings = config();
        settings.reconcileOnLogon = c.reconcileOnLogon;
        FixSession session(settings);
        QSignalSpy alarms(&session, &FixSession::sessionAlarm);
        Probe::setExpected(session, 50);
        // 40 is below the expected 50 and carries no 43=Y, so it cannot pass as a replay. The
        // session raises one alarm and goes to Reconnecting.
        EXPECT_FALSE(Probe::admit(session, msg("0", 40)));
        const QStringList texts = alarmTexts(alarms, FixSession::InboundSequenceIntegrity);
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts.front().endsWith(c.lastSentence)) << texts.front().toStdString();
        EXPECT_EQ(session.state(), FixSession::Reconnecting);
    }
    EXPECT_TRUE(logged("MsgType=0 seq=40 < expected=50 with no PossDupFlag"));
}

TEST_F(FixSessionSequenceTest, TestRequestAboveTheExpectationStillOpensTheGap)
{
    FixSession session(config());
    Probe::setExpected(session, 10);
    // A TestRequest gets no exemption from the gate: 12 against an expected 10 is refused and the
    // gap opens from 10.
    EXPECT_FALSE(Probe::admit(session, msg("1", 12, {{112, "tr-9"}})));
    EXPECT_TRUE(Probe::gapOpen(session));
    EXPECT_EQ(Probe::resendFrom(session), 10u);
}

TEST_F(FixSessionSequenceTest, DeadlineReasksTwiceThenGivesUp)
{
    // Trace: 105 against an expected 102 sends request 1, and the replayed 102 moves the start to
    // 103. Two expired deadlines send requests 2 and 3, both from 103. The third expiry finds the
    // attempts used up and gives up on 103 to 105.
    FixSession session(config());
    QSignalSpy alarms(&session, &FixSession::sessionAlarm);
    Probe::setExpected(session, 102);
    Probe::admit(session, msg("8", 105));
    Probe::admit(session, replayOf("8", 102)); // progress moves resend-from

    Probe::resendDeadline(session);
    EXPECT_EQ(Probe::attempts(session), 2);
    Probe::resendDeadline(session);
    EXPECT_EQ(Probe::attempts(session), 3);
    EXPECT_TRUE(logged("fix_session: no replay for gap at seq 103 — re-asking"));
    EXPECT_TRUE(logged("fix_session: sent ResendRequest from seq 103 (attempt 3/3), deadline 10s"));
    EXPECT_EQ(alarmTexts(alarms, FixSession::InboundGapUnrecovered).size(), 0);

    // Giving up closes the gap and sets the expectation to 106, past the high-water mark.
    Probe::resendDeadline(session);
    const QStringList texts = alarmTexts(alarms, FixSession::InboundGapUnrecovered);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.front().startsWith(QStringLiteral("Your broker never resent 3 message(s) I asked for")));
    EXPECT_TRUE(logged("resend unrecovered after 3 attempts: seq 103..105"));
    EXPECT_FALSE(Probe::gapOpen(session));
    EXPECT_EQ(Probe::expected(session), 106u); // the next connection does not ask for 103..105 again
    EXPECT_EQ(session.state(), FixSession::Reconnecting);
}

// Where the last connection left off decides what the first message of the next one means.
TEST_F(FixSessionSequenceTest, ResumingAboveTheMarkAsksForTheMissingRangeAfterLogon)
{
    FixSession session(config());
    QSignalSpy alarms(&session, &FixSession::sessionAlarm);
    // The resume mark, unlike the expectation, is what an earlier connection left behind. It is
    // weighed against the first message of the new one, here the Logon answer.
    Probe::setResumeMark(session, 202);
    Probe::setState(session, FixSession::LoggingIn);
    Probe::handleFrame(session, logonFrame(205));
    session.flushSequenceStores(); // the first mark lands, then the answer is handled

    // A hole found at logon does not block the session: it goes Online first and asks for the
    // range from 202 afterwards.
    EXPECT_EQ(session.state(), FixSession::Online);
    EXPECT_TRUE(Probe::gapOpen(session));
    EXPECT_EQ(Probe::resendFrom(session), 202u);
    EXPECT_EQ(Probe::highWater(session), 205u);
    EXPECT_EQ(Probe::attempts(session), 1);
    EXPECT_EQ(Probe::expected(session), 202u);
    EXPECT_EQ(alarmTexts(alarms, FixSession::InboundGapUnrecovered).size(), 0);
    ASSERT_EQ(alarmTexts(alarms, FixSession::InboundGapDetected).size(), 1);
    EXPECT_TRUE(alarmTexts(alarms, FixSession::InboundGapDetected).front().startsWith(QStringLiteral("I'm missing 3")));

    // The Logon's own number, 205, counts as part of the range, so four replays are needed
    // although three messages were reported missing.
    for (uint64_t seq = 202; seq <= 205; ++seq)
        EXPECT_TRUE(Probe::admit(session, replayOf("8", seq))) << seq;
    EXPECT_FALSE(Probe::gapOpen(session));
    EXPECT_EQ(Probe::expected(session), 206u);
}

// A first number below the mark means the other side restarted its numbering. So 1 after a mark of
// 400 is accepted and 2 is expected next, where the same drop in mid-connection would end the
// session.
TEST_F(FixSessionSequenceTest, ResumingAtOrBelowTheMarkIsQuiet)
{
    struct Case {
        std::string name;
        uint64_t mark;
        uint64_t logonSeq;
    };
    const std::vector<Case> cases = {{"re-based acceptor", 400, 1}, {"exactly where we left off", 202, 202}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixSession session(config());
        QSignalSpy alarms(&session, &FixSession::sessionAlarm);
        Probe::setResumeMark(session, c.mark);
        EXPECT_TRUE(Probe::admit(session, msg("A", c.logonSeq)));
        EXPECT_EQ(Probe::expected(session), c.logonSeq + 1);
        // The mark is used up by the first message; left standing, it would be compared again with
        // later ones.
        EXPECT_EQ(Probe::resumeMark(session), 0u);
        EXPECT_EQ(alarms.count(), 0);
    }
    EXPECT_TRUE(logged("fix_session: counterparty resumed at seq 1 (we left off expecting 400) — no cross-reconnect hole"));
}

TEST_F(FixSessionSequenceTest, InboundExpectationSurvivesARestart)
{
    QString storePath;
    {
        // The inner scopes matter: the expectation reaches the file when the session is destroyed.
        // The store's name comes from the configured one, broker_seq.dat giving
        // broker_seq_inbound.dat.
        FixSession first(config());
        Probe::setExpected(first, 50);
        storePath = Probe::inboundFile(first);
        EXPECT_TRUE(storePath.endsWith(QStringLiteral("/broker_seq_inbound.dat")));
    } // the session ends with 50 expected
    {
        QFile stored(storePath);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(stored.readAll(), QByteArray("50\n"));
    }
    {
        FixSession idle(config()); // never connected: the earlier mark stands
    }
    // No mark is set by hand on this session, so a resend starting at 50 shows that the number
    // came from the file.
    FixSession second(config());
    Probe::setState(second, FixSession::LoggingIn);
    Probe::handleFrame(second, logonFrame(60));
    EXPECT_EQ(second.state(), FixSession::Online);
    EXPECT_TRUE(Probe::gapOpen(second));
    EXPECT_EQ(Probe::resendFrom(second), 50u);
    EXPECT_EQ(Probe::highWater(second), 60u);
    // Nothing from 50 on is handled yet: a crash now must ask for it again.
    QFile stored(storePath);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), QByteArray("50\n"));
}

// Against the scripted acceptor over a real socket.
class FixSessionGapTest : public FixSessionSequenceTest {
protected:
    // The Logon answer uses up firstSeqNum, so starting at 100 leaves 101 as the next number. An
    // ASSERT in a helper returns from the helper alone; callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test too.
    void startOnline(uint64_t firstSeqNum = 100)
    {
        FixAcceptorOptions options;
        options.firstSeqNum = firstSeqNum;
        acceptor = std::make_unique<FixAcceptor>(options);
        // Must come before config(), which needs the port the acceptor is listening on.
        ASSERT_TRUE(acceptor->listen());
        session = std::make_unique<FixSession>(config(acceptor->port()));
        session->connectToBroker();
        ASSERT_TRUE(QTest::qWaitFor([&] { return session->state() == FixSession::Online; }, 5000))
            << "session->state() never became FixSession::Online";
    }
    // The session goes first: its destruction can write to the store in the base fixture's folder,
    // so it has to happen before the base class tears down.
    void TearDown() override
    {
        session.reset();
        acceptor.reset();
        FixSessionSequenceTest::TearDown();
    }

    std::unique_ptr<FixAcceptor> acceptor;
    std::unique_ptr<FixSession> session;
};

TEST_F(FixSessionGapTest, SkippedNumbersAreAskedForAndTheReplayDeliversTheReport)
{
    ASSERT_NO_FATAL_FAILURE(startOnline(100));
    QSignalSpy reports(session.get(), &FixSession::executionReport);
    QSignalSpy alarms(session.get(), &FixSession::sessionAlarm);
    // The heartbeat takes 101, the skip passes over 102 to 104, and the report goes out as 105.
    acceptor->sendHeartbeat();
    acceptor->skipSeqNums(3);
    acceptor->sendExecutionReport("ORD-105", '0', '0', 0, 0, 0, 0);

    ASSERT_TRUE(acceptor->waitFor("2"));
    const auto request = acceptor->last("2");
    EXPECT_EQ(request->value(7), "102");
    // An EndSeqNo of 0 asks for everything from 102 onwards, which also covers the report that was
    // held back.
    EXPECT_EQ(request->value(16), "0");
    // The report has arrived but must not be delivered ahead of the missing messages; it is
    // signalled once, from the replay.
    EXPECT_EQ(reports.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alarmTexts(alarms, FixSession::InboundGapDetected).size() == 1; }, 2000))
        << "alarmTexts(alarms, FixSession::InboundGapDetected).size() never became 1";
    EXPECT_TRUE(alarmTexts(alarms, FixSession::InboundGapDetected).front().startsWith(QStringLiteral("I'm missing 3")));

    acceptor->replay(102, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.count() == 1; }, 5000)) << "reports.count() never became 1";
    EXPECT_EQ(reports.front().at(0).toByteArray(), QByteArray("ORD-105"));
    EXPECT_FALSE(Probe::gapOpen(*session));
    // Both sides agree on the next number again, so nothing was counted twice or left out.
    EXPECT_EQ(Probe::expected(*session), acceptor->nextSeqNum());
    EXPECT_TRUE(acceptor->violations().isEmpty()) << acceptor->violations().join('\n').toStdString();
}

TEST_F(FixSessionGapTest, ThreeUnansweredRequestsLogOutWithUnrecoveredResend)
{
    ASSERT_NO_FATAL_FAILURE(startOnline(100));
    QSignalSpy alarms(session.get(), &FixSession::sessionAlarm);
    // Numbers 101 and 102 are skipped and the heartbeat carries 103, which opens the gap and sends
    // the first request.
    acceptor->skipSeqNums(2);
    acceptor->sendHeartbeat();
    ASSERT_TRUE(acceptor->waitFor("2", 1));
    // The deadline handler is called by hand instead of waiting ten seconds for each expiry. Two
    // calls bring the requests to three; the next one logs out.
    Probe::resendDeadline(*session);
    Probe::resendDeadline(*session);
    ASSERT_TRUE(acceptor->waitFor("2", 3));
    Probe::resendDeadline(*session);

    ASSERT_TRUE(acceptor->waitFor("5"));
    EXPECT_EQ(acceptor->last("5")->value(58), "unrecovered resend");
    EXPECT_TRUE(acceptor->waitForDisconnect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return alarmTexts(alarms, FixSession::InboundGapUnrecovered).size() == 1; }, 2000))
        << "alarmTexts(alarms, FixSession::InboundGapUnrecovered).size() never became 1";
    EXPECT_TRUE(FixSession::isCriticalAlarm(FixSession::InboundGapUnrecovered));
}

TEST_F(FixSessionGapTest, BackwardsNumberLogsOutWithSequenceIntegrity)
{
    ASSERT_NO_FATAL_FAILURE(startOnline(100));
    acceptor->sendHeartbeat(); // 101
    // After 101 the session expects 102, so a heartbeat numbered 90 without 43=Y breaks the
    // sequence.
    acceptor->setNextSeqNum(90);
    acceptor->sendHeartbeat();
    ASSERT_TRUE(acceptor->waitFor("5"));
    EXPECT_EQ(acceptor->last("5")->value(58), "sequence integrity");
    EXPECT_TRUE(acceptor->waitForDisconnect());
}

TEST_F(FixSessionGapTest, PeerResendRequestIsAnsweredWithOneGapFill)
{
    ASSERT_NO_FATAL_FAILURE(startOnline(1));
    // Read before the request, since this is the number the gap fill must name as the next real
    // message.
    const uint64_t next = Probe::nextOutbound(*session);
    acceptor->sendResendRequest(1);
    ASSERT_TRUE(acceptor->waitFor("4"));
    const auto gapFill = acceptor->last("4");
    // The fill takes the first number asked for, 1, instead of a fresh one, so the outbound
    // counter does not move. One message covers the whole range up to the next number.
    EXPECT_EQ(gapFill->seqNum, 1u);
    EXPECT_EQ(gapFill->value(43), "Y");
    EXPECT_EQ(gapFill->value(123), "Y");
    EXPECT_EQ(gapFill->value(36), QByteArray::number(static_cast<qulonglong>(next)));
    EXPECT_EQ(gapFill->value(122), gapFill->value(52));
    EXPECT_EQ(Probe::nextOutbound(*session), next);

    // Asking from a number not yet sent leaves nothing to fill, so the request is logged and not
    // answered.
    acceptor->sendResendRequest(next);
    const std::string replayLine = "fix_session: peer asked for a replay from seq " + std::to_string(next)
                                   + " but our next outbound is " + std::to_string(next);
    // Waiting for the log line proves that the request was handled; otherwise the unchanged count
    // below could just mean it had not arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged(replayLine); }, 2000)) << "never logged: " << replayLine;
    EXPECT_EQ(acceptor->count("4"), 1);
}

TEST_F(FixSessionGapTest, NumbersSentWhileTheLinkWasDownAreAskedForAfterTheNextLogon)
{
    ASSERT_NO_FATAL_FAILURE(startOnline(200));
    acceptor->sendHeartbeat(); // 201
    // The drop has to wait until 201 is processed, or the mark kept for the next connection could
    // be 201.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Probe::expected(*session) == 202u; }, 2000))
        << "Probe::expected(*session) never became 202u";
    acceptor->dropConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Probe::resumeMark(*session) == 202u; }, 2000))
        << "Probe::resumeMark(*session) never became 202u";
    const QString storePath = Probe::inboundFile(*session);
    // The writer lands the mark after the drop; the GUI thread does not wait for it.
    const auto storedNow = [&] {
        QFile file(storePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedNow() == "202\n"; }, 2000)) << storedNow().toStdString();

    acceptor->skipSeqNums(3); // the next Logon answer carries 205
    // Forgets the first connection's messages, so the request found below belongs to the second
    // one.
    acceptor->clearReceived();
    // Reconnects at once instead of sitting out the 30-second backoff.
    session->connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state() == FixSession::Online; }, 5000))
        << "session->state() never became FixSession::Online";
    ASSERT_TRUE(acceptor->waitFor("2"));
    EXPECT_EQ(acceptor->last("2")->value(7), "202");
    // Until the replay arrives the stored mark still asks for it.
    QFile stored(storePath);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), QByteArray("202\n"));
}

} // namespace
} // namespace veltrane
