// The journal database: one SQLite file, journal.db, in the writable application-data
// folder, opened once on first use, migrated forward to the current schema and seeded
// with the default tag taxonomy. Every row operation goes through here. GUI thread only,
// but for connections of their own (separateConnection), each used on the thread that
// made it: there the opening work and the first reads can run ahead of the GUI thread.
#pragma once

#include "journal/JournalRecords.h"
#include "journal/SqliteStatement.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QSet>
#include <QSqlError>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <QSqlQuery>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace veltrane {

// The full path of journal.db.
QString journalDbPath();
// The file the journal opened, else journalDbPath.
QString liveJournalDbPath();

// Text to bind: a null string binds an empty, non-null text.
QVariant sqlTextValue(const QString& text);
// Ids as "3,12"; empty for none.
QString joinIdList(const QList<int32_t>& ids);
// The base-10 integers of a comma list, in order; other parts are skipped.
QList<int32_t> splitIdList(const QString& text);

// The four default groups (ids 1 to 4) and their 21 tags (ids 1 to 21); both lists are
// cleared first.
void defaultTagTaxonomy(QList<JournalTagGroup>& groups, QList<JournalTag>& tags);

// A consistent, compacted copy of a SQLite file at a new path: VACUUM INTO on a read-only
// connection of its own, on any thread, seeing the last committed state. False with a
// reason ("%1 already exists", "the snapshot file was never created" or the driver's text).
bool snapshotDatabaseFile(const QString& database, const QString& target, QString* error = nullptr);

// The log line of a trade delete the journal refused; the row stays and comes back at the next start.
QString tradeDeleteFailure(int64_t tradeId, const QString& reason);
// The log lines of a refused rating and note, and of a refused playbook link.
QString ratingNoteFailure(int64_t tradeId, const QString& reason);
QString playbookLinkFailure(int64_t tradeId, const QString& reason);

// Rows of one of the known journal tables on any connection, optionally under one of the
// known conditions; 0 for any other table or condition, a missing table or a failed query.
int countKnownRows(const QSqlDatabase& db, const QString& table, const QString& condition = QString());

// What the trade store reads when it opens the journal, read ahead on another thread.
// Each part answers the first load of its kind once (nothing: the load reads the file).
struct JournalRows {
    std::optional<QList<JournalTrade>> trades;
    std::optional<QList<JournalTagGroup>> tagGroups;
    std::optional<QList<JournalTag>> tags;
    std::optional<QList<QPair<QString, QString>>> importKeys;
    std::optional<QList<OpenTripRow>> openTrips;
    std::optional<int64_t> nextTradeId;
};

class JournalWriteStatements;

// How one read over the GUI connection went: read, refused, or it met another
// connection's lock and is for a later turn.
enum class JournalRead : uint8_t { Read, Failed, Locked };
// SQLite's busy or locked refusal: the file was held by another connection.
bool isLockedError(const QSqlError& error);

class JournalDb {
public:
    static constexpr int kSchemaVersion = 12;
    static constexpr const char* kConnectionName = "veltrane_journal";
    // A read over instance()'s connection that readOffFrame tries again waits this long at
    // most for another connection's lock: a frame. Any other statement over it, which would
    // be lost, waits as long as the driver's default.
    static constexpr int kReadBusyTimeoutMs = 16;
    static constexpr int kWriteBusyTimeoutMs = 5000;
    // A locked read is tried again this often, a frame apart, before it gives up.
    static constexpr int kLockedReadRetries = 600;
    // How long the reads readOffFrame tried waited for locks since the start, in ms.
    static int64_t readLockWaitMs();

    static JournalDb& instance();
    // A journal of its own under `connectionName`, for one other thread: it opens the same
    // file as instance() (the staged restore, the probe, the migrations and the seeding
    // included) but arms no backups and closes its connection when destroyed.
    static std::unique_ptr<JournalDb> separateConnection(const QString& connectionName);
    ~JournalDb();

    // Every part of JournalRows read over this connection; nothing when it cannot open.
    std::optional<JournalRows> readStoreRows();
    // Opens instance() on `path`, which a separate connection has just opened, probed,
    // migrated and seeded, without doing any of that again; `rows` answer the first loads.
    // False when it was opened or tried already, or the connection failed (a retry is then
    // scheduled as after any failed open).
    bool adoptPrepared(const QString& path, JournalRows rows);

    // True when the database is open. The first call opens, migrates and seeds; later
    // calls answer at once.
    bool open();
    // Tries the open again after a failure that may pass (a locked or busy file), at most
    // once per back-off step (5 s doubling to 5 min) measured on `nowMs`. True when open.
    bool retryOpen(int64_t nowMs);
    // Whether a retry after a failed open is due at `nowMs`.
    bool retryDue(int64_t nowMs) const { return openAttempted_ && !isOpen_ && retryable_ && nowMs >= nextRetryMs_; }
    // What a retry made ready on another thread.
    struct RetriedOpen {
        std::optional<JournalRows> rows;   // nothing when the open failed again
        QSet<QString> storedCloseKeys;     // those of the asked keys whose held close is stored
        std::string lastFailure;           // the failure line the log holds last
    };
    // A retry's disk work, on the calling thread: the folder made, `path` opened, probed,
    // migrated and seeded over a connection of its own, closed before it returns, the
    // store's rows read and which of `closeKeys` are stored. `lastFailure` is the line the
    // log holds last: a failure that repeats it is not logged again.
    static RetriedOpen openForRetry(const QString& path, const QStringList& closeKeys, const std::string& lastFailure);
    // Opens instance() on what openForRetry made ready, without reading the file, the rows
    // answering the first loads; else schedules the next retry after `nowMs`. True when open.
    bool adoptRetried(RetriedOpen retried, int64_t nowMs);
    const std::string& lastFailure() const { return lastFailure_; }
    bool isOpen() const { return isOpen_; }
    // The file the first open attempt used; empty before it.
    const QString& path() const { return path_; }
    bool openAttempted() const { return openAttempted_; }
    // When retryOpen will next try, on the caller's clock; 0 while no retry is pending.
    int64_t nextRetryMs() const { return retryable_ && !isOpen_ ? nextRetryMs_ : 0; }

    // Store transactions on the one connection; `openTransactions` counts them (the
    // archive's `transactionDepth`).
    bool beginTransaction();
    // Commits or rolls back a transaction begun by beginTransaction; the commit's result.
    bool endTransaction(bool commit);
    int32_t openTransactions() const { return openTransactions_; }
    // Runs before every row operation while the database is open: the trade store's writer
    // commits what it holds first, so this connection reads and writes after it.
    void setBeforeUse(std::function<void()> hook) { beforeUse_ = std::move(hook); }

    // -- trades --
    // The new row id, -1 on failure. The trade, its fills and tags land together or not
    // at all. A fill whose (source, import key) is already stored refuses the whole trade
    // and sets `importKeyClash`: those fills are in the journal already.
    int64_t insertTrade(const JournalTrade& trade, bool* importKeyClash = nullptr);
    // False when the database refused the write.
    bool updateRatingNote(int64_t tradeId, int32_t rating, const QString& note);
    // False when the database refused the write or holds no row of that id.
    bool updateContext(int64_t tradeId, const QString& screenshots, const QString& contextJson);
    void updateGamma(int64_t tradeId, int32_t sign, double zeroDtePct, double wallDistPts);
    void updatePlaybookLink(int64_t tradeId, int64_t snapshotId, int32_t nodeId, const QString& label,
                            int32_t colorIndex);
    bool setTradeTags(int64_t tradeId, const QList<int32_t>& tagIds);
    bool deleteTrade(int64_t tradeId);
    // Closed trades in ascending close time, with their fills and tags.
    QList<JournalTrade> loadTrades();
    // (source, import key) of every stored fill with a key.
    QList<QPair<QString, QString>> loadImportKeys();
    // The id the next trade takes: past every stored id and every id the table ever gave.
    int64_t nextTradeId();
    // The highest id insertTrade gave on this connection, 0 before any.
    int64_t highestInsertedTradeId() const { return highestInsertedId_; }

    // -- open trips --
    bool saveOpenTrip(const OpenTripRow& row);
    void deleteOpenTrip(const QString& tripKey);
    // Deletes the checkpoint only while it is the one of the trip opened at `openMs`, so a
    // late close never takes the checkpoint of a newer trip under the same key.
    void deleteOpenTripOpenedAt(const QString& tripKey, int64_t openMs);
    QList<OpenTripRow> loadOpenTrips();

    // -- held closes --
    // Marks a held close as written, inside the transaction of its trade, so a replay of
    // the recovery file that outlived the write skips it. False when the mark failed.
    bool markHeldCloseStored(const QString& closeKey, int64_t tradeId);
    // The marks stay: a recovery file that could not be removed may come back any time.
    bool heldCloseStored(const QString& closeKey);

    // -- tags, groups and days --
    QList<JournalTagGroup> loadTagGroups();
    QList<JournalTag> loadTags();
    int32_t insertTagGroup(const QString& name, bool exclusive);
    int32_t insertTag(const JournalTag& tag);
    void deleteTag(int32_t tagId);
    DayNote loadDayNote(const QDate& date);
    bool saveDayNote(const DayNote& note);

    // The writer's work over this connection, through statements made for it, when no
    // writer takes it; false when the database is closed (`failure` says so) or `write` refused.
    bool runWrite(const std::function<bool(JournalWriteStatements&, QString*)>& write, QString* failure);

    // Runs `read` over this connection now and, while it meets a lock, again on later turns of
    // this thread's event loop, a frame apart, at most kLockedReadRetries times: no attempt
    // waits longer than a frame. `done` gets whether it read (at once when the first attempt
    // did), while `receiver` lives. Asks nothing of the trade store's writer first.
    void readOffFrame(QObject* receiver, std::function<JournalRead(const QSqlDatabase&)> read,
                      std::function<void(bool)> done);
    // Runs `read` over this connection once, waiting a frame at most for another connection's
    // lock (Locked then, logged): for a caller that shows what it has now and reads again
    // later. Asks nothing of the trade store's writer first.
    JournalRead readWithinFrame(const std::function<JournalRead(const QSqlDatabase&)>& read);

    // -- whole database --
    // A self-contained copy of the live database at a new file; false with a reason.
    bool snapshotTo(const QString& target, QString* error = nullptr);
    // Rows of one of the known tables, optionally under one of the known conditions; 0
    // for any other table or condition.
    int countRows(const QString& table, const QString& condition = QString());

    JournalDb(const JournalDb&) = delete;
    JournalDb& operator=(const JournalDb&) = delete;

private:
    explicit JournalDb(QString connectionName, bool primary)
        : connectionName_(std::move(connectionName)), primary_(primary)
    {
    }

    // Opens the connection at the path and, with `probe`, reads it through; false with the error text.
    bool openConnection(const QString& path, QString* error, bool probe = true);
    bool migrate(QSqlDatabase& db);
    // Seeds the default taxonomy once, or completes one an older build left half done;
    // a mark in journal_meta, written in the same transaction, keeps it from coming back.
    void seedDefaultTags(QSqlDatabase& db);
    // Runs after every successful open: migrate, seed, log, arm the backups.
    bool finishOpen(const QString& path);
    // One attempt at the path; a failure schedules the next retry after `nowMs`.
    void attemptOpen(int64_t nowMs);
    void scheduleRetry(int64_t nowMs);
    void closeConnection();
    // Logs a failure line unless it repeats the last one.
    void warnFailure(const std::string& line);

    QSqlDatabase db_;
    QString connectionName_;
    // instance(): logs its opening and arms the backups.
    bool primary_ = true;
    JournalRows prepared_;
    QString path_;
    bool openAttempted_ = false;
    bool isOpen_ = false;
    int32_t openTransactions_ = 0;
    int64_t highestInsertedId_ = 0;
    std::function<void()> beforeUse_;
    bool inBeforeUse_ = false;
    // Whether another attempt may succeed, and when it is due.
    bool retryable_ = false;
    int64_t retryDelayMs_ = 0;
    int64_t nextRetryMs_ = 0;
    std::string lastFailure_;
};

// The trade store writer's statements on a connection of its own, prepared once and
// reused, their values bound straight into SQLite; used on the one thread that opened
// the connection, and destroyed before it closes.
class JournalWriteStatements {
public:
    explicit JournalWriteStatements(const QSqlDatabase& db);
    bool begin();
    bool commit();
    void rollback();
    // The trade under its own id with its fills and tags, all or nothing. False with the log
    // line of the refusal in `failure`; `importKeyClash` when a fill's key is stored already.
    bool insertTrade(const JournalTrade& trade, bool* importKeyClash, QString* failure);
    // The trades under their own ids with their fills and tags, all or nothing, in
    // statements of many rows each. False when any part is refused: none of them is then
    // written, and each is for insertTrade to write alone, which tells them apart.
    bool insertTrades(std::span<const JournalTrade* const> trades);
    // The row with `fillsJson` in place of its own fills' text.
    bool saveOpenTrip(const OpenTripRow& row, const QString& fillsJson, QString* failure);
    void deleteOpenTripOpenedAt(const QString& tripKey, int64_t openMs);
    void deleteOpenTrip(const QString& tripKey);
    // A stored trade's captures and context, and its gamma when given. False with the log
    // line of the refusal in `failure`.
    bool updateContext(int64_t tradeId, const QString& screenshots, const QString& contextJson,
                       const std::optional<EntryGamma>& gamma, QString* failure);
    // A stored trade's tags in place of those it had. False with the log line in `failure`.
    bool setTradeTags(int64_t tradeId, const QList<int32_t>& tagIds, QString* failure);
    // Each trade's tags in place of those it had, all of them or none. False with the log
    // line of the first refusal in `failure`.
    bool setTradeTagsAll(const std::vector<std::pair<int64_t, QList<int32_t>>>& tradeTags, QString* failure);
    // A new tag in the group named `groupName`, the group made when there is none, all or
    // nothing: the tag's id and group id are set in `tag`, `groupMade` when the group is new.
    // False with the log line of the refusal in `failure`.
    bool createTag(JournalTag& tag, const QString& groupName, bool* groupMade, QString* failure);
    // A stored trade with its fills and tags, all or nothing. False with the log line of
    // the refusal in `failure`.
    bool deleteTrade(int64_t tradeId, QString* failure);
    // A stored trade's rating and note, or its playbook link. False with the log line of
    // the refusal in `failure`.
    bool updateRatingNote(int64_t tradeId, int32_t rating, const QString& note, QString* failure);
    bool updatePlaybookLink(int64_t tradeId, int64_t snapshotId, int32_t nodeId, const QString& label,
                            int32_t colorIndex, QString* failure);
    // The day's note as stored (empty fields and the date when there is none), and the
    // day's note in place of what it had. False with the log line in `failure`.
    DayNote loadDayNote(const QDate& date);
    bool saveDayNote(const DayNote& note, QString* failure);
    // A held close with the delete of its trip's checkpoint and its mark, all or nothing.
    // False with the log line in `failure`; `importKeyClash` when a fill's key is stored already.
    bool insertHeldClose(const JournalTrade& trade, const QString& tripKey, const QString& closeKey,
                         bool* importKeyClash, QString* failure);
    // The connection, for the writes of the journal's other tables (the playbooks).
    const QSqlDatabase& connection() const { return db_; }
    // The tag and every trade's link to it, all or nothing. False with the log line in `failure`.
    bool deleteTag(int32_t tagId, QString* failure);
    QString lastCommitError() const { return commitError_; }

private:
    // One insert at each power of two rows up to as many as a statement takes values of
    // `valuesPerRow` each, each prepared when first used.
    class RowsInsert {
    public:
        RowsInsert(sqlite3* connection, QString (*sql)(int rows), int valuesPerRow);
        // The statement of the most rows, a power of two, that `left` rows fill; its row
        // count in `rows`.
        SqliteStatement& statementFor(std::size_t left, std::size_t* rows);

    private:
        sqlite3* connection_;
        QString (*sql_)(int rows);
        std::vector<std::unique_ptr<SqliteStatement>> bySize_; // index: log2 of the rows
    };

    // The trade's fills, entries first; false with the refusal as insertTrade gives it.
    bool insertFills(const JournalTrade& trade, bool* importKeyClash, QString* failure);
    // `count` rows, row i bound by `bindRow(values, i)`, in as few statements as fit.
    template <typename BindRow>
    static bool insertRows(RowsInsert& insert, std::size_t count, BindRow bindRow);
    // The rows of insertTrades, each kind in as few statements as fit.
    bool insertTradeRows(std::span<const JournalTrade* const> trades);
    bool insertFillRows(std::span<const JournalTrade* const> trades);
    bool insertTagRows(std::span<const JournalTrade* const> trades);

    QSqlDatabase db_;
    sqlite3* connection_;
    SqliteStatement begin_;
    SqliteStatement commit_;
    SqliteStatement rollback_;
    SqliteStatement insertTrade_;
    SqliteStatement insertFill_;
    SqliteStatement insertFillPair_;
    SqliteStatement insertTag_;
    SqliteStatement saveOpenTrip_;
    SqliteStatement deleteOpenTrip_;
    SqliteStatement deleteOpenTripKey_;
    SqliteStatement updateContext_;
    SqliteStatement updateGamma_;
    SqliteStatement deleteTags_;
    SqliteStatement deleteFills_;
    SqliteStatement deleteTrade_;
    SqliteStatement updateRatingNote_;
    SqliteStatement updatePlaybookLink_;
    SqliteStatement savepoint_;
    SqliteStatement release_;
    SqliteStatement rollbackTo_;
    SqliteStatement groupSavepoint_;
    SqliteStatement groupRelease_;
    SqliteStatement groupRollbackTo_;
    RowsInsert tradeRows_;
    RowsInsert fillRows_;
    RowsInsert tagRows_;
    // The fills and tags of the trades being written, in the order they are inserted.
    struct FillRow {
        int64_t tradeId;
        const JournalFill* fill;
        bool isExit;
    };
    std::vector<FillRow> fillRowsOf_;
    std::vector<std::pair<int64_t, int32_t>> tagRowsOf_;
    QSqlQuery findTagGroup_;
    QSqlQuery insertTagGroup_;
    QSqlQuery insertNewTag_;
    QString commitError_;
};

} // namespace veltrane
