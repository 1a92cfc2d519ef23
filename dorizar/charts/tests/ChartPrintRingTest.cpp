/*
 * Fills a print ring with generated prints whose time and price are the same number, then checks
 * what the ring gives back: its size, the time of its oldest print and the prints inside a time
 * window. Expected results are plain runs of consecutive times, so the wrapped cases only state a
 * first and a last time. The wrap cases are built from kMaxRecentPrints and move with it.
 */
#include "charts/ChartPrintRing.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace veltrane {
namespace {

// Print i carries time i and price i, so order and identity show in either.
ChartPrint printAt(int64_t timeMs)
{
    return ChartPrint{timeMs, double(timeMs), 1.0, timeMs % 2 == 0};
}

// Appends in rising time order with both ends included, so 1 to 30 makes thirty prints.
ChartPrintRing ringWithTimes(int64_t first, int64_t last)
{
    ChartPrintRing ring;
    for (int64_t t = first; t <= last; ++t)
        ring.append(printAt(t));
    return ring;
}

std::vector<int64_t> timesOf(const QList<ChartPrint>& prints)
{
    std::vector<int64_t> times;
    for (const ChartPrint& print : prints) {
        // Time and price were set equal, so a returned print that mixes fields of two slots fails
        // here.
        EXPECT_EQ(print.price, double(print.timeMs));
        times.push_back(print.timeMs);
    }
    return times;
}

// Both ends are included, unlike printsBetween: the window 10 to 20 is expected to give range(10,
// 19).
std::vector<int64_t> range(int64_t first, int64_t last)
{
    std::vector<int64_t> times;
    for (int64_t t = first; t <= last; ++t)
        times.push_back(t);
    return times;
}

constexpr int64_t kEnd = std::numeric_limits<int64_t>::max();

TEST(ChartPrintRingTest, EmptyRingHoldsNothing)
{
    const ChartPrintRing ring;
    EXPECT_EQ(ring.size(), 0);
    EXPECT_EQ(ring.firstTimeMs(), 0);
    EXPECT_TRUE(ring.printsBetween(0, kEnd).isEmpty());
}

TEST(ChartPrintRingTest, PrintsBetweenTakesHalfOpenWindowsOldestFirst)
{
    struct Case {
        const char* name;
        int64_t lastTime;  // prints at 1..lastTime
        int64_t from;
        int64_t to;
        std::vector<int64_t> times;
    };
    // Widened to 64 bits so the sums below match the time type. With full + 5 prints the first
    // five are overwritten and the oldest kept is 6, so the window 0 to 10 gives 6 to 9.
    const int64_t full = kMaxRecentPrints;
    const std::vector<Case> cases = {
        {"the end is left out", 30, 10, 20, range(10, 19)},
        {"everything", 30, 0, kEnd, range(1, 30)},
        {"an empty window", 30, 20, 20, {}},
        {"a reversed window", 30, 20, 10, {}},
        {"after the last print", 30, 31, 100, {}},
        {"exactly full, not wrapped", full, full - 2, kEnd, range(full - 2, full)},
        {"wrapped: only the newest are kept", full + 5, 0, 10, range(6, 9)},
        {"wrapped: a window across the wrap point", full + 5, full - 3, full + 4, range(full - 3, full + 3)},
        {"wrapped: everything kept, oldest first", full + 5, 0, kEnd, range(6, full + 5)},
        {"wrapped twice over", 2 * full + 7, 0, kEnd, range(full + 8, 2 * full + 7)},
    };
    for (const Case& c : cases) {
        const ChartPrintRing ring = ringWithTimes(1, c.lastTime);
        EXPECT_EQ(timesOf(ring.printsBetween(c.from, c.to)), c.times) << c.name;
    }
}

TEST(ChartPrintRingTest, SizeAndFirstTimeFollowTheOldestKeptPrint)
{
    struct Case {
        const char* name;
        int64_t lastTime;
        int size;
        int64_t firstTime;
    };
    // After 2 * full + 7 prints the last full ones remain, so the oldest carries time full + 8.
    const int64_t full = kMaxRecentPrints;
    const std::vector<Case> cases = {
        {"one print", 1, 1, 1},
        {"filling", 500, 500, 1},
        {"exactly full", full, kMaxRecentPrints, 1},
        {"one over", full + 1, kMaxRecentPrints, 2},
        {"wrapped twice over", 2 * full + 7, kMaxRecentPrints, full + 8},
    };
    for (const Case& c : cases) {
        const ChartPrintRing ring = ringWithTimes(1, c.lastTime);
        EXPECT_EQ(ring.size(), c.size) << c.name;
        EXPECT_EQ(ring.firstTimeMs(), c.firstTime) << c.name;
    }
}

TEST(ChartPrintRingTest, ClearStartsOverUnwrapped)
{
    // Five prints past capacity, so the ring has wrapped before it is cleared. A write position
    // left over from then could show in the order of the two prints appended afterwards.
    ChartPrintRing ring = ringWithTimes(1, kMaxRecentPrints + 5);
    ring.clear();
    EXPECT_EQ(ring.size(), 0);
    EXPECT_EQ(ring.firstTimeMs(), 0);
    EXPECT_TRUE(ring.printsBetween(0, kEnd).isEmpty());

    ring.append(printAt(900));
    ring.append(printAt(901));
    EXPECT_EQ(ring.firstTimeMs(), 900);
    EXPECT_EQ(timesOf(ring.printsBetween(0, kEnd)), (std::vector<int64_t>{900, 901}));
}

TEST(ChartPrintRingTest, KeepsEveryFieldOfAPrint)
{
    ChartPrintRing ring;
    ring.append(ChartPrint{1000, 4501.25, 7.5, true});
    ring.append(ChartPrint{1000, 4501.0, 2.0, false});
    // Both prints share time 1000, so the one-millisecond window must return both, in the order
    // they were appended.
    const QList<ChartPrint> prints = ring.printsBetween(1000, 1001);
    ASSERT_EQ(prints.size(), 2);
    EXPECT_EQ(prints[0].price, 4501.25);
    EXPECT_EQ(prints[0].size, 7.5);
    EXPECT_TRUE(prints[0].buy);
    EXPECT_EQ(prints[1].price, 4501.0);
    EXPECT_EQ(prints[1].size, 2.0);
    EXPECT_FALSE(prints[1].buy);
}

} // namespace
} // namespace veltrane
