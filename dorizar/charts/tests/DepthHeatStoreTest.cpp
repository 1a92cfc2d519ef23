/*
 * Checks DepthHeatStore, which remembers for each price level when size was seen there: one
 * current episode, up to three past ones and the peak size. Live sightings enter through record(),
 * earlier episodes through seed(), either as JSON or prepared beforehand with prepareSeed().
 * record() can push the store past kMaxHeatLevels until evictToCap() is called, while seed() trims
 * by itself. The helpers turn a level's fields into tuples and lists that compare in one step. The
 * clock is passed in as offsets from one base time, so no result depends on when the tests run.
 */
#include "charts/DepthHeatStore.h"
#include "TestNumbers.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <vector>

namespace veltrane {
namespace {

// Times are wall-clock ms: a start of 0 would mean "no episode".
constexpr int64_t kT = 1'700'000'000'000;
constexpr int64_t kKey = 4'500'250'000;  // 4500.25

using Episodes = std::vector<std::tuple<int64_t, int64_t, uint32_t>>;

// Reads only the first pastCount entries, as the count and not the array's length says how many
// are in use. Their order is kept, since the tests expect past episodes from oldest to newest.
Episodes pastOf(const HeatLevel& level)
{
    Episodes episodes;
    for (int i = 0; i < level.pastCount; ++i)
        episodes.emplace_back(level.past[size_t(i)].startMs, level.past[size_t(i)].endMs, level.past[size_t(i)].size);
    return episodes;
}

auto currentOf(const HeatLevel& level)
{
    return std::make_tuple(level.currentStartMs, level.currentLastMs, level.currentSize);
}

// Builds an episode in the form seed() reads: p is the price, s the size, t0 and t1 the start and
// end. The parameters are doubles so that tests can pass fractions, NaN and infinities.
QJsonObject seedEpisode(double price, double size, double t0, double t1)
{
    return QJsonObject{{"p", price}, {"s", size}, {"t0", t0}, {"t1", t1}};
}

// Sightings of one level at these offsets from kT with these sizes, one live episode
// each 10 s apart.
DepthHeatStore liveEpisodes(const std::vector<uint32_t>& sizes)
{
    // Ten seconds is more than the five-second gap that joins sightings, so n sizes give n
    // episodes; the last is current and at most three before it are kept.
    DepthHeatStore store;
    for (size_t i = 0; i < sizes.size(); ++i)
        store.record(kKey, sizes[i], kT + int64_t(i) * 10'000);
    return store;
}

// kMaxHeatLevels levels with peaks 100, 101, ... at keys 0, 1, ...
DepthHeatStore fullStore()
{
    // Key i gets peak 100 + i, so the smallest key is also the first to be evicted. The keys are
    // plain counters, far below that of a price such as 4500.25.
    DepthHeatStore store;
    for (int i = 0; i < kMaxHeatLevels; ++i)
        store.record(i, uint32_t(100 + i), kT);
    return store;
}

TEST(DepthHeatStoreTest, KeysAndSizesRoundAndSaturate)
{
    struct KeyCase {
        const char* name;
        double price;
        int64_t key;
    };
    // A key is the price times a million, rounded: 1.0000004 becomes 1000000.4 and then 1'000'000.
    // Finite values beyond the integer range are held at its ends, because converting them
    // directly is undefined in C++; NaN and infinity give 0 instead.
    const std::vector<KeyCase> keys = {
        {"quarter tick", 4500.25, 4'500'250'000},
        {"six decimals", 0.123456, 123'456},
        {"rounds to nearest", 1.0000004, 1'000'000},
        {"NaN", kNaN, 0},
        {"infinite", kInf, 0},
        {"too large", 1e300, std::numeric_limits<int64_t>::max()},
        {"too small", -1e300, std::numeric_limits<int64_t>::min()},
    };
    for (const KeyCase& c : keys)
        EXPECT_EQ(DepthHeatStore::keyFor(c.price), c.key) << c.name;

    struct SizeCase {
        const char* name;
        double size;
        uint32_t rounded;
    };
    // Negative sizes and NaN end at 0 rather than wrapping, while 5e9 exceeds the 32-bit maximum
    // of 4'294'967'295 and stops there.
    const std::vector<SizeCase> sizes = {
        {"rounds down", 10.4, 10},
        {"rounds half up", 10.5, 11},
        {"negative", -3, 0},
        {"too large", 5e9, std::numeric_limits<uint32_t>::max()},
        {"NaN", kNaN, 0},
    };
    for (const SizeCase& c : sizes)
        EXPECT_EQ(DepthHeatStore::sizeFor(c.size), c.rounded) << c.name;
}

TEST(DepthHeatStoreTest, SightingsWithinFiveSecondsStayOneEpisode)
{
    struct Step {
        const char* name;
        int64_t atMs;
        uint32_t size;
        bool touched;
        std::tuple<int64_t, int64_t, uint32_t> current;
        Episodes past;
        uint32_t peak;
    };
    // The gap runs from the last sighting, not the start: 9000 - 4000 = 5000 ms still joins,
    // 15'100 - 9000 = 6100 ms does not. An episode keeps its largest size, so the 8 at 4 s moves
    // the last time but not the size, and record() returns false. The level's peak of 12 outlives
    // the episode that set it.
    const std::vector<Step> steps = {
        {"first sighting opens an episode", 0, 10, true, {kT, kT, 10}, {}, 10},
        {"4 s later, smaller: no change to draw", 4000, 8, false, {kT, kT + 4000, 10}, {}, 10},
        {"5 s later, larger: same episode", 9000, 12, true, {kT, kT + 9000, 12}, {}, 12},
        {"6.1 s later: a new episode", 15'100, 5, true, {kT + 15'100, kT + 15'100, 5}, {{kT, kT + 9000, 12}}, 12},
    };
    DepthHeatStore store;
    for (const Step& s : steps) {
        EXPECT_EQ(store.record(kKey, s.size, kT + s.atMs), s.touched) << s.name;
        const HeatLevel* level = store.level(kKey);
        ASSERT_NE(level, nullptr) << s.name;
        EXPECT_EQ(level->key, kKey) << s.name;
        EXPECT_EQ(currentOf(*level), s.current) << s.name;
        EXPECT_EQ(pastOf(*level), s.past) << s.name;
        EXPECT_EQ(level->peakSize, s.peak) << s.name;
    }
    EXPECT_EQ(store.size(), 1);
}

TEST(DepthHeatStoreTest, FifthLiveEpisodeDropsTheOldest)
{
    // Five episodes leave four past ones for three places. The oldest, size 4, goes although 2 is
    // smaller: live episodes drop by age, whereas seeded ones compete by size.
    const DepthHeatStore store = liveEpisodes({4, 9, 2, 6, 3});
    const HeatLevel* level = store.level(kKey);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(pastOf(*level), (Episodes{{kT + 10'000, kT + 10'000, 9},
                                        {kT + 20'000, kT + 20'000, 2},
                                        {kT + 30'000, kT + 30'000, 6}}));
    EXPECT_EQ(currentOf(*level), std::make_tuple(kT + 40'000, kT + 40'000, 3u));
    EXPECT_EQ(level->peakSize, 9u);
}

TEST(DepthHeatStoreTest, SeededEpisodeAfterThreePastAndACurrent)
{
    // Live: past 4 @0 s, 9 @10 s, 2 @20 s; current 6 @30 s.
    const std::vector<uint32_t> live = {4, 9, 2, 6};
    const int64_t now = kT + 31'000;
    struct Case {
        const char* name;
        QJsonObject episode;
        bool touched;
        Episodes past;
        std::tuple<int64_t, int64_t, uint32_t> current;
        uint32_t peak;
    };
    // The three past places are full, so a seeded episode gets in only by beating the smallest,
    // size 2; a tie loses. Past episodes are not joined with each other, as the first case's end
    // at 6 s beside a start at 10 s shows. The current one does merge: 30 - 25 = 5 s is close
    // enough, giving 21 to 30 s with size 20. The last case leaves the current episode's values as
    // they were and still counts as touched.
    const std::vector<Case> cases = {
        {"a larger one replaces the smallest, in time order",
         seedEpisode(4500.25, 5, kT + 5000, kT + 6000), true,
         {{kT, kT, 4}, {kT + 5000, kT + 6000, 5}, {kT + 10'000, kT + 10'000, 9}}, {kT + 30'000, kT + 30'000, 6}, 9},
        {"one as small as the smallest is dropped", seedEpisode(4500.25, 2, kT + 5000, kT + 6000), false,
         {{kT, kT, 4}, {kT + 10'000, kT + 10'000, 9}, {kT + 20'000, kT + 20'000, 2}}, {kT + 30'000, kT + 30'000, 6},
         9},
        {"a smaller one is dropped", seedEpisode(4500.25, 1, kT + 5000, kT + 6000), false,
         {{kT, kT, 4}, {kT + 10'000, kT + 10'000, 9}, {kT + 20'000, kT + 20'000, 2}}, {kT + 30'000, kT + 30'000, 6},
         9},
        {"one ending within 5 s of the current start merges into it",
         seedEpisode(4500.25, 20, kT + 21'000, kT + 25'000), true,
         {{kT, kT, 4}, {kT + 10'000, kT + 10'000, 9}, {kT + 20'000, kT + 20'000, 2}}, {kT + 21'000, kT + 30'000, 20},
         20},
        {"a merge keeps the later start and the larger size", seedEpisode(4500.25, 3, kT + 32'000, kT + 33'000),
         true, {{kT, kT, 4}, {kT + 10'000, kT + 10'000, 9}, {kT + 20'000, kT + 20'000, 2}},
         {kT + 30'000, kT + 30'000, 6}, 9},
    };
    for (const Case& c : cases) {
        DepthHeatStore store = liveEpisodes(live);
        EXPECT_EQ(store.seed(QJsonArray{c.episode}, now), c.touched) << c.name;
        const HeatLevel* level = store.level(kKey);
        ASSERT_NE(level, nullptr) << c.name;
        EXPECT_EQ(pastOf(*level), c.past) << c.name;
        EXPECT_EQ(currentOf(*level), c.current) << c.name;
        EXPECT_EQ(level->peakSize, c.peak) << c.name;
    }
}

TEST(DepthHeatStoreTest, SeedGroupsByPriceSortsByStartAndOpensTheRecentLastEpisode)
{
    const int64_t now = kT + 100'000;
    struct Case {
        const char* name;
        QJsonArray episodes;
        Episodes past;
        std::tuple<int64_t, int64_t, uint32_t> current;
        uint32_t peak;
    };
    // The episode with the latest start becomes current if it ended recently enough. With now at
    // 100 s, an end at 90 s qualifies and one at 84 s does not; a current of {0, 0, 0} means there
    // is none. In the five-episode case the sizes 5, 2, 7, 9 and 1 lose 2 and 1, and the three
    // survivors stay in time order.
    const std::vector<Case> cases = {
        {"the last episode that ended 10 s ago becomes current",
         {seedEpisode(4500.25, 3, kT + 50'000, kT + 60'000), seedEpisode(4500.25, 4, kT + 80'000, kT + 90'000)},
         {{kT + 50'000, kT + 60'000, 3}}, {kT + 80'000, kT + 90'000, 4}, 4},
        {"one that ended 16 s ago stays past",
         {seedEpisode(4500.25, 3, kT + 50'000, kT + 60'000), seedEpisode(4500.25, 4, kT + 80'000, kT + 84'000)},
         {{kT + 50'000, kT + 60'000, 3}, {kT + 80'000, kT + 84'000, 4}}, {0, 0, 0}, 4},
        {"out-of-order episodes are sorted by start",
         {seedEpisode(4500.25, 7, kT + 40'000, kT + 45'000), seedEpisode(4500.25, 2, kT + 10'000, kT + 12'000),
          seedEpisode(4500.25, 5, kT + 20'000, kT + 22'000)},
         {{kT + 10'000, kT + 12'000, 2}, {kT + 20'000, kT + 22'000, 5}, {kT + 40'000, kT + 45'000, 7}}, {0, 0, 0}, 7},
        {"the latest start is the last episode even when listed first",
         {seedEpisode(4500.25, 6, kT + 88'000, kT + 95'000), seedEpisode(4500.25, 1, kT + 10'000, kT + 12'000)},
         {{kT + 10'000, kT + 12'000, 1}}, {kT + 88'000, kT + 95'000, 6}, 6},
        {"the fifth seeded episode drops the smallest",
         {seedEpisode(4500.25, 5, kT + 1000, kT + 2000), seedEpisode(4500.25, 2, kT + 11'000, kT + 12'000),
          seedEpisode(4500.25, 7, kT + 21'000, kT + 22'000), seedEpisode(4500.25, 9, kT + 31'000, kT + 32'000),
          seedEpisode(4500.25, 1, kT + 41'000, kT + 42'000)},
         {{kT + 1000, kT + 2000, 5}, {kT + 21'000, kT + 22'000, 7}, {kT + 31'000, kT + 32'000, 9}}, {0, 0, 0}, 9},
    };
    for (const Case& c : cases) {
        DepthHeatStore store;
        EXPECT_TRUE(store.seed(c.episodes, now)) << c.name;
        ASSERT_EQ(store.size(), 1) << c.name;
        const HeatLevel* level = store.level(kKey);
        ASSERT_NE(level, nullptr) << c.name;
        EXPECT_EQ(pastOf(*level), c.past) << c.name;
        EXPECT_EQ(currentOf(*level), c.current) << c.name;
        EXPECT_EQ(level->peakSize, c.peak) << c.name;
    }
}

TEST(DepthHeatStoreTest, SeedKeepsPricesApart)
{
    DepthHeatStore store;
    // The two 4500.25 episodes are not adjacent in the array and still reach one level. All three
    // ended long before the seed's clock, so they land in the past and none becomes current.
    EXPECT_TRUE(store.seed({seedEpisode(4500.25, 3, kT, kT + 1000), seedEpisode(4500.5, 8, kT, kT + 1000),
                            seedEpisode(4500.25, 4, kT + 9000, kT + 9500)},
                           kT + 100'000));
    EXPECT_EQ(store.size(), 2);
    ASSERT_NE(store.level(DepthHeatStore::keyFor(4500.25)), nullptr);
    ASSERT_NE(store.level(DepthHeatStore::keyFor(4500.5)), nullptr);
    EXPECT_EQ(pastOf(*store.level(DepthHeatStore::keyFor(4500.25))),
              (Episodes{{kT, kT + 1000, 3}, {kT + 9000, kT + 9500, 4}}));
    EXPECT_EQ(pastOf(*store.level(DepthHeatStore::keyFor(4500.5))), (Episodes{{kT, kT + 1000, 8}}));
}

TEST(DepthHeatStoreTest, SeedSkipsUnusableEpisodes)
{
    const int64_t now = kT;
    struct Case {
        const char* name;
        QJsonValue episode;
        bool kept;
    };
    // A start must be at least 1, because 0 marks a level without an episode, and at most now +
    // 15'000 ms, that limit included. An equal start and end is a valid instant. The end may lie
    // far ahead but must be finite, so 1e300 passes and infinity does not.
    const std::vector<Case> cases = {
        {"zero price", seedEpisode(0, 5, kT - 9000, kT - 8000), false},
        {"negative price", seedEpisode(-1, 5, kT - 9000, kT - 8000), false},
        {"zero size", seedEpisode(4500.25, 0, kT - 9000, kT - 8000), false},
        {"start below 1", seedEpisode(4500.25, 5, 0.5, 10), false},
        {"end before start", seedEpisode(4500.25, 5, kT - 8000, kT - 9000), false},
        {"start more than 15 s ahead", seedEpisode(4500.25, 5, kT + 15'001, kT + 16'000), false},
        {"NaN price", seedEpisode(kNaN, 5, kT - 9000, kT - 8000), false},
        {"infinite end", seedEpisode(4500.25, 5, kT - 9000, kInf), false},
        {"missing members", QJsonObject{{"p", 4500.25}}, false},
        {"not an object", QJsonValue(4500.25), false},
        {"start of 1", seedEpisode(4500.25, 5, 1, 10), true},
        {"start exactly 15 s ahead", seedEpisode(4500.25, 5, kT + 15'000, kT + 16'000), true},
        {"an instant", seedEpisode(4500.25, 5, kT - 9000, kT - 9000), true},
        {"a far-future end", seedEpisode(4500.25, 5, kT - 9000, 1e300), true},
    };
    for (const Case& c : cases) {
        DepthHeatStore store;
        EXPECT_EQ(store.seed(QJsonArray{c.episode}, now), c.kept) << c.name;
        EXPECT_EQ(store.size(), c.kept ? 1 : 0) << c.name;
    }

    DepthHeatStore store;
    EXPECT_FALSE(store.seed(QJsonArray{}, now));
    EXPECT_EQ(store.size(), 0);
}

// A worker reads the reply long before the chart seeds it: the clock check belongs to the
// seed's own clock, on the start as the reply gave it.
TEST(DepthHeatStoreTest, APreparedSeedChecksTheClockWhenItIsSeeded)
{
    // The first start is 0.4 ms over the 15 s limit at kT. Rounded to 15'000 it would pass, so the
    // check needs the unrounded value, which prepareSeed() has to keep. The third episode has size
    // 0 and is dropped whatever the clock says.
    const QJsonArray episodes{seedEpisode(4500.25, 5, kT + 15'000.4, kT + 16'000),
                              seedEpisode(4500.25, 3, kT - 60'000, kT - 50'000),
                              seedEpisode(4500.5, 0, kT, kT + 1000)};
    const std::vector<HeatSeedEpisode> prepared = DepthHeatStore::prepareSeed(episodes);
    ASSERT_EQ(prepared.size(), 2u) << "unusable episodes go at once";
    struct Case {
        const char* name;
        int64_t now;
        Episodes past;
        std::tuple<int64_t, int64_t, uint32_t> current;
    };
    const std::vector<Case> cases = {
        {"seeded at the reply's time: the later one starts 0.4 ms too far ahead", kT,
         {{kT - 60'000, kT - 50'000, 3}}, {0, 0, 0}},
        {"seeded a second later it is in, and current", kT + 1000, {{kT - 60'000, kT - 50'000, 3}},
         {kT + 15'000, kT + 16'000, 5}},
    };
    for (const Case& c : cases) {
        DepthHeatStore whole;
        DepthHeatStore halves;
        EXPECT_TRUE(whole.seed(episodes, c.now)) << c.name;
        EXPECT_TRUE(halves.seed(prepared, c.now)) << c.name;
        for (const DepthHeatStore* store : {&whole, &halves}) {
            ASSERT_NE(store->level(kKey), nullptr) << c.name;
            EXPECT_EQ(pastOf(*store->level(kKey)), c.past) << c.name;
            EXPECT_EQ(currentOf(*store->level(kKey)), c.current) << c.name;
        }
    }
}

TEST(DepthHeatStoreTest, CapEvictsTheSmallestPeaks)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, uint32_t>> added;  // key, size
        int evicted;
        std::vector<int64_t> gone;
        std::vector<int64_t> kept;
    };
    const int64_t fresh = 1'000'000;
    std::vector<std::pair<int64_t, uint32_t>> fiveHundredLarge;
    for (int i = 0; i < 500; ++i)
        fiveHundredLarge.emplace_back(fresh + i, 100'000u);
    // Keys 0, 1, ... hold peaks 100, 101, ..., so a new 150 pushes out key 0, and a new 50 is
    // itself the smallest. Five hundred new levels push out peaks 100 to 599, which are keys 0 to
    // 499, and key 500 is the first old one kept.
    const std::vector<Case> cases = {
        {"at the cap nothing goes", {}, 0, {}, {0, kMaxHeatLevels - 1}},
        {"the 2049th level evicts the smallest peak", {{fresh, 150}}, 1, {0}, {1, fresh}},
        {"a new level with the smallest peak goes itself", {{fresh, 50}}, 1, {fresh}, {0, 1}},
        {"a known level grows without eviction", {{0, 5000}}, 0, {}, {0, 1}},
        {"500 new levels evict the 500 smallest", fiveHundredLarge, 500, {0, 250, 499},
         {500, fresh, fresh + 499}},
    };
    for (const Case& c : cases) {
        DepthHeatStore store = fullStore();
        for (const auto& [key, size] : c.added)
            store.record(key, size, kT + 1000);
        // record() does not evict, so the store can be over the cap until this call, which returns
        // how many levels it removed.
        EXPECT_EQ(store.evictToCap(), c.evicted) << c.name;
        EXPECT_EQ(store.size(), kMaxHeatLevels) << c.name;
        for (const int64_t key : c.gone)
            EXPECT_EQ(store.level(key), nullptr) << c.name << " key " << key;
        for (const int64_t key : c.kept)
            EXPECT_NE(store.level(key), nullptr) << c.name << " key " << key;
    }
}

TEST(DepthHeatStoreTest, SeedEnforcesTheCap)
{
    DepthHeatStore store = fullStore();
    // No evictToCap() call follows: seeding trims to the cap itself, and key 0 with the smallest
    // peak, 100, makes room.
    EXPECT_TRUE(store.seed({seedEpisode(9000.0, 500, kT - 60'000, kT - 50'000)}, kT));
    EXPECT_EQ(store.size(), kMaxHeatLevels);
    EXPECT_EQ(store.level(0), nullptr);
    EXPECT_NE(store.level(DepthHeatStore::keyFor(9000.0)), nullptr);
}

TEST(DepthHeatStoreTest, CopyKeepsWhatItSawWhileTheOriginalChanges)
{
    DepthHeatStore store = fullStore();
    const DepthHeatStore painted = store;
    const HeatLevel* seen = painted.level(5);
    ASSERT_NE(seen, nullptr);

    store.record(5, 9999, kT + 1000);
    // Comes 59 s after the sighting before it, so it closes the 9999 episode and opens a new one
    // of size 1, while the peak stays 9999.
    store.record(5, 1, kT + 60'000);
    store.record(-7, 5000, kT + 1000);
    store.evictToCap();
    store.seed({seedEpisode(4500.25, 3000, kT - 60'000, kT - 50'000)}, kT);

    EXPECT_EQ(painted.size(), kMaxHeatLevels);
    EXPECT_EQ(painted.level(-7), nullptr);
    EXPECT_NE(painted.level(0), nullptr);
    // The very same pointer must still be valid and its level unchanged, so a reader of the copy
    // can hold it across writes to the original.
    EXPECT_EQ(painted.level(5), seen);
    EXPECT_EQ(currentOf(*seen), std::make_tuple(kT, kT, 105u));
    EXPECT_EQ(seen->pastCount, 0);
    EXPECT_EQ(seen->peakSize, 105u);

    EXPECT_EQ(store.level(5)->peakSize, 9999u);
    EXPECT_EQ(store.level(5)->pastCount, 1);
    EXPECT_EQ(store.level(0), nullptr);
    EXPECT_EQ(store.level(1), nullptr);
    EXPECT_EQ(store.size(), kMaxHeatLevels);
}

// The self-test compares two charts' heat by this text, so no order of the books may show.
TEST(DepthHeatStoreTest, FingerprintListsLevelsByAscendingKeyWhateverTheirOrder)
{
    struct Case {
        const char* name;
        std::vector<int64_t> keys;
    };
    const std::vector<Case> cases = {
        {"ascending", {10, 20, 30, 40, 50, 60, 70, 80}},
        {"descending", {80, 70, 60, 50, 40, 30, 20, 10}},
        {"shuffled", {50, 10, 80, 30, 60, 20, 70, 40}},
    };
    // Each entry reads key, current size, peak and past count, then the past sizes in brackets and
    // a semicolon. Key 10 is recorded with size 10 / 10 = 1, which is both its current size and
    // its peak.
    const QByteArray expected = "10:1/1/0[];20:2/2/0[];30:3/3/0[];40:4/4/0[];50:5/5/0[];60:6/6/0[];70:7/7/0[];80:8/8/0[];";
    for (const Case& k : cases) {
        DepthHeatStore store;
        for (const int64_t key : k.keys)
            store.record(key, uint32_t(key / 10), kT);
        EXPECT_EQ(store.fingerprint(), expected) << k.name;
    }
    EXPECT_TRUE(DepthHeatStore().fingerprint().isEmpty());
}

TEST(DepthHeatStoreTest, FingerprintNamesEachPastEpisodesSize)
{
    const DepthHeatStore store = liveEpisodes({4, 9, 6});
    const HeatLevel* level = store.level(kKey);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->pastCount, 2);
    // Sizes 4, 9 and 6 leave 6 as current, 9 as the peak and 4 and 9 as the two past episodes. A
    // comma follows each past size, the last included.
    EXPECT_EQ(store.fingerprint(), QByteArray::number(kKey) + ":6/" + QByteArray::number(level->peakSize) + "/2[4,9,];");
}

} // namespace
} // namespace veltrane
