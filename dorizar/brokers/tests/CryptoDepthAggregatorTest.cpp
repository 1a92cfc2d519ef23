/*
 * Checks how one coin is spelled for each venue, how a venue's book is matched to a chart view,
 * and how several books are merged into one depth JSON. The functions are called straight on the
 * class with literal inputs, so no test depends on another or on a connection. Venues are mostly
 * addressed by number, which ties the tables here to the order of the venue enum. The last tests
 * run the two built-in self-tests and pin their report text, so adding or renaming a self-test
 * case means changing the counts and lines here too.
 */
#include "brokers/CryptoDepthAggregator.h"
#include "brokers/CryptoDepthVenueSelfTest.h"
#include "marketdata/Symbols.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace veltrane::aggregator_test {
namespace {

using Agg = CryptoDepthAggregator;
// NaN is unequal even to itself, so it serves here as an input and not as an expected result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CryptoDepthAggregator, VenueSymbolsOfOneCoin)
{
    // Indexed by the venue's number, so the order must follow the enum. If the venue count grows
    // without a new entry here, the missing pointer is null and reads as an empty string, and the
    // comparison below fails for that venue.
    const char* const btc[kCryptoDepthVenueCount] = {
        "BTCUSDT",     "BTCUSDT",  "BTC-USDT-SWAP", "BTC/USD",      "BTC",           "BTC-PERPETUAL", "BTCUSDT",
        "BTCUSD-PERP", "BTCUSD",   "BTCUSD",        "BTC-USD",      "PF_XBTUSD",     "BTC-USD",       "tBTCF0:USTF0",
        "BTC_USDT",    "BTC_USDT", "XBTUSDTM",      "BTC-USDT",     "BTC_USDC_PERP", "PERP_BTC_USDT", "XBTUSDT",
    };
    // The blanks and lower case of " btc " show that input is trimmed and upper-cased before it is
    // spelled.
    for (int venue = 0; venue < kCryptoDepthVenueCount; ++venue)
        EXPECT_EQ(Agg::venueSymbol(CryptoDepthVenue(venue), QStringLiteral(" btc ")), QLatin1String(btc[venue]))
            << "venue " << venue;

    struct Case {
        int venue;
        const char* symbol;
        const char* expected;
    };
    // The table above ends at 20, so 21 is past the last venue and yields the bare coin. XBT
    // replaces BTC for bitcoin alone: on venue 20 "btc" gives XBTUSDT but "ETH" gives ETHUSDT.
    // Input may itself be a pair or another venue's spelling, as "XBTUSD" on venue 11 shows.
    const std::vector<Case> cases = {
        {4, "ETH-PERPETUAL", "ETH"}, {21, "ETHUSDT", "ETH"},       {20, "btc", "XBTUSDT"},
        {20, "ETH", "ETHUSDT"},      {11, "XBTUSD", "PF_XBTUSD"},  {16, "eth/usdt", "ETHUSDTM"},
        {2, "btc-perp", "BTC-USDT-SWAP"}, {13, "ETHUSD", "tETHF0:USTF0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Agg::venueSymbol(CryptoDepthVenue(c.venue), QLatin1String(c.symbol)), QLatin1String(c.expected))
            << c.venue << " " << c.symbol;
    // The bound is inclusive, so a number past the last venue must also give an empty symbol for
    // blank input.
    for (int venue = 0; venue <= kCryptoDepthVenueCount; ++venue) {
        EXPECT_TRUE(Agg::venueSymbol(CryptoDepthVenue(venue), QString()).isEmpty());
        EXPECT_TRUE(Agg::venueSymbol(CryptoDepthVenue(venue), QStringLiteral("   ")).isEmpty());
    }
}

TEST(CryptoDepthAggregator, EveryVenueSpellingOfACoinReadsBackAsThatCoin)
{
    // A round trip: the coin is spelled for the venue, then read back through the pair symbol.
    // PF_XBTUSD must come back as BTC, and tBTCF0:USTF0 must lose both its prefix and its
    // suffixes.
    for (int venue = 0; venue < kCryptoDepthVenueCount; ++venue) {
        for (const char* coin : {"BTC", "ETH", "SOL"}) {
            const QString spelling = Agg::venueSymbol(CryptoDepthVenue(venue), QLatin1String(coin));
            EXPECT_EQ(cryptoBaseAsset(cryptoPairSymbol(spelling)), QLatin1String(coin))
                << "venue " << venue << ": " << spelling.toStdString();
        }
    }
}

// A venue's books on views of bitcoin: the venue's own spelling of the coin lands on the
// terminal's perpetual and on a view of its pair in any spelling; the same coin in another
// quote from the same venue, or another coin, keeps its own symbol and so stays off.
TEST(CryptoDepthAggregator, AVenuesBookLandsOnTheViewsOfItsPairAndItsOwnSpellingOnThePerpetual)
{
    for (int index = 0; index < kCryptoDepthVenueCount; ++index) {
        const auto venue = CryptoDepthVenue(index);
        const QString book = Agg::venueSymbol(venue, QStringLiteral("BTC"));
        SCOPED_TRACE(book.toStdString());
        const QString pair = cryptoPairKey(book);
        // Must differ from the book's own quote, or the stay-off checks below would test a match.
        // A pair ending in -USD gets BTC/USDT, any other gets BTC/USD.
        const QString otherQuote = pair.endsWith(QLatin1String("-USD")) ? QStringLiteral("BTC/USDT") : QStringLiteral("BTC/USD");
        // On a match the view's symbol comes back exactly as passed in, so "btc" stays lower case;
        // on a miss the book's symbol comes back.
        EXPECT_EQ(Agg::viewSymbolForBook(venue, QStringLiteral("BTC-PERP"), book), QStringLiteral("BTC-PERP"));
        EXPECT_EQ(Agg::viewSymbolForBook(venue, QStringLiteral("btc"), book), QStringLiteral("btc")) << "a bare base";
        EXPECT_EQ(Agg::viewSymbolForBook(venue, pair, book), pair);
        EXPECT_EQ(Agg::viewSymbolForBook(venue, otherQuote, book), book);
        EXPECT_EQ(Agg::viewSymbolForBook(venue, QStringLiteral("ETH-PERP"), book), book);
        EXPECT_EQ(Agg::viewSymbolForBook(venue, QStringLiteral("ES"), book), book);
        EXPECT_EQ(Agg::viewSymbolForBook(venue, QString(), book), book);
        // A key ending in -PERP names no quote currency, so there is no other quote to keep off
        // the perpetual.
        if (!pair.endsWith(QLatin1String("-PERP"))) {
            EXPECT_EQ(Agg::viewSymbolForBook(venue, QStringLiteral("BTC-PERP"), otherQuote), otherQuote)
                << "the venue's book of another quote stays off the perpetual";
            EXPECT_EQ(Agg::viewSymbolForBook(venue, QStringLiteral("BTC-PERP"), QStringLiteral("BTC-EUR")),
                      QStringLiteral("BTC-EUR"));
        }
    }
}

// QJsonObject keeps its keys sorted, so "asks" precedes "bids" and "price" precedes "size" in the
// expected strings, whatever order they were inserted in.
QString compact(const QJsonObject& depth) { return QString::fromUtf8(QJsonDocument(depth).toJson(QJsonDocument::Compact)); }

TEST(CryptoDepthAggregator, MergeBucketsSumsAndSorts)
{
    struct Case {
        const char* label;
        QList<VenueDepth> books;
        double bucket;
        const char* expected;
    };
    // With bucket 1 the bids 100 and 100.2 both floor to 100 and sum to 2 + 5 = 7, while 99.4
    // floors to 99. The ask 101.6 is raised to 102 and so stays apart from 101.
    const QList<VenueDepth> two = {
        {CryptoDepthVenue::Binance, {{100, 2}, {99.4, 3}}, {{101, 4}}},
        {CryptoDepthVenue::Bybit, {{100.2, 5}, {98, 1}}, {{101.6, 6}}},
    };
    // Bids round down and asks round up, so 99.99 and 100.01 become 99 and 101; rounding to the
    // nearest would put both at 100. A level needs a finite price and a finite size above zero to
    // count.
    const std::vector<Case> cases = {
        {"bucket 1: floor bids, ceil asks", two, 1.0,
         R"({"asks":[{"price":101,"size":4},{"price":102,"size":6}],"bids":[{"price":100,"size":7},{"price":99,"size":3},{"price":98,"size":1}]})"},
        {"bucket 0 keeps exact prices", two, 0.0,
         R"({"asks":[{"price":101,"size":4},{"price":101.6,"size":6}],"bids":[{"price":100.2,"size":5},{"price":100,"size":2},{"price":99.4,"size":3},{"price":98,"size":1}]})"},
        {"negative bucket keeps exact prices", {{CryptoDepthVenue::Gate, {{100.2, 1}, {100, 1}}, {}}}, -1.0,
         R"({"asks":[],"bids":[{"price":100.2,"size":1},{"price":100,"size":1}]})"},
        {"non-finite bucket keeps exact prices", {{CryptoDepthVenue::Gate, {{100.2, 1}}, {}}}, kNaN,
         R"({"asks":[],"bids":[{"price":100.2,"size":1}]})"},
        {"bucketing never crosses the book", {{CryptoDepthVenue::Gate, {{99.99, 1}}, {{100.01, 1}}}}, 1.0,
         R"({"asks":[{"price":101,"size":1}],"bids":[{"price":99,"size":1}]})"},
        {"empty list", {}, 1.0, R"({"asks":[],"bids":[]})"},
        {"zero, negative and non-finite levels are skipped",
         {{CryptoDepthVenue::Gate, {{100, 0}, {99, -1}, {kNaN, 1}, {98, kInf}, {kInf, 2}}, {{101, kNaN}}}}, 1.0,
         R"({"asks":[],"bids":[]})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compact(Agg::mergeDepth(c.books, c.bucket)), QLatin1String(c.expected)) << c.label;
}

TEST(CryptoDepthAggregator, MergeKeepsTheFortyBestBucketsASide)
{
    // Whole prices are multiples of the 0.5 bucket, so the 100 levels stay 100 separate buckets
    // and the cap alone cuts them: bids 1000 down to 961, asks 2000 up to 2039.
    VenueDepth book{CryptoDepthVenue::Okx, {}, {}};
    for (int i = 0; i < 100; ++i) {
        book.bids.append({1000.0 - i, 1});
        book.asks.append({2000.0 + i, 1});
    }
    const QJsonObject merged = Agg::mergeDepth({book}, 0.5);
    const QJsonArray bids = merged.value("bids").toArray();
    const QJsonArray asks = merged.value("asks").toArray();
    // These stop the test on a wrong size, since first() and last() below need a filled array.
    ASSERT_EQ(bids.size(), 40);
    ASSERT_EQ(asks.size(), 40);
    EXPECT_EQ(bids.first().toObject().value("price").toDouble(), 1000.0);
    EXPECT_EQ(bids.last().toObject().value("price").toDouble(), 961.0);
    EXPECT_EQ(asks.first().toObject().value("price").toDouble(), 2000.0);
    EXPECT_EQ(asks.last().toObject().value("price").toDouble(), 2039.0);
}

TEST(CryptoDepthAggregator, AutoBucketAndSummableVenues)
{
    // The positive finite cases fit a power of ten four places below the leading digit: 43000
    // gives 1, 2300 gives 0.1, 1.5 gives 0.0001. Zero, negative and non-finite prices fall back to
    // 0.01.
    const std::vector<std::pair<double, double>> buckets = {
        {43000, 1}, {2300, 0.1}, {150, 0.01}, {99999, 1}, {1.5, 0.0001}, {0, 0.01}, {-5, 0.01}, {kNaN, 0.01}, {kInf, 0.01},
    };
    for (const auto& [price, bucket] : buckets)
        EXPECT_TRUE(aggregatorValuesMatch(Agg::autoBucket(price), bucket)) << price << " -> " << Agg::autoBucket(price);
    // Deribit is the one venue whose sizes may not be added to the others.
    for (int venue = 0; venue < kCryptoDepthVenueCount; ++venue)
        EXPECT_EQ(Agg::isSummableVenue(CryptoDepthVenue(venue)), venue != int(CryptoDepthVenue::Deribit)) << venue;
}

TEST(CryptoDepthAggregator, SelfTestPassesAndReportsEachCase)
{
    QString report;
    EXPECT_TRUE(runCryptoAggregatorSelfTest(&report));
    EXPECT_TRUE(report.startsWith("CryptoDepthAggregator self-test: 14 passed, 0 failed\n  ok   Binance BTC -> BTCUSDT\n"))
        << report.toStdString();
    // The summary line comes first, so every case line follows a newline and is counted.
    EXPECT_EQ(report.count(QLatin1String("\n  ok   ")), 14);
    EXPECT_TRUE(runCryptoAggregatorSelfTest()) << "the report is optional";
}

TEST(CryptoDepthVenueSelfTest, PassesTwentyCasesInOrder)
{
    QString report;
    EXPECT_TRUE(runCryptoDepthVenueSelfTest(&report));
    // Dropping empty parts keeps a trailing newline from counting as a line. That leaves the
    // summary at index 0 and case n at index n, 21 lines in all.
    const QStringList lines = report.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 21) << report.toStdString();
    EXPECT_EQ(lines.first(), "CryptoDepthSession depth self-test: 20 passed, 0 failed");
    EXPECT_EQ(lines.at(1), "  ok   Bitget books15 snapshot");
    EXPECT_EQ(lines.at(8), "  ok   Kraken Futures book delta (qty 0 removal)");
    EXPECT_EQ(lines.last(), "  ok   BitMEX orderBook10 snapshot");
}

TEST(CryptoDepthVenueSelfTest, ValuesMatchWithinAMillionth)
{
    // The gaps are 0.0000005 and 0.0000021. The limit does not scale with the value: 0.0000021 is
    // under a millionth of 2.71, yet it must not match.
    EXPECT_TRUE(depthValuesMatch(2.7100005, 2.71));
    EXPECT_FALSE(depthValuesMatch(2.7100021, 2.71));
    EXPECT_FALSE(depthValuesMatch(kNaN, 2.71));
}

} // namespace
} // namespace veltrane::aggregator_test
