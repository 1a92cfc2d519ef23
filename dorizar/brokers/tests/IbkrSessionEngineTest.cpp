// The session on the engine's real client, against the gateway stand-in.
#include "brokers/IbkrSession.h"

#include "AuthTestSupport.h"
#include "BrokerStandinSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using namespace std::chrono_literals;
using testing::GatewayStandin;

// Compared as a prefix: what follows "transport: " is the network layer's own wording, which the
// tests leave open.
constexpr char kUnreachable[] = "veltrane_ibkr_client_new: IBKR gateway not reachable or not logged in — start the "
                                "Client Portal Gateway and log in first: transport: ";

class IbkrSessionEngineTest : public auth_test::IsolatedServicesTest {
protected:
    void SetUp() override
    {
        IsolatedServicesTest::SetUp();
        standin = broker_test::startStandin();
        // The default answer for a login that works: authenticated and connected, with a session
        // cookie. A test that needs another behaviour routes the same path again.
        standin->route("POST", "/v1/api/tickle",
                       GatewayStandin::Reply{200, R"({"session":"s1","iserver":{"authStatus":{"authenticated":true,"connected":true}}})",
                                             {{"Set-Cookie", "SBID=abc123; Path=/"}}});
        standin->acceptWebSockets({});
        dispatcher = std::make_unique<EventDispatcher>();
    }

    void TearDown() override
    {
        sessions.clear();
        dispatcher.reset();
        standin.reset();
        IsolatedServicesTest::TearDown();
    }

    QString gateway() const { return QString::fromStdString(standin->origin()) + QStringLiteral("/v1/api"); }

    // The fixture owns the session; the returned reference stays valid when more are added, since
    // the vector moves only the owning pointers. The default account carries spaces on purpose, so
    // tests can see it trimmed: " DU123 " goes out as "DU123".
    IbkrSession& makeSession(const QString& gatewayUrl, const QString& account = QStringLiteral(" DU123 "),
                             const QString& exchange = QStringLiteral("SMART"))
    {
        sessions.push_back(std::make_unique<IbkrSession>(IbkrSessionConfig{gatewayUrl, account, exchange},
                                                         dispatcher.get()));
        return *sessions.back();
    }

    std::unique_ptr<GatewayStandin> standin;
    std::unique_ptr<EventDispatcher> dispatcher;
    std::vector<std::unique_ptr<IbkrSession>> sessions;
};

TEST_F(IbkrSessionEngineTest, ConnectReachesTheGatewayAndDisconnectFreesTheClient)
{
    IbkrSession& session = makeSession(gateway());
    QSignalSpy status(&session, &IbkrSession::statusChanged);

    ASSERT_TRUE(session.connectToBroker());
    EXPECT_TRUE(session.isConnecting()) << "the start runs off the GUI thread";
    EXPECT_EQ(session.connectionState(), 1) << "and the session says connecting meanwhile";
    EXPECT_TRUE(session.connectToBroker()) << "a second request joins the start under way";
    // Waits for the start already under way, and turns the event loop so that the client handle
    // can arrive.
    ASSERT_TRUE(broker_test::connectAndWait(session)) << session.lastError().toStdString();
    ASSERT_GE(status.size(), 1);
    EXPECT_EQ(status.first().first().toString(), QStringLiteral("connected"));
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(session.connectionState(), 2);
    EXPECT_GE(standin->countOf("/v1/api/tickle"), 1u);
    // The gateway counts the socket on its own thread, after the client already has it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return standin->webSocketConnections() >= 1; }, 10000));
    // The wait above stops at one or more; this exact check catches a second socket from the
    // joined request.
    EXPECT_EQ(standin->webSocketConnections(), 1);

    // Cleared so that a repeated "connected" from the next call would show up.
    status.clear();
    EXPECT_TRUE(session.connectToBroker()) << "a connected session answers at once";
    EXPECT_TRUE(status.isEmpty());

    // The empty exchange falls back to the configured SMART, which is why the text below ends in
    // it.
    ASSERT_TRUE(session.subscribeDepth(QStringLiteral(" aapl "), 265598, QString()));
    EXPECT_TRUE(standin->waitForText("sbd+DU123+265598+SMART", 5s)) << "the account is sent trimmed";
    // The options side tickles on its own, so the socket count tells a second client; by
    // the subscription's arrival the gateway has counted any socket opened before it.
    EXPECT_EQ(standin->webSocketConnections(), 1) << "and starts no second client";

    session.disconnectFromBroker();
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().first().toString(), QStringLiteral("disconnected"));
    EXPECT_EQ(session.connectionState(), 0);
    // After the disconnect a request is refused at once and its reason is left in lastError.
    EXPECT_FALSE(session.subscribeOptions(QStringLiteral("SPY")));
    EXPECT_EQ(session.lastError(), QStringLiteral("Broker session offline"));
}

// The engine's options driver reports through the dispatcher; the session hands it on.
TEST_F(IbkrSessionEngineTest, OptionsRequestIsUpperCasedAndItsFailureArrivesAsAnError)
{
    IbkrSession& session = makeSession(gateway());
    ASSERT_TRUE(broker_test::connectAndWait(session)) << session.lastError().toStdString();
    QSignalSpy errors(&session, &IbkrSession::errorOccurred);

    ASSERT_TRUE(session.subscribeOptions(QStringLiteral(" spy ")));
    // The fixture sets up no reply for this path, and the test relies on the options request
    // failing after it is sent.
    ASSERT_TRUE(standin->waitForRequests("/v1/api/trsrv/stocks", 1, 5s));
    for (const GatewayStandin::Request& request : standin->requests()) {
        if (request.path == "/v1/api/trsrv/stocks") {
            EXPECT_EQ(request.query, "symbols=SPY");
        }
    }
    // The error may have been delivered already, in which case waiting for another signal would
    // time out; hence the check for an existing one first.
    ASSERT_TRUE(!errors.isEmpty() || errors.wait(10000));
    EXPECT_TRUE(errors.first().first().toString().startsWith(QStringLiteral("options: ")))
        << errors.first().first().toString().toStdString();
}

// An account switch: the old client's last status and books reach only the old session.
TEST_F(IbkrSessionEngineTest, EachSessionTakesOnlyItsOwnClientsStatusAndDepth)
{
    IbkrSession& first = makeSession(gateway(), QStringLiteral("DU111"));
    ASSERT_TRUE(broker_test::connectAndWait(first)) << first.lastError().toStdString();
    IbkrSession& second = makeSession(gateway(), QStringLiteral("DU222"));
    QSignalSpy secondStatus(&second, &IbkrSession::statusChanged);
    QSignalSpy secondDepth(&second, &IbkrSession::marketDepthReceived);
    ASSERT_TRUE(broker_test::connectAndWait(second)) << second.lastError().toStdString();
    // Created after both sessions are connected, so it records only what the first session says
    // from here on.
    QSignalSpy firstStatus(&first, &IbkrSession::statusChanged);

    // Both clients run; the second has said "connected". Whatever the first says next is its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !secondStatus.isEmpty(); }, 5000));
    // Marks where the second session's history stood before the disconnect. With one status heard
    // so far, the loop below starts at index 1 and judges only later ones.
    const qsizetype heard = secondStatus.size();
    first.disconnectFromBroker();
    ASSERT_TRUE(second.subscribeDepth(QStringLiteral("AAPL"), 265598, QString()));
    ASSERT_TRUE(standin->waitForText("sbd+DU222+265598+SMART", 5s));
    ASSERT_TRUE(standin->sendText(R"({"topic":"sbd+265598","data":[{"row":1,"price":"10","bid":"2"}]})"));
    // The depth update follows the disconnect, so its arrival gives a misdirected status time to
    // show; processing events once more picks up what is still queued.
    ASSERT_TRUE(secondDepth.wait(5000));
    QCoreApplication::processEvents();

    // The second client's own depth socket may report "connecting" and "connected" meanwhile;
    // nothing else it hears can be its own.
    for (qsizetype i = heard; i < secondStatus.size(); ++i) {
        const QString said = secondStatus.at(i).first().toString();
        EXPECT_TRUE(said == QStringLiteral("connecting") || said == QStringLiteral("connected"))
            << "the first client's \"" << said.toStdString() << "\" reached the second session";
    }
    // One update sent must give one signal; a second would mean the book was delivered twice.
    EXPECT_EQ(secondDepth.size(), 1);
    ASSERT_FALSE(firstStatus.isEmpty());
    EXPECT_EQ(firstStatus.last().first().toString(), QStringLiteral("disconnected"));
}

TEST_F(IbkrSessionEngineTest, DestroyingAConnectedSessionSaysDisconnected)
{
    // Held locally instead of through makeSession, so the test chooses the moment of destruction.
    auto session = std::make_unique<IbkrSession>(IbkrSessionConfig{gateway(), QStringLiteral("DU123"), QString()},
                                                 dispatcher.get());
    ASSERT_TRUE(broker_test::connectAndWait(*session)) << session->lastError().toStdString();
    QSignalSpy status(session.get(), &IbkrSession::statusChanged);
    session.reset();
    // The spy outlives the session and keeps what was emitted during its destruction. Exactly one
    // status is expected, so the teardown must not announce the disconnect twice.
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.first().first().toString(), QStringLiteral("disconnected"));
}

TEST_F(IbkrSessionEngineTest, FailedConnectKeepsTheEnginesReasonAndNoClient)
{
    struct Case {
        const char* name;
        QString gatewayUrl;
        QString errorStart;
        std::function<void(GatewayStandin&)> script;
    };
    const std::vector<Case> cases = {
        {"nothing listens", QStringLiteral("https://127.0.0.1:%1/v1/api").arg(broker_test::closedPort()),
         QString::fromUtf8(kUnreachable), {}},
        {"gateway refuses the socket", gateway(),
         QStringLiteral("veltrane_ibkr_client_new: IBKR WebSocket open failed (check gateway login): websocket: "),
         [](GatewayStandin& s) { s.acceptWebSockets({"/v1/api/ws", 403, true}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.script)
            c.script(*standin);
        IbkrSession& session = makeSession(c.gatewayUrl);
        QSignalSpy status(&session, &IbkrSession::statusChanged);
        EXPECT_FALSE(broker_test::connectAndWait(session));
        EXPECT_FALSE(session.isConnecting());
        EXPECT_TRUE(session.lastError().startsWith(c.errorStart)) << session.lastError().toStdString();
        // A failed start is reported through lastError and the log, with no status signal, and the
        // state returns to 0.
        EXPECT_TRUE(status.isEmpty());
        EXPECT_EQ(session.connectionState(), 0);
        EXPECT_TRUE(logged("IBKR FFI failure — " + session.lastError().toStdString()));
    }
}

// Destroying a session whose client is still starting must neither crash nor leak the
// client: the start's handle is freed where it arrives.
TEST_F(IbkrSessionEngineTest, SessionDestroyedWhileItsClientStartsFreesTheClientItNeverSaw)
{
    // Replaces the fixture's instant reply with one held back 300 ms, which keeps the client's
    // start in flight long enough to destroy the session in the middle of it.
    standin->route("POST", "/v1/api/tickle",
                   [](const GatewayStandin::Request&) {
                       GatewayStandin::Reply reply{200, R"({"session":"s1","iserver":{"authStatus":{"authenticated":true,"connected":true}}})",
                                                   {{"Set-Cookie", "SBID=abc123; Path=/"}}};
                       reply.delay = std::chrono::milliseconds(300);
                       return reply;
                   });
    auto session = std::make_unique<IbkrSession>(IbkrSessionConfig{gateway(), QStringLiteral("DU123"), QString()},
                                                 dispatcher.get());
    ASSERT_TRUE(session->connectToBroker());
    ASSERT_TRUE(session->isConnecting());
    // Once the request has reached the gateway, the blocking call is certain to be under way;
    // destroying the session earlier could catch it before it began.
    ASSERT_TRUE(standin->waitForRequests("/v1/api/tickle", 1, 5s));
    session.reset();
    // The orphaned client opens its socket and is then freed, which closes it.
    ASSERT_TRUE(auth_test::waitUntil([this] { return standin->webSocketConnections() == 1; }, 15000));
    // The pool thread must finish before the socket is judged, since the client is still being
    // created there after its session is gone.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(15000));
    EXPECT_TRUE(auth_test::waitUntil([this] { return !standin->sendText("after free"); }, 10000))
        << "the freed client's socket is closed";
}

} // namespace
} // namespace veltrane
