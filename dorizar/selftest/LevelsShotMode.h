#pragma once

// The chart carrying one drawing of every kind, their touch badges and the hover card of
// the first level, saved to the selector's path.

#include "journal/LevelObject.h"
#include "journal/LevelTouchSummary.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

class QApplication;

namespace veltrane {

// 0 when saved, else 1.
int runLevelsShotMode(QApplication* app, const QString& path);

// The eleven "ES" drawings the shot draws (ids 1 to 11).
QList<LevelObject> levelsShotLevels();
// The touch summaries of levels 1, 2 and 3 as of the shot's moment.
QHash<int64_t, LevelTouchSummary> levelsShotTouchLayer();

} // namespace veltrane
