// The print memory on its own: the relay hold, the bounds of every memory, the VWAP, the
// last trade's row, clusters, price flow, volume buckets and back-filled footprint minutes.
#include "dom/DomPrintMemory.h"
#include "dom/LadderPriceKey.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrane {
namespace {

// Feeds prints with fixed times and sizes into a fresh print memory and checks the sums, row keys
// and trimmed lists it then reports. Most cases go through one helper that records a print with
// its rules, starting from shared defaults and overriding just the fields under test. Times are
// offsets in milliseconds from one base instant, so results never depend on the clock. The base
// lies 20 seconds into its minute, so prints a few milliseconds apart share a footprint minute.
constexpr int64_t kPrintT0 = 1'700'000'000'000;

// All three steps are 0.25, so by default a price, its row and its footprint level line up. The
// footprint check near the end divides by 0.25 and relies on footprintTick staying at that value.
DomPrintRules esPrintRules()
{
    DomPrintRules rules;
    rules.rowStep = 0.25;
    rules.footprintTick = 0.25;
    rules.clusterTick = 0.25;
    rules.fadePrints = 100;
    rules.clusterBigVolume = 275;
    return rules;
}

// The rules go in with each print, so a test that changes them must pass its own copy on every
// call; leaving the argument out brings back the defaults. Both time fields of the print get the
// same instant.
void takePrint(DomPrintMemory& memory, double price, double size, bool buy, int64_t now,
          const DomPrintRules& rules = esPrintRules())
{
    memory.record({price, size, buy, now, now}, rules);
}

TEST(DomPrintMemoryTest, ARelayedPrintWithinFiveSecondsOfTheBrokersIsTheSamePrint)
{
    DomPrintMemory memory;
    EXPECT_TRUE(memory.admit(false, kPrintT0)) << "no broker print yet";
    EXPECT_TRUE(memory.admit(true, kPrintT0));
    EXPECT_FALSE(memory.admit(false, kPrintT0 + 4999));
    // A broker print is admitted even inside the five seconds; the hold applies to relayed prints
    // alone.
    EXPECT_TRUE(memory.admit(true, kPrintT0 + 4999)) << "the broker's own prints always count";
    // Exactly 5000 ms after the latest broker print the relay counts again, so the window excludes
    // its end: 4999 is held, 5000 is not.
    EXPECT_TRUE(memory.admit(false, kPrintT0 + 4999 + 5000));
}

// A case must send more prints than its bound, spaced so that they really make new entries:
// footprint minutes need 60'000 ms between prints, while the tape needs only the count. The size
// reader is a plain function pointer, so its lambda can't capture anything.
struct BoundCase {
    const char* name;
    int prints;
    int64_t spacingMs;
    std::size_t (*size)(const DomPrintMemory&);
    std::size_t most;
};

class DomPrintMemoryBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(DomPrintMemoryBoundTest, KeepsNoMoreThanItsBound)
{
    const BoundCase& c = GetParam();
    DomPrintRules rules = esPrintRules();
    // Needed by the volume bucket case: at size 5 a print, every second one fills a bucket of 10,
    // so 40 prints close 20 buckets, of which 3 remain.
    rules.keepVolumeBuckets = true;
    rules.volumeBucketSize = 10;
    DomPrintMemory memory;
    for (int i = 0; i < c.prints; ++i)
        takePrint(memory, 4500 + (i % 40) * 0.25, 5, i % 2 == 0, kPrintT0 + i * c.spacingMs, rules);
    // Equality rather than at most, so trimming too early fails as well as not trimming.
    EXPECT_EQ(c.size(memory), c.most);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DomPrintMemoryBoundTest,
    ::testing::Values(
        BoundCase{"Tape", 3000, 10, [](const DomPrintMemory& m) { return m.tape().size(); }, DomPrintMemory::kMaxTape},
        BoundCase{"SecondBuckets", 200, 1000, [](const DomPrintMemory& m) { return m.secondBuckets().size(); },
                  DomPrintMemory::kMaxSecondBuckets},
        BoundCase{"FootprintMinutes", 100, 60'000, [](const DomPrintMemory& m) { return m.footprintBars().size(); },
                  DomPrintMemory::kMaxFootprintBars},
        BoundCase{"RecentSizes", 1500, 1, [](const DomPrintMemory& m) { return m.recentPrintSizes().size(); },
                  std::size_t(1000)},
        BoundCase{"SignedPrints", 500, 1, [](const DomPrintMemory& m) { return m.recentSignedPrints().size(); },
                  std::size_t(128)},
        BoundCase{"ClosedVolumeBuckets", 40, 1, [](const DomPrintMemory& m) { return size_t(m.volumeBuckets().size()); },
                  std::size_t(3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DomPrintMemoryTest, TheVwapIsTheNotionalOverTheVolumeOrHidden)
{
    DomPrintMemory memory;
    takePrint(memory, 100, 2, true, kPrintT0);
    takePrint(memory, 103, 1, false, kPrintT0 + 1);
    // (100 * 2 + 103 * 1) / 3 = 303 / 3 = 101.
    EXPECT_DOUBLE_EQ(memory.sessionVwap(), 101.0);
    memory.hideVwap();
    EXPECT_EQ(memory.sessionVwap(), 0);
    // Hiding clears only the shown value. The sums stay, so a refresh brings back 101 without a
    // new print.
    memory.refreshVwap();
    EXPECT_DOUBLE_EQ(memory.sessionVwap(), 101.0);
    memory.startNewSession();
    EXPECT_EQ(memory.sessionVwap(), 0);
    EXPECT_TRUE(memory.sessionProfile().isEmpty());
    // The largest price delta restarts at 1, not 0.
    EXPECT_EQ(memory.maxPriceDelta(), 1);
    memory.refreshVwap();
    EXPECT_EQ(memory.sessionVwap(), 0) << "no volume, no VWAP";
}

TEST(DomPrintMemoryTest, TheLastTradeKeysOntoItsRowAndSaysWhenTheRowChanged)
{
    DomPrintRules rules = esPrintRules();
    rules.rowStep = 1.0;
    DomPrintMemory memory;
    takePrint(memory, 4500.25, 1, true, kPrintT0, rules);
    EXPECT_EQ(memory.lastTradeRowKey(), ladderPriceKey(4500.0));
    EXPECT_TRUE(memory.lastTradeRowChanged());
    // With one-point rows, 4500.25 and 4499.75 both round to 4500. The price and side change but
    // the row doesn't, so the changed flag drops.
    takePrint(memory, 4499.75, 1, false, kPrintT0 + 1, rules);
    EXPECT_EQ(memory.lastTradeRowKey(), ladderPriceKey(4500.0));
    EXPECT_FALSE(memory.lastTradeRowChanged());
    EXPECT_FALSE(memory.lastTradeRowIsBuy());
    takePrint(memory, 4501.5, 1, true, kPrintT0 + 2, rules);
    // 4501.5 lies halfway between two rows and lands on the upper one.
    EXPECT_EQ(memory.lastTradeRowKey(), ladderPriceKey(4502.0));
    EXPECT_TRUE(memory.lastTradeRowChanged());
}

TEST(DomPrintMemoryTest, TheTrackedPriceIsTheLastTradeElseTheFallback)
{
    DomPrintMemory memory;
    EXPECT_DOUBLE_EQ(memory.lastTradeOr(4500.5), 4500.5) << "no trade yet: the book's reference";
    EXPECT_DOUBLE_EQ(memory.lastTradeOr(0), 0);
    takePrint(memory, 4499.75, 1, false, kPrintT0);
    EXPECT_DOUBLE_EQ(memory.lastTradeOr(4500.5), 4499.75);
    EXPECT_DOUBLE_EQ(memory.lastTradeOr(0), 4499.75);
}

TEST(DomPrintMemoryTest, AClusterTurnsBigOnceItsVolumeReachesTheBigSize)
{
    DomPrintRules rules = esPrintRules();
    rules.clusterBigVolume = 10;
    DomPrintMemory memory;
    takePrint(memory, 4500, 6, true, kPrintT0, rules);
    const int64_t key = ladderPriceKey(4500);
    ASSERT_TRUE(memory.clusters().contains(key));
    EXPECT_FALSE(memory.clusters().value(key).isBig);
    takePrint(memory, 4500, 4, false, kPrintT0 + 1, rules);
    // Size is judged on both sides together, 6 + 4 = 10, and reaching the limit is enough. The net
    // volume is signed: 6 - 4 = 2.
    EXPECT_TRUE(memory.clusters().value(key).isBig);
    EXPECT_DOUBLE_EQ(memory.clusters().value(key).netVolume, 2);
    EXPECT_EQ(memory.printSeq(), 2u);
}

TEST(DomPrintMemoryTest, PriceFlowStartsAfreshAfterThirtyQuietSeconds)
{
    DomPrintMemory memory;
    takePrint(memory, 4500, 5, true, kPrintT0);
    // A gap of exactly 30'000 ms still adds to the old flow: 5 - 2 = 3.
    takePrint(memory, 4500, 2, false, kPrintT0 + 30'000);
    EXPECT_DOUBLE_EQ(memory.priceFlow().value(ladderPriceKey(4500)).signedVolume, 3);
    // This is 30'001 ms after the previous print, so the 3 is dropped and the sell of 1 leaves -1.
    takePrint(memory, 4500, 1, false, kPrintT0 + 60'001);
    EXPECT_DOUBLE_EQ(memory.priceFlow().value(ladderPriceKey(4500)).signedVolume, -1);
}

TEST(DomPrintMemoryTest, AVolumeBucketClosesAtItsSize)
{
    DomPrintRules rules = esPrintRules();
    rules.keepVolumeBuckets = true;
    rules.volumeBucketSize = 10;
    DomPrintMemory memory;
    takePrint(memory, 4500, 4, true, kPrintT0, rules);
    takePrint(memory, 4500.25, 4, false, kPrintT0 + 1, rules);
    EXPECT_TRUE(memory.volumeBuckets().isEmpty());
    takePrint(memory, 4500, 4, true, kPrintT0 + 2, rules);
    ASSERT_EQ(memory.volumeBuckets().size(), 1);
    // The open bucket held 8, so the third print takes it to 12. A print isn't split: the bucket
    // closes with all 12, and the 2 above its size don't carry over into the next one.
    EXPECT_EQ(memory.volumeBuckets().front().volume, 12);
    // Volume by price is signed, buys plus and sells minus: 4 + 4 = 8 here, and -4 at 4500.25.
    EXPECT_EQ(memory.volumeBuckets().front().byPrice.value(ladderPriceKey(4500)), 8);
    EXPECT_EQ(memory.volumeBuckets().front().byPrice.value(ladderPriceKey(4500.25)), -4);
    EXPECT_EQ(memory.bucketVolume(), 0);
}

TEST(DomPrintMemoryTest, ForgettingTheMarketKeepsOnlyTheSignedPrints)
{
    DomPrintMemory memory;
    takePrint(memory, 4500, 5, true, kPrintT0);
    memory.forgetMarket();
    EXPECT_EQ(memory.lastTradePrice(), 0);
    EXPECT_TRUE(memory.tape().empty());
    EXPECT_TRUE(memory.sessionProfile().isEmpty());
    EXPECT_TRUE(memory.footprintBars().empty());
    EXPECT_EQ(memory.printSeq(), 0u);
    EXPECT_EQ(memory.vwapVolume(), 0);
    EXPECT_TRUE(memory.volumeBucketsDirty());
    // The signed prints outlive forgetMarket and go only with startFirstBook.
    EXPECT_EQ(memory.recentSignedPrints().size(), 1u);
    memory.startFirstBook();
    EXPECT_TRUE(memory.recentSignedPrints().empty());
}

// Builds a minute holding a single buy, keyed by minute number rather than milliseconds.
FootprintBar minuteBar(int64_t minute, double price, double size)
{
    FootprintBar bar;
    bar.timeKey = minute;
    addPrintToFootprintBar(bar, price, size, true);
    return bar;
}

TEST(DomPrintMemoryTest, BackfilledMinutesGoBeforeTheLiveOnesAndShareTheirMinute)
{
    DomPrintMemory memory;
    const int64_t liveMinute = kPrintT0 / 60'000;
    takePrint(memory, 4500, 3, true, kPrintT0);
    std::vector<FootprintBar> run{minuteBar(liveMinute - 2, 4499, 1), minuteBar(liveMinute - 1, 4499.5, 1)};
    memory.takeBackfilledBars(std::move(run), 45);
    ASSERT_EQ(memory.footprintBars().size(), 3u);
    EXPECT_EQ(memory.footprintBars().front().timeKey, liveMinute - 2);
    EXPECT_EQ(memory.footprintBars().back().timeKey, liveMinute);

    // A run ending in the oldest kept minute merges into it.
    std::vector<FootprintBar> older{minuteBar(liveMinute - 3, 4498, 1), minuteBar(liveMinute - 2, 4499, 5)};
    // Joined, the minutes would be -3, -2, -1 and 0 relative to the live one. The limit of 3 drops
    // the oldest, so minute -2 is at the front.
    memory.takeBackfilledBars(std::move(older), 3);
    ASSERT_EQ(memory.footprintBars().size(), 3u) << "the newest three stay";
    const FootprintBar& merged = memory.footprintBars().front();
    EXPECT_EQ(merged.timeKey, liveMinute - 2);
    // Levels are keyed by tick number, not by ladder price key: 4499 / 0.25 = 17996. The buys of
    // the shared minute add up, 1 + 5 = 6.
    EXPECT_DOUBLE_EQ(merged.levels.value(std::llround(4499 / 0.25)).buy, 6);
}

TEST(DomPrintMemoryTest, TakesAnotherLaddersTapeAndLastTradeButNotItsSums)
{
    DomPrintMemory other;
    takePrint(other, 4500, 3, true, kPrintT0);
    takePrint(other, 4500.5, 2, false, kPrintT0 + 1);
    DomPrintMemory memory;
    memory.takeTapeOf(other, 0.25);
    EXPECT_EQ(memory.tape().size(), 2u);
    EXPECT_DOUBLE_EQ(memory.lastTradePrice(), 4500.5);
    EXPECT_FALSE(memory.lastTradeIsBuy());
    EXPECT_EQ(memory.lastTradeRowKey(), ladderPriceKey(4500.5));
    // The prints are copied without being recorded again, so the profile and the VWAP volume stay
    // empty although the tape holds two prints.
    EXPECT_TRUE(memory.sessionProfile().isEmpty());
    EXPECT_EQ(memory.vwapVolume(), 0);
}

} // namespace
} // namespace veltrane
