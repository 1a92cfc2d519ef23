// The profile grid, the spreading of a bar over its bins and the 70 % value area, against
// hand-computed bins.
#include "charts/VolumeProfileBins.h"

#include "TestNumbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {


// The count is the height divided by 3, truncated, then held within 24 and 260: 301 / 3 gives 100
// and 1200 / 3 = 400 gives 260. NaN needs its own handling, since converting it to int is
// undefined.
TEST(VolumeProfileBinsTest, OneBinPerThreePixelsBetween24And260)
{
    const struct {
        const char* name;
        float height;
        int bins;
    } cases[] = {
        {"60 px still gets the minimum", 60, 24},
        {"300 px", 300, 100},
        {"301 px truncates", 301, 100},
        {"780 px reaches the cap", 780, 260},
        {"1200 px stays at the cap", 1200, 260},
        {"no plot", 0, 24},
        {"unreadable height", float(kNaN), 24},
    };
    for (const auto& c : cases)
        EXPECT_EQ(volumeProfileBinCount(c.height), c.bins) << c.name;
}

// Bin height is the range over the count, here (200 - 100) / 10 = 10. A zero, reversed, NaN or
// infinite range is refused.
TEST(VolumeProfileBinsTest, GridNeedsARangeAbove0)
{
    VolumeProfileBins bins;
    EXPECT_TRUE(resetVolumeProfile(bins, 100, 200, 10));
    EXPECT_EQ(bins.binCount, 10);
    EXPECT_DOUBLE_EQ(bins.binHeight, 10);
    EXPECT_EQ(bins.totalVolume.size(), 10u);
    // The same object is reused after a good reset, so a refusal must also drop the old grid
    // instead of leaving stale bins behind.
    for (const auto& [low, high] : {std::pair{100.0, 100.0}, {200.0, 100.0}, {kNaN, 100.0}, {0.0, kInf}}) {
        EXPECT_FALSE(resetVolumeProfile(bins, low, high, 10)) << low << ".." << high;
        EXPECT_EQ(bins.binCount, 0);
        EXPECT_TRUE(bins.totalVolume.empty());
    }
}

// Ten bins of 10 over 0..100; each case adds one bar.
TEST(VolumeProfileBinsTest, BarVolumeIsSpreadEvenlyOverTheBinsItCovers)
{
    struct Case {
        const char* name;
        double a, b, volume, buy, sell;
        std::vector<double> total;
        std::vector<double> buys;
    };
    // Prices become bin indexes clamped to 0..9, and the volume is shared over the bins left after
    // clamping. For 30 to 69 that is bins 3 to 6, so 400 gives 100 each and a buy volume of 100
    // gives 25 each. For -20 to 15 only bins 0 and 1 remain and take 100 each, so no volume is
    // lost. The 1e300 row needs the clamp before the conversion to int, which would overflow.
    const std::vector<Case> cases = {
        {"bins 3 to 6 get a quarter each", 30, 69, 400, 100, 300, {0, 0, 0, 100, 100, 100, 100, 0, 0, 0},
         {0, 0, 0, 25, 25, 25, 25, 0, 0, 0}},
        {"high and low in either order", 69, 30, 400, 0, 0, {0, 0, 0, 100, 100, 100, 100, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a low below the range piles into bin 0", -20, 15, 200, 0, 0, {100, 100, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"wholly above the range lands in the top bin", 150, 400, 50, 50, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 50},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 50}},
        {"far beyond any int", -1e300, 1e300, 100, 0, 0, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a flat bar fills one bin", 55, 55, 70, 0, 0, {0, 0, 0, 0, 0, 70, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"zero volume adds nothing", 30, 69, 0, 0, 0, std::vector<double>(10, 0), std::vector<double>(10, 0)},
        {"negative volume is dropped", 30, 69, -400, 0, 0, std::vector<double>(10, 0), std::vector<double>(10, 0)},
        {"unreadable volume is dropped", 30, 69, kNaN, 0, 0, std::vector<double>(10, 0), std::vector<double>(10, 0)},
        {"unreadable price is dropped", kNaN, 69, 400, 0, 0, std::vector<double>(10, 0), std::vector<double>(10, 0)},
        {"infinite price is dropped", 30, kInf, 400, 0, 0, std::vector<double>(10, 0), std::vector<double>(10, 0)},
        {"unreadable buy volume counts 0", 30, 69, 400, kNaN, 300, {0, 0, 0, 100, 100, 100, 100, 0, 0, 0},
         std::vector<double>(10, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VolumeProfileBins bins;
        ASSERT_TRUE(resetVolumeProfile(bins, 0, 100, 10));
        addBarToProfile(bins, c.a, c.b, c.volume, c.buy, c.sell);
        // Exact comparison works because these shares divide without rounding; a new row should
        // use volumes that do the same.
        EXPECT_EQ(bins.totalVolume, c.total);
        EXPECT_EQ(bins.buyVolume, c.buys);
    }
}

TEST(VolumeProfileBinsTest, PocAndValueArea)
{
    struct Case {
        const char* name;
        std::vector<double> totals;
        int poc, val, vah;
        double largest;
    };
    // The area starts at the POC bin and takes the larger adjacent bin until it holds 70 % of the
    // total. In {4, 6, 0} the target is 7: 6 is short, adding the 4 below makes 10, so the area is
    // bins 0 to 1. Without volume all three indexes are -1, since 0 would be a real bin.
    const std::vector<Case> cases = {
        // 0.7 x 18 = 12.6: 10, then 3 above or below (equal: up) = 13.
        {"equal neighbours: the area grows up", {1, 3, 10, 3, 1}, 2, 2, 3, 10},
        // 6, then 4 below beats 0 above.
        {"the larger neighbour wins", {4, 6, 0}, 1, 0, 1, 6},
        // 6, then the empty bin above (0) beats the exhausted side below (-1), then 4.
        {"an empty bin beats an exhausted side", {6, 0, 4}, 0, 0, 2, 6},
        {"two equal largest bins: the lower is the POC", {0, 5, 5, 0}, 1, 1, 2, 5},
        // 0.7f x 10 is 6.99999988 < 7: the POC bin alone is enough.
        {"single-precision share", {3, 7}, 1, 1, 1, 7},
        {"one bin", {9}, 0, 0, 0, 9},
        {"all empty: no profile", {0, 0, 0}, -1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VolumeProfileBins bins;
        // Prices play no part here, so the grid is simply 2 high per bin, with as many bins as
        // there are totals.
        ASSERT_TRUE(resetVolumeProfile(bins, 100, 100 + 2.0 * double(c.totals.size()), int(c.totals.size())));
        // Totals are written directly, bypassing addBarToProfile, so only finishVolumeProfile is
        // under test.
        bins.totalVolume = c.totals;
        finishVolumeProfile(bins);
        EXPECT_EQ(bins.pocBin, c.poc);
        EXPECT_EQ(bins.valBin, c.val);
        EXPECT_EQ(bins.vahBin, c.vah);
        EXPECT_DOUBLE_EQ(bins.largestBinVolume, c.largest);
        EXPECT_EQ(bins.hasProfile(), c.poc >= 0);
    }
}

TEST(VolumeProfileBinsTest, PricesAreTheBinCentreAndTheAreaEdges)
{
    // Bins are 2 high. The POC price is the centre of bin 3, 100 + 3.5 x 2 = 107; the VAH is the
    // top edge of bin 4, 110; the VAL is the bottom edge of bin 2, 104.
    VolumeProfileBins bins;
    ASSERT_TRUE(resetVolumeProfile(bins, 100, 120, 10));
    bins.pocBin = 3;
    bins.vahBin = 4;
    bins.valBin = 2;
    EXPECT_DOUBLE_EQ(bins.pocPrice(), 107);
    EXPECT_DOUBLE_EQ(bins.vahPrice(), 110);
    EXPECT_DOUBLE_EQ(bins.valPrice(), 104);
}

TEST(VolumeProfileBinsTest, ValueAreaOfARunningTotal)
{
    // What the developing value area asks bar by bar: the total may be any running sum.
    const std::vector<double> totals{2, 3, 8, 2, 2};
    // The total is a separate argument and need not equal the sum of the bins, which is 17 here.
    // With 16 the target is 11.2, and 8 + 3 = 11 just misses it, which forces the second step.
    EXPECT_EQ(valueAreaBins(totals, 2, 0), std::make_pair(2, 2)) << "no volume yet";
    EXPECT_EQ(valueAreaBins(totals, 2, 10), std::make_pair(2, 2)) << "7 of 10 already in the POC";
    EXPECT_EQ(valueAreaBins(totals, 2, 16), std::make_pair(1, 3)) << "11.2 of 16: down to the 3, then up on a tie";
    EXPECT_EQ(valueAreaBins(totals, -1, 16), std::make_pair(-1, -1)) << "no POC";
}

// Both end ticks count: 12.5 / 0.25 = 50 steps need 51 bins, and 12.6 / 0.25 = 50.4 is cut to 50
// first. The limits apply afterwards, so 6 becomes 32 and 16001 becomes 2048. Without a usable
// tick size the count is 256.
TEST(VolumeProfileBinsTest, SessionGridIsOneBinPerTickBetween32And2048)
{
    struct Case {
        const char* name;
        double low;
        double high;
        double tick;
        int bins;
    };
    const Case cases[] = {
        {"a range of 5 ticks still gets 32", 5000, 5001.25, 0.25, 32},
        {"a range of 50 ticks", 5000, 5012.5, 0.25, 51},
        {"a part tick is cut", 5000, 5012.6, 0.25, 51},
        {"a wide range stops at 2048", 1000, 5000, 0.25, 2048},
        {"no tick size", 5000, 5012.5, 0, 256},
        {"a negative tick size", 5000, 5012.5, -0.25, 256},
        {"an unreadable tick size", 5000, 5012.5, kNaN, 256},
        {"an endless range", 0, kInf, 0.25, 2048},
    };
    for (const Case& k : cases)
        EXPECT_EQ(sessionProfileBinCount(k.low, k.high, k.tick), k.bins) << k.name;
}

TEST(VolumeProfileBinsTest, ClearKeepsTheGrid)
{
    VolumeProfileBins bins;
    ASSERT_TRUE(resetVolumeProfile(bins, 0, 100, 10));
    // Puts 25 into each of bins 1 and 2, so the clear has volumes and a POC to erase.
    addBarToProfile(bins, 10, 20, 50, 10, 40);
    finishVolumeProfile(bins);
    ASSERT_TRUE(bins.hasProfile());
    clearVolumeProfile(bins);
    // Count and height survive, so bars can be added again without another reset.
    EXPECT_EQ(bins.binCount, 10);
    EXPECT_DOUBLE_EQ(bins.binHeight, 10);
    EXPECT_EQ(bins.totalVolume, std::vector<double>(10, 0));
    EXPECT_EQ(bins.sellVolume, std::vector<double>(10, 0));
    EXPECT_FALSE(bins.hasProfile());
}

} // namespace
} // namespace veltrane
