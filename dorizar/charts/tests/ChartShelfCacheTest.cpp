/*
 * Checks when ChartShelfCache treats resting levels as fresh and when it has to read the book
 * again, using a small hand-filled DepthHeatStore. Time is passed in as plain milliseconds, so
 * nothing waits on a clock. The first test calls the static freshness filter directly with
 * independent cases. The second keeps one store and one cache alive through a sequence of frames,
 * using the read counter to tell a reused answer from a new one. Its steps build on each other and
 * cannot be reordered.
 */
#include "charts/ChartShelfCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace veltrane {
namespace {

constexpr int64_t kShelfCacheNowMs = 1'700'000'000'000;

// Ten levels of size 10 from 100 to 109 and one of size 500 at 105.5, all seen at `atMs`.
DepthHeatStore shelfCacheStore(int64_t atMs)
{
    DepthHeatStore store;
    for (int i = 0; i < 10; ++i)
        store.record(DepthHeatStore::keyFor(100.0 + i), 10, atMs);
    store.record(DepthHeatStore::keyFor(105.5), 500, atMs);
    return store;
}

TEST(ChartShelfCacheTest, OnlyLevelsSeenWithinFiveSecondsAndInTheRangeAreResting)
{
    const DepthHeatStore store = shelfCacheStore(kShelfCacheNowMs);
    struct Case {
        const char* name;
        double low;
        double high;
        int64_t nowMs;
        int count;
        // The first millisecond at which the answer can change by time alone: seen time plus 5001,
        // or INT64_MAX when no level is fresh and so none can expire.
        int64_t freshUntil;
    };
    const std::vector<Case> cases = {
        {"all in range, just seen", 90, 120, kShelfCacheNowMs, 11, kShelfCacheNowMs + 5001},
        {"the range is inclusive", 101, 103, kShelfCacheNowMs, 3, kShelfCacheNowMs + 5001},
        {"five seconds later still fresh", 90, 120, kShelfCacheNowMs + 5000, 11, kShelfCacheNowMs + 5001},
        {"a millisecond more and stale", 90, 120, kShelfCacheNowMs + 5001, 0, INT64_MAX},
    };
    for (const Case& c : cases) {
        // Starts at 0, so the stale case also proves that the call writes the INT64_MAX.
        int64_t until = 0;
        const QList<RestingLevel> levels = ChartShelfCache::freshRestingLevels(store, c.low, c.high, c.nowMs, &until);
        EXPECT_EQ(levels.size(), c.count) << c.name;
        EXPECT_EQ(until, c.freshUntil) << c.name;
    }
}

TEST(ChartShelfCacheTest, TheShelvesAreReadAgainOnlyWhenTheBookTheRangeOrTheFreshnessChanged)
{
    DepthHeatStore store = shelfCacheStore(kShelfCacheNowMs);
    ChartShelfCache cache;
    const QList<RestingLevel> first = cache.shelves(store, 90, 120, kShelfCacheNowMs);
    ASSERT_EQ(first.size(), 1);
    EXPECT_DOUBLE_EQ(first.front().price, 105.5) << "only the large one is a shelf";
    EXPECT_EQ(cache.reads(), 1u);

    struct Step {
        const char* name;
        double low;
        int64_t nowMs;
        bool write;
        // Running total since the cache was made; the call above the table already counts as 1.
        uint64_t reads;
        int shelves;
    };
    const std::vector<Step> steps = {
        {"the same frame again", 90, kShelfCacheNowMs + 100, false, 1, 1},
        {"another range", 91, kShelfCacheNowMs + 100, false, 2, 1},
        {"a book write", 91, kShelfCacheNowMs + 200, true, 3, 1},
        {"the clock passes the freshness", 91, kShelfCacheNowMs + 5300, false, 4, 0},
        {"stale stays stale without a read", 91, kShelfCacheNowMs + 9000, false, 4, 0},
    };
    for (const Step& step : steps) {
        // Level 100 lies outside the 91 to 120 range, yet the write must still cause a read.
        if (step.write)
            store.record(DepthHeatStore::keyFor(100.0), 10, kShelfCacheNowMs + 200);
        const int shelves = int(cache.shelves(store, step.low, 120, step.nowMs).size());
        EXPECT_EQ(cache.reads(), step.reads) << step.name;
        EXPECT_EQ(shelves, step.shelves) << step.name;
    }
}

} // namespace
} // namespace veltrane
