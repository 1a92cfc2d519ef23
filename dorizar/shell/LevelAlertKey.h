// How an alert names the stored level it was made for: its note is "level:" and the
// level's id. Free-text notes, the user's own among them, never parse as a level.
#pragma once

#include "journal/LevelObject.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

inline constexpr char kLevelAlertPrefix[] = "level:";

inline QString levelAlertKey(int64_t levelId)
{
    return QLatin1String(kLevelAlertPrefix) + QString::number(levelId);
}

// The level id of a key; -1 for anything that is not "level:" and a positive decimal id.
inline int64_t levelIdFromAlertKey(const QString& key)
{
    const QLatin1String prefix(kLevelAlertPrefix);
    if (!key.startsWith(prefix))
        return -1;
    const QStringView digits = QStringView(key).mid(prefix.size());
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
    }
    bool ok = false;
    const qlonglong id = digits.toLongLong(&ok, 10);
    return ok && id > 0 ? id : -1;
}

// True only when the store, available, lists levels for the symbol and none has the id:
// an empty list (a failed query among them) is never proof that a level is gone.
inline bool levelAlertOrphaned(int64_t levelId, const QList<LevelObject>& symbolLevels, bool storeAvailable)
{
    if (levelId <= 0 || !storeAvailable || symbolLevels.isEmpty())
        return false;
    for (const LevelObject& level : symbolLevels) {
        if (level.id == levelId)
            return false;
    }
    return true;
}

} // namespace veltrane
