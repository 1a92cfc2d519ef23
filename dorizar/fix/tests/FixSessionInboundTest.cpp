#include "fix/FixSession.h"
#include "fix/FixWire.h"

#include "FixAcceptor.h"
#include "FixSessionInboundProbe.h"
#include "IsolatedHomeFixture.h"
#include "FixTestApp.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing::FixAcceptor;
using testing::FixAcceptorOptions;
using Probe = FixSessionInboundProbe;

// A frame from a readable body ("35=8|49=...|"), with BodyLength and CheckSum worked out.
QByteArray wireFrame(const QByteArray& readableBody, int bodyLengthDelta = 0)
{
    const QByteArray body = pipeToSoh(readableBody);
    QByteArray frame = "8=FIX.4.4\x01" "9=" + QByteArray::number(body.size() + bodyLengthDelta) + '\x01' + body;
    unsigned sum = 0;
    for (const char c : frame)
        sum += static_cast<unsigned char>(c);
    return frame + "10=" + QByteArray::number(sum % 256).rightJustified(3, '0') + '\x01';
}

QByteArray report(int seq, const QByteArray& clOrdId, const QByteArray& extra = {})
{
    return wireFrame("35=8|49=BROKER|56=VELTRANE|34=" + QByteArray::number(seq)
                     + "|52=20260807-12:00:00.000|11=" + clOrdId + "|17=E-" + clOrdId + "|150=0|39=0|" + extra);
}

QByteArray withBadCheckSum(QByteArray frame)
{
    const qsizetype digit = frame.size() - 2;
    frame[digit] = frame[digit] == '9' ? '0' : static_cast<char>(frame[digit] + 1);
    return frame;
}

class FixSessionInboundTest : public testing_support::IsolatedHomeFixture {
protected:
    FixSessionInboundTest() { ensureFixTestApp(); }

    FixSessionConfig config(quint16 port = 9) const
    {
        FixSessionConfig c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = port;
        c.heartBtIntSecs = 1;
        c.reconnectInitialBackoffSecs = 30; // no surprise reconnects inside a test
        c.sequenceFile = temp_.filePath(QStringLiteral("broker_seq.dat"));
        return c;
    }

    static QList<QByteArray> deliveredIds(const QSignalSpy& spy)
    {
        QList<QByteArray> ids;
        for (const auto& call : spy)
            ids.append(call.at(0).toByteArray());
        return ids;
    }
};

TEST_F(FixSessionInboundTest, FramesAreCutCheckedAndDeliveredInOrder)
{
    const QByteArray a = report(1, "A");
    const QByteArray b = report(2, "B");
    struct Case {
        std::string name;
        QList<QByteArray> reads;
        QList<QByteArray> delivered;
        qsizetype leftBuffered;
    };
    const std::vector<Case> cases = {
        {"two frames in one read", {a + b}, {"A", "B"}, 0},
        {"one frame split over three reads", {a.left(10), a.mid(10, 25), a.mid(35)}, {"A"}, 0},
        {"bytes after the last frame stay buffered", {a + b.left(15)}, {"A"}, 15},
        {"garbage before 8= is skipped", {"garbage\x01" "55=ES\x01" + a}, {"A"}, 0},
        {"a torn frame in front of a whole one", {b.left(40) + a}, {"A"}, 0},
        {"bad CheckSum is ignored, the next frame is not", {withBadCheckSum(a) + b}, {"B"}, 0},
        {"wrong BodyLength is ignored",
         {wireFrame("35=8|49=BROKER|56=VELTRANE|34=1|11=A|150=0|39=0|", 3) + b}, {"B"}, 0},
        {"tags 110 and 210 do not end a frame", {report(1, "A", "110=5|210=x|")}, {"A"}, 0},
        {"a frame without MsgType goes no further", {wireFrame("49=BROKER|34=1|11=A|") + b}, {"B"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixSession session(config());
        QSignalSpy spy(&session, &FixSession::executionReport);
        for (const QByteArray& read : c.reads)
            session.receiveInboundBytes(read);
        // A new install's first message waits for its mark to land, and the rest behind it.
        session.flushSequenceStores();
        EXPECT_EQ(deliveredIds(spy), c.delivered);
        EXPECT_EQ(Probe::buffered(session), c.leftBuffered);
    }
}

TEST_F(FixSessionInboundTest, GarbledFramesAreLoggedAtWarn)
{
    FixSession session(config());
    session.receiveInboundBytes(withBadCheckSum(report(1, "A")));
    session.receiveInboundBytes("noise" + report(2, "B"));
    EXPECT_TRUE(logged("WARN"));
    EXPECT_TRUE(logged("fix_session: garbled inbound frame (CheckSum does not match)"));
    EXPECT_TRUE(logged("fix_session: skipped 5 byte(s) of garbage before an inbound frame"));
}

TEST_F(FixSessionInboundTest, MissingMsgSeqNumIsNotDispatched)
{
    FixSession session(config());
    QSignalSpy spy(&session, &FixSession::executionReport);
    session.receiveInboundBytes(wireFrame("35=8|49=BROKER|56=VELTRANE|11=A|17=E1|150=0|39=0|"));
    session.receiveInboundBytes(wireFrame("35=8|49=BROKER|56=VELTRANE|34=0|11=A|17=E2|150=0|39=0|"));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(logged("fix_session: inbound MsgType=8 carries no usable MsgSeqNum, not dispatching"));
}

TEST_F(FixSessionInboundTest, UnknownMsgTypeIsLoggedAndStillAdvancesTheExpectation)
{
    FixSession session(config());
    session.receiveInboundBytes(wireFrame("35=XX|49=BROKER|56=VELTRANE|34=7|"));
    session.flushSequenceStores(); // the first mark lands, then the message is handled
    EXPECT_TRUE(logged("fix_session: ignoring inbound MsgType=XX"));
    EXPECT_EQ(Probe::expected(session), 8u);
}

TEST_F(FixSessionInboundTest, BytesThatNeverFormAFrameEndTheLinkPastTheCap)
{
    FixSession session(config());
    session.receiveInboundBytes(QByteArray(FixSession::kMaxInboundBuffer, 'x'));
    EXPECT_EQ(Probe::buffered(session), FixSession::kMaxInboundBuffer);
    EXPECT_EQ(session.state(), FixSession::OffLine);

    session.receiveInboundBytes("x");
    EXPECT_EQ(Probe::buffered(session), 0);
    EXPECT_EQ(session.state(), FixSession::Reconnecting);
    EXPECT_TRUE(logged("over the 1048576 byte limit — dropping the link"));
}

TEST_F(FixSessionInboundTest, EveryFrameCountsAsLifeOnTheLink)
{
    struct Case {
        std::string name;
        QByteArray frame;
    };
    const std::vector<Case> cases = {
        {"admitted heartbeat", wireFrame("35=0|49=BROKER|56=VELTRANE|34=1|")},
        {"no MsgType", wireFrame("49=BROKER|56=VELTRANE|34=1|")},
        {"refused by the gate", wireFrame("35=0|49=BROKER|56=VELTRANE|")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixSession session(config()); // heartBtIntSecs 1
        Probe::setState(session, FixSession::Online);
        Probe::setOutstandingTestReqId(session, "tr-1");
        session.receiveInboundBytes(c.frame);
        EXPECT_TRUE(Probe::outstandingTestReqId(session).isEmpty());
        EXPECT_TRUE(Probe::watchdogRunning(session));
        EXPECT_EQ(Probe::watchdogIntervalMs(session), 1500);
    }
}

TEST_F(FixSessionInboundTest, LogonWithoutTheBookCheckNamesOrdersCarriedAcrossTheDrop)
{
    FixSession session(config());
    QSignalSpy alarms(&session, &FixSession::sessionAlarm);
    Probe::recordUnacked(session, "ORD-1", 5);
    Probe::recordUnacked(session, "ORD-2", 6);
    Probe::markAllCarried(session);
    Probe::setState(session, FixSession::LoggingIn);
    Probe::handleFrame(session, wireFrame("35=A|49=BROKER|56=VELTRANE|34=1|52=20260807-12:00:00.000|98=0|108=1|"));
    session.flushSequenceStores(); // the first mark lands, then the answer is handled

    EXPECT_EQ(session.state(), FixSession::Online);
    ASSERT_EQ(alarms.count(), 1);
    EXPECT_EQ(alarms.front().at(0).value<FixSession::Alarm>(), FixSession::ReconcileUnavailable);
    EXPECT_TRUE(alarms.front().at(1).value<TraderText>().english().contains(QStringLiteral("happened to the 2 order(s)")));
    EXPECT_TRUE(logged("reconcileOnLogon=false with 2 un-acked order(s) carried across a disconnect"));

    // A second Logon while Online changes nothing but still passes the gate.
    Probe::handleFrame(session, wireFrame("35=A|49=BROKER|56=VELTRANE|34=2|52=20260807-12:00:00.000|98=0|108=1|"));
    EXPECT_EQ(alarms.count(), 1);
    EXPECT_EQ(Probe::expected(session), 3u);
}

// Against the scripted acceptor over a real socket.
class FixSessionLogonTest : public FixSessionInboundTest {
protected:
    void start(FixAcceptorOptions options = {})
    {
        acceptor = std::make_unique<FixAcceptor>(options);
        ASSERT_TRUE(acceptor->listen());
        session = std::make_unique<FixSession>(config(acceptor->port()));
    }
    void TearDown() override
    {
        session.reset();
        acceptor.reset();
        FixSessionInboundTest::TearDown();
    }

    std::unique_ptr<FixAcceptor> acceptor;
    std::unique_ptr<FixSession> session;
};

TEST_F(FixSessionLogonTest, LogonAnswerBringsTheSessionOnline)
{
    FixAcceptorOptions options;
    options.firstSeqNum = 100;
    start(options);
    QSignalSpy states(session.get(), &FixSession::stateChanged);
    session->connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state() == FixSession::Online; }, 5000))
        << "session->state() never became FixSession::Online";
    EXPECT_EQ(FixSession::stateText(session->state()), QStringLiteral("Broker session online"));
    EXPECT_EQ(Probe::expected(*session), 101u);
    EXPECT_TRUE(logged("fix_session: logon ack received (their seq 100, next expected 101)"));
    EXPECT_TRUE(acceptor->violations().isEmpty()) << acceptor->violations().join('\n').toStdString();
}

TEST_F(FixSessionLogonTest, LogonAnswerFromTheWrongCounterpartyGivesUpTheConnection)
{
    FixAcceptorOptions options;
    options.senderCompId = "IMPOSTOR";
    start(options);
    session->connectToBroker();
    ASSERT_TRUE(acceptor->waitFor("A"));
    ASSERT_TRUE(acceptor->waitForDisconnect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state() != FixSession::LoggingIn; }, 5000))
        << "never held: session->state() != FixSession::LoggingIn";
    EXPECT_NE(session->state(), FixSession::Online);
    EXPECT_TRUE(logged("ERROR"));
    EXPECT_TRUE(logged("SenderCompID=IMPOSTOR"));
    EXPECT_EQ(acceptor->count("5"), 0); // never Online, so no Logout
}

TEST_F(FixSessionLogonTest, ByteFaultsOnTheWireLoseNoGoodFrame)
{
    start();
    session->connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state() == FixSession::Online; }, 5000))
        << "session->state() never became FixSession::Online";
    QSignalSpy reports(session.get(), &FixSession::executionReport);
    const auto body = [](const QByteArray& id) {
        return testing::FieldList{{11, id}, {17, "X-" + id}, {150, "0"}, {39, "0"}};
    };
    testing::SendOptions sameNumber;
    sameNumber.seqNum = acceptor->nextSeqNum();
    sameNumber.consumeSeq = false;
    const QByteArray garbled = FixAcceptor::withBadCheckSum(acceptor->nextFrame("8", body("BAD"), sameNumber));
    const QByteArray first = acceptor->nextFrame("8", body("ONE"));
    const QByteArray second = acceptor->nextFrame("8", body("TWO"));
    const QByteArray bytes = "junk" + garbled + first + second;
    acceptor->sendRawSplit(bytes, bytes.size() - 20); // the last frame arrives in two reads

    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.count() == 2; }, 5000)) << "reports.count() never became 2";
    EXPECT_EQ(reports.at(0).at(0).toByteArray(), QByteArray("ONE"));
    EXPECT_EQ(reports.at(1).at(0).toByteArray(), QByteArray("TWO"));
    EXPECT_FALSE(Probe::gapOpen(*session));
    EXPECT_EQ(acceptor->count("2"), 0);
    EXPECT_TRUE(logged("fix_session: garbled inbound frame"));
}

// However the socket delivers the stream, the session never holds more than the cap
// without a frame end: a report whose end lies past it is not taken in.
TEST_F(FixSessionLogonTest, APeerPastTheCapIsDroppedBeforeTheRestOfItsStreamIsRead)
{
    start();
    session->connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state() == FixSession::Online; }, 5000));
    QSignalSpy reports(session.get(), &FixSession::executionReport);
    const QByteArray filler(FixSession::kMaxInboundBuffer - 10, 'x');
    const QByteArray report = acceptor->nextFrame("8", {{11, "LATE"}, {17, "X-LATE"}, {150, "0"}, {39, "0"}});
    acceptor->sendRaw(filler + report);

    ASSERT_TRUE(acceptor->waitForDisconnect(10000));
    EXPECT_EQ(reports.count(), 0);
    EXPECT_TRUE(logged("over the 1048576 byte limit — dropping the link"));
    EXPECT_EQ(Probe::buffered(*session), 0);
}

// A burst of good frames larger than the cap: the socket holds no more than the cap
// ahead of the session at any moment, and every frame still gets through.
TEST_F(FixSessionLogonTest, ABurstBeyondTheCapIsTakenInNoMoreThanTheCapAtATime)
{
    start();
    session->connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state() == FixSession::Online; }, 5000));
    auto* socket = session->findChild<QAbstractSocket*>();
    ASSERT_NE(socket, nullptr);
    // Room in the kernel for the whole burst, so that it all waits there while the session is busy.
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(5 * FixSession::kMaxInboundBuffer));
    qint64 mostHeld = 0;
    int reports = 0;
    QObject::connect(session.get(), &FixSession::executionReport, session.get(), [&] {
        ++reports;
        mostHeld = std::max(mostHeld, socket->bytesAvailable());
    });
    // Few long frames: the size of the burst matters, not their count.
    const QByteArray text(4000, 't');
    QByteArray burst;
    int sent = 0;
    while (burst.size() < 3 * FixSession::kMaxInboundBuffer) {
        const QByteArray id = "B" + QByteArray::number(sent++);
        burst += acceptor->nextFrame("8", {{11, id}, {17, "X-" + id}, {150, "0"}, {39, "0"}, {58, text}});
    }
    ASSERT_TRUE(acceptor->sendRawAtOnce(burst)) << "the link would not take the burst";

    ASSERT_TRUE(QTest::qWaitFor([&] { return reports == sent; }, 30000)) << reports << " of " << sent;
    EXPECT_LE(mostHeld, FixSession::kMaxInboundBuffer);
    EXPECT_GT(mostHeld, 0) << "the burst never waited in the socket";
    EXPECT_EQ(session->state(), FixSession::Online);
}

TEST_F(FixSessionLogonTest, TestRequestIsAnsweredWithItsId)
{
    start();
    session->connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state() == FixSession::Online; }, 5000))
        << "session->state() never became FixSession::Online";
    acceptor->sendTestRequest("ping-7");
    const auto answeredPing = [&] {
        for (const auto& heartbeat : acceptor->received("0"))
            if (heartbeat.value(112) == "ping-7")
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(answeredPing, 5000)) << "no Heartbeat answered TestReqID ping-7";
    EXPECT_TRUE(acceptor->violations().isEmpty()) << acceptor->violations().join('\n').toStdString();
}

TEST_F(FixSessionLogonTest, PeerLogoutIsNotAnsweredAndLeavesTheSessionOffline)
{
    start();
    session->connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state() == FixSession::Online; }, 5000))
        << "session->state() never became FixSession::Online";
    QSignalSpy states(session.get(), &FixSession::stateChanged);
    acceptor->sendLogout("end of day");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return states.contains(QVariantList{QVariant::fromValue(FixSession::OffLine)}); }, 5000))
        << "never held: states.contains(QVariantList{QVariant::fromValue(FixSession::OffLine)})";
    ASSERT_TRUE(acceptor->waitForDisconnect());
    EXPECT_EQ(acceptor->count("5"), 0);
    EXPECT_TRUE(logged("fix_session: peer-initiated logout received"));
}

} // namespace
} // namespace veltrane
