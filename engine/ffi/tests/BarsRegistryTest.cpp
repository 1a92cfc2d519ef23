/*
 * Drives the bar registry through its C exports: a series is stored under a seed, then read back
 * as its latest bars or decimated into buckets. Tests mostly go through ingest and read; read
 * copies the engine's buffer and frees it, so the checks work on plain vectors. The registry, its
 * lock and the fault hook outlive a single test, so seeds come from freshSeed, and
 * BarsRegistryTest clears poison and hook after each of its tests. The last test runs four readers
 * against one writer.
 */
#include "veltrane/bars.h"
#include "veltrane/fix.h"

#include "Guard.h"
#include "registry/BarsRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace veltrane;

// Every test uses its own keys: the registry lives as long as the process.
uint64_t freshSeed() {
    // Starts far above 0 because ingest refuses seed 0. The atomic keeps seeds distinct even if
    // threads ask at once.
    static std::atomic<uint64_t> next{0x5EED'0000'0000'0001ull};
    return next++;
}

EngineBar bar(int64_t time, double open, double high, double low, double close, double volume) {
    return EngineBar{time, open, high, low, close, volume, 0.0, 0.0};
}

// Bars whose fields tell their index: time 1000 + i, close 100 + i, volume i + 1.
std::vector<EngineBar> numberedBars(std::size_t count) {
    std::vector<EngineBar> bars;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = static_cast<double>(i);
        bars.push_back(EngineBar{static_cast<int64_t>(1000 + i), 100 + x, 101 + x, 99 + x, 100 + x, x + 1, 0.5, 0.25});
    }
    return bars;
}

// An empty vector goes in as null, which the engine stores as an empty series. A failed ASSERT
// leaves just this helper, so the calling test runs on.
void ingest(uint64_t seed, const std::vector<EngineBar>& bars) {
    ASSERT_EQ(veltrane_ingest_bars(seed, bars.empty() ? nullptr : bars.data(), bars.size()), 0)
        << veltrane_last_error();
}

// What a reader handed out, copied and released through the engine.
struct ReadResult {
    // These start values differ from what a reader writes for an empty result (0, null, 0), so a
    // field left untouched shows up in the checks.
    int32_t code = -1;
    EngineBar* pointer = reinterpret_cast<EngineBar*>(0x1);  // must be reset by the reader
    std::size_t count = 99;
    std::vector<EngineBar> bars;
};

using Reader = int32_t (*)(std::size_t, uint64_t, EngineBar**, std::size_t*);

ReadResult read(Reader reader, std::size_t requested, uint64_t seed) {
    ReadResult r;
    r.code = reader(requested, seed, &r.pointer, &r.count);
    // The buffer is the caller's to release once handed out, and it goes back with the count it
    // came with. The copy has to be made before the free.
    if (r.pointer && r.count > 0) {
        r.bars.assign(r.pointer, r.pointer + r.count);
        fix_free_buffer(r.pointer, r.count);
    }
    return r;
}

std::vector<int64_t> timesOf(const std::vector<EngineBar>& bars) {
    std::vector<int64_t> times;
    for (const EngineBar& b : bars) times.push_back(b.time);
    return times;
}

// Compares bits, not values: identical NaN patterns match, while 0.0 and -0.0 would differ.
void expectSameBar(const EngineBar& actual, const EngineBar& expected) {
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(EngineBar)), 0) << "bar at time " << expected.time;
}

class BarsRegistryTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too. A hook or poison left behind would upset later tests,
    // since both live outside the test object.
    void TearDown() override {
        ffi::setFaultHook(nullptr);
        ffi::barsRegistry().mutexForTesting().clearPoison();
    }
};

struct BarsReadCase {
    // Becomes part of the test's name, so it must be unique in its table and free of blanks and
    // punctuation.
    const char* name;
    Reader reader;
    std::size_t stored;
    std::size_t requested;
    std::vector<int64_t> expectedTimes;
};

class BarsRegistryReadTest : public ::testing::TestWithParam<BarsReadCase> {};

TEST_P(BarsRegistryReadTest, HandsOutTheSelectedBarsInStoredOrder) {
    const BarsReadCase& c = GetParam();
    const uint64_t seed = freshSeed();
    ingest(seed, numberedBars(c.stored));

    const ReadResult r = read(c.reader, c.requested, seed);

    EXPECT_EQ(r.code, 0) << veltrane_last_error();
    EXPECT_EQ(r.count, c.expectedTimes.size());
    EXPECT_EQ(timesOf(r.bars), c.expectedTimes);
}

std::vector<int64_t> timesFrom(int64_t first, std::size_t count) {
    std::vector<int64_t> times;
    for (std::size_t i = 0; i < count; ++i) times.push_back(first + static_cast<int64_t>(i));
    return times;
}

// Zero asks for a default: the last two bars for recent, at most 120 for decimated. With 240 bars
// that makes buckets of two, each carrying the time of its first bar, hence 1000, 1002 and so on
// up to 1238. A request of exactly 65536 passes; the refusal cases further down include 65537.
INSTANTIATE_TEST_SUITE_P(
    Readers, BarsRegistryReadTest,
    ::testing::Values(
        BarsReadCase{"RecentMoreThanStoredGivesAll", veltrane_get_recent_bars, 3, 5, {1000, 1001, 1002}},
        BarsReadCase{"RecentZeroMeansTwo", veltrane_get_recent_bars, 10, 0, {1008, 1009}},
        BarsReadCase{"RecentAtCapIsAccepted", veltrane_get_recent_bars, 4, 65536, {1000, 1001, 1002, 1003}},
        BarsReadCase{"RecentFromEmptySeriesIsNothing", veltrane_get_recent_bars, 0, 2, {}},
        BarsReadCase{"DecimatedAtOrBelowMaxIsUnchanged", veltrane_get_decimated_bars, 5, 5, timesFrom(1000, 5)},
        BarsReadCase{"DecimatedAtCapIsAccepted", veltrane_get_decimated_bars, 7, 65536, timesFrom(1000, 7)},
        BarsReadCase{"DecimatedZeroMeansAtMost120", veltrane_get_decimated_bars, 240, 0, [] {
                     std::vector<int64_t> t;
                     for (int64_t i = 0; i < 120; ++i) t.push_back(1000 + 2 * i);
                     return t;
                 }()}),
    [](const auto& info) { return std::string(info.param.name); });

// The bucket edges 0, 3, 6 and 10 match k * 10 / 3 rounded down. A bucket takes time and open from
// its first bar, close from its last, the highest high, the lowest low, and sums of the rest. For
// bars 3 to 5 that is time 103, close 25, high 8, low 0.5 and volume 4 + 5 + 6 = 15.
TEST_F(BarsRegistryTest, DecimatesTenBarsIntoBucketsOfThreeThreeAndFour) {
    // Highs and lows peak inside each bucket; aux1 counts the bars of a bucket.
    const double highs[10] = {5, 9, 7, 3, 8, 2, 4, 6, 10, 1};
    const double lows[10] = {2, 1, 3, 0.5, 4, 6, 7, 0.25, 9, 8};
    std::vector<EngineBar> bars;
    for (int i = 0; i < 10; ++i) {
        // Halves and small integers add up exactly in binary, which the bitwise comparison below
        // depends on.
        bars.push_back(EngineBar{100 + i, 10.0 + i, highs[i], lows[i], 20.0 + i, i + 1.0, 1.0, 0.5 * i});
    }
    const uint64_t seed = freshSeed();
    ingest(seed, bars);

    const ReadResult r = read(veltrane_get_decimated_bars, 3, seed);

    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.count, 3u);
    const EngineBar expected[3] = {
        {100, 10.0, 9.0, 1.0, 22.0, 1 + 2 + 3, 3.0, 0.5 * (0 + 1 + 2)},
        {103, 13.0, 8.0, 0.5, 25.0, 4 + 5 + 6, 3.0, 0.5 * (3 + 4 + 5)},
        {106, 16.0, 10.0, 0.25, 29.0, 7 + 8 + 9 + 10, 4.0, 0.5 * (6 + 7 + 8 + 9)},
    };
    for (int i = 0; i < 3; ++i) expectSameBar(r.bars[i], expected[i]);
}

// The results fit a running extreme that starts at the first bar and changes only when a
// comparison holds, which it does not for NaN. Bucket 1 starts its high at NaN, so the later 5
// cannot replace it; bucket 2 starts at 2 and passes over the NaN. Volume is summed, so one NaN
// carries into the total.
TEST_F(BarsRegistryTest, DecimationKeepsAFirstNanExtremeAndPassesOverLaterOnes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const uint64_t seed = freshSeed();
    ingest(seed, {bar(1, 1, nan, 0.5, 1, 1), bar(2, 1, 5, nan, 1, 1),     // bucket 1: NaN high first
                  bar(3, 1, 2, 0.5, 1, 1), bar(4, 1, nan, nan, 1, nan)});  // bucket 2: NaN later, NaN volume

    const ReadResult r = read(veltrane_get_decimated_bars, 2, seed);

    ASSERT_EQ(r.count, 2u);
    EXPECT_TRUE(std::isnan(r.bars[0].high));
    EXPECT_EQ(r.bars[0].low, 0.5);
    EXPECT_EQ(r.bars[1].high, 2.0);
    EXPECT_EQ(r.bars[1].low, 0.5);
    EXPECT_TRUE(std::isnan(r.bars[1].volume));
}

// Times are neither sorted nor made unique. The buckets are {30, 10} and {20, 10}: a bucket's time
// is that of its first bar, not the smallest, and its close is that of the last one given, here 1
// and 9.
TEST_F(BarsRegistryTest, KeepsBarsInTheOrderGivenAndBucketsThemSo) {
    const uint64_t seed = freshSeed();
    ingest(seed, {bar(30, 3, 3, 3, 3, 1), bar(10, 1, 1, 1, 1, 1), bar(20, 2, 2, 2, 2, 1), bar(10, 9, 9, 9, 9, 1)});

    EXPECT_EQ(timesOf(read(veltrane_get_recent_bars, 4, seed).bars), (std::vector<int64_t>{30, 10, 20, 10}));
    const ReadResult decimated = read(veltrane_get_decimated_bars, 2, seed);
    ASSERT_EQ(decimated.count, 2u);
    EXPECT_EQ(decimated.bars[0].time, 30);
    EXPECT_EQ(decimated.bars[0].close, 1.0);
    EXPECT_EQ(decimated.bars[1].time, 20);
    EXPECT_EQ(decimated.bars[1].close, 9.0);
}

TEST_F(BarsRegistryTest, SecondIngestReplacesTheWholeSeries) {
    const uint64_t seed = freshSeed();
    ingest(seed, numberedBars(10));
    const std::vector<EngineBar> second = {bar(7, 1, 2, 0, 1, 5), bar(8, 1, 2, 0, 1, 6)};
    ingest(seed, second);

    // Asks for the cap, so bars left over from the first ten would be seen.
    const ReadResult r = read(veltrane_get_recent_bars, 65536, seed);

    ASSERT_EQ(r.count, 2u);
    expectSameBar(r.bars[0], second[0]);
    expectSameBar(r.bars[1], second[1]);
}

TEST_F(BarsRegistryTest, SeriesWithoutBarsReadsAsNullAndZero) {
    const uint64_t emptied = freshSeed();
    ingest(emptied, numberedBars(4));
    // A null pointer ignores its count and stores an empty series.
    ASSERT_EQ(veltrane_ingest_bars(emptied, nullptr, 10), 0);
    const uint64_t neverIngested = freshSeed();

    // Seed 0 can be read though not written. Having no bars is reported with code 0, so callers
    // must look at the pointer or the count.
    for (const uint64_t seed : {emptied, neverIngested, uint64_t{0}}) {
        for (const Reader reader : {veltrane_get_recent_bars, veltrane_get_decimated_bars}) {
            const ReadResult r = read(reader, 5, seed);
            EXPECT_EQ(r.code, 0) << "seed " << seed;
            EXPECT_EQ(r.pointer, nullptr) << "seed " << seed;
            EXPECT_EQ(r.count, 0u) << "seed " << seed;
        }
    }
}

struct BarsRefusalCase {
    const char* name;
    Reader reader;
    std::size_t requested;
    const char* message;
};

class BarsRegistryRefusalTest : public ::testing::TestWithParam<BarsRefusalCase> {};

TEST_P(BarsRegistryRefusalTest, ReturnsThreeWithNullOutsAndTheCapMessage) {
    const BarsRefusalCase& c = GetParam();
    const uint64_t seed = freshSeed();
    // Three bars are stored, so the null and zero below come from the refusal and not from an
    // empty series. The cap applies to the number requested, not the number stored.
    ingest(seed, numberedBars(3));

    const ReadResult r = read(c.reader, c.requested, seed);

    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.pointer, nullptr);
    EXPECT_EQ(r.count, 0u);
    EXPECT_STREQ(veltrane_last_error(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, BarsRegistryRefusalTest,
    ::testing::Values(
        BarsRefusalCase{"RecentOverCap", veltrane_get_recent_bars, 70000,
                    "veltrane_get_recent_bars: requested 70000 bars > 65536 cap"},
        BarsRefusalCase{"DecimatedOneOverCap", veltrane_get_decimated_bars, 65537,
                    "veltrane_get_decimated_bars: requested 65537 bars > 65536 cap"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarsRegistryTest, NullOutPointerReturnsOneAndLeavesTheOtherOutAlone) {
    struct Case {
        Reader reader;
        const char* message;
    };
    for (const Case c : {Case{veltrane_get_recent_bars, "veltrane_get_recent_bars: null out-pointer"},
                         Case{veltrane_get_decimated_bars, "veltrane_get_decimated_bars: null out-pointer"}}) {
        // Unlike the cap refusal, which resets both outs, this one writes neither: the count stays
        // 42 and, below, the pointer stays 0x1.
        std::size_t count = 42;
        EXPECT_EQ(c.reader(2, freshSeed(), nullptr, &count), 1);
        EXPECT_STREQ(veltrane_last_error(), c.message);
        EXPECT_EQ(count, 42u);

        EngineBar* pointer = reinterpret_cast<EngineBar*>(0x1);
        EXPECT_EQ(c.reader(2, freshSeed(), &pointer, nullptr), 1);
        EXPECT_STREQ(veltrane_last_error(), c.message);
        EXPECT_EQ(pointer, reinterpret_cast<EngineBar*>(0x1));
    }
}

TEST_F(BarsRegistryTest, IngestRefusalsLeaveTheSeriesAsItWas) {
    const uint64_t seed = freshSeed();
    ingest(seed, numberedBars(3));
    const EngineBar one = bar(1, 1, 1, 1, 1, 1);

    EXPECT_EQ(veltrane_ingest_bars(0, &one, 1), 3);
    EXPECT_STREQ(veltrane_last_error(), "veltrane_ingest_bars: seed 0 is reserved");

    // A count whose byte size overflows is refused before anything is read.
    EXPECT_EQ(veltrane_ingest_bars(seed, &one, std::numeric_limits<std::size_t>::max()), 3);
    EXPECT_STREQ(veltrane_last_error(), "veltrane_ingest_bars: bar count 18446744073709551615 is too large");

    EXPECT_EQ(read(veltrane_get_recent_bars, 10, seed).count, 3u);
    EXPECT_EQ(read(veltrane_get_recent_bars, 10, 0).count, 0u);
}

// Leaves the registry lock poisoned the way a fault inside it would.
void poisonRegistryLock() {
    // The guard has to live inside the try block: it is then destroyed while the exception
    // unwinds, which is what leaves the lock poisoned.
    try {
        const core::PoisonGuard guard(ffi::barsRegistry().mutexForTesting());
        throw std::runtime_error("fault while holding the registry lock");
    } catch (const std::runtime_error&) {
    }
}

TEST_F(BarsRegistryTest, PoisonedLockRefusesIngestAndReadsAsNoSeries) {
    const uint64_t seed = freshSeed();
    ingest(seed, numberedBars(3));
    poisonRegistryLock();

    EXPECT_EQ(veltrane_ingest_bars(seed, numberedBars(1).data(), 1), 100);
    EXPECT_STREQ(veltrane_last_error(), "veltrane_ingest_bars: registry lock poisoned");
    // Readers do not report the poison: they answer code 0 with nothing, the same as for a seed
    // without a series. Ingest returns 100, so a writer can tell.
    const ReadResult whilePoisoned = read(veltrane_get_recent_bars, 10, seed);
    EXPECT_EQ(whilePoisoned.code, 0);
    EXPECT_EQ(whilePoisoned.pointer, nullptr);
    EXPECT_EQ(whilePoisoned.count, 0u);

    // Must come before the last read, which would otherwise come back empty whatever the series
    // holds.
    ffi::barsRegistry().mutexForTesting().clearPoison();
    EXPECT_EQ(read(veltrane_get_recent_bars, 10, seed).count, 3u) << "the refused ingest changed the series";
}

TEST_F(BarsRegistryTest, FaultInsideAnExportReturnsOneHundredWithItsText) {
    // The three exports called below run the hook, and its exception comes back as code 100
    // instead of crossing into the caller. The ingest helper is not used because it asserts
    // success.
    ffi::setFaultHook([] { throw std::runtime_error("injected fault"); });
    const uint64_t seed = freshSeed();
    const EngineBar one = bar(1, 1, 1, 1, 1, 1);
    EngineBar* pointer = nullptr;
    std::size_t count = 0;

    EXPECT_EQ(veltrane_ingest_bars(seed, &one, 1), 100);
    EXPECT_EQ(veltrane_get_recent_bars(2, seed, &pointer, &count), 100);
    EXPECT_EQ(veltrane_get_decimated_bars(2, seed, &pointer, &count), 100);
    EXPECT_STREQ(veltrane_last_error(), "injected fault");
    EXPECT_EQ(pointer, nullptr);
}

// A reader racing a writer sees one whole series or the other, never a mix.
TEST(BarsRegistryConcurrencyTest, ReadersNeverSeeAHalfReplacedSeries) {
    const uint64_t seed = freshSeed();
    // Length and time differ together (100 bars of time 1, 300 of time 2), so a mixture gives a
    // wrong count or a time that does not fit the count.
    const std::vector<EngineBar> shortSeries(100, bar(1, 1, 1, 1, 1, 1));
    const std::vector<EngineBar> longSeries(300, bar(2, 2, 2, 2, 2, 2));
    ingest(seed, shortSeries);

    std::atomic<bool> done{false};
    std::atomic<int> readersStarted{0};
    std::atomic<int> mixed{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            ++readersStarted;
            do {  // at least one read each, however the threads are scheduled
                const ReadResult r = read(veltrane_get_recent_bars, 65536, seed);
                ++reads;
                const int64_t expectedTime = r.count == 100 ? 1 : 2;
                if ((r.count != 100 && r.count != 300) || r.code != 0) ++mixed;
                for (const EngineBar& b : r.bars) {
                    if (b.time != expectedTime) ++mixed;
                }
            } while (!done);
        });
    }
    // Holds back until four readers have started, so the 2000 replacements can overlap with
    // reading; that 4 must match the loop above. Setting done last is what ends the readers'
    // loops.
    std::thread writer([&] {
        while (readersStarted < 4) std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) {
            const auto& series = i % 2 ? shortSeries : longSeries;
            veltrane_ingest_bars(seed, series.data(), series.size());
        }
        done = true;
    });
    // The writer is joined first because the readers loop until it sets done. The threads hold
    // references to locals, so they must be finished before the test returns.
    writer.join();
    for (auto& t : readers) t.join();

    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

}  // namespace
