/*
 * Feeds prints into Mag7Tracker by three routes and reads back two results: buy/sell pressure per
 * leg and candles that close by volume. ingestTrade is the live route and moves both, seedProfile
 * replays a history into the candles alone, and addProfilePrint puts one print straight into a
 * candle. Decay depends on the depth clock, so the fixture holds that clock still and a test moves
 * it when time should pass. Expected numbers are worked out by hand from prices, weights and
 * sizes.
 */
#include "marketdata/Mag7Tracker.h"

#include "marketdata/DepthBook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

// The decay test steps on from this instant by adding 30000 ms, so what counts there is the
// distance between two clock readings.
constexpr int64_t kBasketNowMs = 1'790'000'000'000;

// Twenty rounds of one 1000-share print per leg; buys in even rounds, times one apart.
Mag7History twentyRoundHistory()
{
    // A leg keeps one price through all rounds, so its last price is the one listed here and the
    // expected composite can be computed by hand.
    const std::pair<const char*, double> prices[] = {{"AAPL", 200}, {"MSFT", 400}, {"NVDA", 120}, {"AMZN", 180},
                                                     {"META", 500}, {"GOOGL", 170}, {"TSLA", 250}};
    Mag7History history;
    // Twenty rounds of seven legs give 140 prints with times 1000 to 1139. No two are equal, so
    // ordering the legs' prints by time has a single outcome.
    int64_t t = 1000;
    for (int round = 0; round < 20; ++round) {
        for (const auto& [symbol, price] : prices)
            history[QString::fromLatin1(symbol)].append({t++, price, 1000, round % 2 == 0});
    }
    return history;
}

double pressureOf(const Mag7Tracker& tracker, const char* symbol)
{
    for (const Mag7Leg& leg : tracker.legs()) {
        if (leg.text == QLatin1String(symbol))
            return leg.value;
    }
    // Pressure lies between -1 and 1, so a symbol that is missing from the basket cannot pass for
    // a real reading.
    return -99;
}

// Adds both sides of all price levels, which makes the total comparable with the sizes of the
// prints that were fed in.
double candleVolume(const Mag7Candle& candle)
{
    double total = 0;
    for (const BuySellVolume& level : candle.levels)
        total += level.buy + level.sell;
    return total;
}

// The clock is process-wide state, so the pinned instant is replaced in TearDown and does not
// carry over into later tests.
class Mag7TrackerTest : public ::testing::Test {
protected:
    void SetUp() override { setDepthClockMs(kBasketNowMs); }
    void TearDown() override { setDepthClockMs(0); }
};

TEST_F(Mag7TrackerTest, DefaultBasketListsTheSevenLegsInOrder)
{
    const Mag7Tracker tracker;
    EXPECT_EQ(tracker.symbols(), (QStringList{"AAPL", "MSFT", "NVDA", "AMZN", "META", "GOOGL", "TSLA"}));
    const QList<Mag7Leg> legs = tracker.legs();
    // Stops the test on a wrong count, because legs[1] is indexed next.
    ASSERT_EQ(legs.size(), 7);
    EXPECT_EQ(legs[1].letter, QStringLiteral("M"));
    EXPECT_DOUBLE_EQ(legs[1].weight, 8.0);
    EXPECT_DOUBLE_EQ(tracker.legNorm(), 1.0);
    EXPECT_DOUBLE_EQ(tracker.basketTick(), 1.0) << "unset reads 1";
    EXPECT_DOUBLE_EQ(tracker.candleVolume(), 50000);
    EXPECT_TRUE(tracker.candles().isEmpty());
    EXPECT_FALSE(tracker.hasPrints());
}

TEST_F(Mag7TrackerTest, PressureFollowsDecayedAggressorFlowPerLeg)
{
    Mag7Tracker tracker;
    EXPECT_EQ(pressureOf(tracker, "AAPL"), 0) << "empty is flat";
    // With the clock standing still nothing decays: five buys of 100 give (500 - 0) / (500 + 0) =
    // 1, and the sells give -1.
    for (int i = 0; i < 5; ++i) {
        tracker.ingestTrade(QStringLiteral("AAPL"), 200, 100, true);
        tracker.ingestTrade(QStringLiteral("MSFT"), 400, 100, false);
    }
    EXPECT_NEAR(pressureOf(tracker, "AAPL"), 1, 1e-9);
    EXPECT_NEAR(pressureOf(tracker, "MSFT"), -1, 1e-9);
    // 250 bought against 250 sold cancels out. The sells come last and still weigh the same,
    // because no time passes between the prints.
    for (bool buy : {true, true, true, true, true, false, false, false, false, false})
        tracker.ingestTrade(QStringLiteral("NVDA"), 120, 50, buy);
    EXPECT_NEAR(pressureOf(tracker, "NVDA"), 0, 1e-9);

    const double aapl = pressureOf(tracker, "AAPL");
    for (int i = 0; i < 500; ++i)
        tracker.ingestTrade(QStringLiteral("TSLA"), 250, 10000, true);
    // Compared exactly, not within a tolerance: heavy flow in one leg must leave another leg's
    // value untouched to the last bit.
    EXPECT_EQ(pressureOf(tracker, "AAPL"), aapl) << "legs are independent";
    for (const Mag7Leg& leg : tracker.legs()) {
        EXPECT_GE(leg.value, -1);
        EXPECT_LE(leg.value, 1);
    }

    // Half a minute later the old sells weigh e^-1 of a fresh buy of the same size.
    setDepthClockMs(kBasketNowMs + 30000);
    tracker.ingestTrade(QStringLiteral("MSFT"), 400, 500, true);
    // The five old sells of 100 shrink to about 183.9, so the pressure is (500 - 183.9) / (500 +
    // 183.9), about 0.46.
    const double sell = 500 * std::exp(-1.0);
    EXPECT_NEAR(pressureOf(tracker, "MSFT"), (500 - sell) / (500 + sell), 1e-9);

    tracker.reset();
    EXPECT_EQ(pressureOf(tracker, "TSLA"), 0) << "cleared on session reset";
    EXPECT_TRUE(tracker.hasPrints()) << "last prices survive a reset";
}

TEST_F(Mag7TrackerTest, PrintsThatAreNotUsableLegPrintsChangeNothing)
{
    struct Case {
        const char* name;
        const char* symbol;
        double price;
        double size;
        // What ingestTrade returns: whether the symbol is a leg, not whether the print was used. A
        // zero price on AAPL still returns true.
        bool leg;
    };
    // NaN makes a check such as price <= 0 false, and infinity is greater than zero, so neither is
    // caught by a plain sign test.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"not a leg", "ES", 5000, 1, false},      {"leg in lower case", "aapl", 200, 1, false},
        {"zero price", "AAPL", 0, 1, true},       {"negative size", "AAPL", 200, -5, true},
        {"zero size", "AAPL", 200, 0, true},      {"unreadable price", "AAPL", kNaN, 1, true},
        {"unreadable size", "AAPL", 200, kInf, true},
    };
    for (const Case& c : cases) {
        // A fresh tracker per case keeps one wrongly accepted print from showing up under the
        // names of the cases after it.
        Mag7Tracker tracker;
        EXPECT_EQ(tracker.ingestTrade(QString::fromLatin1(c.symbol), c.price, c.size, true), c.leg) << c.name;
        EXPECT_EQ(pressureOf(tracker, "AAPL"), 0) << c.name;
        EXPECT_FALSE(tracker.hasPrints()) << c.name;
        EXPECT_TRUE(tracker.candles().isEmpty()) << c.name;
    }
}

TEST_F(Mag7TrackerTest, SeedingBuildsAFewCandlesAtThreeBasisPointsOfTheComposite)
{
    Mag7Tracker tracker;
    const Mag7History history = twentyRoundHistory();
    tracker.seedProfile(history);
    // Weighted composite of the last prices: 9770 / 36.5.
    EXPECT_NEAR(tracker.basketTick(), 9770.0 / 36.5 * 0.0003, 1e-12);
    const qsizetype count = tracker.candles().size();
    // The history holds 140 x 1000 = 140000 shares against a default candle volume of 50000, so a
    // few candles are expected. A range is checked, not an exact count.
    EXPECT_GE(count, 2);
    EXPECT_LT(count, 6);
    EXPECT_EQ(pressureOf(tracker, "AAPL"), 0) << "history leaves the legs alone";

    const double tick = tracker.basketTick();
    // Empties the candles but keeps the tick, so the second seeding sorts the same prints into the
    // same price levels.
    tracker.resetProfile();
    EXPECT_TRUE(tracker.candles().isEmpty());
    tracker.seedProfile(history);
    EXPECT_EQ(tracker.candles().size(), count) << "idempotent recount";
    EXPECT_EQ(tracker.basketTick(), tick) << "sticky";
}

TEST_F(Mag7TrackerTest, CandleClosesOnThePrintThatReachesItsVolume)
{
    Mag7Tracker tracker;
    tracker.setCandleVolume(1000);
    tracker.addProfilePrint(100, 600, true);
    ASSERT_EQ(tracker.candles().size(), 1);
    // 600 + 400 reaches 1000 exactly, which is enough to close the candle.
    tracker.addProfilePrint(100.05, 400, false);
    const QList<Mag7Candle> closed = tracker.candles();
    ASSERT_EQ(closed.size(), 1) << "closed, and no empty current candle is listed";
    EXPECT_DOUBLE_EQ(candleVolume(closed[0]), 1000);
    // The tick comes from the first price, 100 x 0.0003. The later print at 100.05 does not move
    // it.
    EXPECT_DOUBLE_EQ(tracker.basketTick(), 0.03);
    // Levels are keyed by price divided by tick, rounded: 100 / 0.03 gives 3333, while 100.05
    // gives 3335, so the first key is the buy.
    EXPECT_EQ(closed[0].levels.firstKey(), std::llround(100 / 0.03));
    EXPECT_DOUBLE_EQ(closed[0].levels.first().buy, 600);

    // Each print fills a candle by itself, which makes 41 closed ones with the first. The oldest
    // must be dropped to stay within the limit, and the single share afterwards opens the current
    // candle.
    for (int i = 0; i < 40; ++i)
        tracker.addProfilePrint(100, 1000, i % 2 == 0);
    tracker.addProfilePrint(100, 1, true);
    EXPECT_EQ(tracker.candles().size(), Mag7Tracker::kMaxCompletedCandles + 1) << "14 completed and the current";
}

TEST_F(Mag7TrackerTest, AnchoredBasketBuildsCandlesFromTheAnchorAlone)
{
    Mag7Tracker tracker({{QStringLiteral("FDAX"), QStringLiteral("D"), 1.0},
                         {QStringLiteral("FESX"), QStringLiteral("X"), 1.0}});
    // The anchor is trimmed and put in upper case here, unlike the symbol given to ingestTrade,
    // where "aapl" is not a leg.
    tracker.setAnchorSymbol(QStringLiteral(" fdax "));
    EXPECT_EQ(tracker.anchorSymbol(), QStringLiteral("FDAX"));
    // A leg other than the anchor still moves its own pressure but adds nothing to the candles.
    tracker.ingestTrade(QStringLiteral("FESX"), 4900, 10, true);
    EXPECT_TRUE(tracker.candles().isEmpty());
    EXPECT_NEAR(pressureOf(tracker, "FESX"), 1, 1e-9);

    tracker.ingestTrade(QStringLiteral("FDAX"), 18200, 3, false);
    const QList<Mag7Candle> candles = tracker.candles();
    ASSERT_EQ(candles.size(), 1);
    EXPECT_DOUBLE_EQ(tracker.basketTick(), 18200 * 0.0003);
    EXPECT_DOUBLE_EQ(candles[0].levels.value(std::llround(18200 / tracker.basketTick())).sell, 3);
}

TEST_F(Mag7TrackerTest, UnanchoredCandlesFollowTheWeightedComposite)
{
    Mag7Tracker tracker({{QStringLiteral("A"), QStringLiteral("A"), 3.0}, {QStringLiteral("B"), QStringLiteral("B"), 1.0}});
    tracker.ingestTrade(QStringLiteral("A"), 100, 1, true);
    tracker.ingestTrade(QStringLiteral("B"), 200, 1, true);
    // value(0) gives a default candle when the list is empty, so a failure shows as wrong numbers
    // and not as an index out of range.
    const Mag7Candle candle = tracker.candles().value(0);
    // Only A has a price at the first print, so the composite is A's 100 alone. B's weight counts
    // from its own first print.
    EXPECT_DOUBLE_EQ(candle.open, 100);
    EXPECT_DOUBLE_EQ(candle.close, 125) << "(3 x 100 + 1 x 200) / 4";
}

} // namespace
} // namespace veltrane
