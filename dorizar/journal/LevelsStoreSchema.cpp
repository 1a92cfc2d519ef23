/*
 * Brings the levels database up to the schema the store expects and reads levels, backfill starts
 * and touches into one snapshot. A schema pass creates both tables in their base form, then adds
 * later columns one at a time after asking the file which it already has. readLevelsSnapshot runs
 * that pass on the connection it is given every time, while createLevelsSchema runs it on the
 * journal's shared connection only until a pass has completed in the process. Both record
 * completion in one atomic flag. Level rows are selected and decoded through one fixed column
 * list, so selectLevelsSql and levelFromQuery must change together.
 */
#include "journal/LevelsStore.h"
#include "journal/LevelsStoreSql.h"
#include "journal/JournalDb.h"
#include "services/Logger.h"
#include "services/PoolTask.h"

#include <QCoreApplication>
#include <QHash>
#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numeric>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace veltrane {

namespace {

// Every read of a level selects exactly these, in this order (levelFromQuery reads by position).
constexpr const char* kLevelColumns =
    "id, symbol, kind, price1, price2, t1_ms, t2_ms, color_index, alert_armed, muted, note, created_ms, "
    "updated_ms, price3, t3_ms, params_json, line_width, line_style";

// The base shape only: price3, t3_ms, params_json, the line columns and backfilled_from_ms arrive
// through ALTER TABLE, so a new file and an old one take the same path. AUTOINCREMENT makes SQLite
// keep the highest id ever used in sqlite_sequence, which readLevelsSnapshot relies on.
constexpr const char* kCreateLevelsSql =
    "CREATE TABLE IF NOT EXISTS levels ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "symbol TEXT NOT NULL, "
    "kind INTEGER NOT NULL DEFAULT 0, "
    "price1 REAL NOT NULL DEFAULT 0, "
    "price2 REAL NOT NULL DEFAULT 0, "
    "t1_ms INTEGER NOT NULL DEFAULT 0, "
    "t2_ms INTEGER NOT NULL DEFAULT 0, "
    "color_index INTEGER NOT NULL DEFAULT -1, "
    "alert_armed INTEGER NOT NULL DEFAULT 1, "
    "muted INTEGER NOT NULL DEFAULT 0, "
    "note TEXT NOT NULL DEFAULT '', "
    "created_ms INTEGER NOT NULL DEFAULT 0, "
    "updated_ms INTEGER NOT NULL DEFAULT 0)";

// The UNIQUE key lets an INSERT OR IGNORE drop a touch that is already stored, while two kinds at
// the same millisecond stay two rows. No foreign key ties level_id to levels, so deleting a level
// does not by itself delete its touches.
constexpr const char* kCreateTouchesSql =
    "CREATE TABLE IF NOT EXISTS level_touches ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "level_id INTEGER NOT NULL, "
    "symbol TEXT NOT NULL, "
    "ts_ms INTEGER NOT NULL, "
    "kind INTEGER NOT NULL, "
    "price REAL NOT NULL DEFAULT 0, "
    "reaction_ticks REAL NOT NULL DEFAULT 0, "
    "mfe_ticks REAL NOT NULL DEFAULT 0, "
    "time_at_level_ms INTEGER NOT NULL DEFAULT 0, "
    "source INTEGER NOT NULL DEFAULT 0, "
    "UNIQUE(level_id, ts_ms, kind))";

// A column to add with ALTER TABLE. SQLite accepts a NOT NULL column there only with a non-null
// default, so every definition carries one; existing rows then read as that default.
struct LevelsColumnAddition {
    const char* name;
    const char* definition;
};

// The columns later builds added to `levels`, by the schema number that brought them.
constexpr LevelsColumnAddition kLevelsV7Columns[] = {
    {"price3", "REAL NOT NULL DEFAULT 0"},
    {"t3_ms", "INTEGER NOT NULL DEFAULT 0"},
    {"params_json", "TEXT NOT NULL DEFAULT ''"},
};
constexpr LevelsColumnAddition kLevelsV8Columns[] = {
    {"line_width", "INTEGER NOT NULL DEFAULT 0"},
    {"line_style", "INTEGER NOT NULL DEFAULT 0"},
};

// Set once a schema pass has completed in this process, on any connection.
std::atomic<bool> levelsSchemaReady = false;

} // namespace

// Prefers the database's own message and falls back to Qt's combined text when the driver supplied
// none.
std::string levelsDbError(const QSqlError& error)
{
    return (error.databaseText().isEmpty() ? error.text() : error.databaseText()).toStdString();
}

// Both parts are substituted in a single pass, so a percent sign in the tail is not taken for a
// placeholder. The tail becomes SQL text as it stands; values belong in bound question marks, as
// in kSymbolLevelsTail.
QString selectLevelsSql(const char* tail)
{
    return QStringLiteral("SELECT %1 FROM levels %2").arg(QLatin1String(kLevelColumns), QLatin1String(tail));
}

namespace {

void setLevelsUserVersion(QSqlQuery& query, int version)
{
    // Not checked: the counter is only a hint next to the column checks.
    query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// An empty list also means the table could not be read. The callers then take each column for
// missing, and SQLite refuses to add one that exists, which ends in a logged warning.
QStringList levelsColumnNames(QSqlDatabase& db)
{
    QStringList names;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(levels)")))
        return names;
    while (query.next())
        names.append(query.value(1).toString());
    return names;
}

// Adds the missing columns of one group; false when an addition failed.
template <std::size_t N>
bool addLevelsColumns(QSqlDatabase& db, const LevelsColumnAddition (&columns)[N])
{
    // One reading serves the whole group, since no name occurs twice in it. Columns already
    // present count as added, so an up-to-date table gives true.
    const QStringList present = levelsColumnNames(db);
    bool allAdded = true;
    QSqlQuery query(db);
    for (const LevelsColumnAddition& column : columns) {
        if (present.contains(QLatin1String(column.name)))
            continue;
        const QString sql = QStringLiteral("ALTER TABLE levels ADD COLUMN %1 %2")
                                .arg(QLatin1String(column.name), QLatin1String(column.definition));
        if (!query.exec(sql)) {
            logFormat(LogLevel::Warn, "Levels store: add {} failed — {}", column.name, levelsDbError(query.lastError()));
            // The loop goes on, so one refused column does not hold back the rest of its group.
            allAdded = false;
        }
    }
    return allAdded;
}

// Can be repeated on any file, because each step creates or adds only what is missing. False means
// one of the two tables could not be created; a failed index or column is logged and the pass
// continues. The order matters: the columns can be added only once levels exists.
bool runLevelsSchemaPass(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QLatin1String(kCreateLevelsSql))) {
        logFormat(LogLevel::Warn, "Levels store: create table failed — {}", levelsDbError(query.lastError()));
        return false;
    }
    if (!query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_levels_symbol ON levels(symbol)")))
        logFormat(LogLevel::Warn, "Levels store: create index failed — {}", levelsDbError(query.lastError()));

    // Read once: each step below compares with the number the file had when the pass began.
    const int version =
        query.exec(QStringLiteral("PRAGMA user_version")) && query.next() ? query.value(0).toInt() : 0;
    // The number only rises. A file at 0 is written 5, 6, 7 and 8 in turn when every step
    // succeeds, a file at 7 gets only 8, and one above 8 keeps its number.
    if (version < 5)
        setLevelsUserVersion(query, 5);

    if (!query.exec(QLatin1String(kCreateTouchesSql))) {
        logFormat(LogLevel::Warn, "Levels store: create level_touches failed — {}", levelsDbError(query.lastError()));
        return false;
    }
    if (!query.exec(
            QStringLiteral("CREATE INDEX IF NOT EXISTS idx_level_touches_level_id ON level_touches(level_id)")))
        logFormat(LogLevel::Warn, "Levels store: create touches index failed — {}", levelsDbError(query.lastError()));
    if (!query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_level_touches_symbol ON level_touches(symbol)")))
        logFormat(LogLevel::Warn, "Levels store: create touches symbol index failed — {}",
                  levelsDbError(query.lastError()));

    if (!levelsColumnNames(db).contains(QLatin1String("backfilled_from_ms"))
        && !query.exec(QStringLiteral("ALTER TABLE levels ADD COLUMN backfilled_from_ms INTEGER NOT NULL DEFAULT 0")))
        logFormat(LogLevel::Warn, "Levels store: add backfilled_from_ms failed — {}", levelsDbError(query.lastError()));
    // The columns are read again, so the number moves only when the column is really there,
    // whether this pass added it or an earlier one did.
    if (version < 6 && levelsColumnNames(db).contains(QLatin1String("backfilled_from_ms")))
        setLevelsUserVersion(query, 6);

    // The call stands before the version test on purpose: the columns are checked whatever number
    // the file carries. With the operands swapped, a file already at 7 would skip the check even
    // if a column were missing.
    if (addLevelsColumns(db, kLevelsV7Columns) && version < 7)
        setLevelsUserVersion(query, 7);
    if (addLevelsColumns(db, kLevelsV8Columns) && version < 8)
        setLevelsUserVersion(query, 8);
    return true;
}

} // namespace

// A failure of the schema pass or of the level, backfill or touch query gives nothing at all, so a
// caller never takes a partly filled snapshot for the whole file.
std::optional<LevelsSnapshot> readLevelsSnapshot(QSqlDatabase& db)
{
    if (!runLevelsSchemaPass(db))
        return std::nullopt;
    levelsSchemaReady = true;
    LevelsSnapshot snapshot;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(selectLevelsSql("ORDER BY created_ms ASC, id ASC"))) {
        logFormat(LogLevel::Warn, "Levels store: reading the levels failed — {}", levelsDbError(query.lastError()));
        return std::nullopt;
    }
    while (query.next()) {
        snapshot.levels.append(levelFromQuery(query));
        // With stored ids 3 and 7 this reaches 7; if level 9 was deleted, the sequence read next
        // raises it to 9. The running maximum stands when that sequence cannot be read.
        snapshot.highestId = std::max(snapshot.highestId, snapshot.levels.last().id);
    }
    // Ids of deleted levels too: a new level never takes one, which an undo may bring back.
    if (query.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'levels'")) && query.next())
        snapshot.highestId = std::max(snapshot.highestId, int64_t(query.value(0).toLongLong()));
    // 0 means no backfill, so a level absent from backfilledFrom has none.
    if (!query.exec(QStringLiteral("SELECT id, backfilled_from_ms FROM levels WHERE backfilled_from_ms != 0"))) {
        logFormat(LogLevel::Warn, "Levels store: reading the backfills failed — {}", levelsDbError(query.lastError()));
        return std::nullopt;
    }
    while (query.next())
        snapshot.backfilledFrom.insert(query.value(0).toLongLong(), query.value(1).toLongLong());
    // Ordering by id keeps each level's touches in the order they were inserted, which need not be
    // the order of their times.
    if (!query.exec(QStringLiteral("SELECT level_id, ts_ms, kind, price, reaction_ticks, mfe_ticks, "
                                   "time_at_level_ms, source FROM level_touches ORDER BY id ASC"))) {
        logFormat(LogLevel::Warn, "Levels store: reading the touches failed — {}", levelsDbError(query.lastError()));
        return std::nullopt;
    }
    while (query.next()) {
        LevelTouchRow row;
        row.tsMs = query.value(1).toLongLong();
        row.kind = query.value(2).toInt();
        row.price = query.value(3).toDouble();
        row.reactionTicks = query.value(4).toDouble();
        row.mfeTicks = query.value(5).toDouble();
        row.timeAtLevelMs = query.value(6).toLongLong();
        row.source = query.value(7).toInt();
        snapshot.touches[query.value(0).toLongLong()].append(row);
    }
    return snapshot;
}

// Gives an invalid connection on any failure, so callers check isValid() first. JournalDb must
// open before the lookup by name, and Qt allows the connection to be used only on the thread that
// created it.
QSqlDatabase createLevelsSchema()
{
    if (!JournalDb::instance().open())
        return {};
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), true);
    if (!db.isValid() || !db.isOpen())
        return {};
    if (levelsSchemaReady)
        return db;
    if (!runLevelsSchemaPass(db))
        return {};
    levelsSchemaReady = true;
    return db;
}

// The query must already stand on a row. A new column goes at the end of kLevelColumns and is read
// here at the next position; price3 sits at 13, after updated_ms, for that reason.
LevelObject levelFromQuery(const QSqlQuery& query)
{
    LevelObject level;
    level.id = query.value(0).toLongLong();
    level.symbol = query.value(1).toString();
    level.kind = query.value(2).toInt();
    level.price1 = query.value(3).toDouble();
    level.price2 = query.value(4).toDouble();
    level.t1_ms = query.value(5).toLongLong();
    level.t2_ms = query.value(6).toLongLong();
    level.color_index = query.value(7).toInt();
    // Any non-zero number counts as set.
    level.alert_armed = query.value(8).toLongLong() != 0;
    level.muted = query.value(9).toLongLong() != 0;
    level.note = query.value(10).toString();
    level.created_ms = query.value(11).toLongLong();
    level.updated_ms = query.value(12).toLongLong();
    level.price3 = query.value(13).toDouble();
    level.t3_ms = query.value(14).toLongLong();
    level.params_json = query.value(15).toString();
    level.line_width = query.value(16).toInt();
    level.line_style = query.value(17).toInt();
    return level;
}

} // namespace veltrane
