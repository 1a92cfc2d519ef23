/*
 * Exercises MtBridgeSession, a loopback TCP server that exchanges newline-terminated JSON with one
 * EA at a time. A connection must open with a hello that carries the right token; it is then
 * answered with a welcome and a subscribe line, and later messages come out as signals. EaClient
 * plays the other end on the same thread, so waits have to spin the event loop for either side to
 * move. The later tests cover starting from saved settings, the limits on line length and silence,
 * and the built-in self-test.
 */
#include "brokers/MtBridgeSession.h"
#include "BrokersTestApp.h"

#include <QApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

// Compared byte for byte, so the keys stand in the sorted order that Qt's JSON writer produces.
const QByteArray kAcceptedWelcome = R"({"ok":true,"proto":1,"t":"welcome"})"
                                    "\n";
const QByteArray kRefusedWelcome = R"({"ok":false,"reason":"bad token","t":"welcome"})"
                                   "\n";
// One text for every wrong first line, whether the token, the message type or the JSON itself is
// at fault.
const QString kRejected = QStringLiteral("rejected connection (bad/missing token)");

// Compact JSON escapes line breaks inside strings, so the appended newline is the only one and
// ends exactly one message.
QByteArray line(const QJsonObject& message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray hello(const QString& token)
{
    return line(QJsonObject{{"t", "hello"}, {"token", token}, {"mt", 5}, {"proto", 1}});
}

// Builds a book around a fixed price: bids step down and asks step up by 0.00001 per level, and
// sizes grow by one. Three levels give bid sizes 33, 34, 35 and ask sizes 12, 13, 14.
QByteArray depthLine(const QString& symbol, int levels = 1)
{
    QJsonArray bids;
    QJsonArray asks;
    for (int i = 0; i < levels; ++i) {
        bids.append(QJsonObject{{"price", 1.08433 - i * 0.00001}, {"size", 33 + i}});
        asks.append(QJsonObject{{"price", 1.08436 + i * 0.00001}, {"size", 12 + i}});
    }
    return line(QJsonObject{{"t", "depth"}, {"sym", symbol}, {"bids", bids}, {"asks", asks}});
}

// The EA's stand-in: a loopback client that writes JSON lines and keeps what it receives.
class EaClient {
public:
    explicit EaClient(quint16 port)
    {
        // Hooked up before connecting so that no early bytes are missed. The lambda holds this
        // object's address, so a client has to stay where it was built.
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
        // Blocks without running the session's event loop. That works because the system completes
        // the connection for a listening port before the server accepts it.
        connected = socket.waitForConnected(2000);
    }

    void write(const QByteArray& bytes)
    {
        socket.write(bytes);
        // Hands the bytes to the system now; otherwise they would wait for the next turn of the
        // event loop.
        socket.flush();
    }

    // Equality, not a prefix test: with one byte too many it runs to the timeout and fails.
    bool waitForReceived(const QByteArray& text) { return QTest::qWaitFor([&] { return received == text; }, 3000); }
    bool waitForClose()
    {
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 3000);
    }

    QTcpSocket socket;
    QByteArray received;
    bool connected = false;
};

class MtBridgeSessionTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }

    // Listens on a free port with token "tok-1" and returns that port.
    quint16 listenFree(const QStringList& symbols = {"EURUSD"})
    {
        // EXPECT_ rather than ASSERT_, since the fatal macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(session->listen(0, QStringLiteral("tok-1"), symbols));
        return session->serverPort();
    }

    std::unique_ptr<EaClient> liveClient(quint16 port)
    {
        auto client = std::make_unique<EaClient>(port);
        EXPECT_TRUE(client->connected);
        client->write(hello("tok-1"));
        // Two line ends mean that both the welcome and the subscribe line have arrived, so the
        // handshake is over when the client is returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return client->received.count('\n') >= 2; }, 3000));
        return client;
    }

    // Held by pointer so that a test can destroy it midway, and declared before the spies, which
    // need its address.
    std::unique_ptr<MtBridgeSession> session = std::make_unique<MtBridgeSession>();
    QSignalSpy statuses{session.get(), &MtBridgeSession::statusChanged};
    QSignalSpy errors{session.get(), &MtBridgeSession::errorOccurred};
    QSignalSpy depths{session.get(), &MtBridgeSession::marketDepthReceived};
};

// Reduces a spy to the first argument of each call, in call order, so a whole status history can
// be compared as one list.
QStringList firstArguments(const QSignalSpy& spy)
{
    QStringList values;
    for (const QList<QVariant>& call : spy)
        values << call.value(0).toString();
    return values;
}

TEST_F(MtBridgeSessionTest, RightHelloGetsWelcomeLiveAndCleanedSymbols)
{
    // " eurusd " checks trimming and upper-casing, and the empty entry must disappear instead of
    // being subscribed.
    ASSERT_TRUE(session->listen(0, QStringLiteral("tok-1"), {" eurusd ", "", "gbpusd"}));
    EaClient client(session->serverPort());
    ASSERT_TRUE(client.connected);
    client.write(hello("tok-1"));

    const QByteArray subscribe = R"({"depth":["EURUSD","GBPUSD"],"quotes":["EURUSD","GBPUSD"],"t":"subscribe"})"
                                 "\n";
    EXPECT_TRUE(client.waitForReceived(kAcceptedWelcome + subscribe)) << client.received.constData();
    EXPECT_EQ(firstArguments(statuses), (QStringList{"Listening", "Live"}));
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(MtBridgeSessionTest, EmptySymbolListSubscribesToNothing)
{
    // The subscribe line is sent even for an empty list, with two empty arrays.
    EaClient client(listenFree({}));
    client.write(hello("tok-1"));
    EXPECT_TRUE(client.waitForReceived(kAcceptedWelcome + R"({"depth":[],"quotes":[],"t":"subscribe"})" "\n"));
}

TEST_F(MtBridgeSessionTest, AnyFirstLineButTheRightHelloIsRefusedAndClosed)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The token must match in full and in case: "tok-" and "tok-11" guard against a comparison
    // that stops at the shorter text. The depth line would be valid after a hello, so it is
    // refused purely for coming first.
    const Case cases[] = {
        {"wrong token", hello("tok-2")},
        {"token prefix", hello("tok-")},
        {"token longer", hello("tok-11")},
        {"token other case", hello("TOK-1")},
        {"missing token", line(QJsonObject{{"t", "hello"}, {"mt", 5}})},
        {"token not a string", line(QJsonObject{{"t", "hello"}, {"token", 1}})},
        {"type in other case", line(QJsonObject{{"t", "Hello"}, {"token", "tok-1"}})},
        {"depth before hello", depthLine("EURUSD")},
        {"not JSON", "tok-1\n"},
    };
    // One listener serves all the cases, so each of them also shows that the refusal before it
    // freed the line for the next client.
    const quint16 port = listenFree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        statuses.clear();
        EaClient client(port);
        ASSERT_TRUE(client.connected);
        client.write(c.bytes);
        EXPECT_TRUE(client.waitForClose());
        EXPECT_EQ(client.received, kRefusedWelcome);
        EXPECT_EQ(firstArguments(errors), QStringList{kRejected});
        // The list was cleared before connecting, so a single "Listening" means that the session
        // went back to waiting and never reported Live.
        EXPECT_TRUE(QTest::qWaitFor([&] { return firstArguments(statuses) == QStringList{"Listening"}; }, 3000));
        EXPECT_EQ(depths.count(), 0);
    }
}

TEST_F(MtBridgeSessionTest, FramingCrLfBlankAndSplitLinesAreHandledInOrder)
{
    EaClient client(listenFree());
    // A blank line before the hello is skipped, not refused.
    client.write("\r\n   \n" + hello("tok-1").replace("\n", "\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.received.count('\n') == 2; }, 3000));
    EXPECT_TRUE(client.received.startsWith(kAcceptedWelcome));

    const QByteArray first = depthLine("EURUSD");
    const QByteArray second = depthLine("GBPUSD", 3);
    // The first line is complete while the second breaks off after 10 bytes. Just one book may
    // appear now; the fragment has to be kept until the rest arrives.
    client.write(first + second.left(10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return depths.count() == 1; }, 3000));
    client.write(second.mid(10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return depths.count() == 2; }, 3000));

    EXPECT_EQ(depths[0][0].toString(), QStringLiteral("EURUSD"));
    EXPECT_EQ(depths[1][0].toString(), QStringLiteral("GBPUSD"));
    const QJsonObject book = depths[1][1].toJsonObject();
    EXPECT_EQ(book.value("bids").toArray().size(), 3);
    EXPECT_EQ(book.value("t").toString(), QStringLiteral("depth")) << "the whole message is passed on";
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(MtBridgeSessionTest, LiveMessagesReachTheirSignalsAndOthersAreIgnored)
{
    const quint16 port = listenFree();
    auto client = liveClient(port);
    // Kept to show at the end that none of the messages below drew a reply.
    const QByteArray welcomeAndSubscribe = client->received;
    QSignalSpy ticks(session.get(), &MtBridgeSession::tickReceived);
    QSignalSpy orders(session.get(), &MtBridgeSession::orderUpdate);
    QSignalSpy positions(session.get(), &MtBridgeSession::positionUpdate);
    QSignalSpy accounts(session.get(), &MtBridgeSession::accountUpdate);
    QSignalSpy lists(session.get(), &MtBridgeSession::positionsReceived);

    // Everything goes out in one write with the account message last. Lines are handled in order,
    // so once its signal has fired the earlier ones are done, including those that must have no
    // effect.
    client->write("not json\n" + line(QJsonObject{{"t", "mystery"}}) + line(QJsonObject{{"x", 1}}) + hello("tok-1")
                  + line(QJsonObject{{"t", "tick"}, {"sym", "EURUSD"}, {"bid", 1.1}})
                  + line(QJsonObject{{"t", "order_result"}, {"ok", true}})
                  + line(QJsonObject{{"t", "positions"}, {"items", QJsonArray{QJsonObject{{"sym", "A"}}, 7,
                                                                              QJsonObject{{"sym", "C"}}}}})
                  + line(QJsonObject{{"t", "positions"}})
                  + line(QJsonObject{{"t", "positions"}, {"items", QJsonArray{}}})
                  + line(QJsonObject{{"t", "account"}, {"equity", 10234.5}, {"currency", "USD"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return accounts.count() == 1; }, 3000));

    ASSERT_EQ(ticks.count(), 1);
    EXPECT_EQ(ticks[0][0].toString(), QStringLiteral("EURUSD"));
    EXPECT_EQ(orders.count(), 1);
    ASSERT_EQ(positions.count(), 3) << "three items, none from the message without items";
    EXPECT_EQ(positions[0][0].toJsonObject().value("sym").toString(), QStringLiteral("A"));
    EXPECT_TRUE(positions[1][0].toJsonObject().isEmpty()) << "a non-object item gives an empty object";
    EXPECT_EQ(positions[2][0].toJsonObject().value("sym").toString(), QStringLiteral("C"));
    ASSERT_EQ(lists.count(), 2) << "each list once, the empty one too; none without a list";
    EXPECT_EQ(lists[0][0].toJsonArray().size(), 3);
    EXPECT_TRUE(lists[1][0].toJsonArray().isEmpty());
    EXPECT_EQ(accounts[0][0].toJsonObject().value("currency").toString(), QStringLiteral("USD"));
    EXPECT_EQ(client->received, welcomeAndSubscribe) << "a second hello while live gets no second welcome";
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(client->socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(MtBridgeSessionTest, SecondEaIsAbortedAndTheFirstKeepsTheLine)
{
    const quint16 port = listenFree();
    auto first = liveClient(port);
    // Drops the statuses of the first handshake, so the zero expected below speaks for the second
    // client's visit alone.
    statuses.clear();

    // The TCP connection itself succeeds, but the session closes it without a welcome or a refusal
    // line.
    EaClient second(port);
    EXPECT_TRUE(second.waitForClose());
    EXPECT_TRUE(second.received.isEmpty());

    first->write(depthLine("EURUSD"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return depths.count() == 1; }, 3000));
    EXPECT_EQ(statuses.count(), 0);
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(MtBridgeSessionTest, RedialingEaMustSayHelloAgain)
{
    const quint16 port = listenFree();
    auto first = liveClient(port);
    first->socket.disconnectFromHost();
    // Waits for the third status, which shows that the session has noticed the departure; a client
    // dialling earlier could be turned away as a second EA.
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.count() == 3; }, 3000));
    EXPECT_EQ(firstArguments(statuses), (QStringList{"Listening", "Live", "Listening"}));

    // Acceptance belongs to the connection, not to the session: the earlier hello does not cover a
    // new client.
    EaClient second(port);
    second.write(depthLine("EURUSD"));
    EXPECT_TRUE(second.waitForClose());
    EXPECT_EQ(second.received, kRefusedWelcome);

    auto third = liveClient(port);
    EXPECT_TRUE(third->received.startsWith(kAcceptedWelcome));
    EXPECT_TRUE(third->received.contains("\"subscribe\""));
}

TEST_F(MtBridgeSessionTest, ListenAgainWhileLiveAsksForTheNewToken)
{
    const quint16 port = listenFree();
    auto client = liveClient(port);
    client->received.clear();

    // Listening again on the same port keeps the open connection but withdraws its acceptance. The
    // depth line that follows is judged as a first line and refused, so no book is emitted.
    ASSERT_TRUE(session->listen(port, QStringLiteral("tok-new"), {"XAUUSD"}));
    client->write(depthLine("EURUSD"));
    EXPECT_TRUE(client->waitForClose());
    EXPECT_EQ(client->received, kRefusedWelcome);
    EXPECT_EQ(depths.count(), 0);

    EaClient again(port);
    again.write(hello("tok-new"));
    EXPECT_TRUE(again.waitForReceived(kAcceptedWelcome + R"({"depth":["XAUUSD"],"quotes":["XAUUSD"],"t":"subscribe"})"
                                                          "\n"));
}

TEST_F(MtBridgeSessionTest, EaLeavingAfterAFailedRelistenReadsOffline)
{
    auto client = liveClient(listenFree());
    // Occupies a port so that the second listen() has to fail.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    EXPECT_FALSE(session->listen(holder.serverPort(), QStringLiteral("tok-1"), {}));
    EXPECT_EQ(client->socket.state(), QAbstractSocket::ConnectedState) << "a failed listen keeps the EA connected";

    client->socket.disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.count() == 3; }, 3000));
    // The failed call also ended the earlier listening, so the session has nothing to return to
    // when the EA leaves and reports Offline instead of "Listening".
    EXPECT_EQ(firstArguments(statuses), (QStringList{"Listening", "Live", "Offline"}));
}

TEST_F(MtBridgeSessionTest, BusyPortIsNamedInTheErrorAndTheStartLine)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const quint16 port = holder.serverPort();

    EXPECT_FALSE(session->listen(port, QStringLiteral("tok-1"), {}));
    ASSERT_EQ(errors.count(), 1);
    const QString error = errors[0][0].toString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot bind 127.0.0.1:%1 — ").arg(port))) << error.toStdString();
    // Longer than the fixed part, so some reason follows the dash; its wording comes from the
    // system and is not compared.
    EXPECT_GT(error.size(), QStringLiteral("cannot bind 127.0.0.1:%1 — ").arg(port).size()) << "the reason is named";
    EXPECT_EQ(statuses.count(), 0);

    // Starts as true so that reading false proves the function wrote to it.
    bool listening = true;
    const QString message =
        startBridgeFromSaved(session.get(), QString::number(port), QStringLiteral(" tok-1 "), {}, &listening);
    EXPECT_FALSE(listening);
    EXPECT_TRUE(message.startsWith(QStringLiteral("MetaTrader bridge: couldn't bind 127.0.0.1:%1 - ").arg(port)))
        << message.toStdString();
}

TEST_F(MtBridgeSessionTest, StartFromSavedListensWithTheTrimmedToken)
{
    // Binds a port to learn a free number and releases it again. Port 0 cannot be used here,
    // because saved ports below 1024 are rejected.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();

    bool listening = false;
    const QString message = startBridgeFromSaved(session.get(), QStringLiteral(" %1 ").arg(port),
                                                 QStringLiteral("  tok-1 "), {"eurusd"}, &listening);
    EXPECT_TRUE(listening);
    EXPECT_EQ(message, QStringLiteral("MetaTrader bridge listening on 127.0.0.1:%1").arg(port));
    EaClient client(port);
    client.write(hello("tok-1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.received.startsWith(kAcceptedWelcome); }, 3000));

    // With no port saved the answer is settled before a session is needed, so null is accepted for
    // both the session and the flag.
    EXPECT_EQ(startBridgeFromSaved(nullptr, QString(), QStringLiteral("t"), {}, nullptr),
              QStringLiteral("MetaTrader bridge not set up - nothing to listen on"));
}

TEST(MtBridgeLaunchPlan, SavedPortAndTokenDecideWhetherToListenAndTell)
{
    const QString badPort = QStringLiteral(
        "MetaTrader bridge: the saved port is not 1024-65535 - open Broker Connections > MetaTrader and Save");
    const QString noToken = QStringLiteral("MetaTrader bridge: no saved token - open Broker Connections > MetaTrader, "
                                           "Generate, Save, and paste the token into the EA");
    // `listen` says whether to start, `tell` whether the user should hear about it. An unset port
    // has a message but stays quiet; a bad port or missing token is worth telling.
    struct Case {
        const char* name;
        QString port;
        QString token;
        bool listen;
        bool tell;
        quint16 plannedPort;
        QString message;
    };
    // The port text is trimmed and must then be digits only: "+9070" is refused although its value
    // would fit. A rejected port is planned as 0, whereas a missing token leaves the valid 9070 in
    // place.
    const Case cases[] = {
        {"unset is quiet", "  ", "t", false, false, 0, "MetaTrader bridge not set up - nothing to listen on"},
        {"blanks around the port", " 9070 ", "t", true, false, 9070, ""},
        {"lowest port", "1024", "t", true, false, 1024, ""},
        {"highest port", "65535", "t", true, false, 65535, ""},
        {"privileged port", "80", "t", false, true, 0, badPort},
        {"beyond 16 bits", "65536", "t", false, true, 0, badPort},
        {"not a number", "90a0", "t", false, true, 0, badPort},
        {"signed", "+9070", "t", false, true, 0, badPort},
        {"huge", "99999999999999999999", "t", false, true, 0, badPort},
        {"no token", "9070", " ", false, true, 9070, noToken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BridgeLaunchPlan plan = planBridgeLaunch(c.port, c.token);
        EXPECT_EQ(plan.listen, c.listen);
        EXPECT_EQ(plan.tell, c.tell);
        EXPECT_EQ(plan.port, c.plannedPort);
        EXPECT_EQ(plan.message, c.message);
    }
}

TEST_F(MtBridgeSessionTest, OverlongLineClosesTheConnectionWithAClearError)
{
    struct Case {
        const char* name;
        bool afterHello;
        QByteArray bytes;
    };
    // One byte past the limit.
    const QByteArray big(MtBridgeSession::kMaxLineBytes + 1, 'x');
    // The first case never sends a line end, so the limit has to apply to the unfinished buffer,
    // or it would grow without bound. The second is a complete, well-formed message from an
    // accepted EA and is refused for its length alone.
    const Case cases[] = {
        {"unfinished line before the hello", false, big},
        {"finished line while live", true, "{\"t\":\"tick\",\"pad\":\"" + big + "\"}\n"},
    };
    const quint16 port = listenFree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        std::unique_ptr<EaClient> client = c.afterHello ? liveClient(port) : std::make_unique<EaClient>(port);
        client->write(c.bytes);
        EXPECT_TRUE(client->waitForClose());
        EXPECT_EQ(firstArguments(errors), QStringList{"EA line longer than 1 MiB — connection closed"});
        // This spy is not cleared between cases, so the latest entry is what counts: back to
        // "Listening" after the close.
        EXPECT_TRUE(QTest::qWaitFor([&] { return statuses.last().value(0).toString() == "Listening"; }, 3000));
    }
}

TEST_F(MtBridgeSessionTest, SilentEaIsRefusedWhenTheHelloWaitRunsOut)
{
    // Set before the client connects, so the short wait applies to it. The client then sends
    // nothing, and the error names the configured time.
    session->setHelloTimeoutMs(100);
    EaClient client(listenFree());
    EXPECT_TRUE(client.waitForClose());
    EXPECT_EQ(client.received, kRefusedWelcome);
    EXPECT_EQ(firstArguments(errors), QStringList{"rejected connection (no hello within 100 ms)"});
}

TEST_F(MtBridgeSessionTest, DestroyingTheSessionDropsTheEaSilently)
{
    auto client = liveClient(listenFree());
    statuses.clear();
    // The client still gets its connection closed, but no status may be emitted on the way out.
    // The spy outlives the session and can still be read.
    session.reset();
    EXPECT_TRUE(client->waitForClose());
    EXPECT_EQ(statuses.count(), 0);
}

// Three ports the system just handed out, released again for the self-test to bind.
MtBridgeSession::SelfTestPorts freshPorts()
{
    quint16 picked[3] = {};
    // All three are held open together, which keeps the numbers distinct; releasing each before
    // asking for the next could hand out the same port twice. They close when the function
    // returns, before the self-test binds them.
    QTcpServer holders[3];
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(holders[i].listen(QHostAddress::LocalHost, 0));
        picked[i] = holders[i].serverPort();
    }
    return {picked[0], picked[1], picked[2]};
}

TEST(MtBridgeSelfTest, AllFiveChecksPass)
{
    ensureApp();
    QString report;
    const bool passed = MtBridgeSession::runSelfTest(&report, freshPorts());
    EXPECT_TRUE(passed) << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("RESULT: ALL PASS\n"))) << report.toStdString();
    // The closing line reads ": ALL PASS", which does not contain ": PASS", so the count covers
    // the five checks alone.
    EXPECT_EQ(report.count(QStringLiteral(": PASS")), 5) << report.toStdString();
}

TEST(MtBridgeSelfTest, PortsHeldByAnotherSocketAreSwappedForFreeOnes)
{
    ensureApp();
    QTcpServer holders[3];
    MtBridgeSession::SelfTestPorts held;
    // Lets the loop fill the three named ports by index.
    quint16* fields[3] = {&held.handshake, &held.badToken, &held.launch};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(holders[i].listen(QHostAddress::LocalHost, 0));
        *fields[i] = holders[i].serverPort();
    }
    QString report;
    // The holders stay open during the run, so none of the given ports can be bound and the
    // self-test has to find others to pass all five checks.
    EXPECT_TRUE(MtBridgeSession::runSelfTest(&report, held)) << report.toStdString();
    EXPECT_EQ(report.count(QStringLiteral(": PASS")), 5) << report.toStdString();
}

} // namespace
} // namespace veltrane
