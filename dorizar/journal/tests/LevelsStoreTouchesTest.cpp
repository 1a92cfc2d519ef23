/*
 * Drives the touch side of the levels store through its public calls: recording single touches and
 * batches, reading them back, summing them up per symbol and handing levels to asynchronous
 * readers. Each test starts from the emptied store of the process, stores levels to get their ids,
 * hangs touches on those ids and compares what the store answers. The same assertions must hold
 * whether the store works on the file, in memory or from its copy, so checks on the file's content
 * are guarded by isDbBacked() and change signals are waited for, not expected at once.
 */
#include "journal/JournalDb.h"
#include "journal/LevelsStore.h"

#include "LevelsStoreTestSupport.h"

#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace veltrane {
namespace {

// Also run in memory, one case per child, by LevelsStoreMemoryModeTest.
class LevelsStoreTouchesTest : public ::testing::Test {
protected:
    // The helper has to run before anything else asks for the store, because it opens the journal
    // in the mode this process is meant to test and only then empties the store.
    void SetUp() override { testing_support::levelsTestStore(); }
    // The store outlives the test, so levels left here would show up in the next case of a shared
    // process.
    void TearDown() override { LevelsStore::instance().clearAll(); }

    // The level's id is left at its default, so upsert() stores a new level and returns the id it
    // was given.
    static int64_t storeLevel(const QString& symbol, double price)
    {
        LevelObject level;
        level.symbol = symbol;
        level.price1 = price;
        return LevelsStore::instance().upsert(level);
    }
    // The price is fixed, also for NQ levels at 18000: these tests tell touches apart by level,
    // time and kind.
    static LevelTouchRow touch(int64_t ms, LevelTouchKind kind)
    {
        LevelTouchRow row;
        row.tsMs = ms;
        row.kind = int32_t(kind);
        row.price = 5000;
        return row;
    }

    using AsyncReader = void (LevelsStore::*)(QObject*, const QStringList&,
                                              std::function<void(const QList<LevelObject>&)>) const;
    // The ids one asynchronous reader hands over for NQ, a blank, ES and ESZ5, once; the
    // journal's own connection must not be read for them.
    static QList<int64_t> answerIds(AsyncReader reader)
    {
        LevelsStore& store = LevelsStore::instance();
        QObject receiver;
        QList<int64_t> ids;
        int answers = 0;
        // Taken before the call, so a read made while the call runs shows up as a difference.
        const int64_t reads = store.connectionReads();
        (store.*reader)(&receiver, {QStringLiteral("NQ"), QString(), QStringLiteral("ES"), QStringLiteral("ESZ5")},
                        [&](const QList<LevelObject>& levels) {
                            for (const LevelObject& level : levels)
                                ids << level.id;
                            ++answers;
                        });
        EXPECT_EQ(store.connectionReads(), reads);
        EXPECT_EQ(answers, 0) << "the answer comes later, never inside the call";
        // Waiting turns the event loop, which lets the answer arrive. The callback writes to
        // locals of this function, so the function must not return before it has run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 5000));
        return ids;
    }
};

// A touch is identified by level, time and kind together. The repeated Respected at 1000 is
// refused and sends no signal, while Broken at the same 1000 counts as new, so three calls give
// two signals.
TEST_F(LevelsStoreTouchesTest, ATouchOfOneKindAtOneTimeIsStoredOnce)
{
    LevelsStore& store = LevelsStore::instance();
    const int64_t id = storeLevel(QStringLiteral("ES"), 5000);
    QSignalSpy changed(&store, &LevelsStore::touchesChanged);
    EXPECT_TRUE(store.recordTouch(id, QStringLiteral("ES"), touch(1000, LevelTouchKind::Respected)));
    EXPECT_FALSE(store.recordTouch(id, QStringLiteral("ES"), touch(1000, LevelTouchKind::Respected)));
    EXPECT_TRUE(store.recordTouch(id, QStringLiteral("ES"), touch(1000, LevelTouchKind::Broken)));
    // Told once on disk, which from the copy comes later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == 2; }, 5000));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(LevelsStoreTouchesTest, ALiveTouchIsWrittenOffTheStoresConnectionWhenTheCopyAnswers)
{
    LevelsStore& store = LevelsStore::instance();
    const int64_t id = storeLevel(QStringLiteral("ES"), 5000);
    QSignalSpy changed(&store, &LevelsStore::touchesChanged);
    // Taken after the level was stored, so that only the touch can move the counter.
    const int64_t writes = store.connectionWrites();
    EXPECT_TRUE(store.recordTouch(id, QStringLiteral("ES"), touch(2000, LevelTouchKind::Respected)));
    // Asked before the event loop turns: the touch must be readable without waiting for its
    // signal.
    EXPECT_EQ(store.touchesFor(id, 10).size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, 5000));
    if (store.isDbBacked() && store.readsFromMemory()) {
        EXPECT_EQ(store.connectionWrites(), writes) << "a live touch was written on the GUI thread's connection";
        // Still in step with the file: the copy was not dropped for a refused row.
        EXPECT_TRUE(store.readsFromMemory());
    }
    // On disk once told, as another connection reads the file.
    const QList<LevelScoreJoinRow> rows = LevelsStore::readScorecardRows(liveJournalDbPath());
    // In memory mode there is no file that could hold the row, so the result is not looked at.
    if (store.isDbBacked()) {
        EXPECT_TRUE(std::any_of(rows.cbegin(), rows.cend(), [id](const LevelScoreJoinRow& row) {
            return row.levelId == id && row.touchTsMs == 2000;
        }));
    }
}

// The touches go in as 3000, 1000, 2000, so neither insertion order nor its reverse gives the
// expected 3000, 2000.
TEST_F(LevelsStoreTouchesTest, TouchesComeNewestFirstUpToTheLimit)
{
    LevelsStore& store = LevelsStore::instance();
    const int64_t id = storeLevel(QStringLiteral("ES"), 5000);
    for (const int64_t ms : {3000, 1000, 2000})
        store.recordTouch(id, QStringLiteral("ES"), touch(ms, LevelTouchKind::Touch));
    // A limit of 0 means no rows, not an unlimited read.
    EXPECT_TRUE(store.touchesFor(id, 0).isEmpty());
    const QList<LevelTouchRow> two = store.touchesFor(id, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].tsMs, 3000);
    EXPECT_EQ(two[1].tsMs, 2000);
}

TEST_F(LevelsStoreTouchesTest, EveryLevelOfTheSymbolGetsASummaryWithItsCountsAndRecentTouches)
{
    LevelsStore& store = LevelsStore::instance();
    const int64_t touched = storeLevel(QStringLiteral("ES"), 5000);
    const int64_t untouched = storeLevel(QStringLiteral("ES"), 5100);
    const int64_t other = storeLevel(QStringLiteral("NQ"), 18000);
    const LevelTouchKind kinds[] = {LevelTouchKind::Respected, LevelTouchKind::Respected, LevelTouchKind::Respected,
                                    LevelTouchKind::Broken,    LevelTouchKind::Retest,    LevelTouchKind::Touch,
                                    LevelTouchKind::Touch,     LevelTouchKind::Touch,     LevelTouchKind::Touch};
    // Raised before each use: the nine touches run from 2000 to 10000, which makes 10000 the last
    // touch time.
    int64_t ms = 1000;
    for (const LevelTouchKind kind : kinds)
        store.recordTouch(touched, QStringLiteral("ES"), touch(ms += 1000, kind));
    store.recordTouch(other, QStringLiteral("NQ"), touch(500, LevelTouchKind::Broken));

    const QHash<int64_t, LevelTouchSummary> summaries = store.summariesForSymbol(QStringLiteral("ES"));
    // The untouched ES level has a summary too, the NQ level has none. A const QHash answers a
    // missing key with a default value, so without this size check the zero counts expected below
    // would also pass for an absent level.
    ASSERT_EQ(summaries.size(), 2);
    const LevelTouchSummary& s = summaries[touched];
    EXPECT_EQ(s.touchCount, 9);
    EXPECT_EQ(s.respectedCount, 3);
    EXPECT_EQ(s.brokenCount, 1);
    EXPECT_EQ(s.retestCount, 1);
    EXPECT_EQ(s.lastTouchMs, 10000);
    // Nine touches were counted but only the newest eight are kept, so the one at 2000 drops out
    // of the list.
    ASSERT_EQ(s.recent.size(), 8);
    EXPECT_EQ(s.recent.first().tsMs, 10000);
    EXPECT_EQ(summaries[untouched].touchCount, 0);
    EXPECT_TRUE(summaries[untouched].recent.isEmpty());

    ASSERT_TRUE(store.remove(touched));
    EXPECT_TRUE(store.touchesFor(touched, 10).isEmpty()) << "a removed level takes its touches";
}

TEST_F(LevelsStoreTouchesTest, TouchedLevelsComeSymbolBySymbolOldestFirstWithoutReadingTheStoresConnection)
{
    LevelsStore& store = LevelsStore::instance();
    const int64_t esOld = storeLevel(QStringLiteral("ES"), 5000);
    storeLevel(QStringLiteral("ES"), 5100); // never touched
    const int64_t nq = storeLevel(QStringLiteral("NQ"), 18000);
    const int64_t esNew = storeLevel(QStringLiteral("ES"), 4900);
    const int64_t gone = storeLevel(QStringLiteral("ES"), 4800);
    // Touched newest level first, through both write paths, just before the read.
    ASSERT_EQ(store.recordTouchesBulk(esNew, QStringLiteral("ES"), {touch(3000, LevelTouchKind::Touch)}), 1);
    ASSERT_TRUE(store.recordTouch(esOld, QStringLiteral("ES"), touch(2000, LevelTouchKind::Respected)));
    ASSERT_TRUE(store.recordTouch(nq, QStringLiteral("NQ"), touch(1000, LevelTouchKind::Broken)));
    ASSERT_TRUE(store.recordTouch(gone, QStringLiteral("ES"), touch(1000, LevelTouchKind::Broken)));
    // This level has a touch written just before its removal, which must not bring it into the
    // answer.
    ASSERT_TRUE(store.remove(gone));

    // The order follows the symbols asked for, so NQ precedes ES although an ES level was stored
    // first. Within ES the older level leads, even though the newer one was touched first. The
    // blank and ESZ5 add nothing.
    EXPECT_EQ(answerIds(&LevelsStore::touchedLevelsAsync), (QList<int64_t>{nq, esOld, esNew}));
}

// Unlike the reader of touched levels, this one also returns levels without a touch, here esOld
// and nq.
TEST_F(LevelsStoreTouchesTest, AllLevelsComeSymbolBySymbolAsForSymbolGivesThemWithoutReadingTheStoresConnection)
{
    LevelsStore& store = LevelsStore::instance();
    const int64_t esOld = storeLevel(QStringLiteral("ES"), 5000);
    const int64_t nq = storeLevel(QStringLiteral("NQ"), 18000);
    const int64_t esNew = storeLevel(QStringLiteral("ES"), 4900);
    storeLevel(QStringLiteral("es"), 4700); // another symbol's text
    const int64_t gone = storeLevel(QStringLiteral("ES"), 4800);
    ASSERT_TRUE(store.recordTouch(esNew, QStringLiteral("ES"), touch(3000, LevelTouchKind::Touch)));
    ASSERT_TRUE(store.remove(gone));

    QList<int64_t> expected;
    for (const QString& symbol : {QStringLiteral("NQ"), QStringLiteral("ES")})
        for (const LevelObject& level : store.forSymbol(symbol))
            expected << level.id;
    // Pins forSymbol() to a written-out order first, so the two readers cannot agree on a wrong
    // one.
    ASSERT_EQ(expected, (QList<int64_t>{nq, esOld, esNew}));
    EXPECT_EQ(answerIds(&LevelsStore::levelsAsync), expected);
}

} // namespace
} // namespace veltrane
