/*
 * Scores price levels by how their touches turned out: respect and break rates, reaction sizes,
 * ages at touch and the best kind. Everything starts from flat join rows that pair a level with
 * one touch, or with none when touchKind is negative. The store's methods collect those rows from
 * the copy in memory, or from the database with the writes still on their way laid over it;
 * readScorecardRows takes them from the file alone. The free functions then work on the rows only,
 * without touching the store or a connection. Rates are NaN where nothing was decided, so callers
 * must test for that before comparing or showing them.
 */
#include "journal/LevelsStore.h"

#include "services/Logger.h"

#include <QSet>
#include <QSqlError>
#include <QThread>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace veltrane {

namespace {

constexpr double kMsPerDay = 86'400'000.0;

// Running totals of one kind or symbol until finishScoreRow turns them into averages. The age and
// the reaction have counts of their own because not every touch enters both averages, and the set
// of ids counts a level once however many rows it has.
struct ScoreGroup {
    LevelScoreRow row;
    double reactionSum = 0.0;
    int reactionCount = 0;
    double ageDaysSum = 0.0;
    int ageCount = 0;
    QSet<int64_t> levels;
};

struct DecayBandBound {
    const char* label;
    int64_t belowMs;
};

// Upper bounds in ascending order, each exclusive: an age of exactly 86,400,000 ms belongs to
// 1-7d, not to <1d. The last bound is the largest int64, so the final band takes everything older.
constexpr DecayBandBound kDecayBands[] = {
    {"<1d", 86'400'000},
    {"1-7d", 604'800'000},
    {"7-30d", 2'592'000'000},
    {">30d", std::numeric_limits<int64_t>::max()},
};

// A percentage: 3 of 4 gives 75. Without decisions it is NaN rather than 0, which would read as a
// level that failed every time.
double rateOf(int32_t part, int32_t decisions)
{
    return decisions < 1 ? std::numeric_limits<double>::quiet_NaN() : part * 100.0 / decisions;
}

// Backfilled history can hold touches older than the level itself, and these have no meaningful
// age. A creation time of 0 counts as unknown; a touch at the very moment of creation qualifies
// with age 0.
bool isTouchAfterCreation(const LevelScoreJoinRow& row)
{
    return row.touchKind >= 0 && row.createdMs > 0 && row.touchTsMs >= row.createdMs;
}

void addScoreSample(ScoreGroup& group, const LevelScoreJoinRow& row)
{
    // Comes before the return for touchless rows, so a level nobody touched still counts in
    // levelCount.
    group.levels.insert(row.levelId);
    // Keeps the smallest start above 0, as 0 stands for none: starts of 0, 500, 300 and 0 in turn
    // leave 300.
    if (row.backfilledFromMs > 0
        && (group.row.earliestBackfillMs <= 0 || group.row.earliestBackfillMs > row.backfilledFromMs))
        group.row.earliestBackfillMs = row.backfilledFromMs;
    if (row.touchKind < 0)
        return;
    // Counts every touch, whatever its kind, so the total can exceed the sum of the three counters
    // below.
    ++group.row.totalTouches;
    if (row.touchKind == int32_t(LevelTouchKind::Respected))
        ++group.row.respectedCount;
    else if (row.touchKind == int32_t(LevelTouchKind::Broken))
        ++group.row.brokenCount;
    else if (row.touchKind == int32_t(LevelTouchKind::Retest))
        ++group.row.retestCount;
    group.row.maxReactionTicks = std::max(group.row.maxReactionTicks, row.reactionTicks);
    group.row.lastTouchMs = std::max(group.row.lastTouchMs, row.touchTsMs);
    if (isTouchAfterCreation(row)) {
        // 129,600,000 ms between creation and touch adds 1.5 days.
        group.ageDaysSum += double(row.touchTsMs - row.createdMs) / kMsPerDay;
        ++group.ageCount;
    }
    // The average covers only touches with a reaction: 0, 4 and 8 ticks give 6, not 4.
    if (row.reactionTicks > 0) {
        group.reactionSum += row.reactionTicks;
        ++group.reactionCount;
    }
}

LevelScoreRow finishScoreRow(const ScoreGroup& group)
{
    LevelScoreRow row = group.row;
    row.levelCount = int32_t(group.levels.size());
    row.avgAgeDaysAtTouch = group.ageCount == 0 ? 0.0 : group.ageDaysSum / group.ageCount;
    row.avgReactionTicks = group.reactionCount == 0 ? 0.0 : group.reactionSum / group.reactionCount;
    // Retests settle nothing and stay out of the rates: 3 respected, 1 broken and 5 retests give
    // 75 and 25.
    const int32_t decisions = row.respectedCount + row.brokenCount;
    row.respectRate = rateOf(row.respectedCount, decisions);
    row.breakRate = rateOf(row.brokenCount, decisions);
    return row;
}

// The scorecard's join over `db`, on the thread that opened it.
QList<LevelScoreJoinRow> scorecardRowsOn(const QSqlDatabase& db, const QString& symbol, int32_t kind)
{
    // An empty symbol or a negative kind leaves that filter out. The LEFT JOIN keeps levels
    // without touches as one row each. A failed query is logged and gives an empty list, which
    // looks the same as having no levels.
    QList<LevelScoreJoinRow> rows;
    QString sql = QStringLiteral("SELECT l.id, l.kind, l.symbol, l.created_ms, l.backfilled_from_ms, t.kind, t.ts_ms, "
                                 "t.reaction_ticks FROM levels l LEFT JOIN level_touches t ON t.level_id = l.id");
    QStringList filters;
    if (!symbol.isEmpty())
        filters.append(QStringLiteral("l.symbol = ?"));
    if (kind >= 0)
        filters.append(QStringLiteral("l.kind = ?"));
    if (!filters.isEmpty())
        sql += QStringLiteral(" WHERE ") + filters.join(QStringLiteral(" AND "));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    // Placeholders are filled by position, so the values must be added in the order the filters
    // were: symbol, then kind.
    if (!symbol.isEmpty())
        query.addBindValue(symbol);
    if (kind >= 0)
        query.addBindValue(kind);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        logFormat(LogLevel::Warn, "Levels store: scorecard join query failed — {}",
                  (error.databaseText().isEmpty() ? error.text() : error.databaseText()).toStdString());
        return rows;
    }
    while (query.next()) {
        LevelScoreJoinRow row;
        row.levelId = query.value(0).toLongLong();
        row.levelKind = query.value(1).toInt();
        row.symbol = query.value(2).toString();
        row.createdMs = query.value(3).toLongLong();
        row.backfilledFromMs = query.value(4).toLongLong();
        // A null kind means the level has no touch. It has to be tested before the conversion,
        // since toInt() turns null into 0, which would pass for a real kind.
        if (!query.isNull(5)) {
            row.touchKind = query.value(5).toInt();
            row.touchTsMs = query.value(6).toLongLong();
            row.reactionTicks = query.value(7).toDouble();
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

// Picks the source: the memory copy when it may be read, otherwise the database followed by the
// pending writes. An invalid connection gives an empty list.
QList<LevelScoreJoinRow> LevelsStore::scorecardRows(const QString& symbol, int32_t kind) const
{
    QList<LevelScoreJoinRow> rows;
    // The copy holds every touch, those still on their way to disk too.
    if (readsFromMemory()) {
        for (const LevelObject& level : memLevels_) {
            if (level.id == 0 || (!symbol.isEmpty() && level.symbol != symbol) || (kind >= 0 && level.kind != kind))
                continue;
            LevelScoreJoinRow row;
            row.levelId = level.id;
            row.levelKind = level.kind;
            row.symbol = level.symbol;
            row.createdMs = level.created_ms;
            row.backfilledFromMs = memBackfilledFrom_.value(level.id, 0);
            // The bare row goes in even when touches follow, unlike in the SQL join. The level
            // still counts once, because the scores gather level ids in a set.
            rows.append(row);
            for (const LevelTouchRow& touch : memTouches_.value(level.id)) {
                row.touchKind = touch.kind;
                row.touchTsMs = touch.tsMs;
                row.reactionTicks = touch.reactionTicks;
                rows.append(row);
            }
        }
        return rows;
    }
    QSqlDatabase db = readConnection();
    if (!db.isValid())
        return rows;
    rows = scorecardRowsOn(db, symbol, kind);
    layScorecardOnTheirWay(db, symbol, kind, rows);
    return rows;
}

// Replaces rather than merges: every level with a pending write of its fields, touches or backfill
// start loses its rows from the file and gets new ones from byId and touchesFor. Those come in
// hash order at the end of the list, so row order means nothing to callers.
void LevelsStore::layScorecardOnTheirWay(QSqlDatabase& db, const QString& symbol, int32_t kind,
                                         QList<LevelScoreJoinRow>& rows) const
{
    QSet<int64_t> changed;
    for (auto it = levelsOnTheirWay_.cbegin(); it != levelsOnTheirWay_.cend(); ++it)
        changed.insert(it.key());
    for (auto it = touchesOnTheirWay_.cbegin(); it != touchesOnTheirWay_.cend(); ++it)
        changed.insert(it.key());
    for (auto it = backfillsOnTheirWay_.cbegin(); it != backfillsOnTheirWay_.cend(); ++it)
        changed.insert(it.key());
    if (changed.isEmpty())
        return;
    // Removal comes before the filters below, so a level that is gone, or whose new symbol or kind
    // no longer matches, does not linger with its old rows.
    rows.removeIf([&changed](const LevelScoreJoinRow& row) { return changed.contains(row.levelId); });
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT backfilled_from_ms FROM levels WHERE id = ?"));
    for (const int64_t id : std::as_const(changed)) {
        const LevelObject level = byId(id);
        if (level.id != id || (!symbol.isEmpty() && level.symbol != symbol) || (kind >= 0 && level.kind != kind))
            continue;
        LevelScoreJoinRow row;
        row.levelId = id;
        row.levelKind = level.kind;
        row.symbol = level.symbol;
        row.createdMs = level.created_ms;
        query.addBindValue(qint64(id));
        if (query.exec() && query.next())
            row.backfilledFromMs = query.value(0).toLongLong();
        // The earlier start wins, with 0 as none: 500 stored and 300 pending give 300, 0 and 300
        // give 300, 200 and 300 keep 200.
        if (const auto from = backfillsOnTheirWay_.constFind(id); from != backfillsOnTheirWay_.cend()
            && (row.backfilledFromMs == 0 || row.backfilledFromMs > *from))
            row.backfilledFromMs = *from;
        rows.append(row);
        for (const LevelTouchRow& touch : touchesFor(id, std::numeric_limits<int32_t>::max())) {
            row.touchKind = touch.kind;
            row.touchTsMs = touch.tsMs;
            row.reactionTicks = touch.reactionTicks;
            rows.append(row);
        }
    }
}

// Uses no member of the store and opens its own connection, so it can run on another thread. It
// sees only what the file holds, without writes still on their way.
QList<LevelScoreJoinRow> LevelsStore::readScorecardRows(const QString& path)
{
    QList<LevelScoreJoinRow> rows;
    // The thread id keeps the name distinct between threads, as addDatabase replaces a connection
    // that already has the same name.
    const QString name = QStringLiteral("veltrane_levels_scorecard_%1").arg(quintptr(QThread::currentThreadId()));
    {
        // The block ends the life of `db` before removeDatabase, which Qt requires: a connection
        // must have no handle or query left when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Has to be set before open(). It makes SQLite wait up to ten seconds for a lock instead
        // of failing at once while another connection writes.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open())
            rows = scorecardRowsOn(db, QString(), -1);
        else
            logFormat(LogLevel::Warn, "Levels store: the scorecard could not open the journal — {}",
                      db.lastError().text().toStdString());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

QList<LevelScoreRow> LevelsStore::scorecardByKind() const
{
    return levelScoresByKind(scorecardRows(QString(), -1));
}

QList<LevelScoreRow> LevelsStore::scorecardBySymbol() const
{
    return levelScoresBySymbol(scorecardRows(QString(), -1));
}

ReactionDistribution LevelsStore::reactionDistribution(const QString& symbol, int32_t kind) const
{
    return levelReactionsOf(scorecardRows(symbol, kind));
}

QList<LevelDecayBand> LevelsStore::decayAnalysis(const QString& symbol, int32_t kind) const
{
    return levelDecayOf(scorecardRows(symbol, kind));
}

// Lets the kinds of one symbol compete, or those of all symbols when it is empty.
LevelArchetypePick LevelsStore::bestArchetype(const QString& symbol, int32_t minDecisions) const
{
    return bestLevelArchetypeOf(levelScoresByKind(scorecardRows(symbol, -1)), minDecisions);
}

// Grouped by kind, ascending.
QList<LevelScoreRow> levelScoresByKind(const QList<LevelScoreJoinRow>& rows)
{
    std::map<int32_t, ScoreGroup> groups;
    for (const LevelScoreJoinRow& row : rows) {
        ScoreGroup& group = groups[row.levelKind];
        group.row.key = row.levelKind;
        addScoreSample(group, row);
    }
    QList<LevelScoreRow> finished;
    for (const auto& [kind, group] : groups)
        finished.append(finishScoreRow(group));
    return finished;
}


// The hash has no useful order, so the rows are sorted at the end: most touches first, ties by
// label. A with 5, B with 9 and C with 5 come out as B, A, C. Labels are unique here, so the order
// is fully determined.
QList<LevelScoreRow> levelScoresBySymbol(const QList<LevelScoreJoinRow>& rows)
{
    QHash<QString, ScoreGroup> groups;
    for (const LevelScoreJoinRow& row : rows) {
        ScoreGroup& group = groups[row.symbol];
        group.row.label = row.symbol;
        addScoreSample(group, row);
    }
    QList<LevelScoreRow> finished;
    finished.reserve(groups.size());
    for (const ScoreGroup& group : std::as_const(groups))
        finished.append(finishScoreRow(group));
    std::sort(finished.begin(), finished.end(), [](const LevelScoreRow& a, const LevelScoreRow& b) {
        if (a.totalTouches != b.totalTouches)
            return a.totalTouches > b.totalTouches;
        return QString::compare(a.label, b.label, Qt::CaseSensitive) < 0;
    });
    return finished;
}

// Each bound belongs to its own bucket: 2 ticks count in upTo2, 2.5 in upTo4. Negative reactions
// join the zeros, and rows without a touch are skipped.
ReactionDistribution levelReactionsOf(const QList<LevelScoreJoinRow>& rows)
{
    ReactionDistribution spread;
    for (const LevelScoreJoinRow& row : rows) {
        if (row.touchKind < 0)
            continue;
        const double reaction = row.reactionTicks;
        if (reaction <= 0)
            ++spread.zeroReaction;
        else if (reaction <= 1)
            ++spread.upTo1;
        else if (reaction <= 2)
            ++spread.upTo2;
        else if (reaction <= 4)
            ++spread.upTo4;
        else if (reaction <= 8)
            ++spread.upTo8;
        else if (reaction <= 16)
            ++spread.upTo16;
        else
            ++spread.over16; // a reaction that is not a number lands here too
    }
    return spread;
}

QList<LevelDecayBand> levelDecayOf(const QList<LevelScoreJoinRow>& rows)
{
    QList<LevelDecayBand> bands;
    // Runs parallel to `bands`, one set per band. A level touched after two hours and again after
    // three days counts once in each of the two bands.
    QList<QSet<int64_t>> levels;
    for (const DecayBandBound& bound : kDecayBands) {
        LevelDecayBand band;
        band.label = QString::fromUtf8(bound.label);
        bands.append(band);
        levels.append(QSet<int64_t>());
    }
    for (const LevelScoreJoinRow& row : rows) {
        if (!isTouchAfterCreation(row))
            continue;
        const int64_t age = row.touchTsMs - row.createdMs;
        qsizetype index = 0;
        // An age of 700,000,000 ms passes the first two bounds and stops at 7-30d. The test on the
        // size keeps the index on the last band.
        while (index + 1 < bands.size() && age >= kDecayBands[index].belowMs)
            ++index;
        LevelDecayBand& band = bands[index];
        levels[index].insert(row.levelId);
        ++band.totalTouches;
        if (row.touchKind == int32_t(LevelTouchKind::Respected))
            ++band.respectedCount;
        else if (row.touchKind == int32_t(LevelTouchKind::Broken))
            ++band.brokenCount;
    }
    // All four bands are returned, even empty ones, whose rate is NaN. Retests show up in
    // totalTouches only.
    for (qsizetype i = 0; i < bands.size(); ++i) {
        bands[i].levelCount = int32_t(levels[i].size());
        bands[i].respectRate = rateOf(bands[i].respectedCount, bands[i].respectedCount + bands[i].brokenCount);
    }
    return bands;
}

// The highest respect rate wins, and equal rates go to the kind with more decisions. With a
// minimum of 5, 4 of 5 and 8 of 10 both give 80, so the second wins, while 3 of 3 is passed over.
// On a full tie the earlier row stays. When no kind qualifies, the pick is returned with its
// defaults.
LevelArchetypePick bestLevelArchetypeOf(const QList<LevelScoreRow>& byKind, int32_t minDecisions)
{
    LevelArchetypePick pick;
    for (const LevelScoreRow& row : byKind) {
        const int32_t decisions = row.respectedCount + row.brokenCount;
        // The NaN test matters when the minimum is 0 or less: a NaN picked first would never be
        // replaced, since every comparison with it is false.
        if (decisions < minDecisions || std::isnan(row.respectRate))
            continue;
        const bool better = pick.kind < 0 || row.respectRate > pick.respectRate
                         || (row.respectRate == pick.respectRate && decisions > pick.decisions);
        if (!better)
            continue;
        pick.kind = row.key;
        pick.respectRate = row.respectRate;
        pick.decisions = decisions;
    }
    return pick;
}

} // namespace veltrane
