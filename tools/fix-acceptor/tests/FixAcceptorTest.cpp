/*
 * Drives FixAcceptor over loopback sockets and checks both what it records of the inbound stream
 * and what it sends. Client is the other end of the link: it cuts the received bytes into frames,
 * and parse() turns a frame into a tag map for the assertions. Acceptor and client live on one
 * thread, so a wait that needs the acceptor to act has to spin the Qt event loop rather than
 * block. Many frames are built with FixAcceptor::frame() itself, so the first test pins that
 * function to literal bytes.
 */
#include "FixAcceptor.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace veltrane::testing {
namespace {

// Supplies the QCoreApplication that the sockets, timers and event-loop waits need. gtest runs
// SetUp once before the first test, and an instance that already exists is kept.
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QCoreApplication keeps using argc and argv after its constructor, so they are static and
        // outlive this call.
        static int argc = 1;
        static char name[] = "veltrane_fix_acceptor_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv); // leaked: a static one crashes at exit
    }
};

// Registered during static initialisation, before the tests run; gtest takes ownership of the
// environment object.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplication);

using Fields = std::map<int, QByteArray>;

// Splits at SOH and then at the first '=', so a value may itself contain '='. Field order is lost
// and a repeated tag keeps its last value, so this suits checks of single fields, not of repeating
// groups.
Fields parse(const QByteArray& frame)
{
    Fields out;
    for (const QByteArray& field : frame.split('\x01')) {
        const qsizetype eq = field.indexOf('=');
        // Drops the empty piece after the closing SOH and pieces with nothing before '='. A tag
        // that is not a number ends up under key 0.
        if (eq > 0)
            out[field.left(eq).toInt()] = field.mid(eq + 1);
    }
    return out;
}

// A frame as the terminal would send it to the acceptor.
QByteArray clientFrame(const QByteArray& type, uint64_t seq, const FieldList& body = {}, bool possDup = false)
{
    // The order 49, 56, 34, 52 is the one frameProblems() demands after 8, 9 and 35. The CompIDs
    // mirror the defaults in FixAcceptorOptions; if those change, these must follow or the frames
    // count as violations.
    FieldList fields = {{49, "VELTRANE"}, {56, "BROKER"}, {34, QByteArray::number(qulonglong(seq))},
                        {52, FixAcceptor::sendingTimeNow()}};
    // 43 and 122 go directly after 52, ahead of the body fields.
    if (possDup)
        fields += FieldList{{43, "Y"}, {122, FixAcceptor::sendingTimeNow()}};
    return FixAcceptor::frame(type, fields + body);
}

// The terminal's end of the link, cutting frames as they come.
class Client {
public:
    // Takes ownership of the socket.
    explicit Client(QTcpSocket* socket = new QTcpSocket) : socket(socket) {}

    bool connect(quint16 port)
    {
        // Blocking is fine here although the acceptor shares this thread: the kernel completes the
        // TCP handshake for a listening port before the acceptor gets to accept.
        socket->connectToHost(QHostAddress::LocalHost, port);
        return socket->waitForConnected(5000);
    }
    void write(const QByteArray& bytes)
    {
        // The flush passes the bytes on now instead of at the next turn of the event loop, so
        // consecutive calls do not simply pile up in Qt's write buffer.
        socket->write(bytes);
        socket->flush();
    }
    bool waitFrames(qsizetype n, int timeoutMs = 5000)
    {
        // n is the total since the connection began, not the number of new frames, so a test
        // raises it as it goes on. Spinning the loop here is also what lets the acceptor read and
        // answer.
        return QTest::qWaitFor([&] { return read().size() >= n; }, timeoutMs);
    }
    // Moves whatever has arrived into the buffer and cuts off the complete frames. It does not
    // wait, and calling it again without new data changes nothing.
    const QList<QByteArray>& read()
    {
        buffer += socket->readAll();
        // The leading SOH keeps a tag such as 110= from matching. The literal is in two parts
        // because "\x0110" would be read as one longer hex escape.
        for (qsizetype end = buffer.indexOf("\x01" "10="); end >= 0; end = buffer.indexOf("\x01" "10=")) {
            const qsizetype stop = buffer.indexOf('\x01', end + 1);
            // The CheckSum field has begun but its closing SOH is still to come, so the bytes stay
            // for the next read.
            if (stop < 0)
                break;
            // Takes everything from the start of the buffer, so junk sent ahead of 8= stays at the
            // front of the frame. ByteFaultsReachTheClientAsScripted relies on this.
            frames.append(buffer.left(stop + 1));
            buffer.remove(0, stop + 1);
        }
        return frames;
    }

    std::unique_ptr<QTcpSocket> socket;
    // Bytes received after the last complete frame.
    QByteArray buffer;
    // Frames in order of arrival; read() only appends, so an index keeps its meaning through a
    // test.
    QList<QByteArray> frames;
};

// ---- framing checks on hand-made frames ----

TEST(FixAcceptorFrame, BuildsTheReferenceHeartbeat)
{
    // BodyLength covers 35= up to the SOH before 10=: 5 + 10 + 10 + 5 + 25 = 55 bytes.
    const QByteArray built = FixAcceptor::frame(
        "0", {{49, "SERVER"}, {56, "CLIENT"}, {34, "2"}, {52, "20260807-12:00:00.000"}});
    EXPECT_EQ(built, FixAcceptor::pipeToSoh(
        "8=FIX.4.4|9=55|35=0|49=SERVER|56=CLIENT|34=2|52=20260807-12:00:00.000|10=089|"));
    // Without fields the body is just 35=X and its SOH, 5 bytes. The bytes before 10= add up to
    // 971, and 971 mod 256 is 203.
    EXPECT_EQ(FixAcceptor::frame("X", {}), FixAcceptor::pipeToSoh("8=FIX.4.4|9=5|35=X|10=203|"));
}

TEST(FixAcceptorFrame, FindsEachFaultOfAWholeFrame)
{
    const QByteArray good = FixAcceptor::pipeToSoh(
        "8=FIX.4.4|9=55|35=0|49=SERVER|56=CLIENT|34=2|52=20260807-12:00:00.000|10=089|");
    const struct {
        const char* name;
        QByteArray frame;
        QString fault; // empty: a clean frame
    } cases[] = {
        {"clean", good, {}},
        {"bad checksum", FixAcceptor::withBadCheckSum(good), "CheckSum 090, computed 089"},
        {"short body length", QByteArray(good).replace("9=55", "9=54"), "BodyLength 54, counted 55"},
        {"fix 4.2", FixAcceptor::frame("0", {{49, "S"}, {56, "C"}, {34, "2"}, {52, "20260807-12:00:00.000"}})
                        .replace("FIX.4.4", "FIX.4.2"),
         "BeginString is not FIX.4.4"},
        {"seq after time", FixAcceptor::frame("0", {{49, "S"}, {56, "C"}, {52, "20260807-12:00:00.000"}, {34, "2"}}),
         "header field 6 is tag 52, expected 34"},
        {"target before sender", FixAcceptor::frame("0", {{56, "C"}, {49, "S"}, {34, "2"}, {52, "20260807-12:00:00.000"}}),
         "header field 4 is tag 56, expected 49"},
        {"seconds only", FixAcceptor::frame("0", {{49, "S"}, {56, "C"}, {34, "2"}, {52, "20260807-12:00:00"}}),
         "SendingTime \"20260807-12:00:00\" is not yyyyMMdd-HH:mm:ss.zzz"},
        {"empty value", FixAcceptor::frame("0", {{49, "S"}, {56, "C"}, {34, "2"}, {52, "20260807-12:00:00.000"}, {58, ""}}),
         "tag 58 has an empty value"},
        {"control byte", FixAcceptor::frame("D", {{49, "S"}, {56, "C"}, {34, "2"}, {52, "20260807-12:00:00.000"}, {55, "ES\n"}}),
         "tag 55 carries a control byte"},
        {"no checksum", FixAcceptor::pipeToSoh("8=FIX.4.4|9=5|35=0|"), "last field is not 10 CheckSum"},
    };
    for (const auto& c : cases) {
        // A clean frame must yield no problem, while a faulty one has to include the named fault
        // and may have others. Turning 9=55 into 9=54, for example, also lowers the byte sum by
        // one, so the written CheckSum no longer fits either.
        const QStringList problems = FixAcceptor::frameProblems(c.frame);
        if (c.fault.isEmpty())
            EXPECT_TRUE(problems.isEmpty()) << c.name << ": " << problems.join("; ").toStdString();
        else
            EXPECT_TRUE(problems.join("; ").contains(c.fault)) << c.name << ": " << problems.join("; ").toStdString();
    }
}

// ---- the inbound record over a real socket ----

TEST(FixAcceptorInbound, RecordsEachFaultOfTheStream)
{
    const struct {
        const char* name;
        // A function rather than a list, so the frames are built when the case runs and 52 carries
        // a current time.
        std::function<QList<QByteArray>()> writes; // one write per entry
        int frames;
        QString fault; // empty: no violation at all
    } cases[] = {
        {"in order", [] { return QList<QByteArray>{clientFrame("A", 1), clientFrame("0", 2)}; }, 2, {}},
        {"two frames in one write", [] { return QList<QByteArray>{clientFrame("A", 1) + clientFrame("0", 2)}; }, 2, {}},
        {"split frame", [] {
             // Both halves are cut from one frame; a second clientFrame() call could carry another
             // SendingTime and CheckSum.
             const QByteArray f = clientFrame("A", 1);
             return QList<QByteArray>{f.left(20), f.mid(20)};
         }, 1, {}},
        {"gap", [] { return QList<QByteArray>{clientFrame("A", 1), clientFrame("0", 3)}; }, 2, "MsgSeqNum 3, expected 2"},
        {"backwards", [] { return QList<QByteArray>{clientFrame("A", 5), clientFrame("0", 4)}; }, 2, "MsgSeqNum 4, expected 6"},
        {"possdup replay is no fault", [] {
             // After 5 the acceptor expects 6. The 43=Y frame numbered 3 is neither a fault nor a
             // step back, so 6 still fits.
             return QList<QByteArray>{clientFrame("A", 5), clientFrame("8", 3, {}, true), clientFrame("0", 6)};
         }, 3, {}},
        {"gap fill moves the expectation", [] {
             // 36=9 makes 9 the next expected number, so a Heartbeat numbered 9 straight after 2
             // is no gap.
             return QList<QByteArray>{clientFrame("A", 1), clientFrame("4", 2, {{123, "Y"}, {36, "9"}}, true),
                                      clientFrame("0", 9)};
         }, 3, {}},
        {"garbage before 8=", [] { return QList<QByteArray>{"xx" + clientFrame("A", 1)}; }, 1, "2 garbage byte(s) before 8="},
        {"bad checksum", [] { return QList<QByteArray>{FixAcceptor::withBadCheckSum(clientFrame("A", 1))}; }, 1, "CheckSum"},
        {"wrong sender", [] {
             // Built by hand because clientFrame() fixes 49 to VELTRANE.
             return QList<QByteArray>{FixAcceptor::frame("A", {{49, "OTHER"}, {56, "BROKER"}, {34, "1"},
                                                               {52, FixAcceptor::sendingTimeNow()}})};
         }, 1, "SenderCompID \"OTHER\", expected \"VELTRANE\""},
        {"no seq", [] {
             return QList<QByteArray>{FixAcceptor::frame("0", {{49, "VELTRANE"}, {56, "BROKER"}, {52, FixAcceptor::sendingTimeNow()}})};
         }, 1, "no usable MsgSeqNum"},
    };
    for (const auto& c : cases) {
        FixAcceptorOptions options;
        options.answerLogon = false;
        // A new acceptor for each case has no expected number yet, so the first frame sets it: a
        // Logon numbered 5 is no fault and makes 6 the next one.
        FixAcceptor acceptor(options);
        ASSERT_TRUE(acceptor.listen());
        Client client;
        ASSERT_TRUE(client.connect(acceptor.port())) << c.name;
        for (const QByteArray& bytes : c.writes()) {
            client.write(bytes);
            QTest::qWait(5); // lets the split halves arrive apart
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return acceptor.received().size() >= c.frames; }, 5000)) << c.name;
        // The wait above ends at c.frames or more, so this equality is what catches a surplus
        // frame that is already there.
        EXPECT_EQ(acceptor.received().size(), c.frames) << c.name;
        const QString all = acceptor.violations().join("; ");
        if (c.fault.isEmpty())
            EXPECT_TRUE(all.isEmpty()) << c.name << ": " << all.toStdString();
        else
            EXPECT_TRUE(all.contains(c.fault)) << c.name << ": " << all.toStdString();
    }
}

// ---- automatic answers ----

class FixAcceptorLink : public ::testing::Test {
protected:
    // The order matters: listen() settles the port that connect() needs, and waitForClient() spins
    // the loop until the acceptor has taken the connection, so a scripted send that follows has a
    // client to go to.
    void start(FixAcceptorOptions options = {})
    {
        acceptor = std::make_unique<FixAcceptor>(options);
        ASSERT_TRUE(acceptor->listen());
        ASSERT_TRUE(client.connect(acceptor->port()));
        ASSERT_TRUE(acceptor->waitForClient());
    }
    // Looks only at frames already cut, so waitFrames() has to come first. An index past the end
    // gives an empty map, on which at() throws instead of reading out of bounds.
    Fields frameAt(qsizetype i) { return parse(client.frames.value(i)); }

    // Empty until start() runs, which lets each test choose its options first.
    std::unique_ptr<FixAcceptor> acceptor;
    Client client;
};

// Starting at 100 keeps the acceptor's numbers apart from the client's 1 and 2: the Logon answer
// must carry 100 and the Heartbeat 101.
TEST_F(FixAcceptorLink, AnswersLogonAndTestRequestWithItsOwnNumbers)
{
    FixAcceptorOptions options;
    options.firstSeqNum = 100;
    start(options);
    // Has to exist before the wait below, as the signals are emitted while that wait spins the
    // loop.
    QSignalSpy spy(acceptor.get(), &FixAcceptor::messageReceived);
    client.write(clientFrame("A", 1, {{98, "0"}, {108, "7"}}) + clientFrame("1", 2, {{112, "tr-1"}}));
    ASSERT_TRUE(client.waitFrames(2));
    ASSERT_EQ(spy.count(), 2);
    // Second signal, first argument; the spy stores arguments as QVariant, so the Inbound is
    // unpacked from there.
    EXPECT_EQ(spy.at(1).at(0).value<Inbound>().value(112), "tr-1");
    const Fields logon = frameAt(0);
    EXPECT_EQ(logon.at(35), "A");
    EXPECT_EQ(logon.at(49), "BROKER");
    EXPECT_EQ(logon.at(56), "VELTRANE");
    EXPECT_EQ(logon.at(34), "100");
    EXPECT_EQ(logon.at(108), "7");
    const Fields heartbeat = frameAt(1);
    EXPECT_EQ(heartbeat.at(35), "0");
    EXPECT_EQ(heartbeat.at(34), "101");
    EXPECT_EQ(heartbeat.at(112), "tr-1");
    for (const QByteArray& frame : client.frames)
        EXPECT_TRUE(FixAcceptor::frameProblems(frame).isEmpty());
}

TEST_F(FixAcceptorLink, OwnHeartbeatsFollowTheLogonAnswer)
{
    FixAcceptorOptions options;
    options.heartbeatEverySecs = 1;
    start(options);
    client.write(clientFrame("A", 1, {{98, "0"}, {108, "1"}}));
    // The Logon answer is the first frame and the one-second timer brings the second. The client
    // sends no TestRequest, so the Heartbeat is no answer to one.
    ASSERT_TRUE(client.waitFrames(2, 3000));
    EXPECT_EQ(frameAt(0).at(35), "A");
    EXPECT_EQ(frameAt(1).at(35), "0");
    EXPECT_EQ(frameAt(1).at(34), "2");
}

TEST_F(FixAcceptorLink, SilentAcceptorAnswersNothing)
{
    start();
    acceptor->setSilent(true);
    client.write(clientFrame("A", 1, {{98, "0"}, {108, "1"}}) + clientFrame("1", 2, {{112, "tr-1"}}));
    // Seeing the TestRequest recorded proves that both frames were read. Without this wait, the
    // silence checked next could just mean that nothing had arrived yet.
    ASSERT_TRUE(acceptor->waitFor("1"));
    EXPECT_FALSE(client.waitFrames(1, 100));
}

TEST_F(FixAcceptorLink, AcceptedOrderGetsNewThenFill)
{
    FixAcceptorOptions options;
    options.acceptOrders = true;
    start(options);
    // No Logon goes ahead of the order; the acceptor is expected to answer it all the same.
    client.write(clientFrame("D", 1, {{11, "veltrane-000001"}, {55, "ES"}, {54, "1"}, {38, "2"}, {40, "2"}, {44, "5000.25"}}));
    ASSERT_TRUE(client.waitFrames(2));
    const Fields fresh = frameAt(0);
    EXPECT_EQ(fresh.at(11), "veltrane-000001");
    EXPECT_EQ(fresh.at(150), "0");
    EXPECT_EQ(fresh.at(39), "0");
    const Fields fill = frameAt(1);
    EXPECT_EQ(fill.at(150), "F");
    EXPECT_EQ(fill.at(39), "2");
    EXPECT_EQ(fill.at(32), "2");
    EXPECT_EQ(fill.at(31), "5000.25");
    EXPECT_EQ(fill.at(14), "2");
    // An ExecID names one report, so the New and the Fill must not share it.
    EXPECT_NE(fresh.at(17), fill.at(17));
}

TEST_F(FixAcceptorLink, ScriptedSendsHaveTheirShape)
{
    start();
    // The cases share one acceptor and depend on their order. The first four sends use 1 to 4, the
    // possdup frame reuses 3, and the resend request takes 5. The reset goes out as 999 but makes
    // 160 the next number, which the Logout then carries.
    const struct {
        const char* name;
        std::function<void(FixAcceptor&)> send;
        Fields expected;
    } cases[] = {
        {"reject", [](FixAcceptor& a) { a.sendReject(5003, "bad tag"); }, {{35, "3"}, {45, "5003"}, {58, "bad tag"}}},
        {"business reject", [](FixAcceptor& a) { a.sendBusinessReject("D", "ORD-1", "no"); },
         {{35, "j"}, {372, "D"}, {11, "ORD-1"}, {380, "3"}, {58, "no"}}},
        {"cancel reject", [](FixAcceptor& a) { a.sendCancelReject("cxl-1", "ORD-1", "too late"); },
         {{35, "9"}, {11, "cxl-1"}, {41, "ORD-1"}, {434, "1"}, {58, "too late"}}},
        {"report with commission", [](FixAcceptor& a) {
             a.sendExecutionReport("ORD-1", '1', '1', 1, 4500, 1, 4500, {{17, "E-1"}, {12, "1.25"}, {41, "ORD-0"}});
         }, {{35, "8"}, {17, "E-1"}, {12, "1.25"}, {41, "ORD-0"}, {150, "1"}}},
        {"possdup", [](FixAcceptor& a) { 
             SendOptions options = SendOptions::at(3);
             options.possDup = true;
             // Otherwise the next number would become 3 + 1 = 4, which the execution report has
             // already used.
             options.consumeSeq = false;
             a.send("0", {}, options);
         },
         {{35, "0"}, {34, "3"}, {43, "Y"}}},
        {"resend request", [](FixAcceptor& a) { a.sendResendRequest(40); }, {{35, "2"}, {7, "40"}, {16, "0"}}},
        {"reset", [](FixAcceptor& a) { a.sendSequenceReset(160, false, SendOptions::at(999)); },
         {{35, "4"}, {34, "999"}, {36, "160"}}},
        {"logout after the reset", [](FixAcceptor& a) { a.sendLogout("bye"); }, {{35, "5"}, {34, "160"}, {58, "bye"}}},
    };
    qsizetype n = 0;
    for (const auto& c : cases) {
        c.send(*acceptor);
        ASSERT_TRUE(client.waitFrames(++n)) << c.name;
        const Fields got = frameAt(n - 1);
        // Compares just the listed tags, and a missing one shows up as <absent> rather than making
        // at() throw.
        for (const auto& [tag, value] : c.expected)
            EXPECT_EQ(got.count(tag) ? got.at(tag) : QByteArray("<absent>"), value) << c.name << " tag " << tag;
        EXPECT_TRUE(FixAcceptor::frameProblems(client.frames.last()).isEmpty()) << c.name;
    }
    // The Logout used 160, so neither the 999 of the reset nor the reused 3 has left a trace in
    // the count.
    EXPECT_EQ(acceptor->nextSeqNum(), 161u);
}

TEST_F(FixAcceptorLink, ReplayResendsLostReportsAndGapFillsTheRest)
{
    FixAcceptorOptions options;
    options.firstSeqNum = 100;
    options.answerLogon = false;
    start(options);
    acceptor->sendHeartbeat();                                           // 100
    acceptor->skipSeqNums(2);                                            // 101, 102 never sent
    acceptor->sendExecutionReport("ORD-1", '0', '0', 0, 0, 0, 0, {}, SendOptions::lost()); // 103 lost
    acceptor->sendExecutionReport("ORD-1", 'F', '2', 1, 10, 1, 10);     // 104
    // Two frames, not three: 103 is stored for replay but never written.
    ASSERT_TRUE(client.waitFrames(2));
    // With 0 as the end the replay runs to the last number used, 104.
    acceptor->replay(100, 0);
    // Two earlier frames plus three from the replay: one gap fill, then 103 and 104.
    ASSERT_TRUE(client.waitFrames(5));
    const Fields fill100 = frameAt(2);
    EXPECT_EQ(fill100.at(35), "4");
    EXPECT_EQ(fill100.at(34), "100");
    EXPECT_EQ(fill100.at(123), "Y");
    // One fill covers the session-level Heartbeat 100 and the unused 101 and 102, so it points to
    // 103, the first number with a real message.
    EXPECT_EQ(fill100.at(36), "103");
    const Fields lost = frameAt(3);
    EXPECT_EQ(lost.at(34), "103");
    EXPECT_EQ(lost.at(43), "Y");
    EXPECT_EQ(lost.at(150), "0");
    EXPECT_TRUE(lost.count(122));
    EXPECT_EQ(frameAt(4).at(34), "104");
    EXPECT_EQ(frameAt(4).at(150), "F");
    // Replayed frames go out under their old numbers, so the next new one is still 105.
    EXPECT_EQ(acceptor->nextSeqNum(), 105u);
}

TEST_F(FixAcceptorLink, MassStatusAndPositionsAnswersHaveTheirShape)
{
    start();
    // The values follow the member order of BrokerOrderRow. B-2 is a partly filled sell: 3
    // ordered, 1 left, at 18000.5.
    acceptor->setBrokerWorkingOrders({{"A-1", "ES", '1', 2, 2, 5000, {}, {}, '0'}, {"B-2", "NQ", '2', 3, 1, 18000.5, {}, {}, '1'}});
    acceptor->setBrokerPositions({{"ES", 2}, {"NQ", -1}});
    client.write(clientFrame("AF", 1, {{584, "mass-1"}, {585, "7"}}) +
                 clientFrame("AN", 2, {{710, "pos-1"}, {724, "0"}, {263, "0"}, {1, "ACC"}, {581, "1"}, {715, "20261217"}}));
    // Two order reports, then the AO and one AP for each of the two positions.
    ASSERT_TRUE(client.waitFrames(5));
    const Fields first = frameAt(0);
    const Fields second = frameAt(1);
    EXPECT_EQ(first.at(150), "I");
    EXPECT_EQ(first.at(584), "mass-1");
    // 911 gives the total of reports and stands on the first one already, while 912=Y marks the
    // last alone.
    EXPECT_EQ(first.at(911), "2");
    EXPECT_FALSE(first.count(912));
    EXPECT_EQ(second.at(11), "B-2");
    EXPECT_EQ(second.at(151), "1");
    EXPECT_EQ(second.at(44), "18000.5");
    EXPECT_EQ(second.at(912), "Y");
    const Fields ack = frameAt(2);
    EXPECT_EQ(ack.at(35), "AO");
    EXPECT_EQ(ack.at(710), "pos-1");
    EXPECT_EQ(ack.at(727), "2");
    EXPECT_EQ(ack.at(728), "0");
    const Fields shortNq = frameAt(4);
    EXPECT_EQ(shortNq.at(35), "AP");
    EXPECT_EQ(shortNq.at(55), "NQ");
    // A net quantity of -1 is split into a long side of 0 and a short side of 1, so neither value
    // is negative.
    EXPECT_EQ(shortNq.at(704), "0");
    EXPECT_EQ(shortNq.at(705), "1");
    EXPECT_EQ(shortNq.at(715), "20261217");
}

TEST_F(FixAcceptorLink, EmptyBrokerBookStillClosesBothAnswers)
{
    start();
    client.write(clientFrame("AF", 1, {{584, "mass-1"}, {585, "7"}}) + clientFrame("AN", 2, {{710, "pos-1"}}));
    ASSERT_TRUE(client.waitFrames(2));
    // With no orders there is still one report. Its total of 0 and 912=Y tell the client that the
    // list is complete, rather than leaving it to wait.
    EXPECT_EQ(frameAt(0).at(911), "0");
    EXPECT_EQ(frameAt(0).at(912), "Y");
    EXPECT_EQ(frameAt(1).at(35), "AO");
    // 728=0 came with the two positions above; here the result is 2, and no AP may follow.
    EXPECT_EQ(frameAt(1).at(728), "2");
    EXPECT_FALSE(client.waitFrames(3, 100));
}

TEST_F(FixAcceptorLink, ByteFaultsReachTheClientAsScripted)
{
    start();
    // nextFrame() takes a number without writing anything, so the four frames built in this test
    // hold 1 to 4 even though they leave through the raw sends.
    const QByteArray first = acceptor->nextFrame("0", {});
    const QByteArray second = acceptor->nextFrame("0", {{112, "x"}});
    acceptor->sendRaw(first + second);
    acceptor->sendRaw("junk" + FixAcceptor::withBadCheckSum(acceptor->nextFrame("0", {})));
    // The first 30 bytes leave at once and the rest about 20 ms later, so the client has to join
    // the two parts.
    acceptor->sendRawSplit(acceptor->nextFrame("0", {}), 30, 20);
    ASSERT_TRUE(client.waitFrames(4));
    EXPECT_EQ(client.frames[0], first);
    EXPECT_EQ(client.frames[1], second);
    EXPECT_TRUE(client.frames[2].startsWith("junk8=FIX.4.4"));
    // mid(4) strips "junk", so the problems found belong to the frame itself.
    EXPECT_TRUE(FixAcceptor::frameProblems(client.frames[2].mid(4)).join(' ').contains("CheckSum"));
    EXPECT_EQ(parse(client.frames[3]).at(34), "4");
    EXPECT_TRUE(FixAcceptor::frameProblems(client.frames[3]).isEmpty());
    EXPECT_EQ(acceptor->nextSeqNum(), 5u);
}

TEST_F(FixAcceptorLink, DropConnectionClosesTheLink)
{
    start();
    QSignalSpy dropped(acceptor.get(), &FixAcceptor::clientDisconnected);
    acceptor->dropConnection();
    // The state is checked first because waitForDisconnected() returns false on a socket that is
    // already unconnected.
    EXPECT_TRUE(client.socket->state() == QAbstractSocket::UnconnectedState || client.socket->waitForDisconnected(5000));
    // Nothing since the drop has spun the event loop, so the signal must have come from within
    // dropConnection() itself.
    EXPECT_EQ(dropped.count(), 1);
    EXPECT_FALSE(acceptor->isClientConnected());
}

// ---- TLS ----

TEST(FixAcceptorTls, OnlyTheGoodCertificatePassesVerification)
{
    const struct {
        const char* name;
        TlsMode mode;
        // Whether the client is given the test CA; without it even the good certificate has to
        // fail.
        bool trusted;
        QSslError::SslError error; // NoError: the handshake must succeed
    } cases[] = {
        {"good", TlsMode::Good, true, QSslError::NoError},
        {"wrong name", TlsMode::WrongName, true, QSslError::HostNameMismatch},
        {"self-signed", TlsMode::SelfSigned, true, QSslError::SelfSignedCertificate},
        {"good but CA unknown", TlsMode::Good, false, QSslError::UnableToGetLocalIssuerCertificate},
    };
    for (const auto& c : cases) {
        FixAcceptorOptions options;
        options.tls = c.mode;
        FixAcceptor acceptor(options);
        ASSERT_TRUE(acceptor.listen()) << c.name;
        ASSERT_FALSE(acceptor.caFile().isEmpty()) << c.name;

        QSslSocket socket;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // Replaces the default CA list, so a chain can end only at the test CA, or nowhere when
        // the list is empty.
        config.setCaCertificates(c.trusted ? QSslCertificate::fromPath(acceptor.caFile()) : QList<QSslCertificate>{});
        socket.setSslConfiguration(config);
        QList<QSslError> errors;
        // The errors are collected but not ignored, so the socket still gives up the handshake
        // when there is one.
        QObject::connect(&socket, &QSslSocket::sslErrors, [&](const QList<QSslError>& e) { errors = e; });
        bool failed = false;
        QObject::connect(&socket, &QSslSocket::errorOccurred, [&] { failed = true; });
        // The host named here is what the certificate is checked against. WrongName is issued for
        // another host only, hence the mismatch although its chain is good.
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), acceptor.port());
        // The acceptor runs on this thread: wait without blocking its event loop.
        (void)QTest::qWaitFor([&] { return socket.isEncrypted() || failed || !errors.isEmpty(); }, 5000);
        const bool encrypted = socket.isEncrypted();
        if (c.error == QSslError::NoError) {
            EXPECT_TRUE(encrypted) << c.name << ": " << socket.errorString().toStdString();
            // The client can finish its side of the handshake first, so the acceptor's side gets a
            // wait of its own.
            EXPECT_TRUE(acceptor.waitForClient()) << c.name;
            continue;
        }
        EXPECT_FALSE(encrypted) << c.name;
        bool seen = false;
        // Verification can report several errors for one certificate, so the expected one may
        // stand anywhere in the list.
        for (const QSslError& e : errors)
            seen = seen || e.error() == c.error;
        EXPECT_TRUE(seen) << c.name << ": " << socket.errorString().toStdString();
        // With TLS, a bare TCP connection does not count as a client; a refused handshake must
        // leave the acceptor without one.
        EXPECT_FALSE(acceptor.isClientConnected()) << c.name;
    }
}

} // namespace
} // namespace veltrane::testing
