// The store of chart levels (lines, zones, notes) as the shell and the chart reach it.
// Until the journal database carries the levels table it keeps them in memory for the
// session, with the store's ids, ordering and change signals. GUI thread only.
#pragma once

#include "journal/LevelObject.h"
#include "journal/LevelTouchSummary.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <cstdint>

namespace veltrane {

class LevelsStore : public QObject {
    Q_OBJECT
public:
    static LevelsStore& instance();

    // The levels of a symbol (exact text), oldest first, ties by id.
    QList<LevelObject> forSymbol(const QString& symbol) const;
    // One level; a record with id 0 when there is none.
    LevelObject byId(int64_t id) const;
    // Inserts a new level (id 0 or less gets the next id) or replaces the one with its id,
    // keeping its creation time. Returns the stored id; 0 when the record is refused
    // (blank symbol, unreadable price or time).
    int64_t upsert(const LevelObject& level);
    // Deletes a level (and, once touches are stored, its touches); false for an unknown id.
    bool remove(int64_t id);
    void setMuted(int64_t id, bool muted);
    // The level's alert_armed flag.
    void setArmed(int64_t id, bool armed);

    // Stores one touch; a second touch of the level with the same time and kind is
    // ignored (false, no signal).
    bool recordTouch(int64_t levelId, const QString& symbol, const LevelTouchRow& row);
    // The level's latest touches, newest first; none for a limit of 0 or less.
    QList<LevelTouchRow> touchesFor(int64_t levelId, int32_t limit) const;
    // One entry per stored level of the symbol, touched or not.
    QHash<int64_t, LevelTouchSummary> summariesForSymbol(const QString& symbol) const;

    // While set, changes emit no levelsChanged; batch writers emit once themselves.
    bool signalsSuppressed() const { return suppressed_; }
    void setSignalsSuppressed(bool suppressed) { suppressed_ = suppressed; }

    // Forgets every level (tests share the one instance).
    void clearAll();

signals:
    void levelsChanged(const QString& symbol);
    void touchesChanged(const QString& symbol);

private:
    LevelsStore() = default;
    void notifyChanged(const QString& symbol);

    QMap<int64_t, LevelObject> levels_;
    QHash<int64_t, QList<LevelTouchRow>> touches_;
    int64_t nextId_ = 1;
    bool suppressed_ = false;
};

} // namespace veltrane
