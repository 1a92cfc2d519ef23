// The levels tables on journal.db, and the store's start-up modes: each case needs a
// process of its own (the store and the journal open once), so the parent prepares a home
// and runs the case in a child.

#include "journal/JournalDb.h"
#include "journal/LevelsStore.h"

#include "GuiThreadStatements.h"
#include "LevelsStoreTestSupport.h"
#include "services/Logger.h"
#include "services/tests/ChildTestProcess.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::inLevelsChild;
using testing_support::levelAt;
using testing_support::touchAt;

// Passing false returns the connection without opening it, so a helper cannot reopen one that a
// test closed. The returned QSqlDatabase shares the journal's own connection: closing it here
// closes it for the store as well.
QSqlDatabase levelsJournalConnection()
{
    return QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false);
}

// Returns the first column of each row. A failed query gives the one value "error", so it cannot
// pass for a query that found no rows.
QStringList levelsSchemaColumn(const QString& sql)
{
    QStringList values;
    QSqlQuery query(levelsJournalConnection());
    if (!query.exec(sql))
        return {QStringLiteral("error")};
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

int levelsSchemaUserVersion()
{
    QSqlQuery query(levelsJournalConnection());
    return query.exec(QStringLiteral("PRAGMA user_version")) && query.next() ? query.value(0).toInt() : -1;
}

// Flushes before reading, since the lines are looked for in the log file itself. A file that
// cannot be opened reads as an empty log.
std::string levelsChildLog()
{
    flushLogging();
    QFile file(logFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

int levelsLogCount(const std::string& log, const std::string& text)
{
    int count = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

// The columns an older levels table had, put into CREATE TABLE through %1. They are the first
// fourteen of kAllLevelsColumns in the same order; price3, t3_ms, params_json, line_width and
// line_style are not among them.
constexpr const char* kOlderLevelsColumns =
    "id INTEGER PRIMARY KEY AUTOINCREMENT, symbol TEXT NOT NULL, kind INTEGER NOT NULL DEFAULT 0, "
    "price1 REAL NOT NULL DEFAULT 0, price2 REAL NOT NULL DEFAULT 0, t1_ms INTEGER NOT NULL DEFAULT 0, "
    "t2_ms INTEGER NOT NULL DEFAULT 0, color_index INTEGER NOT NULL DEFAULT -1, "
    "alert_armed INTEGER NOT NULL DEFAULT 1, muted INTEGER NOT NULL DEFAULT 0, note TEXT NOT NULL DEFAULT '', "
    "created_ms INTEGER NOT NULL DEFAULT 0, updated_ms INTEGER NOT NULL DEFAULT 0, "
    "backfilled_from_ms INTEGER NOT NULL DEFAULT 0";

// A journal as an older build left it, and the schema number the pass must leave.
struct LevelsSchemaCase {
    // Used twice: the parent passes it to the child, which finds its case by it, and it is the
    // test's parameter name, for which GoogleTest takes only letters, digits and underscores. It
    // must be unique for both.
    const char* name;
    // SQL run on the opened journal before the store is first used. An empty list leaves the
    // journal as open() made it.
    std::vector<QString> before;
    int version;
};

// Hands out one static vector, since the child takes cbegin() and cend() from separate calls and
// they must belong to the same container.
const std::vector<LevelsSchemaCase>& levelsSchemaCases()
{
    // The cases that set user_version to 5 or 0 expect the store to raise it to 8 in one pass. The
    // other two never touch the number, so they expect the one a newly opened journal has, even
    // where columns had to be added.
    static const std::vector<LevelsSchemaCase> cases = {
        {"FreshJournalKeepsItsVersion", {}, JournalDb::kSchemaVersion},
        {"CurrentJournalWithoutLineWidthGetsTheColumnsAndKeepsItsVersion",
         {QStringLiteral("CREATE TABLE levels (%1, price3 REAL NOT NULL DEFAULT 0, t3_ms INTEGER NOT NULL DEFAULT 0, "
                         "params_json TEXT NOT NULL DEFAULT '')")
              .arg(QLatin1String(kOlderLevelsColumns)),
          QStringLiteral("INSERT INTO levels(symbol, alert_armed, price1) VALUES('ES', 5, 5000.25)")},
         JournalDb::kSchemaVersion},
        {"Version5WithBackfillColumnReaches8InOnePass",
         {QStringLiteral("CREATE TABLE levels (%1)").arg(QLatin1String(kOlderLevelsColumns)),
          QStringLiteral("PRAGMA user_version = 5")},
         8},
        {"Version0Reaches8", {QStringLiteral("PRAGMA user_version = 0")}, 8},
    };
    return cases;
}

// Compared as an ordered list. SQLite appends a column added by ALTER TABLE, so a table created in
// full must list its columns in this same order, or new and older journals would differ. A new
// column goes at the end.
const QStringList kAllLevelsColumns = {
    QStringLiteral("id"),         QStringLiteral("symbol"),      QStringLiteral("kind"),
    QStringLiteral("price1"),     QStringLiteral("price2"),      QStringLiteral("t1_ms"),
    QStringLiteral("t2_ms"),      QStringLiteral("color_index"), QStringLiteral("alert_armed"),
    QStringLiteral("muted"),      QStringLiteral("note"),        QStringLiteral("created_ms"),
    QStringLiteral("updated_ms"), QStringLiteral("backfilled_from_ms"), QStringLiteral("price3"),
    QStringLiteral("t3_ms"),      QStringLiteral("params_json"), QStringLiteral("line_width"),
    QStringLiteral("line_style")};

// ---------------------------------------------------------------------------------------
// The child's side, skipped unless a parent below started it.

class LevelsStoreChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!inLevelsChild())
            GTEST_SKIP() << "runs only as a child of a LevelsStoreProcessTest";
        testing_support::startJournalChild();
    }
    void TearDown() override { shutdownLogging(); }

    static QString childCase() { return qEnvironmentVariable(testing_support::kLevelsChildVar); }
};

TEST_F(LevelsStoreChild, Schema)
{
    const auto found = std::find_if(levelsSchemaCases().cbegin(), levelsSchemaCases().cend(),
                                    [](const LevelsSchemaCase& c) { return childCase() == QLatin1String(c.name); });
    ASSERT_NE(found, levelsSchemaCases().cend());
    // The order matters: the journal is opened, the older tables are laid down, and only then does
    // the first LevelsStore::instance() run its schema pass over them.
    ASSERT_TRUE(JournalDb::instance().open());
    for (const QString& sql : found->before) {
        QSqlQuery query(levelsJournalConnection());
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    }

    LevelsStore& store = LevelsStore::instance();
    ASSERT_TRUE(store.isDbBacked());
    EXPECT_EQ(levelsSchemaColumn(QStringLiteral("SELECT name FROM pragma_table_info('levels') ORDER BY cid")),
              kAllLevelsColumns);
    EXPECT_EQ(levelsSchemaColumn(QStringLiteral("SELECT name FROM pragma_table_info('level_touches') ORDER BY cid")),
              (QStringList{QStringLiteral("id"), QStringLiteral("level_id"), QStringLiteral("symbol"),
                           QStringLiteral("ts_ms"), QStringLiteral("kind"), QStringLiteral("price"),
                           QStringLiteral("reaction_ticks"), QStringLiteral("mfe_ticks"),
                           QStringLiteral("time_at_level_ms"), QStringLiteral("source")}));
    // The pattern takes in the indexes of both tables, so one more with this prefix fails the
    // comparison until it is listed.
    EXPECT_EQ(levelsSchemaColumn(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE "
                                                "'idx_level%' ORDER BY name")),
              (QStringList{QStringLiteral("idx_level_touches_level_id"), QStringLiteral("idx_level_touches_symbol"),
                           QStringLiteral("idx_levels_symbol")}));
    EXPECT_EQ(levelsSchemaUserVersion(), found->version);

    // A row written with only a symbol reads back as the default level; a stored flag of 5 is on.
    QSqlQuery insert(levelsJournalConnection());
    // Only the symbol is given, so the DEFAULT clauses of the table fill the rest. Comparing with
    // a default-constructed LevelObject ties those clauses to the defaults of the struct: changing
    // one side alone fails here.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO levels(symbol) VALUES('ZN')")));
    const int64_t id = insert.lastInsertId().toLongLong();
    const LevelObject bare = store.byId(id);
    const LevelObject defaults;
    EXPECT_EQ(bare.id, id);
    EXPECT_EQ(bare.symbol, QStringLiteral("ZN"));
    EXPECT_EQ(bare.kind, defaults.kind);
    EXPECT_EQ(bare.color_index, defaults.color_index);
    EXPECT_EQ(bare.alert_armed, defaults.alert_armed);
    EXPECT_EQ(bare.muted, defaults.muted);
    EXPECT_EQ(bare.line_width, defaults.line_width);
    EXPECT_EQ(bare.line_style, defaults.line_style);
    EXPECT_TRUE(bare.note.isEmpty());
    EXPECT_TRUE(bare.params_json.isEmpty());
    EXPECT_EQ(bare.created_ms, 0);
    // Selects the case that inserted an ES row: it has statements and expects kSchemaVersion,
    // while the others with statements expect 8. The row was written before line_width existed, so
    // the added column must read as 0.
    if (!found->before.empty() && found->version == JournalDb::kSchemaVersion) {
        const QList<LevelObject> older = store.forSymbol(QStringLiteral("ES"));
        ASSERT_EQ(older.size(), 1) << "the older row is kept";
        EXPECT_EQ(older.first().price1, 5000.25);
        EXPECT_TRUE(older.first().alert_armed);
        EXPECT_EQ(older.first().line_width, 0);
    }
}

TEST_F(LevelsStoreChild, MemoryFallback)
{
    LevelsStore& store = LevelsStore::instance();
    EXPECT_FALSE(store.isDbBacked());
    EXPECT_EQ(store.upsert(levelAt(QStringLiteral("ES"), 5000)), 1);
    EXPECT_EQ(store.upsert(levelAt(QStringLiteral("NQ"), 18000)), 2);
    // Read after both upserts, so a warning repeated on every operation would be counted more than
    // once.
    const std::string log = levelsChildLog();
    EXPECT_EQ(levelsLogCount(log, "Levels store: SQLite driver unavailable — levels persist in memory for this "
                                  "session only"),
              1)
        << log;
    EXPECT_NE(log.find("Journal DB: open failed at "), std::string::npos) << log;
}

TEST_F(LevelsStoreChild, LostHandle)
{
    LevelsStore& store = LevelsStore::instance();
    ASSERT_TRUE(store.isDbBacked());
    // One level and one touch go in while the file is still open; they are the state that must be
    // found unchanged at the end.
    const int64_t kept = store.upsert(levelAt(QStringLiteral("ES"), 5000));
    ASSERT_GT(kept, 0);
    ASSERT_TRUE(store.recordTouch(kept, QStringLiteral("ES"), touchAt(1000, LevelTouchKind::Touch)));

    // The connection closes and cannot open again: its folder is gone.
    QSqlDatabase db = levelsJournalConnection();
    const QString path = db.databaseName();
    db.close();
    // SQLite creates a missing file but not a missing folder. With only another file name the
    // connection could open again on an empty database and the operations would not fail.
    db.setDatabaseName(path + QStringLiteral(".gone/journal.db"));

    QSignalSpy levels(&store, &LevelsStore::levelsChanged);
    QSignalSpy touches(&store, &LevelsStore::touchesChanged);
    struct Case {
        const char* name;
        // True when the operation gives its failure value: an empty list, id 0, -1, false or a
        // count of 0.
        std::function<bool()> failed;
        const char* line; // nullptr: none
    };
    const QString es = QStringLiteral("ES");
    // The arguments differ from what is stored: a second level, muted on, armed off, two later
    // touches and a backfill start of 500. If one were kept in memory or written later, the reads
    // at the end would show it.
    const std::vector<Case> cases = {
        {"forSymbol", [&] { return store.forSymbol(es).isEmpty(); },
         "Levels store: forSymbol — DB-backed store lost its handle mid-session; returning empty (no mem fallback "
         "so ids never collide with disk)"},
        {"byId", [&] { return store.byId(kept).id == 0; }, nullptr},
        {"upsert", [&] { return store.upsert(levelAt(es, 5100)) == -1; },
         "Levels store: upsert — DB-backed store lost its handle mid-session; failing (no mem fallback so ids never "
         "collide with disk)"},
        {"remove", [&] { return !store.remove(kept); },
         "Levels store: remove — DB-backed store lost its handle mid-session; failing"},
        {"setMuted", [&] { return !store.setMuted(kept, true); },
         "Levels store: setMuted — DB-backed store lost its handle mid-session; failing"},
        {"setArmed", [&] { return !store.setArmed(kept, false); },
         "Levels store: setArmed — DB-backed store lost its handle mid-session; failing"},
        {"recordTouch", [&] { return !store.recordTouch(kept, es, touchAt(2000, LevelTouchKind::Broken)); },
         "Levels store: recordTouch — DB-backed store lost its handle mid-session; failing"},
        {"recordTouchesBulk",
         [&] { return store.recordTouchesBulk(kept, es, {touchAt(3000, LevelTouchKind::Retest)}) == 0; },
         "Levels store: recordTouchesBulk — DB-backed store lost its handle mid-session; failing"},
        {"touchesFor", [&] { return store.touchesFor(kept, 8).isEmpty(); }, nullptr},
        {"summariesForSymbol", [&] { return store.summariesForSymbol(es).isEmpty(); }, nullptr},
        {"setBackfilledFrom", [&] { return !store.setBackfilledFrom(kept, 500); },
         "Levels store: setBackfilledFrom — DB-backed store lost its handle mid-session; failing"},
    };
    for (const Case& c : cases) {
        // Only the text added after this size is searched, so a line from an earlier case cannot
        // count for this one.
        const std::size_t from = levelsChildLog().size();
        EXPECT_TRUE(c.failed()) << c.name;
        const std::string added = levelsChildLog().substr(from);
        // byId, touchesFor and summariesForSymbol must fail without a word from the store; lines
        // of other components are let through.
        if (c.line)
            EXPECT_EQ(levelsLogCount(added, c.line), 1) << c.name << ": " << added;
        else
            EXPECT_EQ(added.find("Levels store"), std::string::npos) << c.name << ": " << added;
    }
    EXPECT_EQ(levels.count() + touches.count(), 0);

    // Back on the file: exactly what was stored before the loss, nothing kept on the side.
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    // One level means the upsert at 5100 left nothing and the remove took nothing; one touch means
    // those at 2000 and 3000 were not held back for later.
    const QList<LevelObject> back = store.forSymbol(es);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.first().id, kept);
    EXPECT_FALSE(back.first().muted);
    EXPECT_TRUE(back.first().alert_armed);
    EXPECT_EQ(store.touchesFor(kept, 8).size(), 1);
    EXPECT_EQ(store.summariesForSymbol(es).value(kept).backfilledFromMs, 0);
}

TEST_F(LevelsStoreChild, Restart)
{
    // One test body serves both phases. The parent runs it first as write and then as read on the
    // same home, each in its own process, so the second can only see what reached the file.
    LevelsStore& store = LevelsStore::instance();
    ASSERT_TRUE(store.isDbBacked());
    const QString es = QStringLiteral("ES");
    if (childCase() == QLatin1String("write")) {
        LevelObject zone = levelAt(es, 5010);
        zone.kind = LevelObject::kZone;
        zone.price2 = 5005;
        zone.note = QStringLiteral("overnight high");
        zone.line_style = 2;
        const int64_t id = store.upsert(zone);
        ASSERT_EQ(id, 1);
        ASSERT_TRUE(store.recordTouch(id, es, touchAt(2000, LevelTouchKind::Respected)));
        ASSERT_TRUE(store.setBackfilledFrom(id, 1000));
        return;
    }
    const QList<LevelObject> levels = store.forSymbol(es);
    ASSERT_EQ(levels.size(), 1);
    const LevelObject& zone = levels.first();
    EXPECT_EQ(zone.kind, LevelObject::kZone);
    EXPECT_EQ(zone.price2, 5005.0);
    EXPECT_EQ(zone.note, QStringLiteral("overnight high"));
    EXPECT_EQ(zone.line_style, 2);
    const LevelTouchSummary summary = store.summariesForSymbol(es).value(zone.id);
    EXPECT_EQ(summary.respectedCount, 1);
    EXPECT_EQ(summary.lastTouchMs, 2000);
    EXPECT_EQ(summary.backfilledFromMs, 1000);
    EXPECT_EQ(store.upsert(levelAt(es, 5100)), 2) << "ids go on from the file's";
}

// A store whose journal opened without the copy read at start: every write is made on the
// store's writer, the reads from the file see it at once, it is told once on disk, and it
// is there for the next run.
TEST_F(LevelsStoreChild, WithoutACopy)
{
    LevelsStore& store = LevelsStore::instance();
    ASSERT_TRUE(store.isDbBacked());
    ASSERT_FALSE(store.readsFromMemory());
    const QString es = QStringLiteral("ES");
    if (childCase() == QLatin1String("read")) {
        const QList<LevelObject> levels = store.forSymbol(es);
        ASSERT_EQ(levels.size(), 1);
        const LevelObject& zone = levels.first();
        EXPECT_EQ(zone.id, 1);
        EXPECT_EQ(zone.price1, 5012.5);
        EXPECT_EQ(zone.note, QStringLiteral("overnight high"));
        EXPECT_TRUE(zone.muted);
        EXPECT_FALSE(zone.alert_armed);
        const LevelTouchSummary summary = store.summariesForSymbol(es).value(zone.id);
        // Three touches at 1500, 1800 and 2000: one Broken, one Retest, one Respected. The live
        // touch at 2000 was sent again by the backfill and must count once.
        EXPECT_EQ(summary.touchCount, 3);
        EXPECT_EQ(summary.respectedCount, 1);
        EXPECT_EQ(summary.brokenCount, 1);
        EXPECT_EQ(summary.backfilledFromMs, 1000);
        EXPECT_EQ(store.byId(2).id, 0) << "the removed level came back";
        // Level 1 is the only row left, so an id taken from the highest row would be 2 again; ids
        // of removed levels must not come back.
        EXPECT_EQ(store.upsert(levelAt(es, 5200)), 3) << "ids go on past the removed level's";
        return;
    }
    QSignalSpy levels(&store, &LevelsStore::levelsChanged);
    QSignalSpy touches(&store, &LevelsStore::touchesChanged);
    // Starts collecting before the first step, so a write made on the GUI thread by any step is
    // listed at the end.
    const testing_support::GuiThreadStatements gui;
    // Filled by the first two steps and captured by reference in the rest, so the steps only work
    // in this order.
    int64_t zone = 0;
    int64_t gone = 0;
    struct Step {
        const char* name;
        std::function<bool()> write; // true when taken and read back at once
        QSignalSpy* told;            // nullptr: nothing is told
    };
    const std::vector<Step> steps = {
        {"a new level",
         [&] {
             LevelObject level = levelAt(es, 5010);
             level.kind = LevelObject::kZone;
             level.note = QStringLiteral("overnight high");
             zone = store.upsert(level);
             return zone == 1 && store.byId(zone).note == level.note;
         },
         &levels},
        {"another level",
         [&] { return (gone = store.upsert(levelAt(es, 5100))) == 2 && store.forSymbol(es).size() == 2; }, &levels},
        {"a move",
         [&] {
             LevelObject moved = store.byId(zone);
             moved.price1 = 5012.5;
             return store.upsert(moved) == zone && store.forSymbol(es).first().price1 == 5012.5;
         },
         &levels},
        {"a mute", [&] { return store.setMuted(zone, true) && store.byId(zone).muted; }, &levels},
        {"a disarm", [&] { return store.setArmed(zone, false) && !store.forSymbol(es).first().alert_armed; }, &levels},
        {"a live touch",
         [&] {
             return store.recordTouch(zone, es, touchAt(2000, LevelTouchKind::Respected))
                 && store.touchesFor(zone, 8).size() == 1;
         },
         &touches},
        {"a backfill's touches",
         [&] {
             // The row at 2000 repeats the live touch already stored, so two of three rows are
             // new: the call returns 2 and the total becomes 3.
             const QList<LevelTouchRow> rows = {touchAt(1500, LevelTouchKind::Broken),
                                                touchAt(1800, LevelTouchKind::Retest),
                                                touchAt(2000, LevelTouchKind::Respected)};
             return store.recordTouchesBulk(zone, es, rows) == 2
                 && store.summariesForSymbol(es).value(zone).touchCount == 3;
         },
         &touches},
        {"a backfill's start",
         [&] {
             return store.setBackfilledFrom(zone, 1000)
                 && store.summariesForSymbol(es).value(zone).backfilledFromMs == 1000;
         },
         nullptr},
        {"a removal", [&] { return store.remove(gone) && store.byId(gone).id == 0 && store.forSymbol(es).size() == 1; },
         &levels},
    };
    for (const Step& step : steps) {
        // The count is taken before the write. Right after it the number must not have changed,
        // though the store already reads back the new value; the signal comes later, while
        // qWaitFor runs the event loop, and up to five seconds are allowed for it.
        const qsizetype before = step.told ? step.told->count() : 0;
        EXPECT_TRUE(step.write()) << step.name;
        if (!step.told)
            continue;
        EXPECT_EQ(step.told->count(), before) << step.name << ": told before it is on disk";
        EXPECT_TRUE(QTest::qWaitFor([&] { return step.told->count() == before + 1; }, 5000)) << step.name;
    }
    // setBackfilledFrom gives no signal to wait for, so the journal file itself is polled until
    // the value arrives. This also holds the child back until that write is on disk for the read
    // phase.
    const QString backfill = QStringLiteral("SELECT backfilled_from_ms FROM levels WHERE id = 1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return testing_support::readJournalFile(backfill).toInt() == 1000; }, 5000));
    EXPECT_TRUE(gui.writes().isEmpty()) << "written on the GUI thread: " << gui.writes().join('\n').toStdString();
}

// ---------------------------------------------------------------------------------------
// The parent's side.

testing_support::ChildEnv levelsChildEnv(const QString& home, const QString& childCase)
{
    // HOME is how the child finds the journal prepared for it, so two calls with the same home
    // share one file. The log level is set because the children search their own log.
    return {{QStringLiteral("HOME"), home},
            {QString::fromLatin1(testing_support::kLevelsChildVar), childCase},
            {QStringLiteral("VELTRANE_LOG_LEVEL"), QStringLiteral("info")}};
}

class LevelsStoreProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A child has to skip the parents' tests, or it would start children of its own.
        if (inLevelsChild())
            GTEST_SKIP() << "started by the parent only";
        testing_support::journalApp();
    }
    // A member of the fixture, so each test gets a new empty home, which two child runs in one
    // test share. The directory is deleted with the fixture.
    QTemporaryDir home{QDir::tempPath() + QStringLiteral("/levels-home-XXXXXX")};
};

class LevelsSchemaTest : public LevelsStoreProcessTest, public ::testing::WithParamInterface<LevelsSchemaCase> {};

TEST_P(LevelsSchemaTest, LeavesBothTablesTheirColumnsIndexesAndVersion)
{
    testing_support::expectPassesInChild("LevelsStoreChild.Schema",
                                         levelsChildEnv(home.path(), QLatin1String(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(Journals, LevelsSchemaTest, ::testing::ValuesIn(levelsSchemaCases()),
                         [](const ::testing::TestParamInfo<LevelsSchemaCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LevelsStoreProcessTest, AJournalThatCannotOpenLeavesTheLevelsInMemoryWithIdsFrom1)
{
    // Used in place of the fixture's home, and must live until the child has ended.
    const testing_support::UnopenableJournalHome unopenable;
    testing_support::expectPassesInChild("LevelsStoreChild.MemoryFallback",
                                         levelsChildEnv(unopenable.path(), QStringLiteral("memory")));
}

TEST_F(LevelsStoreProcessTest, ALostHandleFailsEveryOperationAndKeepsNothingAside)
{
    testing_support::expectPassesInChild("LevelsStoreChild.LostHandle",
                                         levelsChildEnv(home.path(), QStringLiteral("lost")));
}

TEST_F(LevelsStoreProcessTest, EveryChildCaseIsStartedByAParent)
{
    // The list must name every test of LevelsStoreChild: a child test that no parent starts would
    // be skipped in each run and never noticed.
    testing_support::expectStartsEveryChild("LevelsStoreChild",
                                            {"Schema", "MemoryFallback", "LostHandle", "Restart", "WithoutACopy"});
    // Leaves Restart out on purpose to show that the check reports it. The inner parentheses keep
    // the commas of the braced list from being read as macro arguments.
    EXPECT_NONFATAL_FAILURE((testing_support::expectStartsEveryChild(
                                "LevelsStoreChild", {"Schema", "MemoryFallback", "LostHandle", "WithoutACopy"})),
                            "LevelsStoreChild.Restart is started by no parent");
}

TEST_F(LevelsStoreProcessTest, LevelsTouchesAndBackfillSurviveARestart)
{
    testing_support::expectPassesInChild("LevelsStoreChild.Restart", levelsChildEnv(home.path(), QStringLiteral("write")));
    testing_support::expectPassesInChild("LevelsStoreChild.Restart", levelsChildEnv(home.path(), QStringLiteral("read")));
}

TEST_F(LevelsStoreProcessTest, AStoreWithoutACopyWritesOnItsWriterAndKeepsEveryWriteForTheNextRun)
{
    testing_support::expectPassesInChild("LevelsStoreChild.WithoutACopy",
                                         levelsChildEnv(home.path(), QStringLiteral("write")));
    testing_support::expectPassesInChild("LevelsStoreChild.WithoutACopy",
                                         levelsChildEnv(home.path(), QStringLiteral("read")));
}

} // namespace
} // namespace veltrane
