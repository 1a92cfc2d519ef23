#include "brokers/CryptoDepthSession.h"
#include "BrokersTestApp.h"

#include "VenueStandin.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <ostream>

namespace veltrane {
namespace {

using broker_test::kWaitMs;
using broker_test::texts;
using testing::VenueStandin;

// Expected texts may hold @SECS@ or @MILLIS@ where the message carries the
// clock; the value must fall between the two readings taken around the test.
struct ClockWindow {
    // Both are milliseconds since the epoch. toMs stays 0 until the test closes the window, and a
    // clock value checked before that fails.
    qint64 fromMs = 0;
    qint64 toMs = 0;
};

// Turns expected into a pattern over the whole text: {"time":@SECS@} becomes its escaped
// beginning, then (?<secs>\d+), then the escaped brace. Each placeholder may stand once in a text,
// since a second group of the same name makes the pattern invalid, and an invalid pattern matches
// nothing.
bool matchesWithClock(const QString& actual, const QString& expected, const ClockWindow& clock)
{
    // Escape the literal pieces only; the placeholders become digit groups.
    static const QRegularExpression placeholder(QStringLiteral("@(SECS|MILLIS)@"));
    QString pattern;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = placeholder.globalMatch(expected); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        pattern += QRegularExpression::escape(expected.mid(from, found.capturedStart() - from));
        pattern += found.captured(1) == QLatin1String("SECS") ? QStringLiteral("(?<secs>\\d+)")
                                                               : QStringLiteral("(?<millis>\\d+)");
        from = found.capturedEnd();
    }
    // The tail after the last placeholder. A text with no placeholder is added here whole, so the
    // match then amounts to plain equality.
    pattern += QRegularExpression::escape(expected.mid(from));
    const QRegularExpressionMatch match =
        QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(actual);
    if (!match.hasMatch())
        return false;
    // A group that the pattern lacks is captured as an empty string, which skips its check.
    if (const QString secs = match.captured(QStringLiteral("secs")); !secs.isEmpty()) {
        const qint64 value = secs.toLongLong();
        // The bounds are cut down to whole seconds like the value. With a window of 5900 to 6100
        // ms the seconds 5 and 6 pass; a 5 written at 5950 ms would look too early against 5.9.
        if (value < clock.fromMs / 1000 || value > clock.toMs / 1000)
            return false;
    }
    if (const QString millis = match.captured(QStringLiteral("millis")); !millis.isEmpty()) {
        const qint64 value = millis.toLongLong();
        if (value < clock.fromMs || value > clock.toMs)
            return false;
    }
    return true;
}

// Each case gets its own stand-in, so what it records is this connection's alone.
class SubscriptionFixture {
public:
    // The timing comes from the caller, so a test builds this in its own body and picks the
    // intervals it needs. The status spy is in place before the first connect, so the first Live
    // is counted.
    explicit SubscriptionFixture(CryptoDepthSession::Timing timing)
    {
        ensureApp();
        VenueStandin::trustTestCa();
        standin = std::make_unique<VenueStandin>();
        session = std::make_unique<CryptoDepthSession>();
        session->setHostOverride(standin->authority());
        session->setTiming(timing);
        statuses = std::make_unique<QSignalSpy>(session.get(), &CryptoDepthSession::statusChanged);
    }

    // Meant for the first connection of a fixture: it waits for one Live in total, and after a
    // second connect that count is already met.
    bool connectLive(int venue, const QStringList& symbols)
    {
        session->connectToVenue(venue, symbols);
        return waitForLive(1);
    }

    bool waitForLive(int count)
    {
        return QTest::qWaitFor([&] { return texts(*statuses).count(QStringLiteral("Live")) >= count; }, kWaitMs);
    }

    // The session owns the socket. The result is null when it has none, which callers check before
    // use.
    QWebSocket* client() const { return session->findChild<QWebSocket*>(); }

    // A ping of our own, answered after the stand-in has read every frame sent
    // before it: afterwards `received` holds all the session has sent so far.
    bool drain()
    {
        QWebSocket* socket = client();
        if (!socket)
            return false;
        QSignalSpy pongs(socket, &QWebSocket::pong);
        // Tells this pong from those that answer the session's own pings, which carry an empty
        // payload.
        const QByteArray marker = QByteArrayLiteral("drain");
        socket->ping(marker);
        return QTest::qWaitFor(
            [&] {
                for (const QList<QVariant>& pong : pongs)
                    if (pong.value(1).toByteArray() == marker)
                        return true;
                return false;
            },
            kWaitMs);
    }

    std::unique_ptr<VenueStandin> standin;
    std::unique_ptr<CryptoDepthSession> session;
    std::unique_ptr<QSignalSpy> statuses;
};

struct SubscribeCase {
    const char* name;
    CryptoDepthVenue venue;
    QStringList symbols;
    QStringList expected;  // in the order sent
};

void PrintTo(const SubscribeCase& c, std::ostream* os) { *os << c.name; }

// The texts must match to the letter. QJsonObject writes keys in sorted order, which is why args
// stands before op. Bybit's btcusdt must come out in upper case, Bitstamp's channel names stay in
// lower case, and Bitfinex keeps its mixed case.
const QList<SubscribeCase>& subscribeCases()
{
    // Numbers and strings are told apart: Gate sends its depth as "20", MEXC its limit as 20.
    // Three rows expect no text at all: Binance has its streams in the URL, while dYdX and Kucoin
    // wait for a greeting, which this test does not send.
    static const QList<SubscribeCase> cases{
        {"BinanceSubscribesThroughItsUrl", CryptoDepthVenue::Binance, {"BTCUSDT", "ETHUSDT"}, {}},
        {"BybitOneMessageArgsBeforeOp",
         CryptoDepthVenue::Bybit,
         {"btcusdt", "ETHUSDT"},
         {R"({"args":["orderbook.50.BTCUSDT","orderbook.50.ETHUSDT"],"op":"subscribe"})"}},
        {"OkxOneMessageOfChannelObjects",
         CryptoDepthVenue::Okx,
         {"BTC-USDT-SWAP", "ETH-USDT-SWAP"},
         {R"({"args":[{"channel":"books","instId":"BTC-USDT-SWAP"},{"channel":"books","instId":"ETH-USDT-SWAP"}],"op":"subscribe"})"}},
        {"KrakenDepthIsTheNumber25",
         CryptoDepthVenue::Kraken,
         {"BTC/USD"},
         {R"({"method":"subscribe","params":{"channel":"book","depth":25,"symbol":["BTC/USD"]}})"}},
        {"HyperliquidOnePerCoin",
         CryptoDepthVenue::Hyperliquid,
         {"BTC", "ETH"},
         {R"({"method":"subscribe","subscription":{"coin":"BTC","type":"l2Book"}})",
          R"({"method":"subscribe","subscription":{"coin":"ETH","type":"l2Book"}})"}},
        {"DeribitJsonRpcWithoutId",
         CryptoDepthVenue::Deribit,
         {"BTC-PERPETUAL"},
         {R"({"jsonrpc":"2.0","method":"public/subscribe","params":{"channels":["book.BTC-PERPETUAL.100ms"]}})"}},
        {"BitgetUsdtFuturesBooks15",
         CryptoDepthVenue::Bitget,
         {"BTCUSDT", "ETHUSDT"},
         {R"({"args":[{"channel":"books15","instId":"BTCUSDT","instType":"USDT-FUTURES"},{"channel":"books15","instId":"ETHUSDT","instType":"USDT-FUTURES"}],"op":"subscribe"})"}},
        {"ExchangeV1NumericId",
         CryptoDepthVenue::ExchangeV1,
         {"BTCUSD-PERP", "ETHUSD-PERP"},
         {R"({"id":1,"method":"subscribe","params":{"channels":["book.BTCUSD-PERP.50","book.ETHUSD-PERP.50"]}})"}},
        {"BitstampLowerCasedChannelPerSymbol",
         CryptoDepthVenue::Bitstamp,
         {"btcusd", "ethusd"},
         {R"({"data":{"channel":"order_book_btcusd"},"event":"bts:subscribe"})",
          R"({"data":{"channel":"order_book_ethusd"},"event":"bts:subscribe"})"}},
        {"GeminiOneL2Subscription",
         CryptoDepthVenue::Gemini,
         {"BTCUSD", "ETHUSD"},
         {R"({"subscriptions":[{"name":"l2","symbols":["BTCUSD","ETHUSD"]}],"type":"subscribe"})"}},
        {"CoinbaseLevel2ThenHeartbeats",
         CryptoDepthVenue::Coinbase,
         {"BTC-USD", "ETH-USD"},
         {R"({"channel":"level2","product_ids":["BTC-USD","ETH-USD"],"type":"subscribe"})",
          R"({"channel":"heartbeats","type":"subscribe"})"}},
        {"KrakenFuturesBookFeed",
         CryptoDepthVenue::KrakenFutures,
         {"PF_XBTUSD", "PF_ETHUSD"},
         {R"({"event":"subscribe","feed":"book","product_ids":["PF_XBTUSD","PF_ETHUSD"]})"}},
        {"DydxWaitsForItsGreeting", CryptoDepthVenue::Dydx, {"BTC-USD"}, {}},
        {"BitfinexSixStringsPerSymbol",
         CryptoDepthVenue::Bitfinex,
         {"tBTCF0:USTF0", "tETHF0:USTF0"},
         {R"({"channel":"book","event":"subscribe","freq":"F0","len":"25","prec":"P0","symbol":"tBTCF0:USTF0"})",
          R"({"channel":"book","event":"subscribe","freq":"F0","len":"25","prec":"P0","symbol":"tETHF0:USTF0"})"}},
        {"GateTimeInSecondsAndStringDepth",
         CryptoDepthVenue::Gate,
         {"BTC_USDT", "ETH_USDT"},
         {R"({"channel":"futures.order_book","event":"subscribe","payload":["BTC_USDT","20","0"],"time":@SECS@})",
          R"({"channel":"futures.order_book","event":"subscribe","payload":["ETH_USDT","20","0"],"time":@SECS@})"}},
        {"MexcNumericLimit",
         CryptoDepthVenue::Mexc,
         {"BTC_USDT", "ETH_USDT"},
         {R"({"method":"sub.depth.full","param":{"limit":20,"symbol":"BTC_USDT"}})",
          R"({"method":"sub.depth.full","param":{"limit":20,"symbol":"ETH_USDT"}})"}},
        {"KucoinWaitsForItsGreeting", CryptoDepthVenue::Kucoin, {"XBTUSDTM"}, {}},
        {"HtxFixedId",
         CryptoDepthVenue::Htx,
         {"BTC-USDT", "ETH-USDT"},
         {R"({"id":"veltrane","sub":"market.BTC-USDT.depth.step0"})",
          R"({"id":"veltrane","sub":"market.ETH-USDT.depth.step0"})"}},
        {"BackpackOneDepthStreamPerSymbol",
         CryptoDepthVenue::Backpack,
         {"BTC_USDC_PERP", "ETH_USDC_PERP"},
         {R"({"method":"SUBSCRIBE","params":["depth.BTC_USDC_PERP"]})",
          R"({"method":"SUBSCRIBE","params":["depth.ETH_USDC_PERP"]})"}},
        {"WooxFixedId",
         CryptoDepthVenue::Woox,
         {"PERP_BTC_USDT", "PERP_ETH_USDT"},
         {R"({"cmd":"SUBSCRIBE","id":"veltrane","params":["orderbookupdate@PERP_BTC_USDT@50"]})",
          R"({"cmd":"SUBSCRIBE","id":"veltrane","params":["orderbookupdate@PERP_ETH_USDT@50"]})"}},
        {"BitmexOneMessage",
         CryptoDepthVenue::Bitmex,
         {"XBTUSDT", "ETHUSDT"},
         {R"({"args":["orderBook10:XBTUSDT","orderBook10:ETHUSDT"],"op":"subscribe"})"}},
    };
    return cases;
}

class CryptoSubscribeTest : public ::testing::TestWithParam<SubscribeCase> {};

TEST_P(CryptoSubscribeTest, SendsTheVenuesMessagesOnConnect)
{
    const SubscribeCase& c = GetParam();
    // A tick after 60 s does not fall into this short test, so keep-alive texts stay out of the
    // record.
    SubscriptionFixture fixture({.keepAliveMs = 60000});
    ClockWindow clock{QDateTime::currentMSecsSinceEpoch(), 0};
    ASSERT_TRUE(fixture.connectLive(int(c.venue), c.symbols));
    ASSERT_TRUE(fixture.drain());
    clock.toMs = QDateTime::currentMSecsSinceEpoch();

    const QStringList received = fixture.standin->received();
    // Stops the test on a difference in number, because the loop below indexes expected by
    // received.
    ASSERT_EQ(received.size(), c.expected.size()) << received.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < received.size(); ++i)
        EXPECT_TRUE(matchesWithClock(received[i], c.expected[i], clock))
            << "message " << i << ": " << received[i].toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllVenues, CryptoSubscribeTest, ::testing::ValuesIn(subscribeCases()),
                         [](const ::testing::TestParamInfo<SubscribeCase>& info) { return info.param.name; });

// A row left out would otherwise go unnoticed, as the table alone decides what the parameterised
// test runs. This test's suite keeps the plain name while the other is registered with the
// AllVenues prefix, so the two do not collide.
TEST(CryptoSubscribeTest, EveryVenueHasACase)
{
    QList<CryptoDepthVenue> covered;
    for (const SubscribeCase& c : subscribeCases())
        covered.append(c.venue);
    // Counts on the enumerators running from 0 to kCryptoDepthVenueCount - 1 without gaps.
    for (int venue = 0; venue < kCryptoDepthVenueCount; ++venue)
        EXPECT_TRUE(covered.contains(CryptoDepthVenue(venue))) << "venue " << venue;
}

struct KeepAliveCase {
    const char* name;
    CryptoDepthVenue venue;
    QString symbol;
    // The first texts in the record, to be skipped before looking at keep-alives: 2 for Coinbase,
    // and 0 where the subscription waits for a greeting or sits in the URL.
    int subscriptions;     // messages sent on connect, before any keep-alive
    QString keepAlive;     // empty: only the ping frame
};

void PrintTo(const KeepAliveCase& c, std::ostream* os) { *os << c.name; }

// Kucoin has no subscription here but still sends its keep-alive text, so that text does not
// depend on the greeting. Gate stamps seconds, Kucoin milliseconds inside a string and WOO X
// milliseconds as a number.
const QList<KeepAliveCase>& keepAliveCases()
{
    static const QList<KeepAliveCase> cases{
        {"Binance", CryptoDepthVenue::Binance, "BTCUSDT", 0, {}},
        {"Bybit", CryptoDepthVenue::Bybit, "BTCUSDT", 1, R"({"op":"ping"})"},
        {"Okx", CryptoDepthVenue::Okx, "BTC-USDT-SWAP", 1, "ping"},
        {"Kraken", CryptoDepthVenue::Kraken, "BTC/USD", 1, R"({"method":"ping"})"},
        {"Hyperliquid", CryptoDepthVenue::Hyperliquid, "BTC", 1, R"({"method":"ping"})"},
        {"Deribit", CryptoDepthVenue::Deribit, "BTC-PERPETUAL", 1, {}},
        {"Bitget", CryptoDepthVenue::Bitget, "BTCUSDT", 1, "ping"},
        {"ExchangeV1", CryptoDepthVenue::ExchangeV1, "BTCUSD-PERP", 1, {}},
        {"Bitstamp", CryptoDepthVenue::Bitstamp, "BTCUSD", 1, {}},
        {"Gemini", CryptoDepthVenue::Gemini, "BTCUSD", 1, {}},
        {"Coinbase", CryptoDepthVenue::Coinbase, "BTC-USD", 2, {}},
        {"KrakenFutures", CryptoDepthVenue::KrakenFutures, "PF_XBTUSD", 1, R"({"event":"ping"})"},
        {"Dydx", CryptoDepthVenue::Dydx, "BTC-USD", 0, {}},
        {"Bitfinex", CryptoDepthVenue::Bitfinex, "tBTCF0:USTF0", 1, {}},
        {"Gate", CryptoDepthVenue::Gate, "BTC_USDT", 1, R"({"channel":"futures.ping","time":@SECS@})"},
        {"Mexc", CryptoDepthVenue::Mexc, "BTC_USDT", 1, R"({"method":"ping"})"},
        {"Kucoin", CryptoDepthVenue::Kucoin, "XBTUSDTM", 0, R"({"id":"@MILLIS@","type":"ping"})"},
        {"Htx", CryptoDepthVenue::Htx, "BTC-USDT", 1, {}},
        {"Backpack", CryptoDepthVenue::Backpack, "BTC_USDC_PERP", 1, {}},
        {"Woox", CryptoDepthVenue::Woox, "PERP_BTC_USDT", 1, R"({"cmd":"PING","ts":@MILLIS@})"},
        {"Bitmex", CryptoDepthVenue::Bitmex, "XBTUSDT", 1, "ping"},
    };
    return cases;
}

class CryptoKeepAliveTest : public ::testing::TestWithParam<KeepAliveCase> {};

// Every tick pings; venues with a text of their own follow it with that text
// and nothing else.
TEST_P(CryptoKeepAliveTest, EachTickSendsAPingFrameAndTheVenuesText)
{
    const KeepAliveCase& c = GetParam();
    SubscriptionFixture fixture({.keepAliveMs = 20});
    ClockWindow clock{QDateTime::currentMSecsSinceEpoch(), 0};
    ASSERT_TRUE(fixture.connectLive(int(c.venue), {c.symbol}));
    QWebSocket* client = fixture.client();
    ASSERT_NE(client, nullptr);
    QSignalSpy pongs(client, &QWebSocket::pong);

    // Keep-alive pings carry no payload; two of them mean at least two ticks.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            int empty = 0;
            for (const QList<QVariant>& pong : pongs)
                empty += pong.value(1).toByteArray().isEmpty() ? 1 : 0;
            return empty >= 2;
        },
        kWaitMs));
    // On a tick the frame goes first, so the second pong may be here while the text of that tick
    // is still under way. The drain brings the record up to date.
    ASSERT_TRUE(fixture.drain());
    clock.toMs = QDateTime::currentMSecsSinceEpoch();

    const QStringList received = fixture.standin->received();
    // Without this, mid on too short a record would give an empty list, and a venue without a text
    // would pass although its subscription was missing.
    ASSERT_GE(received.size(), c.subscriptions);
    const QStringList keepAlives = received.mid(c.subscriptions);
    if (c.keepAlive.isEmpty()) {
        EXPECT_TRUE(keepAlives.isEmpty()) << keepAlives.join(QLatin1Char('\n')).toStdString();
        return;
    }
    // At least one, not one per pong: ticks go on while the test waits, so the exact number is
    // open.
    EXPECT_GE(keepAlives.size(), 1);
    for (const QString& text : keepAlives)
        EXPECT_TRUE(matchesWithClock(text, c.keepAlive, clock)) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllVenues, CryptoKeepAliveTest, ::testing::ValuesIn(keepAliveCases()),
                         [](const ::testing::TestParamInfo<KeepAliveCase>& info) { return info.param.name; });

// The stand-in echoes each text, so the client sees the stand-in's pong and
// the echoed "ping" in the order the stand-in read the two frames.
TEST(CryptoKeepAliveOrderTest, OkxSendsThePingFrameBeforeItsText)
{
    QStringList events;  // outlives the client socket that writes into it
    SubscriptionFixture fixture({.keepAliveMs = 20});
    fixture.standin->setEcho(true);
    ASSERT_TRUE(fixture.connectLive(int(CryptoDepthVenue::Okx), {"BTC-USDT-SWAP"}));
    QWebSocket* client = fixture.client();
    ASSERT_NE(client, nullptr);
    QObject::connect(client, &QWebSocket::pong, client,
                     [&](quint64, const QByteArray& payload) { events << QStringLiteral("pong:") + payload; });
    QObject::connect(client, &QWebSocket::textMessageReceived, client,
                     [&](const QString& text) { events << QStringLiteral("text:") + text; });

    ASSERT_TRUE(QTest::qWaitFor([&] { return events.count(QStringLiteral("text:ping")) >= 2; }, kWaitMs));
    // The echoed subscription may be recorded ahead of the keep-alives, so the first ping is
    // searched for and not assumed at a fixed place.
    const qsizetype firstPing = events.indexOf(QStringLiteral("text:ping"));
    ASSERT_GE(firstPing, 1);
    EXPECT_EQ(events[firstPing - 1], QStringLiteral("pong:")) << events.join(QLatin1Char(' ')).toStdString();
    // Each tick is one pair, the frame first.
    for (qsizetype i = firstPing; i < events.size(); ++i) {
        // With pong:, text:ping, pong:, text:ping the checks look at entries 0 and 2. A pong at
        // the end whose text has not come yet is not looked at.
        if (events[i] == QStringLiteral("text:ping")) {
            EXPECT_EQ(events[i - 1], QStringLiteral("pong:")) << events.join(QLatin1Char(' ')).toStdString();
        }
    }
}

// A tick while the connection is down goes nowhere, and nothing of it reaches
// the next connection: that one begins with its subscription.
TEST(CryptoKeepAliveOfflineTest, TickWhileOfflineSendsNothing)
{
    // Both delays are 60 s, so the session does not come back by itself during the forced ticks;
    // the explicit connect below brings it back.
    SubscriptionFixture fixture({.keepAliveMs = 20, .firstReconnectDelayMs = 60000, .maxReconnectDelayMs = 60000});
    const QString subscription = R"({"args":[{"channel":"books","instId":"BTC-USDT-SWAP"}],"op":"subscribe"})";
    ASSERT_TRUE(fixture.connectLive(int(CryptoDepthVenue::Okx), {"BTC-USDT-SWAP"}));
    ASSERT_TRUE(fixture.standin->waitForReceived(2, kWaitMs));  // the subscription and a first "ping"
    QWebSocket* dropped = fixture.client();
    ASSERT_NE(dropped, nullptr);
    QSignalSpy droppedPongs(dropped, &QWebSocket::pong);

    fixture.standin->dropClients();
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts(*fixture.statuses).contains(QStringLiteral("Offline")); },
                                kWaitMs));
    // The record runs on across connections, so this count marks where the second one begins.
    const qsizetype beforeReconnect = fixture.standin->received().size();

    // Found by object name, so the session's timer must keep that name.
    QTimer* keepAlive = fixture.session->findChild<QTimer*>(QStringLiteral("cryptoKeepAlive"));
    ASSERT_NE(keepAlive, nullptr);
    EXPECT_FALSE(keepAlive->isActive());
    // Force ticks while offline (the socket still exists, not connected).
    QSignalSpy ticks(keepAlive, &QTimer::timeout);
    keepAlive->start(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 3; }, kWaitMs));
    // Stopped before the connect, so the 5 ms ticks cannot run on into the new connection.
    keepAlive->stop();
    EXPECT_TRUE(droppedPongs.isEmpty());

    fixture.session->connectToVenue(int(CryptoDepthVenue::Okx), {"BTC-USDT-SWAP"});
    ASSERT_TRUE(fixture.waitForLive(2));
    ASSERT_TRUE(fixture.drain());
    const QStringList afterReconnect = fixture.standin->received().mid(beforeReconnect);
    ASSERT_FALSE(afterReconnect.isEmpty());
    // Only the first text is fixed: with a tick every 20 ms a ping may have followed the
    // subscription already.
    EXPECT_EQ(afterReconnect.first(), subscription) << afterReconnect.join(QLatin1Char('\n')).toStdString();
}

// The greeting-triggered messages; outside text goes in as a JSON string,
// never as message syntax.
TEST(CryptoGreetingSubscribeTest, BuildsOneMessagePerSymbol)
{
    struct Case {
        const char* name;
        QString symbol;
        QString dydx;
        QString kucoin;
    };
    // The second symbol holds quotes and ends in a backslash. Pasted in unescaped it would close
    // the string and add a second type member; escaped, each quote becomes \" and the backslash
    // \\.
    const QList<Case> cases{
        {"Plain", "BTC-USD", R"({"channel":"v4_orderbook","id":"BTC-USD","type":"subscribe"})",
         R"({"id":"@MILLIS@","response":true,"topic":"/contractMarket/level2Depth50:BTC-USD","type":"subscribe"})"},
        {"QuoteAndBackslashStayInsideTheString", R"(X","type":"unsubscribe\)",
         R"({"channel":"v4_orderbook","id":"X\",\"type\":\"unsubscribe\\","type":"subscribe"})",
         R"({"id":"@MILLIS@","response":true,"topic":"/contractMarket/level2Depth50:X\",\"type\":\"unsubscribe\\","type":"subscribe"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockWindow clock{QDateTime::currentMSecsSinceEpoch(), 0};
        // Built once and kept, because a second call made after the window closes could carry a
        // later time.
        const QString kucoin = CryptoDepthSession::kucoinSubscribeMessage(c.symbol);
        clock.toMs = QDateTime::currentMSecsSinceEpoch();
        EXPECT_EQ(CryptoDepthSession::dydxSubscribeMessage(c.symbol), c.dydx);
        EXPECT_TRUE(matchesWithClock(kucoin, c.kucoin, clock)) << kucoin.toStdString();
        // Reading the message back must give the symbol unchanged, which shows that a JSON parser
        // undoes the escaping.
        EXPECT_EQ(QJsonDocument::fromJson(CryptoDepthSession::dydxSubscribeMessage(c.symbol).toUtf8())
                      .object()
                      .value(QStringLiteral("id"))
                      .toString(),
                  c.symbol);
    }
}

} // namespace
} // namespace veltrane
