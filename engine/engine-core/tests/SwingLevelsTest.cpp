/*
 * Checks swing detection, the choice of one heavy price level at a swing bar, and the tiering of
 * an RSI computed on cumulative volume delta. findSwingPoints gives bar indices with a kind, and
 * swingLevelAt takes a bar index with that bar's levels and returns a level or nothing. CvdRsi
 * keeps running averages between next() calls, so bars must be fed in order and each series needs
 * its own object. Its result is optional, and climaxTier accepts a missing value.
 */
#include "veltrane/core/chart_v2/algorithms/ClimaxTiers.h"
#include "veltrane/core/chart_v2/algorithms/SwingLevels.h"
#include "TestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane::core::chart_v2 {

// Found by gtest through argument lookup, so it lives beside SwingPoint.
void PrintTo(const SwingPoint& p, std::ostream* os) {
    *os << (p.kind == SwingKind::High ? "high@" : "low@") << p.barIndex;
}

namespace {

// One high and one low per bar under the same index, so both vectors need the same length.
struct Series {
    std::vector<double> highs;
    std::vector<double> lows;
};

// `count` flat bars at 100 with a few highs and lows changed.
Series flatSeries(std::size_t count, std::vector<std::pair<std::size_t, double>> highs = {},
                  std::vector<std::pair<std::size_t, double>> lows = {}) {
    // Equal neighbours can't be strict extremes, so the flat bars yield no swings of their own.
    Series s{std::vector<double>(count, 100.0), std::vector<double>(count, 100.0)};
    for (auto [i, v] : highs) s.highs[i] = v;
    for (auto [i, v] : lows) s.lows[i] = v;
    return s;
}

struct SwingPointCase {
    const char* name;
    Series series;
    std::vector<SwingPoint> expected;
};

TEST(SwingPointsTest, FindsStrictExtremesWithinTheLookback) {
    // A swing needs 15 bars on both sides, so 31 bars leave just bar 15 and 40 bars leave 15 to
    // 24. Highs at 18 and 21 both reach 110 within each other's range, so neither is strictly
    // highest. Bars 20 and 36 are 16 apart, one more than the lookback, so both count. Results are
    // ordered by bar, with high before low on the same bar.
    const std::vector<SwingPointCase> cases = {
        {"too few bars for any swing", flatSeries(30, {{15, 110}}), {}},
        {"first eligible bar of 31", flatSeries(31, {{15, 110}}), {{15, SwingKind::High}}},
        {"bar before the lookback is never a swing", flatSeries(40, {{14, 110}}), {}},
        {"last eligible bar is n-16", flatSeries(40, {{24, 110}}), {{24, SwingKind::High}}},
        {"bar after n-16 is never a swing", flatSeries(40, {{25, 110}}), {}},
        {"equal highs three bars apart cancel", flatSeries(40, {{18, 110}, {21, 110}}), {}},
        {"higher bar 16 away does not count", flatSeries(60, {{20, 110}, {36, 120}}),
         {{20, SwingKind::High}, {36, SwingKind::High}}},
        {"swing low", flatSeries(40, {}, {{20, 90}}), {{20, SwingKind::Low}}},
        {"bar both high and low counts twice, high first", flatSeries(40, {{20, 110}}, {{20, 90}}),
         {{20, SwingKind::High}, {20, SwingKind::Low}}},
        {"NaN neighbour does not disqualify", flatSeries(40, {{20, 110}, {25, kNaN}}), {{20, SwingKind::High}}},
        {"ascending order across kinds", flatSeries(60, {{40, 110}}, {{20, 90}}),
         {{20, SwingKind::Low}, {40, SwingKind::High}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findSwingPoints(c.series.highs, c.series.lows), c.expected) << c.name;
    }
}

struct SwingLevelCase {
    const char* name;
    std::vector<FootprintLevel> levels;
    std::optional<SwingLevel> expected;
};

TEST(SwingLevelsTest, HeaviestLevelMustReachTheThreshold) {
    // Price is row * 0.25, so row 104 gives 26.0. The threshold of 20 applies to the stronger
    // side, not to the total: 12 + 19 = 31 still gives nothing. The heaviest total is picked
    // before the threshold is tested, so in the last case row 104 wins with 20 against 19 and then
    // fails, its sides being 10 each. Rows 100 and 96 tie at 40, and the later list entry wins
    // even though its price is lower.
    const std::vector<SwingLevelCase> cases = {
        {"no levels", {}, std::nullopt},
        {"stronger side 19 is too weak", {{100, 12, 19, 1}}, std::nullopt},
        {"sell 20 reaches it, sell dominant", {{100, 12, 20, 1}}, SwingLevel{7, 25.0, 12, 20, true}},
        {"a tie is sell dominant", {{100, 20, 20, 1}}, SwingLevel{7, 25.0, 20, 20, true}},
        {"buy 21 is buy dominant", {{100, 21, 20, 1}}, SwingLevel{7, 25.0, 21, 20, false}},
        {"heaviest level chosen, not the first", {{100, 5, 5, 1}, {104, 30, 1, 1}, {108, 2, 2, 1}},
         SwingLevel{7, 26.0, 30, 1, false}},
        {"equal totals: the later level wins", {{100, 30, 10, 1}, {96, 10, 30, 1}}, SwingLevel{7, 24.0, 10, 30, true}},
        {"a light heaviest level gives nothing even when another side is strong",
         {{100, 19, 0, 1}, {104, 10, 10, 1}}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = swingLevelAt(7, c.levels, 0.25);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        // After the ASSERT both sides are present or both absent, so this skips the cases that
        // expect nothing.
        if (!got) continue;
        EXPECT_EQ(got->barIndex, c.expected->barIndex) << c.name;
        EXPECT_DOUBLE_EQ(got->price, c.expected->price) << c.name;
        EXPECT_EQ(got->buyVolume, c.expected->buyVolume) << c.name;
        EXPECT_EQ(got->sellVolume, c.expected->sellVolume) << c.name;
        EXPECT_EQ(got->sellDominant, c.expected->sellDominant) << c.name;
    }
}

TEST(ClimaxTiersTest, TierBoundsAreStrict) {
    // Tiers 1 to 3 lie above 70, 75 and 80, tiers 4 to 6 below 30, 25 and 20, and 0 covers the
    // rest. A value on a bound stays in the milder tier: 75.0 gives 1 and 75.5 gives 2.
    const std::vector<std::pair<std::optional<double>, uint8_t>> cases = {
        {std::nullopt, 0}, {kNaN, 0},  {50.0, 0}, {70.0, 0}, {70.5, 1}, {75.0, 1}, {75.5, 2},
        {80.0, 2},         {80.5, 3},  {100.0, 3}, {30.0, 0}, {29.5, 4}, {25.0, 4}, {24.5, 5},
        {20.0, 5},         {19.5, 6},  {0.0, 6},
    };
    for (auto [rsi, tier] : cases) {
        EXPECT_EQ(climaxTier(rsi), tier) << (rsi ? std::to_string(*rsi) : "missing");
    }
}

TEST(ClimaxTiersTest, FirstValueAtThePeriodThenWilderSmoothing) {
    // Changes 1..20 gain 3, changes 21..30 lose 2: average gain 2, average
    // loss 2/3, RS 3, RSI 75 at bar 30.
    CvdRsi rsi;
    std::vector<std::optional<double>> values;
    // Bar 0 only starts the series. Its delta of 5 must stay out of the averages, or the gain
    // would not be 20 * 3 / 30 = 2.
    values.push_back(rsi.next(5.0, 0.0));
    for (int i = 1; i <= 20; ++i) values.push_back(rsi.next(3.0, 0.0));
    for (int i = 21; i <= 30; ++i) values.push_back(rsi.next(0.0, 2.0));
    // Bar 31 gains 6: gain 2 + (6-2)/30, loss (2/3)(29/30).
    values.push_back(rsi.next(6.0, 0.0));

    for (std::size_t i = 0; i < kClimaxRsiPeriod; ++i) EXPECT_FALSE(values[i].has_value()) << "bar " << i;
    ASSERT_TRUE(values[30].has_value());
    EXPECT_NEAR(*values[30], 75.0, 1e-9);
    // Equal to (2 * 29 + 6) / 30: the old average keeps 29 parts of 30 and the new change gets
    // one.
    const double gain = 2.0 + 4.0 / 30.0;
    // A gaining bar counts as a loss of zero, so the average loss just decays.
    const double loss = (2.0 / 3.0) * 29.0 / 30.0;
    ASSERT_TRUE(values[31].has_value());
    EXPECT_NEAR(*values[31], 100.0 - 100.0 / (gain / loss + 1.0), 1e-9);
}

TEST(ClimaxTiersTest, FlatAndOneSidedDeltaGiveFiftyAndHundred) {
    CvdRsi flat;
    CvdRsi rising;
    CvdRsi falling;
    // Deltas are 0, +8 and -8 per bar. With no losses the gain to loss ratio would divide by zero,
    // so the results 100 and 50 can't come from the plain formula.
    for (int i = 0; i < 40; ++i) {
        const auto f = flat.next(7.0, 7.0);
        const auto r = rising.next(9.0, 1.0);
        const auto d = falling.next(1.0, 9.0);
        if (i < 30) continue;
        EXPECT_EQ(f, 50.0) << i;
        EXPECT_EQ(r, 100.0) << i;
        EXPECT_EQ(d, 0.0) << i;
    }
}

}  // namespace
}  // namespace veltrane::core::chart_v2
