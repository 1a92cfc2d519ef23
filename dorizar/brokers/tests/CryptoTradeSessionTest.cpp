#include "brokers/CryptoTradeSession.h"
#include "BrokersTestApp.h"

#include "ExchangeAccountStandin.h"
#include "VenueStandin.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace veltrane {
namespace {

using broker_test::kWaitMs;
using broker_test::texts;
using testing::ExchangeAccountStandin;
using testing::VenueStandin;

// Statuses are compared as whole texts, so the single ellipsis character matters: three dots would
// not match.
const QString kTradeConnectingText = QStringLiteral("Connecting\u2026");
const QString kTradeReconnectingText = QStringLiteral("Reconnecting\u2026");
const QByteArray kTradeKey = "vxk-key";
const QByteArray kTradeSecret = "cGalxiFih8oiNIJaJHB=";  // Base64, as Kraken issues it; plain bytes to the others
const QByteArray kTradePassphrase = "mora";

class CryptoTradeSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        VenueStandin::trustTestCa();
        production.setCredentials(kTradeKey, kTradeSecret, kTradePassphrase);
        testnet.setCredentials(kTradeKey, kTradeSecret, kTradePassphrase);
        session.setEndpointOverride(production.baseUrl(), testnet.baseUrl());
    }

    // The secret is a parameter so that a test can spoil the signature alone while key and
    // passphrase stay right. Network answers are not in yet when this returns; callers wait for
    // them.
    void connect(CryptoExchange exchange, bool useTestnet = false, const QByteArray& secret = kTradeSecret)
    {
        session.connectToBroker(exchange, QString::fromLatin1(kTradeKey), secret, QString::fromLatin1(kTradePassphrase),
                                useTestnet, {"btcusdt"});
    }

    // Events are processed while waiting, which is what lets replies and signals arrive at all. It
    // gives false once kWaitMs has passed, so callers wrap it in ASSERT_TRUE to stop before
    // reading results that never came.
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }
    // Ends at count or more. A surplus error does not fail here, so the tests compare the complete
    // error list afterwards.
    bool waitForErrors(int count) { return waitFor([&] { return errors.count() >= count; }); }

    // Gives an empty text when nothing was reported, so an expectation fails with a readable
    // mismatch instead of reading the first entry of an empty list.
    QString firstError() const { return errors.isEmpty() ? QString() : errors.first().at(0).toString(); }
    QJsonObject lastWallet() const { return wallets.isEmpty() ? QJsonObject() : wallets.last().at(0).toJsonObject(); }

    ExchangeAccountStandin production;
    ExchangeAccountStandin testnet;
    CryptoTradeSession session;
    // The spies record from construction on, so signals emitted inside connectToBroker itself,
    // such as the Connecting status, are caught too.
    QSignalSpy statuses{&session, &CryptoTradeSession::statusChanged};
    QSignalSpy errors{&session, &CryptoTradeSession::errorOccurred};
    QSignalSpy wallets{&session, &CryptoTradeSession::walletUpdate};
    QSignalSpy positions{&session, &CryptoTradeSession::positionUpdate};
};

TEST_F(CryptoTradeSessionTest, EachExchangeGoesLiveWithVerifiedRequestsAndHandsOnItsAnswers)
{
    // One row per exchange. The session hands on the exchange's own JSON, whose shape differs per
    // exchange, so walletValue picks out one known figure from it.
    struct Case {
        const char* name;
        CryptoExchange exchange;
        QByteArray balance;    // method and path of the balance request
        QByteArray positions;  // and of the positions request
        // A prefix, not the whole query: "timestamp=" matches whatever time follows it, and an
        // empty prefix matches any query.
        QByteArray balanceQuery;
        std::function<QString(const QJsonObject&)> walletValue;
        QString expectedValue;
    };
    // The figures are mostly compared as text to show that they pass through unchanged: Kraken's
    // "5300.1200" would read "5300.12" after a trip through a double. Deribit's equity is read as
    // a number, so it is turned into text for the comparison.
    const std::vector<Case> cases = {
        {"bybit", CryptoExchange::Bybit, "GET /v5/account/wallet-balance", "GET /v5/position/list",
         "accountType=UNIFIED",
         [](const QJsonObject& w) {
             return w["result"]["list"][0]["totalEquity"].toString();
         },
         "10250.5"},
        {"okx", CryptoExchange::Okx, "GET /api/v5/account/balance", "GET /api/v5/account/positions", "",
         [](const QJsonObject& w) { return w["data"][0]["totalEq"].toString(); }, "20500.25"},
        {"binance answers arrays", CryptoExchange::Binance, "GET /fapi/v2/balance", "GET /fapi/v2/positionRisk",
         "timestamp=", [](const QJsonObject& w) { return w["data"][0]["balance"].toString(); }, "1200.50"},
        {"kraken", CryptoExchange::Kraken, "POST /0/private/Balance", "POST /0/private/OpenPositions", "",
         [](const QJsonObject& w) { return w["result"]["ZUSD"].toString(); }, "5300.1200"},
        {"deribit", CryptoExchange::Deribit, "GET /api/v2/private/get_account_summary",
         "GET /api/v2/private/get_positions", "currency=BTC&extended=true",
         [](const QJsonObject& w) { return QString::number(w["result"]["equity"].toDouble()); }, "1.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeAccountStandin standin;
        standin.setCredentials(kTradeKey, kTradeSecret, kTradePassphrase);
        CryptoTradeSession trade;
        trade.setEndpointOverride(standin.baseUrl(), standin.baseUrl());
        QSignalSpy tradeStatuses(&trade, &CryptoTradeSession::statusChanged);
        QSignalSpy tradeErrors(&trade, &CryptoTradeSession::errorOccurred);
        QSignalSpy tradeWallets(&trade, &CryptoTradeSession::walletUpdate);
        QSignalSpy tradePositions(&trade, &CryptoTradeSession::positionUpdate);
        // The untidy symbol list is deliberate input: blanks around a name are trimmed, the empty
        // entry is dropped and letters become upper case, while the dash in "eth-usdt" stays. The
        // accountSymbols check below expects the two names left over.
        trade.connectToBroker(c.exchange, QString::fromLatin1(kTradeKey), kTradeSecret, QString::fromLatin1(kTradePassphrase), false,
                              {" btcusdt ", "", "eth-usdt"});
        // No events have been processed since the connect, so this status must have been emitted
        // inside the call.
        EXPECT_EQ(texts(tradeStatuses), QStringList{kTradeConnectingText}) << "before any answer";
        // Waits for both signals because the two answers may come in either order; the status and
        // route checks below need both requests done.
        ASSERT_TRUE(waitFor([&] { return tradeWallets.count() >= 1 && tradePositions.count() >= 1; }))
            << texts(tradeErrors).join(" | ").toStdString();

        // Two good answers arrive, but Live is said once.
        EXPECT_EQ(texts(tradeStatuses), (QStringList{kTradeConnectingText, "Live"}));
        EXPECT_TRUE(tradeErrors.isEmpty());
        EXPECT_EQ(c.walletValue(tradeWallets.first().at(0).toJsonObject()), c.expectedValue);
        EXPECT_EQ(trade.accountSymbols(), (QStringList{"BTCUSDT", "ETH-USDT"}));
        QStringList signedRoutes;
        for (const ExchangeAccountStandin::Request& request : standin.requests()) {
            // Bybit's time request carries no signature, so it would fail the verified check and
            // does not belong among the signed routes.
            if (request.path == "/v5/market/time")
                continue;
            EXPECT_TRUE(request.verified) << request.path.data();
            signedRoutes << QString::fromLatin1(request.method + ' ' + request.path);
        }
        // Arrival order is not fixed, so both lists are sorted before comparing. Comparing the
        // complete lists also catches a request sent twice.
        signedRoutes.sort();
        QStringList expectedRoutes{QString::fromLatin1(c.balance), QString::fromLatin1(c.positions)};
        expectedRoutes.sort();
        EXPECT_EQ(signedRoutes.join(" | ").toStdString(), expectedRoutes.join(" | ").toStdString());
        for (const ExchangeAccountStandin::Request& request : standin.requests()) {
            // The expected route is method, blank and path, so its ending singles out the balance
            // request: "GET /fapi/v2/balance" ends with "/fapi/v2/balance" but not with the
            // positions path.
            if (c.balance.endsWith(request.path)) {
                EXPECT_TRUE(request.query.startsWith(c.balanceQuery)) << request.query.data();
            }
        }
        // The polling timer is a child of the session and is found by its object name, so renaming
        // it breaks this test and the one that stops it. Once live, it is due every 5000 ms.
        const QTimer* refresh = trade.findChild<QTimer*>(QStringLiteral("cryptoTradeRefresh"));
        ASSERT_NE(refresh, nullptr);
        EXPECT_TRUE(refresh->isActive());
        EXPECT_EQ(refresh->interval(), 5000);
    }
}

TEST_F(CryptoTradeSessionTest, BybitAsksTheServerTimeFirst)
{
    connect(CryptoExchange::Bybit);
    // Three requests: the server time, then balance and positions, which need the clock offset for
    // their signatures.
    ASSERT_TRUE(production.waitForRequests(3, kWaitMs));
    // Kept in a local because the search below needs begin and end iterators of one and the same
    // list.
    const auto requests = production.requests();
    EXPECT_EQ(requests.first().path, QByteArray("/v5/market/time"));
    EXPECT_FALSE(requests.first().headers.contains("x-bapi-sign")) << "the time request is not signed";
    // The balance and the positions go out together, so either may arrive first.
    const auto positions = std::find_if(requests.begin(), requests.end(),
                                        [](const auto& request) { return request.path == "/v5/position/list"; });
    ASSERT_NE(positions, requests.end());
    EXPECT_EQ(positions->query, QByteArray("category=linear&settleCoin=USDT"));
}

TEST_F(CryptoTradeSessionTest, AWrongSecretIsReportedWithTheExchangesOwnReason)
{
    // The reason joins message and code for Bybit, OKX and Binance, as in "Invalid Sign (50113)",
    // while Kraken and Deribit give a text alone. The rows also cover refusals that come with a
    // good HTTP status and those with an error status.
    struct Case {
        const char* name;
        CryptoExchange exchange;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"bybit answers 200 with a retCode", CryptoExchange::Bybit, "error sign! (10004)"},
        {"okx answers 401", CryptoExchange::Okx, "Invalid Sign (50113)"},
        {"binance answers 400", CryptoExchange::Binance, "Signature for this request is not valid. (-1022)"},
        {"kraken answers an error list", CryptoExchange::Kraken, "EAPI:Invalid signature"},
        {"deribit answers an error object", CryptoExchange::Deribit, "bad_signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same session and spies serve all rows, so errors and statuses are cleared before
        // each connect. Wallets and positions are left alone, since they must still be empty after
        // the last row.
        errors.clear();
        statuses.clear();
        // Differs from the account's secret but has the Base64 form that Kraken's needs, so the
        // requests are sent and the refusal comes from the exchange's side.
        connect(c.exchange, false, QByteArray("d3JvbmctYnl0ZXM="));
        ASSERT_TRUE(waitForErrors(2));
        EXPECT_EQ(texts(errors), (QStringList{c.reason, c.reason})) << "one error per request, balance and positions";
        // A single failed balance changes no status: the session stays at Connecting and says
        // neither Live nor Reconnecting.
        EXPECT_EQ(texts(statuses), QStringList{kTradeConnectingText});
        EXPECT_FALSE(session.isLive());
    }
    EXPECT_TRUE(wallets.isEmpty());
    EXPECT_TRUE(positions.isEmpty());
}

TEST_F(CryptoTradeSessionTest, BybitAlignsItsClockWithTheServerOrReportsTheSkew)
{
    constexpr qint64 kAheadMs = 3600 * 1000;
    struct Case {
        const char* name;
        // A function rather than a fixed body, so the time in the answer is taken when its row
        // runs and not when the table is built.
        std::function<QByteArray()> timeAnswer;  // empty: the stand-in's own
        bool aligned;
    };
    // Whole seconds drop up to 999 ms, so an offset from timeSecond can come out nearly a second
    // short. The 2000 ms tolerance below covers that and the time the request takes.
    const auto serverSeconds = [] { return (QDateTime::currentMSecsSinceEpoch() + kAheadMs) / 1000; };
    const std::vector<Case> cases = {
        {"from timeNano", nullptr, true},
        {"from timeSecond without timeNano",
         [&] { return R"({"retCode":0,"result":{"timeSecond":")" + QByteArray::number(serverSeconds()) + R"("}})"; },
         true},
        {"an unreadable time answer keeps the offset", [] { return QByteArray("<html>busy</html>"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeAccountStandin bybit;
        bybit.setCredentials(kTradeKey, kTradeSecret);
        bybit.setServerClockOffsetMs(kAheadMs);
        if (c.timeAnswer)
            bybit.setAnswer("/v5/market/time", 200, c.timeAnswer());
        CryptoTradeSession trade;
        trade.setEndpointOverride(bybit.baseUrl(), bybit.baseUrl());
        QSignalSpy tradeErrors(&trade, &CryptoTradeSession::errorOccurred);
        QSignalSpy tradeWallets(&trade, &CryptoTradeSession::walletUpdate);
        trade.connectToBroker(CryptoExchange::Bybit, QString::fromLatin1(kTradeKey), kTradeSecret, {}, false, {});
        // Success shows with one wallet, failure with two errors, balance and positions. Waiting
        // for either keeps a misaligned row from running into the timeout.
        ASSERT_TRUE(waitFor([&] { return tradeWallets.count() >= 1 || tradeErrors.count() >= 2; }));
        if (c.aligned) {
            EXPECT_TRUE(tradeErrors.isEmpty()) << texts(tradeErrors).join(" | ").toStdString();
            EXPECT_TRUE(trade.isLive());
            // A positive offset means the server is ahead of the local clock.
            EXPECT_NEAR(double(trade.clockOffset()), double(kAheadMs), 2000.0);
        } else {
            // With an unreadable time answer the offset stays at its starting value of 0, and the
            // session still sends its signed requests. The first error is therefore the exchange's
            // timestamp refusal, not a complaint about the time answer.
            EXPECT_EQ(trade.clockOffset(), 0);
            ASSERT_FALSE(tradeErrors.isEmpty());
            EXPECT_EQ(tradeErrors.first().at(0).toString(),
                      QStringLiteral("invalid request, please check your server timestamp (10002)"));
            EXPECT_FALSE(trade.isLive());
        }
    }
}

TEST_F(CryptoTradeSessionTest, MalformedAnswersFailWithAClearReason)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString reason;
    };
    // With a good status the body must be a JSON object or array, otherwise the answer counts as
    // unreadable. With an error status the exchange's reason wins if there is one, and the bare
    // status is the fallback: code -2015 gives "Invalid API-key (-2015)", while code 0 is no
    // Binance error and gives "HTTP 400".
    const std::vector<Case> cases = {
        {"a good status with no JSON", 200, "<html>maintenance</html>", "Unreadable answer (HTTP 200)"},
        {"a good status with an empty body", 200, "", "Unreadable answer (HTTP 200)"},
        {"a JSON text that is neither object nor array", 200, "\"ok\"", "Unreadable answer (HTTP 200)"},
        {"a server error with an empty body", 500, "", "HTTP 500"},
        {"a refusal with the exchange's code", 400, R"({"code":-2015,"msg":"Invalid API-key"})",
         "Invalid API-key (-2015)"},
        {"a refusal with an empty body", 400, "", "HTTP 400"},
        {"a refusal whose code is not negative", 400, R"({"code":0,"msg":"odd"})", "HTTP 400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        production.setAnswer("/fapi/v2/balance", c.status, c.body);
        connect(CryptoExchange::Binance);
        // Only the balance route is altered, so each round ends with one error and one good
        // positions answer. Waiting for both keeps a late positions answer out of the next round.
        ASSERT_TRUE(waitFor([&] { return errors.count() >= 1 && positions.count() >= 1; }));
        EXPECT_EQ(texts(errors), QStringList{c.reason});
        EXPECT_TRUE(wallets.isEmpty());
        // The positions request succeeded, yet the session is not live: Live hangs on the balance
        // answer.
        EXPECT_FALSE(session.isLive());
        // Without this the next round's wait would find the old positions signal and could end
        // before its own answer came.
        positions.clear();
    }
}

TEST_F(CryptoTradeSessionTest, ARedirectedSignedRequestIsRefusedAndTheOtherHostHearsNothing)
{
    // The stand-in at the other address holds the same account, so a followed redirect would be answered.
    const QString refused = QStringLiteral("Request refused: the exchange redirected a signed request (HTTP %1)");
    // Status 307 asks the client to repeat the request unchanged, and 302 is the older, looser
    // form; neither may be followed. The requests carry key, signature and passphrase, which must
    // not leave for another host.
    for (const int status : {302, 307}) {
        SCOPED_TRACE(status);
        errors.clear();
        for (const QByteArray path : {"/api/v5/account/balance", "/api/v5/account/positions"})
            production.setRedirect(path, status, testnet.baseUrl().toLatin1() + path);
        connect(CryptoExchange::Okx);
        ASSERT_TRUE(waitForErrors(2)) << "the redirects were followed";
        EXPECT_EQ(texts(errors), (QStringList{refused.arg(status), refused.arg(status)}));
        EXPECT_TRUE(testnet.requests().isEmpty()) << "key, signature and passphrase reached the other host";
        EXPECT_TRUE(wallets.isEmpty());
        EXPECT_FALSE(session.isLive());
    }
}

TEST_F(CryptoTradeSessionTest, StatusFollowsConsecutiveBalanceFailures)
{
    connect(CryptoExchange::Kraken);
    // A timed poll would add errors or wallets of its own and upset the counting in balanceOnce.
    session.findChild<QTimer*>(QStringLiteral("cryptoTradeRefresh"))->stop();  // the test polls itself
    ASSERT_TRUE(waitFor([&] { return wallets.count() == 1 && positions.count() == 1; }));
    ASSERT_EQ(texts(statuses), (QStringList{kTradeConnectingText, "Live"}));

    // Makes one balance request with a chosen outcome and waits until it is answered. A poll ends
    // in either an error or a wallet, so the sum of both counts rises whichever way it goes. It
    // returns false on timeout.
    const auto balanceOnce = [&](bool good) {
        const int before = errors.count() + wallets.count();
        if (good)
            production.clearAnswers();
        else
            production.setAnswer("/0/private/Balance", 200, R"({"error":["EService:Unavailable"]})");
        session.fetchBalance();
        return waitFor([&] { return errors.count() + wallets.count() > before; });
    };
    ASSERT_TRUE(balanceOnce(false));
    ASSERT_TRUE(balanceOnce(false));
    ASSERT_TRUE(balanceOnce(true));
    // Two failures in a row are not enough for Reconnecting, and since the status never left Live,
    // the good answer has nothing to announce.
    EXPECT_EQ(texts(statuses), (QStringList{kTradeConnectingText, "Live"})) << "two failures and a good answer say nothing";
    // One wallet from connecting and one from the good poll.
    EXPECT_EQ(wallets.count(), 2);

    // The third failure in a row is the one that brings Reconnecting. After the good answer above,
    // the run of failures counts from the start.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(balanceOnce(false));
    EXPECT_EQ(texts(statuses), (QStringList{kTradeConnectingText, "Live", kTradeReconnectingText}));
    ASSERT_TRUE(balanceOnce(false));
    EXPECT_EQ(statuses.count(), 3) << "Reconnecting is said once";
    EXPECT_EQ(texts(errors).last(), QStringLiteral("EService:Unavailable"));
    // One good balance is enough to return to Live, however many failures came before.
    ASSERT_TRUE(balanceOnce(true));
    EXPECT_EQ(texts(statuses), (QStringList{kTradeConnectingText, "Live", kTradeReconnectingText, "Live"}));
}

TEST_F(CryptoTradeSessionTest, NoncesStrictlyIncreaseWithinOneMillisecondAndAcrossConnects)
{
    const qint64 frozen = QDateTime::currentMSecsSinceEpoch();
    // With the clock frozen, time cannot make the nonces grow, so the session has to count on by
    // itself. If the clock stood at 1000, the four requests would carry 1000, 1001, 1002 and 1003.
    session.setClock([frozen] { return frozen; });
    connect(CryptoExchange::Kraken);
    ASSERT_TRUE(production.waitForRequests(2, kWaitMs));
    // Connecting again with the same key must go on from the last nonce; starting over at the
    // clock's value would repeat one already used.
    connect(CryptoExchange::Kraken);
    ASSERT_TRUE(production.waitForRequests(4, kWaitMs));
    QList<QByteArray> bodies;
    for (const ExchangeAccountStandin::Request& request : production.requests()) {
        bodies << request.body;
        EXPECT_TRUE(request.verified);
    }
    // Requests may arrive out of order, so uniqueness and range are checked on sorted bodies.
    // Sorting as bytes matches number order here because the nonces have the same number of
    // digits.
    std::sort(bodies.begin(), bodies.end());
    const QByteArray first = QByteArray::number(frozen);
    EXPECT_EQ(bodies, (QList<QByteArray>{"nonce=" + first, "nonce=" + QByteArray::number(frozen + 1),
                                         "nonce=" + QByteArray::number(frozen + 2),
                                         "nonce=" + QByteArray::number(frozen + 3)}));
    EXPECT_EQ(texts(statuses).count(kTradeConnectingText), 2) << "each connect starts over";
}

TEST_F(CryptoTradeSessionTest, TestnetIsUsedOnlyWhereTheExchangeHasOne)
{
    connect(CryptoExchange::Bybit, true);
    ASSERT_TRUE(testnet.waitForRequests(3, kWaitMs));
    EXPECT_TRUE(session.usesTestnet());
    EXPECT_TRUE(production.requests().isEmpty());

    // Asking for a test network where there is none falls back to production, and usesTestnet
    // reports what is really used, not what was asked for.
    connect(CryptoExchange::Kraken, true);
    ASSERT_TRUE(production.waitForRequests(2, kWaitMs));
    EXPECT_FALSE(session.usesTestnet()) << "Kraken has no test network";
    // Still the three Bybit requests from before, so nothing from Kraken came here.
    EXPECT_EQ(testnet.requests().size(), 3);
}

TEST_F(CryptoTradeSessionTest, OkxDemoTradingGoesToTheSameHostWithItsHeader)
{
    session.setEndpointOverride(production.baseUrl(), production.baseUrl());
    connect(CryptoExchange::Okx, true);
    ASSERT_TRUE(production.waitForRequests(2, kWaitMs));
    for (const ExchangeAccountStandin::Request& request : production.requests()) {
        EXPECT_EQ(request.headers.value("x-simulated-trading"), QByteArray("1"));
        EXPECT_EQ(request.headers.value("ok-access-passphrase"), kTradePassphrase);
        EXPECT_TRUE(request.verified);
    }

    connect(CryptoExchange::Okx, false);
    ASSERT_TRUE(production.waitForRequests(4, kWaitMs));
    // The list still holds the two demo requests, so only the last entry, which belongs to the
    // second connect, is looked at.
    EXPECT_FALSE(production.requests().last().headers.contains("x-simulated-trading"));
}

TEST_F(CryptoTradeSessionTest, AnUnreachableExchangeReportsTheNetworkError)
{
    // Listening without a port number lets the system pick a free one. After the close nobody
    // listens there, so connecting is refused at once instead of running into a timeout.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("https://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    session.setEndpointOverride(refused, refused);
    connect(CryptoExchange::Deribit);
    ASSERT_TRUE(waitForErrors(2));
    EXPECT_EQ(firstError(), QStringLiteral("Connection refused"));
    EXPECT_EQ(texts(statuses), QStringList{kTradeConnectingText});
}

TEST_F(CryptoTradeSessionTest, ControlCharactersNeverReachTheWire)
{
    // A line break inside a header value would end that header and start another. Both polls are
    // refused before sending, so the two errors are there without any waiting.
    session.connectToBroker(CryptoExchange::Okx, QStringLiteral("key\r\nX-Injected: 1"), kTradeSecret, {}, false, {});
    ASSERT_EQ(errors.count(), 2) << "refused before anything is sent";
    EXPECT_EQ(firstError(), QStringLiteral("Request refused: the API key or passphrase holds control characters"));

    errors.clear();
    connect(CryptoExchange::Okx);
    // Starts as true, so the first check below holds only if the callback ran with false before
    // signedRequest returned.
    bool answered = true;
    session.signedRequest("GET", QStringLiteral("api/v5/no-slash"), {}, {},
                          [&](const QJsonObject&, bool ok) { answered = ok; });
    EXPECT_FALSE(answered);
    session.signedRequest("GET", QStringLiteral("/api/v5/account/balance"), "ccy=BTC\n", {},
                          [&](const QJsonObject&, bool ok) { answered = ok; });
    EXPECT_FALSE(answered);
    EXPECT_EQ(texts(errors).count(QStringLiteral("Request refused: the path or query is malformed")), 2);
    ASSERT_TRUE(production.waitForRequests(2, kWaitMs));
    // Leaves a stray request time to arrive, since waiting for two alone could not show that a
    // third never came.
    QTest::qWait(50);
    EXPECT_EQ(production.requests().size(), 2) << "only the two polls went out";
}

TEST(CryptoTradeSessionReasons, EachExchangeNamesItsErrorsItsOwnWay)
{
    struct Case {
        const char* name;
        CryptoExchange exchange;
        QByteArray answer;
        bool failed;
        QString reason;
    };
    // What counts as a failure differs: for Bybit and OKX a code other than zero, a number for the
    // one and a text for the other; for Binance only a negative code; for Kraken a list that is
    // not empty, of which the first entry is taken; for Deribit an error object. The last row's
    // answer would be a failure for Bybit or Kraken but is none for an exchange without a rule.
    const std::vector<Case> cases = {
        {"bybit retCode", CryptoExchange::Bybit, R"({"retCode":10003,"retMsg":"API key is invalid."})", true,
         "API key is invalid. (10003)"},
        {"bybit without retMsg", CryptoExchange::Bybit, R"({"retCode":10006})", true, "error (10006)"},
        {"bybit retCode 0", CryptoExchange::Bybit, R"({"retCode":0,"retMsg":"OK"})", false, ""},
        {"bybit without retCode", CryptoExchange::Bybit, R"({"result":{}})", false, ""},
        {"okx code text", CryptoExchange::Okx, R"({"code":"50111","msg":"Invalid OK-ACCESS-KEY"})", true,
         "Invalid OK-ACCESS-KEY (50111)"},
        {"okx code 0", CryptoExchange::Okx, R"({"code":"0","msg":""})", false, ""},
        {"okx without code", CryptoExchange::Okx, R"({"data":[]})", false, ""},
        {"binance negative code", CryptoExchange::Binance, R"({"code":-1021,"msg":"late"})", true, "late (-1021)"},
        {"binance positive code", CryptoExchange::Binance, R"({"code":200,"msg":"fine"})", false, ""},
        {"kraken first error", CryptoExchange::Kraken, R"({"error":["EGeneral:Invalid arguments","second"]})", true,
         "EGeneral:Invalid arguments"},
        {"kraken empty list", CryptoExchange::Kraken, R"({"error":[],"result":{}})", false, ""},
        {"kraken error not a list", CryptoExchange::Kraken, R"({"error":"text"})", false, ""},
        {"deribit message", CryptoExchange::Deribit, R"({"error":{"message":"not_enough_funds","code":10009}})", true,
         "not_enough_funds"},
        {"deribit without message", CryptoExchange::Deribit, R"({"error":{"code":1}})", true, "error"},
        {"another exchange never fails", static_cast<CryptoExchange>(7), R"({"retCode":1,"error":["x"]})", false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each row, because an answer that is no failure must leave it empty.
        QString reason;
        const QJsonObject answer = QJsonDocument::fromJson(c.answer).object();
        EXPECT_EQ(CryptoTradeSession::exchangeErrorReason(c.exchange, answer, &reason), c.failed);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(CryptoTradeSession::exchangeErrorReason(c.exchange, answer), c.failed) << "without a reason text";
    }
}

} // namespace
} // namespace veltrane
