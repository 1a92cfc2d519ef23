// The journal opened as the start-up opens it: read ahead on a pool thread, then handed to
// the GUI thread's stores, which must answer as a journal opened there would, without a
// statement on that thread. The open happens once per process, so a first child writes a
// journal the ordinary way and a second opens the same home from a preparation.

#include "journal/JournalPreparation.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"

#include "GuiThreadStatements.h"
#include "JournalTestSupport.h"
#include "services/tests/ChildTestProcess.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace veltrane::testing_support {
namespace {

constexpr const char* kStepVar = "JOURNAL_PREPARATION_STEP";
const QString kSymbol = QStringLiteral("ES");

QString step()
{
    return qEnvironmentVariable(kStepVar);
}

// One closed round trip, one open trip, a level with two touches.
void writeJournal()
{
    TradeStore& store = TradeStore::instance();
    ASSERT_TRUE(store.recordFill(kSymbol, QStringLiteral("BUY"), 2, 5000, 0, QString(), 0, QStringLiteral("MANUAL"),
                                 1000, QString(), QString(), 1, QString()));
    ASSERT_TRUE(store.recordFill(kSymbol, QStringLiteral("SELL"), 2, 5010, 0, QString(), 0,
                                 QStringLiteral("MANUAL"), 2000, QString(), QString(), 1, QString()));
    ASSERT_TRUE(store.recordFill(QStringLiteral("NQ"), QStringLiteral("SELL"), 1, 18000, 0, QString(), 0,
                                 QStringLiteral("MANUAL"), 3000, QString(), QString(), 1, QString()));
    store.flushWrites();
    LevelsStore& levels = LevelsStore::instance();
    LevelObject level;
    level.symbol = kSymbol;
    level.price1 = 5005;
    const int64_t id = levels.upsert(level);
    ASSERT_GT(id, 0);
    for (const int64_t ms : {10000, 20000}) {
        LevelTouchRow row;
        row.tsMs = ms;
        row.kind = int32_t(LevelTouchKind::Respected);
        row.price = 5005;
        ASSERT_TRUE(levels.recordTouch(id, kSymbol, row));
    }
    ASSERT_TRUE(levels.setBackfilledFrom(id, 5000));
}

TEST(JournalPreparationTest, TheStoresOpenFromAPreparationWithoutAStatementOnTheGuiThread)
{
    if (step() == QLatin1String("write")) {
        startJournalChild();
        writeJournal();
        return;
    }
    if (step() == QLatin1String("open")) {
        startJournalChild();
        GuiThreadStatements gui;
        PreparedJournal prepared = std::async(std::launch::async, &prepareJournal).get();
        ASSERT_TRUE(prepared.rows.has_value());
        adoptPreparedJournal(std::move(prepared));
        TradeStore& store = TradeStore::instance();
        LevelsStore& levels = LevelsStore::instance();
        ASSERT_EQ(store.closedTrades().size(), 1);
        EXPECT_DOUBLE_EQ(store.closedTrades().first().grossPnl, 2 * 10 * 50.0);
        EXPECT_NE(store.openTrip(QStringLiteral("MANUAL|NQ")), nullptr);
        EXPECT_EQ(store.tags().size(), 21) << "the default taxonomy, seeded once";
        const QList<LevelObject> es = levels.forSymbol(kSymbol);
        ASSERT_EQ(es.size(), 1);
        const LevelTouchSummary summary = levels.summariesForSymbol(kSymbol).value(es.first().id);
        EXPECT_EQ(summary.touchCount, 2);
        EXPECT_EQ(summary.respectedCount, 2);
        EXPECT_EQ(summary.backfilledFromMs, 5000);
        EXPECT_EQ(summary.recent.size(), 2);
        EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();

        // Writes reach the file behind, on the store's writer: the GUI thread's connection
        // only reads, and the copy answers at once.
        LevelObject added = es.first();
        added.id = 0;
        added.price1 = 5020;
        QSignalSpy changed(&levels, &LevelsStore::levelsChanged);
        const int64_t id = levels.upsert(added);
        ASSERT_GT(id, 0);
        EXPECT_EQ(levels.forSymbol(kSymbol).size(), 2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, 5000));
        EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
        const QList<LevelObject> onDisk = LevelsStore::readLevels(liveJournalDbPath(), {kSymbol});
        ASSERT_EQ(onDisk.size(), 2);
        EXPECT_EQ(onDisk.last().id, id);
        return;
    }
    journalApp();
    const QTemporaryDir home(QDir::tempPath() + QStringLiteral("/journal-prepared-XXXXXX"));
    const char* name = "JournalPreparationTest.TheStoresOpenFromAPreparationWithoutAStatementOnTheGuiThread";
    for (const char* which : {"write", "open"})
        expectPassesInChild(name, {{QStringLiteral("HOME"), home.path()}, {QString::fromLatin1(kStepVar), QString::fromLatin1(which)}});
}

} // namespace
} // namespace veltrane::testing_support
