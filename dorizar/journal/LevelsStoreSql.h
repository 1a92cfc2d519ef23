// What the levels store's parts share: the statements they run, the work done on a
// connection of its own (a pool thread or the store's writer) and the stored rows' rules.
// Only the store's own sources include it.
#pragma once

#include "journal/LevelsStore.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QSqlError;
class QSqlQuery;

namespace veltrane {

// The levels of one symbol, oldest first, ties by id.
inline constexpr const char* kSymbolLevelsTail = "WHERE symbol = ? ORDER BY created_ms ASC, id ASC";

inline constexpr const char* kInsertLevelSql =
    "INSERT INTO levels(symbol, kind, price1, price2, price3, t1_ms, t2_ms, t3_ms, color_index, alert_armed, muted, "
    "note, params_json, line_width, line_style, created_ms, updated_ms) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// The same under a given id, bound first.
inline constexpr const char* kInsertLevelWithIdSql =
    "INSERT INTO levels(id, symbol, kind, price1, price2, price3, t1_ms, t2_ms, t3_ms, color_index, alert_armed, "
    "muted, note, params_json, line_width, line_style, created_ms, updated_ms) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// The level's own fields and its update time, by id; the creation time stays.
inline constexpr const char* kUpdateLevelSql =
    "UPDATE levels SET symbol = ?, kind = ?, price1 = ?, price2 = ?, price3 = ?, t1_ms = ?, t2_ms = ?, t3_ms = ?, "
    "color_index = ?, alert_armed = ?, muted = ?, note = ?, params_json = ?, line_width = ?, line_style = ?, "
    "updated_ms = ? WHERE id = ?";

// What the writer made of one level write.
struct LevelOnDisk {
    bool written = false;
    // The file could be read after the write: `row` is then the level as it holds it.
    bool known = false;
    std::optional<LevelObject> row;
};

// Everything that reaches the chart again must be drawable and comparable.
bool levelIsStorable(const LevelObject& level);

// The INSERT OR IGNORE of `rows` touches, nine values each.
QString insertTouchesSql(int rows);

// The nine values of one touch, from position `first` on.
void bindTouchValues(QSqlQuery& query, int first, int64_t levelId, const QVariant& symbol, const LevelTouchRow& row);

// The level's symbol, empty when there is no such row.
QString storedLevelSymbol(QSqlDatabase& db, int64_t id);

// The wall clock the store stamps its rows with.
int64_t levelsNowMs();

// Writes the rows in statements of kTouchRowsPerStatement; the rows that added a row.
// A statement that fails leaves none of its rows, so they go again one by one: each
// failing row is told and the others still land.
int32_t insertTouchRows(QSqlDatabase& db, int64_t levelId, const QString& symbol, const QList<LevelTouchRow>& rows);

// Both tables whole, as readLevelsSnapshot reads them, over a connection of its own: for
// the store's writer.
std::optional<LevelsSnapshot> readLevelsSnapshotOnOwnConnection(const QString& path);

// Runs on a pool thread: the connection is opened, used and removed there.
QList<LevelObject> readLevelsOnOwnConnection(const QString& path, const QStringList& symbols, bool touchedOnly);

// The backfill start only moves earlier.
bool stampBackfilledFrom(QSqlDatabase& db, int64_t levelId, int64_t fromMs);

// Runs on a pool thread or the store's writer: a backfill's rows and its start (none when
// `fromMs` is 0) in one transaction over a connection of its own; the rows added, nothing
// when the commit failed.
std::optional<int32_t> storeBackfillOnOwnConnection(const QString& path, int64_t levelId, const QString& symbol,
                                                    const QList<LevelTouchRow>& rows, int64_t fromMs);

// The level's own fields, in the order of kInsertLevelSql and of the update.
void bindLevelFields(QSqlQuery& q, const LevelObject& level);

// Whether the levels hold a plain level at the wanted one's price.
bool holdsPlainLevelAt(const QList<LevelObject>& levels, const LevelObject& wanted);

// Runs on a pool thread: each plain level inserted in one transaction over a connection of
// its own unless its symbol holds a plain level at its price by then, a level drawn
// meanwhile included; nothing when the commit failed.
std::optional<PlainLevelsAdded> addPlainLevelsOnOwnConnection(const QString& path, const QList<LevelObject>& wanted,
                                                             int64_t now);

// Runs on a pool thread: one live touch over a connection of its own, only while its level
// is stored (a level removed meanwhile takes its touches along); the rows added, nothing
// when the write failed.
std::optional<int32_t> storeTouchOnOwnConnection(const QString& path, int64_t levelId, const QString& symbol,
                                                 const LevelTouchRow& row);

// The level as the copy holds it, under its id: updated, or inserted when the file lacks it.
bool storeLevelRow(QSqlDatabase& db, const LevelObject& level);

bool deleteLevelRows(QSqlDatabase& db, int64_t id);

// False as well when the file holds no such level: the copy claimed one.
bool storeLevelFlag(QSqlDatabase& db, int64_t id, bool value, bool muted, int64_t nowMs);

// Runs on the store's writer: `write` in one transaction over a connection of its own,
// then, with `levelId` above 0, that level's row as the file holds it.
LevelOnDisk writeOnOwnConnection(const QString& path, int64_t levelId, const std::function<bool(QSqlDatabase&)>& write);

// Whether a level sorts before another as forSymbol gives them.
bool storedEarlier(const LevelObject& a, const LevelObject& b);

std::string levelsDbError(const QSqlError& error);

QString selectLevelsSql(const char* tail);

} // namespace veltrane
