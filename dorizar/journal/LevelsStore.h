// The store of chart levels (lines, zones, notes and the other drawings) and of their
// recorded touches, per symbol, in the `levels` and `level_touches` tables of journal.db.
// When the journal database cannot be used at the first call the store keeps everything
// in memory for the rest of the session; the mode never changes afterwards. Given both
// tables read whole at start, it answers every read of levels and touches from memory and
// keeps that copy in step with each write. While the copy answers, every write changes it
// at once and is written behind, in the order made, on the store's one writer over a
// connection of its own: the journal's GUI connection only reads. Without a copy (the read
// at start failed, or none was given) reads come from that connection and the writes go to
// the same writer; until each lands, the reads see it through the writes on their way. A
// write the file refuses puts the copy back as the file holds it; a copy found out of step
// with the file (touches the file took otherwise than the copy) is read again whole on the
// writer, answering meanwhile. Failures are return values and "Levels store: "
// warnings, never exceptions. GUI thread only; only touchedLevelsAsync, levelsAsync,
// storeBackfillAsync, addPlainLevelsAsync, the writes behind and the static readers use
// another thread, over a connection of their own.
#pragma once

#include "journal/LevelObject.h"
#include "journal/LevelScoreRow.h"
#include "journal/LevelTouchRow.h"
#include "journal/LevelTouchSummary.h"
#include "services/PoolTask.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <optional>

class QSqlQuery;

namespace veltrane {

// The journal connection with both levels tables and their columns brought up to date;
// an invalid handle when the database cannot be used. Cheap after the first full pass.
QSqlDatabase createLevelsSchema();

// A row selected with the store's fixed column list, read by position.
LevelObject levelFromQuery(const QSqlQuery& query);

// Both levels tables as the store keeps them in memory.
struct LevelsSnapshot {
    QList<LevelObject> levels;                    // oldest first, ties by id
    QHash<int64_t, QList<LevelTouchRow>> touches; // per level, in the order recorded
    QHash<int64_t, int64_t> backfilledFrom;       // the levels backfilled, by id
    int64_t highestId = 0;                        // the highest id the table ever gave
};
// Brings both tables up to date over `db` and reads them whole; nothing when either step
// fails. Any thread, on a connection opened there.
std::optional<LevelsSnapshot> readLevelsSnapshot(QSqlDatabase& db);

// What addPlainLevelsAsync stored: the new levels with their ids, and how many it left
// out because their symbol held a plain level at that price already.
struct PlainLevelsAdded {
    QList<LevelObject> levels;
    int32_t alreadyThere = 0;
};

class LevelsStore : public QObject {
    Q_OBJECT
public:
    static LevelsStore& instance();

    // True when the store runs on the journal database.
    bool isDbBacked() const { return dbBacked_; }
    // From now on reads of levels and touches come from this copy, kept in step by every
    // write, so drawing a chart's levels runs no query. Refused (false) by a store that
    // runs in memory only or has written anything the snapshot may lack.
    bool adoptSnapshot(LevelsSnapshot snapshot);
    // Whether reads of levels and touches are answered from memory.
    bool readsFromMemory() const { return !dbBacked_ || mirrored_; }

    // The levels of a symbol (exact text), oldest first, ties by id; empty on failure too.
    QList<LevelObject> forSymbol(const QString& symbol) const;
    // One level; the default record (id 0) when there is none.
    LevelObject byId(int64_t id) const;
    // Id 0 or less inserts under a new id; a known id is updated (its creation time
    // kept); an unknown id above 0 is inserted under that id, so a deleted level can come
    // back. The stored id, -1 when refused (blank symbol, non-finite price) or failed.
    // On the journal a new level's id is given at once, above every id used, and
    // levelsChanged follows once the row is on disk.
    int64_t upsert(LevelObject level);
    // Deletes the level and its touches; false for an unknown id.
    bool remove(int64_t id);
    // False for an unknown id; levelsChanged follows, from the copy once on disk.
    bool setMuted(int64_t id, bool muted);
    bool setArmed(int64_t id, bool armed);

    // A touch of one kind at one time is stored once per level: true when a row was added.
    // While the copy answers, the row is written behind on the store's writer and
    // touchesChanged follows once it is on disk.
    bool recordTouch(int64_t levelId, const QString& symbol, const LevelTouchRow& row);
    // The rows added, in one transaction; one touchesChanged when any was. While the copy
    // answers, the rows it lacked, written behind and told once on disk.
    int32_t recordTouchesBulk(int64_t levelId, const QString& symbol, const QList<LevelTouchRow>& rows);
    // The level's latest touches, newest first (equal times: the later recorded first).
    QList<LevelTouchRow> touchesFor(int64_t levelId, int32_t limit) const;
    // One entry per level of the symbol, touched or not.
    QHash<int64_t, LevelTouchSummary> summariesForSymbol(const QString& symbol) const;
    // The levels of `symbols` (exact texts, in the order given, empty ones skipped) with at
    // least one touch recorded under that symbol, each symbol's oldest first as forSymbol
    // gives them. Read on a pool thread over a connection of its own, so the GUI thread
    // waits on no query; `done` runs later on the GUI thread while `receiver` lives. In
    // memory the answer is made at once and still handed over later.
    void touchedLevelsAsync(QObject* receiver, const QStringList& symbols,
                            std::function<void(const QList<LevelObject>&)> done) const;
    // Every level of `symbols` as forSymbol gives each (exact texts, in the order given,
    // empty ones skipped), read and handed over as touchedLevelsAsync does.
    void levelsAsync(QObject* receiver, const QStringList& symbols,
                     std::function<void(const QList<LevelObject>&)> done) const;
    // The backfill start only moves earlier (a stored 0 means never backfilled); written
    // behind while the copy answers.
    bool setBackfilledFrom(int64_t levelId, int64_t fromMs);
    // A backfill's rows with its start, written in one transaction on a pool thread over a
    // connection of its own; `done` gets the rows added later on the GUI thread, after
    // touchesChanged, while `receiver` lives. In memory it is written at once, told later.
    void storeBackfillAsync(QObject* receiver, int64_t levelId, const QString& symbol, const QList<LevelTouchRow>& rows,
                            int64_t fromMs, std::function<void(int32_t)> done);

    // Plain levels added on a pool thread over a connection of its own, in one transaction,
    // each only where its symbol holds no plain level at its price when it is written (one
    // drawn meanwhile counts); nothing already stored is changed. `done` gets what was
    // stored later on the GUI thread, after levelsChanged, while `receiver` lives; nothing
    // when the write failed. In memory it is stored at once, told later.
    void addPlainLevelsAsync(QObject* receiver, QList<LevelObject> levels,
                             std::function<void(const std::optional<PlainLevelsAdded>&)> done);

    // The scorecard: every level joined with each of its touches, filtered by symbol
    // (empty: all) and kind (negative: all), graded by kind, by symbol, by reaction size
    // and by the level's age at the touch. Read-only.
    QList<LevelScoreJoinRow> scorecardRows(const QString& symbol, int32_t kind) const;
    // scorecardRows of every symbol and kind, read from the database at `path` over a
    // connection of its own: for a pool thread.
    static QList<LevelScoreJoinRow> readScorecardRows(const QString& path);
    // The levels of `symbols` as levelsAsync reads them, on the calling thread: for a pool thread.
    static QList<LevelObject> readLevels(const QString& path, const QStringList& symbols);
    // Runs `read` on a worker after every write the store posted before, then `done` on the
    // GUI thread while `receiver` lives: a reader of the file sees what the store was told.
    template <typename Read, typename Done>
    void readAfterWrites(QObject* receiver, Read read, Done done) const
    {
        runOnPool(writer_, receiver, std::move(read), std::move(done));
    }
    // One row per drawing kind over all symbols, ascending kind.
    QList<LevelScoreRow> scorecardByKind() const;
    // One row per symbol, most touches first, equal totals by symbol.
    QList<LevelScoreRow> scorecardBySymbol() const;
    ReactionDistribution reactionDistribution(const QString& symbol, int32_t kind) const;
    // Always the four bands "<1d", "1-7d", "7-30d", ">30d", in that order.
    QList<LevelDecayBand> decayAnalysis(const QString& symbol, int32_t kind) const;
    // The kind with the best respect rate over at least `minDecisions` decisions; kind -1 for none.
    LevelArchetypePick bestArchetype(const QString& symbol, int32_t minDecisions) const;

    // While set, upsert and remove emit no levelsChanged; batch writers emit once themselves.
    bool signalsSuppressed() const { return suppressLevelsChanged_; }
    void setSignalsSuppressed(bool suppressed) { suppressLevelsChanged_ = suppressed; }

    // Forgets every level and touch, waiting for the writer (tests share the one instance).
    void clearAll();
    // Reads made on the journal's own connection (the GUI thread's), so a test can tell
    // which work ran there.
    int64_t connectionReads() const { return connectionReads_; }
    // Writes made on that connection (levels, flags, touches, backfills): none, every one
    // goes to the writer.
    int64_t connectionWrites() const { return connectionWrites_; }

signals:
    void levelsChanged(const QString& symbol);
    void touchesChanged(const QString& symbol);

private:
    LevelsStore();
    void notifyLevelsChanged(const QString& symbol);
    // The journal's connection for a read, counted.
    QSqlDatabase readConnection() const;
    // The levels of `symbols` in order; with `touchedOnly`, those with a touch recorded.
    QList<LevelObject> levelsInMemory(const QStringList& symbols, bool touchedOnly) const;
    void readLevelsAsync(QObject* receiver, const QStringList& symbols, bool touchedOnly,
                         std::function<void(const QList<LevelObject>&)> done) const;

    // The writes of a store without a copy: posted to the writer, seen by the reads until
    // they land.
    int64_t upsertOnItsWay(LevelObject level, int64_t nowMs);
    // The next new level's id is past every id the file holds or held.
    void learnHighestLevelId();
    // Posts `write` of level `id`, whose state until it lands is `row` (none: removed).
    void writeLevelOnItsWay(int64_t id, const QString& symbol, bool tell, std::optional<LevelObject> row,
                            std::function<bool(QSqlDatabase&)> write);
    void levelLandedOnItsWay(int64_t id, const QString& symbol, bool tell, bool written);
    // Of `rows`, those neither the file nor the writes on their way hold, each once.
    QList<LevelTouchRow> newTouchesOnItsWay(int64_t levelId, const QList<LevelTouchRow>& rows);
    void writeTouchesOnItsWay(int64_t levelId, const QString& symbol, const QList<LevelTouchRow>& rows);
    void touchesLandedOnItsWay(int64_t levelId, const QList<LevelTouchRow>& rows);
    // The reads from the file with the writes on their way laid over them.
    void layLevelsOnTheirWay(const QString& symbol, QList<LevelObject>& levels) const;
    void layTouchesOnTheirWay(int64_t levelId, int32_t limit, QList<LevelTouchRow>& rows) const;
    void laySummariesOnTheirWay(const QString& symbol, QHash<int64_t, LevelTouchSummary>& summaries) const;
    void layScorecardOnTheirWay(QSqlDatabase& db, const QString& symbol, int32_t kind,
                                QList<LevelScoreJoinRow>& rows) const;
    int64_t upsertInMemory(LevelObject level, int64_t nowMs);
    // Puts the level in memory under its id, in the order forSymbol gives.
    void placeInMemory(const LevelObject& level);
    void removeFromMemory(int64_t id);
    void setBackfillInMemory(int64_t levelId, int64_t fromMs);
    // Adds the rows the database took to the copy; a count that differs reads the copy again.
    void mirrorTouches(int64_t levelId, const QList<LevelTouchRow>& rows, int32_t addedOnDisk);
    bool setFlag(int64_t id, bool value, bool muted);
    // The writes while the copy answers: the copy is changed already.
    int64_t upsertBehind(LevelObject level, int64_t nowMs);
    bool removeBehind(int64_t id);
    bool setFlagBehind(int64_t id, bool value, bool muted, int64_t nowMs);
    // Runs `write` on the writer in order with every write posted before, then hands the
    // level's row as the file holds it to levelWritten. `previous` is the copy's record
    // before the write (none for a new level), put back when the file cannot tell.
    void writeLevelBehind(int64_t id, const QString& symbol, bool tell, std::optional<LevelObject> previous,
                          std::function<bool(QSqlDatabase&)> write);
    // A level write has landed (`written`) or not; `known` when the file could be read
    // after it, `onDisk` then the level's row there (none when it holds no such level).
    void levelWritten(int64_t id, const QString& symbol, bool tell, const std::optional<LevelObject>& previous,
                      bool written, bool known, const std::optional<LevelObject>& onDisk);
    // The copy's level set to `row` (none: taken out), with what a removal took back.
    void settleLevel(int64_t id, const std::optional<LevelObject>& row);
    // Bulk touches written behind have landed (`added` on disk) or failed (nothing).
    void touchesWritten(int64_t levelId, const QString& symbol, const QList<LevelTouchRow>& inCopy,
                        std::optional<int32_t> added);
    bool recordTouchInMemory(int64_t levelId, const LevelTouchRow& row);
    // A live touch written behind has landed (`added` rows) or failed (nothing).
    void touchStored(int64_t levelId, const QString& symbol, std::optional<int32_t> added);
    void waitForWrites();
    // The copy no longer matches the file: it is read again on the writer, after every
    // write posted, while the copy goes on answering.
    void readCopyAgain();
    void replaceCopy(LevelsSnapshot snapshot);

    QList<LevelObject> memLevels_;
    int64_t nextMemId_ = 1;
    // The id the copy gives the next new level: past every id the file or the copy used.
    int64_t nextLevelId_ = 1;
    // Level writes posted to the writer and not yet landed, by level: the copy is set to
    // the file's row only when the last of them lands.
    QHash<int64_t, int32_t> levelWritesInFlight_;
    // The touches and backfill a removal took from the copy, kept until it lands.
    QHash<int64_t, QList<LevelTouchRow>> removedTouches_;
    QHash<int64_t, int64_t> removedBackfills_;
    // Levels a write refused while a later write of theirs was on its way.
    QSet<int64_t> unsettledLevels_;
    // clearAll's count: what lands after it belongs to the store it emptied.
    uint64_t generation_ = 0;
    bool dbBacked_ = false;
    // The memory copy mirrors the database (adoptSnapshot).
    bool mirrored_ = false;
    // Writes to the database so far: a snapshot read before one of them may lack it.
    int64_t dbWrites_ = 0;
    bool copyReadPending_ = false;
    bool suppressLevelsChanged_ = false;
    mutable int64_t connectionReads_ = 0;
    int64_t connectionWrites_ = 0;
    QHash<int64_t, QList<LevelTouchRow>> memTouches_;
    QHash<int64_t, int64_t> memBackfilledFrom_;
    // Without a copy: the writes posted and not yet landed. A level's state (none: removed),
    // its touches, and its earliest backfill start.
    QHash<int64_t, std::optional<LevelObject>> levelsOnTheirWay_;
    QHash<int64_t, QList<LevelTouchRow>> touchesOnTheirWay_;
    QHash<int64_t, int64_t> backfillsOnTheirWay_;
    // Writes what the store took (levels, touches, backfills), in order, each over a
    // connection of its own; without a copy, the reads on a worker follow them there.
    mutable QThreadPool writer_;
};

} // namespace veltrane
