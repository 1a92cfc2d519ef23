#include "journal/LevelsStore.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// A level that could not be drawn or checked again is never stored.
bool storable(const LevelObject& level)
{
    return !level.symbol.trimmed().isEmpty() && std::isfinite(level.price1) && std::isfinite(level.price2) &&
           std::isfinite(level.price3);
}

} // namespace

LevelsStore& LevelsStore::instance()
{
    static LevelsStore store;
    return store;
}

QList<LevelObject> LevelsStore::forSymbol(const QString& symbol) const
{
    QList<LevelObject> levels;
    for (const LevelObject& level : levels_) {
        if (level.symbol == symbol)
            levels.append(level);
    }
    std::stable_sort(levels.begin(), levels.end(), [](const LevelObject& a, const LevelObject& b) {
        return a.created_ms != b.created_ms ? a.created_ms < b.created_ms : a.id < b.id;
    });
    return levels;
}

LevelObject LevelsStore::byId(int64_t id) const
{
    return levels_.value(id);
}

int64_t LevelsStore::upsert(const LevelObject& level)
{
    if (!storable(level))
        return 0;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    LevelObject stored = level;
    if (stored.id <= 0)
        stored.id = nextId_;
    nextId_ = std::max(nextId_, stored.id + 1);
    const auto existing = levels_.constFind(stored.id);
    if (stored.created_ms <= 0)
        stored.created_ms = existing != levels_.cend() && existing->created_ms > 0 ? existing->created_ms : now;
    stored.updated_ms = now;
    levels_.insert(stored.id, stored);
    notifyChanged(stored.symbol);
    return stored.id;
}

bool LevelsStore::remove(int64_t id)
{
    const auto found = levels_.find(id);
    if (found == levels_.end())
        return false;
    const QString symbol = found->symbol;
    levels_.erase(found);
    touches_.remove(id);
    notifyChanged(symbol);
    return true;
}

void LevelsStore::setMuted(int64_t id, bool muted)
{
    if (const auto found = levels_.find(id); found != levels_.end())
        found->muted = muted;
}

void LevelsStore::setArmed(int64_t id, bool armed)
{
    if (const auto found = levels_.find(id); found != levels_.end())
        found->alert_armed = armed;
}

bool LevelsStore::recordTouch(int64_t levelId, const QString& symbol, const LevelTouchRow& row)
{
    QList<LevelTouchRow>& rows = touches_[levelId];
    const bool known = std::any_of(rows.cbegin(), rows.cend(), [&row](const LevelTouchRow& kept) {
        return kept.tsMs == row.tsMs && kept.kind == row.kind;
    });
    if (known)
        return false;
    rows.append(row);
    emit touchesChanged(symbol);
    return true;
}

QList<LevelTouchRow> LevelsStore::touchesFor(int64_t levelId, int32_t limit) const
{
    if (limit <= 0)
        return {};
    QList<LevelTouchRow> rows = touches_.value(levelId);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LevelTouchRow& a, const LevelTouchRow& b) { return a.tsMs > b.tsMs; });
    if (rows.size() > limit)
        rows.resize(limit);
    return rows;
}

QHash<int64_t, LevelTouchSummary> LevelsStore::summariesForSymbol(const QString& symbol) const
{
    QHash<int64_t, LevelTouchSummary> summaries;
    for (const LevelObject& level : levels_) {
        if (level.symbol != symbol || level.id == 0)
            continue;
        LevelTouchSummary& summary = summaries[level.id];
        const auto rows = touches_.constFind(level.id);
        if (rows == touches_.cend())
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

void LevelsStore::clearAll()
{
    levels_.clear();
    touches_.clear();
    nextId_ = 1;
    suppressed_ = false;
}

void LevelsStore::notifyChanged(const QString& symbol)
{
    if (!suppressed_)
        emit levelsChanged(symbol);
}

} // namespace veltrane
