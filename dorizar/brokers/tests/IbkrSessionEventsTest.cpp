/*
 * Feeds typed events with raw payload bytes into an EventDispatcher and checks what an IbkrSession
 * makes of them. A recorder flattens the session's signals into text lines in `fired`, so one list
 * comparison covers which signals fired, their order and their arguments. Delivery is a direct
 * call on one thread, so the list is complete when the emit returns and no test waits. The
 * remaining tests cover logging, a dispatcher that is gone, and calls made without a client.
 */
#include "brokers/IbkrSession.h"

#include "AuthTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace veltrane {
namespace {

class IbkrSessionEventsTest : public auth_test::IsolatedServicesTest {
protected:
    void SetUp() override
    {
        IsolatedServicesTest::SetUp();
        // Built before the session, which is handed this object as a raw pointer.
        dispatcher = std::make_unique<EventDispatcher>();
        session = std::make_unique<IbkrSession>(IbkrSessionConfig{QString(), QStringLiteral("DU123"), QString()},
                                                dispatcher.get());
        connectRecorder();
    }

    void TearDown() override
    {
        // The session goes first, while its dispatcher pointer still refers to a live object. A
        // test may have reset the dispatcher already; resetting an empty pointer does nothing.
        session.reset();
        dispatcher.reset();
        IsolatedServicesTest::TearDown();
    }

    void connectRecorder()
    {
        // Every signal as one line, in the order they fired.
        onSignal(&IbkrSession::marketDepthReceived, [this](const QString& symbol, const QJsonObject& d) {
            // Compact output lists object keys in sorted order, so a payload that starts with
            // "symbol" is expected here starting with "asks". Both texts go through one arg()
            // call, so a percent sign inside the payload is not expanded.
            fired.append(QStringLiteral("depth|%1|%2")
                             .arg(symbol, QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact))));
        });
        onSignal(&IbkrSession::optionChainReceived, [this](const QString& symbol, const QByteArray& chain) {
            // Recorded without parsing, so a changed byte in the chain would show.
            fired.append(QStringLiteral("chain|%1|%2").arg(symbol, QString::fromUtf8(chain)));
        });
        onSignal(&IbkrSession::statusChanged, [this](const QString& s) { fired.append(QStringLiteral("status|") + s); });
        onSignal(&IbkrSession::errorOccurred, [this](const QString& r) { fired.append(QStringLiteral("error|") + r); });
    }

    template <typename Signal, typename Slot>
    void onSignal(Signal signal, Slot slot)
    {
        // The session is both sender and context, which ends the connection with it.
        QObject::connect(session.get(), signal, session.get(), slot);
    }

    std::unique_ptr<EventDispatcher> dispatcher;
    std::unique_ptr<IbkrSession> session;
    QStringList fired;
};

TEST_F(IbkrSessionEventsTest, EachEventKindBecomesItsSignal)
{
    struct Case {
        const char* name;
        const char* type;
        QByteArray payload;
        QStringList expected;
    };
    // The uneven spacing would vanish if the chain were parsed and written out again, so a match
    // shows the original bytes were forwarded.
    const QByteArray chain = R"({"underlying": "SPY", "rows" : [ ]})";
    const std::vector<Case> cases = {
        {"depth carries its symbol and the whole object", "ibkr.market_depth",
         R"({"symbol":"AAPL","exchange":"SMART","bids":[{"price":189.5,"size":3}],"asks":[],"cleared":false})",
         {R"(depth|AAPL|{"asks":[],"bids":[{"price":189.5,"size":3}],"cleared":false,"exchange":"SMART","symbol":"AAPL"})"}},
        {"chain bytes travel unchanged", "ibkr.option_chain", chain, {QStringLiteral("chain|SPY|") + chain}},
        {"chain that is no object keeps its bytes, no symbol", "ibkr.option_chain", "[1,2]", {"chain||[1,2]"}},
        {"status word", "ibkr.status", R"({"status":"connecting"})", {"status|connecting"}},
        {"error with kind and text", "ibkr.error", R"({"kind":"options","error":"x"})", {"error|options: x"}},
        {"error with kind alone", "ibkr.error", R"({"kind":"ws"})", {"error|ws"}},
        {"empty payload is an empty object", "ibkr.market_depth", "", {"depth||{}"}},
        {"broken payload is an empty object", "ibkr.market_depth", R"({"symbol":"AA)", {"depth||{}"}},
        {"array payload is an empty object", "ibkr.status", "[\"connected\"]", {"status|"}},
        {"another session's event", "tastytrade.status", R"({"status":"connected"})", {}},
        {"prefix is case-sensitive", "IBKR.status", R"({"status":"connected"})", {}},
        {"a bare prefix-like name", "ibkr", R"({"status":"connected"})", {}},
        {"unknown kind fires nothing", "ibkr.heartbeat", R"({"status":"connected"})", {}},
        // Without a client of its own the session owns no client's status or depth.
        {"a client's status", "ibkr.status", R"({"status":"disconnected","client_id":7})", {}},
        {"a client's depth", "ibkr.market_depth", R"({"symbol":"AAPL","bids":[],"asks":[],"client_id":7})", {}},
        {"a client's chain still arrives", "ibkr.option_chain", R"({"underlying":"SPY","client_id":7})",
         {R"(chain|SPY|{"underlying":"SPY","client_id":7})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One session serves all cases; without this a case would also see the lines of the ones
        // before it.
        fired.clear();
        emit dispatcher->unknownEvent(QString::fromLatin1(c.type), c.payload);
        EXPECT_EQ(fired, c.expected);
    }
}

TEST_F(IbkrSessionEventsTest, UnknownKindIsLoggedWithTheFullTypeAndOthersAreSilent)
{
    emit dispatcher->unknownEvent(QStringLiteral("tastytrade.nonsense"), QByteArray());
    emit dispatcher->unknownEvent(QStringLiteral("ibkr.nonsense"), QByteArray("{}"));
    EXPECT_TRUE(logged("Unrecognized ibkr event type: ibkr.nonsense")) << logText();
    EXPECT_FALSE(logged("tastytrade.nonsense")) << "another prefix is dropped without a word";
}

TEST_F(IbkrSessionEventsTest, SessionHearsOnlyItsOwnDispatcherWhileItLives)
{
    // The session outlives its dispatcher here: its pointer must read null afterwards, and it must
    // not pick up events from another instance.
    dispatcher.reset();
    EXPECT_EQ(session->dispatcher(), nullptr);
    EventDispatcher later;
    emit later.unknownEvent(QStringLiteral("ibkr.status"), QByteArray(R"({"status":"connected"})"));
    EXPECT_TRUE(fired.isEmpty());

    // A null dispatcher is accepted at construction and leaves a log entry.
    IbkrSession deaf(IbkrSessionConfig{QString(), QStringLiteral("DU1"), QString()}, nullptr);
    EXPECT_TRUE(logged("IbkrSession constructed without an EventDispatcher — no depth or status signals will be "
                       "delivered until a dispatcher is wired in."));
}

// Calls that need the engine client refuse, without it, before reaching the engine.
TEST_F(IbkrSessionEventsTest, WithoutAClientCallsFailWithTheirReason)
{
    EXPECT_FALSE(session->subscribeDepth(QStringLiteral("AAPL"), 265598, QString()));
    EXPECT_EQ(session->lastError(), QStringLiteral("Broker session offline"));
    EXPECT_FALSE(session->subscribeOptions(QStringLiteral("spy")));
    EXPECT_EQ(session->lastError(), QStringLiteral("Broker session offline"));

    // Tearing down what was never set up must be harmless and silent: no status line, state still
    // 0.
    session->unsubscribeDepth();
    session->unsubscribeOptions();
    session->disconnectFromBroker();
    EXPECT_TRUE(fired.isEmpty()) << "nothing to disconnect, nothing to say";
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(session->connectionState(), 0);

    // An account id made of blanks counts as missing. The reason differs from "Broker session
    // offline", so this check comes before the one for the client.
    for (const char* blank : {"", "   ", "\t\n"}) {
        SCOPED_TRACE(blank);
        IbkrSession noAccount(IbkrSessionConfig{QString(), QString::fromLatin1(blank), QString()}, dispatcher.get());
        EXPECT_FALSE(noAccount.connectToBroker());
        EXPECT_EQ(noAccount.lastError(), QStringLiteral("Account id is required to connect"));
    }
}

} // namespace
} // namespace veltrane
