/*
 * Checks the state a chart keeps between trade batches: the running bar, the last price, the
 * recorded prints, the count since the last poll and the remembered symbol matches. A batch goes
 * through takeBatch, which picks the chart's readable prints, applies and records them and adds
 * them to the count. The pieces have separate lifetimes: clearBar leaves the prints, a re-seed
 * leaves the last price, and symbol matches last until forgetSymbols or until their memory is
 * full.
 */
#include "charts/ChartLiveFeed.h"

#include "charts/ChartBuildJob.h"
#include "marketdata/TradeBatchSymbols.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace veltrane {
namespace {

constexpr double kLiveFeedNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLiveFeedInf = std::numeric_limits<double>::infinity();

// Size 0 is readable but price 0 is not; NaN and infinity are refused for either value.
TEST(ChartLiveFeedTest, OnlyFinitePositivePricesAndNonNegativeSizesAreReadable)
{
    struct Case {
        double price;
        double size;
        bool readable;
    };
    const Case cases[] = {
        {5000.25, 2.0, true},  {5000.25, 0.0, true},          {0.0, 1.0, false},
        {-1.0, 1.0, false},    {kLiveFeedNaN, 1.0, false},    {kLiveFeedInf, 1.0, false},
        {5000.0, -1.0, false}, {5000.0, kLiveFeedNaN, false}, {5000.0, kLiveFeedInf, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartLiveFeed::readable(c.price, c.size), c.readable) << c.price << " x " << c.size;
}

// Answers are remembered by instrument alone, without the chart's symbol. Whoever changes the
// symbol must therefore call forgetSymbols, or prints are still matched against the old one.
TEST(ChartLiveFeedTest, RemembersEachInstrumentsMatchUntilTheSymbolChanges)
{
    ChartLiveFeed feed;
    EXPECT_TRUE(feed.takesPrintsOf(QStringLiteral("ESZ5"), QStringLiteral("ES")));
    EXPECT_FALSE(feed.takesPrintsOf(QStringLiteral("NQ"), QStringLiteral("ES")));
    // The answers stand for the chart's symbol they were asked under...
    EXPECT_TRUE(feed.takesPrintsOf(QStringLiteral("ESZ5"), QStringLiteral("NQ")));
    EXPECT_FALSE(feed.takesPrintsOf(QStringLiteral("NQ"), QStringLiteral("NQ")));
    // ...until the symbol changes.
    feed.forgetSymbols();
    // Asked afresh, both answers flip to fit NQ.
    EXPECT_FALSE(feed.takesPrintsOf(QStringLiteral("ESZ5"), QStringLiteral("NQ")));
    EXPECT_TRUE(feed.takesPrintsOf(QStringLiteral("NQ"), QStringLiteral("NQ")));
}

TEST(ChartLiveFeedTest, TheRememberedInstrumentsStayBoundedAndStartOverWhenFull)
{
    ChartLiveFeed feed;
    // Fills the memory with 64 refusals, X0 among them.
    for (int i = 0; i < 64; ++i)
        EXPECT_FALSE(feed.takesPrintsOf(QStringLiteral("X%1").arg(i), QStringLiteral("ES")));
    // The 65th instrument starts the memory over, so X0 is asked afresh.
    EXPECT_TRUE(feed.takesPrintsOf(QStringLiteral("ES"), QStringLiteral("ES")));
    // A remembered X0 would still answer false from the loop above; true shows that its entry is
    // gone.
    EXPECT_TRUE(feed.takesPrintsOf(QStringLiteral("X0"), QStringLiteral("X0")));
}

TEST(ChartLiveFeedTest, PrintsCountTowardsThePollUntilItIsTaken)
{
    ChartLiveFeed feed;
    feed.countPrint();
    feed.countPrint();
    EXPECT_EQ(feed.printsSincePoll(), 2);
    feed.resetPoll();
    EXPECT_EQ(feed.printsSincePoll(), 0);
}

// clearBar resets the bar and the last price but keeps the recorded prints; clear empties those as
// well.
TEST(ChartLiveFeedTest, ClearingEmptiesTheBarThePriceAndTheRing)
{
    ChartLiveFeed feed;
    // The bar is made valid by hand because apply moves only the last price of an invalid one.
    feed.liveBar.valid = true;
    feed.liveBar.timeMs = 60'000;
    feed.liveBar.open = feed.liveBar.high = feed.liveBar.low = feed.liveBar.close = 100.0;
    feed.lastPrice = 100.0;
    EXPECT_TRUE(feed.apply(101.0, 3.0, true, 0.25, true));
    EXPECT_EQ(feed.lastPrice, 101.0);
    EXPECT_EQ(feed.liveBar.high, 101.0);
    feed.record(ChartPrint{60'500, 101.0, 3.0, true});
    feed.record(ChartPrint{61'000, 101.0, 1.0, false});
    // The end of the range is exclusive: the print at 61'000 is left out and the one at 60'500
    // remains.
    EXPECT_EQ(feed.printsBetween(60'000, 61'000).size(), 1);

    feed.clearBar();
    EXPECT_FALSE(feed.liveBar.valid);
    EXPECT_EQ(feed.lastPrice, 0.0);
    EXPECT_EQ(feed.prints().size(), 2);

    feed.clear();
    EXPECT_EQ(feed.prints().size(), 0);
    EXPECT_TRUE(feed.printsBetween(0, std::numeric_limits<int64_t>::max()).isEmpty());
}

// The first value above 0 wins, in the order last trade, plain close, close. If none is, the
// result is 0, so a close of -1 is not passed on.
TEST(ChartLiveFeedTest, TheAlertReferenceIsTheLastTradeElseTheLastBarsPlainCloseElseItsClose)
{
    struct Case {
        const char* name;
        double lastPrice;
        double plainClose;
        double close;
        double reference;
    } const cases[] = {
        {"the last trade first", 4501.25, 4499.0, 4498.5, 4501.25},
        {"no trade: the plain close", 0, 4499.0, 4498.5, 4499.0},
        {"no plain close: the close", 0, 0, 4498.5, 4498.5},
        {"nothing above 0", 0, 0, -1, 0},
        {"no bars", 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        ChartLiveFeed feed;
        feed.lastPrice = k.lastPrice;
        EXPECT_DOUBLE_EQ(feed.referencePrice(k.plainClose, k.close), k.reference) << k.name;
    }
}

TEST(ChartLiveFeedTest, AReseedStartsTheBarFromTheLastBarAndExtendsItByItsOwnLastPrice)
{
    // The plain price slots stay 0, so the seed falls back to the candle's own prices for them.
    std::array<double, kChartBarSlots> liveFeedLastBar{};
    liveFeedLastBar[chart_slot::kTime] = 1'700'000'040'000;
    liveFeedLastBar[chart_slot::kOpen] = liveFeedLastBar[chart_slot::kLow] = 100.0;
    liveFeedLastBar[chart_slot::kHigh] = 102.0;
    liveFeedLastBar[chart_slot::kClose] = 101.0;
    liveFeedLastBar[chart_slot::kVolume] = 10.0;

    struct Case {
        const char* name;
        bool live;
        double high;
    };
    // The last trade of 103 is only 8 ticks and about 2 % above the close of 101, so it is no
    // jump: a live bar's high goes from 102 to 103, a closed one's stays at 102.
    for (const Case& k : {Case{"live bars take the last trade", true, 103.0},
                          Case{"a closed series keeps the bar as loaded", false, 102.0}}) {
        ChartLiveFeed feed;
        // There is no valid bar yet, so this print only sets the last price that the re-seed then
        // uses.
        feed.apply(103.0, 1.0, true, 0.25, false);
        ASSERT_EQ(feed.lastPrice, 103.0) << k.name;
        feed.reseed(liveFeedLastBar.data(), 0.25, k.live);
        EXPECT_TRUE(feed.liveBar.valid) << k.name;
        EXPECT_EQ(feed.liveBar.timeMs, 1'700'000'040'000) << k.name;
        EXPECT_EQ(feed.liveBar.open, 100.0) << k.name;
        EXPECT_EQ(feed.liveBar.high, k.high) << k.name;
        EXPECT_EQ(feed.lastPrice, 103.0) << k.name << ": the re-seed keeps the last trade";

        // A null pointer means no bars: the bar is cleared, but the last trade survives for the
        // next seed.
        feed.reseed(nullptr, 0.25, k.live);
        EXPECT_FALSE(feed.liveBar.valid) << k.name << ": no bars leave the bar cleared";
        EXPECT_EQ(feed.lastPrice, 103.0) << k.name;
    }
}

TEST(ChartLiveFeedTest, ABatchFeedsOnlyTheChartsReadablePrintsAtItsArrivalTime)
{
    const QString es = QStringLiteral("ES");
    // Of the five ticks two reach the chart: 5000.0 from ES and 5000.5 from ESZ5. NQ is another
    // instrument, and the other two ES ticks have a NaN price and a negative size.
    const TradeBatchSymbols grouped({TradeTick{QStringLiteral("NQ"), 18000.0, 1.0, true},
                                     TradeTick{es, 5000.0, 2.0, true},
                                     TradeTick{es, kLiveFeedNaN, 1.0, false},
                                     TradeTick{QStringLiteral("ESZ5"), 5000.5, 3.0, false},
                                     TradeTick{es, 5001.0, -1.0, true}});
    ChartLiveFeed feed;
    int asked = 0;
    // Counts how often takeBatch asks whether the bar is live and checks that it asks before any
    // print is recorded, so one answer holds for the whole batch.
    const auto liveFeedLiveAt = [&feed, &asked] {
        ++asked;
        EXPECT_EQ(feed.prints().size(), 0) << "read before the first print is applied";
        return true;
    };
    EXPECT_TRUE(feed.takeBatch(grouped, es, 90'000, 0.25, liveFeedLiveAt));
    EXPECT_EQ(asked, 1) << "once a batch";
    EXPECT_EQ(feed.printsSincePoll(), 2);
    // Both prints carry the batch's arrival time, 90'000. As the end is exclusive, a range of one
    // millisecond is enough to find them.
    const QList<ChartPrint> taken = feed.printsBetween(90'000, 90'001);
    ASSERT_EQ(taken.size(), 2);
    EXPECT_EQ(taken.at(0).price, 5000.0);
    EXPECT_EQ(taken.at(1).price, 5000.5) << "an ES chart takes its contracts' prints, in batch order";
    EXPECT_EQ(feed.lastPrice, 5000.5);

    asked = 0;
    // A batch without a print for this chart, or with no ticks at all, returns false before the
    // live question is asked and leaves the poll count at 2.
    EXPECT_FALSE(feed.takeBatch(TradeBatchSymbols({TradeTick{QStringLiteral("NQ"), 18001.0, 1.0, true}}), es,
                                91'000, 0.25, liveFeedLiveAt));
    EXPECT_FALSE(feed.takeBatch(TradeBatchSymbols({}), es, 91'000, 0.25, liveFeedLiveAt));
    EXPECT_EQ(asked, 0) << "no print of the chart, no question";
    EXPECT_EQ(feed.printsSincePoll(), 2);
}

} // namespace
} // namespace veltrane
