/*
 * Runs an OandaSession against a local scripted HTTP server and reads its signals through spies,
 * then checks the order-body builder and the self-test helpers as plain functions. A session test
 * scripts the replies for a path, calls connectAccount, and usually lets the Qt event loop run
 * until a spy reaches an expected count before it compares texts and recorded requests. The
 * fixture's server, session and four spies live for the whole test, so tests that loop over cases
 * clear the spies between runs. Replies must be scripted before the connect or fetch that asks for
 * them.
 */
#include "brokers/OandaSession.h"
#include "BrokersTestApp.h"
#include "brokers/SelfTestCheck.h"

#include "PolledSessionReconnect.h"
#include "TestHttpServer.h"

#include <QApplication>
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

// The account id is part of both paths, so these scripts answer only a session that ends up using
// "001-1".
const QByteArray kSummaryPath = "/v3/accounts/001-1/summary";
const QByteArray kPositionsPath = "/v3/accounts/001-1/openPositions";
const QJsonObject kAccount{{"id", "001-1"}, {"NAV", "1000.50"}, {"currency", "EUR"}};
const QJsonObject kPositions{{"positions", QJsonArray{QJsonObject{{"instrument", "EUR_USD"}}}},
                             {"lastTransactionID", "7"}};

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The account sits inside an "account" member here, while the session emits only the inner object;
// that is why tests compare the signal with kAccount and not with this body.
HttpReply summaryOk()
{
    return replyWithBody(json(QJsonObject{{"account", kAccount}}));
}

HttpReply summaryFails()
{
    return replyWithBody(R"({"errorMessage":"down"})", 503);
}

// The delay of 600'000 outlasts the 5000 ms waits and each session time-out it is paired with
// (200, 300 and 60'000 ms), so the request stays open until the session gives up on it or the test
// ends.
HttpReply hang()
{
    return replyWithBody("{}", 200, 600'000);
}

class OandaSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        ASSERT_TRUE(server.listen());
        // Connecting asks for positions as well as the summary, so a good positions reply is in
        // place by default. A one-entry script goes on answering later requests to its path, and
        // scripting the path again replaces it.
        server.script(kPositionsPath, {replyWithBody(json(kPositions))});
        // A 60 s poll is longer than the 5 s waits, so the timer adds no requests during them and
        // exact request counts hold. The server must already be listening, because its address is
        // read here.
        useEndpoint(60'000);
    }

    // Called before connectAccount, so that the connect runs with the new poll interval and
    // time-out. Tests of the time-out shorten timeoutMs; the polling test shortens pollMs.
    void useEndpoint(int pollMs, int timeoutMs = 2000)
    {
        session.setEndpointForTesting({QUrl(server.baseUrl()), timeoutMs, pollMs});
    }

    // Replies handled by the account fetch so far: each gives an update or an error.
    qsizetype summaryOutcomes() const { return accounts.count() + errors.count(); }

    test::TestHttpServer server;
    OandaSession session;
    // The spies attach to the session when they are constructed, so they must be declared after
    // it; destruction runs in reverse and removes them first.
    QSignalSpy statuses{&session, &OandaSession::statusChanged};
    QSignalSpy errors{&session, &OandaSession::errorOccurred};
    QSignalSpy accounts{&session, &OandaSession::accountUpdate};
    QSignalSpy positions{&session, &OandaSession::positionUpdate};
};

TEST_F(OandaSessionTest, GivenAccountGoesLiveWithSummaryAndPositions)
{
    server.script(kSummaryPath, {summaryOk()});
    // The spaces around the id must be trimmed, or the request would miss the scripted path. The
    // space inside the token must survive, as the Authorization check below shows.
    session.connectAccount("tok en", "  001-1 ", true, {"EUR_USD"});
    // The two replies are separate requests and may arrive in either order, so the wait covers
    // both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return accounts.count() == 1 && positions.count() == 1; }, 5000));

    EXPECT_EQ(texts(statuses), (QStringList{"Connecting…", "Live"}));
    EXPECT_EQ(accounts[0][0].toJsonObject(), kAccount) << "the summary's \"account\" member";
    EXPECT_EQ(positions[0][0].toJsonObject(), kPositions) << "the whole body";
    EXPECT_EQ(errors.count(), 0);
    for (const QByteArray& path : {kSummaryPath, kPositionsPath}) {
        SCOPED_TRACE(path.constData());
        const auto requests = server.requestsTo(path);
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].method, QByteArray("GET"));
        EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer tok en")) << "the token is used as given";
        EXPECT_EQ(requests[0].header("Accept-Datetime-Format"), QByteArray("RFC3339"));
        EXPECT_EQ(requests[0].header("Content-Type"), QByteArray("application/json"));
    }
}

// A null account id makes the session ask /v3/accounts first and poll the first id listed there.
TEST_F(OandaSessionTest, DiscoveryUsesTheFirstAccountOrSaysThereIsNone)
{
    struct Case {
        const char* name;
        QByteArray reply;
        QString error; // empty: the first account is polled
    };
    // A numeric id reports the same error as an empty or absent list. An id such as "../x?y" has
    // its own error, because the id becomes part of the request path.
    const Case cases[] = {
        {"several accounts", R"({"accounts":[{"id":"001-1"},{"id":"002-9"}]})", {}},
        {"empty list", R"({"accounts":[]})", "no OANDA account found for this token"},
        {"no list", R"({})", "no OANDA account found for this token"},
        {"id not a string", R"({"accounts":[{"id":12}]})", "no OANDA account found for this token"},
        {"id that would change the path", R"({"accounts":[{"id":"../x?y"}]})",
         "OANDA account id refused: only letters, digits, '-' and '_' are allowed"},
    };
    server.script(kSummaryPath, {summaryOk()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.script("/v3/accounts", {replyWithBody(c.reply)});
        // Session and spies carry over from case to case; without clearing, the counts awaited
        // below would already include earlier signals.
        statuses.clear();
        errors.clear();
        accounts.clear();
        session.connectAccount("tok", QString(), true, {});
        if (c.error.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return accounts.count() == 1; }, 5000));
            EXPECT_EQ(texts(statuses), (QStringList{"Connecting…", "Live"}));
            EXPECT_EQ(session.accountIdInUse(), QStringLiteral("001-1"));
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, 5000));
            EXPECT_EQ(texts(errors), QStringList{c.error});
            EXPECT_EQ(texts(statuses), QStringList{"Connecting…"});
            // The first case left "001-1" in use, so the later cases also show that a new connect
            // drops the earlier id.
            EXPECT_TRUE(session.accountIdInUse().isEmpty());
        }
    }
    // The server's record is not cleared in the loop: five connects with one usable id must add up
    // to one summary request.
    EXPECT_EQ(server.requestsTo(kSummaryPath).size(), 1) << "only the found account is fetched";
}

TEST_F(OandaSessionTest, FailedAccountFetchNamesTheReason)
{
    struct Case {
        const char* name;
        HttpReply reply;
        QString error;
    };
    // The reason comes from the body where there is one: an errorMessage counts as a failure even
    // with status 200, and so does an order reject. With no usable text the status is named, as in
    // "HTTP 500". A rejectReason that is not a string, here 3, gives the general "order rejected".
    const Case cases[] = {
        {"4xx with errorMessage", replyWithBody(R"({"errorMessage":"Insufficient authorization"})", 401),
         "Insufficient authorization"},
        {"200 with errorMessage", replyWithBody(R"({"errorMessage":"Invalid value"})"), "Invalid value"},
        {"5xx without a body", replyWithBody("", 500), "HTTP 500"},
        {"redirect is not followed", HttpReply{302, {{"Location", "http://127.0.0.1:1/x"}}, {}, 0}, "HTTP 302"},
        {"order reject with reason", replyWithBody(R"({"orderRejectTransaction":{"rejectReason":"MARKET_HALTED"}})"),
         "MARKET_HALTED"},
        {"order reject without reason", replyWithBody(R"({"orderRejectTransaction":{"rejectReason":3}})"),
         "order rejected"},
        {"no reply within the time-out", hang(), "OANDA request timed out after 0.3 s"},
    };
    // 300 ms keeps the hanging case short and is the source of "0.3 s" in its expected text.
    useEndpoint(60'000, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.script(kSummaryPath, {c.reply});
        statuses.clear();
        errors.clear();
        session.connectAccount("secret-token", "001-1", false, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, 5000));
        EXPECT_EQ(texts(errors), QStringList{c.error});
        EXPECT_EQ(texts(statuses), QStringList{"Connecting…"}) << "a failure never goes live";
        // Error texts are emitted to whoever listens, so the token must not appear in them.
        EXPECT_FALSE(texts(errors).join(' ').contains("secret-token"));
    }
    // This spy is not cleared in the loop, so zero covers all the cases together.
    EXPECT_EQ(accounts.count(), 0);
}

TEST_F(OandaSessionTest, ThreeFailuresWhileLiveSayReconnectingOnce)
{
    // The shared check drives the session through these callbacks. It fetches one reply at a time
    // and waits for each outcome, so the 60 s poll set in SetUp plays no part in the count of
    // failures.
    broker_test::PolledSession polled;
    polled.accountPath = kSummaryPath;
    polled.accountOk = summaryOk();
    polled.accountFails = summaryFails();
    polled.connect = [&] { session.connectAccount("tok", "001-1", true, {}); };
    polled.fetchAccount = [&] { session.fetchAccount(); };
    polled.outcomes = [&] { return summaryOutcomes(); };
    polled.statuses = &statuses;
    // The check waits for outcomes to equal 1, 2, 3 and so on from each connect, so both spies
    // summed in summaryOutcomes must start every run at zero.
    polled.clearedEachRun = {&statuses, &errors, &accounts};
    broker_test::expectReconnectingOnceAfterThreeFailures(server, polled);
}

TEST_F(OandaSessionTest, FailedPositionsFetchLeavesTheStatusAlone)
{
    server.script(kSummaryPath, {summaryOk()});
    server.script(kPositionsPath, {replyWithBody("", 500)});
    session.connectAccount("tok", "001-1", true, {});
    // The one error here is the positions fetch made by the connect itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return accounts.count() == 1 && errors.count() == 1; }, 5000));
    // Three more failures make four in a row, enough to say "Reconnecting…" if they were account
    // fetches. The count starts from the error above: i = 0 waits for 2 errors, i = 2 waits for 4.
    for (int i = 0; i < 3; ++i) {
        session.fetchPositions();
        ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 2 + i; }, 5000));
    }
    // An account success afterwards must add no second "Live", which shows the session had not
    // left that state.
    session.fetchAccount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return accounts.count() == 2; }, 5000));
    EXPECT_EQ(texts(statuses), (QStringList{"Connecting…", "Live"}));
    EXPECT_EQ(positions.count(), 0);
}

TEST_F(OandaSessionTest, PollSkipsAKindWhoseReplyIsStillOut)
{
    server.script(kSummaryPath, {hang()});
    // The poll fires every 30 ms while the 60 s time-out keeps the summary request pending
    // throughout the test.
    useEndpoint(30, 60'000);
    session.connectAccount("tok", "001-1", true, {});
    // Four position updates prove that polling went on after the connect, so the single summary
    // request means that kind was skipped and not that the timer stood still.
    ASSERT_TRUE(QTest::qWaitFor([&] { return positions.count() >= 4; }, 5000));
    EXPECT_EQ(server.requestsTo(kSummaryPath).size(), 1);
}

// A time-out must release the kind it belongs to; if it still counted as pending, the next fetch
// would be skipped and the second scripted reply never used.
TEST_F(OandaSessionTest, TimedOutKindIsAskedAgainOnTheNextFetch)
{
    server.script(kSummaryPath, {hang(), summaryOk()});
    useEndpoint(60'000, 200);
    session.connectAccount("tok", "001-1", true, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, 5000));
    // With a 60 s poll, this explicit call is what makes the second request.
    session.fetchAccount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return accounts.count() == 1; }, 5000));
    EXPECT_EQ(texts(statuses), (QStringList{"Connecting…", "Live"}));
}

TEST_F(OandaSessionTest, SecondConnectStartsOverAndGoesLiveAgain)
{
    server.script(kSummaryPath, {summaryOk()});
    session.connectAccount("tok", "001-1", true, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return accounts.count() == 1; }, 5000));
    // The third argument is the practice flag and the fourth the instruments; both differ from the
    // first connect, so stale values would show below.
    session.connectAccount("tok", "001-1", false, {"USD_JPY"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return accounts.count() == 2; }, 5000));
    EXPECT_EQ(texts(statuses), (QStringList{"Connecting…", "Live", "Connecting…", "Live"}));
    EXPECT_FALSE(session.isPractice());
    EXPECT_EQ(session.requestedInstruments(), QStringList{"USD_JPY"});
}

TEST_F(OandaSessionTest, UnsafeAccountIdOrTransportSendsNothing)
{
    struct Case {
        const char* name;
        QString baseUrl;
        QString accountId;
        QString error;
    };
    // A marker that the loop swaps for the server's address, which is known only at run time.
    const QString stand = QStringLiteral("stand-in");
    const Case cases[] = {
        {"slash in the id", stand, "001/../x", "OANDA account id refused: only letters, digits, '-' and '_' are allowed"},
        {"query in the id", stand, "001?x=1", "OANDA account id refused: only letters, digits, '-' and '_' are allowed"},
        {"plain http to another host", "http://192.0.2.1:8080", "001-1",
         "OANDA request refused: the token travels only over https"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.setEndpointForTesting({QUrl(c.baseUrl == stand ? server.baseUrl() : c.baseUrl), 2000, 60'000});
        errors.clear();
        session.connectAccount("tok", c.accountId, true, {});
        // Refused before any request is made.
        ASSERT_GE(errors.count(), 1);
        // No event loop runs between the connect and this check, so the refusal has to be emitted
        // inside connectAccount. More than one error is accepted; the first text is the one
        // compared.
        EXPECT_EQ(texts(errors).value(0), c.error);
    }
    // A good id afterwards: the stand-in sees only its requests.
    server.script(kSummaryPath, {summaryOk()});
    useEndpoint(60'000);
    session.connectAccount("tok", "001-1", true, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return accounts.count() == 1 && positions.count() == 1; }, 5000));
    // Counts requests to any path: one summary and one positions fetch from the last connect. A
    // request sent for either refused id would raise the total.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(OandaOrderBody, SideTypeUnitsAndPriceAreShapedForTheBroker)
{
    struct Case {
        const char* name;
        QJsonObject request;
        QJsonObject order;
    };
    // The sign of the units carries the side: SELL 3 becomes "-3", and buy -3 becomes "3". Numbers
    // travel as strings, so 1.234567 is sent as "1.23457" and 2.4 units as "2". The limit order is
    // GTC and has a price; the market orders are FOK and have none.
    const Case cases[] = {
        {"sell negates the units",
         {{"instrument", "EUR_USD"}, {"side", "SELL"}, {"units", 3}, {"type", "market"}},
         {{"type", "MARKET"},
          {"instrument", "EUR_USD"},
          {"units", "-3"},
          {"timeInForce", "FOK"},
          {"positionFill", "DEFAULT"}}},
        {"buy takes the magnitude",
         {{"instrument", "EUR_USD"}, {"side", "buy"}, {"units", -3}, {"type", "MARKET"}},
         {{"type", "MARKET"},
          {"instrument", "EUR_USD"},
          {"units", "3"},
          {"timeInForce", "FOK"},
          {"positionFill", "DEFAULT"}}},
        {"limit in any case, price to 5 decimals",
         {{"instrument", "USD_CAD"}, {"side", "buy"}, {"units", 10}, {"type", "Limit"}, {"price", 1.234567}},
         {{"type", "LIMIT"},
          {"instrument", "USD_CAD"},
          {"units", "10"},
          {"timeInForce", "GTC"},
          {"positionFill", "DEFAULT"},
          {"price", "1.23457"}}},
        {"unknown type is a market order",
         {{"instrument", "X"}, {"side", "short"}, {"units", 2.4}, {"type", "stop"}, {"price", 9}},
         {{"type", "MARKET"}, {"instrument", "X"}, {"units", "2"}, {"timeInForce", "FOK"}, {"positionFill", "DEFAULT"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the whole object also catches an extra member, such as a price on a market
        // order.
        EXPECT_EQ(buildOandaOrderBody(c.request), (QJsonObject{{"order", c.order}}));
    }
}

TEST(OandaOrderBody, SelfTestPassesBothChecks)
{
    // Text already in the report must survive, since the self-test appends to it.
    QString report = QStringLiteral("earlier\n");
    EXPECT_TRUE(runOandaOrderShapeSelfTest(report));
    EXPECT_EQ(report, QStringLiteral("earlier\n[PASS] market buy shape\n[PASS] limit sell signed-units + price\n"
                                     "RESULT: ALL PASS\n"));
}

TEST(SelfTestCheck, AFailureClearsTheFlagAndAPassNeverSetsIt)
{
    bool allPassed = true;
    QString report;
    // The context works on the caller's own flag and report, so the checks below read the locals
    // directly.
    SelfTestContext context{allPassed, report};
    selfTestCheck(context, "first", true);
    EXPECT_TRUE(allPassed);
    selfTestCheck(context, "second", false);
    // A pass after a failure must leave the flag false, or the last check alone would decide the
    // result.
    selfTestCheck(context, "third", true);
    EXPECT_FALSE(allPassed);
    EXPECT_EQ(report, QStringLiteral("[PASS] first\n[FAIL] second\n[PASS] third\n"));
}

} // namespace
} // namespace veltrane
