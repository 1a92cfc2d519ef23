/*
 * Checks the venue parsers against fixed sample messages, without a socket or a session. Each
 * table row holds a message, the parser to run and what must come out. runCryptoDepthVenueSelfTest
 * walks the table: parseSample decodes and parses a row, expectationHolds compares the result, and
 * the tally collects the outcome under the row's label. Rows share nothing but the constant table,
 * so their order does not matter and one failure does not stop the rest.
 */
#include "brokers/CryptoDepthVenueSelfTest.h"

#include "brokers/CryptoVenueParsers.h"
#include "fix/SelfTestTally.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

// Selects the function that parseSample calls. Bitfinex has two entries because a whole snapshot
// and a single changed level are read by different functions.
enum class VenueParser {
    Bitget,
    ExchangeV1,
    Bitstamp,
    Gemini,
    Coinbase,
    KrakenFutures,
    Dydx,
    BitfinexSnapshot,
    BitfinexLevel,
    Gate,
    Mexc,
    Kucoin,
    Htx,
    Backpack,
    Woox,
    Bitmex,
};

enum class SampleSide { Bid, Ask };

// One expected level. A price or size left as nullopt is not compared, so a row can check just the
// part it cares about.
struct SampleLevel {
    SampleSide side;
    // The position is the parser's output order, not the price order of a book; the price-keyed
    // maps of the session play no part here. It must not be negative, since levelHolds tests only
    // the upper end.
    int index;  // in the order the parser appended
    std::optional<double> price;
    std::optional<double> size;
};

// One row of the table. The fields are filled by position in venueSamples, so adding or moving one
// means changing each row there.
struct VenueSample {
    const char* label;
    VenueParser parser;
    const char* sample;
    // The value the flag holds before the parser runs. Rows that check the flag preset the
    // opposite of what they expect, so a parser that forgets to set it fails: a snapshot row
    // starts with false and expects true, a delta row the reverse.
    bool presetFlag;
    bool accepted;
    std::optional<bool> flagAfter;  // checked where the case names it
    const char* symbol;             // nullptr: not checked
    // The count is exact when it is 0 or more, so 0 demands an empty side while -1 accepts
    // whatever is there.
    int bids;                       // -1: not checked
    int asks;
    std::vector<SampleLevel> levels;
};

// What one parser run left behind. Lists and symbol start empty for each row, so levels from an
// earlier sample cannot leak into a later one.
struct ParsedSample {
    bool accepted = false;
    bool flag = false;
    QString symbol;
    QList<CryptoLevel> bids;
    QList<CryptoLevel> asks;
};

// Runs one sample through its parser and returns the raw result without judging it. The parsers
// fill the symbol, the lists and, for some venues, the flag by reference.
ParsedSample parseSample(const VenueSample& c)
{
    // A sample that does not decode reaches its parser as an empty object or array.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(c.sample));
    const QJsonObject msg = document.object();
    ParsedSample out;
    // Must happen before the switch, because the parser may overwrite the flag. Parsers that do
    // not take the flag leave it at the preset.
    out.flag = c.presetFlag;
    switch (c.parser) {
    case VenueParser::Bitget: out.accepted = parseBitgetBook(msg, out.symbol, out.bids, out.asks); break;
    case VenueParser::ExchangeV1: out.accepted = parseExchangeV1Book(msg, out.symbol, out.bids, out.asks); break;
    case VenueParser::Bitstamp: out.accepted = parseBitstampBook(msg, out.symbol, out.bids, out.asks); break;
    case VenueParser::Gemini: out.accepted = parseGeminiBook(msg, out.symbol, out.bids, out.asks); break;
    case VenueParser::Coinbase: out.accepted = parseCoinbaseBook(msg, out.symbol, out.bids, out.asks, out.flag); break;
    case VenueParser::KrakenFutures:
        out.accepted = parseKrakenFuturesBook(msg, out.symbol, out.bids, out.asks, out.flag);
        break;
    case VenueParser::Dydx: out.accepted = parseDydxBook(msg, out.symbol, out.bids, out.asks, out.flag); break;
    // The Bitfinex functions take the array itself and give no verdict here, so accepted is set to
    // true by hand. Their rows must expect true, and the counts and levels do the real checking.
    case VenueParser::BitfinexSnapshot:
        parseBitfinexLevels(document.array(), true, out.bids, out.asks);
        out.accepted = true;
        break;
    case VenueParser::BitfinexLevel:
        parseBitfinexLevel(document.array(), out.bids, out.asks);
        out.accepted = true;
        break;
    case VenueParser::Gate: out.accepted = parseGateBook(msg, out.symbol, out.bids, out.asks, out.flag); break;
    case VenueParser::Mexc: out.accepted = parseMexcBook(msg, out.symbol, out.bids, out.asks, out.flag); break;
    case VenueParser::Kucoin: out.accepted = parseKucoinBook(msg, out.symbol, out.bids, out.asks); break;
    case VenueParser::Htx: out.accepted = parseHtxBook(msg, out.symbol, out.bids, out.asks); break;
    case VenueParser::Backpack: out.accepted = parseBackpackBook(msg, out.symbol, out.bids, out.asks); break;
    case VenueParser::Woox: out.accepted = parseWooxBook(msg, out.symbol, out.bids, out.asks); break;
    case VenueParser::Bitmex: out.accepted = parseBitmexBook(msg, out.symbol, out.bids, out.asks); break;
    }
    return out;
}

// Compares one expected level with the parsed side it names. Price and size are tested separately,
// and each passes when the row leaves it open.
bool levelHolds(const ParsedSample& parsed, const SampleLevel& check)
{
    const QList<CryptoLevel>& side = check.side == SampleSide::Bid ? parsed.bids : parsed.asks;
    // QList::at requires a valid index. A row that leaves the count unchecked, or expects more
    // levels than its count, would otherwise read past the end; here it simply fails.
    if (check.index >= side.size())
        return false;
    const CryptoLevel& level = side.at(check.index);
    return (!check.price || depthValuesMatch(level.price, *check.price))
           && (!check.size || depthValuesMatch(level.size, *check.size));
}

// Passes only if all the checks the row asks for pass, and stops at the first that does not. The
// report therefore learns that a row failed, not which of its expectations was missed.
bool expectationHolds(const VenueSample& c, const ParsedSample& parsed)
{
    // The one check that is never skipped. A row for an ignored message expects false here and
    // leaves symbol and counts open, as the ExchangeV1 "book.update" row does.
    if (parsed.accepted != c.accepted)
        return false;
    // The first test asks whether the row names a flag at all, the second reads it. Testing
    // *c.flagAfter alone would read an empty optional.
    if (c.flagAfter && parsed.flag != *c.flagAfter)
        return false;
    if (c.symbol && parsed.symbol != QLatin1String(c.symbol))
        return false;
    // The two sides are judged separately, so a level routed to the wrong side fails even when the
    // total is right. The Gemini row expects 1 and 1 from one "buy" and one "sell".
    if ((c.bids >= 0 && parsed.bids.size() != c.bids) || (c.asks >= 0 && parsed.asks.size() != c.asks))
        return false;
    for (const SampleLevel& check : c.levels) {
        if (!levelHolds(parsed, check))
            return false;
    }
    return true;
}

// Short names keep the level lists in the table readable; kAny marks a price or size that is not
// compared.
constexpr auto kBid = SampleSide::Bid;
constexpr auto kAsk = SampleSide::Ask;
constexpr std::optional<double> kAny = std::nullopt;

const std::vector<VenueSample>& venueSamples()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Fields run label, parser, message, preset flag, accepted, flag afterwards, symbol,
    // bid count, ask count, levels. In the Bitfinex snapshot row, [7254.7,3,3.3] must become a bid
    // of 3.3, and [7254.5,1,-2.1] an ask of 2.1 with the sign removed. A removal still has to
    // yield a level, with size 0: the row for [7254.5,0,1] expects one bid of size 0 at 7254.5.
    static const std::vector<VenueSample> samples = {
        {"Bitget books15 snapshot", VenueParser::Bitget,
         R"({"action":"snapshot","arg":{"instType":"USDT-FUTURES","channel":"books5","instId":"BTCUSDT"},"data":[{"asks":[["27000.5","8.760"],["27001.0","0.400"]],"bids":[["27000.0","2.710"],["26999.5","1.460"]]}]})",
         false, true, {}, "BTCUSDT", 2, 2, {{kBid, 0, 27000, 2.71}, {kAsk, 0, 27000.5, 8.76}}},
        {"ExchangeV1 book snapshot (3-elem levels)", VenueParser::ExchangeV1,
         R"({"result":{"instrument_name":"BTCUSD-PERP","channel":"book","data":[{"asks":[["30082.5","0.1689","1"],["30083.0","0.1288","1"]],"bids":[["30079.0","0.0505","1"],["30077.5","1.0527","2"]]}]}})",
         false, true, {}, "BTCUSD-PERP", 2, 2, {{kBid, 0, 30079, 0.0505}, {kAsk, 1, 30083, 0.1288}}},
        {"Bitstamp order_book snapshot (symbol from channel)", VenueParser::Bitstamp,
         R"({"event":"data","channel":"order_book_btcusd","data":{"bids":[["3284.06","0.16927410"],["3284.05","1.0"]],"asks":[["3289.00","3.16123001"],["3291.99","0.22"]]}})",
         false, true, {}, "BTCUSD", 2, 2, {{kBid, 0, 3284.06, kAny}, {kAsk, 0, 3289, 3.16123001}}},
        {"ExchangeV1 book.update ignored", VenueParser::ExchangeV1, R"({"result":{"channel":"book.update","data":[]}})",
         false, false, {}, nullptr, -1, -1, {}},
        {"Gemini l2_updates (side-routed)", VenueParser::Gemini,
         R"({"type":"l2_updates","symbol":"BTCUSD","changes":[["buy","9122.04","0.00121425"],["sell","9122.07","0.98942292"]]})",
         false, true, {}, "BTCUSD", 1, 1, {{kBid, 0, 9122.04, 0.00121425}, {kAsk, 0, 9122.07, 0.98942292}}},
        {"Coinbase l2_data snapshot (offer=ask)", VenueParser::Coinbase,
         R"({"channel":"l2_data","events":[{"type":"snapshot","product_id":"BTC-USD","updates":[{"side":"bid","price_level":"21921.73","new_quantity":"0.06317902"},{"side":"offer","price_level":"21921.74","new_quantity":"0.041"}]}]})",
         false, true, true, "BTC-USD", 1, 1, {{kBid, 0, 21921.73, 0.06317902}, {kAsk, 0, 21921.74, 0.041}}},
        {"Kraken Futures book_snapshot", VenueParser::KrakenFutures,
         R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","bids":[{"price":34892.5,"qty":6385},{"price":34892,"qty":10924}],"asks":[{"price":34911.5,"qty":20598},{"price":34912,"qty":2300}]})",
         false, true, true, "PF_XBTUSD", 2, 2, {{kBid, 0, 34892.5, 6385}, {kAsk, 0, 34911.5, 20598}}},
        {"Kraken Futures book delta (qty 0 removal)", VenueParser::KrakenFutures,
         R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","price":34981,"qty":0})", true, true, false, nullptr,
         0, 1, {{kAsk, 0, 34981, 0}}},
        {"Kraken Futures book delta (unknown side dropped)", VenueParser::KrakenFutures,
         R"({"feed":"book","product_id":"PF_XBTUSD","side":"","price":34981,"qty":5})", true, true, false, nullptr, 0,
         0, {}},
        {"dYdX v4_orderbook snapshot", VenueParser::Dydx,
         R"({"type":"subscribed","channel":"v4_orderbook","id":"BTC-USD","contents":{"bids":[{"price":"28194","size":"4.764826096"},{"price":"28193","size":"3.115323739"}],"asks":[{"price":"28195","size":"3.219612343"}]}})",
         false, true, true, "BTC-USD", 2, 1, {{kBid, 0, 28194, 4.764826096}, {kAsk, 0, 28195, kAny}}},
        {"dYdX channel_data delta", VenueParser::Dydx,
         R"({"type":"channel_data","id":"BTC-USD","contents":{"bids":[["27773","1.986168516"]]}})", true, true, false,
         nullptr, 1, 0, {{kBid, 0, 27773, 1.986168516}}},
        {"Bitfinex snapshot (sign=side)", VenueParser::BitfinexSnapshot, "[[7254.7,3,3.3],[7254.5,1,-2.1]]", false,
         true, {}, nullptr, 1, 1, {{kBid, 0, 7254.7, 3.3}, {kAsk, 0, 7254.5, 2.1}}},
        {"Bitfinex delta removal ([P,0,1])", VenueParser::BitfinexLevel, "[7254.5,0,1]", false, true, {}, nullptr, 1, 0,
         {{kBid, 0, 7254.5, 0}}},
        {"Gate futures.order_book all (contract sizes)", VenueParser::Gate,
         R"({"channel":"futures.order_book","event":"all","result":{"contract":"BTC_USDT","asks":[{"p":"97.1","s":2245},{"p":"97.2","s":100}],"bids":[{"p":"97.0","s":500},{"p":"96.9","s":300}]}})",
         false, true, true, "BTC_USDT", 2, 2, {{kBid, 0, 97, 500}, {kAsk, 0, 97.1, 2245}}},
        {"MEXC push.depth.full (contract vol)", VenueParser::Mexc,
         R"({"channel":"push.depth.full","data":{"asks":[[6859.5,3251,1]],"bids":[[6858.0,100,1]]},"symbol":"BTC_USDT"})",
         false, true, true, "BTC_USDT", 1, 1, {{kBid, 0, 6858, 100}, {kAsk, 0, 6859.5, 3251}}},
        {"KuCoin level2Depth50 snapshot", VenueParser::Kucoin,
         R"({"topic":"/contractMarket/level2Depth5:XBTUSDTM","type":"message","subject":"level2","data":{"bids":[["89720.9",513],["89720.8",12]],"asks":[["89721",906],["89721.1",203]]}})",
         false, true, {}, "XBTUSDTM", 2, 2, {{kBid, 0, 89720.9, 513}, {kAsk, 0, 89721, 906}}},
        {"HTX depth.step0 snapshot", VenueParser::Htx,
         R"({"ch":"market.BTC-USDT.depth.step0","tick":{"bids":[[13071.9,38],[13068,5]],"asks":[[13081.9,197],[13099.7,371]]}})",
         false, true, {}, "BTC-USDT", 2, 2, {{kBid, 0, 13071.9, 38}, {kAsk, 0, 13081.9, 197}}},
        {"Backpack depthUpdate", VenueParser::Backpack,
         R"({"e":"depthUpdate","E":1694687965941,"s":"BTC_USDC_PERP","a":[["18.70","0.000"]],"b":[["18.67","0.832"],["18.68","0.000"]]})",
         false, true, {}, "BTC_USDC_PERP", 2, 1, {{kBid, 0, 18.67, 0.832}, {kAsk, 0, 18.7, 0}}},
        {"WOO orderbookupdate", VenueParser::Woox,
         R"({"topic":"orderbookupdate@PERP_BTC_USDT@50","ts":1618826337580,"data":{"s":"PERP_BTC_USDT","asks":[["56749.15","3.92864"],["56749.8","0"]],"bids":[["56745.2","1.03895025"]]}})",
         false, true, {}, "PERP_BTC_USDT", 1, 2, {{kAsk, 0, 56749.15, 3.92864}, {kBid, 0, 56745.2, kAny}}},
        {"BitMEX orderBook10 snapshot", VenueParser::Bitmex,
         R"({"table":"orderBook10","action":"partial","data":[{"symbol":"XBTUSDT","bids":[[45000.5,100],[45000.0,250]],"asks":[[45001.0,200],[45001.5,300]]}]})",
         false, true, {}, "XBTUSDT", 2, 2, {{kBid, 0, 45000.5, 100}, {kAsk, 0, 45001, 200}}},
    };
    return samples;
}

} // namespace

// The tolerance is absolute, the same for a price of 89720.9 as for a size of 0.1689. It absorbs
// the rounding of decimal text to double. A NaN on either side makes the comparison false, so it
// never matches.
bool depthValuesMatch(double actual, double expected)
{
    return std::fabs(actual - expected) <= 1e-6;
}

// Returns true only when no row failed. The samples are built in, so it needs no network and can
// be run repeatedly with the same result.
bool runCryptoDepthVenueSelfTest(QString* report)
{
    SelfTestTally tally;
    // The label goes into the tally with the outcome, so it should tell the rows apart; two rows
    // with the same label could not be distinguished by name.
    for (const VenueSample& c : venueSamples())
        tally.record(expectationHolds(c, parseSample(c)), QString::fromUtf8(c.label));
    // Both numbers go into one arg call, which fills %1 and %2 in a single pass. The tally's own
    // lines are appended afterwards, so a percent sign in a label is not taken for a placeholder.
    const QString text = QStringLiteral("CryptoDepthSession depth self-test: %1 passed, %2 failed\n")
                             .arg(QString::number(tally.passed), QString::number(tally.failed))
                         + tally.lines;
    // The report is optional: a caller that passes null still gets the verdict. Otherwise the text
    // replaces what the string held, on success as well as on failure.
    if (report)
        *report = text;
    return tally.failed == 0;
}

} // namespace veltrane
