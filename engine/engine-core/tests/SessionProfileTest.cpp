/*
 * Checks build_session_profile, which turns a slice of candles and their price levels into volume
 * rows, a value area, an initial balance and a nested TPO profile. Most tests fill a Series with
 * chained bar() calls and then call profile(), which passes the whole series as one window; the
 * last two call the builder directly to vary the window, tick or period. Expected values are
 * worked by hand from small rows, except in the random test, where referenceVolumeRows rebuilds
 * the rows with a map.
 */
#include "veltrane/core/tpo_v2/SessionProfile.h"
#include "TestNumbers.h"

#include "TpoTestTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace veltrane::core::tpo_v2 {
namespace {

using test::kPeriod;
using test::kT0;

// Candles and their level lists side by side, as the profile reads them.
struct Series {
    std::vector<Candle> candles;
    std::vector<std::vector<CandleLevel>> levels;

    // Appends to both vectors in one step, which keeps their indices aligned; a bar without levels
    // still gets an empty list. Offsets are seconds from kT0 and may run backwards.
    Series& bar(int64_t offset, double low, double high, std::vector<CandleLevel> lv = {}) {
        Candle c;
        c.time = kT0 + offset;
        c.low = low;
        c.high = high;
        candles.push_back(c);
        levels.push_back(std::move(lv));
        return *this;
    }
    // The window end is exclusive, so candles.size() takes in the last bar.
    SessionWindow all() const { return {kT0 / 86400, 0, candles.size(), kLabelRegular}; }
    std::optional<SessionProfile> profile(double tick = 1.0) const {
        return build_session_profile(candles, levels, all(), tick, kPeriod);
    }
};

TEST(SessionProfileTest, VolumeRowsPricesAndValueArea) {
    Series s;
    s.bar(0, 10.0, 14.0, {{10, 1.0, 0.0, 1}, {11, 2.0, 1.0, 2}, {12, 5.0, 5.0, 8}})
        .bar(60, 11.0, 13.0, {{13, 2.0, 2.0, 3}, {14, 1.0, 0.0, 1}, {12, 0.0, 2.0, 1}});
    // Row 12 gets 5 + 5 from the first bar and 0 + 2 from the second, so its volume of 12 comes
    // from two levels.
    const auto p = s.profile(0.5);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->volume_rows.size(), 5u);
    const VolumeRow& poc = p->volume_rows[2];
    EXPECT_EQ(poc.row, 12);
    EXPECT_EQ(poc.volume, 12u);
    EXPECT_EQ(poc.buy, 5u);
    EXPECT_EQ(poc.sell, 7u);
    EXPECT_EQ(poc.levels, 2u);
    EXPECT_EQ(p->total_volume, 21u);
    EXPECT_EQ(p->max_row_volume, 12u);
    EXPECT_EQ(p->vpoc_index, 2u);
    // Target round(14.7) = 15: above pair 5, below pair 4 -> up, 12 + 4 = 16.
    EXPECT_EQ(p->val_index, 2u);
    // Row 13 alone lifts 12 to 16, past the target of 15, so row 14 stays out although it helped
    // the upper pair win.
    EXPECT_EQ(p->vah_index, 3u);
    // The point of control is the middle of its row, (12 + 0.5) * 0.5 = 6.25. Highs are the top
    // edge of their row, so vah is (13 + 1) * 0.5 = 7.0, while lows are the bottom edge.
    EXPECT_DOUBLE_EQ(p->vpoc, 6.25);
    EXPECT_DOUBLE_EQ(p->vah, 7.0);
    EXPECT_DOUBLE_EQ(p->val, 6.0);
    EXPECT_DOUBLE_EQ(p->price_low, 5.0);
    EXPECT_DOUBLE_EQ(p->price_high, 7.5);
    EXPECT_EQ(p->tick_size, 0.5);
}

TEST(SessionProfileTest, EqualLargestRowsGiveTheLowerVpoc) {
    Series s;
    // Rows arrive as 3, 1, 2, so the tie at volume 4 must be settled by price and not by order of
    // arrival.
    s.bar(0, 1.0, 3.0, {{3, 4.0, 0.0, 0}, {1, 4.0, 0.0, 0}, {2, 1.0, 0.0, 0}});
    const auto p = s.profile();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->volume_rows[p->vpoc_index].row, 1);
}

struct LevelCase {
    std::string name;
    CandleLevel level;
    bool hasProfile;
    uint64_t volume, buy, sell;
};

TEST(SessionProfileTest, LevelSidesAreRoundedAndTradesWithoutVolumeCountOne) {
    // Each side is rounded on its own before the sum: 0.5 and 2.5 become 1 and 3, volume 4, where
    // rounding the sum would give 3. When both sides round to zero but trades were seen, the level
    // counts as 1, however many trades there were, and buy and sell stay 0.
    const std::vector<LevelCase> cases = {
        {"fractions_with_trades_count_one", {7, 0.4, 0.4, 3}, true, 1, 0, 0},
        {"fractions_without_trades_add_nothing", {7, 0.4, 0.4, 0}, false, 0, 0, 0},
        {"halves_round_away_from_zero", {7, 0.5, 2.5, 0}, true, 4, 1, 3},
        {"negative_and_nan_sides_are_zero", {7, -5.0, kNaN, 2}, true, 1, 0, 0},
        {"huge_side_saturates", {7, 1e30, 1e30, 0}, true, UINT64_MAX, UINT64_MAX, UINT64_MAX},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Series s;
        s.bar(0, 7.0, 7.0, {c.level});
        const auto p = s.profile();
        // ASSERT_EQ leaves the whole test on a mismatch, so past this line p is present exactly
        // when the case expects it.
        ASSERT_EQ(p.has_value(), c.hasProfile);
        if (!p) continue;
        ASSERT_EQ(p->volume_rows.size(), 1u);
        EXPECT_EQ(p->volume_rows[0].volume, c.volume);
        EXPECT_EQ(p->volume_rows[0].buy, c.buy);
        EXPECT_EQ(p->volume_rows[0].sell, c.sell);
        EXPECT_EQ(p->total_volume, c.volume);
        // One row: the value area and both points of control sit on it.
        EXPECT_EQ(p->val_index, 0u);
        EXPECT_EQ(p->vah_index, 0u);
        ASSERT_TRUE(p->tpo);
        EXPECT_DOUBLE_EQ(*p->tpoc, 7.5);
    }
}

// The volume rows written the plain way: one map entry per row, each level
// added with saturation as it comes.
std::vector<VolumeRow> referenceVolumeRows(const std::vector<std::vector<CandleLevel>>& levels) {
    // Compares b with the room left above a, since a + b would wrap before it could be tested.
    const auto sat = [](uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; };
    const auto toU64 = [](double v) -> uint64_t {
        // The negated test also catches NaN, which v <= 0.0 would let through.
        if (!(v > 0.0)) return 0;
        const double r = std::round(v);
        // The bound is 2^64, the first double past the uint64_t range; casting a value that large
        // is undefined.
        return r >= 18446744073709551616.0 ? UINT64_MAX : static_cast<uint64_t>(r);
    };
    std::map<int64_t, VolumeRow> rows;
    for (const auto& list : levels) {
        for (const CandleLevel& l : list) {
            const uint64_t buy = toU64(l.buy);
            const uint64_t sell = toU64(l.sell);
            const uint64_t tradedOnly = buy == 0 && sell == 0 && l.trades > 0 ? 1 : 0;
            // A level with nothing to add must not create a map entry, or an empty row would
            // appear in the result.
            if (buy == 0 && sell == 0 && tradedOnly == 0) continue;
            // try_emplace leaves an existing row untouched, so later levels add to the same sums.
            VolumeRow& r = rows.try_emplace(l.row, VolumeRow{l.row}).first->second;
            // Saturating addition of unsigned values ends at the same result in any order, so the
            // comparison doesn't depend on how the builder sums.
            r.volume = sat(sat(sat(r.volume, buy), sell), tradedOnly);
            r.buy = sat(r.buy, buy);
            r.sell = sat(r.sell, sell);
            r.levels += 1;
        }
    }
    std::vector<VolumeRow> out;
    for (const auto& [row, r] : rows) out.push_back(r);
    return out;
}

TEST(SessionProfileTest, ManyDistinctPricesMatchThePlainBuild) {
    std::mt19937_64 rng(2024);
    std::uniform_int_distribution<int64_t> rowOf(-40000, 40000);
    std::uniform_int_distribution<int> kindOf(0, 9);
    std::uniform_real_distribution<double> sideOf(0.0, 50.0);
    Series s;
    for (int bar = 0; bar < 400; ++bar) {
        std::vector<CandleLevel> list;
        for (int i = 0; i < 100; ++i) {
            CandleLevel l{rowOf(rng), sideOf(rng), sideOf(rng), 3};
            switch (kindOf(rng)) {
            case 0: l.buy = l.sell = 0.2; break;                         // trades only
            case 1: l.buy = l.sell = 0.0; l.trades = 0; break;           // adds nothing
            // One side of 1e19 still fits in 64 bits, whose limit is about 1.8e19; it takes two of
            // them in one sum to reach the cap.
            case 2: l.buy = 1e19; break;                                 // saturates
            case 3: l.sell = std::numeric_limits<double>::quiet_NaN(); break;
            case 4: l.row = 7; break;                                    // one crowded row
            default: break;
            }
            list.push_back(l);
        }
        // The candles share one narrow price range while the level rows run from -40000 to 40000,
        // so volume rows must come from the levels and not from a candle's low and high.
        s.bar(bar * 60, 100.0, 101.0, std::move(list));
    }
    const auto p = s.profile(0.25);
    ASSERT_TRUE(p);
    const std::vector<VolumeRow> expected = referenceVolumeRows(s.levels);
    // About 32,000 of the 40,000 levels add volume on a random row. The lower bound makes sure
    // there really are many rows to compare.
    ASSERT_GT(expected.size(), 20000u);  // many distinct prices, some shared
    ASSERT_EQ(p->volume_rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const VolumeRow& got = p->volume_rows[i];
        ASSERT_EQ(got.row, expected[i].row) << i;
        ASSERT_EQ(got.volume, expected[i].volume) << i;
        ASSERT_EQ(got.buy, expected[i].buy) << i;
        ASSERT_EQ(got.sell, expected[i].sell) << i;
        ASSERT_EQ(got.levels, expected[i].levels) << i;
    }
    EXPECT_EQ(p->total_volume, UINT64_MAX);
}

TEST(SessionProfileTest, InitialBalanceCoversTheFirstHourSkippingNaN) {
    // Lows and highs are screened separately: the second bar gives only its high of 103 and the
    // third only its low of 98. The hour ends before second 3600, so 90 and 110 must not widen the
    // range.
    Series s;
    s.bar(0, 100.0, 101.0, {{100, 1.0, 0.0, 1}})
        .bar(1800, kNaN, 103.0)
        .bar(3599, 98.0, kNaN)
        .bar(3600, 90.0, 110.0);  // second hour
    const auto p = s.profile();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ib_high, 103.0);
    EXPECT_EQ(p->ib_low, 98.0);
}

TEST(SessionProfileTest, InitialBalanceIsAbsentWhenAllPricesAreNaN) {
    Series s;
    // The level gives volume, so a profile exists even though no price can feed the balance.
    s.bar(0, kNaN, kNaN, {{100, 1.0, 0.0, 1}});
    const auto p = s.profile();
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->ib_high);
    EXPECT_FALSE(p->ib_low);
}

TEST(SessionProfileTest, DistinctBarPeriodsIncludeLateBars) {
    // Offsets 0 and 900 fall in period 0 and 1800 in period 1, which with period 120 makes three
    // distinct bar periods.
    Series s;
    s.bar(0, 1.0, 1.0, {{1, 1.0, 0.0, 0}})
        .bar(900, 1.0, 1.0)
        .bar(1800, 1.0, 1.0)
        .bar(60 * 3600, 1.0, 1.0)   // period 120: no TPOs, still a bar period
        .bar(-600, 1.0, 1.0);       // before the first bar: period 0
    const auto p = s.profile();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bar_period_count, 3u);
    ASSERT_TRUE(p->tpo);
    // The TPO count is the highest marked period plus one, here 1 + 1.
    EXPECT_EQ(p->tpo->period_count, 2u);
}

TEST(SessionProfileTest, TpoPricesUseTheRowHeight) {
    Series s;
    s.bar(0, 10.0, 11.0, {{20, 1.0, 0.0, 0}}).bar(1800, 10.5, 11.0);
    const auto p = s.profile(0.5);
    ASSERT_TRUE(p && p->tpo);
    // TPO rows 20, 21, 22 counted 1, 2, 2: TPOC row 21.
    EXPECT_DOUBLE_EQ(*p->tpoc, 10.75);
    // The target is round(0.7 * 5) = 4. Row 22 above outweighs row 20 below, 2 to 1, so the area
    // is rows 21 and 22, with edges 23 * 0.5 and 21 * 0.5.
    EXPECT_DOUBLE_EQ(*p->tpo_vah, 11.5);
    EXPECT_DOUBLE_EQ(*p->tpo_val, 10.5);
}

TEST(SessionProfileTest, WindowKeepsItsDayAndLabelAndReadsOnlyItsBars) {
    Series s;
    s.bar(0, 1.0, 1.0, {{1, 50.0, 0.0, 0}}).bar(60, 2.0, 2.0, {{2, 3.0, 0.0, 0}}).bar(120, 3.0, 3.0, {{3, 4.0, 0.0, 0}});
    // Bars 1 and 2 are inside, which leaves 3 + 4 = 7. The heavy first bar of 50 would show in the
    // total if the start were ignored.
    const SessionWindow window{19905, 1, 3, kLabelOvernight};
    const auto p = build_session_profile(s.candles, s.levels, window, 1.0, kPeriod);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->day, 19905);
    EXPECT_EQ(p->label, kLabelOvernight);
    EXPECT_EQ(p->total_volume, 7u);
    EXPECT_EQ(p->volume_rows.front().row, 2);
}

struct NoProfileCase {
    std::string name;
    SessionWindow window;
    double tick;
    int64_t period;
};

TEST(SessionProfileTest, NoProfileForUnusableWindowsOrEmptyLevels) {
    Series s;
    s.bar(0, 1.0, 1.0, {{1, 1.0, 0.0, 1}}).bar(60, 1.0, 1.0);
    // The series has two bars, with levels on the first alone. An end of 3 therefore lies past the
    // candles, and the window from 1 to 2 is valid but holds no volume.
    const std::vector<NoProfileCase> cases = {
        {"zero_tick", {0, 0, 2, 0}, 0.0, kPeriod},
        {"nan_tick", {0, 0, 2, 0}, kNaN, kPeriod},
        {"zero_period", {0, 0, 2, 0}, 1.0, 0},
        {"empty_window", {0, 1, 1, 0}, 1.0, kPeriod},
        {"end_past_the_candles", {0, 0, 3, 0}, 1.0, kPeriod},
        {"window_without_levels", {0, 1, 2, 0}, 1.0, kPeriod},
    };
    for (const NoProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(build_session_profile(s.candles, s.levels, c.window, c.tick, c.period));
    }
}

}  // namespace
}  // namespace veltrane::core::tpo_v2
