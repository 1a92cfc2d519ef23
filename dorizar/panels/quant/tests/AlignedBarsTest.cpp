/*
 * Checks how two close series are paired by UTC day and how the paired result is measured, trimmed
 * and worded. Short series go through alignBarsByDay, which keeps one bar per day and side and
 * counts the days without a partner; sharedBarRatio and alignedCloses then work on that result.
 * The days are fixed offsets from one base day, so the expected counts follow from plain
 * arithmetic on the ranges. The last test covers the notices for pairs that share too few bars or
 * none.
 */
#include "panels/quant/AlignedBars.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace veltrane {
namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kBaseDay = 20'000; // 2024-10-04, a plain UTC day

// Puts each bar at 20:00 UTC of its day and raises the close by 1 per bar, so a bar can be
// recognised by its value. A count of 0 gives an empty series.
std::vector<TimedClose> dailyBars(int64_t firstDay, int count, double firstClose, int64_t step = 1)
{
    std::vector<TimedClose> bars;
    for (int i = 0; i < count; ++i)
        bars.push_back({(firstDay + i * step) * kDay + 20 * 3600, firstClose + i});
    return bars;
}

TEST(AlignBarsByDayTest, EmptyInputsCountTheOtherSidesBars)
{
    struct Case {
        const char* name;
        int barsA;
        int barsB;
    };
    for (const Case& c : {Case{"a empty", 0, 12}, Case{"b empty", 7, 0}, Case{"both empty", 0, 0}}) {
        SCOPED_TRACE(c.name);
        const AlignedBars out = alignBarsByDay(dailyBars(kBaseDay, c.barsA, 10), dailyBars(kBaseDay, c.barsB, 20));
        EXPECT_TRUE(out.times.empty());
        EXPECT_TRUE(out.closesA.empty());
        EXPECT_TRUE(out.closesB.empty());
        EXPECT_EQ(out.unmatchedA, c.barsA);
        EXPECT_EQ(out.unmatchedB, c.barsB);
        EXPECT_EQ(out.sharedDays, 0u);
        // With both sides empty there is nothing to divide by, yet the ratio has to be 0: a NaN
        // would fail this comparison.
        EXPECT_EQ(sharedBarRatio(out), 0.0);
    }
}

TEST(AlignBarsByDayTest, LastBarOfTheDayWinsAndKeepsAsTime)
{
    const int64_t day = kBaseDay * kDay;
    const std::vector<TimedClose> a{{day + 9 * 3600 + 1800, 1.0}, {day + 12 * 3600, 2.0}, {day + 15 * 3600 + 59 * 60, 3.0}};
    const std::vector<TimedClose> b{{day + 10 * 3600, 50.0}};
    const AlignedBars out = alignBarsByDay(a, b);
    ASSERT_EQ(out.times.size(), 1u);
    // The time is that of the first series' 15:59 bar, although the bar it pairs with stands at
    // 10:00.
    EXPECT_EQ(out.times[0], day + 15 * 3600 + 59 * 60);
    EXPECT_EQ(out.closesA[0], 3.0);
    EXPECT_EQ(out.closesB[0], 50.0);
    EXPECT_EQ(out.sharedDays, 1u);
    // The 9:30 and 12:00 bars were replaced within their day, which does not make them unmatched:
    // only a day without a partner counts.
    EXPECT_EQ(out.unmatchedA, 0);
    EXPECT_EQ(out.unmatchedB, 0);
}

TEST(AlignBarsByDayTest, DayKeyIsTheFloorOfUtcDays)
{
    struct Case {
        const char* name;
        int64_t time;
        int64_t day;
    };
    // Integer division rounds towards zero and would put second -1 in day 0. The floor gives -1,
    // and -86401 gives -2.
    for (const Case& c : {Case{"epoch", 0, 0}, Case{"last second of day 0", 86399, 0}, Case{"minus one second", -1, -1},
             Case{"minus a whole day", -86400, -1}, Case{"minus a day and a second", -86401, -2},
             Case{"midnight of day 1", 86400, 1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utcDayIndex(c.time), c.day);
    }

    // 23:59:59 and the next 00:00:00 are two days, so they do not pair.
    const int64_t midnight = (kBaseDay + 1) * kDay;
    const AlignedBars split = alignBarsByDay({{midnight - 1, 1.0}}, {{midnight, 2.0}});
    EXPECT_TRUE(split.times.empty());
    EXPECT_EQ(split.unmatchedA, 1);
    EXPECT_EQ(split.unmatchedB, 1);

    // Truncated division would give day 0 to both of these bars and pair them.
    const AlignedBars negative = alignBarsByDay({{-1, 1.0}}, {{0, 2.0}});
    EXPECT_TRUE(negative.times.empty());
}

TEST(AlignBarsByDayTest, OverlapCountsAndRatio)
{
    struct Case {
        const char* name;
        std::vector<TimedClose> a;
        std::vector<TimedClose> b;
        uint64_t shared;
        int32_t unmatchedA;
        int32_t unmatchedB;
        double ratio;
    };
    // Days 15 to 114 against days 0 to 99 have 15 to 99 in common: 85 shared, 15 left over on each
    // side.
    std::vector<TimedClose> eightyFiveShared = dailyBars(kBaseDay + 15, 100, 300);
    // The ratio is the shared days over the length of the shorter series: 10 of 10 gives 1.0 even
    // with 90 unmatched days in the longer one, while 85 of 100 gives 0.85.
    const std::vector<Case> cases{
        {"short series inside a long one", dailyBars(kBaseDay, 100, 10), dailyBars(kBaseDay + 40, 10, 200), 10, 90, 0, 1.0},
        {"equal lengths, 85 in common", dailyBars(kBaseDay, 100, 10), eightyFiveShared, 85, 15, 15, 0.85},
        {"ninety of a hundred", dailyBars(kBaseDay, 100, 10), dailyBars(kBaseDay + 10, 100, 10), 90, 10, 10, 0.9},
        {"disjoint", dailyBars(kBaseDay, 5, 10), dailyBars(kBaseDay + 100, 5, 10), 0, 5, 5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AlignedBars out = alignBarsByDay(c.a, c.b);
        EXPECT_EQ(out.sharedDays, c.shared);
        EXPECT_EQ(out.times.size(), c.shared);
        EXPECT_EQ(out.closesA.size(), c.shared);
        EXPECT_EQ(out.closesB.size(), c.shared);
        EXPECT_EQ(out.unmatchedA, c.unmatchedA);
        EXPECT_EQ(out.unmatchedB, c.unmatchedB);
        EXPECT_NEAR(sharedBarRatio(out), c.ratio, 1e-12);
    }
    EXPECT_LT(sharedBarRatio(alignBarsByDay(dailyBars(kBaseDay, 100, 10), eightyFiveShared)), minSharedBarRatio);
}

TEST(AlignBarsByDayTest, OutOfOrderInputComesOutByDayWithTheLastInputBarOfEachDay)
{
    const int64_t d0 = kBaseDay * kDay;
    // Input order, not clock time, picks the bar of a day: 11.0 at second 100 follows 10.0 at
    // second 500 and replaces it. In the second series 3.5 replaces 3.0 on day 2.
    const std::vector<TimedClose> a{{d0 + 2 * kDay + 100, 30.0}, {d0 + 500, 10.0}, {d0 + kDay, 20.0}, {d0 + 100, 11.0}};
    const std::vector<TimedClose> b{{d0 + kDay + 7, 2.0}, {d0 + 2 * kDay, 3.0}, {d0 + 9, 1.0}, {d0 + 2 * kDay + 9, 3.5}};
    const AlignedBars out = alignBarsByDay(a, b);
    EXPECT_EQ(out.times, (std::vector<int64_t>{d0 + 100, d0 + kDay, d0 + 2 * kDay + 100}));
    EXPECT_EQ(out.closesA, (std::vector<double>{11.0, 20.0, 30.0}));
    EXPECT_EQ(out.closesB, (std::vector<double>{1.0, 2.0, 3.5}));
}

TEST(AlignedClosesTest, KeepsTheLatestDaysAndTheFullCounts)
{
    // Days 0 to 29 against 5 to 34 share 5 to 29, so 25 days pair and 5 stay unmatched on each
    // side.
    const AlignedBars full = alignBarsByDay(dailyBars(kBaseDay, 30, 10), dailyBars(kBaseDay + 5, 30, 100));
    ASSERT_EQ(full.sharedDays, 25u);

    const AlignedBars tail = alignedCloses(full, 4);
    EXPECT_EQ(tail.times, std::vector<int64_t>(full.times.end() - 4, full.times.end()));
    EXPECT_EQ(tail.closesA, std::vector<double>(full.closesA.end() - 4, full.closesA.end()));
    EXPECT_EQ(tail.closesB, std::vector<double>(full.closesB.end() - 4, full.closesB.end()));
    // Trimming cuts the three vectors only. The counts still describe the whole overlap, so
    // sharedDays can be larger than times.size().
    EXPECT_EQ(tail.sharedDays, 25u);
    EXPECT_EQ(tail.unmatchedA, full.unmatchedA);
    EXPECT_EQ(tail.unmatchedB, full.unmatchedB);

    // Asking for exactly the 25 days held, or for more, returns them all; stepping back 1000 from
    // the end would leave the vector.
    for (uint64_t n : {uint64_t{25}, uint64_t{1000}}) {
        const AlignedBars whole = alignedCloses(full, n);
        EXPECT_EQ(whole.times, full.times);
        EXPECT_EQ(whole.closesA, full.closesA);
        EXPECT_EQ(whole.closesB, full.closesB);
    }

    const AlignedBars none = alignedCloses(full, 0);
    EXPECT_TRUE(none.times.empty());
    EXPECT_TRUE(none.closesA.empty());
    EXPECT_TRUE(none.closesB.empty());
    EXPECT_EQ(none.sharedDays, 25u);
    EXPECT_EQ(none.unmatchedA, 5);
}

TEST(AlignedBarsTextsTest, RatioIsPrintedWithOneDecimal)
{
    // The ratio arrives as a fraction and is shown as a percentage: 0.8734 becomes 87.3, and 0.5
    // keeps its decimal as 50.0.
    EXPECT_EQ(lowOverlapSpreadText(QStringLiteral("KO"), QStringLiteral("PEP"), 0.8734),
        QStringLiteral("KO / PEP share only 87.3% of their bars — no spread to compute."));
    EXPECT_EQ(lowOverlapHedgeText(QStringLiteral("GLD"), QStringLiteral("GDX"), 0.5),
        QStringLiteral("GLD / GDX share only 50.0% of their bars — no hedge ratio to fit."));
    EXPECT_EQ(noOverlappingBarsText(QStringLiteral("ES"), QStringLiteral("BTC-USD")),
        QStringLiteral("ES and BTC-USD have no overlapping bars — different session calendars."));
}

} // namespace
} // namespace veltrane
