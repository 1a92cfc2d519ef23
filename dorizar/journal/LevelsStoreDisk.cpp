/*
 * Reads and writes levels and their touches in the journal file, apart from the store object: no
 * function here touches the memory copy or emits a signal. The functions that take a path follow
 * one pattern: open a connection under a fresh name, work, close it, then drop the name. Those
 * that write do it in one transaction, calling the helpers that take an open connection. A helper
 * never commits; it reports by its return value, and the function that opened the transaction
 * decides between commit and rollback. The only state shared between calls is the counter behind
 * the connection names.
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

// OR IGNORE makes a row that breaks a uniqueness rule of the table a silent skip and not an error,
// so the count of rows affected tells new touches from repeated ones.
constexpr const char* kInsertTouchHead =
    "INSERT OR IGNORE INTO level_touches(level_id, symbol, ts_ms, kind, price, reaction_ticks, mfe_ticks, "
    "time_at_level_ms, source) VALUES";
// Must equal the number of columns in kInsertTouchHead, of placeholders per row in
// insertTouchesSql and of values bound in bindTouchValues; insertTouchRows uses it as the stride
// between rows.
constexpr int kTouchValues = 9;
// Rows per statement of a bulk write: each statement opens the table and its three
// indexes once, which costs more than a row.
constexpr int kTouchRowsPerStatement = 32;

// A level touched under the symbol it is filed under, as summariesForSymbol counts touches.
constexpr const char* kTouchedLevelsTail =
    "l WHERE l.symbol = ? AND EXISTS (SELECT 1 FROM level_touches t WHERE t.level_id = l.id AND t.symbol = ?) "
    "ORDER BY l.created_ms ASC, l.id ASC";

QString levelsReaderConnectionName()
{
    // Qt keeps connection names in one registry for the whole process, and adding a name again
    // replaces the connection that held it. The atomic counter gives calls on different threads
    // different names.
    static std::atomic<int> next = 0;
    return QStringLiteral("veltrane_levels_reader_%1").arg(next++);
}

// An absolute tolerance on price1, whatever the size of the price: 1.1 and 1.1000000005 count as
// the same level, 1.1 and 1.10000001 do not.
constexpr double kSamePlainPrice = 1e-9;

// A write that reads first takes the write lock as it begins: a deferred one whose read
// another connection has written past since fails at its first insert, without the wait.
bool beginWriting(QSqlDatabase& db)
{
    // Sent by hand because QSqlDatabase::transaction() issues a plain, deferred BEGIN. db.commit()
    // and db.rollback() end this transaction all the same.
    QSqlQuery begin(db);
    return begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

} // namespace

// A symbol of spaces alone is refused, but trimming serves the test only and the level keeps its
// text as given. All three prices must be finite, whatever the kind, since SQLite would turn a NaN
// into NULL.
bool levelIsStorable(const LevelObject& level)
{
    return !level.symbol.trimmed().isEmpty() && std::isfinite(level.price1) && std::isfinite(level.price2)
        && std::isfinite(level.price3);
}

// For two rows the text ends in two groups of nine placeholders joined by a comma. It needs at
// least one row: with 0 it would stop after VALUES, which is no valid statement.
QString insertTouchesSql(int rows)
{
    QString sql = QLatin1String(kInsertTouchHead);
    for (int i = 0; i < rows; ++i)
        sql += i == 0 ? QLatin1String("(?,?,?,?,?,?,?,?,?)") : QLatin1String(",(?,?,?,?,?,?,?,?,?)");
    return sql;
}

// Binds by position so that many rows can share one statement: `first` is the zero-based place of
// the row's first value, 18 for the third row. The order must follow the column list of
// kInsertTouchHead. The symbol comes already converted, so a bulk write converts it once.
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

// The null string stands for an unknown id and for a failed query alike; a caller cannot tell the
// two apart.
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

// Returns how many rows were new, leaving out the ignored ones. It opens no transaction, so a
// caller that wants all rows or none must hold one; a row that fails is logged and left out while
// the rest go on.
int32_t insertTouchRows(QSqlDatabase& db, int64_t levelId, const QString& symbol, const QList<LevelTouchRow>& rows)
{
    const QVariant symbolValue = sqlTextValue(symbol);
    QSqlQuery full(db);
    QSqlQuery tail(db);
    QSqlQuery single(db);
    bool singlePrepared = false;
    int32_t added = 0;
    for (qsizetype start = 0; start < rows.size(); start += kTouchRowsPerStatement) {
        // With 70 rows the chunks start at 0, 32 and 64 and hold 32, 32 and 6 rows. Only the last
        // can be short, so two prepared statements are enough: `full` for the whole chunks and
        // `tail` for the remainder.
        const int count = int(std::min<qsizetype>(kTouchRowsPerStatement, rows.size() - start));
        QSqlQuery& chunk = count == kTouchRowsPerStatement ? full : tail;
        // An empty lastQuery means the statement was not prepared yet, so the text is built and
        // parsed once per size. Later chunks only overwrite the bound values, each position being
        // bound anew.
        if (chunk.lastQuery().isEmpty())
            chunk.prepare(insertTouchesSql(count));
        for (int i = 0; i < count; ++i)
            bindTouchValues(chunk, i * kTouchValues, levelId, symbolValue, rows.at(start + i));
        if (chunk.exec()) {
            // The driver may report -1 when it has no count, which must not lower the sum.
            added += int32_t(std::max(0, chunk.numRowsAffected()));
            continue;
        }
        // A failed chunk is tried again row by row, so that one refused row does not cost the up
        // to 31 others beside it. The single-row statement is prepared only when this first
        // happens.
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


// Nothing is returned both when the file cannot be opened and when readLevelsSnapshot fails, so an
// empty journal, which gives a snapshot without levels, stays distinct from a failure.
std::optional<LevelsSnapshot> readLevelsSnapshotOnOwnConnection(const QString& path)
{
    std::optional<LevelsSnapshot> snapshot;
    const QString name = levelsReaderConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Milliseconds: a statement that meets another connection's lock waits up to ten seconds
        // before it fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open())
            snapshot = readLevelsSnapshot(db);
        else
            logFormat(LogLevel::Warn, "Levels store: the levels could not open the journal — {}",
                      levelsDbError(db.lastError()));
        db.close();
    }
    // Must come after the inner block: Qt wants every QSqlDatabase and QSqlQuery of a connection
    // destroyed before its name is removed. The block exists to end their lives here.
    QSqlDatabase::removeDatabase(name);
    return snapshot;
}

// The result follows the order of `symbols`, and a symbol given twice yields its levels twice.
// Failures are only logged, so an empty list can also mean that the file did not open.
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
            // One statement serves every symbol; each exec starts the positional binding over, so
            // the next symbol's values begin at the first placeholder again.
            query.prepare(selectLevelsSql(touchedOnly ? kTouchedLevelsTail : kSymbolLevelsTail));
            for (const QString& symbol : symbols) {
                if (symbol.isEmpty())
                    continue;
                query.addBindValue(sqlTextValue(symbol));
                // The touched query has two placeholders, one for the level's symbol and one for
                // the symbol the touch was recorded under; both must match.
                if (touchedOnly)
                    query.addBindValue(sqlTextValue(symbol));
                if (!query.exec()) {
                    logFormat(LogLevel::Warn, "Levels store: {} query failed — {}", what,
                              levelsDbError(query.lastError()));
                    // One symbol's failure leaves the levels of the others in the answer.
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

// Moves the start only to an earlier time, 0 counting as unset: a stored 0 given 500 becomes 500,
// then 300 makes it 300, and 400 leaves it at 300. An id without a row changes nothing and still
// returns true. `fromMs` should be above 0, because a 0 would replace a stored start and read as
// never backfilled.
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

std::optional<int32_t> storeBackfillOnOwnConnection(const QString& path, int64_t levelId, const QString& symbol,
                                                    const QList<LevelTouchRow>& rows, int64_t fromMs)
{
    std::optional<int32_t> added;
    const QString name = levelsReaderConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        // A deferred transaction is enough here, unlike where beginWriting is used: the first
        // statement already writes, so no earlier read can go stale before the lock is taken.
        if (db.open() && db.transaction()) {
            added = insertTouchRows(db, levelId, symbol, rows);
            if (fromMs > 0)
                stampBackfilledFrom(db, levelId, fromMs);
            if (!db.commit()) {
                logFormat(LogLevel::Warn, "Levels store: backfill commit failed — {}", levelsDbError(db.lastError()));
                db.rollback();
                // The count belongs to rows just rolled back, so the caller gets nothing instead
                // of a number.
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

// Binds fifteen values in order, from the next free position. What surrounds them is the caller's
// part: an insert with an id binds the id before them and both times after, an update binds
// updated_ms and the id after. A new column must be added here and in the statements together.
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



bool holdsPlainLevelAt(const QList<LevelObject>& levels, const LevelObject& wanted)
{
    return std::any_of(levels.cbegin(), levels.cend(), [&wanted](const LevelObject& level) {
        return level.kind == LevelObject::kPlainLevel && level.symbol == wanted.symbol
            && std::abs(level.price1 - wanted.price1) <= kSamePlainPrice;
    });
}


// Adds all the wanted levels that are missing, or none: one refused insert or failed read gives up
// the whole batch. The write lock is taken before the first read, so no other connection can add a
// level between the check and the insert.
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
            // Each symbol's levels are read once, and every level inserted joins its list. Wanting
            // A at 100 twice and B at 100 once on an empty table adds two levels and counts one in
            // alreadyThere.
            QHash<QString, QList<LevelObject>> present;
            for (const LevelObject& level : wanted) {
                if (!present.contains(level.symbol)) {
                    read.addBindValue(sqlTextValue(level.symbol));
                    QList<LevelObject>& stored = present[level.symbol];
                    // A failed read would make the symbol look empty and let duplicates in; the
                    // flag bars the commit, whatever is inserted afterwards.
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
                    // The reason is kept from the statement itself, since the connection's own
                    // lastError need not carry it when the warning is written below.
                    refusal = statement.lastError();
                    failed = true;
                    break;
                }
                LevelObject made = level;
                // The returned record must match the row: lastInsertId is read before another
                // insert can change it, and both times become `now`, whatever the wanted level
                // carried.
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

// Three outcomes: 1 when the row was added, 0 when it was there already or the level no longer
// exists, nothing when the write failed. Checking the level under the write lock keeps a touch
// from being stored for a level deleted just before.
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
            // The select was stepped only to its first row and would stay open; finish() releases
            // it before the insert and the commit.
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

// Tries the update first and inserts under the same id when no row matched, so a deleted level can
// return. SQLite counts matched rows even if no value changes, so an identical level does not fall
// through to the insert. created_ms is bound only for the insert; the update is not given it.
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

// Both deletes belong in one transaction: if the second fails after the first succeeded, false
// lets the caller roll back and keep the level with its touches. An id without rows is still a
// success.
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

// `muted` picks the column and `value` is what goes in it: value false with muted true unmutes the
// level, value true with muted false arms its alert. Unlike deleteLevelRows, it treats an id
// without a row as a failure.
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


LevelOnDisk writeOnOwnConnection(const QString& path, int64_t levelId, const std::function<bool(QSqlDatabase&)>& write)
{
    // Starts as neither written nor known. `known` with no row means the file holds no such level;
    // not `known` means the file could not tell, and the row must not be taken as absent.
    LevelOnDisk outcome;
    const QString name = levelsReaderConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open() && beginWriting(db)) {
            // `write` runs inside the open transaction and must neither commit nor roll back
            // itself; returning false undoes everything it did.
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
        // Read after the transaction has ended, so the row is what the file holds after a commit
        // or a rollback. It is also read when the write could not begin, as long as the connection
        // opened. An id of 0 or less skips it.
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

// The same order as the ORDER BY of the level queries, for sorting in memory: created at 90 with
// id 12 comes before created at 100 with id 7, which comes before created at 100 with id 9. Equal
// records compare false both ways, as the standard sorting algorithms require.
bool storedEarlier(const LevelObject& a, const LevelObject& b)
{
    return a.created_ms != b.created_ms ? a.created_ms < b.created_ms : a.id < b.id;
}

} // namespace veltrane
