// Row operations of the journal database: trades with their fills and tags, open-trip
// checkpoints, tags, groups, day notes, and the whole-database copy and counts.
#include "journal/JournalDb.h"

#include "services/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <utility>

namespace veltrane {

namespace {

// Moves journal records between their in-memory types and the rows of one SQLite database.
// JournalDb runs Qt queries for loads and single writes, while JournalWriteStatements keeps
// prepared statements on the same connection's sqlite3 handle for repeated writes. Both take their
// SQL text from shared constants and their values from tradeValues, fillValues and openTripValues,
// so column order is decided once. Several loads first hand over a result waiting in prepared_,
// once, and query after that. A trade with its fills and tags is written under a savepoint, so it
// nests in whatever transaction the caller has open.
const QString kTradeColumns = QStringLiteral(
    "account, symbol, direction, qty_max, multiplier, gross_pnl, fees, net_pnl, open_ms, "
    "close_ms, planned_stop, planned_target, initial_risk, r_multiple, mfe, mae, time_to_mfe_ms, time_to_mae_ms, "
    "rating, note, screenshots, playbook_snapshot_id, playbook_node_id, playbook_label, playbook_color_index, "
    "context_json, gamma_sign, gamma_zero_dte, gamma_wall_dist");
// The number of names in kTradeColumns, which tradeValues must also match with one value each. A
// column added to only one of the three leaves names, placeholders and bound values out of step.
// The id is not counted, so an insert that carries it has 29 + 1 = 30 placeholders.
constexpr int kTradeColumnCount = 29;

// The insert of a trade; `withId` when the caller gives the row its id.
QString insertTradeSql(bool withId)
{
    QStringList marks;
    for (int i = 0; i < kTradeColumnCount + (withId ? 1 : 0); ++i)
        marks.append(QStringLiteral("?"));
    // The three-argument arg fills every marker in one pass, so the text put in for one marker is
    // not searched for the next.
    return QStringLiteral("INSERT INTO trades(%1%2) VALUES(%3)")
        .arg(withId ? QStringLiteral("id, ") : QString(), kTradeColumns, marks.join(QLatin1Char(',')));
}

// Built during static initialization from kTradeColumns, which works because constants of one
// source file are initialized in the order they are defined. It must stay below kTradeColumns.
const QString kInsertTradeSql = insertTradeSql(false);

// The insert of `rows` trades under their own ids in one statement.
QString insertTradeRowsSql(int rows)
{
    // One mark for the id and 29 for kTradeColumns. Two rows give 60 placeholders, numbered
    // straight through, so the second row's id is value 31.
    const QStringList marks(kTradeColumnCount + 1, QStringLiteral("?"));
    const QString row = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringLiteral("INSERT INTO trades(id, %1) VALUES").arg(kTradeColumns)
        + QStringList(rows, row).join(QLatin1Char(','));
}

// The insert of `rows` fills in one statement, in the order bound.
QString insertFillsSql(int rows)
{
    // Each group holds 11 marks, the same number as the columns named below and as
    // kFillColumnCount; the three change together.
    const QStringList marks(rows, QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?)"));
    return QStringLiteral("INSERT INTO fills(trade_id, unix_ms, price, qty, fee, order_id, intent_price, is_exit, "
                          "source, import_key, fee_source) VALUES")
        + marks.join(QLatin1Char(','));
}

// The single-row form, used by JournalDb::insertTrade for each fill and by JournalWriteStatements
// for the fill left over after pairing.
const QString kInsertFillSql = insertFillsSql(1);

// With OR IGNORE a link that would break a uniqueness rule is skipped and the statement still
// succeeds, so a repeated tag does not fail the trade it belongs to.
QString insertTradeTagsSql(int rows)
{
    return QStringLiteral("INSERT OR IGNORE INTO trade_tags(trade_id, tag_id) VALUES")
        + QStringList(rows, QStringLiteral("(?,?)")).join(QLatin1Char(','));
}

// The most rows one statement of the writer inserts, fewer where the connection takes
// fewer values a statement.
constexpr int kMostRowsAStatement = 128;
// RowsInsert divides the connection's limit on values by this to find how many fills fit in one
// statement. It must equal the marks per row in insertFillsSql.
constexpr int kFillColumnCount = 11;

// readTrade reads these columns by position, so a change of order here needs the same change
// there. The id comes first, which puts each other column one place after its position in
// kTradeColumns.
const QString kSelectTradesSql = QStringLiteral(
    "SELECT id, account, symbol, direction, qty_max, multiplier, gross_pnl, fees, net_pnl, open_ms, close_ms, "
    "planned_stop, planned_target, initial_risk, r_multiple, mfe, mae, time_to_mfe_ms, time_to_mae_ms, rating, "
    "note, screenshots, playbook_snapshot_id, playbook_node_id, playbook_label, playbook_color_index, "
    "context_json, gamma_sign, gamma_zero_dte, gamma_wall_dist FROM trades ORDER BY close_ms ASC");

// The time order matters: loadTrades appends fills as they arrive, so each trade's entry and exit
// lists come out sorted by time without a sort of their own.
const QString kSelectFillsSql = QStringLiteral(
    "SELECT trade_id, unix_ms, price, qty, fee, order_id, intent_price, is_exit, source, import_key, fee_source "
    "FROM fills ORDER BY unix_ms ASC");

// Inserts a checkpoint or overwrites the one stored under the same trip_key. Each column but the
// key is repeated in the SET list; one left out there would be stored on the first save and keep
// its old value on later ones.
const QString kSaveOpenTripSql = QStringLiteral(
    "INSERT INTO open_trips(trip_key, account, symbol, direction, qty_max, multiplier, fees, open_ms, "
    "planned_stop, planned_target, mfe, mae, time_to_mfe_ms, time_to_mae_ms, rating, note, tag_ids, "
    "playbook_snapshot_id, playbook_node_id, playbook_label, playbook_color_index, pos_qty, avg_open_px, "
    "realized_pts, fills_json, entry_json, screenshots, context_json) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) "
    "ON CONFLICT(trip_key) DO UPDATE SET account = excluded.account, symbol = excluded.symbol, "
    "direction = excluded.direction, qty_max = excluded.qty_max, multiplier = excluded.multiplier, "
    "fees = excluded.fees, open_ms = excluded.open_ms, planned_stop = excluded.planned_stop, "
    "planned_target = excluded.planned_target, mfe = excluded.mfe, mae = excluded.mae, "
    "time_to_mfe_ms = excluded.time_to_mfe_ms, time_to_mae_ms = excluded.time_to_mae_ms, "
    "rating = excluded.rating, note = excluded.note, tag_ids = excluded.tag_ids, "
    "playbook_snapshot_id = excluded.playbook_snapshot_id, playbook_node_id = excluded.playbook_node_id, "
    "playbook_label = excluded.playbook_label, playbook_color_index = excluded.playbook_color_index, "
    "pos_qty = excluded.pos_qty, avg_open_px = excluded.avg_open_px, realized_pts = excluded.realized_pts, "
    "fills_json = excluded.fills_json, entry_json = excluded.entry_json, screenshots = excluded.screenshots, "
    "context_json = excluded.context_json");

const QString kUpdateContextSql = QStringLiteral("UPDATE trades SET screenshots = ?, context_json = ? WHERE id = ?");

const QString kUpdateGammaSql =
    QStringLiteral("UPDATE trades SET gamma_sign = ?, gamma_zero_dte = ?, gamma_wall_dist = ? WHERE id = ?");

// loadOpenTrips reads these columns by position, in the same order as openTripValues writes them.
const QString kSelectOpenTripsSql = QStringLiteral(
    "SELECT trip_key, account, symbol, direction, qty_max, multiplier, fees, open_ms, planned_stop, "
    "planned_target, mfe, mae, time_to_mfe_ms, time_to_mae_ms, rating, note, tag_ids, playbook_snapshot_id, "
    "playbook_node_id, playbook_label, playbook_color_index, pos_qty, avg_open_px, realized_pts, fills_json, "
    "entry_json, screenshots, context_json FROM open_trips");

const QString kUpdateRatingNoteSql = QStringLiteral("UPDATE trades SET rating = ?, note = ? WHERE id = ?");
const QString kUpdatePlaybookLinkSql = QStringLiteral(
    "UPDATE trades SET playbook_snapshot_id = ?, playbook_node_id = ?, playbook_label = ?, playbook_color_index = ? "
    "WHERE id = ?");

// One row per date: saving a day a second time replaces all its other columns, so the caller
// passes the whole note and not only the changed fields.
const QString kSaveDayNoteSql = QStringLiteral(
    "INSERT INTO day_notes(date, note, rating, day_tag_ids, plan_bias, plan_levels, plan_risk, plan_setups, "
    "review_mistake, review_strength, review_lesson, matched_plan) VALUES(?,?,?,?,?,?,?,?,?,?,?,?) "
    "ON CONFLICT(date) DO UPDATE SET note = excluded.note, rating = excluded.rating, "
    "day_tag_ids = excluded.day_tag_ids, plan_bias = excluded.plan_bias, plan_levels = excluded.plan_levels, "
    "plan_risk = excluded.plan_risk, plan_setups = excluded.plan_setups, "
    "review_mistake = excluded.review_mistake, review_strength = excluded.review_strength, "
    "review_lesson = excluded.review_lesson, matched_plan = excluded.matched_plan");

// The only tables and conditions a row count may name: the archive manifest counts these.
constexpr const char* kCountableTables[] = {"playbook", "levels", "level_touches", "trades", "fills",
                                            "tag_groups", "tags", "trade_tags", "day_notes", "open_trips"};
// Matched as whole strings by countKnownRows, spaces included, so a caller must pass exactly one
// of these texts.
constexpr const char* kCountConditions[] = {"alert_armed <> 0", "close_ms > 0", "playbook_node_id <> 0"};

// The refusal of a second fill with a stored (source, import key): expected on re-imports.
constexpr const char* kImportKeyConflict = "UNIQUE constraint failed: fills.source, fills.import_key";
// Kept as text because QSqlError::nativeErrorCode returns a string.
constexpr const char* kSqliteConstraintUnique = "2067";

// NaN stands for "not set" in memory and becomes a typed NULL in the row, which keeps an absent
// stop apart from a stop of 0.
QVariant optionalDouble(double value)
{
    return std::isnan(value) ? QVariant(QMetaType::fromType<double>()) : QVariant(value);
}

double readOptionalDouble(const QVariant& value)
{
    return value.isNull() ? kJournalNaN : value.toDouble();
}

// The cast picks one QVariant constructor on every platform: int64_t is a long on some of them,
// and QVariant has no constructor for that type.
QVariant int64Value(int64_t value) { return QVariant(qlonglong(value)); }
QVariant int32Value(int32_t value) { return QVariant(int(value)); }
QVariant boolValue(bool value) { return QVariant(value ? 1 : 0); }

std::string errorLogText(const QSqlError& error) { return error.text().toStdString(); }

// Takes errors from Qt queries and from SqliteStatement alike, so it looks at the result code
// first and then for the message in both text fields.
bool isImportKeyConflict(const QSqlError& error)
{
    return error.nativeErrorCode() == QLatin1String(kSqliteConstraintUnique)
        || error.databaseText().contains(QLatin1String(kImportKeyConflict))
        || error.text().contains(QLatin1String(kImportKeyConflict));
}

// Binds values in placeholder order.
void bindAll(QSqlQuery& query, std::initializer_list<QVariant> values)
{
    for (const QVariant& value : values)
        query.addBindValue(value);
}

// Runs SQL that has no values to bind, such as the savepoint statements. The error is written only
// on failure and may be null when the caller has no use for it.
bool runStatement(QSqlDatabase& db, const QString& sql, QSqlError* error = nullptr)
{
    QSqlQuery query(db);
    const bool ok = query.exec(sql);
    if (!ok && error)
        *error = query.lastError();
    return ok;
}

// A trade's, a fill's and an open trip's values in placeholder order, for either way of
// binding below: one list of columns, so the store's own writes and the writer's store the
// same values.
template <typename Values>
void tradeValues(Values& v, const JournalTrade& t)
{
    // The calls must follow kTradeColumns name by name, because the values are bound by position.
    // Two swapped calls of the same kind would be stored without an error, each in the other's
    // column.
    v.text(t.account);
    v.text(t.symbol);
    v.integer(t.direction);
    v.real(t.qtyMax);
    v.real(t.multiplier);
    v.real(t.grossPnl);
    v.real(t.fees);
    v.real(t.netPnl);
    v.integer(t.openMs);
    v.integer(t.closeMs);
    // These four may be unset, so NaN goes in as NULL, while the plain real values around them are
    // stored as they are.
    v.optionalReal(t.plannedStop);
    v.optionalReal(t.plannedTarget);
    v.optionalReal(t.initialRisk);
    v.optionalReal(t.rMultiple);
    v.real(t.mfe);
    v.real(t.mae);
    v.integer(t.timeToMfeMs);
    v.integer(t.timeToMaeMs);
    v.integer(t.rating);
    v.text(t.note);
    // The list is stored as one text with a newline between entries; readTrade splits it at the
    // same character.
    v.text(t.screenshots.join(QLatin1Char('\n')));
    v.integer(t.playbookSnapshotId);
    v.integer(t.playbookNodeId);
    v.text(t.playbookLabel);
    v.integer(t.playbookColorIndex);
    v.text(t.contextJson);
    v.integer(t.gammaSign);
    v.optionalReal(t.gammaZeroDtePct);
    v.optionalReal(t.gammaWallDistPts);
}

// Follows the column order of insertFillsSql. The owning trade and the entry or exit side are
// passed in because a JournalFill itself is written without either; the side is stored as 0 for an
// entry and 1 for an exit.
template <typename Values>
void fillValues(Values& v, int64_t tradeId, const JournalFill& fill, bool isExit)
{
    v.integer(tradeId);
    v.integer(fill.unixMs);
    v.real(fill.price);
    v.integer(fill.qty);
    v.real(fill.fee);
    v.text(fill.orderId);
    v.real(fill.intentPrice);
    v.integer(isExit ? 1 : 0);
    v.text(fill.source);
    v.text(fill.importKey);
    v.integer(fill.feeSource);
}

// Follows the column order of kSaveOpenTripSql. The fills come as a separate JSON argument and not
// from the row, so a caller can supply text of its own: JournalDb passes row.fillsJson, the writer
// passes what it was given.
template <typename Values>
void openTripValues(Values& v, const OpenTripRow& row, const QString& fillsJson)
{
    const JournalTrade& t = row.trade;
    v.text(row.tripKey);
    v.text(t.account);
    v.text(t.symbol);
    v.integer(t.direction);
    v.real(t.qtyMax);
    v.real(t.multiplier);
    v.real(t.fees);
    v.integer(t.openMs);
    v.optionalReal(t.plannedStop);
    v.optionalReal(t.plannedTarget);
    v.real(t.mfe);
    v.real(t.mae);
    v.integer(t.timeToMfeMs);
    v.integer(t.timeToMaeMs);
    v.integer(t.rating);
    v.text(t.note);
    // An open trip keeps its tags as text in its own row, unlike a stored trade, whose tags are
    // rows of trade_tags. splitIdList turns the text back into ids on load.
    v.text(joinIdList(t.tagIds));
    v.integer(t.playbookSnapshotId);
    v.integer(t.playbookNodeId);
    v.text(t.playbookLabel);
    v.integer(t.playbookColorIndex);
    v.integer(row.posQty);
    v.real(row.avgOpenPx);
    v.real(row.realizedPts);
    v.text(fillsJson);
    v.text(row.entryJson);
    v.text(t.screenshots.join(QLatin1Char('\n')));
    v.text(t.contextJson);
}

// Values added to a Qt query in order, as bindAll adds them.
struct QueryValues {
    QSqlQuery& query;
    void text(const QString& value) { query.addBindValue(sqlTextValue(value)); }
    // Two overloads, so that 32-bit and 64-bit fields each reach the QVariant helper for their
    // width without a cast in the shared value lists.
    void integer(int32_t value) { query.addBindValue(int32Value(value)); }
    void integer(int64_t value) { query.addBindValue(int64Value(value)); }
    void real(double value) { query.addBindValue(value); }
    void optionalReal(double value) { query.addBindValue(optionalDouble(value)); }
};

// Values bound to a prepared SQLite statement by position, from the first.
struct StatementValues {
    SqliteStatement& statement;
    // SQLite numbers parameters from 1. The counter runs on across rows, so several rows can be
    // bound to one statement through a single StatementValues; each new run of a statement needs a
    // new one, starting at 1 again.
    int next = 1;
    void text(const QString& value) { statement.bindText(next++, value); }
    // The one overload is enough here: 32-bit fields widen to 64 bits, and SQLite stores integers
    // of either size alike.
    void integer(int64_t value) { statement.bindInt(next++, value); }
    void real(double value) { statement.bindDouble(next++, value); }
    // NaN binds NULL either way.
    void optionalReal(double value) { statement.bindDouble(next++, value); }
};

void bindTrade(QSqlQuery& query, const JournalTrade& t)
{
    QueryValues values{query};
    tradeValues(values, t);
}

void bindFill(QSqlQuery& query, int64_t tradeId, const JournalFill& fill, bool isExit)
{
    QueryValues values{query};
    fillValues(values, tradeId, fill, isExit);
}

void bindOpenTrip(QSqlQuery& query, const OpenTripRow& row, const QString& fillsJson)
{
    QueryValues values{query};
    openTripValues(values, row, fillsJson);
}

QString saveOpenTripFailure(const QSqlError& error)
{
    return QStringLiteral("Journal DB saveOpenTrip failed — ") + error.text();
}

QString insertTradeFailure(const QSqlError& error)
{
    return QStringLiteral("Journal DB insertTrade failed — ") + error.text();
}

QString fillInsertFailure(int64_t tradeId, const QSqlError& error)
{
    return QStringLiteral("Journal DB fill insert failed (trade %1) — %2").arg(QString::number(tradeId), error.text());
}

// Positions are those of kSelectTradesSql: direction, for instance, is the third value written by
// tradeValues and is read at index 3, because index 0 holds the id. Fills and tags stay empty here
// and are added by loadTrades.
JournalTrade readTrade(const QSqlQuery& q)
{
    JournalTrade t;
    t.id = q.value(0).toLongLong();
    t.account = q.value(1).toString();
    t.symbol = q.value(2).toString();
    t.direction = q.value(3).toInt();
    t.qtyMax = q.value(4).toDouble();
    t.multiplier = q.value(5).toDouble();
    t.grossPnl = q.value(6).toDouble();
    t.fees = q.value(7).toDouble();
    t.netPnl = q.value(8).toDouble();
    t.openMs = q.value(9).toLongLong();
    t.closeMs = q.value(10).toLongLong();
    t.plannedStop = readOptionalDouble(q.value(11));
    t.plannedTarget = readOptionalDouble(q.value(12));
    t.initialRisk = readOptionalDouble(q.value(13));
    t.rMultiple = readOptionalDouble(q.value(14));
    t.mfe = q.value(15).toDouble();
    t.mae = q.value(16).toDouble();
    t.timeToMfeMs = q.value(17).toLongLong();
    t.timeToMaeMs = q.value(18).toLongLong();
    t.rating = q.value(19).toInt();
    t.note = q.value(20).toString();
    // SkipEmptyParts makes an empty column load as an empty list; a plain split would give a list
    // with one empty name.
    t.screenshots = q.value(21).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    t.playbookSnapshotId = q.value(22).toLongLong();
    t.playbookNodeId = q.value(23).toInt();
    t.playbookLabel = q.value(24).toString();
    t.playbookColorIndex = q.value(25).toInt();
    t.contextJson = q.value(26).toString();
    t.gammaSign = q.value(27).toInt();
    t.gammaZeroDtePct = readOptionalDouble(q.value(28));
    t.gammaWallDistPts = readOptionalDouble(q.value(29));
    return t;
}

// Leaves out columns 0 and 7, the trade id and the exit flag. loadTrades reads those itself to
// choose the trade and the list the fill goes to.
JournalFill readFill(const QSqlQuery& q)
{
    JournalFill f;
    f.unixMs = q.value(1).toLongLong();
    f.price = q.value(2).toDouble();
    f.qty = q.value(3).toInt();
    f.fee = q.value(4).toDouble();
    f.orderId = q.value(5).toString();
    f.intentPrice = q.value(6).toDouble();
    f.source = q.value(8).toString();
    f.importKey = q.value(9).toString();
    f.feeSource = q.value(10).toInt();
    return f;
}

// Returns the pointer from the allowed array and not the caller's text, so SQL built from the
// result contains only literals of this program. The match is exact and case-sensitive; null means
// no entry matched.
template <std::size_t N>
const char* findExact(const char* const (&allowed)[N], const QString& text)
{
    for (const char* entry : allowed) {
        if (text == QLatin1String(entry))
            return entry;
    }
    return nullptr;
}

} // namespace

// -- trades --

int64_t JournalDb::insertTrade(const JournalTrade& trade, bool* importKeyClash)
{
    // Cleared before anything can fail, so a true flag on return always belongs to this call. The
    // pointer may be null.
    if (importKeyClash)
        *importKeyClash = false;
    if (!open())
        return -1;

    // A savepoint nests inside a store transaction and stands alone outside one, so the
    // trade never lands without its fills and tags.
    QSqlError error;
    if (!runStatement(db_, QStringLiteral("SAVEPOINT insert_trade"), &error)) {
        logFormat(LogLevel::Warn, "{}", insertTradeFailure(error).toStdString());
        return -1;
    }
    // ROLLBACK TO undoes the work but leaves the savepoint on the stack; the RELEASE after it
    // removes it. Without the second step the savepoint would stay open, and outside a transaction
    // it would keep one open on the connection.
    const auto rollBack = [this] {
        runStatement(db_, QStringLiteral("ROLLBACK TO insert_trade"));
        runStatement(db_, QStringLiteral("RELEASE insert_trade"));
        return int64_t(-1);
    };

    QSqlQuery tradeQuery(db_);
    // This form has no id column, so the database chooses the id and trade.id is not looked at.
    // The writer's insertTrade does the opposite and stores the id it is given.
    tradeQuery.prepare(kInsertTradeSql);
    bindTrade(tradeQuery, trade);
    if (!tradeQuery.exec()) {
        logFormat(LogLevel::Warn, "{}", insertTradeFailure(tradeQuery.lastError()).toStdString());
        return rollBack();
    }
    // Read before the fills are inserted, since each fill and tag row needs it as its trade_id.
    const int64_t tradeId = tradeQuery.lastInsertId().toLongLong();

    QSqlQuery fillQuery(db_);
    fillQuery.prepare(kInsertFillSql);
    // Entries first, then exits. One prepared query serves them all: running it rewinds its bind
    // position, so the next bindFill overwrites the values from the first placeholder on.
    for (const bool isExit : {false, true}) {
        for (const JournalFill& fill : isExit ? trade.exitFills : trade.entryFills) {
            bindFill(fillQuery, tradeId, fill, isExit);
            if (fillQuery.exec())
                continue;
            const QSqlError fillError = fillQuery.lastError();
            logFormat(LogLevel::Warn, "{}", fillInsertFailure(tradeId, fillError).toStdString());
            // A trade missing one of its fills would misstate its P&L, so any refusal drops
            // the whole trade. A clash means that fill is in the journal already.
            if (importKeyClash)
                *importKeyClash = isImportKeyConflict(fillError);
            return rollBack();
        }
    }

    // Runs on the same connection and therefore inside the savepoint, so a refused tag takes the
    // trade and its fills back out.
    if (!trade.tagIds.isEmpty() && !setTradeTags(tradeId, trade.tagIds))
        return rollBack();

    // Outside a transaction this release is what commits, so it can fail even though every insert
    // succeeded.
    if (!runStatement(db_, QStringLiteral("RELEASE insert_trade"), &error)) {
        logFormat(LogLevel::Warn, "{}", insertTradeFailure(error).toStdString());
        return rollBack();
    }
    // Remembered for nextTradeId, which must not give out an id this object has already used.
    highestInsertedId_ = std::max(highestInsertedId_, tradeId);
    return tradeId;
}

// Returns an id above every one known, without reserving it: a second call gives the same number
// until a trade is inserted or the database moves on. With a largest stored id of 40, a sequence
// at 57 and 60 as the highest inserted here, the result is 61.
int64_t JournalDb::nextTradeId()
{
    // The exchange empties prepared_ as it hands the value over, so a value read ahead is used
    // once and later calls ask the database.
    if (prepared_.nextTradeId)
        return *std::exchange(prepared_.nextTradeId, std::nullopt);
    if (!open())
        return 1;
    QSqlQuery query(db_);
    // sqlite_sequence keeps the highest id an AUTOINCREMENT table ever gave out, even after that
    // row is deleted, so an id of a deleted trade is not given out again. COALESCE turns an empty
    // table or a missing entry into 0, since MAX with a NULL argument would be NULL.
    const bool read = query.exec(QStringLiteral(
        "SELECT MAX(COALESCE((SELECT MAX(id) FROM trades), 0), "
        "COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'trades'), 0))"));
    const int64_t highest = read && query.next() ? query.value(0).toLongLong() : 0;
    return std::max(highest, highestInsertedId_) + 1;
}

bool JournalDb::updateRatingNote(int64_t tradeId, int32_t rating, const QString& note)
{
    if (!open())
        return false;
    QSqlQuery query(db_);
    query.prepare(kUpdateRatingNoteSql);
    bindAll(query, {int32Value(rating), sqlTextValue(note), int64Value(tradeId)});
    return query.exec();
}

// The screenshots arrive already joined by newlines, in the form readTrade splits. The result is
// true only if a row with this id exists: SQLite counts a matched row as affected even when its
// values stay the same.
bool JournalDb::updateContext(int64_t tradeId, const QString& screenshots, const QString& contextJson)
{
    if (!open())
        return false;
    QSqlQuery query(db_);
    query.prepare(kUpdateContextSql);
    bindAll(query, {sqlTextValue(screenshots), sqlTextValue(contextJson), int64Value(tradeId)});
    // A trade without a row holds nothing either.
    return query.exec() && query.numRowsAffected() > 0;
}

// A NaN percentage or distance is stored as NULL and loads as NaN again; the sign is stored as it
// is.
void JournalDb::updateGamma(int64_t tradeId, int32_t sign, double zeroDtePct, double wallDistPts)
{
    if (!open())
        return;
    QSqlQuery query(db_);
    query.prepare(kUpdateGammaSql);
    bindAll(query, {int32Value(sign), optionalDouble(zeroDtePct), optionalDouble(wallDistPts), int64Value(tradeId)});
    query.exec();
}

void JournalDb::updatePlaybookLink(int64_t tradeId, int64_t snapshotId, int32_t nodeId, const QString& label,
                                   int32_t colorIndex)
{
    if (!open())
        return;
    QSqlQuery query(db_);
    query.prepare(kUpdatePlaybookLinkSql);
    bindAll(query, {int64Value(snapshotId), int32Value(nodeId), sqlTextValue(label), int32Value(colorIndex),
                    int64Value(tradeId)});
    query.exec();
}

// Replaces the whole set: old links are deleted, then the given ones inserted, so an empty list
// clears the trade's tags. It opens no savepoint of its own; insertTrade calls it inside one,
// which makes the delete and the inserts a single step there.
bool JournalDb::setTradeTags(int64_t tradeId, const QList<int32_t>& tagIds)
{
    if (!open())
        return false;
    QSqlQuery remove(db_);
    remove.prepare(QStringLiteral("DELETE FROM trade_tags WHERE trade_id = ?"));
    remove.addBindValue(int64Value(tradeId));
    if (!remove.exec()) {
        logFormat(LogLevel::Warn, "Journal DB setTradeTags delete: {}", errorLogText(remove.lastError()));
        return false;
    }
    QSqlQuery insert(db_);
    insert.prepare(QStringLiteral("INSERT OR IGNORE INTO trade_tags(trade_id, tag_id) VALUES(?,?)"));
    // Repeated ids in the list do no harm, because the insert ignores a link that is already
    // there.
    for (const int32_t tagId : tagIds) {
        bindAll(insert, {int64Value(tradeId), int32Value(tagId)});
        if (!insert.exec()) {
            logFormat(LogLevel::Warn, "Journal DB setTradeTags insert: {}", errorLogText(insert.lastError()));
            return false;
        }
    }
    return true;
}

bool JournalDb::deleteTrade(int64_t tradeId)
{
    if (!open())
        return false;
    // Inside a store transaction the deletes ride on it; otherwise they get their own.
    const bool ownTransaction = openTransactions_ == 0 && db_.transaction();
    // Rows that refer to the trade go first and the trade itself last, so no step leaves fills or
    // tag links pointing at a trade that is gone.
    static const QString statements[] = {QStringLiteral("DELETE FROM fills WHERE trade_id = ?"),
                                         QStringLiteral("DELETE FROM trade_tags WHERE trade_id = ?"),
                                         QStringLiteral("DELETE FROM trades WHERE id = ?")};
    bool ok = true;
    for (const QString& sql : statements) {
        QSqlQuery query(db_);
        query.prepare(sql);
        query.addBindValue(int64Value(tradeId));
        if (!query.exec()) {
            logFormat(LogLevel::Warn, "Journal DB deleteTrade: {} — {}", sql.toStdString(),
                      errorLogText(query.lastError()));
            ok = false;
            break;
        }
    }
    // Without a transaction of its own the method neither commits nor rolls back. On false,
    // whoever opened the surrounding transaction decides what happens to the deletes that did run.
    if (!ownTransaction)
        return ok;
    if (!ok) {
        db_.rollback();
        return false;
    }
    return db_.commit();
}

// Reads trades, fills and tag links with three queries and joins them in memory through a map from
// id to list position, which avoids one query per trade. The trades come back ordered by closing
// time.
QList<JournalTrade> JournalDb::loadTrades()
{
    if (prepared_.trades)
        return *std::exchange(prepared_.trades, std::nullopt);
    QList<JournalTrade> trades;
    if (!open())
        return trades;

    QSqlQuery tradeQuery(db_);
    // Forward-only lets Qt drop each row once it is passed, which matters for tables read whole.
    tradeQuery.setForwardOnly(true);
    if (!tradeQuery.exec(kSelectTradesSql))
        return trades;
    while (tradeQuery.next())
        trades.append(readTrade(tradeQuery));
    // Ends the read before the next query starts, so no cursor on trades stays open meanwhile.
    tradeQuery.finish();

    // Holds list positions, valid because the list no longer grows or changes order once this map
    // is filled.
    QHash<int64_t, qsizetype> indexById;
    indexById.reserve(trades.size());
    for (qsizetype i = 0; i < trades.size(); ++i)
        indexById.insert(trades[i].id, i);

    QSqlQuery fillQuery(db_);
    fillQuery.setForwardOnly(true);
    if (fillQuery.exec(kSelectFillsSql)) {
        while (fillQuery.next()) {
            // A fill whose trade was not loaded is skipped; indexing the list with a missing entry
            // would be undefined behaviour.
            const auto found = indexById.constFind(fillQuery.value(0).toLongLong());
            if (found == indexById.constEnd())
                continue;
            JournalTrade& trade = trades[*found];
            (fillQuery.value(7).toInt() != 0 ? trade.exitFills : trade.entryFills).append(readFill(fillQuery));
        }
    }
    fillQuery.finish();

    QSqlQuery tagQuery(db_);
    tagQuery.setForwardOnly(true);
    if (tagQuery.exec(QStringLiteral("SELECT trade_id, tag_id FROM trade_tags"))) {
        while (tagQuery.next()) {
            const auto found = indexById.constFind(tagQuery.value(0).toLongLong());
            if (found != indexById.constEnd())
                trades[*found].tagIds.append(tagQuery.value(1).toInt());
        }
    }
    return trades;
}

// Returns the (source, import key) pairs of stored fills. An empty key identifies nothing, so
// fills without one are left out.
QList<QPair<QString, QString>> JournalDb::loadImportKeys()
{
    if (prepared_.importKeys)
        return *std::exchange(prepared_.importKeys, std::nullopt);
    QList<QPair<QString, QString>> keys;
    if (!open())
        return keys;
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT source, import_key FROM fills WHERE import_key <> ''")))
        return keys;
    while (query.next())
        keys.append({query.value(0).toString(), query.value(1).toString()});
    return keys;
}

// -- open trips --

bool JournalDb::saveOpenTrip(const OpenTripRow& row)
{
    if (!open())
        return false;
    QSqlQuery query(db_);
    query.prepare(kSaveOpenTripSql);
    // The row's own fillsJson is passed on unchanged. One row is kept per trip key, so a later
    // checkpoint of the same trip replaces the earlier one.
    bindOpenTrip(query, row, row.fillsJson);
    if (query.exec())
        return true;
    logFormat(LogLevel::Warn, "{}", saveOpenTripFailure(query.lastError()).toStdString());
    return false;
}

void JournalDb::deleteOpenTrip(const QString& tripKey)
{
    if (!open())
        return;
    QSqlQuery query(db_);
    query.prepare(QStringLiteral("DELETE FROM open_trips WHERE trip_key = ?"));
    query.addBindValue(sqlTextValue(tripKey));
    query.exec();
}

// The opening time guards a newer trip under the same key. If a trip opened at 1000 has closed and
// another opened at 2000 was saved since, deleting with 1000 matches nothing and the newer
// checkpoint stays.
void JournalDb::deleteOpenTripOpenedAt(const QString& tripKey, int64_t openMs)
{
    if (!open())
        return;
    QSqlQuery query(db_);
    query.prepare(QStringLiteral("DELETE FROM open_trips WHERE trip_key = ? AND open_ms = ?"));
    bindAll(query, {sqlTextValue(tripKey), int64Value(openMs)});
    query.exec();
}

// Restores only what a checkpoint holds: trade fields without a column in open_trips, such as
// grossPnl and closeMs, keep the defaults of JournalTrade. The fills stay in their JSON text for
// the caller to parse.
QList<OpenTripRow> JournalDb::loadOpenTrips()
{
    if (prepared_.openTrips)
        return *std::exchange(prepared_.openTrips, std::nullopt);
    QList<OpenTripRow> rows;
    if (!open())
        return rows;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(kSelectOpenTripsSql))
        return rows;
    while (q.next()) {
        OpenTripRow row;
        JournalTrade& t = row.trade;
        row.tripKey = q.value(0).toString();
        t.account = q.value(1).toString();
        t.symbol = q.value(2).toString();
        t.direction = q.value(3).toInt();
        t.qtyMax = q.value(4).toDouble();
        t.multiplier = q.value(5).toDouble();
        t.fees = q.value(6).toDouble();
        t.openMs = q.value(7).toLongLong();
        t.plannedStop = readOptionalDouble(q.value(8));
        t.plannedTarget = readOptionalDouble(q.value(9));
        t.mfe = q.value(10).toDouble();
        t.mae = q.value(11).toDouble();
        t.timeToMfeMs = q.value(12).toLongLong();
        t.timeToMaeMs = q.value(13).toLongLong();
        t.rating = q.value(14).toInt();
        t.note = q.value(15).toString();
        t.tagIds = splitIdList(q.value(16).toString());
        t.playbookSnapshotId = q.value(17).toLongLong();
        t.playbookNodeId = q.value(18).toInt();
        t.playbookLabel = q.value(19).toString();
        t.playbookColorIndex = q.value(20).toInt();
        row.posQty = q.value(21).toInt();
        row.avgOpenPx = q.value(22).toDouble();
        row.realizedPts = q.value(23).toDouble();
        row.fillsJson = q.value(24).toString();
        row.entryJson = q.value(25).toString();
        t.screenshots = q.value(26).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        t.contextJson = q.value(27).toString();
        // The trade reference points into this row, so nothing may use it after the move.
        rows.append(std::move(row));
    }
    return rows;
}

// -- held closes --

namespace {
// Keeps these marks apart from other keys of journal_meta. Both places that write a mark and the
// one that looks for it put the same prefix in front.
const QString kHeldCloseMarkPrefix = QStringLiteral("held_close:");
const QString kMarkHeldCloseSql = QStringLiteral("INSERT OR REPLACE INTO journal_meta(key, value) VALUES(?, ?)");
}

// Records that a held close is in the journal, with the trade id as the value. Marking the same
// key again replaces the value and succeeds. An empty key is refused, since every close without a
// key would share one mark.
bool JournalDb::markHeldCloseStored(const QString& closeKey, int64_t tradeId)
{
    if (!open() || closeKey.isEmpty())
        return false;
    QSqlQuery query(db_);
    query.prepare(kMarkHeldCloseSql);
    bindAll(query, {kHeldCloseMarkPrefix + closeKey, QString::number(tradeId)});
    return query.exec();
}

// Only the existence of the mark counts; the stored trade id is not read. False can also mean an
// empty key, a closed database or a failed read, so it does not prove that the close is absent.
bool JournalDb::heldCloseStored(const QString& closeKey)
{
    if (!open() || closeKey.isEmpty())
        return false;
    QSqlQuery query(db_);
    query.prepare(QStringLiteral("SELECT 1 FROM journal_meta WHERE key = ?"));
    query.addBindValue(kHeldCloseMarkPrefix + closeKey);
    return query.exec() && query.next();
}

// -- tags, groups and days --

QList<JournalTagGroup> JournalDb::loadTagGroups()
{
    if (prepared_.tagGroups)
        return *std::exchange(prepared_.tagGroups, std::nullopt);
    QList<JournalTagGroup> groups;
    if (!open())
        return groups;
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, name, exclusive FROM tag_groups ORDER BY id")))
        return groups;
    while (query.next())
        groups.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt() != 0});
    return groups;
}

// Tags come grouped by kind and, within a kind, in order of id.
QList<JournalTag> JournalDb::loadTags()
{
    if (prepared_.tags)
        return *std::exchange(prepared_.tags, std::nullopt);
    QList<JournalTag> tags;
    if (!open())
        return tags;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id, name, group_id, color_index, score, kind, level FROM tags ORDER BY kind, id")))
        return tags;
    while (q.next()) {
        JournalTag tag;
        tag.id = q.value(0).toInt();
        tag.name = q.value(1).toString();
        tag.groupId = q.value(2).toInt();
        tag.colorIndex = q.value(3).toInt();
        tag.score = q.value(4).toInt();
        tag.kind = q.value(5).toInt();
        tag.level = q.value(6).toInt();
        tags.append(tag);
    }
    return tags;
}

// Returns the new group's id, or -1 when the database is closed or refuses the row.
int32_t JournalDb::insertTagGroup(const QString& name, bool exclusive)
{
    if (!open())
        return -1;
    QSqlQuery query(db_);
    query.prepare(QStringLiteral("INSERT INTO tag_groups(name, exclusive) VALUES(?,?)"));
    bindAll(query, {name, boolValue(exclusive)});
    return query.exec() ? int32_t(query.lastInsertId().toInt()) : -1;
}

// The id in the given tag is not used; the database assigns one and it is returned, or -1 on
// failure. The group id is stored as given, without a check here that such a group exists.
int32_t JournalDb::insertTag(const JournalTag& tag)
{
    if (!open())
        return -1;
    QSqlQuery query(db_);
    query.prepare(QStringLiteral(
        "INSERT INTO tags(name, group_id, color_index, score, kind, level) VALUES(?,?,?,?,?,?)"));
    bindAll(query, {tag.name, int32Value(tag.groupId), int32Value(tag.colorIndex), int32Value(tag.score),
                    int32Value(tag.kind), int32Value(tag.level)});
    return query.exec() ? int32_t(query.lastInsertId().toInt()) : -1;
}

namespace {

// The tag and its trades' links to it: the savepoint's caller keeps the two together.
bool deleteTagRows(const QSqlDatabase& db, int32_t tagId, QString* failure)
{
    // Stops at the first statement that fails, so on false the tag may be gone with its links
    // still there until the caller rolls back. The failure pointer may be null.
    for (const QString& sql : {QStringLiteral("DELETE FROM tags WHERE id = ?"),
                               QStringLiteral("DELETE FROM trade_tags WHERE tag_id = ?")}) {
        QSqlQuery query(db);
        query.prepare(sql);
        query.addBindValue(int32Value(tagId));
        if (query.exec())
            continue;
        if (failure)
            *failure = QStringLiteral("Journal DB deleteTag failed — tag %1: %2")
                           .arg(QString::number(tagId), query.lastError().text());
        return false;
    }
    return true;
}

// Always returns a note carrying the date asked for. A day without a row and a failed read both
// give the default fields, so the caller cannot tell the two apart.
DayNote readDayNote(const QSqlDatabase& db, const QDate& date)
{
    DayNote note;
    note.date = date;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT note, rating, day_tag_ids, plan_bias, plan_levels, plan_risk, plan_setups, "
                             "review_mistake, review_strength, review_lesson, matched_plan FROM day_notes "
                             "WHERE date = ?"));
    // Days are keyed by ISO text such as 2024-03-05. writeDayNote uses the same form, and a
    // different one on either side would never find the row.
    q.addBindValue(date.toString(Qt::ISODate));
    if (!q.exec() || !q.next())
        return note;
    note.note = q.value(0).toString();
    note.rating = q.value(1).toInt();
    note.dayTagIds = splitIdList(q.value(2).toString());
    note.planBias = q.value(3).toString();
    note.planLevels = q.value(4).toString();
    note.planRisk = q.value(5).toString();
    note.planSetups = q.value(6).toString();
    note.reviewMistake = q.value(7).toString();
    note.reviewStrength = q.value(8).toString();
    note.reviewLesson = q.value(9).toString();
    note.matchedPlan = q.value(10).toInt() != 0;
    return note;
}

// Here the failure pointer must not be null, unlike in deleteTagRows. It is written only when the
// statement fails.
bool writeDayNote(const QSqlDatabase& db, const DayNote& note, QString* failure)
{
    QSqlQuery query(db);
    query.prepare(kSaveDayNoteSql);
    bindAll(query, {note.date.toString(Qt::ISODate), sqlTextValue(note.note), int32Value(note.rating),
                    sqlTextValue(joinIdList(note.dayTagIds)), sqlTextValue(note.planBias),
                    sqlTextValue(note.planLevels), sqlTextValue(note.planRisk), sqlTextValue(note.planSetups),
                    sqlTextValue(note.reviewMistake), sqlTextValue(note.reviewStrength),
                    sqlTextValue(note.reviewLesson), boolValue(note.matchedPlan)});
    if (query.exec())
        return true;
    *failure = QStringLiteral("Journal DB saveDayNote failed — %1").arg(query.lastError().text());
    return false;
}

} // namespace

void JournalDb::deleteTag(int32_t tagId)
{
    if (!open())
        return;
    deleteTagRows(db_, tagId, nullptr);
}

DayNote JournalDb::loadDayNote(const QDate& date)
{
    if (!open()) {
        DayNote note;
        note.date = date;
        return note;
    }
    return readDayNote(db_, date);
}

// An invalid date is refused because it has no ISO text to key the row by.
bool JournalDb::saveDayNote(const DayNote& note)
{
    if (!open() || !note.date.isValid())
        return false;
    QString failure;
    if (writeDayNote(db_, note, &failure))
        return true;
    logFormat(LogLevel::Warn, "{}", failure.toStdString());
    return false;
}

// -- whole database --

bool JournalDb::snapshotTo(const QString& target, QString* error)
{
    const auto refuse = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!open())
        return refuse(QStringLiteral("the journal database is closed"));
    // The copy is read through a second connection, which sees only committed data, so a snapshot
    // taken during a write would lack that write.
    if (openTransactions_ >= 1)
        return refuse(QStringLiteral("a journal write is in flight"));
    return snapshotDatabaseFile(path_, target, error);
}

// Copies the database file with VACUUM INTO over a read-only connection of its own, so it needs no
// open JournalDb and leaves the source unchanged. It returns true only if no step failed and the
// target exists afterwards; error may be null.
bool snapshotDatabaseFile(const QString& database, const QString& target, QString* error)
{
    const auto refuse = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (QFileInfo::exists(target))
        return refuse(QStringLiteral("%1 already exists").arg(QDir::toNativeSeparators(target)));

    // SQLite creates the copy's file but not its folders.
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Qt looks connections up by name, and adding a name already in use replaces that connection.
    // The atomic counter gives each call its own name, also when copies run on several threads.
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("veltrane_journal_copy_%1").arg(++serial);
    QString failure;
    {
        // The inner block ends the lives of the connection object and its query before
        // removeDatabase is called; Qt requires that no object still uses a connection when it is
        // removed.
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        source.setDatabaseName(database);
        // Read-only also means that a missing source fails to open, where SQLite would otherwise
        // create an empty database at that path.
        source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!source.open()) {
            failure = source.lastError().text();
        } else {
            // The path is bound, never spliced into the statement.
            QSqlQuery query(source);
            query.prepare(QStringLiteral("VACUUM INTO ?"));
            query.addBindValue(QDir::fromNativeSeparators(target));
            if (!query.exec())
                failure = query.lastError().text();
        }
        source.close();
    }
    QSqlDatabase::removeDatabase(name);
    // An empty text means success up to here. Since a target that existed was refused at the top,
    // a file found now is taken for a partial copy and removed, so a retry is not refused because
    // of it.
    if (!failure.isEmpty()) {
        logFormat(LogLevel::Warn, "Journal DB snapshot failed → {} — {}", target.toStdString(), failure.toStdString());
        if (QFileInfo::exists(target))
            QFile::remove(target);
        return refuse(failure);
    }
    if (!QFileInfo::exists(target))
        return refuse(QStringLiteral("the snapshot file was never created"));
    return true;
}

// Tests isOpen_ and does not call open(), so a journal that is not open simply counts as 0.
int JournalDb::countRows(const QString& table, const QString& condition)
{
    return isOpen_ ? countKnownRows(db_, table, condition) : 0;
}

// Returns 0 for a refused name, a table the database does not have and a failed query, as well as
// for an empty table. Thus "trades" with "close_ms > 0" runs SELECT COUNT(*) FROM trades WHERE
// close_ms > 0, while "trades" with "close_ms > 1" runs nothing.
int countKnownRows(const QSqlDatabase& db, const QString& table, const QString& condition)
{
    // Table and condition become SQL text, so only the fixed ones the archive uses pass.
    const char* knownTable = findExact(kCountableTables, table);
    // An empty condition becomes an empty string and means all rows; null is kept for a condition
    // that is not on the list, so the two must stay distinct.
    const char* knownCondition = condition.isEmpty() ? "" : findExact(kCountConditions, condition);
    if (!knownTable || !knownCondition)
        return 0;

    // A database without the table, which a plain count would answer with an error, is settled
    // here as zero rows.
    QSqlQuery exists(db);
    exists.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"));
    exists.addBindValue(QString::fromLatin1(knownTable));
    if (!exists.exec() || !exists.next())
        return 0;
    exists.finish();

    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(knownTable);
    if (*knownCondition)
        sql += QStringLiteral(" WHERE ") + QLatin1String(knownCondition);
    QSqlQuery count(db);
    if (!count.exec(sql) || !count.next())
        return 0;
    return count.value(0).toInt();
}

// -- the store writer's statements --

// Every statement is prepared once, the transaction's and the savepoint's too: parsing
// them again for every trade cost the writer as much as a fill's insert.
JournalWriteStatements::JournalWriteStatements(const QSqlDatabase& db)
    : db_(db)
    , connection_(sqliteConnectionOf(db.driver()->handle()))
    , begin_(connection_, QStringLiteral("BEGIN IMMEDIATE"))
    , commit_(connection_, QStringLiteral("COMMIT"))
    , rollback_(connection_, QStringLiteral("ROLLBACK"))
    , insertTrade_(connection_, insertTradeSql(true))
    , insertFill_(connection_, kInsertFillSql)
    , insertFillPair_(connection_, insertFillsSql(2))
    , insertTag_(connection_, insertTradeTagsSql(1))
    , saveOpenTrip_(connection_, kSaveOpenTripSql)
    , deleteOpenTrip_(connection_, QStringLiteral("DELETE FROM open_trips WHERE trip_key = ? AND open_ms = ?"))
    , deleteOpenTripKey_(connection_, QStringLiteral("DELETE FROM open_trips WHERE trip_key = ?"))
    , updateContext_(connection_, kUpdateContextSql)
    , updateGamma_(connection_, kUpdateGammaSql)
    , deleteTags_(connection_, QStringLiteral("DELETE FROM trade_tags WHERE trade_id = ?"))
    , deleteFills_(connection_, QStringLiteral("DELETE FROM fills WHERE trade_id = ?"))
    , deleteTrade_(connection_, QStringLiteral("DELETE FROM trades WHERE id = ?"))
    , updateRatingNote_(connection_, kUpdateRatingNoteSql)
    , updatePlaybookLink_(connection_, kUpdatePlaybookLinkSql)
    , savepoint_(connection_, QStringLiteral("SAVEPOINT store_write"))
    , release_(connection_, QStringLiteral("RELEASE store_write"))
    , rollbackTo_(connection_, QStringLiteral("ROLLBACK TO store_write"))
    , groupSavepoint_(connection_, QStringLiteral("SAVEPOINT store_group"))
    , groupRelease_(connection_, QStringLiteral("RELEASE store_group"))
    , groupRollbackTo_(connection_, QStringLiteral("ROLLBACK TO store_group"))
    , tradeRows_(connection_, insertTradeRowsSql, kTradeColumnCount + 1)
    , fillRows_(connection_, insertFillsSql, kFillColumnCount)
    , tagRows_(connection_, insertTradeTagsSql, 2)
    , findTagGroup_(db)
    , insertTagGroup_(db)
    , insertNewTag_(db)
{
    // A new tag is rare and reads back its row and ids: through the Qt driver.
    findTagGroup_.prepare(QStringLiteral("SELECT id FROM tag_groups WHERE name = ? ORDER BY id LIMIT 1"));
    // A group made on the way to a new tag starts as not exclusive, whereas
    // JournalDb::insertTagGroup lets the caller choose.
    insertTagGroup_.prepare(QStringLiteral("INSERT INTO tag_groups(name, exclusive) VALUES(?,0)"));
    insertNewTag_.prepare(QStringLiteral(
        "INSERT INTO tags(name, group_id, color_index, score, kind, level) VALUES(?,?,?,?,?,?)"));
}

bool JournalWriteStatements::begin()
{
    // Taken at the start, so a busy file waits here rather than failing a later write.
    return begin_.run();
}

// The reason is copied so that it is still there after the call. A commit refused because the file
// is busy leaves the transaction open, so the caller still has to try again or call rollback().
bool JournalWriteStatements::commit()
{
    if (commit_.run())
        return true;
    commitError_ = commit_.error().text();
    return false;
}

void JournalWriteStatements::rollback()
{
    rollback_.run();
}

// Writes one trade under the id it already carries, with its fills and tags, or nothing at all.
// Neither pointer may be null. failure is written only on a refusal, and importKeyClash tells a
// fill already in the journal from other errors.
bool JournalWriteStatements::insertTrade(const JournalTrade& trade, bool* importKeyClash, QString* failure)
{
    *importKeyClash = false;
    if (!savepoint_.run()) {
        *failure = insertTradeFailure(savepoint_.error());
        return false;
    }
    // Undo and then release, both needed: the savepoint would otherwise stay on the stack, and the
    // next write would nest inside it.
    const auto rollBack = [this] {
        rollbackTo_.run();
        release_.run();
        return false;
    };
    StatementValues tradeRow{insertTrade_};
    // The id is bound first because insertTradeSql(true) puts it before kTradeColumns; tradeValues
    // then continues at position 2.
    tradeRow.integer(trade.id);
    tradeValues(tradeRow, trade);
    if (!insertTrade_.run()) {
        *failure = insertTradeFailure(insertTrade_.error());
        return rollBack();
    }
    if (!insertFills(trade, importKeyClash, failure))
        return rollBack();
    for (const int32_t tagId : trade.tagIds) {
        insertTag_.bindInt(1, trade.id);
        insertTag_.bindInt(2, tagId);
        if (!insertTag_.run()) {
            *failure = insertTradeFailure(insertTag_.error());
            return rollBack();
        }
    }
    if (!release_.run()) {
        *failure = insertTradeFailure(release_.error());
        return rollBack();
    }
    return true;
}

// Only works out which statement sizes may be used; the statements themselves are prepared when
// statementFor first needs them.
JournalWriteStatements::RowsInsert::RowsInsert(sqlite3* connection, QString (*sql)(int rows), int valuesPerRow)
    : connection_(connection), sql_(sql)
{
    // Passing -1 asks for the limit without changing it. With no connection the limit is taken as
    // one row's values, which leaves only the single-row size.
    const int values = connection ? sqlite3_limit(connection, SQLITE_LIMIT_VARIABLE_NUMBER, -1) : valuesPerRow;
    // A limit of 999 values and 30 per trade gives 33 rows, while 2 per tag link gives 499, cut to
    // 128. The lower bound keeps at least the single-row size.
    const int mostRows = std::clamp(values / valuesPerRow, 1, kMostRowsAStatement);
    // One slot for each power of two up to the maximum: 33 rows have a bit width of 6, so the
    // slots stand for 1, 2, 4, 8, 16 and 32 rows; 128 rows give 8 slots.
    bySize_.resize(std::size_t(std::bit_width(unsigned(mostRows))));
}

// Chooses the largest power of two that fits both the rows left and the limit, so a few prepared
// statements cover any count. left must be at least 1: for 0 the subtraction would wrap round.
SqliteStatement& JournalWriteStatements::RowsInsert::statementFor(std::size_t left, std::size_t* rows)
{
    // With 8 slots, 300 rows have a bit width of 9, cut to 8, so slot 7 takes 128 rows. The rest
    // goes as 128, 32, 8 and 4.
    const std::size_t size = std::min<std::size_t>(std::bit_width(left), bySize_.size()) - 1;
    *rows = std::size_t(1) << size;
    std::unique_ptr<SqliteStatement>& statement = bySize_[size];
    if (!statement)
        statement = std::make_unique<SqliteStatement>(connection_, sql_(int(*rows)));
    return *statement;
}

// Writes a group of trades all or none, with far fewer statements than insertTrade needs one by
// one. It reports only that the group failed, not which trade or why; insertTrade gives the reason
// for a single trade. Every trade must already have its id, since the fill and tag rows refer to
// it.
bool JournalWriteStatements::insertTrades(std::span<const JournalTrade* const> trades)
{
    if (!groupSavepoint_.run())
        return false;
    // Trades go in before the fills and tags that name them. The first refusal skips the rest, and
    // a failed release is undone in the same way.
    if (insertTradeRows(trades) && insertFillRows(trades) && insertTagRows(trades) && groupRelease_.run())
        return true;
    groupRollbackTo_.run();
    groupRelease_.run();
    return false;
}

template <typename BindRow>
bool JournalWriteStatements::insertRows(RowsInsert& insert, std::size_t count, BindRow bindRow)
{
    // Three fills go as a statement of two and then one of one. Rows already sent stay in place
    // when a later statement fails, so the caller needs a savepoint around this, as insertTrades
    // has.
    for (std::size_t first = 0; first < count;) {
        std::size_t rows = 0;
        SqliteStatement& statement = insert.statementFor(count - first, &rows);
        // Starts again at position 1 for each statement and counts on through its rows: two fills
        // fill positions 1 to 22. bindRow must therefore bind exactly one full row per call.
        StatementValues values{statement};
        for (std::size_t i = first; i < first + rows; ++i)
            bindRow(values, i);
        if (!statement.run())
            return false;
        first += rows;
    }
    return true;
}

bool JournalWriteStatements::insertTradeRows(std::span<const JournalTrade* const> trades)
{
    return insertRows(tradeRows_, trades.size(), [&](StatementValues& values, std::size_t i) {
        values.integer(trades[i]->id);
        tradeValues(values, *trades[i]);
    });
}

bool JournalWriteStatements::insertFillRows(std::span<const JournalTrade* const> trades)
{
    // The entries point into the caller's trades, so the list is rebuilt on every call and is good
    // only while those trades are alive and unchanged.
    fillRowsOf_.clear();
    // Flattening the fills first lets one statement span several trades; grouped trade by trade,
    // most statements would be small ones for trades with few fills.
    for (const JournalTrade* trade : trades) {
        for (const JournalFill& fill : trade->entryFills)
            fillRowsOf_.push_back({trade->id, &fill, false});
        for (const JournalFill& fill : trade->exitFills)
            fillRowsOf_.push_back({trade->id, &fill, true});
    }
    return insertRows(fillRows_, fillRowsOf_.size(), [&](StatementValues& values, std::size_t i) {
        fillValues(values, fillRowsOf_[i].tradeId, *fillRowsOf_[i].fill, fillRowsOf_[i].isExit);
    });
}

bool JournalWriteStatements::insertTagRows(std::span<const JournalTrade* const> trades)
{
    // Flattened like the fills, so that links of several trades share a statement. Each pair is
    // (trade id, tag id), the order insertTradeTagsSql expects.
    tagRowsOf_.clear();
    for (const JournalTrade* trade : trades) {
        for (const int32_t tagId : trade->tagIds)
            tagRowsOf_.emplace_back(trade->id, tagId);
    }
    return insertRows(tagRows_, tagRowsOf_.size(), [&](StatementValues& values, std::size_t i) {
        values.integer(tagRowsOf_[i].first);
        values.integer(tagRowsOf_[i].second);
    });
}

bool JournalWriteStatements::insertFills(const JournalTrade& trade, bool* importKeyClash, QString* failure)
{
    // Describes the refusal and sets the clash flag from the statement's error. For a pair it does
    // not tell which of the two fills was refused, but the caller drops the whole trade either
    // way.
    const auto refused = [&](const SqliteStatement& statement) {
        *failure = fillInsertFailure(trade.id, statement.error());
        *importKeyClash = isImportKeyConflict(statement.error());
        return false;
    };
    // Two rows a statement: half the statements' own work for the same rows in the same order.
    const JournalFill* held = nullptr;
    // A pair can join the last entry to the first exit, so the held fill's side has to be
    // remembered apart from the loop's. One entry and two exits go as (entry, exit 1) and then
    // exit 2 alone.
    bool heldIsExit = false;
    for (const bool isExit : {false, true}) {
        for (const JournalFill& fill : isExit ? trade.exitFills : trade.entryFills) {
            if (!held) {
                // Keeping the address works because the loop runs over the trade's own lists and
                // not over copies, so the fill is still there in the next pass and after the
                // loops.
                held = &fill;
                heldIsExit = isExit;
                continue;
            }
            StatementValues rows{insertFillPair_};
            fillValues(rows, trade.id, *held, heldIsExit);
            fillValues(rows, trade.id, fill, isExit);
            held = nullptr;
            if (!insertFillPair_.run())
                return refused(insertFillPair_);
        }
    }
    // Nothing is held when the number of fills is even, zero included; an odd one leaves its last
    // fill for the single-row statement.
    if (!held)
        return true;
    StatementValues row{insertFill_};
    fillValues(row, trade.id, *held, heldIsExit);
    return insertFill_.run() || refused(insertFill_);
}

bool JournalWriteStatements::saveOpenTrip(const OpenTripRow& row, const QString& fillsJson, QString* failure)
{
    StatementValues values{saveOpenTrip_};
    openTripValues(values, row, fillsJson);
    if (saveOpenTrip_.run())
        return true;
    *failure = saveOpenTripFailure(saveOpenTrip_.error());
    return false;
}

// Same rule as JournalDb::deleteOpenTripOpenedAt: a trip saved later under this key has another
// opening time and is kept.
void JournalWriteStatements::deleteOpenTripOpenedAt(const QString& tripKey, int64_t openMs)
{
    deleteOpenTrip_.bindText(1, tripKey);
    deleteOpenTrip_.bindInt(2, openMs);
    deleteOpenTrip_.run();
}

// Stores a held close as one step: the trade, the removal of its open trip and the mark that the
// close is stored. An empty tripKey or closeKey skips its part. If a checked step fails, the group
// savepoint takes everything back, the trip's removal included.
bool JournalWriteStatements::insertHeldClose(const JournalTrade& trade, const QString& tripKey,
                                             const QString& closeKey, bool* importKeyClash, QString* failure)
{
    *importKeyClash = false;
    if (!groupSavepoint_.run()) {
        *failure = insertTradeFailure(groupSavepoint_.error());
        return false;
    }
    // insertTrade uses its own savepoint, store_write, inside store_group. Releasing the inner one
    // only merges its rows into the outer one, so they can still be undone below.
    bool written = insertTrade(trade, importKeyClash, failure);
    if (written && !tripKey.isEmpty())
        deleteOpenTripOpenedAt(tripKey, trade.openMs);
    // Without its mark a replay of the recovery file could write the close a second time.
    if (written && !closeKey.isEmpty()) {
        // Runs through Qt, but on the same connection, so the mark belongs to the same savepoint
        // as the trade. It has the form that JournalDb::heldCloseStored looks for.
        QSqlQuery mark(db_);
        mark.prepare(kMarkHeldCloseSql);
        bindAll(mark, {kHeldCloseMarkPrefix + closeKey, QString::number(trade.id)});
        written = mark.exec();
        if (!written)
            *failure = insertTradeFailure(mark.lastError());
    }
    if (written && groupRelease_.run())
        return true;
    // If written is still true, only the release can have failed; in the other cases the step that
    // failed has already filled in its own reason.
    if (written)
        *failure = insertTradeFailure(groupRelease_.error());
    groupRollbackTo_.run();
    groupRelease_.run();
    return false;
}

// Deletes whatever trip is stored under the key, whenever it was opened. Where a newer trip may
// have taken over the key, deleteOpenTripOpenedAt is the one to use.
void JournalWriteStatements::deleteOpenTrip(const QString& tripKey)
{
    deleteOpenTripKey_.bindText(1, tripKey);
    deleteOpenTripKey_.run();
}

// Without a gamma value the three gamma columns keep what they hold. Unlike
// JournalDb::updateContext this does not look at the number of rows, so a trade id without a row
// is not reported as a failure here.
bool JournalWriteStatements::updateContext(int64_t tradeId, const QString& screenshots, const QString& contextJson,
                                           const std::optional<EntryGamma>& gamma, QString* failure)
{
    updateContext_.bindText(1, screenshots);
    updateContext_.bindText(2, contextJson);
    updateContext_.bindInt(3, tradeId);
    // Points at the statement that failed, so one message at the end can read the error from the
    // right one; null means no failure so far.
    SqliteStatement* refused = updateContext_.run() ? nullptr : &updateContext_;
    if (!refused && gamma) {
        updateGamma_.bindInt(1, gamma->sign);
        updateGamma_.bindDouble(2, gamma->zeroDtePct);
        updateGamma_.bindDouble(3, gamma->wallDistPts);
        updateGamma_.bindInt(4, tradeId);
        if (!updateGamma_.run())
            refused = &updateGamma_;
    }
    if (!refused)
        return true;
    *failure = QStringLiteral("Journal DB updateContext failed — trade %1: %2").arg(QString::number(tradeId),
                                                                                    refused->error().text());
    return false;
}

// Replaces all tags of the trade. It sets no savepoint, so after a refusal the delete may already
// have taken effect within the caller's transaction; setTradeTagsAll adds a savepoint around it.
bool JournalWriteStatements::setTradeTags(int64_t tradeId, const QList<int32_t>& tagIds, QString* failure)
{
    deleteTags_.bindInt(1, tradeId);
    SqliteStatement* refused = deleteTags_.run() ? nullptr : &deleteTags_;
    for (qsizetype i = 0; !refused && i < tagIds.size(); ++i) {
        insertTag_.bindInt(1, tradeId);
        insertTag_.bindInt(2, tagIds.at(i));
        if (!insertTag_.run())
            refused = &insertTag_;
    }
    if (!refused)
        return true;
    *failure = QStringLiteral("Journal DB setTradeTags failed — trade %1: %2").arg(QString::number(tradeId),
                                                                                refused->error().text());
    return false;
}

// Stores a tag in the group of the given name and makes that group if there is none. On success
// tag.id and tag.groupId hold the stored ids; on failure they may hold values of rows that were
// rolled back, so the caller must not use them.
bool JournalWriteStatements::createTag(JournalTag& tag, const QString& groupName, bool* groupMade, QString* failure)
{
    *groupMade = false;
    // Takes the error text before it runs the rollback statements, so the message gives the first
    // failure and not the outcome of the cleanup.
    const auto refuse = [&](const QSqlError& error, bool rollBack) {
        *failure = QStringLiteral("Journal DB insertTag failed — tag %1: %2").arg(tag.name, error.text());
        if (rollBack) {
            rollbackTo_.run();
            release_.run();
        }
        return false;
    };
    // No rollback here: this call has no savepoint yet, and the name could only match one set
    // further out.
    if (!savepoint_.run())
        return refuse(savepoint_.error(), false);
    // If several groups share the name, the query returns the one with the lowest id, so the
    // choice is the same each time.
    bindAll(findTagGroup_, {sqlTextValue(groupName)});
    if (!findTagGroup_.exec())
        return refuse(findTagGroup_.lastError(), true);
    const bool found = findTagGroup_.next();
    tag.groupId = found ? findTagGroup_.value(0).toInt() : 0;
    // Ends the lookup once its value has been copied, so no read is open while the inserts and the
    // release run. After this the query holds no row to read from.
    findTagGroup_.finish();
    if (!found) {
        bindAll(insertTagGroup_, {sqlTextValue(groupName)});
        if (!insertTagGroup_.exec())
            return refuse(insertTagGroup_.lastError(), true);
        tag.groupId = insertTagGroup_.lastInsertId().toInt();
        *groupMade = true;
    }
    bindAll(insertNewTag_, {tag.name, int32Value(tag.groupId), int32Value(tag.colorIndex), int32Value(tag.score),
                            int32Value(tag.kind), int32Value(tag.level)});
    // The flag is cleared on failure because the rollback also removes a group made just before; a
    // caller told otherwise would show a group that is not stored.
    if (!insertNewTag_.exec()) {
        *groupMade = false;
        return refuse(insertNewTag_.lastError(), true);
    }
    tag.id = insertNewTag_.lastInsertId().toInt();
    if (!release_.run()) {
        *groupMade = false;
        return refuse(release_.error(), true);
    }
    return true;
}

// Deletes the trade with its fills and tag links as one step. A refused statement stops the loop,
// and its error is put into the message before the rollback runs.
bool JournalWriteStatements::deleteTrade(int64_t tradeId, QString* failure)
{
    SqliteStatement* refused = savepoint_.run() ? nullptr : &savepoint_;
    for (SqliteStatement* statement : {&deleteFills_, &deleteTags_, &deleteTrade_}) {
        if (refused)
            break;
        statement->bindInt(1, tradeId);
        if (!statement->run())
            refused = statement;
    }
    if (!refused && release_.run())
        return true;
    // Reaching this with nothing refused means the deletes worked and the release did not.
    if (!refused)
        refused = &release_;
    *failure = tradeDeleteFailure(tradeId, refused->error().text());
    // If the savepoint itself was refused there is nothing of this call to undo, and rolling back
    // by name could hit a savepoint set further out.
    if (refused != &savepoint_) {
        rollbackTo_.run();
        release_.run();
    }
    return false;
}

// Replaces the tags of several trades, all or none. An empty list succeeds and changes nothing.
bool JournalWriteStatements::setTradeTagsAll(const std::vector<std::pair<int64_t, QList<int32_t>>>& tradeTags,
                                             QString* failure)
{
    if (!savepoint_.run()) {
        *failure = QStringLiteral("Journal DB setTradeTags failed — %1").arg(savepoint_.error().text());
        return false;
    }
    // all_of stops at the first trade that fails, so the failure text is that trade's and no later
    // call overwrites it.
    const bool all = std::all_of(tradeTags.cbegin(), tradeTags.cend(), [&](const auto& trade) {
        return setTradeTags(trade.first, trade.second, failure);
    });
    if (all && release_.run())
        return true;
    if (all)
        *failure = QStringLiteral("Journal DB setTradeTags failed — %1").arg(release_.error().text());
    rollbackTo_.run();
    release_.run();
    return false;
}

bool JournalWriteStatements::updateRatingNote(int64_t tradeId, int32_t rating, const QString& note, QString* failure)
{
    updateRatingNote_.bindInt(1, rating);
    updateRatingNote_.bindText(2, note);
    updateRatingNote_.bindInt(3, tradeId);
    if (updateRatingNote_.run())
        return true;
    *failure = ratingNoteFailure(tradeId, updateRatingNote_.error().text());
    return false;
}

bool JournalWriteStatements::updatePlaybookLink(int64_t tradeId, int64_t snapshotId, int32_t nodeId,
                                                const QString& label, int32_t colorIndex, QString* failure)
{
    updatePlaybookLink_.bindInt(1, snapshotId);
    updatePlaybookLink_.bindInt(2, nodeId);
    updatePlaybookLink_.bindText(3, label);
    updatePlaybookLink_.bindInt(4, colorIndex);
    updatePlaybookLink_.bindInt(5, tradeId);
    if (updatePlaybookLink_.run())
        return true;
    *failure = playbookLinkFailure(tradeId, updatePlaybookLink_.error().text());
    return false;
}

// Reads through the writer's own connection, so it also sees a day note written earlier in a
// transaction that is still open.
DayNote JournalWriteStatements::loadDayNote(const QDate& date)
{
    return readDayNote(db_, date);
}

bool JournalWriteStatements::saveDayNote(const DayNote& note, QString* failure)
{
    return writeDayNote(db_, note, failure);
}

// Removes the tag and its links to trades as one step. The caller must pass an empty failure text,
// because the emptiness is tested below to find out which step failed.
bool JournalWriteStatements::deleteTag(int32_t tagId, QString* failure)
{
    if (!savepoint_.run()) {
        *failure = QStringLiteral("Journal DB deleteTag failed — tag %1: %2")
                       .arg(QString::number(tagId), savepoint_.error().text());
        return false;
    }
    if (deleteTagRows(db_, tagId, failure) && release_.run())
        return true;
    // deleteTagRows fills in the text when one of its deletes fails, so an empty text here means
    // that the release was refused.
    if (failure->isEmpty())
        *failure = QStringLiteral("Journal DB deleteTag failed — tag %1: %2")
                       .arg(QString::number(tagId), release_.error().text());
    rollbackTo_.run();
    release_.run();
    return false;
}

// Runs a one-off write through the same statements the store writer uses. It opens no transaction,
// so a write that needs one calls begin and commit itself; the savepoints in the methods also work
// without one.
bool JournalDb::runWrite(const std::function<bool(JournalWriteStatements&, QString*)>& write, QString* failure)
{
    if (!open()) {
        *failure = QStringLiteral("Journal DB write failed — the journal is not open");
        return false;
    }
    // Prepared for this call and dropped when it returns, so write must not keep a reference to
    // them. Preparing the set each time is why repeated writes are better done through one
    // long-lived object.
    JournalWriteStatements statements(db_);
    return write(statements, failure);
}

QString ratingNoteFailure(int64_t tradeId, const QString& reason)
{
    return QStringLiteral("Journal edit write FAILED — trade %1 kept in memory only: %2")
        .arg(QString::number(tradeId), reason);
}

QString playbookLinkFailure(int64_t tradeId, const QString& reason)
{
    return QStringLiteral("Journal DB updatePlaybookLink failed — trade %1: %2").arg(QString::number(tradeId), reason);
}

// The wording follows from how a delete fails: the rollback leaves the trade's rows in place, so
// the next loadTrades reads the trade again.
QString tradeDeleteFailure(int64_t tradeId, const QString& reason)
{
    return QStringLiteral("Journal deferred delete FAILED — trade %1 kept in DB, resurrects at next launch: %2")
        .arg(QString::number(tradeId), reason);
}

} // namespace veltrane
