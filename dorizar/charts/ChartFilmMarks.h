// The replay film's fills and moves on its chart, revealed up to the replay clock.
#pragma once

#include "charts/FilmFill.h"
#include "charts/FilmMark.h"

#include <QList>
#include <QtGlobal>

#include <limits>

namespace veltrane {

struct ChartFilmMarks {
    QList<FilmFill> fills;
    quint64 ghostTrackId = 0;
    QList<FilmMark> marks;
    qint64 replayClockMs = std::numeric_limits<qint64>::max();
    // Fills and moves at or before the replay clock.
    int revealedCount = 0;
};

} // namespace veltrane
