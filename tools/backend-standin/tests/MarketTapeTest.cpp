#include "Instrument.h"
#include "MarketTape.h"
#include "PriceWalk.h"
#include "TapeRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace veltrane::standin {
namespace {

constexpr uint32_t kSeed = 20240817;
constexpr int64_t kStartUs = 1'719'705'600'000'000;  // 2024-06-30 00:00 UTC
// Thursday 2024-06-27, 16:55 in New York: the futures' session has run since 18:00 the evening before.
constexpr int64_t kInSessionUs = 1'719'521'700'000'000;

// Moves the tape on a second at a time until it has enough prints, then copies the earliest. One
// step can bring several prints, so the tape may end up past count. This works only while
// recentPrints() still holds the tape's first print.
std::vector<Print> firstPrints(MarketTape& tape, size_t count)
{
    int64_t nowUs = tape.startUs();
    while (tape.printCount() < int64_t(count))
        tape.advanceTo(nowUs += 1'000'000);
    const auto& recent = tape.recentPrints();
    return std::vector<Print>(recent.begin(), recent.begin() + qsizetype(count));
}

// Leaves the times out, because the tapes compared start an hour apart. Lists of different lengths
// count as different.
bool samePrints(const std::vector<Print>& a, const std::vector<Print>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Print& x, const Print& y) {
        return x.row == y.row && x.size == y.size && x.buy == y.buy;
    });
}

TEST(MarketTapeTest, SameSeedGivesTheSamePrintsWhateverTheStartTime)
{
    MarketTape early(instrumentFor(QStringLiteral("ES")), kSeed, 4.0, kStartUs);
    MarketTape late(instrumentFor(QStringLiteral("ES")), kSeed, 4.0, kStartUs + 3'600'000'000);
    MarketTape otherSeed(instrumentFor(QStringLiteral("ES")), kSeed + 1, 4.0, kStartUs);

    const std::vector<Print> expected = firstPrints(early, 1000);
    EXPECT_TRUE(samePrints(expected, firstPrints(late, 1000)));
    // Guards against a tape that ignores its seed, which would pass the check above.
    EXPECT_FALSE(samePrints(expected, firstPrints(otherSeed, 1000)));
    EXPECT_EQ(expected.front().row, early.instrument().rowOfPrice(5300.0)) << "the tape opens at the base price";
}

TEST(MarketTapeTest, AliasesTradeOnTheirRootTape)
{
    struct Case {
        const char* symbol;
        const char* key;
    };
    // Contract months and quote suffixes lead back to the root, in either letter case: CLF26 to
    // CL, btcusdt to BTC-USD. METAZ5 ends like a contract month but must keep its whole name as
    // key.
    const Case cases[] = {{"ES", "ES"},       {"ESZ5", "ES"},          {"fdaxz4", "FDAX"}, {"CLF26", "CL"},
                          {"6EH5", "6E"},     {"BTC-PERP", "BTC-USD"}, {"btcusdt", "BTC-USD"},
                          {"ETH-USD", "ETH-USD"}, {"AAPL", "AAPL"},    {"METAZ5", "METAZ5"}};
    for (const Case& c : cases)
        EXPECT_EQ(instrumentFor(QString::fromLatin1(c.symbol)).key, QString::fromLatin1(c.key)) << c.symbol;
}

TEST(MarketTapeTest, UnknownSymbolsGetAStableStockLikePrice)
{
    const Instrument first = instrumentFor(QStringLiteral("ZZTOP"));
    // The price must come from the name alone, whatever its case, so that an unlisted symbol costs
    // the same each time it is asked for.
    EXPECT_EQ(first.basePrice, instrumentFor(QStringLiteral("zztop")).basePrice);
    EXPECT_GE(first.basePrice, 20.0);
    EXPECT_LT(first.basePrice, 500.0);
    EXPECT_EQ(first.tick, 0.01);
}

TEST(MarketTapeTest, GridPricesAreTheNearestDoubles)
{
    // The comparison is exact on purpose. Row 21601 at a step of 0.00005 is 1.08005, and it must
    // be the very double that the literal gives, with no error left in the last bits.
    EXPECT_EQ(instrumentFor(QStringLiteral("6E")).priceOfRow(21601), 1.08005);
    EXPECT_EQ(instrumentFor(QStringLiteral("6B")).priceOfRow(12701), 1.2701);
    EXPECT_EQ(instrumentFor(QStringLiteral("CL")).priceOfRow(7123), 71.23);
}

// Every instrument of the table, at a fast rate: prints on the grid near the base, books never crossed.
TEST(MarketTapeTest, BooksFollowThePrintsAndNeverCross)
{
    for (const Instrument& instrument : listedInstruments()) {
        MarketTape tape(instrument, kSeed, 50.0, kStartUs);
        int64_t nowUs = kStartUs;
        for (int step = 0; step < 400; ++step) {
            tape.advanceTo(nowUs += 1'000'000);
            const Print& last = tape.lastPrint();
            const Book book = tape.nextBook();
            // Must stop the test on a short book, since the checks below read its front and back.
            ASSERT_EQ(book.bids.size(), size_t(kBookDepth)) << instrument.key.toStdString();
            ASSERT_EQ(book.asks.size(), size_t(kBookDepth));
            EXPECT_LT(book.bids.front().row, book.asks.front().row);
            // A buy trades at the best ask and a sell at the best bid, so the book has to be drawn
            // around the latest print.
            EXPECT_EQ(last.buy ? book.asks.front().row : book.bids.front().row, last.row);
            // The bids fill neighbouring rows without a gap: a depth of 10 with its best bid on
            // row 100 would end on row 91.
            EXPECT_EQ(book.bids.back().row, book.bids.front().row - (kBookDepth - 1));
            // The sequence starts at 1 and rises by one with each call of nextBook(), which is why
            // the loop takes exactly one book a step.
            EXPECT_EQ(book.seq, step + 1);
        }
        const double last = instrument.priceOfRow(tape.lastPrint().row);
        EXPECT_NEAR(last, instrument.basePrice, instrument.basePrice * 0.2) << instrument.key.toStdString();
    }
}

TEST(MarketTapeTest, WalkRunsBackFromTheTapesFirstPrice)
{
    const Instrument es = instrumentFor(QStringLiteral("ES"));
    const int64_t anchorS = kInSessionUs / 1'000'000;
    // The anchor has to lie late in a session: 250 bars of 300 seconds reach back 20 hours and 50
    // minutes, to 20:05 the evening before, still after the 18:00 open. A break inside the window
    // would upset the even spacing checked below.
    const PriceWalk walk(es, kSeed, 300, anchorS, 21200);

    // 250 five-minute bars of the one session.
    const std::vector<Bar> bars = walk.bars(anchorS - 300 * 250, anchorS);
    ASSERT_EQ(bars.size(), 250u);
    // A bar's time is its start and the window's end is exclusive, so the last bar starts one
    // interval before the anchor and closes on the row the walk was given.
    EXPECT_EQ(bars.back().timeS, anchorS - 300);
    EXPECT_EQ(bars.back().close, 21200);
    for (size_t i = 1; i < bars.size(); ++i) {
        EXPECT_EQ(bars[i].timeS - bars[i - 1].timeS, 300);
        EXPECT_EQ(bars[i].open, bars[i - 1].close);
        EXPECT_LE(bars[i].low, std::min(bars[i].open, bars[i].close));
        EXPECT_GE(bars[i].high, std::max(bars[i].open, bars[i].close));
    }
    // A shorter window is a slice of the same walk.
    const std::vector<Bar> slice = walk.bars(anchorS - 300 * 10, anchorS - 300 * 5);
    ASSERT_EQ(slice.size(), 5u);
    // The slice starts ten bars before the anchor, and 250 - 10 = 240.
    EXPECT_EQ(slice.front().timeS, bars[240].timeS);
    EXPECT_EQ(slice.front().open, bars[240].open);
}

// Expands bars of the walk into single prints and checks that they add up to the same bar again:
// open, close, low, high and volume. Charts built from bars and from prints then agree.
TEST(MarketTapeTest, MinutePrintsTraceTheBar)
{
    const Instrument nq = instrumentFor(QStringLiteral("NQ"));
    const int64_t anchorS = kStartUs / 1'000'000;
    const PriceWalk walk(nq, kSeed, 60, anchorS, nq.rowOfPrice(18500.0));
    for (const Bar& minute : walk.bars(anchorS - 60 * 30, anchorS)) {
        const std::vector<Print> prints = minutePrints(nq, kSeed, minute);
        ASSERT_GE(prints.size(), 12u);
        EXPECT_EQ(prints.front().row, minute.open);
        EXPECT_EQ(prints.back().row, minute.close);
        const auto [low, high] = std::minmax_element(prints.begin(), prints.end(),
                                                     [](const Print& a, const Print& b) { return a.row < b.row; });
        EXPECT_EQ(low->row, minute.low);
        EXPECT_EQ(high->row, minute.high);
        const int64_t volume = std::accumulate(prints.begin(), prints.end(), int64_t(0),
                                               [](int64_t sum, const Print& p) { return sum + p.size; });
        EXPECT_EQ(double(volume), minute.volume);
        for (size_t i = 0; i < prints.size(); ++i) {
            // A print belongs to the minute from its first microsecond up to, but not including,
            // the next minute. Prints may share a time but must not run backwards.
            EXPECT_GE(prints[i].timeUs, minute.timeS * 1'000'000);
            EXPECT_LT(prints[i].timeUs, (minute.timeS + 60) * 1'000'000);
            if (i > 0) {
                EXPECT_GE(prints[i].timeUs, prints[i - 1].timeUs);
            }
        }
    }
}

TEST(MarketTapeTest, PrintWindowsJoinTheWalkAndTheTape)
{
    // The tape starts 30 seconds after kInSessionUs and runs to 300, while the window asked for
    // spans 120 seconds either side. Its first 150 seconds therefore come from the walk and the
    // last 90 from the tape, and it ends before the clock, so nothing is clamped.
    MarketTape tape(instrumentFor(QStringLiteral("ES")), kSeed, 20.0, kInSessionUs + 30'000'000);
    tape.advanceTo(kInSessionUs + 300'000'000);
    bool truncated = false;
    bool clamped = false;
    const std::vector<Print> prints =
        tape.prints(kInSessionUs - 120'000'000, kInSessionUs + 120'000'000, 100'000, &truncated, &clamped);
    EXPECT_FALSE(truncated);
    EXPECT_FALSE(clamped);
    const auto firstLive = std::find_if(prints.begin(), prints.end(),
                                        [&](const Print& p) { return p.timeUs >= tape.startUs(); });
    // Prints are needed on both sides of the join: std::prev() below needs one before firstLive,
    // and reading firstLive needs it to exist.
    ASSERT_NE(firstLive, prints.begin());
    ASSERT_NE(firstLive, prints.end());
    EXPECT_EQ(firstLive->row, tape.startRow());
    EXPECT_EQ(std::prev(firstLive)->row, tape.startRow()) << "the walk's last minute closes where the tape opens";
    EXPECT_TRUE(std::is_sorted(prints.begin(), prints.end(),
                               [](const Print& a, const Print& b) { return a.timeUs < b.timeUs; }));

    // Asks for an hour when the tape has run only five minutes past the window's start, and for at
    // most 10 prints, so both flags must turn from false to true.
    tape.prints(kInSessionUs, kInSessionUs + 3'600'000'000, 10, &truncated, &clamped);
    EXPECT_TRUE(truncated);
    EXPECT_TRUE(clamped) << "the window reaches past the clock";
}

HttpRequest requestFor(const char* target)
{
    HttpRequest request;
    request.method = "GET";
    request.target = target;
    return request;
}

// Takes the generator by value, so the caller's own is not advanced. Eight draws serve as a
// fingerprint for comparing two generators.
std::vector<double> firstDraws(TapeRandom random)
{
    std::vector<double> draws;
    for (int i = 0; i < 8; ++i)
        draws.push_back(random.normal());
    return draws;
}

TEST(MarketTapeTest, ARequestsGeneratorFollowsItsPathQueryAndSeedButNotTheQueryOrder)
{
    // An answer about a symbol reads it before it draws.
    const auto readingSymbol = [](const char* target) {
        HttpRequest request = requestFor(target);
        // The value is dropped because the read itself counts: it is what brings symbol into the
        // key, as the short-interest request below shows by never reading its own.
        request.queryItem(QStringLiteral("symbol"));
        return request;
    };
    const HttpRequest asked = readingSymbol("/api/panels/peer-comparison?symbol=AAPL&limit=10");
    const HttpRequest reordered = readingSymbol("/api/panels/peer-comparison?limit=10&symbol=AAPL");
    // The count asked for names no subject: it is left out of the key.
    EXPECT_EQ(requestKey(asked), QStringLiteral("/api/panels/peer-comparison?symbol=AAPL"));
    EXPECT_EQ(requestKey(readingSymbol("/api/panels/peer-comparison?symbol=AAPL&limit=20&unread=1")), requestKey(asked));
    // Nor does a symbol a market-wide answer never reads.
    EXPECT_EQ(requestKey(requestFor("/api/panels/short-interest?symbol=AAPL")), QStringLiteral("/api/panels/short-interest"));
    EXPECT_EQ(requestKey(reordered), requestKey(asked));
    EXPECT_EQ(requestKey(requestFor("/api/news")), QStringLiteral("/api/news"));
    // The key holds the decoded text, so %20 turns into a space.
    EXPECT_EQ(requestKey(requestFor("/api/x?q=a%20b")), QStringLiteral("/api/x?q=a b"));

    // The same seed and key must repeat these draws. Another symbol, another seed or a third
    // argument of 1 must each change them, so one request can have more than one stream.
    const auto draws = firstDraws(requestRandom(20240817, asked));
    EXPECT_EQ(firstDraws(requestRandom(20240817, reordered)), draws);
    EXPECT_NE(firstDraws(requestRandom(20240817, readingSymbol("/api/panels/peer-comparison?symbol=MSFT&limit=10"))), draws);
    EXPECT_NE(firstDraws(requestRandom(7, asked)), draws);
    EXPECT_NE(firstDraws(requestRandom(20240817, asked, 1)), draws);
}

}  // namespace
}  // namespace veltrane::standin
