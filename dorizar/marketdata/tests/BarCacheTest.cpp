/*
 * Checks how BarCache answers bar reads from memory, when it asks the engine again and what it
 * serves when the engine fails. The cache is one process-wide object, so the fixture hands it a
 * hand-moved clock, gives each test its own series ids and takes both hooks back at the end. Most
 * tests follow one pattern: ingest bars at one price, read, ingest the same series at another
 * price and read again, so that the price returned tells whether memory or the engine answered. A
 * replaceable engine read lets tests throw, or change the series in the middle of a read. The last
 * test leaves the fixture out and reads from several threads.
 */
#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/BarCache.h"
#include "ui/Fnv1a64.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

// The cache clock counts in nanoseconds.
constexpr int64_t kSecondNs = 1'000'000'000;

// Bar i: time 1000 + i, all prices `price`, volume 1.
std::vector<EngineBar> flatSeries(int count, double price)
{
    std::vector<EngineBar> bars;
    for (int i = 0; i < count; ++i)
        bars.push_back({1000 + i, price, price, price, price, 1.0, 0.0, 0.0});
    return bars;
}

// Returns -1 for an empty result, a price no test ingests, so a comparison fails cleanly instead
// of reading the front of an empty vector.
double firstClose(const std::vector<EngineBar>& bars)
{
    return bars.empty() ? -1.0 : bars.front().close;
}

class BarCacheTest : public ::testing::Test {
protected:
    // The lambda captures this fixture while the cache outlives it, so the destructor has to take
    // the clock back.
    BarCacheTest() { cache.setClock([this] { return nowNs.load(); }); }
    // Clears the engine read as well, since hooks set by tests capture locals or the fixture and
    // would dangle in the next test.
    ~BarCacheTest() override
    {
        cache.setClock({});
        cache.setEngineRead({});
    }

    // Each test's own series, so that entries of other tests never answer.
    uint64_t series(const char* name) const
    {
        // Hashing the test's name together with the given name keeps ids apart even where several
        // tests pass "a".
        return fnv1a64(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + name);
    }

    // The miss counter lives as long as the process, so tests compare differences, not totals.
    BarCache& cache = BarCache::instance();
    EngineHandle engine;
    std::atomic<int64_t> nowNs{1'000 * kSecondNs};
};

TEST_F(BarCacheTest, ReadsWithinTwoSecondsOfTheFetchAreAnsweredFromMemory)
{
    const uint64_t id = series("a");
    engine.ingestBars(id, flatSeries(3, 1.0));
    const uint64_t missesBefore = cache.misses();

    EXPECT_EQ(firstClose(cache.decimatedBars(&engine, 250, id)), 1.0);
    engine.ingestBars(id, flatSeries(3, 2.0));
    nowNs += kSecondNs;
    EXPECT_EQ(firstClose(cache.decimatedBars(&engine, 250, id)), 1.0) << "1 s later: the cached bars";
    // Adds 1.000999999 s to the 1 s already passed: 2.000999999 s since the fetch, one nanosecond
    // short of the limit. The next step of 1 ns reaches 2.001 s exactly, and that read goes to the
    // engine.
    nowNs += kSecondNs + 1'000'000 - 1;
    EXPECT_EQ(firstClose(cache.decimatedBars(&engine, 250, id)), 1.0) << "just inside 2.001 s";
    nowNs += 1;
    EXPECT_EQ(firstClose(cache.decimatedBars(&engine, 250, id)), 2.0) << "2.001 s after the fetch began";
    // Two misses for four reads: the first one and the one at 2.001 s.
    EXPECT_EQ(cache.misses() - missesBefore, 2u);
}

TEST_F(BarCacheTest, EachCountOfASeriesIsCachedSeparately)
{
    const uint64_t id = series("a");
    engine.ingestBars(id, flatSeries(300, 1.0));

    EXPECT_EQ(cache.decimatedBars(&engine, 250, id).size(), 250u);
    EXPECT_EQ(cache.decimatedBars(&engine, 200, id).size(), 200u);
    engine.ingestBars(id, flatSeries(300, 2.0));
    EXPECT_EQ(firstClose(cache.decimatedBars(&engine, 250, id)), 1.0);
    // Count 100 was not asked before, so it goes to the engine and sees the new price, while count
    // 250 still returns its older copy at the same moment.
    EXPECT_EQ(firstClose(cache.decimatedBars(&engine, 100, id)), 2.0);
}

TEST_F(BarCacheTest, EngineFailuresAndMissingEngineYieldEmptyWithoutThrowing)
{
    const uint64_t id = series("a");
    engine.ingestBars(id, flatSeries(3, 1.0));
    const struct {
        const char* name;
        const EngineHandle* engine;
        int32_t count;
    } cases[] = {
        {"count the engine refuses", &engine, 70'000},
        {"negative count", &engine, -1},
        {"no engine", nullptr, 250},
    };
    for (const auto& c : cases) {
        const uint64_t missesBefore = cache.misses();
        EXPECT_TRUE(cache.decimatedBars(c.engine, c.count, id).empty()) << c.name;
        // A refused count still counts as a miss because the engine was asked; without an engine
        // there is nobody to ask, so the counter stays put.
        EXPECT_EQ(cache.misses() - missesBefore, c.engine ? 1u : 0u) << c.name;
    }
    // The clock has not moved, so an empty result stored by the null-engine read of this same
    // count would have been returned here.
    EXPECT_EQ(cache.decimatedBars(&engine, 250, id).size(), 3u) << "no engine left the key unfetched";
}

TEST_F(BarCacheTest, AFailingEngineServesTheLastGoodBarsOfTheKeyHoweverOldAndStoresNothing)
{
    const uint64_t id = series("a");
    engine.ingestBars(id, flatSeries(3, 1.0));
    ASSERT_EQ(firstClose(cache.decimatedBars(&engine, 250, id)), 1.0);

    // Covers the engine's own error type, a standard exception and a thrown int, so the cache has
    // to catch everything and not just one hierarchy.
    const struct {
        const char* name;
        std::function<void()> fail;
    } failures[] = {
        {"engine error", [] { throw EngineError(100, "getDecimatedBars: registry unavailable"); }},
        {"standard exception", [] { throw std::bad_alloc(); }},
        {"anything else", [] { throw 7; }},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        int engineCalls = 0;
        cache.setEngineRead([&](const EngineHandle&, BarCache::ReadKind, int32_t, uint64_t) -> std::vector<EngineBar> {
            ++engineCalls;
            f.fail();
            return {};
        });
        // Adds ten minutes per round, so the copy is thirty minutes old in the last one and has
        // long passed its fresh period each time.
        nowNs += 10 * 60 * kSecondNs;
        bool stale = false;
        EXPECT_EQ(firstClose(cache.decimatedBars(&engine, 250, id, &stale)), 1.0) << "ten minutes old, still served";
        EXPECT_TRUE(stale) << "the served bars are flagged as the last good ones";
        EXPECT_TRUE(cache.decimatedBars(&engine, 200, id).empty()) << "a count never fetched has nothing to serve";
        // One call for each of the two counts: the expired copy did not stop the cache from trying
        // the engine first.
        EXPECT_EQ(engineCalls, 2);
    }

    // The failures refreshed nothing: the next read asks the engine again at once.
    cache.setEngineRead({});
    engine.ingestBars(id, flatSeries(3, 2.0));
    // Starts as true so that the check below proves the read writes false, rather than leaving the
    // flag alone.
    bool stale = true;
    EXPECT_EQ(firstClose(cache.decimatedBars(&engine, 250, id, &stale)), 2.0);
    EXPECT_FALSE(stale);
}

TEST_F(BarCacheTest, RecentReadsReturnTheNewestBarsUnmergedAndAreCachedApartFromDecimatedOnes)
{
    const uint64_t id = series("a");
    std::vector<EngineBar> bars = flatSeries(1000, 1.0);
    // Each close equals its index, so a returned price names the bar it came from: the newest 250
    // of 1000 begin at index 750.
    for (int i = 0; i < 1000; ++i)
        bars[i].close = i;
    engine.ingestBars(id, bars);

    const std::vector<EngineBar> recent = cache.recentBars(&engine, 250, id);
    ASSERT_EQ(recent.size(), 250u);
    EXPECT_EQ(recent.front().close, 750.0) << "the newest 250 bars, not the whole history merged";
    EXPECT_EQ(recent.back().close, 999.0);
    EXPECT_EQ(recent.front().time, bars[750].time);
    EXPECT_EQ(cache.decimatedBars(&engine, 250, id).front().time, bars[0].time)
        << "a decimated read of the same count still merges the whole history";

    bool stale = true;
    // Same kind, count and time as the first read, so this one is answered from memory.
    EXPECT_EQ(cache.recentBars(&engine, 250, id, &stale).front().close, 750.0);
    EXPECT_FALSE(stale) << "a fresh hit is not stale";
}

TEST_F(BarCacheTest, AFailedRecentRefreshIsFlaggedStaleWithTheLastGoodBarsOrNone)
{
    const uint64_t id = series("a");
    engine.ingestBars(id, flatSeries(30, 3.0));
    ASSERT_EQ(cache.recentBars(&engine, 20, id).size(), 20u);
    cache.setEngineRead([](const EngineHandle&, BarCache::ReadKind, int32_t, uint64_t) -> std::vector<EngineBar> {
        throw EngineError(100, "getRecentBars: registry unavailable");
    });
    // Five seconds is past the 2.001 s limit, so the next read has to ask the failing engine.
    nowNs += 5 * kSecondNs;

    bool stale = false;
    EXPECT_EQ(firstClose(cache.recentBars(&engine, 20, id, &stale)), 3.0);
    EXPECT_TRUE(stale);
    stale = false;
    EXPECT_TRUE(cache.recentBars(&engine, 10, id, &stale).empty());
    EXPECT_TRUE(stale) << "a failure with nothing to serve is stale too";
    stale = true;
    EXPECT_TRUE(cache.recentBars(nullptr, 20, id, &stale).empty());
    EXPECT_FALSE(stale) << "no engine asked nothing";
}

TEST_F(BarCacheTest, ASeriesNeverIngestedIsCachedEmpty)
{
    const uint64_t id = series("never");
    EXPECT_TRUE(cache.decimatedBars(&engine, 250, id).empty());
    engine.ingestBars(id, flatSeries(3, 1.0));
    // An empty answer is a successful read and is kept like any other, so the bars ingested just
    // before stay unseen until the copy expires.
    EXPECT_TRUE(cache.decimatedBars(&engine, 250, id).empty());
    nowNs += 3 * kSecondNs;
    EXPECT_EQ(cache.decimatedBars(&engine, 250, id).size(), 3u);
}

TEST_F(BarCacheTest, AForgottenSeriesIsReadAgainAtOnceInEveryKindAndCountAndNoOtherSeriesIs)
{
    const uint64_t id = series("landed");
    const uint64_t other = series("other");
    engine.ingestBars(other, flatSeries(3, 5.0));
    // Fills entries of two kinds and two counts for one series, and one for another, so the forget
    // below has to go by series and not by a single key.
    EXPECT_TRUE(cache.recentBars(&engine, 250, id).empty());
    EXPECT_TRUE(cache.decimatedBars(&engine, 100, id).empty());
    EXPECT_EQ(firstClose(cache.recentBars(&engine, 250, other)), 5.0);

    engine.ingestBars(id, flatSeries(3, 1.0));
    engine.ingestBars(other, flatSeries(3, 6.0));
    cache.forgetSeries(id);
    EXPECT_EQ(firstClose(cache.recentBars(&engine, 250, id)), 1.0) << "no clock moved";
    EXPECT_EQ(firstClose(cache.decimatedBars(&engine, 100, id)), 1.0);
    EXPECT_EQ(firstClose(cache.recentBars(&engine, 250, other)), 5.0) << "another series keeps its copy";
}

// A read that was asking the engine for the old bars when the series was forgotten.
TEST_F(BarCacheTest, AReadUnderwayWhenTheSeriesIsForgottenKeepsNoCopy)
{
    const uint64_t id = series("underway");
    engine.ingestBars(id, flatSeries(3, 1.0));
    // Plays both sides of the race on one thread: the hook takes the old bars, then replaces the
    // series and forgets it before handing the old bars back.
    cache.setEngineRead([this, id](const EngineHandle& handle, BarCache::ReadKind, int32_t count, uint64_t seriesId) {
        std::vector<EngineBar> bars = handle.getRecentBars(size_t(count), seriesId);
        engine.ingestBars(id, flatSeries(3, 2.0));
        cache.forgetSeries(id);
        return bars;
    });
    EXPECT_EQ(firstClose(cache.recentBars(&engine, 250, id)), 1.0);
    cache.setEngineRead({});
    // With the clock unmoved, getting 2.0 shows that the old bars went to their caller but were
    // not stored after the forget.
    EXPECT_EQ(firstClose(cache.recentBars(&engine, 250, id)), 2.0);
}

// Without a test clock here, copies may also expire during the run; either way each result must
// have the full count and the right price. Flat bars keep their close when merged, so 3.0 holds
// for every count.
TEST(BarCacheConcurrencyTest, ReadersOnManyThreadsGetWholeSeries)
{
    EngineHandle engine;
    const uint64_t id = fnv1a64(QStringLiteral("BarCacheConcurrency"));
    engine.ingestBars(id, flatSeries(40, 3.0));
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // The thread index is copied because the loop variable changes while threads run. It
        // shifts the order of the counts 10, 11 and 12, so threads ask for different keys at the
        // same time.
        readers.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                const std::vector<EngineBar> bars = BarCache::instance().decimatedBars(&engine, 10 + (i + t) % 3, id);
                if (bars.size() != size_t(10 + (i + t) % 3) || firstClose(bars) != 3.0)
                    ++bad;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
} // namespace veltrane
