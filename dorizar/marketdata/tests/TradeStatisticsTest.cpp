#include "marketdata/AverageFillPrice.h"
#include "marketdata/LevelExpectancy.h"
#include "marketdata/RetradeWindow.h"
#include "marketdata/SessionLogOrderText.h"
#include "marketdata/TradeRatios.h"

#include <QList>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr double kStatsNaN = std::numeric_limits<double>::quiet_NaN();

// The fields of a journal round trip that these functions read.
struct StatsTestFill {
    double price = 0.0;
    int32_t qty = 0;
};

// The functions accept this type although it is declared only here, so they are templates that
// rely on member names. Renaming a member breaks the build. An rMultiple of NaN means that the
// trip has no R.
struct StatsTestTrip {
    QString symbol;
    QList<StatsTestFill> entryFills;
    double netPnl = 0.0;
    double rMultiple = kStatsNaN;
    int64_t openMs = 0;
    int64_t closeMs = 0;

    bool isOpen() const { return closeMs <= 0; }
};

StatsTestTrip closedTrip(const char* symbol, double entry, double net, double r)
{
    // The values follow the declaration order of the members. A single fill of quantity 1 makes
    // the average entry price equal to entry, and a close time above 0 makes the trip closed.
    return {QString::fromLatin1(symbol), {{entry, 1}}, net, r, 1000, 2000};
}

TEST(TradeStatisticsTest, AverageFillPriceWeighsByAbsoluteQuantity)
{
    // Signed weights would cancel in the first row; absolute ones give (5000 * 2 + 5004 * 2) / 4 =
    // 5002. The second is (100 + 330) / 4 = 107.5. Without any quantity the result is 0 instead of
    // a division by zero.
    const struct {
        const char* name;
        QList<StatsTestFill> fills;
        double expected;
    } cases[] = {
        {"a buy and a sell", {{5000, 2}, {5004, -2}}, 5002},
        {"uneven sizes", {{100, 1}, {110, -3}}, 107.5},
        {"no fills", {}, 0},
        {"only zero quantities", {{5000, 0}, {5001, 0}}, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(averageFillPrice(c.fills), c.expected) << c.name;
}

TEST(TradeStatisticsTest, LimitSubmitTextGivesSideAndPrice)
{
    const struct {
        const char* text;
        bool accepted;
        bool isBuy;
        double price;
    } cases[] = {
        {"SELL 1 @ 5000.00", true, false, 5000.0},
        {"BUY 2 @ 4999.75", true, true, 4999.75},
        {"  BUY   x   @  12 ", true, true, 12.0}, // the quantity is not examined
        {"BUY 2 MKT", false, false, 0},
        {"SELL 1 STP @ 4999.75", false, false, 0},
        {"buy 1 @ 5000", false, false, 0},
        {"BUY 1 at 5000", false, false, 0},
        {"BUY 1 @ 0", false, false, 0},
        {"BUY 1 @ -3", false, false, 0},
        {"BUY 1 @ abc", false, false, 0},
        {"BUY 1 @ inf", false, false, 0},
        {"BUY 1 @ nan", false, false, 0},
        {"", false, false, 0},
    };
    for (const auto& c : cases) {
        // Both outputs start with wrong values, so a parser that reports success without writing
        // them fails the test. For refused texts only the return value is checked.
        bool isBuy = !c.isBuy;
        double price = -1.0;
        ASSERT_EQ(parseLimitSubmitText(QString::fromLatin1(c.text), isBuy, price), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(isBuy, c.isBuy) << c.text;
            EXPECT_DOUBLE_EQ(price, c.price) << c.text;
        }
    }
}

TEST(TradeStatisticsTest, MovePriceTextReadsTheNumberAfterTheArrow)
{
    // The arrow needs a space on each side, and the number must end at a space or at the end of
    // the text: "5000.50 (chart)" is read, "5000.50x" is refused.
    const struct {
        const char* text;
        bool accepted;
        double price;
    } cases[] = {
        {"move #7 -> 5000.50 (chart)", true, 5000.5},
        {"move #12 -> 4999.25", true, 4999.25},
        {"a -> 1 -> 2", true, 1.0}, // the first arrow counts
        {"move #7 ->5000.50", false, 0},
        {"move #7 => 5000.50", false, 0},
        {"move #7 -> 0", false, 0},
        {"move #7 -> -5", false, 0},
        {"move #7 -> ", false, 0},
        {"move #7 -> inf", false, 0},
        {"move #7 -> 5000.50x", false, 0},
    };
    for (const auto& c : cases) {
        double price = -1.0;
        ASSERT_EQ(parseMovePriceText(QString::fromLatin1(c.text), price), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(price, c.price) << c.text;
        }
    }
}

TEST(TradeStatisticsTest, LevelExpectancyCountsClosedTripsEnteredAtALevel)
{
    StatsTestTrip open = closedTrip("ES", 5000, 500, 3);
    open.closeMs = 0;
    // Three ES ticks are 0.75, so entries at 5000.25, 5000 and 5000.75 count and 5001 does not.
    // Their net results 100, -50 and 0 sum to 50. The scratch is neither win nor loss but still
    // divides the expectancy by 3, while its missing R leaves only 2 and -1, an average of 0.5.
    const QList<StatsTestTrip> trips = {
        closedTrip("ES", 5000.25, 100, 2),  // within 3 ticks
        closedTrip("ES", 5000, -50, -1),    // on the level
        closedTrip("ES", 5050, 999, 5),     // far away
        open,                               // still open
        closedTrip("ES", 5000.75, 0, kStatsNaN), // at the edge of the tolerance: a scratch without R
        closedTrip("ES", 5001, 70, 1),      // one tick past the tolerance
    };
    const LevelExpectancy result = levelExpectancy(trips, {{QStringLiteral("ES"), {5000.0}}}, 3);

    EXPECT_EQ(result.count, 3);
    EXPECT_DOUBLE_EQ(result.sumNet, 50);
    EXPECT_DOUBLE_EQ(result.expectancy(), 50.0 / 3);
    EXPECT_EQ(result.wins, 1);
    EXPECT_EQ(result.losses, 1);
    EXPECT_EQ(result.rCount, 2);
    EXPECT_DOUBLE_EQ(result.sumR, 1);
    EXPECT_DOUBLE_EQ(result.avgR(), 0.5);
}

TEST(TradeStatisticsTest, LevelExpectancyMatchesTheMarketOfTheLevels)
{
    // A dated contract such as ESM6 belongs to the root ES, but sharing the first letters is not
    // enough, as ESTC shows. In the last row the entry at 5000 is one tick from the level.
    const struct {
        const char* name;
        const char* levelSymbol;
        const char* tradeSymbol;
        double level;
        int toleranceTicks;
        int count;
    } cases[] = {
        {"dated contract against root levels", "ES", "ESM6", 5000, 3, 1},
        {"case is ignored", "es", "ES", 5000, 3, 1},
        {"another market", "NQ", "ES", 5000, 3, 0},
        {"a ticker that only begins with the root", "ES", "ESTC", 5000, 3, 0},
        {"a level of 0 is no level", "ES", "ES", 0, 3, 0},
        {"no tolerance", "ES", "ES", 5000.25, 0, 0},
    };
    for (const auto& c : cases) {
        const QList<StatsTestTrip> trips = {closedTrip(c.tradeSymbol, 5000, 10, 1)};
        const LevelExpectancy result =
            levelExpectancy(trips, {{QString::fromLatin1(c.levelSymbol), {c.level}}}, c.toleranceTicks);
        EXPECT_EQ(result.count, c.count) << c.name;
    }
}

TEST(TradeStatisticsTest, LevelExpectancyWithoutSamplesIsNotANumber)
{
    const QList<StatsTestTrip> trips = {closedTrip("ES", 5000, 100, 2)};
    const LevelExpectancy noLevels = levelExpectancy(trips, {}, 3);
    EXPECT_EQ(noLevels.count, 0);
    EXPECT_TRUE(std::isnan(noLevels.expectancy()));
    EXPECT_TRUE(std::isnan(noLevels.avgR()));

    StatsTestTrip noFills = closedTrip("ES", 5000, 100, 2);
    // The trip is closed and has a result, but without entry fills there is no price to hold
    // against the level.
    noFills.entryFills.clear();
    EXPECT_EQ(levelExpectancy(QList<StatsTestTrip>{noFills}, {{QStringLiteral("ES"), {5000.0}}}, 3).count, 0);
}

TEST(TradeStatisticsTest, RetradeWindowSpansTheTripWithLeadInAndFollowUp)
{
    constexpr int64_t open = 1'700'000'000'000;
    constexpr int64_t minute = 60'000;
    // The window starts 2 minutes before the open and ends 10 minutes after the close, but lasts
    // 390 minutes at most, so it ends no later than 388 minutes after the open. A hold of 378
    // minutes just fits. One millisecond more is cut back to 388, yet the exit at 378 is still
    // inside, so the flag stays false; an exit at 480 is not.
    const struct {
        const char* name;
        int64_t openMs;
        int64_t closeMs;
        RetradeWindow expected;
    } cases[] = {
        {"held 30 minutes", open, open + 30 * minute, {true, open - 2 * minute, open + 40 * minute, false}},
        {"held 8 hours: one 390-minute drill", open, open + 480 * minute,
         {true, open - 2 * minute, open + 388 * minute, true}},
        {"exactly the longest uncapped hold", open, open + 378 * minute,
         {true, open - 2 * minute, open + 388 * minute, false}},
        {"one ms longer is capped at its own exit", open, open + 378 * minute + 1,
         {true, open - 2 * minute, open + 388 * minute, false}},
        {"open trade", open, 0, {}},
        {"close before open", open, open - 1, {}},
        {"no open time", 0, open, {}},
    };
    for (const auto& c : cases) {
        const StatsTestTrip trip{QStringLiteral("ES"), {}, 0, kStatsNaN, c.openMs, c.closeMs};
        const RetradeWindow window = retradeWindow(trip);
        EXPECT_EQ(window.valid, c.expected.valid) << c.name;
        EXPECT_EQ(window.fromMs, c.expected.fromMs) << c.name;
        EXPECT_EQ(window.toMs, c.expected.toMs) << c.name;
        EXPECT_EQ(window.exitBeyondWindow, c.expected.exitBeyondWindow) << c.name;
    }
}

TEST(TradeStatisticsTest, RatiosOfASummary)
{
    EXPECT_DOUBLE_EQ(winRatePercent(3, 1), 75.0);
    EXPECT_DOUBLE_EQ(winRatePercent(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(winRatePercent(0, 2), 0.0);
    EXPECT_DOUBLE_EQ(averageRMultiple(3.0, 4), 0.75);
    EXPECT_TRUE(std::isnan(averageRMultiple(0.0, 0)));

    const auto [factor, loss] = profitFactorOf(300.0, 120.0);
    EXPECT_DOUBLE_EQ(factor, 2.5);
    EXPECT_DOUBLE_EQ(loss, 120.0);
    // A loss as small as 1e-9 counts as none, so the factor is NaN instead of a huge number, while
    // the loss itself is returned unchanged.
    for (const double tinyLoss : {0.0, 1e-9}) {
        const auto [noFactor, keptLoss] = profitFactorOf(300.0, tinyLoss);
        EXPECT_TRUE(std::isnan(noFactor)) << tinyLoss;
        EXPECT_DOUBLE_EQ(keptLoss, tinyLoss);
    }
}

} // namespace
} // namespace veltrane
