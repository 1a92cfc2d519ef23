// The replay film's fills and moves on its chart, revealed up to the replay clock so a
// replay shows no hindsight, and painted at their exact times inside their bars.
#pragma once

#include "charts/ChartViewport.h"
#include "charts/FilmFill.h"
#include "charts/FilmMark.h"
#include "ui/ChartTheme.h"
#include "ui/SkiaText.h"

#include <QList>
#include <QPolygonF>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <limits>

class QPainter;

namespace veltrane {

// The monospaced font of the marks' texts.
SkFont filmMarkFont(float size);
// A triangle pointing up from just below the price (buy) or down from just above it.
QPolygonF filmTriangle(float x, float y, bool buy, float halfBase, float height);

class ChartReplayMarks {
public:
    // Fills without a finite price are not kept. A list unlike the one held is a new
    // ghost track.
    void setFills(const QList<FilmFill>& fills);
    void setMoves(const QList<FilmMark>& moves);
    // False when as many marks are revealed as before: nothing to repaint.
    bool setClock(qint64 ms);

    const QList<FilmFill>& fills() const { return fills_; }
    const QList<FilmMark>& moves() const { return moves_; }
    // 0 while no fills are held.
    quint64 ghostTrackId() const { return fills_.isEmpty() ? 0 : ghostTrackId_; }
    qint64 clockMs() const { return clockMs_; }
    // Fills and moves at or before the clock, always as the held lists and clock give it.
    int revealedCount() const { return revealed_; }

    // What a paint needs of the chart: where a time sits on the plot (NaN when it has no
    // place), the price mapping, the plot and the colours.
    struct Frame {
        std::function<float(int64_t ms)> timeToX;
        const ChartViewport& viewport;
        const ChartPlotGeometry& plot;
        const ChartTheme& theme;
    };
    // Outlined triangles at the revealed fills (up for a buy), with their quantity past 1.
    void paintFills(QPainter& painter, const Frame& frame) const;
    // A dot on a stem along the plot's top per revealed move, in the colour of its kind.
    void paintMoves(QPainter& painter, const Frame& frame) const;

private:
    int countRevealed() const;

    QList<FilmFill> fills_;
    QList<FilmMark> moves_;
    quint64 ghostTrackId_ = 0;
    qint64 clockMs_ = std::numeric_limits<qint64>::max();
    int revealed_ = 0;
};

} // namespace veltrane
