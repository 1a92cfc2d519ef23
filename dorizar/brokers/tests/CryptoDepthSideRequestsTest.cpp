#include "brokers/CryptoDepthSession.h"
#include "BrokersTestApp.h"

#include "VenueStandin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace veltrane::side_requests_test {
namespace {

using broker_test::fixture;
using broker_test::kWaitMs;
using broker_test::texts;
using testing::VenueStandin;

QString compact(const QJsonObject& depth)
{
    return QString::fromUtf8(QJsonDocument(depth).toJson(QJsonDocument::Compact));
}

// Expected text goes through the same objects and the same writer as the emitted depth, so equal
// doubles print alike and the keys come out sorted. depthText({{1, 2}}, {}) gives
// {"asks":[],"bids":[{"price":1,"size":2}]}. Levels keep the order given, so a case must list them
// as the session emits them.
QString depthText(const std::vector<std::pair<double, double>>& bids, const std::vector<std::pair<double, double>>& asks)
{
    auto side = [](const std::vector<std::pair<double, double>>& levels) {
        QJsonArray out;
        for (const auto& [price, size] : levels)
            out.append(QJsonObject{{"price", price}, {"size", size}});
        return out;
    };
    return compact(QJsonObject{{"bids", side(bids)}, {"asks", side(asks)}});
}

// A session on the stand-in: its socket and its REST calls both go there.
class SideRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        VenueStandin::trustTestCa();
        standin = std::make_unique<VenueStandin>();
        makeSession({});
    }

    void makeSession(CryptoDepthSession::Timing timing)
    {
        timing.firstReconnectDelayMs = 20;
        session = std::make_unique<CryptoDepthSession>();
        session->setHostOverride(standin->authority());
        session->setRestHostOverride(standin->restAuthority());
        session->setTiming(timing);
        statuses = std::make_unique<QSignalSpy>(session.get(), &CryptoDepthSession::statusChanged);
        depths = std::make_unique<QSignalSpy>(session.get(), &CryptoDepthSession::marketDepthReceived);
    }

    void TearDown() override
    {
        depths.reset();
        statuses.reset();
        session.reset();
        standin.reset();
    }

    // Counts Live since makeSession, not since the last connect. After a second connect a test has
    // to ask for 2; asking for 1 would return at once on the first connection's status.
    bool waitForLive(int count = 1)
    {
        return QTest::qWaitFor([&] { return texts(*statuses).count(QStringLiteral("Live")) >= count; }, kWaitMs);
    }

    bool waitForDepths(int count)
    {
        return QTest::qWaitFor([&] { return depths->count() >= count; }, kWaitMs);
    }

    // "symbol|depth" of each emission so far.
    QStringList emissions() const
    {
        QStringList out;
        for (const QList<QVariant>& call : *depths)
            out.append(call.at(0).toString() + QLatin1Char('|') + compact(call.at(1).toJsonObject()));
        return out;
    }

    std::unique_ptr<VenueStandin> standin;
    std::unique_ptr<CryptoDepthSession> session;
    std::unique_ptr<QSignalSpy> statuses;
    std::unique_ptr<QSignalSpy> depths;
};

struct ContractCase {
    const char* name;
    CryptoDepthVenue venue;
    QString symbol;
    QString contractPath;
    QByteArray contractBody;
    QByteArray frame;
    bool gzipped;  // HTX frames come compressed
    QString expected;  // symbol|depth
};

void PrintTo(const ContractCase& c, std::ostream* os) { *os << c.name; }

class ContractSizesTest : public SideRequestsTest, public ::testing::WithParamInterface<ContractCase> {};

// The list is fetched before the socket opens, and the venue's handler scales its counts by it.
TEST_P(ContractSizesTest, FetchedBeforeTheSocketAndAppliedToTheBook)
{
    const ContractCase& c = GetParam();
    standin->routeRest("GET", c.contractPath, {200, c.contractBody});
    session->connectToVenue(int(c.venue), {c.symbol});
    ASSERT_TRUE(waitForLive());
    ASSERT_FALSE(standin->restRequests().isEmpty());
    EXPECT_EQ(standin->restRequests().first(), QStringLiteral("GET ") + c.contractPath);
    if (c.venue == CryptoDepthVenue::Kucoin) {
        // Without a token the socket opens where it would have anyway; the greeting subscribes.
        EXPECT_EQ(standin->restRequests().value(1), QStringLiteral("POST /api/v1/bullet-public"));
        standin->sendText(R"({"id":"w","type":"welcome"})");
        // The subscription that answers the welcome has to arrive before the book frame goes out,
        // which shows that the greeting was taken in.
        ASSERT_TRUE(standin->waitForReceived(1, kWaitMs));
    }
    if (c.gzipped)
        standin->sendGzip(c.frame);
    else
        standin->sendText(QString::fromUtf8(c.frame));
    ASSERT_TRUE(waitForDepths(1));
    EXPECT_EQ(emissions(), QStringList{c.expected});
}

// BitMEX gives contracts per coin; a contract is its inverse.
constexpr double kPerContract = 1.0 / 1000000;

// Scaled sizes are count times factor: Gate's 500 contracts at 0.0001 are 0.05. The Gate and
// BitMEX rows write the product out, because the texts match only if the doubles agree to the last
// digit.
const std::vector<ContractCase>& contractCases()
{
    // The type of the factor counts: Gate's is read as text and MEXC's as a number, and the other
    // kind leaves the raw counts, 500 and 100. In the last row 1/0 is not finite, -5 is negative,
    // one entry has no factor, and 1/1e-320 would exceed the largest double, about 1.8e308, and
    // overflow to infinity. The book then keeps 100 and 250 as they came.
    static const std::vector<ContractCase> cases = {
        {"GateTextMultiplier", CryptoDepthVenue::Gate, "BTC_USDT", "/api/v4/futures/usdt/contracts",
         R"([{"name":"ETH_USDT","quanto_multiplier":"0.01"},{"name":"BTC_USDT","quanto_multiplier":"0.0001"}])",
         fixture("gate-order-book-all.json"), false,
         "BTC_USDT|"
             + depthText({{97.0, 500 * 0.0001}, {96.9, 300 * 0.0001}}, {{97.1, 2245 * 0.0001}, {97.2, 100 * 0.0001}})},
        {"GateNumberMultiplierIsNotStored", CryptoDepthVenue::Gate, "BTC_USDT", "/api/v4/futures/usdt/contracts",
         R"([{"name":"BTC_USDT","quanto_multiplier":0.0001}])", fixture("gate-order-book-all.json"), false,
         "BTC_USDT|" + depthText({{97.0, 500}, {96.9, 300}}, {{97.1, 2245}, {97.2, 100}})},
        {"MexcNumberSize", CryptoDepthVenue::Mexc, "BTC_USDT", "/api/v1/contract/detail",
         R"({"success":true,"data":[{"symbol":"BTC_USDT","contractSize":0.0001}]})", fixture("mexc-push-depth-full.json"),
         false, "BTC_USDT|" + depthText({{6858, 0.01}}, {{6859.5, 0.3251}})},
        {"MexcTextSizeIsNotStored", CryptoDepthVenue::Mexc, "BTC_USDT", "/api/v1/contract/detail",
         R"({"data":[{"symbol":"BTC_USDT","contractSize":"0.0001"}]})", fixture("mexc-push-depth-full.json"), false,
         "BTC_USDT|" + depthText({{6858, 100}}, {{6859.5, 3251}})},
        {"KucoinMultiplier", CryptoDepthVenue::Kucoin, "XBTUSDTM", "/api/v1/contracts/active",
         R"({"code":"200000","data":[{"symbol":"XBTUSDTM","multiplier":0.001}]})", fixture("kucoin-level2depth.json"),
         false, "XBTUSDTM|" + depthText({{89720.9, 0.513}, {89720.8, 0.012}}, {{89721, 0.906}, {89721.1, 0.203}})},
        {"HtxCompressedFrames", CryptoDepthVenue::Htx, "BTC-USDT", "/linear-swap-api/v1/swap_contract_info",
         R"({"status":"ok","data":[{"contract_code":"BTC-USDT","contract_size":0.001}]})", fixture("htx-depth-step0.json"),
         true, "BTC-USDT|" + depthText({{13071.9, 0.038}, {13068, 0.005}}, {{13081.9, 0.197}, {13099.7, 0.371}})},
        {"BitmexInverseMultiplier", CryptoDepthVenue::Bitmex, "XBTUSDT", "/api/v1/instrument/active",
         R"([{"symbol":"XBTUSDT","underlyingToPositionMultiplier":1000000}])", fixture("bitmex-orderbook10.json"), false,
         "XBTUSDT|"
             + depthText({{45000.5, 100 * kPerContract}, {45000, 250 * kPerContract}},
                         {{45001, 200 * kPerContract}, {45001.5, 300 * kPerContract}})},
        {"ZeroNegativeMissingAndNonFiniteFactorsAreSkipped", CryptoDepthVenue::Bitmex, "XBTUSDT",
         "/api/v1/instrument/active",
         R"([{"symbol":"XBTUSDT","underlyingToPositionMultiplier":0},{"symbol":"XBTUSDT","underlyingToPositionMultiplier":-5},{"symbol":"XBTUSDT"},{"symbol":"XBTUSDT","underlyingToPositionMultiplier":1e-320}])",
         fixture("bitmex-orderbook10.json"), false,
         "XBTUSDT|" + depthText({{45000.5, 100}, {45000, 250}}, {{45001, 200}, {45001.5, 300}})},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ContractVenues, ContractSizesTest, ::testing::ValuesIn(contractCases()),
                         [](const ::testing::TestParamInfo<ContractCase>& info) { return info.param.name; });

// A failed, unreadable or hung contract list stores nothing; the socket opens all the same.
TEST_F(SideRequestsTest, FailedContractListsStillOpenTheSocketUnscaled)
{
    struct Case {
        const char* name;
        VenueStandin::RestReply reply;
    };
    // Past 16 MiB a body is not a contract list, however well-formed.
    QByteArray oversized = "[";
    // The loop appends usable entries until the body is past 17 MiB, clear of the 16 MiB limit.
    // The line after it closes the array without a trailing comma, so the body is valid JSON and
    // its size is the sole reason to turn it down.
    while (oversized.size() <= 17 * 1024 * 1024)
        oversized += R"({"name":"BTC_USDT","quanto_multiplier":"0.0001"},)";
    oversized += R"({"name":"BTC_USDT","quanto_multiplier":"0.0001"}])";
    // The server error also carries a usable list, so the status alone must decide. The third
    // member of the last reply holds it back; no release follows, and only the time limit can end
    // that request.
    const std::vector<Case> cases = {
        {"server error", {500, R"([{"name":"BTC_USDT","quanto_multiplier":"0.0001"}])"}},
        {"oversized", {200, oversized}},
        {"not json", {200, "<html>maintenance</html>"}},
        {"empty body", {200, ""}},
        {"object instead of the root array", {200, R"({"name":"BTC_USDT","quanto_multiplier":"0.0001"})"}},
        {"never answered: the request times out", {200, "[]", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin = std::make_unique<VenueStandin>();
        makeSession({.restTimeoutMs = 300});
        standin->routeRest("GET", "/api/v4/futures/usdt/contracts", c.reply);
        session->connectToVenue(int(CryptoDepthVenue::Gate), {"BTC_USDT"});
        ASSERT_TRUE(waitForLive());
        standin->sendText(QString::fromUtf8(fixture("gate-order-book-all.json")));
        ASSERT_TRUE(waitForDepths(1));
        EXPECT_EQ(emissions(),
                  QStringList{"BTC_USDT|" + depthText({{97.0, 500}, {96.9, 300}}, {{97.1, 2245}, {97.2, 100}})});
    }
}

// Lower-case hex in groups of 8-4-4-4-12 and nothing around it. The anchors turn down the braces
// that QUuid::toString adds by default.
const QRegularExpression kUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

// Takes everything after the first separator: /endpoint?token=T-1&connectId=ab gives ab. A path
// without the separator gives an empty string, which kUuid does not match; neither does an id
// followed by a further query item.
QString connectIdOf(const QString& requestPath)
{
    return requestPath.section(QStringLiteral("&connectId="), 1);
}

TEST_F(SideRequestsTest, KucoinTokenNamesTheSocketAndIsFetchedAnewOnEveryConnection)
{
    const QString endpoint = QStringLiteral("wss://%1/endpoint").arg(standin->authority());
    const QByteArray bullet =
        R"({"code":"200000","data":{"token":"T-1","instanceServers":[{"endpoint":")" + endpoint.toUtf8()
        + R"(","protocol":"websocket"}]}})";
    standin->routeRest("GET", "/api/v1/contracts/active", {200, R"({"data":[]})"});
    standin->routeRest("POST", "/api/v1/bullet-public", {200, bullet});
    session->connectToVenue(int(CryptoDepthVenue::Kucoin), {"xbtusdtm", "ETHUSDTM"});
    ASSERT_TRUE(waitForLive());
    EXPECT_EQ(standin->restRequests(),
              (QStringList{"GET /api/v1/contracts/active", "POST /api/v1/bullet-public"}));
    ASSERT_EQ(standin->requestPaths().size(), 1);
    const QString first = standin->requestPaths().first();
    EXPECT_TRUE(first.startsWith("/endpoint?token=T-1&connectId=")) << first.toStdString();
    EXPECT_TRUE(kUuid.match(connectIdOf(first)).hasMatch()) << first.toStdString();

    standin->sendText(R"({"id":"w1","type":"welcome"})");
    ASSERT_TRUE(standin->waitForReceived(2, kWaitMs));
    EXPECT_TRUE(standin->received().at(0).contains(R"("topic":"/contractMarket/level2Depth50:XBTUSDTM")"));
    EXPECT_TRUE(standin->received().at(1).contains(R"("topic":"/contractMarket/level2Depth50:ETHUSDTM")"));

    standin->dropClients();
    ASSERT_TRUE(waitForLive(2));
    // Two requests for each of two connections make 4. A session that fetched the list again but
    // kept the first token would stop at 3.
    EXPECT_EQ(standin->restRequests().size(), 4) << "the whole chain runs again";
    ASSERT_EQ(standin->requestPaths().size(), 2);
    EXPECT_NE(connectIdOf(standin->requestPaths().at(1)), connectIdOf(first));
}

// The token rides in the URL: an answer without one, or with a plain-text endpoint, is not used.
TEST_F(SideRequestsTest, KucoinTokenAnswersThatCannotBeUsedLeaveTheUrl)
{
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"plain ws endpoint",
         R"({"data":{"token":"T","instanceServers":[{"endpoint":"ws://127.0.0.1:1/plain"}]}})"},
        {"no token", R"({"data":{"instanceServers":[{"endpoint":"wss://127.0.0.1:1/x"}]}})"},
        {"no servers", R"({"data":{"token":"T","instanceServers":[]}})"},
        {"token with a control byte",
         "{\"data\":{\"token\":\"T\\u0001\",\"instanceServers\":[{\"endpoint\":\"wss://127.0.0.1:1/x\"}]}}"},
        {"unreadable", "nope"},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        standin = std::make_unique<VenueStandin>();
        makeSession({});
        standin->routeRest("GET", "/api/v1/contracts/active", {200, R"({"data":[]})"});
        standin->routeRest("POST", "/api/v1/bullet-public", {200, body});
        session->connectToVenue(int(CryptoDepthVenue::Kucoin), {"XBTUSDTM"});
        ASSERT_TRUE(waitForLive());
        EXPECT_EQ(standin->requestPaths(), QStringList{"/"}) << "the host root, as before any token";
    }
}

struct SnapshotCase {
    const char* name;
    CryptoDepthVenue venue;
    QStringList symbols;
    // Full lines with the method, in sorted order because the test sorts what it saw. bodies[i]
    // answers requests[i].
    QStringList requests;
    QList<QByteArray> bodies;
    QByteArray delta;
    // The snapshot books must be listed in sorted order too, with the delta's book last.
    QStringList expected;  // after both snapshots, then after the delta
};

TEST_F(SideRequestsTest, SnapshotsGoBesideTheSocketAndSeedTheBook)
{
    // Backpack's delta takes the bid 18.67 from 1.5 to 0.832, leaves 18.66 at 2 and removes the
    // ask. In WOO X the bid mixes a number price with a text size and must still be read, while
    // the ask {"x":1} is no pair and yields no level. The lower-case symbol must be requested in
    // upper case.
    const std::vector<SnapshotCase> cases = {
        {"Backpack: the book is the root object",
         CryptoDepthVenue::Backpack,
         {"BTC_USDC_PERP"},
         {"GET /api/v1/depth?symbol=BTC_USDC_PERP"},
         {R"({"bids":[["18.67","1.5"],["18.66","2"]],"asks":[["18.70","3"]],"lastUpdateId":"1"})"},
         fixture("backpack-depth-update.json"),
         {"BTC_USDC_PERP|" + depthText({{18.67, 1.5}, {18.66, 2}}, {{18.7, 3}}),
          "BTC_USDC_PERP|" + depthText({{18.67, 0.832}, {18.66, 2}}, {})}},
        {"WOO X: two symbols, the book under data",
         CryptoDepthVenue::Woox,
         {"PERP_BTC_USDT", "perp_eth_usdt"},
         {"GET /v3/public/orderbook?symbol=PERP_BTC_USDT&maxLevel=50",
          "GET /v3/public/orderbook?symbol=PERP_ETH_USDT&maxLevel=50"},
         {R"({"success":true,"data":{"asks":[{"x":1}],"bids":[[56745.2,"2"]]}})",
          R"({"success":true,"data":{"asks":[["3000",1]],"bids":[]}})"},
         fixture("woox-orderbookupdate.json"),
         {"PERP_BTC_USDT|" + depthText({{56745.2, 2}}, {}), "PERP_ETH_USDT|" + depthText({}, {{3000, 1}}),
          "PERP_BTC_USDT|" + depthText({{56745.2, 1.03895025}}, {{56749.15, 3.92864}})}},
    };
    for (const SnapshotCase& c : cases) {
        SCOPED_TRACE(c.name);
        standin = std::make_unique<VenueStandin>();
        makeSession({});
        // mid(4) cuts off the method and its space to leave the path. The final true holds the
        // reply until releaseHeld.
        for (qsizetype i = 0; i < c.requests.size(); ++i)
            standin->routeRest("GET", c.requests[i].mid(4), {200, c.bodies[i], true});
        session->connectToVenue(int(c.venue), c.symbols);
        // The socket opens while every snapshot is still unanswered.
        ASSERT_TRUE(waitForLive());
        ASSERT_TRUE(standin->waitForRestRequests(int(c.requests.size()), kWaitMs));
        QStringList requests = standin->restRequests();
        requests.sort();  // one connection each: they may arrive in either order
        EXPECT_EQ(requests, c.requests);
        EXPECT_EQ(depths->count(), 0);

        standin->releaseHeld();
        // The snapshot books must be out before the delta is sent; a delta that came first would
        // meet an empty book and change the results.
        ASSERT_TRUE(waitForDepths(int(c.requests.size())));
        standin->sendText(QString::fromUtf8(c.delta));
        ASSERT_TRUE(waitForDepths(int(c.expected.size())));
        // Only the snapshot part gets sorted: for WOO X that is the first 2 of 3, so the delta's
        // book still has to come third.
        QStringList seen = emissions();
        // The snapshot replies may come back in either order.
        std::sort(seen.begin(), seen.begin() + c.requests.size());
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(SideRequestsTest, FailedSnapshotChangesNothing)
{
    // The 404 carries a readable bid at price 1, which would turn up in the book if the status
    // were ignored.
    standin->routeRest("GET", "/api/v1/depth?symbol=BTC_USDC_PERP", {404, R"({"bids":[["1","1"]]})"});
    session->connectToVenue(int(CryptoDepthVenue::Backpack), {"BTC_USDC_PERP"});
    ASSERT_TRUE(waitForLive());
    ASSERT_TRUE(standin->waitForRestRequests(1, kWaitMs));
    standin->sendText(QString::fromUtf8(fixture("backpack-depth-update.json")));
    ASSERT_TRUE(waitForDepths(1));
    EXPECT_EQ(emissions(), QStringList{"BTC_USDC_PERP|" + depthText({{18.67, 0.832}}, {})})
        << "the book comes from the stream alone";
}

TEST_F(SideRequestsTest, OtherVenuesMakeNoRestRequest)
{
    for (const CryptoDepthVenue venue : {CryptoDepthVenue::Bybit, CryptoDepthVenue::Bitfinex}) {
        session->connectToVenue(int(venue), {"tBTCUSD"});
        ASSERT_TRUE(waitForLive(venue == CryptoDepthVenue::Bybit ? 1 : 2));
    }
    EXPECT_TRUE(standin->restRequests().isEmpty());
    // The manager must be created on demand, as a child of the session; the next test finds it
    // through the same lookup.
    EXPECT_EQ(session->findChild<QNetworkAccessManager*>(), nullptr);
}

// A reply that comes back after the user picked another venue belongs to nobody.
TEST_F(SideRequestsTest, ReplyForAnEarlierConnectIsDropped)
{
    // The factor is text, the form Gate's reader takes, so a reply wrongly kept would show: MEXC's
    // 100 contracts would become 200 and not 50.
    standin->routeRest("GET", "/api/v4/futures/usdt/contracts", {200, R"([{"name":"BTC_USDT","quanto_multiplier":"2"}])", true});
    session->connectToVenue(int(CryptoDepthVenue::Gate), {"BTC_USDT"});
    ASSERT_TRUE(standin->waitForRestRequests(1, kWaitMs));
    EXPECT_EQ(standin->connections(), 0) << "the socket waits for the contract list";

    standin->routeRest("GET", "/api/v1/contract/detail", {200, R"({"data":[{"symbol":"BTC_USDT","contractSize":0.5}]})"});
    session->connectToVenue(int(CryptoDepthVenue::Mexc), {"BTC_USDT"});
    ASSERT_TRUE(waitForLive());
    auto* network = session->findChild<QNetworkAccessManager*>();
    ASSERT_NE(network, nullptr);
    // Attached once MEXC's own list has been answered and before the release, so the signal
    // awaited is that of the held Gate reply.
    QSignalSpy finished(network, &QNetworkAccessManager::finished);
    standin->releaseHeld();
    ASSERT_TRUE(finished.wait(kWaitMs));
    // Another pass of the event loop lets work the reply may have queued happen before the
    // connections are counted.
    QTest::qWait(0);

    EXPECT_EQ(standin->connections(), 1) << "no second socket for the stale reply";
    standin->sendText(QString::fromUtf8(fixture("mexc-push-depth-full.json")));
    ASSERT_TRUE(waitForDepths(1));
    // MEXC's 0.5 turns 100 into 50 and 3251 into 1625.5.
    EXPECT_EQ(emissions(), QStringList{"BTC_USDT|" + depthText({{6858, 50}}, {{6859.5, 1625.5}})})
        << "MEXC's own size, not Gate's";
}

// ---- HTX's compressed frames over the socket

QByteArray zlibDeflated(const QByteArray& plain)
{
    // compressBound gives the largest size the result can need; compress2 then puts the real size
    // into length, and the resize below cuts the unused tail. The output has a zlib header, not a
    // gzip one.
    uLongf length = compressBound(uLong(plain.size()));
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                        reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size()), Z_BEST_SPEED),
              Z_OK);
    out.resize(qsizetype(length));
    return out;
}

TEST_F(SideRequestsTest, HtxBooksArriveAsZlibOrGzipFramesAndBrokenOnesAreDropped)
{
    // No contract list is routed here, so the counts stay as sent: 38 where the scaled case above
    // gives 0.038.
    session->connectToVenue(int(CryptoDepthVenue::Htx), {"BTC-USDT"});
    ASSERT_TRUE(waitForLive());
    const QByteArray book = fixture("htx-depth-step0.json").trimmed();
    const QByteArray other = R"({"ch":"market.BTC-USDT.depth.step0","tick":{"bids":[[1,2]],"asks":[]}})";

    standin->sendText(QString::fromUtf8(book));          // text is never read
    standin->sendBinary(zlibDeflated(book).left(10));  // cut short
    standin->sendBinary(book);                         // not compressed
    standin->sendBinary(zlibDeflated(book));
    standin->sendGzip(other);
    // Frames on one socket arrive in order, so once both good books are out the three bad frames
    // sent ahead of them have been handled.
    ASSERT_TRUE(waitForDepths(2));
    QTest::qWait(0);
    EXPECT_EQ(emissions(), (QStringList{"BTC-USDT|" + depthText({{13071.9, 38}, {13068, 5}}, {{13081.9, 197}, {13099.7, 371}}),
                                        "BTC-USDT|" + depthText({{1, 2}}, {})}));
    EXPECT_EQ(texts(*statuses).count(QStringLiteral("Offline")), 0) << "broken frames keep the socket";
}

} // namespace
} // namespace veltrane::side_requests_test
