/*
 * Reads levels, touches and touch summaries, from lists in memory or from the SQLite file, and
 * keeps the in-memory lists in order. After a read from the file on the GUI connection, the
 * lay...OnTheirWay methods overlay the writes not yet confirmed, so the caller sees its own
 * changes before they land. Writes go through writer_, a pool of one thread, and the asynchronous
 * reads queue behind them there. clearAll waits for that pool before and after it empties
 * everything.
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
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace veltrane {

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
    // A snapshot replaces the lists whole. Once a write has been counted it could put older rows
    // back over newer ones, so it is refused and the lists stay as they were.
    if (!dbBacked_ || dbWrites_ > 0)
        return false;
    memLevels_ = std::move(snapshot.levels);
    memTouches_ = std::move(snapshot.touches);
    memBackfilledFrom_ = std::move(snapshot.backfilledFrom);
    // The counter only moves up, so no id is handed out twice: with the counter at 12 and a
    // highest id of 40 it becomes 41, and with the counter at 50 it stays 50.
    nextLevelId_ = std::max(nextLevelId_, snapshot.highestId + 1);
    mirrored_ = true;
    return true;
}

void LevelsStore::placeInMemory(const LevelObject& level)
{
    nextLevelId_ = std::max(nextLevelId_, level.id + 1);
    const auto found = std::find_if(memLevels_.begin(), memLevels_.end(),
                                    [&level](const LevelObject& kept) { return kept.id == level.id; });
    // A known level is replaced where it stands, so an edit keeps its position. The upper_bound
    // below needs the list sorted by storedEarlier, so the replacement must sort as the old one
    // did.
    if (found != memLevels_.end()) {
        *found = level;
        return;
    }
    // A level that ties with others under storedEarlier goes after them.
    memLevels_.insert(std::upper_bound(memLevels_.begin(), memLevels_.end(), level, storedEarlier), level);
}

void LevelsStore::removeFromMemory(int64_t id)
{
    // Touches and backfill start are keyed by the level's id and go with it, so no rows are left
    // behind without a level. nextLevelId_ is not lowered, so the id is not used again.
    memLevels_.removeIf([id](const LevelObject& level) { return level.id == id; });
    memTouches_.remove(id);
    memBackfilledFrom_.remove(id);
}

void LevelsStore::setBackfillInMemory(int64_t levelId, int64_t fromMs)
{
    // The earliest start wins, and 0 stands for none yet. After 5000, a call with 3000 stores 3000
    // and a later one with 4000 changes nothing.
    const int64_t kept = memBackfilledFrom_.value(levelId, 0);
    if (kept == 0 || kept > fromMs)
        memBackfilledFrom_.insert(levelId, fromMs);
}

void LevelsStore::notifyLevelsChanged(const QString& symbol)
{
    // A signal held back here is dropped, not queued, so whoever sets the flag has to announce the
    // change afterwards if listeners need it.
    if (!suppressLevelsChanged_)
        emit levelsChanged(symbol);
}

QSqlDatabase LevelsStore::readConnection() const
{
    // Counted before the handle is known to be valid, so a failed attempt counts as well.
    ++connectionReads_;
    return createLevelsSchema();
}

QList<LevelObject> LevelsStore::forSymbol(const QString& symbol) const
{
    QList<LevelObject> levels;
    if (readsFromMemory()) {
        for (const LevelObject& level : memLevels_) {
            // An exact, case-sensitive match, so the caller passes the symbol as the level stores
            // it.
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
    // The overlay inserts by storedEarlier, so it relies on the query returning the rows in that
    // same order.
    layLevelsOnTheirWay(symbol, levels);
    return levels;
}

void LevelsStore::layLevelsOnTheirWay(const QString& symbol, QList<LevelObject>& levels) const
{
    if (levelsOnTheirWay_.isEmpty())
        return;
    // Any row with a write on its way is dropped first, then put back from that write if it still
    // belongs to this symbol. This covers an edit, a removal (an entry without a level) and a
    // move: a level going from ES to NQ leaves the ES list and appears in the NQ one.
    levels.removeIf([this](const LevelObject& level) { return levelsOnTheirWay_.contains(level.id); });
    for (const std::optional<LevelObject>& level : levelsOnTheirWay_) {
        if (level && level->symbol == symbol)
            levels.insert(std::upper_bound(levels.begin(), levels.end(), *level, storedEarlier), *level);
    }
}

LevelObject LevelsStore::byId(int64_t id) const
{
    // A default LevelObject is the answer for not found throughout this method, so callers check
    // the id of what they get.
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
    // A write on its way is newer than the file and answers alone, without a query; a removal on
    // its way gives the default record.
    if (const auto onItsWay = levelsOnTheirWay_.constFind(id); onItsWay != levelsOnTheirWay_.cend())
        return onItsWay->value_or(LevelObject());
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(selectLevelsSql("WHERE id = ?"));
    query.addBindValue(qint64(id));
    if (!query.exec() || !query.next())
        return {};
    return levelFromQuery(query);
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
        // Filled through the reverse iterators, so four rows start as 3, 2, 1, 0. Rows recorded in
        // time order are then already newest first, which leaves the sort little to move.
        std::iota(order.rbegin(), order.rend(), qsizetype(0));
        // The index settles equal times, so the order is fully determined. Times 100, 200, 200
        // with a limit of 2 give the rows at 2 and 1.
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
    // Reading only `limit` rows is enough, as the overlay either adds rows and cuts the list back,
    // or empties it.
    layTouchesOnTheirWay(levelId, limit, rows);
    return rows;
}

void LevelsStore::layTouchesOnTheirWay(int64_t levelId, int32_t limit, QList<LevelTouchRow>& rows) const
{
    // A removal of the level is on its way, so the touches still in the file are already gone for
    // the reader.
    if (const auto level = levelsOnTheirWay_.constFind(levelId); level != levelsOnTheirWay_.cend() && !*level) {
        rows.clear();
        return;
    }
    const auto onTheirWay = touchesOnTheirWay_.constFind(levelId);
    if (onTheirWay == touchesOnTheirWay_.cend())
        return;
    // Recorded after every row on disk: among equal times they come first, the latest first.
    // One that landed already, not yet told, is read from the file.
    const QList<LevelTouchRow> read = rows;
    for (const LevelTouchRow& row : *onTheirWay) {
        // Within one level, time and kind together identify a touch. The check runs against the
        // rows as read, so two waiting touches are not compared with each other.
        const bool landed = std::any_of(read.cbegin(), read.cend(), [&row](const LevelTouchRow& kept) {
            return kept.tsMs == row.tsMs && kept.kind == row.kind;
        });
        if (landed)
            continue;
        // The first row that is not newer marks the place. With 300 and 200 read, a waiting 200
        // goes before the old 200 and a waiting 250 then goes between 300 and both.
        const auto later = std::find_if(rows.begin(), rows.end(),
                                        [&row](const LevelTouchRow& kept) { return kept.tsMs <= row.tsMs; });
        rows.insert(later, row);
    }
    if (rows.size() > limit)
        rows.resize(limit);
}

QHash<int64_t, LevelTouchSummary> LevelsStore::summariesForSymbol(const QString& symbol) const
{
    QHash<int64_t, LevelTouchSummary> summaries;
    if (readsFromMemory()) {
        for (const LevelObject& level : memLevels_) {
            if (level.symbol != symbol || level.id == 0)
                continue;
            // Created before the touches are looked up, so a level without any still gets a
            // summary, with zero counts.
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
    // Kinds 1, 2 and 3 are the stored values of Respected, Broken and Retest; a plain Touch shows
    // only in the total. Kinds 0, 1, 1, 2 give a total of 4, with 2 respected, 1 broken and 0
    // retests.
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
        // The method goes on after this failure: the levels query still yields a summary per
        // level, with the counts left at zero.
        logFormat(LogLevel::Warn, "Levels store: summariesForSymbol group query failed — {}",
                  levelsDbError(query.lastError()));
    }
    // The grouped query returns only levels that have touches; this one adds the others and brings
    // the backfill start.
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
        // Saves a query for each untouched level. A level whose touches are all still on their way
        // is filled in by the overlay below.
        if (summary.touchCount > 0)
            summary.recent = touchesFor(id, LevelTouchSummary::kRecentTouches);
    }
    laySummariesOnTheirWay(symbol, summaries);
    return summaries;
}

void LevelsStore::laySummariesOnTheirWay(const QString& symbol, QHash<int64_t, LevelTouchSummary>& summaries) const
{
    for (auto level = levelsOnTheirWay_.cbegin(); level != levelsOnTheirWay_.cend(); ++level) {
        // A level removed or moved to another symbol leaves the result, and one not yet in the
        // file joins it with an empty summary, which the touch loop below can then fill.
        if (!*level || (*level)->symbol != symbol)
            summaries.remove(level.key());
        else if (!summaries.contains(level.key()))
            summaries.insert(level.key(), LevelTouchSummary());
    }
    // Counted again from the file's rows and those on their way, each once.
    for (auto touches = touchesOnTheirWay_.cbegin(); touches != touchesOnTheirWay_.cend(); ++touches) {
        const auto summary = summaries.find(touches.key());
        if (summary == summaries.end())
            continue;
        // Adding the waiting touches to the file's counts could count one twice, so the whole
        // history is read through touchesFor, which skips those that landed. Five rows in the file
        // and two waiting, one of them landed, make 6. The limit is the largest int32_t so that
        // nothing is cut off.
        const QList<LevelTouchRow> rows = touchesFor(touches.key(), std::numeric_limits<int32_t>::max());
        summary->touchCount = 0;
        summary->respectedCount = 0;
        summary->brokenCount = 0;
        summary->retestCount = 0;
        for (const LevelTouchRow& row : rows) {
            ++summary->touchCount;
            summary->respectedCount += row.kind == int32_t(LevelTouchKind::Respected) ? 1 : 0;
            summary->brokenCount += row.kind == int32_t(LevelTouchKind::Broken) ? 1 : 0;
            summary->retestCount += row.kind == int32_t(LevelTouchKind::Retest) ? 1 : 0;
            summary->lastTouchMs = std::max(summary->lastTouchMs, row.tsMs);
        }
        // touchesFor returns newest first, so the first rows are the recent ones.
        summary->recent = rows.mid(0, LevelTouchSummary::kRecentTouches);
    }
    for (auto from = backfillsOnTheirWay_.cbegin(); from != backfillsOnTheirWay_.cend(); ++from) {
        const auto summary = summaries.find(from.key());
        // The same rule as setBackfillInMemory: the earlier start wins and 0 counts as none.
        if (summary != summaries.end() && (summary->backfilledFromMs == 0 || summary->backfilledFromMs > *from))
            summary->backfilledFromMs = *from;
    }
}

QList<LevelObject> LevelsStore::levelsInMemory(const QStringList& symbols, bool touchedOnly) const
{
    QList<LevelObject> levels;
    // The result follows the order of symbols, and a symbol listed twice gives its levels twice.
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
        // The list is gathered now but delivered through the receiver's event loop, so done does
        // not run inside this call and does not see later changes. If the receiver is destroyed
        // first, Qt discards the queued call.
        QMetaObject::invokeMethod(
            receiver, [done = std::move(done), levels = levelsInMemory(symbols, touchedOnly)] { done(levels); },
            Qt::QueuedConnection);
        return;
    }
    // Read after the writes posted before this call, on the writer that makes them.
    runOnPool(
        writer_, receiver,
        [path = liveJournalDbPath(), symbols, touchedOnly] {
            // Runs on the writer's thread with a connection of its own, since a Qt SQL connection
            // belongs to the thread that opened it. The path and symbols were copied into the task
            // beforehand.
            return readLevelsOnOwnConnection(path, symbols, touchedOnly);
        },
        std::move(done));
}

QList<LevelObject> LevelsStore::readLevels(const QString& path, const QStringList& symbols)
{
    // Runs on the calling thread and blocks it. It reads the file at `path` as it stands, neither
    // waiting for queued writes nor laying them over the result.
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


void LevelsStore::clearAll()
{
    // The queued writes must finish first, so that the tables cleared below are no longer needed
    // by a write still running. This blocks the caller.
    waitForWrites();
    // What was on its way lands in the store emptied here, never in the next test's.
    ++generation_;
    memLevels_.clear();
    memTouches_.clear();
    memBackfilledFrom_.clear();
    levelWritesInFlight_.clear();
    levelsOnTheirWay_.clear();
    touchesOnTheirWay_.clear();
    backfillsOnTheirWay_.clear();
    removedTouches_.clear();
    removedBackfills_.clear();
    unsettledLevels_.clear();
    copyReadPending_ = false;
    // nextLevelId_ is not reset with it, so level ids keep rising across a clear.
    nextMemId_ = 1;
    suppressLevelsChanged_ = false;
    // Without a usable file the memory lists were all there was to empty.
    if (!dbBacked_ || !createLevelsSchema().isValid())
        return;
    // On the writer, as every other write: the GUI connection only reads.
    writer_.start([path = liveJournalDbPath()] {
        writeOnOwnConnection(path, 0, [](QSqlDatabase& db) {
            QSqlQuery query(db);
            // Touches go before the levels they refer to, and a failure there stops the second
            // statement, so the levels stay in place.
            return query.exec(QStringLiteral("DELETE FROM level_touches"))
                && query.exec(QStringLiteral("DELETE FROM levels"));
        });
    });
    // Waits for the two deletes, so a read from the file after this call does not find the old
    // rows.
    waitForWrites();
}


} // namespace veltrane
