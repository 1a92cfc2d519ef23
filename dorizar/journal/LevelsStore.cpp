#include "journal/LevelsStore.h"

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

constexpr const char* kInsertTouchHead =
    "INSERT OR IGNORE INTO level_touches(level_id, symbol, ts_ms, kind, price, reaction_ticks, mfe_ticks, "
    "time_at_level_ms, source) VALUES";
constexpr int kTouchValues = 9;
// Rows per statement of a bulk write: each statement opens the table and its three
// indexes once, which costs more than a row.
constexpr int kTouchRowsPerStatement = 32;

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

std::string levelsDbError(const QSqlError& error)
{
    return (error.databaseText().isEmpty() ? error.text() : error.databaseText()).toStdString();
}

QString selectLevelsSql(const char* tail)
{
    return QStringLiteral("SELECT %1 FROM levels %2").arg(QLatin1String(kLevelColumns), QLatin1String(tail));
}

void setLevelsUserVersion(QSqlQuery& query, int version)
{
    // Not checked: the counter is only a hint next to the column checks.
    query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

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
            allAdded = false;
        }
    }
    return allAdded;
}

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
    if (version < 6 && levelsColumnNames(db).contains(QLatin1String("backfilled_from_ms")))
        setLevelsUserVersion(query, 6);

    if (addLevelsColumns(db, kLevelsV7Columns) && version < 7)
        setLevelsUserVersion(query, 7);
    if (addLevelsColumns(db, kLevelsV8Columns) && version < 8)
        setLevelsUserVersion(query, 8);
    return true;
}

// Everything that reaches the chart again must be drawable and comparable.
bool levelIsStorable(const LevelObject& level)
{
    return !level.symbol.trimmed().isEmpty() && std::isfinite(level.price1) && std::isfinite(level.price2)
        && std::isfinite(level.price3);
}

// The INSERT OR IGNORE of `rows` touches, nine values each.
QString insertTouchesSql(int rows)
{
    QString sql = QLatin1String(kInsertTouchHead);
    for (int i = 0; i < rows; ++i)
        sql += i == 0 ? QLatin1String("(?,?,?,?,?,?,?,?,?)") : QLatin1String(",(?,?,?,?,?,?,?,?,?)");
    return sql;
}

// The nine values of one touch, from position `first` on.
void bindTouchValues(QSqlQuery& query, int first, int64_t levelId, const QVariant& symbol, const LevelTouchRow& row)
{
    query.bindValue(first, qint64(levelId));
    query.bindValue(first + 1, symbol);
    query.bindValue(first + 2, qint64(row.tsMs));
    query.bindValue(first + 3, row.kind);
    query.bindValue(first + 4, row.price);
    query.bindValue(first + 5, row.reactionTicks);
    query.bindValue(first + 6, row.mfeTicks);
    query.bindValue(first + 7, qint64(row.timeAtLevelMs));
    query.bindValue(first + 8, row.source);
}

// The level's symbol, empty when there is no such row.
QString storedLevelSymbol(QSqlDatabase& db, int64_t id)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT symbol FROM levels WHERE id = ?"));
    query.addBindValue(qint64(id));
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

int64_t levelsNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Writes the rows in statements of kTouchRowsPerStatement; the rows that added a row.
// A statement that fails leaves none of its rows, so they go again one by one: each
// failing row is told and the others still land.
int32_t insertTouchRows(QSqlDatabase& db, int64_t levelId, const QString& symbol, const QList<LevelTouchRow>& rows)
{
    const QVariant symbolValue = sqlTextValue(symbol);
    QSqlQuery full(db);
    QSqlQuery tail(db);
    QSqlQuery single(db);
    bool singlePrepared = false;
    int32_t added = 0;
    for (qsizetype start = 0; start < rows.size(); start += kTouchRowsPerStatement) {
        const int count = int(std::min<qsizetype>(kTouchRowsPerStatement, rows.size() - start));
        QSqlQuery& chunk = count == kTouchRowsPerStatement ? full : tail;
        if (chunk.lastQuery().isEmpty())
            chunk.prepare(insertTouchesSql(count));
        for (int i = 0; i < count; ++i)
            bindTouchValues(chunk, i * kTouchValues, levelId, symbolValue, rows.at(start + i));
        if (chunk.exec()) {
            added += int32_t(std::max(0, chunk.numRowsAffected()));
            continue;
        }
        if (!singlePrepared)
            singlePrepared = single.prepare(insertTouchesSql(1));
        for (int i = 0; i < count; ++i) {
            bindTouchValues(single, 0, levelId, symbolValue, rows.at(start + i));
            if (!single.exec()) {
                logFormat(LogLevel::Warn, "Levels store: bulk insert row failed — {}",
                          levelsDbError(single.lastError()));
                continue;
            }
            added += single.numRowsAffected() > 0 ? 1 : 0;
        }
    }
    return added;
}

// The levels of one symbol, oldest first, ties by id.
constexpr const char* kSymbolLevelsTail = "WHERE symbol = ? ORDER BY created_ms ASC, id ASC";

// A level touched under the symbol it is filed under, as summariesForSymbol counts touches.
constexpr const char* kTouchedLevelsTail =
    "l WHERE l.symbol = ? AND EXISTS (SELECT 1 FROM level_touches t WHERE t.level_id = l.id AND t.symbol = ?) "
    "ORDER BY l.created_ms ASC, l.id ASC";

QString levelsReaderConnectionName()
{
    static std::atomic<int> next = 0;
    return QStringLiteral("veltrane_levels_reader_%1").arg(next++);
}

// Runs on a pool thread: the connection is opened, used and removed there.
QList<LevelObject> readLevelsOnOwnConnection(const QString& path, const QStringList& symbols, bool touchedOnly)
{
    QList<LevelObject> levels;
    const char* what = touchedOnly ? "touched levels" : "levels";
    const QString name = levelsReaderConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open()) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.prepare(selectLevelsSql(touchedOnly ? kTouchedLevelsTail : kSymbolLevelsTail));
            for (const QString& symbol : symbols) {
                if (symbol.isEmpty())
                    continue;
                query.addBindValue(sqlTextValue(symbol));
                if (touchedOnly)
                    query.addBindValue(sqlTextValue(symbol));
                if (!query.exec()) {
                    logFormat(LogLevel::Warn, "Levels store: {} query failed — {}", what,
                              levelsDbError(query.lastError()));
                    continue;
                }
                while (query.next())
                    levels.append(levelFromQuery(query));
            }
        } else {
            logFormat(LogLevel::Warn, "Levels store: {} could not open the journal — {}", what,
                      levelsDbError(db.lastError()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return levels;
}

// The backfill start only moves earlier.
bool stampBackfilledFrom(QSqlDatabase& db, int64_t levelId, int64_t fromMs)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE levels SET backfilled_from_ms = CASE WHEN backfilled_from_ms = 0 OR "
                                 "? < backfilled_from_ms THEN ? ELSE backfilled_from_ms END WHERE id = ?"));
    query.addBindValue(qint64(fromMs));
    query.addBindValue(qint64(fromMs));
    query.addBindValue(qint64(levelId));
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Levels store: setBackfilledFrom failed — {}", levelsDbError(query.lastError()));
        return false;
    }
    return true;
}

// Runs on a pool thread or the store's writer: a backfill's rows and its start (none when
// `fromMs` is 0) in one transaction over a connection of its own; the rows added, nothing
// when the commit failed.
std::optional<int32_t> storeBackfillOnOwnConnection(const QString& path, int64_t levelId, const QString& symbol,
                                                    const QList<LevelTouchRow>& rows, int64_t fromMs)
{
    std::optional<int32_t> added;
    const QString name = levelsReaderConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open() && db.transaction()) {
            added = insertTouchRows(db, levelId, symbol, rows);
            if (fromMs > 0)
                stampBackfilledFrom(db, levelId, fromMs);
            if (!db.commit()) {
                logFormat(LogLevel::Warn, "Levels store: backfill commit failed — {}", levelsDbError(db.lastError()));
                db.rollback();
                added.reset();
            }
        } else {
            logFormat(LogLevel::Warn, "Levels store: a backfill could not be written — {}",
                      levelsDbError(db.lastError()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return added;
}

constexpr const char* kInsertLevelSql =
    "INSERT INTO levels(symbol, kind, price1, price2, price3, t1_ms, t2_ms, t3_ms, color_index, alert_armed, muted, "
    "note, params_json, line_width, line_style, created_ms, updated_ms) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// The same under a given id, bound first.
constexpr const char* kInsertLevelWithIdSql =
    "INSERT INTO levels(id, symbol, kind, price1, price2, price3, t1_ms, t2_ms, t3_ms, color_index, alert_armed, "
    "muted, note, params_json, line_width, line_style, created_ms, updated_ms) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// The level's own fields and its update time, by id; the creation time stays.
constexpr const char* kUpdateLevelSql =
    "UPDATE levels SET symbol = ?, kind = ?, price1 = ?, price2 = ?, price3 = ?, t1_ms = ?, t2_ms = ?, t3_ms = ?, "
    "color_index = ?, alert_armed = ?, muted = ?, note = ?, params_json = ?, line_width = ?, line_style = ?, "
    "updated_ms = ? WHERE id = ?";

// The level's own fields, in the order of kInsertLevelSql and of the update.
void bindLevelFields(QSqlQuery& q, const LevelObject& level)
{
    q.addBindValue(sqlTextValue(level.symbol));
    q.addBindValue(level.kind);
    q.addBindValue(level.price1);
    q.addBindValue(level.price2);
    q.addBindValue(level.price3);
    q.addBindValue(qint64(level.t1_ms));
    q.addBindValue(qint64(level.t2_ms));
    q.addBindValue(qint64(level.t3_ms));
    q.addBindValue(level.color_index);
    q.addBindValue(level.alert_armed ? 1 : 0);
    q.addBindValue(level.muted ? 1 : 0);
    q.addBindValue(sqlTextValue(level.note));
    q.addBindValue(sqlTextValue(level.params_json));
    q.addBindValue(level.line_width);
    q.addBindValue(level.line_style);
}

constexpr double kSamePlainPrice = 1e-9;

bool holdsPlainLevelAt(const QList<LevelObject>& levels, const LevelObject& wanted)
{
    return std::any_of(levels.cbegin(), levels.cend(), [&wanted](const LevelObject& level) {
        return level.kind == LevelObject::kPlainLevel && level.symbol == wanted.symbol
            && std::abs(level.price1 - wanted.price1) <= kSamePlainPrice;
    });
}

// Runs on a pool thread: each plain level inserted in one transaction over a connection of
// its own unless its symbol holds a plain level at its price by then, a level drawn
// meanwhile included; nothing when the commit failed.
// A write that reads first takes the write lock as it begins: a deferred one whose read
// another connection has written past since fails at its first insert, without the wait.
bool beginWriting(QSqlDatabase& db)
{
    QSqlQuery begin(db);
    return begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

std::optional<PlainLevelsAdded> addPlainLevelsOnOwnConnection(const QString& path, const QList<LevelObject>& wanted,
                                                             int64_t now)
{
    std::optional<PlainLevelsAdded> outcome;
    const QString name = levelsReaderConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open() && beginWriting(db)) {
            PlainLevelsAdded added;
            QSqlQuery read(db);
            read.prepare(selectLevelsSql(kSymbolLevelsTail));
            QSqlQuery insert(db);
            insert.prepare(QLatin1String(kInsertLevelSql));
            QSqlQuery insertWithId(db);
            insertWithId.prepare(QLatin1String(kInsertLevelWithIdSql));
            QSqlError refusal;
            bool failed = false;
            QHash<QString, QList<LevelObject>> present;
            for (const LevelObject& level : wanted) {
                if (!present.contains(level.symbol)) {
                    read.addBindValue(sqlTextValue(level.symbol));
                    QList<LevelObject>& stored = present[level.symbol];
                    failed = failed || !read.exec();
                    while (read.next())
                        stored.append(levelFromQuery(read));
                }
                QList<LevelObject>& stored = present[level.symbol];
                if (holdsPlainLevelAt(stored, level)) {
                    ++added.alreadyThere;
                    continue;
                }
                // A level with an id was given it by the store's copy.
                QSqlQuery& statement = level.id > 0 ? insertWithId : insert;
                if (level.id > 0)
                    statement.addBindValue(qint64(level.id));
                bindLevelFields(statement, level);
                statement.addBindValue(qint64(now));
                statement.addBindValue(qint64(now));
                if (!statement.exec()) {
                    refusal = statement.lastError();
                    failed = true;
                    break;
                }
                LevelObject made = level;
                made.id = level.id > 0 ? level.id : statement.lastInsertId().toLongLong();
                made.created_ms = now;
                made.updated_ms = now;
                stored.append(made);
                added.levels.append(made);
            }
            if (!failed && db.commit()) {
                outcome = std::move(added);
            } else {
                logFormat(LogLevel::Warn, "Levels store: plain levels could not be added — {}",
                          levelsDbError(refusal.isValid() ? refusal : db.lastError()));
                db.rollback();
            }
        } else {
            logFormat(LogLevel::Warn, "Levels store: plain levels could not be written — {}",
                      levelsDbError(db.lastError()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return outcome;
}

// Runs on a pool thread: one live touch over a connection of its own, only while its level
// is stored (a level removed meanwhile takes its touches along); the rows added, nothing
// when the write failed.
std::optional<int32_t> storeTouchOnOwnConnection(const QString& path, int64_t levelId, const QString& symbol,
                                                 const LevelTouchRow& row)
{
    std::optional<int32_t> added;
    const QString name = levelsReaderConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open() && beginWriting(db)) {
            QSqlQuery level(db);
            level.prepare(QStringLiteral("SELECT 1 FROM levels WHERE id = ?"));
            level.addBindValue(qint64(levelId));
            const bool read = level.exec();
            const bool stored = read && level.next();
            level.finish();
            added = stored ? insertTouchRows(db, levelId, symbol, {row}) : 0;
            if (!read || !db.commit()) {
                logFormat(LogLevel::Warn, "Levels store: touch write failed — {}", levelsDbError(db.lastError()));
                db.rollback();
                added.reset();
            }
        } else {
            logFormat(LogLevel::Warn, "Levels store: a touch could not be written — {}", levelsDbError(db.lastError()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return added;
}

// The level as the copy holds it, under its id: updated, or inserted when the file lacks it.
bool storeLevelRow(QSqlDatabase& db, const LevelObject& level)
{
    QSqlQuery query(db);
    query.prepare(QLatin1String(kUpdateLevelSql));
    bindLevelFields(query, level);
    query.addBindValue(qint64(level.updated_ms));
    query.addBindValue(qint64(level.id));
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Levels store: update failed — {}", levelsDbError(query.lastError()));
        return false;
    }
    if (query.numRowsAffected() > 0)
        return true;
    query.prepare(QLatin1String(kInsertLevelWithIdSql));
    query.addBindValue(qint64(level.id));
    bindLevelFields(query, level);
    query.addBindValue(qint64(level.created_ms));
    query.addBindValue(qint64(level.updated_ms));
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Levels store: insert failed — {}", levelsDbError(query.lastError()));
        return false;
    }
    return true;
}

bool deleteLevelRows(QSqlDatabase& db, int64_t id)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM levels WHERE id = ?"));
    query.addBindValue(qint64(id));
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Levels store: delete failed — {}", levelsDbError(query.lastError()));
        return false;
    }
    query.prepare(QStringLiteral("DELETE FROM level_touches WHERE level_id = ?"));
    query.addBindValue(qint64(id));
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Levels store: cascade-delete touches failed — {}", levelsDbError(query.lastError()));
        return false;
    }
    return true;
}

// False as well when the file holds no such level: the copy claimed one.
bool storeLevelFlag(QSqlDatabase& db, int64_t id, bool value, bool muted, int64_t nowMs)
{
    QSqlQuery query(db);
    query.prepare(muted ? QStringLiteral("UPDATE levels SET muted = ?, updated_ms = ? WHERE id = ?")
                        : QStringLiteral("UPDATE levels SET alert_armed = ?, updated_ms = ? WHERE id = ?"));
    query.addBindValue(value ? 1 : 0);
    query.addBindValue(qint64(nowMs));
    query.addBindValue(qint64(id));
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Levels store: {} failed — {}", muted ? "setMuted" : "setArmed",
                  levelsDbError(query.lastError()));
        return false;
    }
    if (query.numRowsAffected() > 0)
        return true;
    logFormat(LogLevel::Warn, "Levels store: {} found no level {} in the journal", muted ? "setMuted" : "setArmed", id);
    return false;
}

// What the writer made of one level write.
struct LevelOnDisk {
    bool written = false;
    // The file could be read after the write: `row` is then the level as it holds it.
    bool known = false;
    std::optional<LevelObject> row;
};

// Runs on the store's writer: `write` in one transaction over a connection of its own,
// then, with `levelId` above 0, that level's row as the file holds it.
LevelOnDisk writeOnOwnConnection(const QString& path, int64_t levelId, const std::function<bool(QSqlDatabase&)>& write)
{
    LevelOnDisk outcome;
    const QString name = levelsReaderConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open() && beginWriting(db)) {
            outcome.written = write(db);
            if (outcome.written && !db.commit()) {
                logFormat(LogLevel::Warn, "Levels store: a write's commit failed — {}", levelsDbError(db.lastError()));
                outcome.written = false;
            }
            if (!outcome.written)
                db.rollback();
        } else {
            logFormat(LogLevel::Warn, "Levels store: a write could not begin — {}", levelsDbError(db.lastError()));
        }
        if (levelId > 0 && db.isOpen()) {
            QSqlQuery read(db);
            read.setForwardOnly(true);
            read.prepare(selectLevelsSql("WHERE id = ?"));
            read.addBindValue(qint64(levelId));
            if (read.exec()) {
                outcome.known = true;
                if (read.next())
                    outcome.row = levelFromQuery(read);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return outcome;
}

// Whether a level sorts before another as forSymbol gives them.
bool storedEarlier(const LevelObject& a, const LevelObject& b)
{
    return a.created_ms != b.created_ms ? a.created_ms < b.created_ms : a.id < b.id;
}

} // namespace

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
        snapshot.highestId = std::max(snapshot.highestId, snapshot.levels.last().id);
    }
    // Ids of deleted levels too: a new level never takes one, which an undo may bring back.
    if (query.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'levels'")) && query.next())
        snapshot.highestId = std::max(snapshot.highestId, int64_t(query.value(0).toLongLong()));
    if (!query.exec(QStringLiteral("SELECT id, backfilled_from_ms FROM levels WHERE backfilled_from_ms != 0"))) {
        logFormat(LogLevel::Warn, "Levels store: reading the backfills failed — {}", levelsDbError(query.lastError()));
        return std::nullopt;
    }
    while (query.next())
        snapshot.backfilledFrom.insert(query.value(0).toLongLong(), query.value(1).toLongLong());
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

LevelsStore& LevelsStore::instance()
{
    static LevelsStore store;
    return store;
}

LevelsStore::LevelsStore()
{
    dbBacked_ = createLevelsSchema().isValid();
    if (!dbBacked_)
        logFormat(LogLevel::Warn,
                  "Levels store: SQLite driver unavailable — levels persist in memory for this session only");
    // One writer keeps the copy's writes in the order made (a level before its touches)
    // and off each other's locks.
    writer_.setMaxThreadCount(1);
    // The writes on their way reach the file before the run ends.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &LevelsStore::waitForWrites);
}

bool LevelsStore::adoptSnapshot(LevelsSnapshot snapshot)
{
    if (!dbBacked_ || dbWrites_ > 0)
        return false;
    memLevels_ = std::move(snapshot.levels);
    memTouches_ = std::move(snapshot.touches);
    memBackfilledFrom_ = std::move(snapshot.backfilledFrom);
    nextLevelId_ = std::max(nextLevelId_, snapshot.highestId + 1);
    mirrored_ = true;
    return true;
}

void LevelsStore::placeInMemory(const LevelObject& level)
{
    nextLevelId_ = std::max(nextLevelId_, level.id + 1);
    const auto found = std::find_if(memLevels_.begin(), memLevels_.end(),
                                    [&level](const LevelObject& kept) { return kept.id == level.id; });
    if (found != memLevels_.end()) {
        *found = level;
        return;
    }
    memLevels_.insert(std::upper_bound(memLevels_.begin(), memLevels_.end(), level, storedEarlier), level);
}

void LevelsStore::removeFromMemory(int64_t id)
{
    memLevels_.removeIf([id](const LevelObject& level) { return level.id == id; });
    memTouches_.remove(id);
    memBackfilledFrom_.remove(id);
}

void LevelsStore::setBackfillInMemory(int64_t levelId, int64_t fromMs)
{
    const int64_t kept = memBackfilledFrom_.value(levelId, 0);
    if (kept == 0 || kept > fromMs)
        memBackfilledFrom_.insert(levelId, fromMs);
}

void LevelsStore::notifyLevelsChanged(const QString& symbol)
{
    if (!suppressLevelsChanged_)
        emit levelsChanged(symbol);
}

QSqlDatabase LevelsStore::readConnection() const
{
    ++connectionReads_;
    return createLevelsSchema();
}

QList<LevelObject> LevelsStore::forSymbol(const QString& symbol) const
{
    QList<LevelObject> levels;
    if (readsFromMemory()) {
        for (const LevelObject& level : memLevels_) {
            if (level.symbol == symbol)
                levels.append(level);
        }
        return levels;
    }
    QSqlDatabase db = readConnection();
    if (!db.isValid()) {
        logFormat(LogLevel::Warn, "Levels store: forSymbol — DB-backed store lost its handle mid-session; returning "
                                  "empty (no mem fallback so ids never collide with disk)");
        return levels;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(selectLevelsSql(kSymbolLevelsTail));
    query.addBindValue(sqlTextValue(symbol));
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Levels store: forSymbol query failed — {}", levelsDbError(query.lastError()));
        return levels;
    }
    while (query.next())
        levels.append(levelFromQuery(query));
    return levels;
}

LevelObject LevelsStore::byId(int64_t id) const
{
    if (id < 1)
        return {};
    if (readsFromMemory()) {
        const auto found = std::find_if(memLevels_.cbegin(), memLevels_.cend(),
                                        [id](const LevelObject& level) { return level.id == id; });
        return found != memLevels_.cend() ? *found : LevelObject();
    }
    QSqlDatabase db = readConnection();
    if (!db.isValid())
        return {};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(selectLevelsSql("WHERE id = ?"));
    query.addBindValue(qint64(id));
    if (!query.exec() || !query.next())
        return {};
    return levelFromQuery(query);
}

int64_t LevelsStore::upsert(LevelObject level)
{
    const int64_t now = levelsNowMs();
    if (!levelIsStorable(level)) {
        logFormat(LogLevel::Warn, "Levels store: upsert refused a level without a symbol or with a non-finite price");
        return -1;
    }
    if (!dbBacked_)
        return upsertInMemory(std::move(level), now);
    if (mirrored_)
        return upsertBehind(std::move(level), now);
    QSqlDatabase db = createLevelsSchema();
    if (!db.isValid()) {
        logFormat(LogLevel::Warn, "Levels store: upsert — DB-backed store lost its handle mid-session; failing (no "
                                  "mem fallback so ids never collide with disk)");
        return -1;
    }
    return upsertInDb(db, level, now);
}

int64_t LevelsStore::upsertInDb(QSqlDatabase& db, const LevelObject& level, int64_t now)
{
    ++dbWrites_;
    ++connectionWrites_;
    QSqlQuery query(db);
    if (level.id > 0) {
        query.prepare(QLatin1String(kUpdateLevelSql));
    } else {
        query.prepare(QLatin1String(kInsertLevelSql));
    }
    const auto bindFields = [&level](QSqlQuery& q) { bindLevelFields(q, level); };

    if (level.id > 0) {
        bindFields(query);
        query.addBindValue(qint64(now));
        query.addBindValue(qint64(level.id));
        if (!query.exec()) {
            logFormat(LogLevel::Warn, "Levels store: update failed — {}", levelsDbError(query.lastError()));
            return -1;
        }
        if (query.numRowsAffected() > 0) {
            notifyLevelsChanged(level.symbol);
            return level.id;
        }
        // No row under that id: it comes back under the same id (the undo of a delete).
        query.prepare(QLatin1String(kInsertLevelWithIdSql));
        query.addBindValue(qint64(level.id));
    }
    bindFields(query);
    const int64_t createdMs = level.id > 0 && level.created_ms >= 1 ? level.created_ms : now;
    query.addBindValue(qint64(createdMs));
    query.addBindValue(qint64(now));
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Levels store: insert failed — {}", levelsDbError(query.lastError()));
        return -1;
    }
    const int64_t id = level.id > 0 ? level.id : query.lastInsertId().toLongLong();
    notifyLevelsChanged(level.symbol);
    return id;
}

int64_t LevelsStore::upsertInMemory(LevelObject level, int64_t now)
{
    if (level.id > 0) {
        const auto found = std::find_if(memLevels_.begin(), memLevels_.end(),
                                        [&level](const LevelObject& kept) { return kept.id == level.id; });
        if (found != memLevels_.end()) {
            level.created_ms = found->created_ms;
            level.updated_ms = now;
            *found = level;
            notifyLevelsChanged(level.symbol);
            return level.id;
        }
        if (level.created_ms < 1)
            level.created_ms = now;
        // Past any id that came back from outside, so a later new level never takes it too.
        nextMemId_ = std::max(nextMemId_, level.id + 1);
    } else {
        level.id = nextMemId_++;
        level.created_ms = now;
    }
    level.updated_ms = now;
    placeInMemory(level);
    notifyLevelsChanged(level.symbol);
    return level.id;
}

bool LevelsStore::remove(int64_t id)
{
    if (!dbBacked_) {
        const auto found = std::find_if(memLevels_.cbegin(), memLevels_.cend(),
                                        [id](const LevelObject& level) { return level.id == id; });
        if (found == memLevels_.cend())
            return false;
        const QString symbol = found->symbol;
        removeFromMemory(id);
        notifyLevelsChanged(symbol);
        return true;
    }
    if (mirrored_)
        return removeBehind(id);
    QSqlDatabase db = createLevelsSchema();
    if (!db.isValid()) {
        logFormat(LogLevel::Warn, "Levels store: remove — DB-backed store lost its handle mid-session; failing");
        return false;
    }
    ++dbWrites_;
    ++connectionWrites_;
    const QString symbol = storedLevelSymbol(db, id);
    const bool inTransaction = db.transaction();
    const auto fail = [&db, inTransaction] {
        if (inTransaction)
            db.rollback();
        return false;
    };
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM levels WHERE id = ?"));
    query.addBindValue(qint64(id));
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Levels store: delete failed — {}", levelsDbError(query.lastError()));
        return fail();
    }
    if (query.numRowsAffected() <= 0)
        return fail();
    query.prepare(QStringLiteral("DELETE FROM level_touches WHERE level_id = ?"));
    query.addBindValue(qint64(id));
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Levels store: cascade-delete touches failed — {}", levelsDbError(query.lastError()));
        return fail();
    }
    query.finish();
    if (inTransaction && !db.commit()) {
        logFormat(LogLevel::Warn, "Levels store: remove commit failed — {}", levelsDbError(db.lastError()));
        return fail();
    }
    notifyLevelsChanged(symbol);
    return true;
}

bool LevelsStore::setMuted(int64_t id, bool muted)
{
    return setFlag(id, muted, true);
}

bool LevelsStore::setArmed(int64_t id, bool armed)
{
    return setFlag(id, armed, false);
}

bool LevelsStore::setFlag(int64_t id, bool value, bool muted)
{
    const int64_t now = levelsNowMs();
    if (!dbBacked_) {
        const auto found = std::find_if(memLevels_.begin(), memLevels_.end(),
                                        [id](const LevelObject& level) { return level.id == id; });
        if (found == memLevels_.end())
            return false;
        (muted ? found->muted : found->alert_armed) = value;
        found->updated_ms = now;
        emit levelsChanged(found->symbol);
        return true;
    }
    if (mirrored_)
        return setFlagBehind(id, value, muted, now);
    QSqlDatabase db = createLevelsSchema();
    if (!db.isValid()) {
        if (muted)
            logFormat(LogLevel::Warn, "Levels store: setMuted — DB-backed store lost its handle mid-session; failing");
        else
            logFormat(LogLevel::Warn, "Levels store: setArmed — DB-backed store lost its handle mid-session; failing");
        return false;
    }
    ++dbWrites_;
    ++connectionWrites_;
    const QString symbol = storedLevelSymbol(db, id);
    QSqlQuery query(db);
    query.prepare(muted ? QStringLiteral("UPDATE levels SET muted = ?, updated_ms = ? WHERE id = ?")
                        : QStringLiteral("UPDATE levels SET alert_armed = ?, updated_ms = ? WHERE id = ?"));
    query.addBindValue(value ? 1 : 0);
    query.addBindValue(qint64(now));
    query.addBindValue(qint64(id));
    if (!query.exec() || query.numRowsAffected() <= 0)
        return false;
    emit levelsChanged(symbol);
    return true;
}

int64_t LevelsStore::upsertBehind(LevelObject level, int64_t now)
{
    std::optional<LevelObject> previous;
    if (level.id > 0) {
        const LevelObject kept = byId(level.id);
        if (kept.id == level.id)
            previous = kept;
    }
    if (previous) {
        level.created_ms = previous->created_ms;
    } else if (level.id > 0) {
        if (level.created_ms < 1)
            level.created_ms = now;
    } else {
        // Given here so the caller knows it at once; past every id used, so it is free on disk.
        level.id = nextLevelId_;
        level.created_ms = now;
    }
    level.updated_ms = now;
    placeInMemory(level);
    writeLevelBehind(level.id, level.symbol, !suppressLevelsChanged_, previous,
                     [level](QSqlDatabase& db) { return storeLevelRow(db, level); });
    return level.id;
}

bool LevelsStore::removeBehind(int64_t id)
{
    const LevelObject kept = byId(id);
    if (id < 1 || kept.id != id)
        return false;
    // Kept until the delete lands, for a file that refuses it.
    if (const auto touches = memTouches_.constFind(id); touches != memTouches_.cend())
        removedTouches_.insert(id, *touches);
    if (const auto from = memBackfilledFrom_.constFind(id); from != memBackfilledFrom_.cend())
        removedBackfills_.insert(id, *from);
    removeFromMemory(id);
    writeLevelBehind(id, kept.symbol, !suppressLevelsChanged_, kept,
                     [id](QSqlDatabase& db) { return deleteLevelRows(db, id); });
    return true;
}

bool LevelsStore::setFlagBehind(int64_t id, bool value, bool muted, int64_t now)
{
    const LevelObject previous = byId(id);
    if (id < 1 || previous.id != id)
        return false;
    LevelObject changed = previous;
    (muted ? changed.muted : changed.alert_armed) = value;
    changed.updated_ms = now;
    placeInMemory(changed);
    writeLevelBehind(id, changed.symbol, true, previous, [id, value, muted, now](QSqlDatabase& db) {
        return storeLevelFlag(db, id, value, muted, now);
    });
    return true;
}

void LevelsStore::writeLevelBehind(int64_t id, const QString& symbol, bool tell, std::optional<LevelObject> previous,
                                   std::function<bool(QSqlDatabase&)> write)
{
    ++dbWrites_;
    ++levelWritesInFlight_[id];
    runOnPool(
        writer_, this,
        [path = liveJournalDbPath(), id, write = std::move(write)] { return writeOnOwnConnection(path, id, write); },
        [this, generation = generation_, id, symbol, tell, previous = std::move(previous)](const LevelOnDisk& disk) {
            if (generation == generation_)
                levelWritten(id, symbol, tell, previous, disk.written, disk.known, disk.row);
        });
}

void LevelsStore::levelWritten(int64_t id, const QString& symbol, bool tell, const std::optional<LevelObject>& previous,
                               bool written, bool known, const std::optional<LevelObject>& onDisk)
{
    const auto inFlight = levelWritesInFlight_.find(id);
    const bool last = inFlight == levelWritesInFlight_.end() || --*inFlight <= 0;
    if (last && inFlight != levelWritesInFlight_.end())
        levelWritesInFlight_.erase(inFlight);
    if (!last) {
        // A later write of the level is on its way: its landing sets the copy.
        if (!written)
            unsettledLevels_.insert(id);
        else if (tell)
            emit levelsChanged(symbol);
        return;
    }
    const bool unsettled = unsettledLevels_.remove(id);
    if (written) {
        if (known) {
            settleLevel(id, onDisk);
        } else {
            removedTouches_.remove(id);
            removedBackfills_.remove(id);
        }
        if (tell || unsettled)
            emit levelsChanged(symbol);
        return;
    }
    // The copy may not claim what the file lacks: it takes the file's row, or, when the
    // file cannot be read, what it held before the write.
    if (known)
        settleLevel(id, onDisk);
    else
        settleLevel(id, previous);
    logFormat(LogLevel::Warn, "Levels store: a write of level {} was not stored — the copy holds {}", id,
              known ? "what the journal holds" : "what it held before");
    emit levelsChanged(symbol);
}

void LevelsStore::settleLevel(int64_t id, const std::optional<LevelObject>& row)
{
    if (!row) {
        removeFromMemory(id);
    } else {
        const bool back = byId(id).id != id;
        placeInMemory(*row);
        if (back) {
            if (const auto touches = removedTouches_.constFind(id); touches != removedTouches_.cend())
                memTouches_.insert(id, *touches);
            if (const auto from = removedBackfills_.constFind(id); from != removedBackfills_.cend())
                memBackfilledFrom_.insert(id, *from);
        }
    }
    removedTouches_.remove(id);
    removedBackfills_.remove(id);
}

bool LevelsStore::recordTouchInMemory(int64_t levelId, const LevelTouchRow& row)
{
    QList<LevelTouchRow>& rows = memTouches_[levelId];
    const bool known = std::any_of(rows.cbegin(), rows.cend(), [&row](const LevelTouchRow& kept) {
        return kept.tsMs == row.tsMs && kept.kind == row.kind;
    });
    if (known)
        return false;
    rows.append(row);
    return true;
}

void LevelsStore::mirrorTouches(int64_t levelId, const QList<LevelTouchRow>& rows, int32_t addedOnDisk)
{
    int32_t added = 0;
    for (const LevelTouchRow& row : rows)
        added += recordTouchInMemory(levelId, row) ? 1 : 0;
    if (added == addedOnDisk)
        return;
    // A row refused on its own: the copy no longer matches the file, which answers from now on.
    logFormat(LogLevel::Warn, "Levels store: {} touches stored of {} expected — reading from the journal again",
              addedOnDisk, added);
    mirrored_ = false;
}

void LevelsStore::touchesWritten(int64_t levelId, const QString& symbol, const QList<LevelTouchRow>& inCopy,
                                 std::optional<int32_t> added)
{
    if (!added) {
        // Nothing of them is on disk: they leave the copy again.
        QList<LevelTouchRow>& kept = memTouches_[levelId];
        kept.removeIf([&inCopy](const LevelTouchRow& row) {
            return std::any_of(inCopy.cbegin(), inCopy.cend(), [&row](const LevelTouchRow& taken) {
                return taken.tsMs == row.tsMs && taken.kind == row.kind;
            });
        });
        if (kept.isEmpty())
            memTouches_.remove(levelId);
        logFormat(LogLevel::Warn, "Levels store: {} touches of level {} were not stored — the copy dropped them",
                  inCopy.size(), levelId);
        emit touchesChanged(symbol);
        return;
    }
    if (*added != int32_t(inCopy.size()) && byId(levelId).id == levelId) {
        logFormat(LogLevel::Warn, "Levels store: {} touches stored of {} expected — reading from the journal again",
                  *added, inCopy.size());
        mirrored_ = false;
    }
    if (*added > 0)
        emit touchesChanged(symbol);
}

void LevelsStore::touchStored(int64_t levelId, const QString& symbol, std::optional<int32_t> added)
{
    if (added.value_or(0) > 0) {
        emit touchesChanged(symbol);
        return;
    }
    if (added && byId(levelId).id != levelId)
        return;
    // Refused while its level stands: the copy no longer matches the file.
    logFormat(LogLevel::Warn, "Levels store: a live touch was not stored — reading from the journal again");
    mirrored_ = false;
}

void LevelsStore::waitForWrites()
{
    writer_.waitForDone();
}

bool LevelsStore::recordTouch(int64_t levelId, const QString& symbol, const LevelTouchRow& row)
{
    if (!dbBacked_) {
        if (!recordTouchInMemory(levelId, row))
            return false;
        emit touchesChanged(symbol);
        return true;
    }
    if (mirrored_) {
        // Live touches come with the prices: the copy answers at once, the row is written
        // behind on a connection of its own and told once it is on disk.
        if (!recordTouchInMemory(levelId, row))
            return false;
        ++dbWrites_;
        writer_.start([this, path = liveJournalDbPath(), levelId, symbol, row] {
            const std::optional<int32_t> added = storeTouchOnOwnConnection(path, levelId, symbol, row);
            QMetaObject::invokeMethod(
                this, [this, levelId, symbol, added] { touchStored(levelId, symbol, added); }, Qt::QueuedConnection);
        });
        return true;
    }
    QSqlDatabase db = createLevelsSchema();
    if (!db.isValid()) {
        logFormat(LogLevel::Warn, "Levels store: recordTouch — DB-backed store lost its handle mid-session; failing");
        return false;
    }
    ++dbWrites_;
    ++connectionWrites_;
    QSqlQuery query(db);
    query.prepare(insertTouchesSql(1));
    bindTouchValues(query, 0, levelId, sqlTextValue(symbol), row);
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Levels store: recordTouch insert failed — {}", levelsDbError(query.lastError()));
        return false;
    }
    if (query.numRowsAffected() <= 0)
        return false;
    emit touchesChanged(symbol);
    return true;
}

int32_t LevelsStore::recordTouchesBulk(int64_t levelId, const QString& symbol, const QList<LevelTouchRow>& rows)
{
    if (rows.isEmpty())
        return 0;
    int32_t added = 0;
    if (!dbBacked_) {
        for (const LevelTouchRow& row : rows)
            added += recordTouchInMemory(levelId, row) ? 1 : 0;
        if (added > 0)
            emit touchesChanged(symbol);
        return added;
    }
    if (mirrored_) {
        // The copy answers with the rows it lacked; they are written behind in order with
        // the level's own writes and told once on disk.
        QList<LevelTouchRow> inCopy;
        for (const LevelTouchRow& row : rows) {
            if (recordTouchInMemory(levelId, row))
                inCopy.append(row);
        }
        if (inCopy.isEmpty())
            return 0;
        ++dbWrites_;
        runOnPool(
            writer_, this,
            [path = liveJournalDbPath(), levelId, symbol, inCopy] {
                return storeBackfillOnOwnConnection(path, levelId, symbol, inCopy, 0);
            },
            [this, generation = generation_, levelId, symbol, inCopy](std::optional<int32_t> stored) {
                if (generation == generation_)
                    touchesWritten(levelId, symbol, inCopy, stored);
            });
        return int32_t(inCopy.size());
    }
    QSqlDatabase db = createLevelsSchema();
    if (!db.isValid()) {
        logFormat(LogLevel::Warn,
                  "Levels store: recordTouchesBulk — DB-backed store lost its handle mid-session; failing");
        return 0;
    }
    ++dbWrites_;
    ++connectionWrites_;
    const bool inTransaction = db.transaction();
    if (!inTransaction)
        logFormat(LogLevel::Warn, "Levels store: recordTouchesBulk could not begin a transaction — inserting per-row "
                                  "in autocommit (non-atomic; re-run remains idempotent)");
    added = insertTouchRows(db, levelId, symbol, rows);
    if (inTransaction && !db.commit()) {
        logFormat(LogLevel::Warn, "Levels store: bulk commit failed — {}", levelsDbError(db.lastError()));
        db.rollback();
        return 0;
    }
    if (added > 0)
        emit touchesChanged(symbol);
    return added;
}

QList<LevelTouchRow> LevelsStore::touchesFor(int64_t levelId, int32_t limit) const
{
    QList<LevelTouchRow> rows;
    if (limit <= 0)
        return rows;
    if (readsFromMemory()) {
        const QList<LevelTouchRow> kept = memTouches_.value(levelId);
        // Newest first, and among equal times the later recorded first, as on disk: only the
        // first `limit` are ordered, since a chart's refresh asks for a few of a long history.
        std::vector<qsizetype> order(size_t(kept.size()));
        std::iota(order.rbegin(), order.rend(), qsizetype(0));
        const auto newer = [&kept](qsizetype a, qsizetype b) {
            return kept.at(a).tsMs != kept.at(b).tsMs ? kept.at(a).tsMs > kept.at(b).tsMs : a > b;
        };
        const auto end = order.begin() + std::ptrdiff_t(std::min<qsizetype>(limit, kept.size()));
        std::partial_sort(order.begin(), end, order.end(), newer);
        for (auto at = order.begin(); at != end; ++at)
            rows.append(kept.at(*at));
        return rows;
    }
    QSqlDatabase db = readConnection();
    if (!db.isValid())
        return rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT ts_ms, kind, price, reaction_ticks, mfe_ticks, time_at_level_ms, source "
                                 "FROM level_touches WHERE level_id = ? ORDER BY ts_ms DESC, id DESC LIMIT ?"));
    query.addBindValue(qint64(levelId));
    query.addBindValue(limit);
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Levels store: touchesFor query failed — {}", levelsDbError(query.lastError()));
        return rows;
    }
    while (query.next()) {
        LevelTouchRow row;
        row.tsMs = query.value(0).toLongLong();
        row.kind = query.value(1).toInt();
        row.price = query.value(2).toDouble();
        row.reactionTicks = query.value(3).toDouble();
        row.mfeTicks = query.value(4).toDouble();
        row.timeAtLevelMs = query.value(5).toLongLong();
        row.source = query.value(6).toInt();
        rows.append(row);
    }
    return rows;
}

QHash<int64_t, LevelTouchSummary> LevelsStore::summariesForSymbol(const QString& symbol) const
{
    QHash<int64_t, LevelTouchSummary> summaries;
    if (readsFromMemory()) {
        for (const LevelObject& level : memLevels_) {
            if (level.symbol != symbol || level.id == 0)
                continue;
            LevelTouchSummary& summary = summaries[level.id];
            summary.backfilledFromMs = memBackfilledFrom_.value(level.id, 0);
            const auto rows = memTouches_.constFind(level.id);
            if (rows == memTouches_.cend())
                continue;
            for (const LevelTouchRow& row : *rows) {
                ++summary.touchCount;
                summary.respectedCount += row.kind == int32_t(LevelTouchKind::Respected) ? 1 : 0;
                summary.brokenCount += row.kind == int32_t(LevelTouchKind::Broken) ? 1 : 0;
                summary.retestCount += row.kind == int32_t(LevelTouchKind::Retest) ? 1 : 0;
                summary.lastTouchMs = std::max(summary.lastTouchMs, row.tsMs);
            }
            summary.recent = touchesFor(level.id, LevelTouchSummary::kRecentTouches);
        }
        return summaries;
    }
    QSqlDatabase db = readConnection();
    if (!db.isValid())
        return summaries;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT level_id, COUNT(*), SUM(CASE WHEN kind=1 THEN 1 ELSE 0 END), "
                                 "SUM(CASE WHEN kind=2 THEN 1 ELSE 0 END), SUM(CASE WHEN kind=3 THEN 1 ELSE 0 END), "
                                 "MAX(ts_ms) FROM level_touches WHERE symbol = ? GROUP BY level_id"));
    query.addBindValue(sqlTextValue(symbol));
    if (query.exec()) {
        while (query.next()) {
            LevelTouchSummary& summary = summaries[query.value(0).toLongLong()];
            summary.touchCount = query.value(1).toInt();
            summary.respectedCount = query.value(2).toInt();
            summary.brokenCount = query.value(3).toInt();
            summary.retestCount = query.value(4).toInt();
            summary.lastTouchMs = query.value(5).toLongLong();
        }
    } else {
        logFormat(LogLevel::Warn, "Levels store: summariesForSymbol group query failed — {}",
                  levelsDbError(query.lastError()));
    }
    query.prepare(QStringLiteral("SELECT id, backfilled_from_ms FROM levels WHERE symbol = ?"));
    query.addBindValue(sqlTextValue(symbol));
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Levels store: summariesForSymbol levels query failed — {}",
                  levelsDbError(query.lastError()));
        return summaries;
    }
    while (query.next()) {
        const int64_t id = query.value(0).toLongLong();
        LevelTouchSummary& summary = summaries[id];
        summary.backfilledFromMs = query.value(1).toLongLong();
        if (summary.touchCount > 0)
            summary.recent = touchesFor(id, LevelTouchSummary::kRecentTouches);
    }
    return summaries;
}

QList<LevelObject> LevelsStore::levelsInMemory(const QStringList& symbols, bool touchedOnly) const
{
    QList<LevelObject> levels;
    for (const QString& symbol : symbols) {
        if (symbol.isEmpty())
            continue;
        for (const LevelObject& level : memLevels_) {
            if (level.symbol != symbol)
                continue;
            const auto rows = memTouches_.constFind(level.id);
            if (!touchedOnly || (rows != memTouches_.cend() && !rows->isEmpty()))
                levels.append(level);
        }
    }
    return levels;
}

void LevelsStore::readLevelsAsync(QObject* receiver, const QStringList& symbols, bool touchedOnly,
                                  std::function<void(const QList<LevelObject>&)> done) const
{
    Q_ASSERT(receiver && receiver->thread() == QCoreApplication::instance()->thread());
    if (readsFromMemory()) {
        QMetaObject::invokeMethod(
            receiver, [done = std::move(done), levels = levelsInMemory(symbols, touchedOnly)] { done(levels); },
            Qt::QueuedConnection);
        return;
    }
    // The store's writes are committed before they return, so the reader's connection sees
    // every level and touch written before this call.
    runOnPool(
        receiver,
        [path = liveJournalDbPath(), symbols, touchedOnly] {
            return readLevelsOnOwnConnection(path, symbols, touchedOnly);
        },
        std::move(done));
}

QList<LevelObject> LevelsStore::readLevels(const QString& path, const QStringList& symbols)
{
    return readLevelsOnOwnConnection(path, symbols, false);
}

void LevelsStore::touchedLevelsAsync(QObject* receiver, const QStringList& symbols,
                                     std::function<void(const QList<LevelObject>&)> done) const
{
    readLevelsAsync(receiver, symbols, true, std::move(done));
}

void LevelsStore::levelsAsync(QObject* receiver, const QStringList& symbols,
                              std::function<void(const QList<LevelObject>&)> done) const
{
    readLevelsAsync(receiver, symbols, false, std::move(done));
}

bool LevelsStore::setBackfilledFrom(int64_t levelId, int64_t fromMs)
{
    if (!dbBacked_) {
        setBackfillInMemory(levelId, fromMs);
        return true;
    }
    if (mirrored_) {
        const int64_t kept = memBackfilledFrom_.value(levelId, 0);
        setBackfillInMemory(levelId, fromMs);
        if (memBackfilledFrom_.value(levelId, 0) == kept)
            return true;
        ++dbWrites_;
        runOnPool(
            writer_, this,
            [path = liveJournalDbPath(), levelId, fromMs] {
                return writeOnOwnConnection(path, 0, [levelId, fromMs](QSqlDatabase& db) {
                    return stampBackfilledFrom(db, levelId, fromMs);
                });
            },
            [this, generation = generation_, levelId, kept](const LevelOnDisk& disk) {
                if (generation != generation_ || disk.written)
                    return;
                // The copy may not claim a backfill the file lacks.
                if (kept == 0)
                    memBackfilledFrom_.remove(levelId);
                else
                    memBackfilledFrom_.insert(levelId, kept);
            });
        return true;
    }
    QSqlDatabase db = createLevelsSchema();
    if (!db.isValid()) {
        logFormat(LogLevel::Warn,
                  "Levels store: setBackfilledFrom — DB-backed store lost its handle mid-session; failing");
        return false;
    }
    ++dbWrites_;
    ++connectionWrites_;
    if (!stampBackfilledFrom(db, levelId, fromMs))
        return false;
    return true;
}

void LevelsStore::storeBackfillAsync(QObject* receiver, int64_t levelId, const QString& symbol,
                                     const QList<LevelTouchRow>& rows, int64_t fromMs,
                                     std::function<void(int32_t)> done)
{
    Q_ASSERT(receiver && receiver->thread() == QCoreApplication::instance()->thread());
    if (!dbBacked_) {
        const int32_t added = recordTouchesBulk(levelId, symbol, rows);
        setBackfilledFrom(levelId, fromMs);
        QMetaObject::invokeMethod(receiver, [done = std::move(done), added] { done(added); }, Qt::QueuedConnection);
        return;
    }
    ++dbWrites_;
    auto work = [path = liveJournalDbPath(), levelId, symbol, rows, fromMs] {
        return storeBackfillOnOwnConnection(path, levelId, symbol, rows, fromMs);
    };
    auto deliver = [this, levelId, symbol, rows, fromMs, done = std::move(done)](std::optional<int32_t> added) {
        if (added && mirrored_) {
            mirrorTouches(levelId, rows, *added);
            setBackfillInMemory(levelId, fromMs);
        }
        if (added.value_or(0) > 0)
            emit touchesChanged(symbol);
        done(added.value_or(0));
    };
    // While the copy answers, after the writes of the level it was given.
    if (mirrored_)
        runOnPool(writer_, receiver, std::move(work), std::move(deliver));
    else
        runOnPool(receiver, std::move(work), std::move(deliver));
}

void LevelsStore::addPlainLevelsAsync(QObject* receiver, QList<LevelObject> levels,
                                      std::function<void(const std::optional<PlainLevelsAdded>&)> done)
{
    Q_ASSERT(receiver && receiver->thread() == QCoreApplication::instance()->thread());
    for (LevelObject& level : levels)
        level.kind = LevelObject::kPlainLevel;
    levels.removeIf([](const LevelObject& level) { return !levelIsStorable(level); });
    if (!dbBacked_) {
        PlainLevelsAdded added;
        for (LevelObject& level : levels) {
            if (holdsPlainLevelAt(forSymbol(level.symbol), level)) {
                ++added.alreadyThere;
                continue;
            }
            level.id = upsertInMemory(level, levelsNowMs());
            added.levels.append(byId(level.id));
        }
        QMetaObject::invokeMethod(receiver, [done = std::move(done), added] { done(added); }, Qt::QueuedConnection);
        return;
    }
    ++dbWrites_;
    // While the copy answers, each takes its id from it, as a level drawn meanwhile does,
    // and is written after what the copy wrote before.
    const bool behind = mirrored_;
    for (LevelObject& level : levels)
        level.id = behind ? nextLevelId_++ : 0;
    auto work = [path = liveJournalDbPath(), levels = std::move(levels), now = levelsNowMs()] {
        return addPlainLevelsOnOwnConnection(path, levels, now);
    };
    auto deliver = [this, done = std::move(done)](const std::optional<PlainLevelsAdded>& added) {
        if (added) {
            QStringList symbols;
            for (const LevelObject& level : added->levels) {
                if (mirrored_)
                    placeInMemory(level);
                if (!symbols.contains(level.symbol))
                    symbols.append(level.symbol);
            }
            for (const QString& symbol : std::as_const(symbols))
                notifyLevelsChanged(symbol);
        }
        done(added);
    };
    if (behind)
        runOnPool(writer_, receiver, std::move(work), std::move(deliver));
    else
        runOnPool(receiver, std::move(work), std::move(deliver));
}

void LevelsStore::clearAll()
{
    waitForWrites();
    // What was on its way lands in the store emptied here, never in the next test's.
    ++generation_;
    memLevels_.clear();
    memTouches_.clear();
    memBackfilledFrom_.clear();
    levelWritesInFlight_.clear();
    removedTouches_.clear();
    removedBackfills_.clear();
    unsettledLevels_.clear();
    nextMemId_ = 1;
    suppressLevelsChanged_ = false;
    if (!dbBacked_ || !createLevelsSchema().isValid())
        return;
    // On the writer, as every other write: the GUI connection only reads.
    writer_.start([path = liveJournalDbPath()] {
        writeOnOwnConnection(path, 0, [](QSqlDatabase& db) {
            QSqlQuery query(db);
            return query.exec(QStringLiteral("DELETE FROM level_touches"))
                && query.exec(QStringLiteral("DELETE FROM levels"));
        });
    });
    waitForWrites();
}

} // namespace veltrane
