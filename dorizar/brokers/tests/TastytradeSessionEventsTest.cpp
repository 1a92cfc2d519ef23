/*
 * Feeds hand-made events into an EventDispatcher and checks which signals the session turns them
 * into. An event goes from unknownEvent through the session to one of three recording lambdas,
 * which append a line to `fired`. Delivery is direct, so a test can compare the list right after
 * the emit. No server is involved: the sessions get an empty address, and connectToBroker is
 * called only with incomplete credentials.
 */
#include "brokers/TastytradeSession.h"

#include "AuthTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

class TastytradeSessionEventsTest : public auth_test::IsolatedServicesTest {
protected:
    void SetUp() override
    {
        IsolatedServicesTest::SetUp();
        dispatcher = std::make_unique<EventDispatcher>();
        session = makeSession(QStringLiteral("me@example.com"), QStringLiteral("pw"));
        // Every signal as one line, in the order they fired.
        QObject::connect(session.get(), &TastytradeSession::optionChainReceived, session.get(),
                         [this](const QString& symbol, const QByteArray& chain) {
                             // The two-argument arg() fills both places in one pass, so a "%1"
                             // inside the symbol or the chain would be left alone.
                             fired.append(QStringLiteral("chain|%1|%2").arg(symbol, QString::fromUtf8(chain)));
                         });
        QObject::connect(session.get(), &TastytradeSession::statusChanged, session.get(),
                         [this](const QString& s) { fired.append(QStringLiteral("status|") + s); });
        QObject::connect(session.get(), &TastytradeSession::errorOccurred, session.get(),
                         [this](const QString& r) { fired.append(QStringLiteral("error|") + r); });
    }

    void TearDown() override
    {
        // The session is freed before the dispatcher it was given. A test may already have reset
        // the dispatcher, in which case the second reset does nothing.
        session.reset();
        dispatcher.reset();
        IsolatedServicesTest::TearDown();
    }

    std::unique_ptr<TastytradeSession> makeSession(const QString& login, const QString& password)
    {
        return std::make_unique<TastytradeSession>(login, password, QString(), dispatcher.get());
    }

    std::unique_ptr<EventDispatcher> dispatcher;
    std::unique_ptr<TastytradeSession> session;
    // Written through the `this` captured by the lambdas. It is destroyed before `session` as a
    // member, which does no harm because TearDown has already freed the session.
    QStringList fired;
};

TEST_F(TastytradeSessionEventsTest, EachEventKindBecomesItsSignal)
{
    struct Case {
        const char* name;
        const char* type;
        QByteArray payload;
        QStringList expected;
    };
    // The space before "rows" and the order of the keys matter: parsing this and writing it out
    // again with Qt's JSON classes would change both, so only untouched bytes can match.
    const QByteArray chain = R"({"underlying":"QQQ","expiry":"2025-02-21", "rows":[]})";
    // An empty expected list means that no signal may fire. A chain that cannot be parsed still
    // fires, with an empty symbol between the two bars, and an error without text gives its kind
    // alone, with no trailing colon.
    const std::vector<Case> cases = {
        {"chain bytes travel unchanged", "tastytrade.option_chain", chain, {QStringLiteral("chain|QQQ|") + chain}},
        {"chain that is no object keeps its bytes", "tastytrade.option_chain", "not json", {"chain||not json"}},
        {"status word", "tastytrade.status", R"({"status":"idle"})", {"status|idle"}},
        {"error with kind and text", "tastytrade.error", R"({"kind":"dxlink","error":"dxlink connect timed out"})",
         {"error|dxlink: dxlink connect timed out"}},
        {"error with kind alone", "tastytrade.error", R"({"kind":"session","error":""})", {"error|session"}},
        {"empty payload is an empty object", "tastytrade.status", "", {"status|"}},
        {"another session's event", "ibkr.status", R"({"status":"connected"})", {}},
        {"depth is not a tastytrade kind", "tastytrade.market_depth", R"({"symbol":"SPY"})", {}},
        {"prefix is case-sensitive", "Tastytrade.status", R"({"status":"connected"})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison below takes in the whole list, so lines left from the previous case would
        // fail this one.
        fired.clear();
        emit dispatcher->unknownEvent(QString::fromLatin1(c.type), c.payload);
        EXPECT_EQ(fired, c.expected);
    }
}

TEST_F(TastytradeSessionEventsTest, UnknownKindIsLoggedWithTheFullTypeAndOthersAreSilent)
{
    // Both events are sent before the log is read, so a single log shows the contrast between a
    // foreign prefix and an unknown kind under the session's own prefix.
    emit dispatcher->unknownEvent(QStringLiteral("ibkr.nonsense"), QByteArray());
    emit dispatcher->unknownEvent(QStringLiteral("tastytrade.market_depth"), QByteArray("{}"));
    EXPECT_TRUE(logged("Unrecognized tastytrade event type: tastytrade.market_depth")) << logText();
    EXPECT_FALSE(logged("ibkr.nonsense")) << "another prefix is dropped without a word";
}

TEST_F(TastytradeSessionEventsTest, SessionHearsOnlyItsOwnDispatcherWhileItLives)
{
    // Destroying the dispatcher ends its connections while the session lives on. A dispatcher
    // created later is not picked up, even for an event type the session knows.
    dispatcher.reset();
    EventDispatcher later;
    emit later.unknownEvent(QStringLiteral("tastytrade.status"), QByteArray(R"({"status":"connected"})"));
    EXPECT_TRUE(fired.isEmpty());

    // A null dispatcher is accepted; the constructor itself writes the warning checked next.
    TastytradeSession deaf(QStringLiteral("me"), QStringLiteral("pw"), QString(), nullptr);
    EXPECT_TRUE(logged("TastytradeSession constructed without an EventDispatcher — no chain or status signals will "
                       "be delivered."));
}

TEST_F(TastytradeSessionEventsTest, WithoutAClientCallsFailWithTheirReason)
{
    EXPECT_FALSE(session->subscribeOptions(QStringLiteral("spy")));
    EXPECT_EQ(session->lastError(), QStringLiteral("Session offline"));

    struct Case {
        const char* name;
        QString login;
        QString password;
    };
    // A login of spaces counts as missing. Both cases are refused by the return value at once, not
    // by a later connectFinished.
    const std::vector<Case> cases = {
        {"blank login", QStringLiteral("  "), QStringLiteral("pw")},
        {"empty password", QStringLiteral("me"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto incomplete = makeSession(c.login, c.password);
        EXPECT_FALSE(incomplete->connectToBroker());
        EXPECT_EQ(incomplete->lastError(), QStringLiteral("Login and password are required"));
    }
}

} // namespace
} // namespace veltrane
