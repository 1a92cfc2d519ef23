#include "brokers/CryptoDepthSession.h"
#include "BrokersTestApp.h"
#include "CryptoDepthEmission.h"
#include "brokers/CryptoVenueParsers.h"

#include "VenueStandin.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using broker_test::fixture;

// Every parse function behind one signature: the decoded sample, the outputs and the flag.
using Parse = std::function<bool(const QJsonDocument&, QString&, QList<CryptoLevel>&, QList<CryptoLevel>&, bool&)>;

// Adapts a parse function that has no snapshot flag. The flag argument is ignored, so rows using
// it must expect the preset value back.
template <typename Fn>
Parse withoutFlag(Fn fn)
{
    return [fn](const QJsonDocument& doc, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks,
                bool&) { return fn(doc.object(), symbol, bids, asks); };
}

// Adapts a parse function that reports whether the message was a snapshot. The caller's flag is
// passed on by reference, so the test sees whether it was written.
template <typename Fn>
Parse withFlag(Fn fn)
{
    return [fn](const QJsonDocument& doc, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks,
                bool& snapshot) { return fn(doc.object(), symbol, bids, asks, snapshot); };
}

const Parse exchangeV1 = withoutFlag(parseExchangeV1Book);
const Parse bitstamp = withoutFlag(parseBitstampBook);
const Parse gemini = withoutFlag(parseGeminiBook);
const Parse coinbase = withFlag(parseCoinbaseBook);
const Parse krakenFutures = withFlag(parseKrakenFuturesBook);
const Parse dydx = withFlag(parseDydxBook);

// Bitfinex payloads are arrays, not objects, and carry no symbol. The adapter therefore leaves the
// symbol empty and reports success unconditionally, which is why the Bitfinex rows expect "" and
// true.
const Parse bitfinexSnapshot = [](const QJsonDocument& doc, QString&, QList<CryptoLevel>& bids,
                                  QList<CryptoLevel>& asks, bool&) {
    parseBitfinexLevels(doc.array(), true, bids, asks);
    return true;
};

// For a payload that is itself one level, [price, count, amount], rather than a list of levels.
const Parse bitfinexLevel = [](const QJsonDocument& doc, QString&, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks,
                               bool&) {
    parseBitfinexLevel(doc.array(), bids, asks);
    return true;
};

enum class Side { Bid, Ask };

// A spot check of one parsed level. Without a size only the price is compared.
struct LevelCheck {
    Side side;
    int index;  // in the order the parse function appended
    double price;
    std::optional<double> size;
};

// One parse call with its expected outcome. The counts are checked for rejected rows too, where
// they have to be 0.
struct ParseCase {
    const char* label;
    QByteArray sample;
    Parse parse;
    // Set to the opposite of the expected flag where writing it matters. The Coinbase update
    // starts from true and must end as false; a rejected message starts from true and must leave
    // it so.
    bool presetFlag;
    bool accepted;
    bool snapshotAfter;  // the flag after the call: written when accepted, untouched otherwise
    QString symbol;
    int bidCount;
    int askCount;
    std::vector<LevelCheck> levels;
};

// Symbol and both lists start empty for each row, so finding them empty after a rejection shows
// that the parse function added nothing before giving up. An ASSERT failing here leaves the
// function, so the rows after it don't run.
void runParseCases(const std::vector<ParseCase>& cases)
{
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.label);
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(c.sample, &error);
        // Broken JSON would decode to an empty document and be rejected for the wrong reason, so a
        // bad sample has to fail by itself.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        QString symbol;
        QList<CryptoLevel> bids;
        QList<CryptoLevel> asks;
        bool snapshot = c.presetFlag;
        EXPECT_EQ(c.parse(doc, symbol, bids, asks, snapshot), c.accepted);
        EXPECT_EQ(snapshot, c.snapshotAfter);
        EXPECT_EQ(symbol, c.symbol);
        // The counts come before the levels so that a missing level is reported as such and not as
        // a bad index.
        ASSERT_EQ(bids.size(), c.bidCount);
        ASSERT_EQ(asks.size(), c.askCount);
        for (const LevelCheck& check : c.levels) {
            const QList<CryptoLevel>& side = check.side == Side::Bid ? bids : asks;
            ASSERT_LT(check.index, side.size());
            // A NaN never lies within the tolerance, so rows with non-finite values, such as the
            // Gemini one with "nan" and "inf", check counts only.
            EXPECT_NEAR(side[check.index].price, check.price, 1e-6) << "level " << check.index;
            if (check.size) {
                EXPECT_NEAR(side[check.index].size, *check.size, 1e-6) << "level " << check.index;
            }
        }
    }
}

TEST(CryptoVenueParsers, StoredSamplesParseAsTheVenuesMeanThem)
{
    // Removals come back as ordinary levels of size 0: the Kraken Futures delta yields one ask of
    // 34981 with size 0, and taking the level out is left to the book. A delta with an unknown
    // side is still accepted, with its symbol and no levels. In the Bitfinex snapshot the bid of
    // 7254.7 lies above the ask of 7254.5, and the parse function passes both on.
    runParseCases({
        {"ExchangeV1 book snapshot (3-elem levels)", fixture("exchangev1-book.json"), exchangeV1, false, true, false,
         "BTCUSD-PERP", 2, 2, {{Side::Bid, 0, 30079, 0.0505}, {Side::Ask, 1, 30083, 0.1288}}},
        {"Bitstamp order_book snapshot (symbol from channel)", fixture("bitstamp-order-book.json"), bitstamp, false,
         true, false, "BTCUSD", 2, 2, {{Side::Bid, 0, 3284.06, {}}, {Side::Ask, 0, 3289, 3.16123001}}},
        {"ExchangeV1 book.update ignored", fixture("exchangev1-book-update.json"), exchangeV1, false, false, false, "",
         0, 0, {}},
        {"Gemini l2_updates (side-routed)", fixture("gemini-l2-updates.json"), gemini, false, true, false, "BTCUSD", 1,
         1, {{Side::Bid, 0, 9122.04, 0.00121425}, {Side::Ask, 0, 9122.07, 0.98942292}}},
        {"Coinbase l2_data snapshot (offer=ask)", fixture("coinbase-l2-data-snapshot.json"), coinbase, false, true,
         true, "BTC-USD", 1, 1, {{Side::Bid, 0, 21921.73, 0.06317902}, {Side::Ask, 0, 21921.74, 0.041}}},
        {"Kraken Futures book_snapshot", fixture("krakenfutures-book-snapshot.json"), krakenFutures, false, true, true,
         "PF_XBTUSD", 2, 2, {{Side::Bid, 0, 34892.5, 6385}, {Side::Ask, 0, 34911.5, 20598}}},
        {"Kraken Futures book delta (qty 0 removal)", fixture("krakenfutures-delta-removal.json"), krakenFutures, true,
         true, false, "PF_XBTUSD", 0, 1, {{Side::Ask, 0, 34981, 0}}},
        {"Kraken Futures book delta (unknown side dropped)", fixture("krakenfutures-delta-unknown-side.json"),
         krakenFutures, true, true, false, "PF_XBTUSD", 0, 0, {}},
        {"dYdX v4_orderbook snapshot", fixture("dydx-subscribed-snapshot.json"), dydx, false, true, true, "BTC-USD", 2,
         1, {{Side::Bid, 0, 28194, 4.764826096}, {Side::Ask, 0, 28195, {}}}},
        {"dYdX channel_data delta", fixture("dydx-channel-data-delta.json"), dydx, true, true, false, "BTC-USD", 1, 0,
         {{Side::Bid, 0, 27773, 1.986168516}}},
        {"Bitfinex snapshot (sign=side)", fixture("bitfinex-snapshot.json"), bitfinexSnapshot, false, true, false, "",
         1, 1, {{Side::Bid, 0, 7254.7, 3.3}, {Side::Ask, 0, 7254.5, 2.1}}},
        {"Bitfinex delta removal ([P,0,1])", fixture("bitfinex-delta-removal.json"), bitfinexLevel, false, true, false,
         "", 1, 0, {{Side::Bid, 0, 7254.5, 0}}},
    });
}

// Where a venue always quotes numbers as texts (or always as numbers) the
// other form reads as 0; messages that are not books leave every output alone.
TEST(CryptoVenueParsers, NumberFormsAndNonBookMessages)
{
    // Several rows fix how parts of a message are joined. In the Coinbase row with two events the
    // first has an empty product id, yet its bid of 1 is kept and goes under ETH-USD with the
    // second event's bid, and one snapshot event is enough to set the flag. In the dYdX batch the
    // bids 1x2 and 3x4 come from different elements and are appended in message order, with the
    // flag false.
    runParseCases({
        {"Gemini number price reads 0", R"({"type":"l2_updates","symbol":"BTCUSD","changes":[["buy",9122.04,"0.5"]]})",
         gemini, false, true, false, "BTCUSD", 1, 0, {{Side::Bid, 0, 0, 0.5}}},
        {"Gemini non-finite texts still make a level, which the book drops",
         R"({"type":"l2_updates","symbol":"BTCUSD","changes":[["sell","nan","inf"]]})", gemini, false, true, false,
         "BTCUSD", 0, 1, {}},
        {"Gemini other side and short change dropped",
         R"({"type":"l2_updates","symbol":"BTCUSD","changes":[["hold","1","2"],["buy","1"],"x"]})", gemini, false, true,
         false, "BTCUSD", 0, 0, {}},
        {"Gemini without symbol rejected", R"({"type":"l2_updates","changes":[["buy","1","2"]]})", gemini, false, false,
         false, "", 0, 0, {}},
        {"Coinbase number quantity reads 0",
         R"({"channel":"l2_data","events":[{"type":"update","product_id":"ETH-USD","updates":[{"side":"offer","price_level":"10","new_quantity":5}]}]})",
         coinbase, true, true, false, "ETH-USD", 0, 1, {{Side::Ask, 0, 10, 0}}},
        {"Coinbase snapshot in any event, symbol from the first non-empty product id",
         R"({"channel":"l2_data","events":[{"type":"update","product_id":"","updates":[{"side":"bid","price_level":"1","new_quantity":"1"}]},{"type":"snapshot","product_id":"ETH-USD","updates":[{"side":"bid","price_level":"2","new_quantity":"3"}]}]})",
         coinbase, false, true, true, "ETH-USD", 2, 0, {{Side::Bid, 0, 1, 1}, {Side::Bid, 1, 2, 3}}},
        {"Coinbase heartbeats rejected", R"({"channel":"heartbeats","events":[{"product_id":"BTC-USD"}]})", coinbase,
         true, false, true, "", 0, 0, {}},
        {"Coinbase events without product id rejected",
         R"({"channel":"l2_data","events":[{"type":"snapshot","updates":[{"side":"bid","price_level":"1","new_quantity":"1"}]}]})",
         coinbase, true, false, true, "", 0, 0, {}},
        {"Kraken Futures delta text price reads 0",
         R"({"feed":"book","product_id":"PF_XBTUSD","side":"buy","price":"34981","qty":2})", krakenFutures, true, true,
         false, "PF_XBTUSD", 1, 0, {{Side::Bid, 0, 0, 2}}},
        {"Kraken Futures snapshot element not an object is a level at 0",
         R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","bids":[5],"asks":[{"price":"1.5","qty":"2"}]})",
         krakenFutures, false, true, true, "PF_XBTUSD", 1, 1, {{Side::Bid, 0, 0, 0}, {Side::Ask, 0, 1.5, 2}}},
        {"Kraken Futures other feed rejected", R"({"feed":"ticker","product_id":"PF_XBTUSD","bid":1})", krakenFutures,
         true, false, true, "", 0, 0, {}},
        {"dYdX batch is one delta of joined pairs",
         R"({"type":"channel_batch_data","id":"ETH-USD","contents":[{"bids":[["1","2"]]},{"bids":[["3","4"]],"asks":[["5","6"]]}]})",
         dydx, true, true, false, "ETH-USD", 2, 1, {{Side::Bid, 0, 1, 2}, {Side::Bid, 1, 3, 4}, {Side::Ask, 0, 5, 6}}},
        {"dYdX connected is not a book", R"({"type":"connected","connection_id":"c1","id":"BTC-USD"})", dydx, true,
         false, true, "", 0, 0, {}},
        {"dYdX delta without id rejected", R"({"type":"channel_data","contents":{"bids":[["1","2"]]}})", dydx, true,
         false, true, "", 0, 0, {}},
        {"Bitstamp other event rejected",
         R"({"event":"bts:subscription_succeeded","channel":"order_book_btcusd","data":{}})", bitstamp, false, false,
         false, "", 0, 0, {}},
        {"ExchangeV1 book with empty data rejected",
         R"({"result":{"instrument_name":"BTCUSD-PERP","channel":"book","data":[]}})", exchangeV1, false, false, false,
         "", 0, 0, {}},
    });
}

// Covers the meaning of one Bitfinex level, [price, count, amount], where count and amount
// together choose the side and whether the level is set or removed.
TEST(CryptoVenueParsers, BitfinexLevelRules)
{
    // An empty vector means that nothing may be appended on that side.
    struct Case {
        const char* label;
        const char* level;
        std::vector<double> bid;  // {price, size} or empty
        std::vector<double> ask;
    };
    // With a count above 0 the sign of the amount picks the side and its absolute value is the
    // size, so [10,3,-0.5] is an ask of 0.5 at 10. With count 0 an amount of 1 or -1 becomes a
    // size of 0 on the bid or ask side, and any other amount is nothing. This explains the row
    // [10,"3",1]: the text count reads as 0, so the level turns into a removal of the bid at 10.
    const std::vector<Case> cases = {
        {"positive amount is a bid", "[10,3,1.5]", {10, 1.5}, {}},
        {"negative amount is an ask of its absolute size", "[10,3,-0.5]", {}, {10, 0.5}},
        {"count 0 and amount -1 removes the ask", "[10,0,-1]", {}, {10, 0}},
        {"count 0 and another amount is nothing", "[10,0,2]", {}, {}},
        {"amount 0 with a count is nothing", "[10,1,0]", {}, {}},
        {"fewer than three entries is nothing", "[10,2]", {}, {}},
        {"text count reads 0", R"([10,"3",1])", {10, 0}, {}},
        {"text price reads 0", R"(["10",3,1.5])", {0, 1.5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QList<CryptoLevel> bids;
        QList<CryptoLevel> asks;
        parseBitfinexLevel(QJsonDocument::fromJson(c.level).array(), bids, asks);
        // Must stop the test on a mismatch, because the first element is read below. Checking both
        // sides also catches a level that landed on the wrong one.
        ASSERT_EQ(bids.size(), c.bid.empty() ? 0 : 1);
        ASSERT_EQ(asks.size(), c.ask.empty() ? 0 : 1);
        if (!c.bid.empty()) {
            EXPECT_DOUBLE_EQ(bids[0].price, c.bid[0]);
            EXPECT_DOUBLE_EQ(bids[0].size, c.bid[1]);
        }
        if (!c.ask.empty()) {
            EXPECT_DOUBLE_EQ(asks[0].price, c.ask[0]);
            EXPECT_DOUBLE_EQ(asks[0].size, c.ask[1]);
        }
    }
}

// ---- handlers feeding the session's books

using Levels = testing_support::DepthLevels;
using testing_support::depthEmission;

// Hands a frame to the handler of its venue, decoded as an object. Text that isn't a JSON object
// arrives as an empty object.
void feed(CryptoDepthSession& session, CryptoDepthVenue venue, const QByteArray& frame)
{
    const QJsonObject msg = QJsonDocument::fromJson(frame).object();
    switch (venue) {
    case CryptoDepthVenue::ExchangeV1: session.handleExchangeV1Message(msg); break;
    case CryptoDepthVenue::Bitstamp: session.handleBitstampMessage(msg); break;
    case CryptoDepthVenue::Gemini: session.handleGeminiMessage(msg); break;
    case CryptoDepthVenue::Coinbase: session.handleCoinbaseMessage(msg); break;
    case CryptoDepthVenue::KrakenFutures: session.handleKrakenFuturesMessage(msg); break;
    case CryptoDepthVenue::Dydx: session.handleDydxMessage(msg); break;
    // Bitfinex data messages are arrays, which the object conversion above would turn into
    // nothing, so this handler gets the raw text and decodes it itself.
    case CryptoDepthVenue::Bitfinex: session.handleBitfinexMessage(QString::fromUtf8(frame)); break;
    // A row for a venue without a case here fails instead of passing as one that emits nothing.
    default: FAIL() << "venue not handled here";
    }
}

// Ties channel 17 to the symbol below. Bitfinex data frames carry just the channel number, so the
// session needs this event before it can name a book.
const QByteArray kBitfinexSubscribed =
    R"({"event":"subscribed","channel":"book","chanId":17,"symbol":"tBTCF0:USTF0","prec":"P0","freq":"F0","len":"25"})";
const QString kBitfinexSymbol = QStringLiteral("tBTCF0:USTF0");

// Wraps a payload as a data frame of channel 17: "[7254.5,2,1.5]" becomes "[17,[7254.5,2,1.5]]".
// Trimming removes white space around a fixture's content, such as a newline at the end of the
// file.
QByteArray bitfinexData(const QByteArray& payload) { return "[17," + payload.trimmed() + "]"; }

// Frames sent to one session in turn, and the full list of emissions they should cause. Fewer
// emissions than frames means that some were ignored.
struct HandlerCase {
    const char* label;
    CryptoDepthVenue venue;
    std::vector<QByteArray> frames;
    QStringList emissions;  // symbol|compact depth, in order
};

// Follows messages through parsing and the book to the signal. An accepted book message emits once
// even if it changes nothing, while other messages emit nothing.
TEST(CryptoVenueBookHandlers, MessagesReachTheBookAndEmitOncePerBookMessage)
{
    ensureApp();
    const QByteArray bitfinexSnapshot = bitfinexData(fixture("bitfinex-snapshot.json"));
    // The best bid of 7254.7 is above the best ask of 7254.5. The session is expected to emit such
    // a book as it stands, without removing either side.
    const QString crossed = depthEmission(kBitfinexSymbol, {{7254.7, 3.3}}, {{7254.5, 2.1}});
    // In the removal row the price 7254.5 is on both sides for a moment, as a bid of 1.5 and an
    // ask of 2.1. [7254.5,0,1] takes away the bid alone, so the third emission equals the first.
    // The Kraken Futures row expects three equal emissions: one delta has an unknown side, and the
    // other removes an ask at 34981 that the book never held. In the Bitfinex row with channel 99,
    // confirming a "trades" channel must not make its later data count as book levels.
    const std::vector<HandlerCase> cases = {
        {"Bitfinex data before its subscribed event is dropped",
         CryptoDepthVenue::Bitfinex,
         {bitfinexSnapshot, kBitfinexSubscribed},
         {}},
        {"Bitfinex snapshot emits the crossed book as is", CryptoDepthVenue::Bitfinex,
         {kBitfinexSubscribed, bitfinexSnapshot}, {crossed}},
        {"Bitfinex [P,0,1] removes the bid at P, not the ask",
         CryptoDepthVenue::Bitfinex,
         {kBitfinexSubscribed, bitfinexSnapshot, bitfinexData("[7254.5,2,1.5]"),
          bitfinexData(fixture("bitfinex-delta-removal.json"))},
         {crossed, depthEmission(kBitfinexSymbol, {{7254.7, 3.3}, {7254.5, 1.5}}, {{7254.5, 2.1}}), crossed}},
        {"Bitfinex heartbeats, other channels and bad text emit nothing",
         CryptoDepthVenue::Bitfinex,
         {kBitfinexSubscribed, R"([17,"hb"])", "[99,[[1,1,1]]]",
          R"({"event":"subscribed","channel":"trades","chanId":99,"symbol":"tBTCUSD"})", "[99,[1,1,1]]", "[17]",
          "not json"},
         {}},
        {"Bitfinex empty payload emits the book", CryptoDepthVenue::Bitfinex, {kBitfinexSubscribed, "[17,[]]"},
         {depthEmission(kBitfinexSymbol, {}, {})}},
        {"Bitfinex channel confirmed again names the new symbol",
         CryptoDepthVenue::Bitfinex,
         {kBitfinexSubscribed, R"({"event":"subscribed","channel":"book","chanId":17,"symbol":"tETHF0:USTF0"})",
          "[17,[[1,1,1]]]"},
         {depthEmission("tETHF0:USTF0", {{1, 1}}, {})}},
        {"ExchangeV1 snapshot replaces the book, best first",
         CryptoDepthVenue::ExchangeV1,
         {fixture("exchangev1-book.json"),
          R"({"result":{"instrument_name":"BTCUSD-PERP","channel":"book","data":[{"bids":[["30070","1"]],"asks":[]}]}})"},
         {depthEmission("BTCUSD-PERP", {{30079, 0.0505}, {30077.5, 1.0527}}, {{30082.5, 0.1689}, {30083, 0.1288}}),
          depthEmission("BTCUSD-PERP", {{30070, 1}}, {})}},
        {"ExchangeV1 book.update and heartbeat emit nothing",
         CryptoDepthVenue::ExchangeV1,
         {fixture("exchangev1-book-update.json"), R"({"id":42,"method":"public/heartbeat"})"},
         {}},
        {"Bitstamp book keyed by the channel tail", CryptoDepthVenue::Bitstamp, {fixture("bitstamp-order-book.json")},
         {depthEmission("BTCUSD", {{3284.06, 0.1692741}, {3284.05, 1}}, {{3289, 3.16123001}, {3291.99, 0.22}})}},
        {"Gemini changes amend the book; all-dropped changes still emit",
         CryptoDepthVenue::Gemini,
         {fixture("gemini-l2-updates.json"),
          R"({"type":"l2_updates","symbol":"BTCUSD","changes":[["buy","9122.04","0"]]})",
          R"({"type":"l2_updates","symbol":"BTCUSD","changes":[["hold","1","1"]]})"},
         {depthEmission("BTCUSD", {{9122.04, 0.00121425}}, {{9122.07, 0.98942292}}),
          depthEmission("BTCUSD", {}, {{9122.07, 0.98942292}}), depthEmission("BTCUSD", {}, {{9122.07, 0.98942292}})}},
        {"Coinbase update amends the snapshot; heartbeats emit nothing",
         CryptoDepthVenue::Coinbase,
         {fixture("coinbase-l2-data-snapshot.json"),
          R"({"channel":"l2_data","events":[{"type":"update","product_id":"BTC-USD","updates":[{"side":"bid","price_level":"21921.73","new_quantity":"0"},{"side":"offer","price_level":"21921.8","new_quantity":"1.5"}]}]})",
          R"({"channel":"heartbeats","events":[{"current_time":"x","heartbeat_counter":3}]})"},
         {depthEmission("BTC-USD", {{21921.73, 0.06317902}}, {{21921.74, 0.041}}),
          depthEmission("BTC-USD", {}, {{21921.74, 0.041}, {21921.8, 1.5}})}},
        {"Kraken Futures delta of unknown side or absent price still emits the unchanged book",
         CryptoDepthVenue::KrakenFutures,
         {fixture("krakenfutures-book-snapshot.json"), fixture("krakenfutures-delta-unknown-side.json"),
          fixture("krakenfutures-delta-removal.json")},
         QStringList(3, depthEmission("PF_XBTUSD", {{34892.5, 6385}, {34892, 10924}}, {{34911.5, 20598}, {34912, 2300}}))},
        {"dYdX snapshot, delta and batch",
         CryptoDepthVenue::Dydx,
         {fixture("dydx-subscribed-snapshot.json"), fixture("dydx-channel-data-delta.json"),
          R"({"type":"channel_batch_data","id":"BTC-USD","contents":[{"bids":[["28194","0"]]},{"asks":[["28196","1"]]}]})"},
         {depthEmission("BTC-USD", {{28194, 4.764826096}, {28193, 3.115323739}}, {{28195, 3.219612343}}),
          depthEmission("BTC-USD", {{28194, 4.764826096}, {28193, 3.115323739}, {27773, 1.986168516}},
                   {{28195, 3.219612343}}),
          depthEmission("BTC-USD", {{28193, 3.115323739}, {27773, 1.986168516}}, {{28195, 3.219612343}, {28196, 1}})}},
        {"dYdX connected without a socket sends and emits nothing", CryptoDepthVenue::Dydx,
         {R"({"type":"connected","connection_id":"c1"})"}, {}},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new session for each row, because books and Bitfinex channel numbers would otherwise
        // carry over.
        CryptoDepthSession session;
        QStringList seen;
        // Connected before the first frame, so no emission is missed. The slot writes the symbol,
        // a bar and the compact JSON, the form in which the expected emissions are given.
        QObject::connect(&session, &CryptoDepthSession::marketDepthReceived,
                         [&seen](const QString& symbol, const QJsonObject& depth) {
                             seen.append(symbol + QLatin1Char('|')
                                         + QString::fromUtf8(QJsonDocument(depth).toJson(QJsonDocument::Compact)));
                         });
        for (const QByteArray& frame : c.frames)
            feed(session, c.venue, frame);
        EXPECT_EQ(seen, c.emissions);
    }
}

// ---- replies sent from inside message handling, over a real socket

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    // Polls a condition until it holds or the time is up. The condition is tested before the
    // deadline, so one that already holds returns at once, and one that comes true during the last
    // wait still counts.
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // qWait keeps the event loop running, which the session's socket and timers need to make
        // progress; a plain sleep would hold up the very thing being waited for.
        QTest::qWait(5);
    }
    return true;
}

class CryptoVenueSocketRepliesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        testing::VenueStandin::trustTestCa();
        standin = std::make_unique<testing::VenueStandin>();
        session = std::make_unique<CryptoDepthSession>();
        session->setHostOverride(standin->authority());
        CryptoDepthSession::Timing timing;
        // Shortens the first wait before reconnecting to 20 ms, so the test that drops its client
        // stays quick. The other timings keep their defaults.
        timing.firstReconnectDelayMs = 20;
        session->setTiming(timing);
        // Counts how often the session turns live. A plain flag wouldn't do, because after a
        // dropped connection a test has to tell the second "Live" from the first.
        QObject::connect(session.get(), &CryptoDepthSession::statusChanged,
                         [this](const QString& state) { lives += state == QLatin1String("Live") ? 1 : 0; });
    }

    void TearDown() override
    {
        session.reset();
        standin.reset();
    }

    // The count is a total since SetUp, not since the last call: waiting for a reconnection means
    // asking for 2.
    bool waitForLive(int count) { return waitUntil([&] { return lives >= count; }); }

    // Searches the whole list of received texts for one that matches completely, so the key order
    // and the spacing of a reply matter too.
    bool waitForText(const QString& text)
    {
        return waitUntil([&] { return standin->received().contains(text); });
    }

    std::unique_ptr<testing::VenueStandin> standin;
    std::unique_ptr<CryptoDepthSession> session;
    int lives = 0;
};

// The reply has to repeat the id with its JSON type. The number 1700000000123 must come back as
// plain digits and "hb-7" as text, and the "code" field of the request is not copied.
TEST_F(CryptoVenueSocketRepliesTest, ExchangeV1HeartbeatIsAnsweredWithItsOwnIdAndNotApplied)
{
    QSignalSpy depth(session.get(), &CryptoDepthSession::marketDepthReceived);
    session->connectToVenue(static_cast<int>(CryptoDepthVenue::ExchangeV1), {"BTCUSD-PERP"});
    // Stops the test here if the session never went live, since the heartbeats below need a
    // connected client.
    ASSERT_TRUE(waitForLive(1));

    standin->sendText(R"({"id":1700000000123,"method":"public/heartbeat","code":0})");
    EXPECT_TRUE(waitForText(R"({"id":1700000000123,"method":"public/respond-heartbeat"})")) << standin->received().join('\n').toStdString();
    standin->sendText(R"({"id":"hb-7","method":"public/heartbeat"})");
    EXPECT_TRUE(waitForText(R"({"id":"hb-7","method":"public/respond-heartbeat"})")) << standin->received().join('\n').toStdString();
    // Both replies have arrived by now, so both heartbeats have been handled and the absence of
    // depth emissions means something.
    EXPECT_EQ(depth.count(), 0);
}

// dYdX subscriptions wait for the server's "connected" message rather than for the socket to open.
// The test sends that greeting twice, once on each of two connections.
TEST_F(CryptoVenueSocketRepliesTest, DydxSubscribesEachStoredSymbolOnEveryGreeting)
{
    // The symbols are given untidily on purpose: " btc-usd " must be sent as "BTC-USD", trimmed
    // and in upper case.
    session->connectToVenue(static_cast<int>(CryptoDepthVenue::Dydx), {" btc-usd ", "eth-usd"});
    ASSERT_TRUE(waitForLive(1));
    const QString connected = QStringLiteral(R"({"type":"connected","connection_id":"c1","message_id":0})");
    // One message per symbol, in the order given to connectToVenue, with the keys in sorted order.
    const QStringList subscriptions = {
        QStringLiteral(R"({"channel":"v4_orderbook","id":"BTC-USD","type":"subscribe"})"),
        QStringLiteral(R"({"channel":"v4_orderbook","id":"ETH-USD","type":"subscribe"})"),
    };

    standin->sendText(connected);
    ASSERT_TRUE(standin->waitForReceived(2, 5000));
    // Comparing the complete list also shows that nothing else was sent, such as a subscription
    // made before the greeting.
    EXPECT_EQ(standin->received(), subscriptions);

    // A new connection subscribes again only when its own greeting arrives.
    standin->dropClients();
    // Waiting for the second "Live" makes sure that the next greeting goes to the new connection
    // and not into the gap between the two.
    ASSERT_TRUE(waitForLive(2));
    standin->sendText(connected);
    ASSERT_TRUE(standin->waitForReceived(4, 5000));
    EXPECT_EQ(standin->received(), subscriptions + subscriptions);
}

} // namespace
} // namespace veltrane
