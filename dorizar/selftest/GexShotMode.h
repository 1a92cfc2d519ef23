#pragma once

#include <QList>
#include <QString>

class QApplication;

namespace veltrane {

struct DorizarGexLevel;

// The chart's gamma walls over the seeded ES tape, saved to `path`; with a non-null
// `status` the chart gets no levels and shows that text instead. 0 when saved, else 1.
int runGexShotMode(QApplication* app, const QString& path, const QString& status);

// The seven walls the shot draws, two of them off the visible range.
QList<DorizarGexLevel> gexShotLevels();

} // namespace veltrane
