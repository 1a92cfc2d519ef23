/*
 * Changes price levels, their touches and their backfill starts in one of three modes, chosen by
 * dbBacked_ and mirrored_. Without a database the memory lists are the store. In mirrored mode an
 * edit or a live touch changes the memory copy first, the file follows on writer_, and a landing
 * handler confirms the copy or puts it right. Otherwise the file is the store, and changes in
 * flight sit in the OnTheirWay maps until they land. Handlers that compare generation_ drop
 * results from an earlier generation, and dbWrites_ lets a reread of the copy notice that it is
 * out of date.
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

// Returns the level's id, or -1 when the level is refused or the database handle is gone. In both
// database modes the id comes back before the row is on disk, so a positive result means accepted,
// not stored.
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
    if (!createLevelsSchema().isValid()) {
        logFormat(LogLevel::Warn, "Levels store: upsert — DB-backed store lost its handle mid-session; failing (no "
                                  "mem fallback so ids never collide with disk)");
        return -1;
    }
    return upsertOnItsWay(std::move(level), now);
}

// SQLite records the highest id an AUTOINCREMENT table has given in sqlite_sequence, so the second
// query also covers rows deleted since. The counter can rise here but not fall, which protects ids
// of writes still in flight. With nextLevelId_ at 5, a highest row of 7 and a sequence of 9, it
// becomes 8 and then 10; at 12 it stays 12. An empty table gives a null maximum, read as 0.
void LevelsStore::learnHighestLevelId()
{
    // Past every id the file gave, deleted ones too, and every id handed out and not yet landed.
    QSqlDatabase db = readConnection();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT MAX(id) FROM levels")) && query.next())
        nextLevelId_ = std::max(nextLevelId_, int64_t(query.value(0).toLongLong()) + 1);
    if (query.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'levels'")) && query.next())
        nextLevelId_ = std::max(nextLevelId_, int64_t(query.value(0).toLongLong()) + 1);
}

// The full row is passed on twice: once as the in-flight entry and once captured by value in the
// task, so the task does not depend on this object's maps.
int64_t LevelsStore::upsertOnItsWay(LevelObject level, int64_t now)
{
    if (level.id > 0) {
        // An update keeps the creation time already stored, whatever the caller passed. A level
        // with an id the store does not know keeps its own time if that is 1 or more.
        const LevelObject kept = byId(level.id);
        if (kept.id == level.id)
            level.created_ms = kept.created_ms;
        else if (level.created_ms < 1)
            level.created_ms = now;
        // An id from outside pushes the counter on: id 20 with nextLevelId_ at 8 moves it to 21.
        nextLevelId_ = std::max(nextLevelId_, level.id + 1);
    } else {
        // Given here so the caller knows it at once.
        learnHighestLevelId();
        level.id = nextLevelId_++;
        level.created_ms = now;
    }
    level.updated_ms = now;
    writeLevelOnItsWay(level.id, level.symbol, !suppressLevelsChanged_, level,
                       [level](QSqlDatabase& db) { return storeLevelRow(db, level); });
    return level.id;
}

// Registers the write before posting it, so that its landing finds a count to lower. row is the
// level as it will be once written, and an empty one stands for a delete in flight. A second write
// of the same level replaces the entry and raises the count to 2, and the entry then stays until
// both have landed.
void LevelsStore::writeLevelOnItsWay(int64_t id, const QString& symbol, bool tell, std::optional<LevelObject> row,
                                     std::function<bool(QSqlDatabase&)> write)
{
    ++dbWrites_;
    ++levelWritesInFlight_[id];
    levelsOnTheirWay_.insert(id, std::move(row));
    runOnPool(
        writer_, this,
        [path = liveJournalDbPath(), write = std::move(write)] { return writeOnOwnConnection(path, 0, write); },
        [this, generation = generation_, id, symbol, tell](const LevelOnDisk& disk) {
            // Without this check a result from an earlier generation could lower the count of a
            // newer write with the same id and drop its entry too soon.
            if (generation == generation_)
                levelLandedOnItsWay(id, symbol, tell, disk.written);
        });
}

// The entry goes with the last landing. Dropping it after the first of two writes would bring back
// the file's older row while the newer one is still queued.
void LevelsStore::levelLandedOnItsWay(int64_t id, const QString& symbol, bool tell, bool written)
{
    const auto inFlight = levelWritesInFlight_.find(id);
    if (inFlight == levelWritesInFlight_.end() || --*inFlight <= 0) {
        if (inFlight != levelWritesInFlight_.end())
            levelWritesInFlight_.erase(inFlight);
        // The file answers for the level again.
        levelsOnTheirWay_.remove(id);
    }
    if (!written)
        logFormat(LogLevel::Warn, "Levels store: a write of level {} was not stored — the journal holds what it held",
                  id);
    // A failed write is announced even when tell is false, because the value shown while it was in
    // flight may be gone again.
    if (tell || !written)
        emit levelsChanged(symbol);
}

// Runs for stored and refused rows alike, since both leave the in-flight list. Time and kind
// together identify a touch, so two touches in the same millisecond with different kinds are
// separate rows.
void LevelsStore::touchesLandedOnItsWay(int64_t levelId, const QList<LevelTouchRow>& rows)
{
    const auto kept = touchesOnTheirWay_.find(levelId);
    if (kept == touchesOnTheirWay_.end())
        return;
    kept->removeIf([&rows](const LevelTouchRow& row) {
        return std::any_of(rows.cbegin(), rows.cend(), [&row](const LevelTouchRow& landed) {
            return landed.tsMs == row.tsMs && landed.kind == row.kind;
        });
    });
    if (kept->isEmpty())
        touchesOnTheirWay_.erase(kept);
}

// Expects rows already filtered by newTouchesOnItsWay. They join the in-flight list before the
// task is posted, so a repeat that arrives before the landing is recognised as known.
void LevelsStore::writeTouchesOnItsWay(int64_t levelId, const QString& symbol, const QList<LevelTouchRow>& rows)
{
    ++dbWrites_;
    touchesOnTheirWay_[levelId].append(rows);
    runOnPool(
        writer_, this,
        [path = liveJournalDbPath(), levelId, symbol, rows] {
            return storeBackfillOnOwnConnection(path, levelId, symbol, rows, 0);
        },
        [this, generation = generation_, levelId, symbol, rows](std::optional<int32_t> added) {
            if (generation != generation_)
                return;
            touchesLandedOnItsWay(levelId, rows);
            // An empty result means the store failed, while 0 means it worked and added nothing.
            // The failure is signalled below as well, because rows that counted as known while in
            // flight have just been dropped.
            if (!added)
                logFormat(LogLevel::Warn, "Levels store: {} touches of level {} were not stored", rows.size(), levelId);
            if (added.value_or(0) > 0 || !added)
                emit touchesChanged(symbol);
        });
}

// Filters against three sources: rows in flight, rows on disk and rows already picked from this
// batch. With (1000, 1) on disk and a batch of (1000, 1), (2000, 1), (2000, 1), the result is a
// single (2000, 1).
QList<LevelTouchRow> LevelsStore::newTouchesOnItsWay(int64_t levelId, const QList<LevelTouchRow>& rows)
{
    QList<LevelTouchRow> known = touchesOnTheirWay_.value(levelId);
    QSqlDatabase db = readConnection();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT ts_ms, kind FROM level_touches WHERE level_id = ?"));
    query.addBindValue(qint64(levelId));
    if (query.exec()) {
        while (query.next()) {
            LevelTouchRow stored;
            stored.tsMs = query.value(0).toLongLong();
            stored.kind = query.value(1).toInt();
            known.append(stored);
        }
    }
    QList<LevelTouchRow> fresh;
    for (const LevelTouchRow& row : rows) {
        const auto same = [&row](const LevelTouchRow& kept) { return kept.tsMs == row.tsMs && kept.kind == row.kind; };
        if (std::none_of(known.cbegin(), known.cend(), same) && std::none_of(fresh.cbegin(), fresh.cend(), same))
            fresh.append(row);
    }
    return fresh;
}

// A known id replaces the kept level but retains its creation time. An unknown id of 1 or more is
// added under that same number, so id 9 with nextMemId_ at 4 moves the counter to 10.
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

// Returns false for an unknown id. In both database modes true means that the delete has been
// posted, not that the rows are gone from disk.
bool LevelsStore::remove(int64_t id)
{
    if (!dbBacked_) {
        const auto found = std::find_if(memLevels_.cbegin(), memLevels_.cend(),
                                        [id](const LevelObject& level) { return level.id == id; });
        if (found == memLevels_.cend())
            return false;
        // Copied before the removal, because found does not survive the erase.
        const QString symbol = found->symbol;
        removeFromMemory(id);
        notifyLevelsChanged(symbol);
        return true;
    }
    if (mirrored_)
        return removeBehind(id);
    if (!createLevelsSchema().isValid()) {
        logFormat(LogLevel::Warn, "Levels store: remove — DB-backed store lost its handle mid-session; failing");
        return false;
    }
    const LevelObject kept = byId(id);
    // A missing level shows by an answer whose id differs from the one asked for. Ids below 1 are
    // refused separately, so an empty level whose id happens to match is not taken for a stored
    // one.
    if (id < 1 || kept.id != id)
        return false;
    // Touches and backfill starts in flight leave the maps with their level; the tasks that carry
    // them were posted ahead of the delete.
    touchesOnTheirWay_.remove(id);
    backfillsOnTheirWay_.remove(id);
    writeLevelOnItsWay(id, kept.symbol, !suppressLevelsChanged_, std::nullopt,
                       [id](QSqlDatabase& db) { return deleteLevelRows(db, id); });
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

// The last argument picks the field, muted for true and alert_armed for false, and value is what
// goes into it. A flag change is announced even while suppressLevelsChanged_ is set: the signal is
// emitted directly here, and both database paths pass true for tell.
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
    if (!createLevelsSchema().isValid()) {
        if (muted)
            logFormat(LogLevel::Warn, "Levels store: setMuted — DB-backed store lost its handle mid-session; failing");
        else
            logFormat(LogLevel::Warn, "Levels store: setArmed — DB-backed store lost its handle mid-session; failing");
        return false;
    }
    LevelObject changed = byId(id);
    if (id < 1 || changed.id != id)
        return false;
    (muted ? changed.muted : changed.alert_armed) = value;
    changed.updated_ms = now;
    // The in-flight entry holds the whole level, but the task is given just the flag and the time,
    // so the other fields are not sent to the file again.
    writeLevelOnItsWay(id, changed.symbol, true, changed, [id, value, muted, now](QSqlDatabase& db) {
        return storeLevelFlag(db, id, value, muted, now);
    });
    return true;
}

// The change shows in the copy at once, and previous travels with the write so that levelWritten
// can put the copy back. For a new level previous is empty, so a refused write removes it from the
// copy when the file cannot be read.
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
    // Comes after the touches and the backfill start are set aside, since they have to be read
    // while the copy still holds them.
    removeFromMemory(id);
    writeLevelBehind(id, kept.symbol, !suppressLevelsChanged_, kept,
                     [id](QSqlDatabase& db) { return deleteLevelRows(db, id); });
    return true;
}

// previous stays untouched as the state to return to; changed differs from it in the one flag and
// the update time.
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

// Unlike writeLevelOnItsWay, this passes the id along and uses the row that comes back, because
// the copy has to be matched with the file. Callers have already changed the copy when they get
// here.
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

// Decides what the copy holds once a write has landed. written says whether this write was stored,
// known whether the file's state could be read afterwards, and onDisk is that state, empty when
// the row is not there.
void LevelsStore::levelWritten(int64_t id, const QString& symbol, bool tell, const std::optional<LevelObject>& previous,
                               bool written, bool known, const std::optional<LevelObject>& onDisk)
{
    const auto inFlight = levelWritesInFlight_.find(id);
    // Take two writes of level 7. The first landing lowers the count from 2 to 1, so the copy,
    // which already shows the second change, is left alone. The second lowers it to 0 and settles
    // the copy.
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
    // True when an earlier write of the level failed while another was on its way. That failure
    // was not signalled then, so the last landing signals it even if tell is false.
    const bool unsettled = unsettledLevels_.remove(id);
    if (written) {
        if (known) {
            settleLevel(id, onDisk);
        } else {
            // The write is stored, so the copy stands as it is and nothing set aside for a refused
            // delete is needed any more.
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

// Makes the copy agree with row, where an empty row means that the level is not there. Touches and
// the backfill start come back when the level was absent, as after a refused delete; otherwise the
// copy's own lists are current and must not be overwritten.
void LevelsStore::settleLevel(int64_t id, const std::optional<LevelObject>& row)
{
    if (!row) {
        removeFromMemory(id);
    } else {
        // Asked before placeInMemory, because afterwards byId would find the level in either case.
        const bool back = byId(id).id != id;
        placeInMemory(*row);
        if (back) {
            if (const auto touches = removedTouches_.constFind(id); touches != removedTouches_.cend())
                memTouches_.insert(id, *touches);
            if (const auto from = removedBackfills_.constFind(id); from != removedBackfills_.cend())
                memBackfilledFrom_.insert(id, *from);
        }
    }
    // Dropped whether or not they were used, so that a later removal cannot bring back an older
    // set.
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

// Runs after the rows are on disk and compares two counts. If the copy lacked 3 of 5 rows, a
// stored count of 3 means both sides agree, while 2 means that the file took fewer than the copy
// did.
void LevelsStore::mirrorTouches(int64_t levelId, const QList<LevelTouchRow>& rows, int32_t addedOnDisk)
{
    int32_t added = 0;
    for (const LevelTouchRow& row : rows)
        added += recordTouchInMemory(levelId, row) ? 1 : 0;
    if (added == addedOnDisk)
        return;
    // A row refused on its own: the copy no longer matches the file.
    logFormat(LogLevel::Warn, "Levels store: {} touches stored of {} expected — reading the journal's levels again",
              addedOnDisk, added);
    readCopyAgain();
}

// inCopy is what recordTouchesBulk put into the copy before writing, so its size is the number the
// file should have added. An empty added means that the store failed as a whole; a smaller number
// means that some rows were not taken.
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
    // A level removed in the meantime explains a lower count, so no reread is needed then.
    if (*added != int32_t(inCopy.size()) && byId(levelId).id == levelId) {
        logFormat(LogLevel::Warn, "Levels store: {} touches stored of {} expected — reading the journal's levels again",
                  *added, inCopy.size());
        readCopyAgain();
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
    // An empty added means the store failed and leads to a reread. A count of 0 for a level that
    // has since been removed is expected and ends here.
    if (added && byId(levelId).id != levelId)
        return;
    // Refused while its level stands: the copy no longer matches the file.
    logFormat(LogLevel::Warn, "Levels store: a live touch was not stored — reading the journal's levels again");
    readCopyAgain();
}

void LevelsStore::readCopyAgain()
{
    // The copy keeps answering and every write stays on the writer: the file, read whole
    // after the writes posted so far, becomes the copy once nothing was written meanwhile.
    if (std::exchange(copyReadPending_, true))
        return;
    runOnPool(
        writer_, this, [path = liveJournalDbPath()] { return readLevelsSnapshotOnOwnConnection(path); },
        [this, generation = generation_, writes = dbWrites_](std::optional<LevelsSnapshot> snapshot) {
            // Cleared ahead of the returns below, or one dropped result would block later rereads.
            // The retry needs it cleared too, as readCopyAgain returns at once while it is set.
            copyReadPending_ = false;
            if (generation != generation_)
                return;
            if (!snapshot) {
                logFormat(LogLevel::Warn, "Levels store: the journal's levels could not be read again — the copy "
                                          "answers as it stands");
                return;
            }
            // The count was captured when the read was posted. Posted at 40 and back at 41, the
            // snapshot may lack a write that the copy already shows, so it is discarded and the
            // file is read anew.
            if (dbWrites_ != writes) {
                readCopyAgain();
                return;
            }
            replaceCopy(std::move(*snapshot));
        });
}

// Symbols are gathered from the old and the new levels, so a symbol whose last level has vanished
// is told as well. Signals go out after levels, touches and backfill starts are all replaced, so
// listeners do not meet new levels beside old touches.
void LevelsStore::replaceCopy(LevelsSnapshot snapshot)
{
    QStringList symbols;
    const auto collect = [&symbols](const QList<LevelObject>& levels) {
        for (const LevelObject& level : levels) {
            if (!symbols.contains(level.symbol))
                symbols.append(level.symbol);
        }
    };
    collect(memLevels_);
    collect(snapshot.levels);
    memLevels_ = std::move(snapshot.levels);
    memTouches_ = std::move(snapshot.touches);
    memBackfilledFrom_ = std::move(snapshot.backfilledFrom);
    nextLevelId_ = std::max(nextLevelId_, snapshot.highestId + 1);
    for (const QString& symbol : std::as_const(symbols)) {
        notifyLevelsChanged(symbol);
        emit touchesChanged(symbol);
    }
}

// Blocks until the tasks on the pool have ended. Their results may still wait in the event queue,
// as the touchStored calls queued by recordTouch do, so the copy can still be corrected after this
// returns.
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
        // The task runs on a pool thread, so its answer goes back through a queued call and the
        // copy is not touched from there.
        writer_.start([this, path = liveJournalDbPath(), levelId, symbol, row] {
            const std::optional<int32_t> added = storeTouchOnOwnConnection(path, levelId, symbol, row);
            QMetaObject::invokeMethod(
                this, [this, levelId, symbol, added] { touchStored(levelId, symbol, added); }, Qt::QueuedConnection);
        });
        return true;
    }
    if (!createLevelsSchema().isValid()) {
        logFormat(LogLevel::Warn, "Levels store: recordTouch — DB-backed store lost its handle mid-session; failing");
        return false;
    }
    const QList<LevelTouchRow> fresh = newTouchesOnItsWay(levelId, {row});
    if (fresh.isEmpty())
        return false;
    writeTouchesOnItsWay(levelId, symbol, fresh);
    return true;
}

// Returns how many rows were new, with repeats inside the batch counted once. In the database
// modes this is the number posted, not the number the file has confirmed.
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
    if (!createLevelsSchema().isValid()) {
        logFormat(LogLevel::Warn,
                  "Levels store: recordTouchesBulk — DB-backed store lost its handle mid-session; failing");
        return 0;
    }
    const QList<LevelTouchRow> fresh = newTouchesOnItsWay(levelId, rows);
    if (!fresh.isEmpty())
        writeTouchesOnItsWay(levelId, symbol, fresh);
    return int32_t(fresh.size());
}


bool LevelsStore::setBackfilledFrom(int64_t levelId, int64_t fromMs)
{
    if (!dbBacked_) {
        setBackfillInMemory(levelId, fromMs);
        return true;
    }
    if (mirrored_) {
        // Read before the change, for two uses: if the value is the same afterwards there is
        // nothing to write, and if the write fails it is put back. 0 stands for no entry, so it is
        // restored by removing the key.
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
    if (!createLevelsSchema().isValid()) {
        logFormat(LogLevel::Warn,
                  "Levels store: setBackfilledFrom — DB-backed store lost its handle mid-session; failing");
        return false;
    }
    ++dbWrites_;
    // The earliest start in flight wins: with 5000 pending, 3000 replaces it and 8000 does not.
    const auto kept = backfillsOnTheirWay_.constFind(levelId);
    if (kept == backfillsOnTheirWay_.cend() || *kept > fromMs)
        backfillsOnTheirWay_.insert(levelId, fromMs);
    runOnPool(
        writer_, this,
        [path = liveJournalDbPath(), levelId, fromMs] {
            return writeOnOwnConnection(path, 0, [levelId, fromMs](QSqlDatabase& db) {
                return stampBackfilledFrom(db, levelId, fromMs);
            });
        },
        [this, generation = generation_, levelId, fromMs](const LevelOnDisk&) {
            // Cleared by the write that carried the value now held. If 5000 and then 3000 are in
            // flight, the landing of 5000 leaves 3000 in place. A failed write clears its value
            // too.
            if (generation == generation_ && backfillsOnTheirWay_.value(levelId, 0) == fromMs)
                backfillsOnTheirWay_.remove(levelId);
        });
    return true;
}

// Stores touches together with a backfill start and reports the number added through done.
// receiver must live in the application's main thread. A failed store reaches done as 0, just like
// one that found nothing new.
void LevelsStore::storeBackfillAsync(QObject* receiver, int64_t levelId, const QString& symbol,
                                     const QList<LevelTouchRow>& rows, int64_t fromMs,
                                     std::function<void(int32_t)> done)
{
    Q_ASSERT(receiver && receiver->thread() == QCoreApplication::instance()->thread());
    if (!dbBacked_) {
        const int32_t added = recordTouchesBulk(levelId, symbol, rows);
        setBackfilledFrom(levelId, fromMs);
        // Queued rather than called directly, so that done does not run inside the caller's own
        // call.
        QMetaObject::invokeMethod(receiver, [done = std::move(done), added] { done(added); }, Qt::QueuedConnection);
        return;
    }
    ++dbWrites_;
    auto work = [path = liveJournalDbPath(), levelId, symbol, rows, fromMs] {
        return storeBackfillOnOwnConnection(path, levelId, symbol, rows, fromMs);
    };
    auto deliver = [this, levelId, symbol, rows, fromMs, done = std::move(done)](std::optional<int32_t> added) {
        // Here the file goes first and the copy follows, the reverse of recordTouchesBulk, so a
        // failed store leaves nothing to take back.
        if (added && mirrored_) {
            mirrorTouches(levelId, rows, *added);
            setBackfillInMemory(levelId, fromMs);
        }
        if (added.value_or(0) > 0)
            emit touchesChanged(symbol);
        done(added.value_or(0));
    };
    // After the writes of the level it was given.
    runOnPool(writer_, receiver, std::move(work), std::move(deliver));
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
            // Looked up afresh for each entry, after the earlier ones were added, so a level
            // listed twice in the batch is added once and counted once as already there.
            if (holdsPlainLevelAt(forSymbol(level.symbol), level)) {
                ++added.alreadyThere;
                continue;
            }
            level.id = upsertInMemory(level, levelsNowMs());
            // Read back because upsertInMemory worked on its own copy, and the caller should get
            // the times set there.
            added.levels.append(byId(level.id));
        }
        QMetaObject::invokeMethod(receiver, [done = std::move(done), added] { done(added); }, Qt::QueuedConnection);
        return;
    }
    ++dbWrites_;
    // Each takes its id from the store, as a level drawn meanwhile does, and is written
    // after what the store wrote before.
    if (!mirrored_ && !levels.isEmpty())
        learnHighestLevelId();
    // A batch of three with nextLevelId_ at 10 takes 10, 11 and 12 and leaves 13. Numbers of
    // entries missing from the result are not given back.
    for (LevelObject& level : levels)
        level.id = nextLevelId_++;
    auto work = [path = liveJournalDbPath(), levels = std::move(levels), now = levelsNowMs()] {
        return addPlainLevelsOnOwnConnection(path, levels, now);
    };
    auto deliver = [this, done = std::move(done)](const std::optional<PlainLevelsAdded>& added) {
        if (added) {
            QStringList symbols;
            // Levels enter the copy first, then each symbol is announced once, then done runs, so
            // listeners and the caller find them in place. done gets the empty optional unchanged
            // when the work failed, which keeps failure apart from nothing added.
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
    runOnPool(writer_, receiver, std::move(work), std::move(deliver));
}


} // namespace veltrane
