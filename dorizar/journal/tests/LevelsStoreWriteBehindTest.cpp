// The level writes of a store whose copy answers: the copy changes at once, the row is
// written behind on the store's writer, never on the journal's GUI connection, and
// levelsChanged follows once it is on disk. Each case runs in a child process whose store
// adopted the copy read at start, as the terminal's does.

#include "journal/JournalDb.h"
#include "journal/LevelsStore.h"
#include "services/Logger.h"

#include "LevelsStoreTestSupport.h"
#include "services/tests/ChildTestProcess.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::levelAt;
using testing_support::readJournalFile;

// There is no TearDown: each case is started in a process and a temporary home of its own, so
// nothing it leaves behind reaches another case.
class LevelsWriteBehindChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp() also keeps the test body from running, so the null store pointer is
        // never used in an ordinary run.
        if (!testing_support::inLevelsMirroredChild())
            GTEST_SKIP() << "runs only as a child of LevelsWriteBehindTest";
        store = &testing_support::levelsTestStore();
        // Both conditions are needed: without a file there is no write to follow, and without an
        // answering copy the writes would not be the ones tested here.
        ASSERT_TRUE(store->isDbBacked());
        ASSERT_TRUE(store->readsFromMemory());
    }

    // Waits until `changes` has seen `count` signals; false when they did not come.
    static bool waitForChanges(const QSignalSpy& changes, qsizetype count)
    {
        // Accepts more than the wanted count, because several signals can arrive in one turn of
        // the event loop.
        return QTest::qWaitFor([&] { return changes.count() >= count; }, 5000);
    }

    // Runs `sql` on a connection of the test's own, as another program would.
    static bool execOnFile(const QString& sql)
    {
        // Declared outside the inner block so the result survives the connection. It stays false
        // when opening or executing fails.
        bool ran = false;
        const QString name = QStringLiteral("levels_write_behind_test");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(JournalDb::instance().path());
            QSqlQuery query(db);
            ran = db.open() && query.exec(sql);
        }
        // Qt wants no database or query object left on a connection when it is removed, which is
        // why both live in the block that has just closed. Removing it frees the name for the next
        // call.
        QSqlDatabase::removeDatabase(name);
        return ran;
    }

    // Returns the whole log, so a caller can keep its size and later search only what was added
    // after it. An unreadable log gives an empty string.
    static std::string logText()
    {
        // Lines still waiting to be written would otherwise be missing from the text read below.
        flushLogging();
        QFile file(logFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // Points to the store of the process and does not own it. SetUp() fills it in the mirrored
    // child only.
    LevelsStore* store = nullptr;
};

// Takes one level through its whole life: drawn, touched, backfilled, moved, muted, disarmed and
// removed. After each wait the row is read from the file itself, since the copy would answer
// correctly even if nothing had been written.
TEST_F(LevelsWriteBehindChild, LevelWritesLeaveTheGuiConnectionAndLandOnDisk)
{
    QSignalSpy changes(store, &LevelsStore::levelsChanged);
    QSignalSpy touches(store, &LevelsStore::touchesChanged);
    // Taken before the first write and compared at the very end, so one check covers every write
    // of the test.
    const int64_t writes = store->connectionWrites();
    const int64_t id = store->upsert(levelAt(QStringLiteral("ES"), 5000));
    ASSERT_GT(id, 0);
    EXPECT_EQ(store->forSymbol(QStringLiteral("ES")).size(), 1) << "the copy answers at once";
    // A touch of the level just drawn follows it onto the disk.
    ASSERT_TRUE(store->recordTouch(id, QStringLiteral("ES"), testing_support::touchAt(1000, LevelTouchKind::Touch)));
    ASSERT_TRUE(waitForChanges(changes, 1));
    EXPECT_EQ(readJournalFile(QStringLiteral("SELECT price1 FROM levels WHERE id = %1").arg(id)).toDouble(), 5000.0);

    // A backfill as the backfiller stores one without its worker: the start, then the rows,
    // which are told once on disk, after the start.
    ASSERT_TRUE(store->setBackfilledFrom(id, 500));
    EXPECT_EQ(store->recordTouchesBulk(id, QStringLiteral("ES"),
                                       {testing_support::touchAt(2000, LevelTouchKind::Respected),
                                        testing_support::touchAt(3000, LevelTouchKind::Broken)}),
              2);
    EXPECT_EQ(store->touchesFor(id, 10).size(), 3);
    // The single touch gives one signal and the batch of two rows gives one more, so two signals
    // stand for the three touches counted on disk.
    ASSERT_TRUE(waitForChanges(touches, 2));
    EXPECT_EQ(readJournalFile(QStringLiteral("SELECT COUNT(*) FROM level_touches WHERE level_id = %1").arg(id)).toInt(),
              3);
    // Needs no wait of its own: the start was handed over before the rows, whose signal has
    // already come.
    EXPECT_EQ(readJournalFile(QStringLiteral("SELECT backfilled_from_ms FROM levels WHERE id = %1").arg(id)).toInt(),
              500);

    // The column goes into the SELECT as plain text, so it may be an expression. The remove step
    // uses COUNT(*), because no row is left from which a column could be read.
    struct Step {
        const char* name;
        std::function<bool()> call;
        const char* column;
        double onDisk;
    };
    // The steps share one level and run in this order. Remove has to stay last, as the others need
    // the row.
    const std::vector<Step> steps = {
        {"move",
         [&] {
             // The copy returned by byId() carries the id, which makes upsert() change that level
             // and return the same id.
             LevelObject moved = store->byId(id);
             moved.price1 = 5012.5;
             return store->upsert(moved) == id;
         },
         "price1", 5012.5},
        {"mute", [&] { return store->setMuted(id, true); }, "muted", 1},
        {"disarm", [&] { return store->setArmed(id, false); }, "alert_armed", 0},
        {"remove", [&] { return store->remove(id); }, "COUNT(*)", 0},
    };
    for (const Step& step : steps) {
        const qsizetype before = changes.count();
        EXPECT_TRUE(step.call()) << step.name;
        // The event loop has not turned since the call, so a signal seen here would have been sent
        // from inside it.
        EXPECT_EQ(changes.count(), before) << step.name << ": told before the row is on disk";
        ASSERT_TRUE(waitForChanges(changes, before + 1)) << step.name;
        // The signal names the symbol, also after a remove, when the level can no longer be looked
        // up by its id.
        EXPECT_EQ(changes.last().first().toString(), QStringLiteral("ES")) << step.name;
        const QString sql = QStringLiteral("SELECT %1 FROM levels WHERE id = %2").arg(QLatin1String(step.column)).arg(id);
        EXPECT_EQ(readJournalFile(sql).toDouble(), step.onDisk) << step.name;
    }
    // The whole table can be counted because no other level has touches in this test.
    EXPECT_EQ(readJournalFile(QStringLiteral("SELECT COUNT(*) FROM level_touches")).toInt(), 0)
        << "the removed level took its touch, which was on disk";
    EXPECT_EQ(store->connectionWrites(), writes) << "a level was written on the GUI thread's connection";
    EXPECT_TRUE(store->readsFromMemory());
}

TEST_F(LevelsWriteBehindChild, ANewLevelsIdIsKnownAtOnceAndIsItsIdOnDisk)
{
    QSignalSpy changes(store, &LevelsStore::levelsChanged);
    const int64_t gone = store->upsert(levelAt(QStringLiteral("ES"), 5000));
    // Has to be read before the remove, since the undo below needs the full level.
    const LevelObject goneLevel = store->byId(gone);
    ASSERT_TRUE(store->remove(gone));
    // Posted together: none of them waits for the one before to land.
    const int64_t first = store->upsert(levelAt(QStringLiteral("ES"), 5100));
    const int64_t second = store->upsert(levelAt(QStringLiteral("NQ"), 18000));
    // A plain SQLite row id may be handed out again once the highest row is deleted. Here the id
    // of the deleted level must stay free, or the undo could not restore it.
    EXPECT_GT(first, gone) << "a new level never takes a used id";
    EXPECT_GT(second, first);
    EXPECT_EQ(store->byId(first).price1, 5100.0);
    EXPECT_EQ(store->byId(second).symbol, QStringLiteral("NQ"));
    // The undo of the delete brings it back under its id.
    EXPECT_EQ(store->upsert(goneLevel), gone);
    // Five writes, five signals: the first level, its removal, the two new levels and the undo.
    ASSERT_TRUE(waitForChanges(changes, 5));

    const QString onDisk = readJournalFile(QStringLiteral("SELECT group_concat(id || ':' || price1, ' ') FROM "
                                                          "(SELECT id, price1 FROM levels ORDER BY id)"))
                               .toString();
    // The ids rise from gone to first to second, which fixes the order of the text. SQLite prints
    // a real number with its decimal point, hence 5000.0.
    EXPECT_EQ(onDisk, QStringLiteral("%1:5000.0 %2:5100.0 %3:18000.0").arg(gone).arg(first).arg(second));
    // Compared with zero instead of an earlier reading, so the clearing done by SetUp() is covered
    // as well.
    EXPECT_EQ(store->connectionWrites(), 0);
}

// The store accepts each write at once and learns only later that the file refused it. Each case
// must then see the copy return to the disk's state, a signal for the charts and a line in the
// log.
TEST_F(LevelsWriteBehindChild, AWriteTheFileRefusesPutsTheCopyBackAsTheDiskHoldsIt)
{
    // Triggers in the file itself, so the writer's connection meets them as a failing disk.
    ASSERT_TRUE(execOnFile(QStringLiteral("CREATE TRIGGER levels_refuse_new BEFORE INSERT ON levels WHEN NEW.note = "
                                          "'refused' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
    ASSERT_TRUE(execOnFile(QStringLiteral("CREATE TRIGGER levels_refuse_edit BEFORE UPDATE ON levels WHEN OLD.note = "
                                          "'locked' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
    ASSERT_TRUE(execOnFile(QStringLiteral("CREATE TRIGGER levels_refuse_delete BEFORE DELETE ON levels WHEN OLD.note "
                                          "= 'locked' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
    QSignalSpy changes(store, &LevelsStore::levelsChanged);
    // Only the note "refused" is stopped on insert, so this level reaches the disk. Its own note
    // then blocks later updates and deletes.
    LevelObject lockedLevel = levelAt(QStringLiteral("ES"), 5000);
    lockedLevel.note = QStringLiteral("locked");
    const int64_t locked = store->upsert(lockedLevel);
    ASSERT_GT(locked, 0);
    ASSERT_TRUE(waitForChanges(changes, 1));
    // Kept as the starting point of the edit case: the level at 5000, as the disk holds it.
    const LevelObject stored = store->byId(locked);

    // The check backAsOnDisk must be false while the copy still shows the refused write and true
    // once it has been put back. It is asked in both states, so a condition that holds throughout
    // would fail the test.
    struct Case {
        const char* name;
        std::function<int64_t()> write; // the level written, 0 when refused at once
        std::function<bool()> backAsOnDisk;
    };
    // Lives outside the table because the first case's write sets it and its check reads it
    // afterwards. An unknown id makes byId() return a level whose id is 0.
    int64_t refusedNew = 0;
    const std::vector<Case> cases = {
        {"a new level",
         [&] {
             LevelObject level = levelAt(QStringLiteral("ES"), 5100);
             level.note = QStringLiteral("refused");
             return refusedNew = store->upsert(level);
         },
         [&] { return store->byId(refusedNew).id == 0 && store->forSymbol(QStringLiteral("ES")).size() == 1; }},
        {"an edit",
         [&] {
             LevelObject moved = stored;
             moved.price1 = 5050;
             return store->upsert(moved);
         },
         [&] { return store->byId(locked).price1 == 5000.0; }},
        {"a mute", [&] { return store->setMuted(locked, true) ? locked : 0; },
         [&] { return store->byId(locked).id == locked && !store->byId(locked).muted; }},
        {"a remove", [&] { return store->remove(locked) ? locked : 0; },
         [&] { return store->byId(locked).id == locked && store->byId(locked).note == QStringLiteral("locked"); }},
    };
    for (const Case& c : cases) {
        const qsizetype before = changes.count();
        // Remembering the log's length makes the search below start there, so the line of an
        // earlier case cannot satisfy it.
        const std::size_t logged = logText().size();
        EXPECT_GT(c.write(), 0) << c.name << ": the copy takes the write at once";
        EXPECT_FALSE(c.backAsOnDisk()) << c.name << ": the copy answered with the write";
        // Stops the test on failure, because the next case relies on a copy that matches the disk
        // again.
        ASSERT_TRUE(QTest::qWaitFor(c.backAsOnDisk, 5000)) << c.name;
        EXPECT_TRUE(waitForChanges(changes, before + 1)) << c.name << ": the charts hear the copy went back";
        EXPECT_NE(logText().find("Levels store: ", logged), std::string::npos) << c.name;
    }
    // One row at 5000.0 and unmuted shows that none of the four refused writes left a trace in the
    // file.
    EXPECT_EQ(readJournalFile(QStringLiteral("SELECT group_concat(id || ':' || price1 || ':' || muted) FROM levels"))
                  .toString(),
              QStringLiteral("%1:5000.0:0").arg(locked));
    EXPECT_EQ(store->connectionWrites(), 0);
}

// The copy and the file are made to disagree about one touch. The store must then reload the copy
// from the file without losing the writes made meanwhile and without falling back to the journal's
// own connection.
TEST_F(LevelsWriteBehindChild, ACopyThatNoLongerMatchesTheFileIsReadAgainAndWritesStayOffTheGuiConnection)
{
    QSignalSpy changes(store, &LevelsStore::levelsChanged);
    QSignalSpy touches(store, &LevelsStore::touchesChanged);
    const int64_t id = store->upsert(levelAt(QStringLiteral("ES"), 5000));
    ASSERT_TRUE(waitForChanges(changes, 1));
    // Another program recorded one of the touches the copy is about to take, at its own price.
    ASSERT_TRUE(execOnFile(QStringLiteral("INSERT INTO level_touches (level_id, symbol, ts_ms, kind, price) "
                                          "VALUES (%1, 'ES', 1000, 0, 4999)")
                               .arg(id)));
    QList<LevelTouchRow> rows(2);
    rows[0].tsMs = 1000;
    rows[0].price = 5001;
    rows[1].tsMs = 2000;
    rows[1].price = 5002;
    // Both rows are new to the copy, so it counts two, although the file already holds a touch at
    // 1000 with price 4999.
    ASSERT_EQ(store->recordTouchesBulk(id, QStringLiteral("ES"), rows), 2) << "the copy lacked both";
    // Once the rows are told, the writer has met the touch already on file, so the writes below
    // come after the mismatch.
    ASSERT_TRUE(waitForChanges(touches, 1));

    const int64_t writes = store->connectionWrites();
    LevelObject moved = store->byId(id);
    moved.price1 = 5010;
    EXPECT_EQ(store->upsert(moved), id);
    const int64_t other = store->upsert(levelAt(QStringLiteral("NQ"), 18000));
    EXPECT_GT(other, id);
    EXPECT_TRUE(store->setMuted(other, true));
    EXPECT_TRUE(store->readsFromMemory()) << "the copy stopped answering";
    EXPECT_EQ(store->byId(id).price1, 5010.0);

    // The copy comes back as the file holds it: the other program's touch, then the writes.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Touches come newest first, so last() is the one at 1000. Its price turning from 5001
            // to 4999 shows that the copy was read again, and the size of 2 that the touch at 2000
            // was stored.
            const QList<LevelTouchRow> kept = store->touchesFor(id, 10);
            return kept.size() == 2 && kept.last().price == 4999.0;
        },
        5000));
    // A reload that dropped the writes made in the meantime would lose the mute or put the price
    // back to 5000.
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->byId(other).muted && store->byId(id).price1 == 5010.0; }, 5000));
    EXPECT_EQ(readJournalFile(QStringLiteral("SELECT group_concat(id || ':' || price1 || ':' || muted, ' ') FROM "
                                             "(SELECT id, price1, muted FROM levels ORDER BY id)"))
                  .toString(),
              QStringLiteral("%1:5010.0:0 %2:18000.0:1").arg(id).arg(other));
    EXPECT_EQ(store->connectionWrites(), writes) << "a write went on the GUI thread's connection";
}

// Each case above in a child whose store answers from the copy read at start.
class LevelsWriteBehindTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelsWriteBehindTest, InAStoreWhoseCopyAnswers)
{
    // The child runs the same test program, so without this a child could start further children.
    if (testing_support::inLevelsChild())
        GTEST_SKIP() << "started by the parent only";
    testing_support::journalApp();
    // A fresh home gives each child its own journal. The folder is deleted with this object, so it
    // has to live until the child is done.
    const QTemporaryDir home(QDir::tempPath() + QStringLiteral("/levels-behind-XXXXXX"));
    testing_support::expectPassesInChild(
        ("LevelsWriteBehindChild." + GetParam()).c_str(),
        {{QStringLiteral("HOME"), home.path()},
         {QString::fromLatin1(testing_support::kLevelsChildVar),
          QString::fromLatin1(testing_support::kLevelsMirroredChild)}});
}

// The case names come from childTestNames() instead of a list kept here, and each one also ends
// the name of the parent's test.
INSTANTIATE_TEST_SUITE_P(Cases, LevelsWriteBehindTest,
                         ::testing::ValuesIn(testing_support::childTestNames("LevelsWriteBehindChild")),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace veltrane
