/*
 * Calls ChartIngestWorker directly and checks the three places its results go: the in-memory
 * SnapshotStore, the cache file on disk and its signals. A reply enters through preScreen, which
 * either drops it with a screened signal or passes it on to be ingested, ending in done. Older
 * pages enter through ingestPage, are remembered per symbol and timeframe, and are joined in front
 * of the stored history. Signals are counted without waiting because the worker runs in the
 * calling thread here. The store is shared by the whole process and cache files outlive a worker,
 * so the fixture clears both before a test.
 */
#include "ChartTestSupport.h"

#include "marketdata/ChartIngestWorker.h"
#include "marketdata/SnapshotStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using test::BarSpec;
using test::chartBody;
using test::readCacheFile;
using test::storedBars;

// Time in seconds of the first bar in a default chartBody reply. Pages are laid out to end just
// before it.
constexpr int64_t kFirstTime = 1'700'000'000;

class ChartIngestWorkerTest : public ::testing::Test {
protected:
    ChartIngestWorkerTest()
    {
        test::chartTestEnvironment();
        store.clear();
        worker.setClock([this] { return nowMs; });
        // A file left by an earlier test would otherwise pass for one written, or kept back, by
        // the current test.
        for (const char* tf : {"5m", "1m", "tpo", "T500", "R2"})
            test::removeCacheFile("ES", tf);
    }
    ~ChartIngestWorkerTest() override { store.clear(); }

    // A page of `count` bars ending just before the first bar of a default reply.
    QByteArray olderPage(int count, int64_t step = 300) const
    {
        // With 20 bars of 300 seconds the page starts 6,000 seconds before kFirstTime and its last
        // bar lies 300 seconds before it, so the page touches the reply without overlapping it.
        return chartBody(BarSpec{.count = count, .firstTime = kFirstTime - count * step, .step = step});
    }

    SnapshotStore& store = SnapshotStore::instance();
    // Declared before the spies, which take its address when they are built and must be destroyed
    // before it.
    ChartIngestWorker worker;
    int64_t nowMs = 1'800'000'000'000;
    QSignalSpy done{&worker, &ChartIngestWorker::done};
    QSignalSpy screened{&worker, &ChartIngestWorker::screened};
    QSignalSpy pageDone{&worker, &ChartIngestWorker::pageDone};
};

// Of 2000 bars the newest 1500 stay, so the first one left is number 500, at kFirstTime + 150,000
// seconds. Each bar is cut to six fields, while top-level fields such as delayed survive.
TEST_F(ChartIngestWorkerTest, LongReplyKeepsNewestBarsReducedAndWritesTheCache)
{
    worker.preScreen("ES", "5m", chartBody(BarSpec{.count = 2000, .withOrderFlow = true}, {{"delayed", false}}), {},
                     false);

    ASSERT_EQ(done.count(), 1);
    EXPECT_TRUE(done.at(0).at(2).toBool());
    const QJsonArray bars = storedBars("ES", "5m");
    ASSERT_EQ(bars.size(), 1500);
    EXPECT_EQ(bars.first().toObject().value("time").toInteger(), kFirstTime + 500 * 300);
    EXPECT_FALSE(bars.first().toObject().contains("buy_volume"));
    EXPECT_EQ(bars.first().toObject().keys().size(), 6);
    EXPECT_EQ(readCacheFile("ES", "5m"), store.historyJson("ES", "5m"));
    EXPECT_TRUE(QJsonDocument::fromJson(readCacheFile("ES", "5m")).object().contains("delayed"));
    EXPECT_TRUE(test::logRingContains("chart ingest [ok]: ES|5m"));
}

// Because a memory of older bars already exists, the 500 bars trimmed off the reply are added to
// it instead of being lost. The store then shows 100 + 500 + 1500 = 2100 bars, against 1500 when
// no page came first.
TEST_F(ChartIngestWorkerTest, TrimmedBarsJoinAnExistingOlderMemoryAndAreStitchedBack)
{
    worker.ingestPage("ES", "5m", olderPage(100), kFirstTime);
    ASSERT_EQ(pageDone.at(0).at(2).toInt(), 100);

    worker.ingest("ES", "5m", chartBody(BarSpec{.count = 2000}));

    const QJsonArray stored = storedBars("ES", "5m");
    ASSERT_EQ(stored.size(), 100 + 2000);
    EXPECT_EQ(stored.first().toObject().value("time").toInteger(), kFirstTime - 100 * 300);
    const QJsonArray onDisk = QJsonDocument::fromJson(readCacheFile("ES", "5m")).object().value("ohlc").toArray();
    ASSERT_EQ(onDisk.size(), 1500) << "the disk copy is the trimmed reply alone";
    EXPECT_EQ(onDisk.first().toObject().value("time").toInteger(), kFirstTime + 500 * 300);
}

// The delayed flag and the mode are recognised only in their compact spelling, so one blank after
// the colon changes the outcome. The delayed check comes first: the first case also has the wrong
// mode, yet ends with 1 and not 2.
TEST_F(ChartIngestWorkerTest, ScreeningOutcomes)
{
    const QByteArray delayed = R"({"delayed":true,"bar_mode":"tick","ohlc":[{"time":1700000000,"close":1}]})";
    const QByteArray spacedDelayed = R"({"delayed": true,"ohlc":[{"time":1700000000,"close":1}]})";
    const QByteArray tick = R"({"bar_mode":"tick","ohlc":[{"time":1700000000,"close":1}]})";
    const QByteArray spacedTick = R"({"bar_mode": "tick","ohlc":[{"time":1700000000,"close":1}]})";
    const QByteArray secondMode = R"({"bar_mode":"second","ohlc":[{"time":1700000000,"close":1}]})";
    const QByteArray plain = R"({"ohlc":[{"time":1700000000,"close":1}]})";
    const struct {
        const char* name;
        QString tf;
        QByteArray body;
        QString mode;
        bool live;
        int outcome; // -1: ingested
    } cases[] = {
        {"delayed on live tier, before the bar-mode check", "T500", delayed, "second", true, 1},
        {"delayed without live expectation goes on", "T500", delayed, "tick", false, -1},
        {"blank after the colon is not delayed", "5m", spacedDelayed, {}, true, -1},
        {"tick reply with its mode", "T500", tick, "tick", false, -1},
        {"tick reply with another mode", "T500", secondMode, "tick", false, 2},
        {"blank after the colon misses the mode", "T500", spacedTick, "tick", false, 2},
        {"range replies are not screened for a mode", "R2", plain, {}, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.clear();
        done.clear();
        screened.clear();
        // The second case sends the very body that the first one had turned away, so a dropped
        // body must not block its own repeat.
        worker.preScreen("ES", c.tf, c.body, c.mode, c.live);
        if (c.outcome < 0) {
            EXPECT_EQ(done.count(), 1);
            EXPECT_EQ(screened.count(), 0);
        } else {
            ASSERT_EQ(screened.count(), 1);
            EXPECT_EQ(screened.at(0).at(2).toInt(), c.outcome);
            EXPECT_EQ(store.historyCount(), 0);
        }
    }
}

TEST_F(ChartIngestWorkerTest, SameBodyTwiceIsUnchangedAndNotWrittenAgain)
{
    const QByteArray body = chartBody(BarSpec{.count = 10, .withOrderFlow = true});
    worker.preScreen("ES", "5m", body, {}, false);
    test::removeCacheFile("ES", "5m");
    // Two minutes is past the limit on cache writes, so the missing file can only mean that the
    // repeat was recognised, not that the write came too soon.
    nowMs += 120'000;
    worker.preScreen("ES", "5m", body, {}, false);

    EXPECT_EQ(done.count(), 1);
    ASSERT_EQ(screened.count(), 1);
    EXPECT_EQ(screened.at(0).at(2).toInt(), ChartIngestWorker::Unchanged);
    EXPECT_TRUE(readCacheFile("ES", "5m").isEmpty());
}

// Stored bodies are trimmed, so only the worker's own memory of raw bodies can tell
// a repeat; it holds twelve keys and forgets them all for a thirteenth.
TEST_F(ChartIngestWorkerTest, ThirteenthKeyForgetsRememberedBodies)
{
    const struct {
        const char* name;
        int otherKeys;
        bool repeatIngested;
    } cases[] = {{"twelve keys are remembered", 11, false}, {"a thirteenth forgets them", 12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The memory of bodies belongs to the worker, so each case starts with a new one. K0 plus
        // 11 others makes twelve keys, and K0 plus 12 makes the thirteenth.
        ChartIngestWorker fresh;
        QSignalSpy freshDone(&fresh, &ChartIngestWorker::done);
        const QByteArray body = chartBody(BarSpec{.count = 3, .withOrderFlow = true});
        fresh.preScreen("K0", "1m", body, {}, false);
        for (int i = 1; i <= c.otherKeys; ++i)
            fresh.preScreen(QString("K%1").arg(i), "1m", body, {}, false);
        freshDone.clear();
        fresh.preScreen("K0", "1m", body, {}, false);
        EXPECT_EQ(freshDone.count(), c.repeatIngested ? 1 : 0);
        // The fixture removes files for ES only, so the files of these keys are deleted here.
        for (int i = 0; i <= c.otherKeys; ++i)
            test::removeCacheFile(QString("K%1").arg(i), "1m");
    }
}

// The minute runs from the last real write, not from the last attempt: the third body comes 31
// seconds after the skipped one but 61 after the first, and is written. The bodies have 5, 6 and 7
// bars, so a stale file can be told from a fresh one.
TEST_F(ChartIngestWorkerTest, CacheFileIsWrittenAtMostOncePerMinute)
{
    const struct {
        int64_t atMs;
        bool written;
    } steps[] = {{0, true}, {30'000, false}, {61'000, true}};
    const int64_t start = nowMs;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        nowMs = start + steps[i].atMs;
        const QByteArray previous = readCacheFile("ES", "5m");
        worker.ingest("ES", "5m", chartBody(BarSpec{.count = 5 + i}));
        EXPECT_EQ(storedBars("ES", "5m").size(), 5 + i) << "the store always takes it";
        EXPECT_EQ(readCacheFile("ES", "5m"), steps[i].written ? store.historyJson("ES", "5m") : previous);
    }
}

// For this timeframe neither the 1500-bar limit nor the cut to six fields applies: 3000 bars with
// order flow come through byte for byte.
TEST_F(ChartIngestWorkerTest, VolumeBodiesAreStoredAndCachedUnchanged)
{
    const QByteArray body = chartBody(BarSpec{.count = 3000, .withOrderFlow = true});
    worker.ingest("ES", "tpo", body);
    EXPECT_EQ(store.historyJson("ES", "tpo"), body);
    EXPECT_EQ(readCacheFile("ES", "tpo"), body);
    EXPECT_TRUE(chartCacheFileName("ES", "tpo").endsWith("/chart_cache/ES_tpo.json"));
}

TEST_F(ChartIngestWorkerTest, RejectedBodyKeepsTheStoredHistoryAndIsRetriedNextTime)
{
    const QByteArray good = chartBody(BarSpec{.count = 4});
    worker.ingest("ES", "5m", good);
    const QByteArray stored = store.historyJson("ES", "5m");
    const QByteArray noBars = R"({"ohlc":[],"buy":1})";
    for (int attempt = 0; attempt < 2; ++attempt)
        worker.preScreen("ES", "5m", noBars, {}, false);
    // One done for the good body and one for each rejected attempt. Had the bad body been
    // remembered, the second attempt would have ended as Unchanged and the count would be 2.
    ASSERT_EQ(done.count(), 3) << "a rejected body is not remembered as seen";
    EXPECT_FALSE(done.at(2).at(2).toBool());
    EXPECT_EQ(store.historyJson("ES", "5m"), stored);
    EXPECT_TRUE(test::logRingContains("chart ingest [FAIL]: ES|5m"));
}

// The symbol is put in upper case but the timeframe is not, so 5m stays 5m. Each unsafe character
// becomes one underscore, dots included, which turns ../x into ___X.
TEST_F(ChartIngestWorkerTest, CacheFileNamesReplaceUnsafeCharacters)
{
    const struct {
        const char* symbol;
        const char* tf;
        const char* file;
    } cases[] = {{"es", "5m", "ES_5m.json"},
                 {"BTC-PERP", "1h", "BTC-PERP_1h.json"},
                 {"/ES", "5m", "_ES_5m.json"},
                 {"ES", "K2.5", "ES_K2_5.json"},
                 {"../x", "1m", "___X_1m.json"}};
    for (const auto& c : cases)
        EXPECT_EQ(chartCacheFileName(c.symbol, c.tf), chartCacheFolder() + "/" + c.file) << c.symbol;
}

TEST_F(ChartIngestWorkerTest, SeedsFromCacheOnlyWhenTheStoreHasNothing)
{
    QSignalSpy seeded(&worker, &ChartIngestWorker::seeded);
    worker.ingest("ES", "5m", chartBody(BarSpec{.count = 7}));
    const QByteArray cached = readCacheFile("ES", "5m");
    ASSERT_FALSE(cached.isEmpty());

    worker.seedFromCache("ES", "5m");
    EXPECT_EQ(seeded.count(), 0) << "the store already holds the pair";

    store.clear();
    // The pair is found and stored under the upper-case symbol, while the log line keeps the
    // caller's spelling.
    worker.seedFromCache("es", "5m");
    ASSERT_EQ(seeded.count(), 1);
    EXPECT_EQ(store.historyJson("ES", "5m"), cached);
    EXPECT_TRUE(test::logRingContains("chart instant-on: seeded es|5m from disk cache ("));

    store.clear();
    // The fixture removed the 1m file, and a missing file ends quietly, with no signal and nothing
    // stored.
    worker.seedFromCache("ES", "1m");
    EXPECT_EQ(seeded.count(), 1) << "no cache file, no seed";
    EXPECT_EQ(store.historyCount(), 0);
}

// The count in pageDone is what the memory really gained. In the full case the page's last bar
// falls on the oldest bar held and the other 49 are older still; the memory keeps only the newest
// 4500, so they are dropped and the gain is 0.
TEST_F(ChartIngestWorkerTest, PagesAddOnlyNewOlderBars)
{
    const struct {
        const char* name;
        int preload;     // bars already remembered
        QByteArray page; // then this page
        int added;
    } cases[] = {
        {"bars at or after beforeSec add nothing", 0, chartBody(BarSpec{.count = 20}), 0},
        {"older bars are added", 0, olderPage(20), 20},
        {"a repeated page adds nothing", 20, olderPage(20), 0},
        {"a full memory drops the older page again", 4500, olderPage(50, 300 * 4500), 0},
        {"not JSON leaves the memory alone", 20, "oops", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartIngestWorker fresh;
        QSignalSpy freshPages(&fresh, &ChartIngestWorker::pageDone);
        if (c.preload > 0)
            fresh.ingestPage("ES", "5m", olderPage(c.preload), kFirstTime);
        fresh.ingestPage("ES", "5m", c.page, kFirstTime);
        // Each page is answered, even one that adds nothing or cannot be parsed, so the preload
        // accounts for one signal of its own.
        ASSERT_EQ(freshPages.count(), c.preload > 0 ? 2 : 1);
        EXPECT_EQ(freshPages.last().at(2).toInt(), c.added);
    }
}

// Here the reply comes first, so the page itself must update the stored history without waiting
// for another reply. The prefix in the log counts the remembered older bars, 5, and not the 15
// stored.
TEST_F(ChartIngestWorkerTest, PageStitchesIntoTheStoredHistory)
{
    worker.ingest("ES", "5m", chartBody(BarSpec{.count = 10}));
    worker.ingestPage("ES", "5m", olderPage(5), kFirstTime);
    const QJsonArray bars = storedBars("ES", "5m");
    ASSERT_EQ(bars.size(), 15);
    EXPECT_EQ(bars.first().toObject().value("time").toInteger(), kFirstTime - 5 * 300);
    EXPECT_TRUE(test::logRingContains("chart page: ES|5m +5 older bars (prefix now 5)"));
}

TEST_F(ChartIngestWorkerTest, SeventhPagedKeyForgetsTheLeastRecentlyPaged)
{
    const struct {
        const char* name;
        int otherKeys;
        int addedAgain;
    } cases[] = {{"six keys are kept", 5, 0}, {"a seventh forgets the first", 6, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartIngestWorker fresh;
        QSignalSpy freshPages(&fresh, &ChartIngestWorker::pageDone);
        fresh.ingestPage("P0", "5m", olderPage(10), kFirstTime);
        for (int i = 1; i <= c.otherKeys; ++i)
            fresh.ingestPage(QString("P%1").arg(i), "5m", olderPage(10), kFirstTime);
        // Sending the first page again shows whether it is still remembered: 0 bars gained means
        // it is, and 10 means its key was dropped and the page counts as new.
        fresh.ingestPage("P0", "5m", olderPage(10), kFirstTime);
        EXPECT_EQ(freshPages.last().at(2).toInt(), c.addedAgain);
    }
}

} // namespace
} // namespace veltrane
