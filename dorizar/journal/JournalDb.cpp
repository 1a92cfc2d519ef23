/*
 * Opens the journal's SQLite file, brings its schema up to date, seeds the default tags and guards
 * reads against locks. The first open() applies a staged restore and then connects, checks,
 * migrates and seeds; when that fails, a growing delay decides when retryOpen() may try again. The
 * slow part can also run on a separate connection, as openForRetry() does, after which the primary
 * connection takes over the rows through adoptRetried() without checking or migrating again.
 * adoptPrepared() does the same for rows read ahead, but has to come before any open(). These
 * paths share isOpen_, path_ and the retry fields.
 */
#include "journal/JournalDb.h"

#include "journal/JournalBackup.h"
#include "journal/JournalRestore.h"
#include "services/GuiThreadWork.h"
#include "services/Logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace veltrane {

namespace {

constexpr const char* kDriver = "QSQLITE";
constexpr int64_t kFirstRetryDelayMs = 5'000;
constexpr int64_t kMaxRetryDelayMs = 300'000;

// Whether the connection is writing: inside a transaction, or running a statement that writes.
bool connectionWrites(sqlite3* connection)
{
    // Autocommit is off from BEGIN to COMMIT or ROLLBACK, so this catches a transaction even
    // between its statements.
    if (!sqlite3_get_autocommit(connection))
        return true;
    for (sqlite3_stmt* statement = sqlite3_next_stmt(connection, nullptr); statement;
         statement = sqlite3_next_stmt(connection, statement)) {
        // Catches a write outside an explicit transaction: a statement counts as busy once stepped
        // and not yet finished or reset. A running SELECT is read-only and does not count.
        if (sqlite3_stmt_busy(statement) && !sqlite3_stmt_readonly(statement))
            return true;
    }
    return false;
}

// Total milliseconds slept in frame-limited waits, handed out by readLockWaitMs(). It is a lone
// counter that orders no other data, so relaxed access is enough.
std::atomic<int64_t> readLockWaited{0};
// Set while a read that is tried again later runs on the GUI connection.
bool inRetriedRead = false;

// SQLite's own busy wait, in steps that grow, on the GUI connection: a read that is tried
// again later gives up after a frame; anything else keeps the driver's wait, since a write
// or a read that is not tried again would be lost.
int waitForLock(void* connection, int count)
{
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kSteps = int(std::size(kDelays));
    const bool framed = inRetriedRead && !connectionWrites(static_cast<sqlite3*>(connection));
    const int limit = framed ? JournalDb::kReadBusyTimeoutMs : JournalDb::kWriteBusyTimeoutMs;
    // SQLite passes how often it has already called for this lock, so the time slept is rebuilt
    // from the table rather than stored. A count of 3 means 1 + 2 + 5 = 8 ms so far, and the next
    // step is 10 ms.
    int waited = 0;
    for (int i = 0; i < std::min(count, kSteps); ++i)
        waited += kDelays[i];
    // Beyond the table each further call has slept its last step: the twelve entries add up to 328
    // ms, so a count of 14 gives 528 ms.
    if (count > kSteps)
        waited += kDelays[kSteps - 1] * (count - kSteps);
    // The last sleep is cut to what remains. With a limit of 16 ms, say, the sleeps would be 1, 2,
    // 5 and 8 ms; the call after that returns 0, and SQLite gives up and reports the lock.
    // Returning 1 makes it try again.
    const int delay = std::min(kDelays[std::min(count, kSteps - 1)], limit - waited);
    if (delay <= 0)
        return 0;
    if (framed)
        readLockWaited.fetch_add(delay, std::memory_order_relaxed);
    sqlite3_sleep(delay);
    return 1;
}

// How a step reports a failing statement.
enum class StepWarning {
    StatementAndError, // "… v{}: {} — {}" with the statement and the error
    ErrorOnly,         // "… v{}: {}" with the error
};

// One schema version: its statements run in order, and the database's version is raised only after
// the last one. The warning is a pattern filled at run time, so its placeholders must fit `form`:
// two for StatementAndError, one for ErrorOnly. The compiler does not check this.
struct MigrationStep {
    int version;
    StepWarning form;
    const char* warning;
    // An existing column is expected here and not worth a line.
    bool quietDuplicates;
    std::vector<const char*> statements;
};

// The steps must stand in rising version order, since migrate() runs them as listed and raises the
// version after each. Gaps in the numbers are harmless: a database at version 2 starts with step
// 3. A database past a step does not run it again, so a schema change needs a new step at the end;
// an edit to an old one would reach only databases still below it.
const std::vector<MigrationStep>& migrationSteps()
{
    static const std::vector<MigrationStep> steps = {
        {1, StepWarning::StatementAndError, "Journal DB migrate v1: {} — {}", false,
         {"CREATE TABLE IF NOT EXISTS trades ("
          "id INTEGER PRIMARY KEY AUTOINCREMENT, "
          "account TEXT NOT NULL DEFAULT 'PAPER', "
          "symbol TEXT NOT NULL, "
          "direction INTEGER NOT NULL, "
          "qty_max REAL NOT NULL DEFAULT 0, "
          "multiplier REAL NOT NULL DEFAULT 1, "
          "gross_pnl REAL NOT NULL DEFAULT 0, "
          "fees REAL NOT NULL DEFAULT 0, "
          "net_pnl REAL NOT NULL DEFAULT 0, "
          "open_ms INTEGER NOT NULL DEFAULT 0, "
          "close_ms INTEGER NOT NULL DEFAULT 0, "
          "planned_stop REAL, "
          "planned_target REAL, "
          "initial_risk REAL, "
          "r_multiple REAL, "
          "mfe REAL NOT NULL DEFAULT 0, "
          "mae REAL NOT NULL DEFAULT 0, "
          "time_to_mfe_ms INTEGER NOT NULL DEFAULT 0, "
          "time_to_mae_ms INTEGER NOT NULL DEFAULT 0, "
          "rating INTEGER NOT NULL DEFAULT 0, "
          "note TEXT NOT NULL DEFAULT '', "
          "screenshots TEXT NOT NULL DEFAULT '')",
          "CREATE TABLE IF NOT EXISTS fills ("
          "id INTEGER PRIMARY KEY AUTOINCREMENT, "
          "trade_id INTEGER NOT NULL, "
          "unix_ms INTEGER NOT NULL, "
          "price REAL NOT NULL, "
          "qty INTEGER NOT NULL, "
          "fee REAL NOT NULL DEFAULT 0, "
          "order_id TEXT NOT NULL DEFAULT '', "
          "intent_price REAL NOT NULL DEFAULT 0, "
          "is_exit INTEGER NOT NULL DEFAULT 0)",
          "CREATE INDEX IF NOT EXISTS idx_fills_trade ON fills(trade_id)",
          "CREATE TABLE IF NOT EXISTS tag_groups ("
          "id INTEGER PRIMARY KEY AUTOINCREMENT, "
          "name TEXT NOT NULL, "
          "exclusive INTEGER NOT NULL DEFAULT 0)",
          "CREATE TABLE IF NOT EXISTS tags ("
          "id INTEGER PRIMARY KEY AUTOINCREMENT, "
          "name TEXT NOT NULL, "
          "group_id INTEGER NOT NULL DEFAULT 0, "
          "color_index INTEGER NOT NULL DEFAULT 3, "
          "score INTEGER NOT NULL DEFAULT 0, "
          "kind INTEGER NOT NULL DEFAULT 0, "
          "level INTEGER NOT NULL DEFAULT 0)",
          "CREATE TABLE IF NOT EXISTS trade_tags ("
          "trade_id INTEGER NOT NULL, "
          "tag_id INTEGER NOT NULL, "
          "PRIMARY KEY(trade_id, tag_id))",
          "CREATE TABLE IF NOT EXISTS day_notes ("
          "date TEXT PRIMARY KEY, "
          "note TEXT NOT NULL DEFAULT '', "
          "rating INTEGER NOT NULL DEFAULT 0, "
          "day_tag_ids TEXT NOT NULL DEFAULT '')"}},
        {3, StepWarning::StatementAndError, "Journal DB migrate v3: {} — {}", false,
         {"ALTER TABLE fills ADD COLUMN source TEXT NOT NULL DEFAULT ''",
          "ALTER TABLE fills ADD COLUMN import_key TEXT NOT NULL DEFAULT ''",
          "CREATE UNIQUE INDEX IF NOT EXISTS idx_fills_import_key ON fills(source, import_key) "
          "WHERE import_key <> ''"}},
        {4, StepWarning::StatementAndError, "Journal DB migrate v4: {} — {}", false,
         {"ALTER TABLE trades ADD COLUMN playbook_snapshot_id INTEGER NOT NULL DEFAULT -1",
          "ALTER TABLE trades ADD COLUMN playbook_node_id INTEGER NOT NULL DEFAULT 0",
          "ALTER TABLE trades ADD COLUMN playbook_label TEXT NOT NULL DEFAULT ''",
          "ALTER TABLE trades ADD COLUMN playbook_color_index INTEGER NOT NULL DEFAULT -1"}},
        // Older builds added this column without raising the version, so it is often there.
        {7, StepWarning::StatementAndError, "Journal DB migrate v7: {} — {}", true,
         {"ALTER TABLE trades ADD COLUMN context_json TEXT NOT NULL DEFAULT ''"}},
        {8, StepWarning::ErrorOnly, "Journal DB migrate v8: {}", false,
         {"CREATE TABLE IF NOT EXISTS open_trips ("
          "trip_key TEXT PRIMARY KEY, "
          "account TEXT NOT NULL, "
          "symbol TEXT NOT NULL, "
          "direction INTEGER NOT NULL, "
          "qty_max REAL NOT NULL DEFAULT 0, "
          "multiplier REAL NOT NULL DEFAULT 1, "
          "fees REAL NOT NULL DEFAULT 0, "
          "open_ms INTEGER NOT NULL DEFAULT 0, "
          "planned_stop REAL, "
          "planned_target REAL, "
          "mfe REAL NOT NULL DEFAULT 0, "
          "mae REAL NOT NULL DEFAULT 0, "
          "time_to_mfe_ms INTEGER NOT NULL DEFAULT 0, "
          "time_to_mae_ms INTEGER NOT NULL DEFAULT 0, "
          "rating INTEGER NOT NULL DEFAULT 0, "
          "note TEXT NOT NULL DEFAULT '', "
          "tag_ids TEXT NOT NULL DEFAULT '', "
          "playbook_snapshot_id INTEGER NOT NULL DEFAULT -1, "
          "playbook_node_id INTEGER NOT NULL DEFAULT 0, "
          "playbook_label TEXT NOT NULL DEFAULT '', "
          "playbook_color_index INTEGER NOT NULL DEFAULT -1, "
          "pos_qty INTEGER NOT NULL, "
          "avg_open_px REAL NOT NULL, "
          "realized_pts REAL NOT NULL DEFAULT 0, "
          "fills_json TEXT NOT NULL DEFAULT '')"}},
        {9, StepWarning::ErrorOnly, "Journal DB migrate v9: {}", false,
         {"ALTER TABLE fills ADD COLUMN fee_source INTEGER NOT NULL DEFAULT 0"}},
        {10, StepWarning::ErrorOnly, "Journal DB migrate v10: {}", false,
         {"ALTER TABLE open_trips ADD COLUMN entry_json TEXT NOT NULL DEFAULT ''"}},
        {11, StepWarning::StatementAndError, "Journal DB migrate v11: {} — {}", false,
         {"ALTER TABLE day_notes ADD COLUMN plan_bias TEXT NOT NULL DEFAULT ''",
          "ALTER TABLE day_notes ADD COLUMN plan_levels TEXT NOT NULL DEFAULT ''",
          "ALTER TABLE day_notes ADD COLUMN plan_risk TEXT NOT NULL DEFAULT ''",
          "ALTER TABLE day_notes ADD COLUMN plan_setups TEXT NOT NULL DEFAULT ''",
          "ALTER TABLE day_notes ADD COLUMN review_mistake TEXT NOT NULL DEFAULT ''",
          "ALTER TABLE day_notes ADD COLUMN review_strength TEXT NOT NULL DEFAULT ''",
          "ALTER TABLE day_notes ADD COLUMN review_lesson TEXT NOT NULL DEFAULT ''",
          "ALTER TABLE day_notes ADD COLUMN matched_plan INTEGER NOT NULL DEFAULT 0",
          "ALTER TABLE trades ADD COLUMN gamma_sign INTEGER NOT NULL DEFAULT 0",
          "ALTER TABLE trades ADD COLUMN gamma_zero_dte REAL",
          "ALTER TABLE trades ADD COLUMN gamma_wall_dist REAL"}},
        // An open trip's capture context outlives a restart like its fills.
        {12, StepWarning::StatementAndError, "Journal DB migrate v12: {} — {}", false,
         {"ALTER TABLE open_trips ADD COLUMN screenshots TEXT NOT NULL DEFAULT ''",
          "ALTER TABLE open_trips ADD COLUMN context_json TEXT NOT NULL DEFAULT ''"}},
    };
    return steps;
}

std::string stepWarning(const MigrationStep& step, const QString& statement, const QString& error)
{
    if (step.form == StepWarning::ErrorOnly)
        return fmt::format(fmt::runtime(step.warning), error.toStdString());
    return fmt::format(fmt::runtime(step.warning), statement.toStdString(), error.toStdString());
}

// SQLite's own words ("database is locked"), without Qt's "Unable to execute statement".
QString errorText(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// SQLite has no "IF NOT EXISTS" for adding a column and reports a duplicate under its general
// error code, so the message text is what tells it apart.
bool isDuplicateColumn(const QSqlError& error)
{
    return error.text().contains(QLatin1String("duplicate column name"), Qt::CaseInsensitive);
}

constexpr const char* kCreateMetaSql =
    "CREATE TABLE IF NOT EXISTS journal_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '')";
// Set once the default taxonomy is complete, so a default tag the user deletes stays deleted.
constexpr const char* kDefaultTagsSeededKey = "default_tags_seeded";

// How many default tags a seed that stopped partway stored: the stored groups are the
// four defaults and the stored tags a leading part of the defaults, in seeding order and
// nothing else. -1 for any other taxonomy, which is the user's and is left alone.
qsizetype tornSeedLength(const QList<JournalTagGroup>& storedGroups, const QList<JournalTag>& storedTags,
                         const QList<JournalTagGroup>& groups, const QList<JournalTag>& tags)
{
    // These size checks keep the indexing below in range. Fewer stored tags than defaults are
    // expected here, more are not.
    if (storedGroups.size() != groups.size() || storedTags.size() > tags.size())
        return -1;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (storedGroups.at(i).name != groups.at(i).name || storedGroups.at(i).exclusive != groups.at(i).exclusive)
            return -1;
    }
    for (qsizetype i = 0; i < storedTags.size(); ++i) {
        const JournalTag& stored = storedTags.at(i);
        const JournalTag& seed = tags.at(i);
        // Default groups are numbered from 1 in list order, so group 2 is compared with the id of
        // the second stored group. The database's own ids may differ from the list's.
        if (stored.name != seed.name || stored.groupId != storedGroups.at(seed.groupId - 1).id
            || stored.colorIndex != seed.colorIndex || stored.score != seed.score || stored.kind != seed.kind
            || stored.level != seed.level)
            return -1;
    }
    // If the first 8 of the 21 defaults are stored and match, this is 8, and seeding goes on with
    // the ninth.
    return storedTags.size();
}

std::string openFailedLine(const QString& path, const QString& reason)
{
    return fmt::format("Journal DB: open failed at {} — {}", path.toStdString(), reason.toStdString());
}

} // namespace

QString journalDbPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/journal.db");
}

// Does not open anything: until open() or adoptPrepared() has set a path, the answer is the
// default location.
QString liveJournalDbPath()
{
    const QString& opened = JournalDb::instance().path();
    return opened.isEmpty() ? journalDbPath() : opened;
}

// A null QString would bind as SQL NULL, which the schema's NOT NULL text columns refuse, so a
// non-null string takes its place.
QVariant sqlTextValue(const QString& text)
{
    return text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text);
}

// Writes 3, 17 and 5 as "3,17,5", keeping order and duplicates; splitIdList reads it back.
QString joinIdList(const QList<int32_t>& ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (const int32_t id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

// Parts that are empty or not a whole 32-bit number are dropped without notice, so "4,,x,9" gives
// 4 and 9.
QList<int32_t> splitIdList(const QString& text)
{
    QList<int32_t> ids;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int32_t id = part.toInt(&ok, 10);
        if (ok)
            ids.append(id);
    }
    return ids;
}

// Replaces both lists with the defaults. Their ids count from 1 and hold only within these lists;
// seedDefaultTags() translates the group ids into database ids. Tag ids run on across the groups,
// so "Chased", the first after six setups, gets 7. tornSeedLength() compares by position, so a
// change to the order or values also changes which stored taxonomies count as a half-finished
// seed.
void defaultTagTaxonomy(QList<JournalTagGroup>& groups, QList<JournalTag>& tags)
{
    struct Seed {
        const char* name;
        int32_t colorIndex;
        int32_t score;
    };
    struct GroupSeed {
        const char* name;
        bool exclusive;
        TagKind kind;
        std::initializer_list<Seed> tags;
    };
    static const GroupSeed seeds[] = {
        {"Setup", false, TagKind::Setup,
         {{"Breakout", 4, 0}, {"Pullback", 8, 0}, {"Reversal", 5, 0}, {"Range Fade", 10, 0},
          {"Trend Follow", 9, 0}, {"News Play", 7, 0}}},
        {"Mistake", false, TagKind::Mistake,
         {{"Chased", 7, -1}, {"Early Entry", 2, -1}, {"Late Exit", 11, -1}, {"Oversized", 6, -2},
          {"Moved Stop", 5, -2}, {"Revenge Trade", 1, -2}}},
        {"Emotion", true, TagKind::Emotion,
         {{"Confident", 0, 1}, {"Neutral", 3, 0}, {"Fearful", 2, -1}, {"FOMO", 7, -1}, {"Tilt", 1, -2}}},
        {"Context", false, TagKind::Context,
         {{"Trend Day", 9, 0}, {"Chop", 3, 0}, {"High Vol", 6, 0}, {"News Day", 10, 0}}},
    };

    groups.clear();
    tags.clear();
    for (const GroupSeed& seed : seeds) {
        JournalTagGroup group;
        group.id = int32_t(groups.size()) + 1;
        group.name = QString::fromUtf8(seed.name);
        group.exclusive = seed.exclusive;
        groups.append(group);
        for (const Seed& tagSeed : seed.tags) {
            JournalTag tag;
            tag.id = int32_t(tags.size()) + 1;
            tag.name = QString::fromUtf8(tagSeed.name);
            tag.groupId = group.id;
            tag.colorIndex = tagSeed.colorIndex;
            tag.score = tagSeed.score;
            // The kind belongs to the group seed, so the tags of one default group share it.
            tag.kind = int32_t(seed.kind);
            tag.level = 0;
            tags.append(tag);
        }
    }
}

JournalDb& JournalDb::instance()
{
    static JournalDb db(QLatin1String(kConnectionName), true);
    return db;
}

// For work away from the primary connection. Qt ties a connection to the thread that made it, so
// another thread needs one of its own under a name not in use. Such an object closes its
// connection when destroyed, gets no frame-limited lock wait and does not arm the backup.
std::unique_ptr<JournalDb> JournalDb::separateConnection(const QString& connectionName)
{
    return std::unique_ptr<JournalDb>(new JournalDb(connectionName, false));
}

JournalDb::~JournalDb()
{
    // The one of instance() lives until exit, past Qt's table of connections.
    if (!primary_)
        closeConnection();
}

// No value means the store could not be opened, which callers must tell apart from a journal that
// merely holds no trades.
std::optional<JournalRows> JournalDb::readStoreRows()
{
    if (!open())
        return std::nullopt;
    JournalRows rows;
    rows.trades = loadTrades();
    rows.tagGroups = loadTagGroups();
    rows.tags = loadTags();
    rows.importKeys = loadImportKeys();
    rows.openTrips = loadOpenTrips();
    rows.nextTradeId = nextTradeId();
    return rows;
}

// Takes rows already read from `path`, so the primary connection opens without the check,
// migration or seeding. It works only as the first use of this object: after any open attempt it
// returns false, even when the store is open.
bool JournalDb::adoptPrepared(const QString& path, JournalRows rows)
{
    if (openAttempted_ || !primary_)
        return false;
    openAttempted_ = true;
    path_ = path;
    QString error;
    if (!openConnection(path_, &error, false)) {
        warnFailure(openFailedLine(path_, error));
        // openAttempted_ stays set after a failure, so open() keeps answering false and the next
        // try comes through the retry path.
        scheduleRetry(QDateTime::currentMSecsSinceEpoch());
        return false;
    }
    isOpen_ = true;
    prepared_ = std::move(rows);
    logFormat(LogLevel::Info, "Journal DB open at {}", path_.toStdString());
    JournalBackup::instance().arm();
    return true;
}

// Only the first call tries to open. Later calls run the beforeUse_ hook if the store is open and
// report the state; after a failure they do not try again, which is left to retryOpen().
bool JournalDb::open()
{
    if (openAttempted_) {
        if (isOpen_ && beforeUse_ && !inBeforeUse_) {
            // What the hook delivers may use this connection again.
            inBeforeUse_ = true;
            beforeUse_();
            inBeforeUse_ = false;
        }
        return isOpen_;
    }
    openAttempted_ = true;
    // Known even when nothing opens: the store keeps its recovery file beside it.
    path_ = journalDbPath();

    if (!QSqlDatabase::isDriverAvailable(QLatin1String(kDriver))) {
        logFormat(LogLevel::Warn, "Journal DB: QSQLITE driver unavailable — journal persistence disabled this session");
        // No retry is scheduled, since waiting does not bring a missing driver back.
        return false;
    }

    QDir().mkpath(QFileInfo(path_).absolutePath());
    // Has to run before the connection exists, while this object does not yet hold the file open.
    // retryOpen() does not repeat it.
    if (applyStagedRestore(path_))
        logFormat(LogLevel::Info, "Journal DB: a staged restore was applied before opening {}", path_.toStdString());

    attemptOpen(QDateTime::currentMSecsSinceEpoch());
    return isOpen_;
}

bool JournalDb::retryOpen(int64_t nowMs)
{
    if (!openAttempted_)
        return open();
    // Without a failure marked as retryable, or before its time has come, this only reports the
    // state, so it can be called often.
    if (isOpen_ || !retryable_ || nowMs < nextRetryMs_)
        return isOpen_;
    // The folder may have gone since the first attempt, and SQLite does not create folders.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    attemptOpen(nowMs);
    return isOpen_;
}

// Does the slow part of a late open on a temporary connection: integrity check, migration, seeding
// and reading the rows. It touches no state of the primary object; the result goes back by value
// for adoptRetried(), and the connection closes on return.
JournalDb::RetriedOpen JournalDb::openForRetry(const QString& path, const QStringList& closeKeys,
                                              const std::string& lastFailure)
{
    // Gives each call its own connection name, also when calls on several threads overlap.
    static std::atomic<int> next = 0;
    JournalDb db(QStringLiteral("veltrane_journal_retry_%1").arg(next++), false);
    // Marks the first open as done, so the open() inside readStoreRows() just reports isOpen_
    // instead of starting over with the default path.
    db.openAttempted_ = true;
    db.path_ = path;
    // Carries the last logged failure along, so a repeat of it stays out of the log although this
    // object is new.
    db.lastFailure_ = lastFailure;
    RetriedOpen retried;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!db.openConnection(path, &error))
        db.warnFailure(openFailedLine(path, error));
    else if (db.finishOpen(path))
        retried.rows = db.readStoreRows();
    // Without rows no key is looked up, so an empty key set then says nothing about which closes
    // are stored.
    if (retried.rows) {
        for (const QString& key : closeKeys) {
            if (db.heldCloseStored(key))
                retried.storedCloseKeys.insert(key);
        }
    }
    retried.lastFailure = db.lastFailure_;
    return retried;
}

// Second half of a late open, on the primary connection. If the store is already open, the result
// is dropped and the answer is true.
bool JournalDb::adoptRetried(RetriedOpen retried, int64_t nowMs)
{
    if (isOpen_ || !primary_)
        return isOpen_;
    // Taken over on success and failure alike, so the next attempt knows what was logged last.
    lastFailure_ = std::move(retried.lastFailure);
    if (!retried.rows) {
        scheduleRetry(nowMs);
        return false;
    }
    QString error;
    // The integrity check is skipped because openForRetry() has just made it; this open can still
    // fail, and then counts as one more failed try.
    if (!openConnection(path_, &error, false)) {
        warnFailure(openFailedLine(path_, error));
        scheduleRetry(nowMs);
        return false;
    }
    isOpen_ = true;
    retryable_ = false;
    prepared_ = std::move(*retried.rows);
    // The late open restores no trips: rows read for it would answer a later load stale.
    prepared_.openTrips.reset();
    logFormat(LogLevel::Info, "Journal DB open at {}", path_.toStdString());
    JournalBackup::instance().arm();
    return true;
}

void JournalDb::attemptOpen(int64_t nowMs)
{
    QString error;
    if (!openConnection(path_, &error)) {
        warnFailure(openFailedLine(path_, error));
        scheduleRetry(nowMs);
        return;
    }
    // finishOpen() has already logged the failure and closed the connection, so only the next try
    // remains to be planned.
    if (!finishOpen(path_))
        scheduleRetry(nowMs);
}

void JournalDb::scheduleRetry(int64_t nowMs)
{
    retryable_ = true;
    // The waits are 5, 10, 20, 40, 80 and 160 s, then 300 s each time, because 320 is over the
    // cap.
    retryDelayMs_ = retryDelayMs_ <= 0 ? kFirstRetryDelayMs : std::min(retryDelayMs_ * 2, kMaxRetryDelayMs);
    nextRetryMs_ = nowMs + retryDelayMs_;
}

void JournalDb::warnFailure(const std::string& line)
{
    // Retries repeat the same failure; the log gets it once, and again only when it changes.
    if (line == lastFailure_)
        return;
    lastFailure_ = line;
    logFormat(LogLevel::Warn, "{}", line);
}

// Connects under this object's name and, with `probe`, also checks the file. On failure the
// connection is closed and removed again and the reason goes to `error`, which may be null. It
// leaves isOpen_ to the caller.
bool JournalDb::openConnection(const QString& path, QString* error, bool probe)
{
    const QString& name = connectionName_;
    // A connection already registered under the name is taken again without opening it, since
    // adding the name twice would replace the old one.
    db_ = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                       : QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
    db_.setDatabaseName(path);
    if (!db_.open()) {
        if (error)
            *error = errorText(db_.lastError());
        closeConnection();
        return false;
    }
    watchDatabaseStatements(db_.driver()->handle(), "journal");
    // SQLite keeps one busy handler per connection, so this replaces the driver's own timeout. It
    // is set only on the primary connection, because waitForLock() reads a flag meant for that
    // one.
    if (primary_) {
        if (sqlite3* connection = sqliteConnectionOf(db_.driver()->handle()))
            sqlite3_busy_handler(connection, &waitForLock, connection);
    }
    if (!probe)
        return true;

    // SQLite reads the file lazily: a damaged or locked file only shows on the first read,
    // so read it now, before anything is written to it.
    QString problem;
    {
        // The check stops at the first problem and answers "ok" in one row otherwise. The query
        // lives in a block of its own so that it is gone before closeConnection() removes the
        // connection it uses.
        QSqlQuery probe(db_);
        if (!probe.exec(QStringLiteral("PRAGMA quick_check(1)")))
            problem = errorText(probe.lastError());
        else if (!probe.next())
            problem = QStringLiteral("the integrity check returned nothing");
        else if (probe.value(0).toString() != QLatin1String("ok"))
            problem = probe.value(0).toString();
    }
    if (problem.isEmpty())
        return true;
    if (error)
        *error = problem;
    closeConnection();
    return false;
}

int64_t JournalDb::readLockWaitMs()
{
    return readLockWaited.load(std::memory_order_relaxed);
}

bool isLockedError(const QSqlError& error)
{
    bool known = false;
    // The low byte of an extended SQLite code is the basic one: 517, a busy snapshot, becomes 5,
    // which is SQLITE_BUSY. An error without a numeric code does not count as locked.
    const int code = error.nativeErrorCode().toInt(&known) & 0xff;
    return known && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

JournalRead JournalDb::readWithinFrame(const std::function<JournalRead(const QSqlDatabase&)>& read)
{
    // After the first attempt isOpen_ is read directly, so the beforeUse_ hook of open() does not
    // run within the frame.
    const bool readable = openAttempted_ ? isOpen_ : open();
    if (!readable)
        return JournalRead::Failed;
    // Set just for the length of the read, because a later operation on this connection must get
    // the long wait again.
    inRetriedRead = true;
    const JournalRead outcome = read(db_);
    inRetriedRead = false;
    if (outcome == JournalRead::Locked)
        logFormat(LogLevel::Warn, "Journal DB read skipped — {} was locked by another connection for a frame",
                  path_.toStdString());
    return outcome;
}

// The first attempt runs within this call, so `done` may be called before it returns. Only a
// locked read is tried again, from a timer; any other outcome ends the series. `done` gets true
// only for a completed read, and is not called if the receiver is destroyed first.
void JournalDb::readOffFrame(QObject* receiver, std::function<JournalRead(const QSqlDatabase&)> read,
                             std::function<void(bool)> done)
{
    struct Attempts {
        QPointer<QObject> receiver;
        // Tells a receiver that has been destroyed from one that was null from the start; in the
        // second case the application object carries the timer.
        bool watched = false;
        std::function<JournalRead(const QSqlDatabase&)> read;
        std::function<void(bool)> done;
        int left = kLockedReadRetries;
    };
    auto attempts = std::make_shared<Attempts>();
    attempts->receiver = receiver;
    attempts->watched = receiver != nullptr;
    attempts->read = std::move(read);
    attempts->done = std::move(done);
    // Each attempt asks open() nothing: that would wait for the writer's queue first.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [this, attempts, weak = std::weak_ptr<std::function<void()>>(attempt)] {
        if (attempts->watched && !attempts->receiver)
            return;
        const bool readable = openAttempted_ ? isOpen_ : open();
        inRetriedRead = true;
        const JournalRead outcome = readable ? attempts->read(db_) : JournalRead::Failed;
        inRetriedRead = false;
        // The counter drops only after a locked read. With 3 retries left at the start, there
        // would be at most four attempts.
        if (outcome == JournalRead::Locked && attempts->left-- > 0) {
            // The function holds itself only weakly, since a strong reference would be a cycle
            // that is never freed.
            if (const auto again = weak.lock()) {
                QObject* context = attempts->watched ? attempts->receiver.data() : QCoreApplication::instance();
                QTimer::singleShot(kReadBusyTimeoutMs, context, [again] { (*again)(); });
                return;
            }
        }
        if (outcome == JournalRead::Locked)
            logFormat(LogLevel::Warn, "Journal DB read gave up — {} stayed locked by another connection",
                      path_.toStdString());
        if (attempts->done)
            attempts->done(outcome == JournalRead::Read);
    };
    // Between turns the timer's copy keeps it alive.
    (*attempt)();
}

void JournalDb::closeConnection()
{
    // The name must be read before db_ is cleared, and db_ cleared before the removal, because Qt
    // wants no copy of a connection left when its name is removed. With no connection the name is
    // empty and nothing is removed.
    const QString name = db_.connectionName();
    if (db_.isOpen())
        db_.close();
    db_ = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

bool JournalDb::finishOpen(const QString& path)
{
    // The row operations the seeding uses ask open() first.
    isOpen_ = true;
    if (!migrate(db_)) {
        isOpen_ = false;
        closeConnection();
        return false;
    }
    // Failed seeding does not fail the open: the journal works without the default tags, and a
    // later open can try again.
    seedDefaultTags(db_);
    retryable_ = false;
    if (!primary_)
        return true;
    logFormat(LogLevel::Info, "Journal DB open at {}", path.toStdString());
    JournalBackup::instance().arm();
    return true;
}

// Brings the schema up step by step and returns false at the first failure that is not a duplicate
// column. Statements that succeeded before it stay in place, so each step must be able to run
// again over its own partial result.
bool JournalDb::migrate(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // In WAL mode this still survives a crash of the terminal; only a power cut can cost
    // the last commits, and a full sync per close would cap writes near 200 a second.
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));

    if (!query.exec(QStringLiteral("PRAGMA user_version"))) {
        warnFailure(openFailedLine(path_, errorText(query.lastError())));
        return false;
    }
    // A new file has version 0, so all steps run on it.
    const int version = query.next() ? query.value(0).toInt() : 0;

    for (const MigrationStep& step : migrationSteps()) {
        // A database at version 8 starts with step 9.
        if (step.version <= version)
            continue;
        for (const char* statement : step.statements) {
            const QString sql = QString::fromUtf8(statement);
            if (query.exec(sql))
                continue;
            const QSqlError error = query.lastError();
            // A column that is already there is the one failure a step survives; anything
            // else (disk full, read-only, locked) would leave a version without its columns.
            if (!isDuplicateColumn(error)) {
                warnFailure(stepWarning(step, sql, errorText(error)));
                return false;
            }
            if (!step.quietDuplicates)
                logFormat(LogLevel::Warn, "{}", stepWarning(step, sql, errorText(error)));
        }
        const QString bump = QStringLiteral("PRAGMA user_version = %1").arg(step.version);
        if (!query.exec(bump)) {
            warnFailure(stepWarning(step, bump, errorText(query.lastError())));
            return false;
        }
    }
    return true;
}

// Stores the default tags once and then leaves a mark that ends every later call early. A taxonomy
// the user made gets just the mark, while a half-finished seed is completed.
void JournalDb::seedDefaultTags(QSqlDatabase& db)
{
    {
        QSqlQuery meta(db);
        // Outside the numbered schema: the version counter is shared with another subsystem.
        if (!meta.exec(QLatin1String(kCreateMetaSql))) {
            logFormat(LogLevel::Warn, "Journal DB: default tags not checked — {}",
                      errorText(meta.lastError()).toStdString());
            return;
        }
        meta.prepare(QStringLiteral("SELECT value FROM journal_meta WHERE key = ?"));
        meta.addBindValue(QLatin1String(kDefaultTagsSeededKey));
        // Leaves when the mark is there, and also when it can't be read, so that a failing query
        // does not lead to a second seeding.
        if (!meta.exec() || meta.next())
            return;
    }

    QList<JournalTagGroup> groups;
    QList<JournalTag> tags;
    defaultTagTaxonomy(groups, tags);
    const QList<JournalTagGroup> storedGroups = loadTagGroups();
    QList<JournalTag> storedTags = loadTags();
    // Rising ids give the order of insertion, which tornSeedLength() relies on.
    std::sort(storedTags.begin(), storedTags.end(),
              [](const JournalTag& a, const JournalTag& b) { return a.id < b.id; });

    // Tags to insert from this index of the default list on; none when the user's own
    // taxonomy is there (the mark alone is written).
    qsizetype from = tags.size();
    QHash<int32_t, int32_t> groupIds; // list id -> database id
    // Groups without a single tag still count as unseeded; the loop below then reuses those whose
    // names match.
    if (storedTags.isEmpty()) {
        from = 0;
    } else if (const qsizetype done = tornSeedLength(storedGroups, storedTags, groups, tags); done >= 0) {
        from = done;
        // The groups are already stored here, so their ids are only looked up by position, which
        // tornSeedLength() has confirmed.
        for (qsizetype i = 0; i < groups.size(); ++i)
            groupIds.insert(groups.at(i).id, storedGroups.at(i).id);
    }

    // All or nothing: a kill halfway leaves the table as it was, and the next open seeds.
    if (!db.transaction()) {
        logFormat(LogLevel::Warn, "Journal DB: default tags not seeded — {}",
                  errorText(db.lastError()).toStdString());
        return;
    }
    bool ok = true;
    if (from == 0) {
        for (const JournalTagGroup& group : groups) {
            const auto match =
                std::find_if(storedGroups.cbegin(), storedGroups.cend(), [&](const JournalTagGroup& stored) {
                    // Ignores case, so a stored group "setup" takes the default tags instead of
                    // getting a twin named "Setup".
                    return stored.name.compare(group.name, Qt::CaseInsensitive) == 0;
                });
            const int32_t id = match != storedGroups.cend() && match->id > 0
                ? match->id
                : insertTagGroup(group.name, group.exclusive);
            ok = ok && id > 0;
            groupIds.insert(group.id, id);
        }
    }
    for (qsizetype i = from; ok && i < tags.size(); ++i) {
        JournalTag tag = tags.at(i);
        // Swaps the list's group number for the id in the database, since the two need not agree.
        tag.groupId = groupIds.value(tag.groupId, 0);
        ok = insertTag(tag) > 0;
    }
    if (ok) {
        QSqlQuery mark(db);
        mark.prepare(QStringLiteral("INSERT OR REPLACE INTO journal_meta(key, value) VALUES(?, '1')"));
        mark.addBindValue(QLatin1String(kDefaultTagsSeededKey));
        // The mark is in the same transaction as the tags, so it can't be stored without them.
        ok = mark.exec();
    }
    if (!ok || !db.commit()) {
        // Read before the rollback, which may change the connection's last error.
        const QString why = errorText(db.lastError());
        db.rollback();
        logFormat(LogLevel::Warn, "Journal DB: default tags not seeded — {}; the next start tries again",
                  why.toStdString());
        return;
    }
    if (from == 0) {
        logFormat(LogLevel::Info, "Journal DB: seeded default tag taxonomy ({} tags)", tags.size());
    } else if (from < tags.size()) {
        logFormat(LogLevel::Info, "Journal DB: completed the default tag taxonomy ({} of {} tags were missing)",
                  tags.size() - from, tags.size());
    }
}

// Returns false without counting if the store is closed or a transaction can't begin, as when one
// is already running, since SQLite does not nest BEGIN. Each true must be matched by one
// endTransaction().
bool JournalDb::beginTransaction()
{
    if (!open() || !db_.transaction())
        return false;
    ++openTransactions_;
    return true;
}

// True only after a successful commit, so a requested rollback also returns false.
bool JournalDb::endTransaction(bool commit)
{
    bool committed = false;
    if (isOpen_ && db_.isOpen()) {
        if (commit)
            committed = db_.commit();
        // A failed commit leaves SQLite inside the transaction; end it so the next one can begin.
        if (!committed)
            db_.rollback();
    }
    // Lowered even if the connection has closed meanwhile, and kept from going below 0 when a call
    // has no matching begin.
    openTransactions_ = std::max(0, openTransactions_ - 1);
    return committed;
}

} // namespace veltrane
