/*
 * Checks build_tpo_profile, which marks for each price row the half-hour periods in which a candle
 * touched it, and derives the point of control, value area and single prints from those marks.
 * Prices are divided by the row height and rounded, periods are counted from the candle at the
 * front of the list, and rows come out in ascending order. Unusable input gives an empty result,
 * while too many distinct rows throw TpoRowLimitError.
 */
#include "veltrane/core/tpo_v2/TpoProfile.h"

#include "TpoTestTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane::core::tpo_v2 {
namespace {

using test::kPeriod;
using test::kT0;

// A negative offset places the candle before kT0. Open and close are set to low and high, so the
// four prices agree with each other.
Candle candle(int64_t offsetSeconds, double low, double high) {
    Candle c;
    c.time = kT0 + offsetSeconds;
    c.low = low;
    c.high = high;
    c.open = low;
    c.close = high;
    return c;
}

// Keeps the profile's own order, so comparing the result also checks the sorting.
std::vector<int64_t> rowsOf(const TpoProfile& p) {
    std::vector<int64_t> rows;
    for (const TpoRow& r : p.rows) rows.push_back(r.row);
    return rows;
}

TEST(TpoProfileTest, MarksEachPeriodOncePerRow) {
    const std::vector<Candle> candles = {
        candle(0, 100.0, 101.0),         // period 0: rows 100-101
        candle(600, 100.5, 102.0),       // still period 0: adds 102 only
        candle(1800, 101.0, 102.0),      // period 1
        candle(3 * 1800, 99.0, 99.0),    // period 3
    };
    // Bit n of periods stands for period n. Row 99 is touched only in period 3, hence 0b1000, and
    // row 101 in periods 0 and 1, hence 0b0011. The second candle touches 101 again in period 0,
    // since 100.5 rounds up, and that must not count twice.
    const auto p = build_tpo_profile(candles, 1.0, kPeriod);
    ASSERT_TRUE(p);
    EXPECT_EQ(rowsOf(*p), (std::vector<int64_t>{99, 100, 101, 102}));
    EXPECT_EQ(p->rows[0].periods, 0b1000u);
    EXPECT_EQ(p->rows[1].periods, 0b0001u);
    EXPECT_EQ(p->rows[2].periods, 0b0011u);
    EXPECT_EQ(p->rows[3].periods, 0b0011u);
    EXPECT_EQ(p->rows[2].count, 2u);
    // This is the highest period plus one: period 2 has no candle but still counts.
    EXPECT_EQ(p->period_count, 4u);
    EXPECT_EQ(p->total, 6u);
    EXPECT_EQ(p->max_count, 2u);
    EXPECT_EQ(p->tpoc_index, 2u);  // rows 101 and 102 tie: the lower wins
}

TEST(TpoProfileTest, ValueAreaHoldsSeventyPercentOfTpos) {
    // Counts by row 10..14: 1, 3, 4, 3, 1 (total 12, target round(8.4) = 8).
    // The pairs above and below tie, so it grows up two rows at once.
    std::vector<Candle> candles = {candle(0, 10.0, 14.0), candle(1800, 11.0, 13.0), candle(3600, 11.0, 13.0),
                                   candle(5400, 12.0, 12.0)};
    // Starting from 4 at row 12, row 13 makes 7, one short of the target, so row 14 is needed to
    // reach 8. Nothing is taken from below, which leaves val on the point of control.
    const auto p = build_tpo_profile(candles, 1.0, kPeriod);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->total, 12u);
    EXPECT_EQ(p->tpoc_index, 2u);
    EXPECT_EQ(p->val_index, 2u);
    EXPECT_EQ(p->vah_index, 4u);
}

TEST(TpoProfileTest, SinglePrintsAreInteriorRowsBetweenThickerRows) {
    // Rows 0..4 counted 1, 2, 1, 2, 1 -> only row 2 is a single print;
    // the first and last rows never are.
    const std::vector<Candle> candles = {candle(0, 0.0, 4.0), candle(1800, 0.5, 1.4), candle(3600, 2.6, 3.4)};
    // 0.5 and 1.4 both round to row 1, and 2.6 and 3.4 to row 3, so the two short candles thicken
    // one row each.
    const auto p = build_tpo_profile(candles, 1.0, kPeriod);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->rows.size(), 5u);
    const std::vector<uint32_t> counts = {p->rows[0].count, p->rows[1].count, p->rows[2].count, p->rows[3].count,
                                          p->rows[4].count};
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 2, 1, 2, 1}));
    // Rows 0 and 4 also have a count of 1 but lack a neighbour on one side.
    for (std::size_t i = 0; i < p->rows.size(); ++i) EXPECT_EQ(p->rows[i].single_print, i == 2 ? 1 : 0) << i;
}

TEST(TpoProfileTest, PeriodsPastTwentySixHoursAddNothing) {
    // 26 hours hold 52 half-hour periods, numbered 0 to 51. The candle at period 52 is left out
    // whole, so its row 3 doesn't appear.
    const std::vector<Candle> candles = {candle(0, 1.0, 1.0), candle(51 * 1800, 2.0, 2.0), candle(52 * 1800, 3.0, 3.0)};
    const auto p = build_tpo_profile(candles, 1.0, kPeriod);
    ASSERT_TRUE(p);
    EXPECT_EQ(rowsOf(*p), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(p->period_count, 52u);
    // The 1 must be 64 bits wide, because shifting a 32-bit int by 51 is undefined.
    EXPECT_EQ(p->rows[1].periods, uint64_t{1} << 51);
}

TEST(TpoProfileTest, CandleBeforeTheFirstCountsInPeriodZero) {
    // Two hours early would be period -4, which has no bit in the mask, so the candle goes to
    // period 0 and its row 2 is kept.
    const std::vector<Candle> candles = {candle(0, 1.0, 1.0), candle(-7200, 2.0, 2.0)};
    const auto p = build_tpo_profile(candles, 1.0, kPeriod);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->rows[1].periods, 1u);
    EXPECT_EQ(p->period_count, 1u);
}

TEST(TpoProfileTest, RowsAreRoundedOnTheirOwnGrid) {
    // Merged rows of 1.0: 100.5 rounds half away from zero to row 101.
    const auto p = build_tpo_profile(std::vector<Candle>{candle(0, 100.5, 100.5)}, 1.0, kPeriod);
    ASSERT_TRUE(p);
    // Rounding half to even would give 100 here, so this price tells the two rules apart.
    EXPECT_EQ(rowsOf(*p), std::vector<int64_t>{101});
    EXPECT_EQ(p->tpoc_index, 0u);
    EXPECT_EQ(p->val_index, 0u);
    EXPECT_EQ(p->vah_index, 0u);
}

TEST(TpoProfileTest, CandleSpanningTooManyRowsIsSkipped) {
    // Row numbers are price / 0.25, so 4500 is row 18000. Both ends count, which makes a span of
    // 99999 ticks 100,000 rows.
    const std::vector<Candle> candles = {
        candle(0, 4500.0, 1e9),             // one bad high: ~4e9 rows at 0.25
        candle(60, 4500.0, 4500.0 + 99999 * 0.25),  // 100,000 rows: still taken
        candle(1800, 4500.0, 4500.5),
    };
    const auto p = build_tpo_profile(candles, 0.25, kPeriod);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->rows.size(), 100000u);
    EXPECT_EQ(p->rows.front().row, 18000);
    // The third candle adds no new row, but it lies in period 1 and so raises the count to 2.
    EXPECT_EQ(p->period_count, 2u);

    // One tick wider makes 100,001 rows. The candle is skipped without an exception, and nothing
    // is left to build a profile from.
    const std::vector<Candle> oneTooMany = {candle(0, 4500.0, 4500.0 + 100000 * 0.25)};
    EXPECT_FALSE(build_tpo_profile(oneTooMany, 0.25, kPeriod));
}

// Rows are counted once however many candles touch them; the limit is on the
// profile's distinct rows.
struct ProfileRowLimitCase {
    const char* name;
    std::vector<Candle> candles;
    bool refused;
};

TEST(TpoProfileTest, ProfileOverTheRowLimitIsRefused) {
    // No candle below is too wide on its own, so the union of their rows decides. Two ranges of
    // 60000 rows make 120000 and are refused, while three passes over the same 99999 rows are
    // accepted.
    const double top = (kMaxTpoRowsPerProfile - 1) * 1.0;  // rows 0 .. limit - 1
    const ProfileRowLimitCase cases[] = {
        {"two disjoint wide candles", {candle(0, 0.0, 59999.0), candle(60, 60000.0, 119999.0)}, true},
        {"the same wide range three times", {candle(0, 0.0, 99998.0), candle(60, 0.0, 99998.0),
                                             candle(1800, 0.0, 99998.0)}, false},
        {"exactly the limit in two halves", {candle(0, 0.0, 49999.0), candle(60, 50000.0, top)}, false},
        {"one row past the limit", {candle(0, 0.0, 49999.0), candle(60, 50000.0, top + 1.0)}, true},
    };
    for (const ProfileRowLimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused) {
            EXPECT_THROW(build_tpo_profile(c.candles, 1.0, kPeriod), TpoRowLimitError);
        } else {
            const auto p = build_tpo_profile(c.candles, 1.0, kPeriod);
            ASSERT_TRUE(p);
            EXPECT_LE(p->rows.size(), kMaxTpoRowsPerProfile);
        }
    }
}

TEST(TpoProfileTest, RowLimitErrorNamesTheLimit) {
    // The message is pinned word for word, with the limit spelled out as a number.
    EXPECT_STREQ(TpoRowLimitError().what(), "session TPO profile exceeds 100000 rows");
}

TEST(TpoProfileTest, ExtremePricesSaturateAndAreSkipped) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The infinite candle spans far more rows than one candle may have and is skipped. NaN prices
    // turn into row 0 instead of dropping their candle, so 0 appears beside 5.
    const std::vector<Candle> candles = {candle(0, -inf, inf), candle(0, nan, nan), candle(60, 5.0, 5.0)};
    const auto p = build_tpo_profile(candles, 1.0, kPeriod);
    ASSERT_TRUE(p);
    EXPECT_EQ(rowsOf(*p), (std::vector<int64_t>{0, 5}));  // NaN gives row 0
}

TEST(TpoProfileTest, NoProfileWithoutInputs) {
    const std::vector<Candle> one = {candle(0, 1.0, 2.0)};
    // Row height and period are both divisors, so zero has to be caught before use. NaN slips past
    // a plain test for zero and needs catching too.
    EXPECT_FALSE(build_tpo_profile({}, 1.0, kPeriod));
    EXPECT_FALSE(build_tpo_profile(one, 0.0, kPeriod));
    EXPECT_FALSE(build_tpo_profile(one, std::nan(""), kPeriod));
    EXPECT_FALSE(build_tpo_profile(one, 1.0, 0));
}

}  // namespace
}  // namespace veltrane::core::tpo_v2
