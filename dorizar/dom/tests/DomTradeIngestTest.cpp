// Trade ingest: which prints are taken and what each one adds to the ladder's memories.
#include "DomTestSupport.h"
#include "marketdata/InstrumentCatalogue.h"
#include "TestNumbers.h"

#include <cmath>
#include <limits>

namespace veltrane::testing_support {
namespace {

// Feeds single prints into a ladder window and reads back what they left in its print memories,
// footprint bars, volume buckets and flow detector. A print must first pass the symbol, price,
// size and source checks; one that is taken then updates the tape, the session figures, the flow
// of its price row and the bar of its minute together. Time comes from the fixture's pinned clock,
// so age limits are tested to the millisecond by moving it or by giving a print an explicit time.
// Cases that need a clean start build their own window, because these memories add up from print
// to print.
class DomTradeIngestTest : public DomFixture {};

TEST_F(DomTradeIngestTest, UnreadableOrForeignPrintsAreIgnored)
{
    struct Case {
        const char* name;
        QString symbol;
        double price;
        double size;
        bool taken;
    };
    const Case cases[] = {
        {"plain", "ES", 4500.0, 2, true},
        {"dated contract", "ESZ5", 4500.0, 2, true},
        {"no symbol", "", 4500.0, 2, true},
        {"foreign symbol", "NQ", 4500.0, 2, false},
        {"NaN price", "ES", kNaN, 2, false},
        {"infinite price", "ES", kInf, 2, false},
        {"zero price", "ES", 0.0, 2, false},
        {"negative price", "ES", -4500.0, 2, false},
        {"zero size", "ES", 4500.0, 0, false},
        {"negative size", "ES", 4500.0, -2, false},
        {"NaN size", "ES", 4500.0, kNaN, false},
        {"infinite size", "ES", 4500.0, kInf, false},
    };
    for (const Case& c : cases) {
        auto window = makeWindow();
        window->ingestTrade(c.symbol, c.price, c.size, true);
        EXPECT_EQ(window->parts().prints.tape().size(), c.taken ? 1u : 0u) << c.name;
        // With one print in a fresh window, both the last price and the VWAP equal that print's
        // price; a refused print leaves both at 0.
        EXPECT_EQ(window->parts().prints.lastTradePrice(), c.taken ? c.price : 0.0) << c.name;
        EXPECT_EQ(window->parts().prints.sessionVwap(), c.taken ? c.price : 0.0) << c.name;
        EXPECT_EQ(window->parts().prints.sessionProfile().size(), c.taken ? 1 : 0) << c.name;
    }
}

TEST_F(DomTradeIngestTest, RelayPrintsWaitFiveSecondsAfterABrokerPrint)
{
    struct Case {
        const char* name;
        int64_t afterMs;
        bool taken;
    };
    // The limit is inclusive on the taking side: at 4999 ms the second print is dropped and the
    // tape stays at one, at 5000 ms it is taken.
    const Case cases[] = {{"4999 ms", 4999, false}, {"5000 ms", 5000, true}};
    for (const Case& c : cases) {
        // The clock goes back first, since the case before left it moved on.
        setNow(kDomNowMs);
        auto window = makeWindow();
        // The last argument marks this print as the broker's. The later print omits it and so has
        // to wait.
        window->ingestTrade(kEs, 4500.0, 1, true, true);
        setNow(kDomNowMs + c.afterMs);
        window->ingestTrade(kEs, 4501.0, 1, false);
        EXPECT_EQ(window->parts().prints.tape().size(), c.taken ? 2u : 1u) << c.name;
        EXPECT_EQ(window->parts().prints.lastTradePrice(), c.taken ? 4501.0 : 4500.0) << c.name;
    }
}

TEST_F(DomTradeIngestTest, TradeTimeIsTheGivenTimeElseNow)
{
    struct Case {
        const char* name;
        qint64 mtfTimeMs;
        int64_t expected;
    };
    // Both -1 and 0 count as no time given, so the print is stamped with the current clock.
    const Case cases[] = {
        {"no time", -1, kDomNowMs},
        {"zero", 0, kDomNowMs},
        {"given", kDomNowMs - 90'000, kDomNowMs - 90'000},
    };
    for (const Case& c : cases) {
        auto window = makeWindow();
        window->ingestTradeAtTime(kEs, 4500.0, 3, false, c.mtfTimeMs);
        ASSERT_EQ(window->parts().prints.tape().size(), 1u) << c.name;
        EXPECT_EQ(window->parts().prints.tape().back().timeMs, c.expected) << c.name;
        EXPECT_EQ(window->footprintBars().back().timeKey, c.expected / 60000) << c.name;
        // The last-trade time is when the print arrived, not the time it carries: a print dated 90
        // s back still reads as now here, while its tape entry and bar use the older time.
        EXPECT_EQ(window->parts().prints.lastTradeMs(), kDomNowMs) << c.name;
    }
}

TEST_F(DomTradeIngestTest, OneFootprintBarPerMinuteKeepingFortyFive)
{
    auto window = makeWindow();
    // Starting 50 minutes back keeps even the last minute used, firstMinute + 45, five minutes in
    // the past.
    const int64_t firstMinute = kDomNowMs / 60000 - 50;
    window->ingestTradeAtTime(kEs, 4500.0, 1, true, firstMinute * 60000);
    window->ingestTradeAtTime(kEs, 4500.0, 1, true, firstMinute * 60000 + 59'999);
    window->ingestTradeAtTime(kEs, 4500.0, 1, true, (firstMinute + 1) * 60000);
    ASSERT_EQ(window->footprintBars().size(), 2u);
    // The prints at 0 and 59,999 ms share the first bar, so its level 18000 (4500.0 / 0.25) holds
    // 2 bought; the print at the next full minute opens the second bar.
    EXPECT_EQ(window->footprintBars().front().levels.value(std::llround(4500.0 / 0.25)).buy, 2.0);

    // Minutes 2 to 44 add 43 bars to the two already there, which fills the limit of 45 without
    // dropping any.
    for (int m = 2; m < 45; ++m)
        window->ingestTradeAtTime(kEs, 4500.0, 1, true, (firstMinute + m) * 60000);
    ASSERT_EQ(window->footprintBars().size(), 45u);
    EXPECT_EQ(window->footprintBars().front().timeKey, firstMinute);

    // The 46th minute pushes out the oldest bar, so the front moves on by one minute.
    window->ingestTradeAtTime(kEs, 4500.0, 1, true, (firstMinute + 45) * 60000);
    ASSERT_EQ(window->footprintBars().size(), 45u);
    EXPECT_EQ(window->retainedMinuteCount(), window->footprintRetention());
    EXPECT_EQ(window->footprintBars().front().timeKey, firstMinute + 1);
}

TEST_F(DomTradeIngestTest, PointOfControlMovesOnlyOnAStrictlyLargerLevel)
{
    auto window = makeWindow();
    window->ingestTrade(kEs, 4500.0, 5, true);
    window->ingestTrade(kEs, 4499.0, 3, false);
    // This brings 4499.0 to 3 sold plus 2 bought, a total of 5 that only ties with the 5 at
    // 4500.0. A tie must not move the point of control.
    window->ingestTrade(kEs, 4499.0, 2, true);
    const FootprintBar& bar = window->footprintBars().back();
    EXPECT_EQ(bar.pocKey, std::llround(4500.0 / 0.25));
    EXPECT_EQ(bar.maxLevelVolume, 5.0);
    EXPECT_EQ(bar.high, 4500.0);
    EXPECT_EQ(bar.low, 4499.0);

    // One more contract makes 6 against 5, strictly larger, so the point of control moves to key
    // 17996.
    window->ingestTrade(kEs, 4499.0, 1, true);
    EXPECT_EQ(window->footprintBars().back().pocKey, std::llround(4499.0 / 0.25));
    EXPECT_EQ(window->footprintBars().back().maxLevelVolume, 6.0);
}

// Prints one tick apart are two rows on every instrument, the yen future's half pips and a
// crypto record's finest tick included.
TEST_F(DomTradeIngestTest, NeighbouringRowsOfEveryTickKeepTheirOwnFlow)
{
    const struct {
        const char* symbol;
        double price;
        double tick;
    } cases[] = {
        {"ES", 4500.0, 0.25},           {"ZN", 110.5, 1.0 / 64},    {"6E", 1.0852, 0.00005},
        {"6J", 0.0066655, 0.0000005},   {"CL", 71.43, 0.01},        {"BTC-PERP", 64848.0, 0.5},
        {"SOL-PERP", 0.00001234, 0.00000001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        const QString symbol = QString::fromLatin1(c.symbol);
        // The catalogue is one shared instance, so records from an earlier case are dropped before
        // this symbol's tick is noted. The tick has to be in place before the window takes the
        // symbol.
        InstrumentCatalogue::instance().forget();
        // The crypto case's tick comes from a record at its kind's finest bound.
        InstrumentCatalogue::instance().noteMasterRecord(symbol, c.tick);
        auto window = makeWindow();
        window->setSymbol(symbol);
        window->ingestTrade(symbol, c.price, 3, true);
        window->ingestTrade(symbol, c.price + c.tick, 2, false);
        EXPECT_EQ(window->parts().prints.priceFlow().size(), 2) << "two prints a tick apart share one row's flow";
        // If the two prices fell on one key, that row would net 3 - 2 = 1; separate rows keep 3
        // and -2.
        EXPECT_EQ(window->parts().prints.priceFlow().value(ladderPriceKey(c.price)).signedVolume, 3);
        EXPECT_EQ(window->parts().prints.priceFlow().value(ladderPriceKey(c.price + c.tick)).signedVolume, -2);
    }
    // Leaves no test record in the shared catalogue for whatever test runs next.
    InstrumentCatalogue::instance().forget();
}

TEST_F(DomTradeIngestTest, TapePacedFlowRestartsAfterMoreThanFadePrints)
{
    struct Case {
        const char* name;
        int printsBetween;
        double signedVolume;
    };
    // The returning print is counted too: 100 prints between leave the entry 101 prints old.
    const Case cases[] = {{"99 prints between", 99, 3 - 2}, {"100 prints between", 100, -2}};
    for (const Case& c : cases) {
        // The setting is stored before the window is built, and the assertion below stops the test
        // if the window did not pick it up, since the time-based fade would then be measured
        // instead.
        store(QStringLiteral("dom/feel/tape_paced_fade"), true);
        auto window = makeWindow();
        ASSERT_TRUE(window->parts().settings.tapePacedFade);
        window->ingestTrade(kEs, 4500.0, 3, true);
        // All on one pinned instant: only the count of prints can fade the entry.
        for (int i = 0; i < c.printsBetween; ++i)
            window->ingestTrade(kEs, 4510.0, 1, true);
        // While the old entry lives, 3 bought and 2 sold net to 1. Once it has faded, the row
        // starts again from this print alone and reads -2.
        window->ingestTrade(kEs, 4500.0, 2, false);
        EXPECT_EQ(window->parts().prints.priceFlow().value(ladderPriceKey(4500.0)).signedVolume, c.signedVolume)
            << c.name;
    }
}

TEST_F(DomTradeIngestTest, TimeFadedFlowRestartsAfterThirtySeconds)
{
    struct Case {
        const char* name;
        int64_t afterMs;
        double signedVolume;
    };
    // Exactly 30,000 ms still adds to the old flow, 3 + 2 = 5; one millisecond more starts the row
    // again with just the 2.
    const Case cases[] = {{"30 s", 30'000, 5}, {"30.001 s", 30'001, 2}};
    for (const Case& c : cases) {
        setNow(kDomNowMs);
        auto window = makeWindow();
        window->ingestTrade(kEs, 4500.0, 3, true);
        setNow(kDomNowMs + c.afterMs);
        window->ingestTrade(kEs, 4500.0, 2, true);
        EXPECT_EQ(window->parts().prints.priceFlow().value(ladderPriceKey(4500.0)).signedVolume, c.signedVolume)
            << c.name;
    }
}

TEST_F(DomTradeIngestTest, VolumeBucketsCloseAtTheSymbolsSize)
{
    struct Case {
        const char* name;
        QString symbol;
        int bucketSize;
    };
    // A dated micro contract such as MESZ5 must find the same size as ES, and a symbol without a
    // size of its own falls back to 1000.
    const Case cases[] = {
        {"ES", "ES", 3000}, {"MES", "MESZ5", 3000}, {"NQ", "NQ", 1500}, {"MNQ", "MNQ", 1500}, {"other", "CL", 1000},
    };
    for (const Case& c : cases) {
        auto window = makeWindow();
        // The window must take the symbol first, because prints of a foreign symbol are ignored
        // and the bucket would never fill.
        window->setSymbol(c.symbol);
        window->setVolumeBucketsEnabled(true);
        // One contract short of the size keeps the bucket open; the single contract sold next
        // closes it exactly at the limit.
        window->ingestTrade(c.symbol, 100.0, c.bucketSize - 1, true);
        EXPECT_TRUE(window->parts().prints.volumeBuckets().isEmpty()) << c.name;
        window->ingestTrade(c.symbol, 101.0, 1, false);
        ASSERT_EQ(window->parts().prints.volumeBuckets().size(), 1) << c.name;
        const DomVolumeBucket& bucket = window->parts().prints.volumeBuckets().front();
        // The bucket's volume is unsigned while its prices hold signed flow. For ES that is 2999
        // bought at 100.0 and -1 at 101.0, yet a volume of 3000.
        EXPECT_EQ(bucket.volume, c.bucketSize) << c.name;
        EXPECT_EQ(bucket.byPrice.value(ladderPriceKey(100.0)), c.bucketSize - 1) << c.name;
        EXPECT_EQ(bucket.byPrice.value(ladderPriceKey(101.0)), -1) << c.name;
    }
}

TEST_F(DomTradeIngestTest, FourthClosedBucketEvictsTheFirst)
{
    auto window = makeWindow();
    window->setVolumeBucketsEnabled(true);
    // Three prints of 1000 fill one ES bucket of 3000, so each pass closes a bucket at its own
    // price. Three closed buckets are kept: the one at 4500 goes, and 4501 to 4503 remain, oldest
    // first.
    for (int i = 0; i < 4; ++i) {
        for (int n = 0; n < 3; ++n)
            window->ingestTrade(kEs, 4500.0 + i, 1000, true);
    }
    ASSERT_EQ(window->parts().prints.volumeBuckets().size(), 3);
    EXPECT_TRUE(window->parts().prints.volumeBuckets().front().byPrice.contains(ladderPriceKey(4501.0)));
    EXPECT_TRUE(window->parts().prints.volumeBuckets().back().byPrice.contains(ladderPriceKey(4503.0)));
}

TEST_F(DomTradeIngestTest, FlowDetectorSeesOnlyRecentPrints)
{
    struct Case {
        const char* name;
        int64_t ageMs;
        double traded;
    };
    const Case cases[] = {{"2000 ms old", 2000, 4}, {"2001 ms old", 2001, 0}};
    for (const Case& c : cases) {
        auto window = makeWindow();
        ASSERT_TRUE(window->parts().flowDetector.config().enabled);
        // The book comes first so that the detector has an ask level at 4500.25 to credit. The
        // level therefore exists in both cases, and a traded total of 0 means the print was too
        // old, not that the level was missing.
        window->ingestDepthBook(kEs, makeBook({{4500.0, 10}, {4499.75, 10}}, {{4500.25, 10}, {4500.5, 10}}));
        window->ingestTradeAtTime(kEs, 4500.25, 4, true, kDomNowMs - c.ageMs);
        const FlowLevelState* ask = window->parts().flowDetector.level(ladderPriceKey(4500.25), false);
        ASSERT_NE(ask, nullptr) << c.name;
        EXPECT_EQ(ask->tradedTotal, c.traded) << c.name;
    }
}

TEST_F(DomTradeIngestTest, SessionVwapAndProfileAccumulate)
{
    auto window = makeWindow();
    window->ingestTrade(kEs, 4500.0, 1, true);
    window->ingestTrade(kEs, 4501.0, 3, false);
    window->ingestTrade(kEs, 4501.0, 1, true);
    // The volume-weighted mean is 22504 / 5 = 4500.8.
    EXPECT_DOUBLE_EQ(window->parts().prints.sessionVwap(), (4500.0 + 3 * 4501.0 + 4501.0) / 5);
    EXPECT_EQ(window->parts().prints.sessionProfile().value(ladderPriceKey(4501.0)), (DomBuySell{1, 3}));
    // At 4501.0 the 3 sold make an imbalance of 3; the 1 bought afterwards reduces it to 2, but
    // the maximum stays.
    EXPECT_EQ(window->parts().prints.maxPriceDelta(), 3.0); // the largest imbalance seen, not the current one
    // The average starts at the first print's size, and each later print weighs 1%: 1, then 0.99 *
    // 1 + 0.01 * 3 = 1.02, then 0.99 * 1.02 + 0.01 * 1 = 1.0198.
    EXPECT_DOUBLE_EQ(window->parts().prints.avgPrintSize(), 0.01 * 1 + 0.99 * (0.01 * 3 + 0.99 * 1));
    EXPECT_EQ(window->parts().prints.printSeq(), 3u);
    // The clock stands still, so the three prints share one second's bucket: 1 + 1 bought and 3
    // sold.
    ASSERT_EQ(window->parts().prints.secondBuckets().size(), 1u);
    EXPECT_EQ(window->parts().prints.secondBuckets().back().buy, 2.0);
    EXPECT_EQ(window->parts().prints.secondBuckets().back().sell, 3.0);
}

} // namespace
} // namespace veltrane::testing_support
