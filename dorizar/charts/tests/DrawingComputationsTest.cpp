/*
 * These GoogleTest cases check the pure chart drawing computations: zigzag pivots, the VWAP
 * anchored at a time, and the volume profile of a time range. Small helpers turn rows of numbers
 * into bars one minute apart, the tests pass those as a pointer and a count, and the results are
 * compared with values worked by hand. Parameters arrive as JSON text and go through the parsers,
 * which are tested for their fallbacks and limits too. The cases share no mutable state, so they
 * can run in any order.
 */
#include "charts/DrawingComputations.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

constexpr int64_t kFirstBarMs = 1'772'700'000'000;
constexpr int64_t kBarMs = 60'000;

// Plain high and low only; the Heikin-Ashi slots stay 0 unless asked for.
std::vector<ChartV2Bar> plainBars(const std::vector<std::pair<double, double>>& highLow, bool asHeikinAshi = false)
{
    std::vector<ChartV2Bar> bars;
    for (std::size_t i = 0; i < highLow.size(); ++i) {
        ChartV2Bar bar{};
        bar.time = kFirstBarMs + int64_t(i) * kBarMs;
        if (asHeikinAshi) {
            bar.ha_high = highLow[i].first;
            bar.ha_low = highLow[i].second;
        } else {
            bar.high = highLow[i].first;
            bar.low = highLow[i].second;
            // The Heikin-Ashi slots get decoys 50 points wider than the plain range. A computation
            // that read them although plain prices exist would report 160 instead of 110 as the
            // swing high.
            bar.ha_high = highLow[i].first + 50;
            bar.ha_low = highLow[i].second - 50;
        }
        bars.push_back(bar);
    }
    return bars;
}

std::vector<ZigZagPivot> pivotsOf(const std::vector<ChartV2Bar>& bars, const QString& params)
{
    // The output starts with a junk pivot, so the cases that expect no pivots also prove that
    // earlier contents are dropped, even when there are too few bars to work on.
    std::vector<ZigZagPivot> out{{99, 99}};
    zigZagPivots(bars.data(), int64_t(bars.size()), zigZagParams(params), out);
    return out;
}

void expectPivots(const std::vector<ZigZagPivot>& got, const std::vector<ZigZagPivot>& want, const char* name)
{
    // A size mismatch ends this helper before the loop can index past the shorter list; the caller
    // still goes on to its next case.
    ASSERT_EQ(got.size(), want.size()) << name;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].bar, want[i].bar) << name << " pivot " << i;
        EXPECT_DOUBLE_EQ(got[i].price, want[i].price) << name << " pivot " << i;
    }
}

// Up 10 %, down, down again, up: with a 10 % reversal the pivots are worked by hand.
const std::vector<std::pair<double, double>> kSwings{{100, 95}, {105, 100}, {110, 104}, {102, 98}, {99.5, 90}, {101, 97}};

TEST(ZigZagTest, PivotsAlternateFromTheFirstReversalToThePendingExtreme)
{
    // With kSwings and depth 1, the low of 95 is confirmed once a high reaches 95 x 1.1 = 104.5
    // (bar 1 has 105). The high of 110 is confirmed by a low at or under 99 (bar 3 has 98), and
    // the low of 90 by a high of at least 99 (bar 5 has 101). That 101 is the pending extreme and
    // is still reported as the last pivot.
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> bars;
        const char* params;
        bool heikinAshi;
        std::vector<ZigZagPivot> pivots;
    } cases[] = {
        {"depth 1", kSwings, "{\"reversalPct\":10,\"depth\":1}", false, {{0, 95}, {2, 110}, {4, 90}, {5, 101}}},
        {"depth 0 counts as 1", kSwings, "{\"reversalPct\":10,\"depth\":0}", false,
         {{0, 95}, {2, 110}, {4, 90}, {5, 101}}},
        {"depth 3 holds the high", kSwings, "{\"reversalPct\":10,\"depth\":3}", false, {{0, 95}, {2, 110}}},
        {"Heikin-Ashi extremes where the plain ones are 0", kSwings, "{\"reversalPct\":10,\"depth\":1}", true,
         {{0, 95}, {2, 110}, {4, 90}, {5, 101}}},
        {"two bars", {{100, 95}, {120, 90}}, "", false, {}},
        {"never a 3 % move", {{100, 99}, {100.5, 99.2}, {101, 99.5}, {100.8, 99.1}}, "", false, {}},
        // The first pivot sits at the bar of its own extreme, not at the bar of the
        // low that was tracked beside it.
        {"first high before lower lows", {{100, 99}, {99.5, 98}, {98, 96.9}}, "", false, {{0, 100}, {2, 96.9}}},
    };
    // Empty parameters mean a 3 % reversal. From a high of 100 the limit is 97, so the low of 96.9
    // at bar 2 makes two pivots, while lows from 99 would need a high of 101.97 and 101 falls
    // short.
    for (const auto& c : cases)
        expectPivots(pivotsOf(plainBars(c.bars, c.heikinAshi), QString::fromLatin1(c.params)), c.pivots, c.name);
}

TEST(ZigZagTest, ParametersOutOfRangeFallBackToThreePercentAndDepthOne)
{
    // A missing depth becomes 3, but a depth given as -4 becomes 1, so absent and out of range are
    // different cases. For the reversal both end at 3.0.
    const struct {
        const char* name;
        const char* params;
        double reversal;
        int depth;
    } cases[] = {
        {"empty", "", 3.0, 3}, {"zero", "{\"reversalPct\":0}", 3.0, 3},
        {"negative", "{\"reversalPct\":-2,\"depth\":-4}", 3.0, 1}, {"given", "{\"reversalPct\":1.5,\"depth\":5}", 1.5, 5},
    };
    for (const auto& c : cases) {
        const ZigZagParams params = zigZagParams(QString::fromLatin1(c.params));
        EXPECT_DOUBLE_EQ(params.reversalPct, c.reversal) << c.name;
        EXPECT_EQ(params.depth, c.depth) << c.name;
    }
}

// Heikin-Ashi high, low and close (typical price (h + l + c) / 3) and volume.
std::vector<ChartV2Bar> vwapBars(const std::vector<std::array<double, 4>>& rows)
{
    std::vector<ChartV2Bar> bars;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ChartV2Bar bar{};
        bar.time = kFirstBarMs + int64_t(i) * kBarMs;
        bar.ha_high = rows[i][0];
        bar.ha_low = rows[i][1];
        bar.ha_close = rows[i][2];
        bar.volume = rows[i][3];
        bars.push_back(bar);
    }
    return bars;
}

TEST(AnchoredVwapTest, TheAnchorTakesTheNearerBarAndTheEarlierOneHalfWay)
{
    // The prices and volumes are all 1 because the anchor lookup depends on the bar times alone.
    const std::vector<ChartV2Bar> bars = vwapBars({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    const struct {
        const char* name;
        int64_t timeMs;
        int64_t bar;
    } cases[] = {
        {"on a bar", kFirstBarMs + 2 * kBarMs, 2},
        {"nearer the later bar", kFirstBarMs + kBarMs + 40'000, 2},
        {"nearer the earlier bar", kFirstBarMs + kBarMs + 20'000, 1},
        {"half way", kFirstBarMs + kBarMs + 30'000, 1},
        {"before the first bar", kFirstBarMs - 5 * kBarMs, 0},
        {"after the last bar", kFirstBarMs + 40 * kBarMs, 3},
    };
    // A time 40 s after bar 1 is 20 s from bar 2 and picks bar 2; at 30 s the distances are equal
    // and bar 1 wins. Times outside the series take the first or last bar, and an empty series
    // gives -1.
    for (const auto& c : cases)
        EXPECT_EQ(anchorBarForTime(bars.data(), int64_t(bars.size()), c.timeMs), c.bar) << c.name;
    EXPECT_EQ(anchorBarForTime(nullptr, 0, kFirstBarMs), -1);
}

TEST(AnchoredVwapTest, VolumeWeightedTypicalPricesFromTheAnchorToTheLastBarInView)
{
    // Typical prices 10, 13, 16 and 19.
    const std::vector<std::array<double, 4>> rows{{12, 9, 9, 100}, {15, 12, 12, 200}, {18, 15, 15, 100}, {21, 18, 18, 100}};
    // The running sums of price x volume over volume are 1000/100 = 10, 3600/300 = 12, 5200/400 =
    // 13 and 7100/500 = 14.2. With the view starting at bar 1 its first point is still 12, not 13,
    // because summing starts at the anchor and not at the view. With no volume on the anchor, bar
    // 2 gives 4200/300 = 14.
    const struct {
        const char* name;
        double firstVolume;
        int64_t firstInView, visible;
        std::vector<AnchoredVwapPoint> points;
        double last;
        bool anchorInView;
    } cases[] = {
        {"all in view", 100, 0, 4, {{0, 10}, {1, 12}, {2, 13}, {3, 14.2}}, 14.2, true},
        {"the view ends at bar 2", 100, 0, 3, {{0, 10}, {1, 12}, {2, 13}}, 13, true},
        {"the anchor left of the view", 100, 1, 3, {{1, 12}, {2, 13}, {3, 14.2}}, 14.2, false},
        {"an anchor without volume starts at its typical price", 0, 0, 3, {{0, 10}, {1, 13}, {2, 14}}, 14, true},
    };
    for (const auto& c : cases) {
        std::vector<std::array<double, 4>> data = rows;
        data[0][3] = c.firstVolume;
        const std::vector<ChartV2Bar> bars = vwapBars(data);
        AnchoredVwapSeries series;
        anchoredVwapSeries(bars.data(), int64_t(bars.size()), kFirstBarMs, c.firstInView, c.visible, series);
        EXPECT_EQ(series.anchorBar, 0) << c.name;
        EXPECT_EQ(series.anchorInView, c.anchorInView) << c.name;
        // The last value belongs to the last bar in view, so it is 13 when the view stops at bar 2
        // although bar 3 exists.
        EXPECT_NEAR(series.lastVwap, c.last, 1e-9) << c.name;
        ASSERT_EQ(series.points.size(), c.points.size()) << c.name;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(series.points[i].bar, c.points[i].bar) << c.name;
            EXPECT_NEAR(series.points[i].vwap, c.points[i].vwap, 1e-9) << c.name << " point " << i;
        }
    }
    AnchoredVwapSeries none;
    anchoredVwapSeries(nullptr, 0, kFirstBarMs, 0, 10, none);
    EXPECT_TRUE(none.points.empty());
}

// Heikin-Ashi low and high with a volume, a minute apart.
std::vector<ChartV2Bar> profileBars(const std::vector<std::array<double, 3>>& rows)
{
    std::vector<ChartV2Bar> bars;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ChartV2Bar bar{};
        // The range anchors are passed in milliseconds while these bars carry seconds, so the
        // profile has to bring both to one unit before it compares them.
        bar.time = (kFirstBarMs + int64_t(i) * kBarMs) / 1000; // stored in seconds
        bar.ha_low = rows[i][0];
        bar.ha_high = rows[i][1];
        bar.volume = rows[i][2];
        bars.push_back(bar);
    }
    return bars;
}

TEST(RangeProfileTest, RowsSplitEachBarsVolumeAndTheValueAreaGrowsFromThePoc)
{
    // The expected areas fit a share of 0.70. In the first case 70 of 100 is needed: row 1 holds
    // 20, and rows 2, 3 and 4 bring it to 40, 60 and 80. In the second, 63 of 90 is needed: 40
    // grows to 50, 60 and 70 through rows 3 to 5.
    RangeProfileParams six;
    six.rows = 6;
    const struct {
        const char* name;
        std::vector<std::array<double, 3>> bars;
        RangeProfileParams params;
        std::vector<double> rows;
        int poc;
        double vaTop, vaBottom, pocPrice;
    } cases[] = {
        // 100..106 in rows of 1: the second bar spans rows 1 to 4, a quarter of 40 each;
        // rows 1 to 4 tie for the largest and the lowest is the POC.
        {"a bar over four rows", {{100, 106, 60}, {101.5, 104.5, 40}}, six, {10, 20, 20, 20, 20, 10}, 1, 105, 101,
         101.5},
        // Rows above and below the area tie at every step: it grows upwards.
        {"ties grow upwards", {{100, 106, 60}, {102.2, 102.8, 30}}, six, {10, 10, 40, 10, 10, 10}, 2, 106, 102, 102.5},
    };
    for (const auto& c : cases) {
        const std::vector<ChartV2Bar> bars = profileBars(c.bars);
        RangeProfile profile;
        // Anchors given last first: either order.
        ASSERT_TRUE(rangeVolumeProfile(bars.data(), int64_t(bars.size()), kFirstBarMs + kBarMs, kFirstBarMs, c.params,
                                       profile))
            << c.name;
        ASSERT_EQ(profile.rows.size(), c.rows.size()) << c.name;
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_NEAR(profile.rows[i], c.rows[i], 1e-9) << c.name << " row " << i;
        EXPECT_EQ(profile.pocRow, c.poc) << c.name;
        EXPECT_NEAR(profile.valueAreaTop, c.vaTop, 1e-9) << c.name;
        EXPECT_NEAR(profile.valueAreaBottom, c.vaBottom, 1e-9) << c.name;
        EXPECT_NEAR(profile.pocPrice, c.pocPrice, 1e-9) << c.name;
    }
}

TEST(RangeProfileTest, OnlyBarsInsideTheTimeRangeCountAndAFlatRangeHasNoProfile)
{
    // The outer bars reach 90..200 and 0..500, so counting either would move the low and high
    // checked below. Both ends of the range are inclusive: without bar 1 the low would be 101.5.
    const std::vector<ChartV2Bar> bars = profileBars({{90, 200, 1000}, {100, 106, 60}, {101.5, 104.5, 40}, {0, 500, 9}});
    RangeProfileParams six;
    six.rows = 6;
    RangeProfile profile;
    ASSERT_TRUE(rangeVolumeProfile(bars.data(), 4, kFirstBarMs + kBarMs, kFirstBarMs + 2 * kBarMs, six, profile));
    EXPECT_DOUBLE_EQ(profile.low, 100);
    EXPECT_DOUBLE_EQ(profile.high, 106);

    // A range with no height cannot be cut into rows, and one without volume has no largest row;
    // both report false.
    const std::vector<ChartV2Bar> flat = profileBars({{100, 100, 50}, {100, 100, 70}});
    EXPECT_FALSE(rangeVolumeProfile(flat.data(), 2, kFirstBarMs, kFirstBarMs + kBarMs, six, profile));
    const std::vector<ChartV2Bar> silent = profileBars({{100, 104, 0}, {101, 103, 0}});
    EXPECT_FALSE(rangeVolumeProfile(silent.data(), 2, kFirstBarMs, kFirstBarMs + kBarMs, six, profile));
}

TEST(RangeProfileTest, RowsAndValueAreaAreClampedToTheirRanges)
{
    // The value area is given in percent but held as a fraction: 10 is raised to 0.30 and 150 is
    // cut to 1.0. Row counts stay within 6 and 120.
    const struct {
        const char* name;
        const char* params;
        int rows;
        double va;
    } cases[] = {
        {"defaults", "", 24, 0.70},         {"500 rows", "{\"rows\":500}", 120, 0.70},
        {"2 rows", "{\"rows\":2}", 6, 0.70}, {"value area 10", "{\"va\":10}", 24, 0.30},
        {"value area 150", "{\"va\":150}", 24, 1.0},
    };
    for (const auto& c : cases) {
        const RangeProfileParams params = rangeProfileParams(QString::fromLatin1(c.params));
        EXPECT_EQ(params.rows, c.rows) << c.name;
        EXPECT_DOUBLE_EQ(params.valueArea, c.va) << c.name;
    }
}

} // namespace
} // namespace veltrane
