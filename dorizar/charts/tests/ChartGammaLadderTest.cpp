/*
 * Checks the gamma ladder's decisions without painting: whether it shows, what its largest value
 * is, how strong a wall is, which walls are nearest and what its title says. Each test fills a
 * ChartMarketLevels with strikes, earlier windows, top strikes or a summary and asks a
 * ChartGammaLadder made from it and a view of the chart. That view fixes the price range, tick and
 * last trade, so what counts as in range follows from it.
 */
#include "charts/ChartGammaLadder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// Call and put default to 0, so a strike may carry net gamma alone.
GexStrike strike(double price, double net, double call = 0, double put = 0)
{
    GexStrike s;
    s.strike = price;
    s.netGex = net;
    s.callGex = call;
    s.putGex = put;
    return s;
}

// A 4900..5100 range on a 400 px plot with 80 bars in view, ES ticks, last trade 5000.
ChartGammaLadderView esView()
{
    ChartGammaLadderView view;
    view.low = 4900;
    view.high = 5100;
    view.plot = {8, 0, 600, 400};
    view.visibleBars = 80;
    view.tickSize = 0.25;
    view.lastPrice = 5000;
    return view;
}

TEST(ChartGammaLadderTest, TheLadderShowsOnlyWithReadableGammaInTheDisplayedRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QList<GexStrike> strikes;
        QList<GexPriorWindow> priors;
        bool ladderOn;
        int64_t visibleBars;
        bool visible;
    };
    // It takes one readable value other than zero inside 4900 to 5100. In the last case the strike
    // is zero and out of range, and the earlier window's 2 at 5010 is enough by itself.
    const std::vector<Case> cases = {
        {"a strike in range", {strike(5000, 3)}, {}, true, 80, true},
        {"switched off", {strike(5000, 3)}, {}, false, 80, false},
        {"no bars in view", {strike(5000, 3)}, {}, true, 0, false},
        {"only beyond the range", {strike(5200, 3), strike(4800, 3)}, {}, true, 80, false},
        {"an unreadable value", {strike(5000, nan)}, {}, true, 80, false},
        {"all zero", {strike(5000, 0)}, {}, true, 80, false},
        {"a zero strike and an earlier window in range", {strike(5200, 0)}, {{5, {QPointF(5010, 2)}, 0}}, true, 80,
         true},
    };
    for (const Case& k : cases) {
        // Each case gets a market of its own, so no strikes or earlier windows carry over from the
        // case before.
        ChartMarketLevels market;
        market.setStrikes(k.strikes);
        market.setPriors(k.priors);
        market.setLadderEnabled(k.ladderOn);
        ChartGammaLadderView view = esView();
        view.visibleBars = k.visibleBars;
        EXPECT_EQ(ChartGammaLadder(market, view).visible(), k.visible) << k.name;
    }
}

TEST(ChartGammaLadderTest, TheLargestValueCountsOnlyWhatIsInRange)
{
    ChartMarketLevels market;
    market.setStrikes({strike(5000, -3, 4, -6), strike(5300, 50)});
    // Sizes are compared without their sign. In range are 3, 4 and 6 from the strike and 9 from
    // the earlier window, so the answer is 9; the 50 at 5300 and the 99 at 4000 are out. Without
    // the windows the put's 6 is left as the largest.
    market.setPriors({{1, {QPointF(5050, -9), QPointF(4000, 99)}, 0}});
    EXPECT_DOUBLE_EQ(ChartGammaLadder(market, esView()).visibleMax(), 9);
    market.setPriors({});
    EXPECT_DOUBLE_EQ(ChartGammaLadder(market, esView()).visibleMax(), 6);
}

TEST(ChartGammaLadderTest, AWallsTierFollowsItsShareOfTheLargestOrATopStrike)
{
    struct Case {
        const char* name;
        GexStrike strike;
        int tier;
    };
    // The largest is 10. A call of 5.5 is 55 % and gives tier 2, 5.4 gives tier 1; the put of 1 is
    // not added, or 6.4 would be strong too. A net of 2 just reaches 20 %, while -1.9 falls short.
    // 5010.125 is half of a 0.25 tick from the top strike, which still counts and lifts a value of
    // 1 % to tier 2.
    const std::vector<Case> cases = {
        {"55 % of the largest", strike(5000, 0, 5.5, 1), 2},
        {"just under 55 %", strike(5000, 0, 5.4, 1), 1},
        {"20 %", strike(5000, 2), 1},
        {"under 20 %", strike(5000, -1.9), 0},
        {"a top strike within half a tick", strike(5010.125, 0.1), 2},
        {"a tick from the top strike", strike(5010.25, 0.1), 0},
    };
    ChartMarketLevels market;
    market.setTopStrikes({QPointF(5010, 1)});
    const ChartGammaLadder ladder(market, esView());
    for (const Case& k : cases)
        EXPECT_EQ(ladder.wallTier(k.strike, 10), k.tier) << k.name;
    // A largest of 0 must give tier 0 even for a strike of 10, as there is no share to work out.
    EXPECT_EQ(ladder.wallTier(strike(5000, 10), 0), 0) << "nothing to compare with";
}

TEST(ChartGammaLadderTest, TheNearestStrongWallsAroundTheLastTradeNeedAKnownRegime)
{
    ChartMarketLevels market;
    // The largest is 10, so 5010 with its 1 is too weak although it is the nearest above 5000. The
    // next above is 5020 at 90 % and the nearest below is 4980 at 80 %; the walls of 10 lie
    // farther out.
    market.setStrikes({strike(4950, 10), strike(4980, 8), strike(5020, -9), strike(5060, 10), strike(5010, 1)});
    GexSummary summary;
    summary.regime = QStringLiteral("positive");
    market.setSummary(summary);
    ChartGammaLadder::Walls walls = ChartGammaLadder(market, esView()).nearestWalls();
    ASSERT_TRUE(walls.above.has_value());
    ASSERT_TRUE(walls.below.has_value());
    EXPECT_EQ(walls.above->strike, 5020);
    EXPECT_EQ(walls.below->strike, 4980);

    ChartGammaLadderView outside = esView();
    outside.lastPrice = 5150;
    walls = ChartGammaLadder(market, outside).nearestWalls();
    EXPECT_FALSE(walls.above || walls.below) << "the last trade beyond the range";

    // The view is the usual one again, so the regime alone is what leaves both walls empty.
    summary.regime = QStringLiteral("unknown");
    market.setSummary(summary);
    walls = ChartGammaLadder(market, esView()).nearestWalls();
    EXPECT_FALSE(walls.above || walls.below);
}

TEST(ChartGammaLadderTest, TheTitleCountsTheStrikesBeyondTheRange)
{
    ChartMarketLevels market;
    // 4800 and 5300 are beyond the range. 5100 is exactly its upper end and counts as in view,
    // which makes 2.
    market.setStrikes({strike(4800, 1), strike(5000, 1), strike(5100, 1), strike(5300, 1)});
    const ChartGammaLadder ladder(market, esView());
    EXPECT_EQ(ladder.title(kLadderFull), QStringLiteral("GAMMA OI+VOL \u00b7 2 beyond view"));
    EXPECT_EQ(ladder.title(kLadderNarrow), QStringLiteral("GAMMA WALLS \u00b7 2 strikes beyond view"));
    // With nothing beyond the range the title ends after the name, with no count of 0.
    market.setStrikes({strike(5000, 1)});
    EXPECT_EQ(ChartGammaLadder(market, esView()).title(kLadderFull), QStringLiteral("GAMMA OI+VOL"));
}

} // namespace
} // namespace veltrane
