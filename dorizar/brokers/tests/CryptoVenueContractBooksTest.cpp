/*
 * Checks how seven venues' order-book messages become price levels, first in the parsers alone and
 * then through CryptoDepthSession. Each parser takes one JSON message and yields a symbol, bids
 * and asks; Gate and MEXC also say whether the message is a full book or a delta. The parser tests
 * are tables run by runCases. The handler tests feed raw frames into one session per case, whose
 * book carries over from frame to frame, so the order of frames matters, and compare the emitted
 * depth.
 */
#include "brokers/CryptoDepthSession.h"
#include "brokers/CryptoVenueParsers.h"
#include "BrokersTestApp.h"
#include "CryptoDepthEmission.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace veltrane::contract_books_test {
namespace {

using broker_test::fixture;

using Parse = std::function<bool(const QJsonObject&, QString&, QList<CryptoLevel>&, QList<CryptoLevel>&, bool&)>;

// Brings a parser without a flag argument to the common Parse shape. The flag is ignored, so rows
// for these venues expect their preset value back. The parser is captured by value, which keeps
// the wrapper valid after this function returns.
template <typename Fn>
Parse fixedFlag(Fn fn)
{
    return [fn](const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks,
                bool&) { return fn(msg, symbol, bids, asks); };
}

// These two take the flag themselves, because their channels carry both full books and deltas:
// they write true for a full book and false for a delta.
const Parse gate = parseGateBook;
const Parse mexc = parseMexcBook;
const Parse kucoin = fixedFlag(parseKucoinBook);
const Parse htx = fixedFlag(parseHtxBook);
const Parse backpack = fixedFlag(parseBackpackBook);
const Parse woox = fixedFlag(parseWooxBook);
const Parse bitmex = fixedFlag(parseBitmexBook);

enum class Side { Bid, Ask };

struct Level {
    Side side;
    // Position in the list as the parser returned it, which follows the message and is not sorted:
    // Backpack's bids stay 18.67, then 18.68.
    int index;
    double price;
    // Left empty when a row checks only the price, as the WOO X bid does.
    std::optional<double> size;
};

struct Case {
    const char* label;
    QByteArray sample;
    Parse parse;
    // The flag's value before the call. Accepted Gate and MEXC rows preset the opposite of what
    // they expect, so a parser that forgot to write it would be noticed; rejected rows expect the
    // preset back.
    bool presetFlag;
    bool accepted;
    bool flagAfter;  // written when accepted, untouched otherwise
    QString symbol;
    int bidCount;
    int askCount;
    std::vector<Level> levels;
};

// Runs each row through its parser and compares everything that comes out. An ASSERT leaves this
// function, so it also ends the rows after the failing one.
void runCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QJsonParseError error{};
        const QJsonObject msg = QJsonDocument::fromJson(c.sample, &error).object();
        // Text that is not JSON would turn into an empty object, which the parsers reject. A
        // mistyped sample in a row that expects rejection would then pass for the wrong reason.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        QString symbol;
        QList<CryptoLevel> bids;
        QList<CryptoLevel> asks;
        bool flag = c.presetFlag;
        EXPECT_EQ(c.parse(msg, symbol, bids, asks, flag), c.accepted);
        EXPECT_EQ(flag, c.flagAfter);
        EXPECT_EQ(symbol, c.symbol);
        // The counts are asserted, not just expected, because the loop below indexes into these
        // lists.
        ASSERT_EQ(bids.size(), c.bidCount);
        ASSERT_EQ(asks.size(), c.askCount);
        for (const Level& check : c.levels) {
            const QList<CryptoLevel>& side = check.side == Side::Bid ? bids : asks;
            EXPECT_NEAR(side[check.index].price, check.price, 1e-6) << "level " << check.index;
            if (check.size) {
                EXPECT_NEAR(side[check.index].size, *check.size, 1e-6) << "level " << check.index;
            }
        }
    }
}

TEST(CryptoVenueContractBooks, StoredSamplesParseAsTheVenuesMeanThem)
{
    // Removals stay in the parsed lists as levels of size 0, as with Backpack's 18.68; dropping
    // them is the book's work, not the parser's. Sizes are taken as sent, so MEXC's 3251 is a
    // number of contracts.
    runCases({
        {"Gate futures.order_book all", fixture("gate-order-book-all.json"), gate, false, true, true, "BTC_USDT", 2, 2,
         {{Side::Bid, 0, 97.0, 500}, {Side::Bid, 1, 96.9, 300}, {Side::Ask, 0, 97.1, 2245}, {Side::Ask, 1, 97.2, 100}}},
        {"MEXC push.depth.full (raw contract volumes)", fixture("mexc-push-depth-full.json"), mexc, false, true, true,
         "BTC_USDT", 1, 1, {{Side::Bid, 0, 6858, 100}, {Side::Ask, 0, 6859.5, 3251}}},
        {"KuCoin level2Depth5 accepted, symbol after the last colon", fixture("kucoin-level2depth.json"), kucoin, false,
         true, false, "XBTUSDTM", 2, 2, {{Side::Bid, 0, 89720.9, 513}, {Side::Ask, 0, 89721, 906}}},
        {"HTX depth.step0", fixture("htx-depth-step0.json"), htx, false, true, false, "BTC-USDT", 2, 2,
         {{Side::Bid, 0, 13071.9, 38}, {Side::Ask, 0, 13081.9, 197}}},
        {"Backpack depthUpdate with removals", fixture("backpack-depth-update.json"), backpack, false, true, false,
         "BTC_USDC_PERP", 2, 1, {{Side::Bid, 0, 18.67, 0.832}, {Side::Bid, 1, 18.68, 0}, {Side::Ask, 0, 18.7, 0}}},
        {"WOO X orderbookupdate", fixture("woox-orderbookupdate.json"), woox, false, true, false, "PERP_BTC_USDT", 1, 2,
         {{Side::Ask, 0, 56749.15, 3.92864}, {Side::Ask, 1, 56749.8, 0}, {Side::Bid, 0, 56745.2, {}}}},
        {"BitMEX orderBook10 partial", fixture("bitmex-orderbook10.json"), bitmex, false, true, false, "XBTUSDT", 2, 2,
         {{Side::Bid, 0, 45000.5, 100}, {Side::Ask, 0, 45001, 200}}},
    });
}

TEST(CryptoVenueContractBooks, SnapshotFlagsAndWrappedForms)
{
    // Numbers may come as JSON numbers or as text, even mixed in one level, and a side missing
    // from the message reads as an empty list. MEXC's level ["1","2",3] gives price 1 and size 2,
    // and the third entry is ignored.
    runCases({
        {"Gate update is a delta", R"({"channel":"futures.order_book","event":"update","result":{"contract":"ETH_USDT","bids":[{"p":1,"s":"2"}]}})",
         gate, true, true, false, "ETH_USDT", 1, 0, {{Side::Bid, 0, 1, 2}}},
        {"MEXC push.depth is a delta", R"({"channel":"push.depth","data":{"bids":[["1","2",3]]},"symbol":"BTC_USDT"})",
         mexc, true, true, false, "BTC_USDT", 1, 0, {{Side::Bid, 0, 1, 2}}},
        {"Backpack wrapped under data parses alike",
         R"({"stream":"depth.BTC_USDC_PERP","data":{"e":"depthUpdate","s":"BTC_USDC_PERP","b":[["1","2"]],"a":[]}})",
         backpack, false, true, false, "BTC_USDC_PERP", 1, 0, {{Side::Bid, 0, 1, 2}}},
        {"KuCoin any depth after the marker",
         R"({"type":"message","topic":"/contractMarket/level2Depth50:ETHUSDTM","data":{"asks":[["5",1]]}})", kucoin,
         false, true, false, "ETHUSDTM", 0, 1, {{Side::Ask, 0, 5, 1}}},
        {"BitMEX update is handled like partial; later elements ignored",
         R"({"table":"orderBook10","action":"update","data":[{"symbol":"XBTUSDT","bids":[[1,2]]},{"symbol":"ETHUSDT","bids":[[3,4]]}]})",
         bitmex, false, true, false, "XBTUSDT", 1, 0, {{Side::Bid, 0, 1, 2}}},
    });
}

// Malformed, empty and non-finite input: not a book, or a book whose bad numbers read as 0 or NaN.
TEST(CryptoVenueContractBooks, MalformedAndEmptyMessages)
{
    // Rejected rows expect an empty symbol, no levels and an untouched flag. An accepted message
    // may still hold odd levels: Gate's 7 is not an object and reads as price 0, size 0, while its
    // "x" price reads 0 beside size 1. In the last row ["97.0"] has no size and is skipped, but
    // ["abc",5] stays as price 0, size 5, so one bid is left.
    runCases({
        {"Gate subscribe event", R"({"channel":"futures.order_book","event":"subscribe","result":{"status":"success"}})",
         gate, true, false, true, "", 0, 0, {}},
        {"Gate result as an array", R"({"channel":"futures.order_book","event":"all","result":[{"contract":"BTC_USDT"}]})",
         gate, true, false, true, "", 0, 0, {}},
        {"Gate result without contract", R"({"channel":"futures.order_book","event":"all","result":{"bids":[]}})", gate,
         true, false, true, "", 0, 0, {}},
        {"Gate level that is not an object reads at 0",
         R"({"channel":"futures.order_book","event":"update","result":{"contract":"BTC_USDT","bids":[7,{"p":"x","s":"1"}]}})",
         gate, true, true, false, "BTC_USDT", 2, 0, {{Side::Bid, 0, 0, 0}, {Side::Bid, 1, 0, 1}}},
        {"MEXC other channel", R"({"channel":"push.deal","data":{},"symbol":"BTC_USDT"})", mexc, false, false, false, "",
         0, 0, {}},
        {"MEXC empty symbol", R"({"channel":"push.depth","data":{},"symbol":""})", mexc, false, false, false, "", 0, 0,
         {}},
        {"KuCoin welcome is not a book", R"({"id":"1","type":"welcome"})", kucoin, false, false, false, "", 0, 0, {}},
        {"KuCoin topic without the marker",
         R"({"type":"message","topic":"/contractMarket/execution:XBTUSDTM","data":{"bids":[["1",1]]}})", kucoin, false,
         false, false, "", 0, 0, {}},
        {"KuCoin topic with nothing after its colon",
         R"({"type":"message","topic":"/contractMarket/level2Depth50:","data":{}})", kucoin, false, false, false, "", 0,
         0, {}},
        {"KuCoin topic without a colon", R"({"type":"message","topic":"/contractMarket/level2Depth50","data":{}})",
         kucoin, false, false, false, "", 0, 0, {}},
        {"HTX other channel", R"({"ch":"market.BTC-USDT.kline.1min","tick":{}})", htx, false, false, false, "", 0, 0,
         {}},
        {"HTX empty symbol section", R"({"ch":"market..depth.step0","tick":{"bids":[[1,1]]}})", htx, false, false,
         false, "", 0, 0, {}},
        {"HTX book without tick is empty", R"({"ch":"market.BTC-USDT.depth.step0"})", htx, false, true, false,
         "BTC-USDT", 0, 0, {}},
        {"Backpack other event", R"({"e":"trade","s":"BTC_USDC_PERP","p":"1"})", backpack, false, false, false, "", 0, 0,
         {}},
        {"WOO X other topic", R"({"topic":"PERP_BTC_USDT@trade","data":{"s":"PERP_BTC_USDT"}})", woox, false, false,
         false, "", 0, 0, {}},
        {"WOO X without data symbol", R"({"topic":"orderbookupdate@PERP_BTC_USDT@50","data":{"bids":[["1","1"]]}})",
         woox, false, false, false, "", 0, 0, {}},
        {"BitMEX empty data", R"({"table":"orderBook10","data":[]})", bitmex, false, false, false, "", 0, 0, {}},
        {"BitMEX other table", R"({"table":"trade","data":[{"symbol":"XBTUSDT"}]})", bitmex, false, false, false, "", 0,
         0, {}},
        {"short level arrays skipped, text price reads 0",
         R"({"ch":"market.BTC-USDT.depth.step0","tick":{"bids":[["97.0"],["abc",5]],"asks":[]}})", htx, false, true,
         false, "BTC-USDT", 1, 0, {{Side::Bid, 0, 0, 5}}},
    });
    // A frame that is not JSON reaches the parsers as an empty object, so each of them has to turn
    // it down.
    for (const Parse& parse : {gate, mexc, kucoin, htx, backpack, woox, bitmex}) {
        QString symbol;
        QList<CryptoLevel> bids;
        QList<CryptoLevel> asks;
        bool flag = false;
        EXPECT_FALSE(parse(QJsonObject(), symbol, bids, asks, flag)) << "an empty object is no venue's book";
    }
}

// The parser does not drop such levels but marks them: both "nan" and "inf" come out as NaN. This
// stands apart from the tables because EXPECT_NEAR can never hold for NaN.
TEST(CryptoVenueContractBooks, NonFiniteNumbersReadAsNaN)
{
    QString symbol;
    QList<CryptoLevel> bids;
    QList<CryptoLevel> asks;
    ASSERT_TRUE(parseWooxBook(
        QJsonDocument::fromJson(R"({"topic":"orderbookupdate@X@50","data":{"s":"X","bids":[["nan","1"],["5","inf"]]}})")
            .object(),
        symbol, bids, asks));
    ASSERT_EQ(bids.size(), 2);
    EXPECT_TRUE(std::isnan(bids[0].price));
    EXPECT_TRUE(std::isnan(bids[1].size)) << "the book takes it as a removal";
}

// ---- handlers feeding the session's books (no contract sizes loaded: factor 1)

using Levels = testing_support::DepthLevels;
using testing_support::depthEmission;

// Turns a raw frame into JSON and calls the venue's handler directly, so no socket is needed. It
// has to return void because FAIL leaves the function with a plain return.
void feed(CryptoDepthSession& session, CryptoDepthVenue venue, const QByteArray& frame)
{
    const QJsonObject msg = QJsonDocument::fromJson(frame).object();
    switch (venue) {
    case CryptoDepthVenue::Gate: session.handleGateMessage(msg); break;
    case CryptoDepthVenue::Mexc: session.handleMexcMessage(msg); break;
    case CryptoDepthVenue::Kucoin: session.handleKucoinMessage(msg); break;
    case CryptoDepthVenue::Htx: session.handleHtxMessage(msg); break;
    case CryptoDepthVenue::Backpack: session.handleBackpackMessage(msg); break;
    case CryptoDepthVenue::Woox: session.handleWooxMessage(msg); break;
    case CryptoDepthVenue::Bitmex: session.handleBitmexMessage(msg); break;
    default: FAIL() << "venue not handled here";
    }
}

// The emissions list holds one text per frame that changed a book, in order. Frames that must be
// ignored have no entry, so an unwanted emission makes the list too long.
struct HandlerCase {
    const char* label;
    CryptoDepthVenue venue;
    std::vector<QByteArray> frames;
    QStringList emissions;
};

TEST(CryptoVenueContractBookHandlers, MessagesReachTheBookAndEmitOncePerBookMessage)
{
    ensureApp();
    const QString gateSnapshot =
        depthEmission("BTC_USDT", {{97.0, 500}, {96.9, 300}}, {{97.1, 2245}, {97.2, 100}});
    // In the Gate case the update's bid 97.0 with size 0 removes that level and leaves 96.9, and
    // the ask 97.3 joins behind 97.2. In the Backpack case the first frame's zero sizes have
    // nothing to remove, so one bid remains; the second drops the "nan" price, takes the "inf"
    // size at 18.67 as a removal and adds the ask 18.71, which leaves no bids. KuCoin's second
    // message replaces the book, so its empty asks clear that side.
    const std::vector<HandlerCase> cases = {
        {"Gate all replaces, update amends",
         CryptoDepthVenue::Gate,
         {fixture("gate-order-book-all.json"),
          R"({"channel":"futures.order_book","event":"update","result":{"contract":"BTC_USDT","bids":[{"p":"97.0","s":0}],"asks":[{"p":"97.3","s":"5"}]}})",
          R"({"channel":"futures.order_book","event":"subscribe","result":{"contract":"BTC_USDT"}})"},
         {gateSnapshot, depthEmission("BTC_USDT", {{96.9, 300}}, {{97.1, 2245}, {97.2, 100}, {97.3, 5}})}},
        {"MEXC delta leaves the other levels in place",
         CryptoDepthVenue::Mexc,
         {fixture("mexc-push-depth-full.json"),
          R"({"channel":"push.depth","data":{"bids":[[6857.5,40,1]]},"symbol":"BTC_USDT"})"},
         {depthEmission("BTC_USDT", {{6858, 100}}, {{6859.5, 3251}}),
          depthEmission("BTC_USDT", {{6858, 100}, {6857.5, 40}}, {{6859.5, 3251}})}},
        {"KuCoin every message replaces the book; welcome without a socket emits nothing",
         CryptoDepthVenue::Kucoin,
         {R"({"id":"w1","type":"welcome"})", fixture("kucoin-level2depth.json"),
          R"({"type":"message","topic":"/contractMarket/level2Depth50:XBTUSDTM","data":{"bids":[["89720.9",500]],"asks":[]}})"},
         {depthEmission("XBTUSDTM", {{89720.9, 513}, {89720.8, 12}}, {{89721, 906}, {89721.1, 203}}),
          depthEmission("XBTUSDTM", {{89720.9, 500}}, {})}},
        {"HTX snapshot replaces; other channels emit nothing",
         CryptoDepthVenue::Htx,
         {fixture("htx-depth-step0.json"), R"({"ch":"market.BTC-USDT.trade.detail","tick":{}})"},
         {depthEmission("BTC-USDT", {{13071.9, 38}, {13068, 5}}, {{13081.9, 197}, {13099.7, 371}})}},
        {"Backpack delta before any snapshot builds a partial book; bad numbers dropped",
         CryptoDepthVenue::Backpack,
         {fixture("backpack-depth-update.json"),
          R"({"e":"depthUpdate","s":"BTC_USDC_PERP","b":[["nan","1"],["18.67","inf"]],"a":[["18.71","2"]]})"},
         {depthEmission("BTC_USDC_PERP", {{18.67, 0.832}}, {}), depthEmission("BTC_USDC_PERP", {}, {{18.71, 2}})}},
        {"WOO X delta sets and removes",
         CryptoDepthVenue::Woox,
         {fixture("woox-orderbookupdate.json")},
         {depthEmission("PERP_BTC_USDT", {{56745.2, 1.03895025}}, {{56749.15, 3.92864}})}},
        {"BitMEX each message replaces; empty data ignored",
         CryptoDepthVenue::Bitmex,
         {fixture("bitmex-orderbook10.json"), R"({"table":"orderBook10","data":[]})",
          R"({"table":"orderBook10","action":"update","data":[{"symbol":"XBTUSDT","bids":[[44999,7]],"asks":[[45002,8]]}]})"},
         {depthEmission("XBTUSDT", {{45000.5, 100}, {45000, 250}}, {{45001, 200}, {45001.5, 300}}),
          depthEmission("XBTUSDT", {{44999, 7}}, {{45002, 8}})}},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new session for each case starts with empty books, so levels of one venue cannot show
        // up in the next.
        CryptoDepthSession session;
        QStringList seen;
        // The receiver is a plain lambda, so it runs inside the handler's call. The list is
        // complete as soon as the last frame is fed, without waiting for the event loop.
        QObject::connect(&session, &CryptoDepthSession::marketDepthReceived,
                         [&seen](const QString& symbol, const QJsonObject& depth) {
                             // QJsonObject keeps its keys sorted, so equal depth gives equal
                             // compact text and whole emissions can be compared as strings.
                             seen.append(symbol + QLatin1Char('|')
                                         + QString::fromUtf8(QJsonDocument(depth).toJson(QJsonDocument::Compact)));
                         });
        for (const QByteArray& frame : c.frames)
            feed(session, c.venue, frame);
        // Compares content, order and number at once: a frame that emitted twice would fail just
        // like one with a wrong level.
        EXPECT_EQ(seen, c.emissions);
    }
}

// An oversized book is stored whole; only 40 levels a side leave.
TEST(CryptoVenueContractBookHandlers, OversizedSnapshotEmitsFortyLevelsASide)
{
    ensureApp();
    QJsonArray bids;
    QJsonArray asks;
    // Bids fall from 1000.0 to 500.1 and asks rise from 1001.0 to 1500.9 in steps of 0.1, so the
    // best price of each side comes first.
    for (int i = 0; i < 5000; ++i) {
        bids.append(QJsonArray{1000.0 - i * 0.1, 1});
        asks.append(QJsonArray{1001.0 + i * 0.1, 1});
    }
    const QJsonObject msg{{"ch", "market.BTC-USDT.depth.step0"}, {"tick", QJsonObject{{"bids", bids}, {"asks", asks}}}};
    CryptoDepthSession session;
    // Stays empty if nothing is emitted, in which case the size checks below read 0 and fail.
    QJsonObject last;
    QObject::connect(&session, &CryptoDepthSession::marketDepthReceived,
                     [&last](const QString&, const QJsonObject& depth) { last = depth; });
    session.handleHtxMessage(msg);
    ASSERT_EQ(last.value("bids").toArray().size(), 40);
    ASSERT_EQ(last.value("asks").toArray().size(), 40);
    // The cut has to keep the best end of each side: the highest bid and the lowest ask must still
    // lead their lists.
    EXPECT_DOUBLE_EQ(last.value("bids").toArray().at(0).toObject().value("price").toDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(last.value("asks").toArray().at(0).toObject().value("price").toDouble(), 1001.0);
}

} // namespace
} // namespace veltrane::contract_books_test
