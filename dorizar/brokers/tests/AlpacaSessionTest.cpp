/*
 * Drives an Alpaca session against a local HTTP server and checks what it asks for and what it
 * signals. Each fixture test scripts replies per path, connects, waits on the signal spies and
 * then compares statuses, errors, accounts and positions. One connect starts two independent
 * fetches, account and positions, so the tests wait for counts and not for an order. The last two
 * tests need no server: they check the order body and its self-test as plain function calls.
 */
#include "brokers/AlpacaSession.h"
#include "services/ReplyBodyCap.h"
#include "BrokersTestApp.h"
#include "BrokerStandinSupport.h"

#include "PolledSessionReconnect.h"
#include "TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using broker_test::texts;
using test::HttpReply;
using test::replyWithBody;

const QByteArray kAlpacaAccountPath = "/v2/account";
const QByteArray kAlpacaPositionsPath = "/v2/positions";
const QJsonObject kAlpacaAccount{{"id", "acc-1"}, {"equity", "25010.55"}, {"currency", "USD"}};

QByteArray alpacaJson(const QJsonDocument& document)
{
    return document.toJson(QJsonDocument::Compact);
}

HttpReply alpacaAccountOk()
{
    return replyWithBody(alpacaJson(QJsonDocument(kAlpacaAccount)));
}

// The spies take the session's address and members are built in the order declared, so `session`
// has to stand above them. They listen before a test body runs, so the first status is not missed.
class AlpacaSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        ASSERT_TRUE(server.listen());
        // An empty list by default, so a test that scripts only the account gets no error from the
        // positions fetch.
        server.script(kAlpacaPositionsPath, {replyWithBody("[]")});
        // The two numbers are the reply time-out and the poll interval in milliseconds. A poll
        // every 60 s never falls within the 5 s waits, so a test sees the fetches of its connect
        // alone.
        session.setEndpointForTesting({QUrl(server.baseUrl()), 2000, 60'000});
    }

    // An account fetch ends in an update or an error, so the sum rises by one for each that ends,
    // provided the positions fetch does not fail.
    qsizetype accountOutcomes() const { return accounts.count() + errors.count(); }

    test::TestHttpServer server;
    AlpacaSession session;
    QSignalSpy statuses{&session, &AlpacaSession::statusChanged};
    QSignalSpy errors{&session, &AlpacaSession::errorOccurred};
    QSignalSpy accounts{&session, &AlpacaSession::accountUpdate};
    QSignalSpy positions{&session, &AlpacaSession::positionUpdate};
};

TEST_F(AlpacaSessionTest, TheAccountAndPositionsAreFetchedAtOnceWithTheKeyPairHeaders)
{
    server.script(kAlpacaAccountPath, {alpacaAccountOk()});
    const QJsonArray held{QJsonObject{{"symbol", "AAPL"}, {"qty", "10"}}};
    server.script(kAlpacaPositionsPath, {replyWithBody(alpacaJson(QJsonDocument(held)))});
    session.connectToBroker("PKID1", "s3cr3t", true, {"AAPL"});
    // The two replies may come in either order, so both are awaited before anything is compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return accounts.count() == 1 && positions.count() == 1; }, 5000));

    EXPECT_EQ(texts(statuses), (QStringList{"Connecting…", "Live"}));
    EXPECT_EQ(accounts[0][0].toJsonObject(), kAlpacaAccount) << "the whole account object";
    // The broker answers with a bare array; the signal carries it as the "items" of an object.
    EXPECT_EQ(positions[0][0].toJsonObject(), (QJsonObject{{"items", held}}));
    EXPECT_EQ(errors.count(), 0);
    for (const QByteArray& path : {kAlpacaAccountPath, kAlpacaPositionsPath}) {
        SCOPED_TRACE(path.constData());
        const auto requests = server.requestsTo(path);
        // Exactly one request per path: a second one would mean a doubled fetch or an early poll.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].method, QByteArray("GET"));
        EXPECT_EQ(requests[0].header("APCA-API-KEY-ID"), QByteArray("PKID1"));
        EXPECT_EQ(requests[0].header("APCA-API-SECRET-KEY"), QByteArray("s3cr3t"));
        EXPECT_EQ(requests[0].header("Content-Type"), QByteArray("application/json"));
        EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    }
}

// A 204 without a body still goes live with an empty account, and an object where a list belongs
// gives empty items instead of an error.
TEST_F(AlpacaSessionTest, AnyStatusBelow400IsASuccessWhateverItsBody)
{
    server.script(kAlpacaAccountPath, {replyWithBody("", 204)});
    server.script(kAlpacaPositionsPath, {replyWithBody(R"({"not":"a list"})")});
    session.connectToBroker("PKID1", "s3cr3t", false, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return accounts.count() == 1 && positions.count() == 1; }, 5000));
    EXPECT_EQ(texts(statuses), (QStringList{"Connecting…", "Live"}));
    EXPECT_EQ(accounts[0][0].toJsonObject(), QJsonObject{});
    EXPECT_EQ(positions[0][0].toJsonObject(), (QJsonObject{{"items", QJsonArray{}}}));
}

TEST_F(AlpacaSessionTest, AFailedFetchNamesTheBrokersMessageOrTheTransportError)
{
    struct Case {
        const char* name;
        HttpReply reply;
        QString error;
    };
    // The oversized reply is valid JSON padded with as many spaces as the cap allows in total, so
    // only its length can fail it. An empty `error` means that the text is not fixed, just that
    // there has to be one.
    const Case cases[] = {
        {"404 with a message", replyWithBody(R"({"code":40410000,"message":"account not found"})", 404),
         "account not found"},
        {"403 with a message that is no text", replyWithBody(R"({"message":7})", 403), {}},
        {"an account past the broker's reply cap",
         replyWithBody(alpacaJson(QJsonDocument(kAlpacaAccount)) + QByteArray(kBrokerReplyCap, ' ')),
         "reply larger than 16 MiB"},
        {"no reply within the time-out", replyWithBody("{}", 200, 600'000), "Alpaca request timed out after 0.3 s"},
    };
    // 300 ms is what the time-out case reads back as "0.3 s"; the 600'000 of its reply lies far
    // beyond that.
    session.setEndpointForTesting({QUrl(server.baseUrl()), 300, 60'000});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.script(kAlpacaAccountPath, {c.reply});
        // One session serves all cases, so the spies are emptied before each connect. `accounts`
        // is left alone, which lets the check after the loop cover every case.
        statuses.clear();
        errors.clear();
        session.connectToBroker("PKID1", "s3cr3t", true, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, 5000));
        if (!c.error.isEmpty()) {
            EXPECT_EQ(texts(errors), QStringList{c.error});
        } else {
            EXPECT_FALSE(texts(errors).front().isEmpty()) << "the reply's own error text";
        }
        EXPECT_EQ(texts(statuses), QStringList{"Connecting…"}) << "a failure never goes live";
        // The secret must not leak into a text that is shown or logged.
        EXPECT_FALSE(texts(errors).join(' ').contains("s3cr3t"));
    }
    EXPECT_EQ(accounts.count(), 0);
}

TEST_F(AlpacaSessionTest, ARefusedConnectionReportsTheTransportError)
{
    session.setEndpointForTesting({QUrl(QStringLiteral("http://127.0.0.1:%1").arg(broker_test::closedPort())), 2000,
                                   60'000});
    session.connectToBroker("PKID1", "s3cr3t", true, {});
    // Two errors, one for each fetch, as neither finds a listener.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 2; }, 5000));
    EXPECT_EQ(texts(errors).front(), QStringLiteral("Connection refused"));
    EXPECT_EQ(positions.count(), 0) << "a failed positions fetch only reports";
    EXPECT_EQ(texts(statuses), QStringList{"Connecting…"});
}

TEST_F(AlpacaSessionTest, ThreeFailuresWhileLiveSayReconnectingOnce)
{
    // The shared helper runs the scenario through these callbacks. It calls fetchAccount directly,
    // so the failures need not wait for the 60 s poll.
    broker_test::PolledSession polled;
    polled.accountPath = kAlpacaAccountPath;
    polled.accountOk = alpacaAccountOk();
    polled.accountFails = replyWithBody(R"({"message":"busy"})", 429);
    polled.connect = [&] { session.connectToBroker("PKID1", "s3cr3t", true, {}); };
    polled.fetchAccount = [&] { session.fetchAccount(); };
    polled.outcomes = [&] { return accountOutcomes(); };
    polled.statuses = &statuses;
    polled.clearedEachRun = {&statuses, &errors, &accounts};
    broker_test::expectReconnectingOnceAfterThreeFailures(server, polled);
}

TEST_F(AlpacaSessionTest, ThePollAsksForBothAgain)
{
    server.script(kAlpacaAccountPath, {alpacaAccountOk()});
    session.setEndpointForTesting({QUrl(server.baseUrl()), 2000, 50});
    session.connectToBroker("PKID1", "s3cr3t", true, {});
    // At least three, not exactly: with a 50 ms interval more polls may end before the wait looks
    // again. The one scripted reply has to serve them all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return accounts.count() >= 3 && positions.count() >= 3; }, 5000));
    EXPECT_EQ(texts(statuses), (QStringList{"Connecting…", "Live"})) << "\"Live\" is said once";
}

TEST_F(AlpacaSessionTest, KeysWithControlBytesNeverLeaveTheMachine)
{
    session.connectToBroker("PKID1", QByteArray("s3cr3t\r\nX-Evil: 1"), true, {});
    // Checked without a wait: both fetches are refused inside connectToBroker. A line break in a
    // header value would otherwise begin a new header.
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(texts(errors).front(), QStringLiteral("Alpaca request refused: the saved keys contain control characters"));
    // Gives a request that was sent after all the time to reach the server.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(AlpacaOrderBodyTest, TheOrderBodyCarriesTheDirectionInSideOnly)
{
    struct Case {
        const char* name;
        QJsonObject request;
        QJsonObject body;
    };
    // A qty of -5 with SELL becomes "5" and "sell": the sign is dropped and the side alone tells
    // the direction. "mkt" is read as market, a missing or numeric tif becomes "day", and a price
    // of 400 is written "400.00".
    const Case cases[] = {
        {"short qty is unsigned", {{"symbol", "AAPL"}, {"qty", -5}, {"side", "SELL"}, {"type", "market"}},
         {{"symbol", "AAPL"}, {"qty", "5"}, {"side", "sell"}, {"type", "market"}, {"time_in_force", "day"}}},
        {"fractional qty", {{"symbol", "AAPL"}, {"qty", 0.5}, {"side", "buy"}, {"type", "mkt"}, {"tif", "gtc"}},
         {{"symbol", "AAPL"}, {"qty", "0.5"}, {"side", "buy"}, {"type", "market"}, {"time_in_force", "gtc"}}},
        {"limit in capitals", {{"symbol", "MSFT"}, {"qty", 3}, {"side", "buy"}, {"type", "LIMIT"}, {"price", 400}, {"tif", 1}},
         {{"symbol", "MSFT"}, {"qty", "3"}, {"side", "buy"}, {"type", "limit"}, {"time_in_force", "day"},
          {"limit_price", "400.00"}}},
    };
    // Whole objects are compared, so an extra member, such as a limit_price on a market order,
    // fails too.
    for (const Case& c : cases)
        EXPECT_EQ(buildAlpacaOrderBody(c.request), c.body) << c.name;
}

TEST(AlpacaOrderBodyTest, TheSelfTestReportsEachCheckAndTheResult)
{
    QString report;
    EXPECT_TRUE(runAlpacaOrderShapeSelfTest(report));
    // The full text is pinned: the order of the checks, their names and the closing result line.
    EXPECT_EQ(report, QStringLiteral("[PASS] market buy shape\n[PASS] limit sell + limit_price\nRESULT: ALL PASS\n"));
}

} // namespace
} // namespace veltrane
