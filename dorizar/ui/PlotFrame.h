#pragma once

// The plot kit of the small value-over-index charts in the data panels: a frame that maps
// values to rows, a grid at nice steps, axis labels, a zero line, series, tooltip, title.
// Every call leaves the painter as it found it.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace veltrane {

struct PlotFrame {
    QRectF rect;
    double min = 0;
    double max = 1.0;

    // The pixel row of a value; the rectangle's vertical centre for an empty range.
    double yFor(double value) const;
};

// Style 2 draws bars; every other style a polyline.
enum class PlotStyle : int { Line = 0, Bars = 2 };

QFont plotFont(int pointSize);

// Horizontal grid lines at a nice step (a multiple of minimumStep when that is above 0);
// returns the values it drew, ascending.
QList<double> drawPlotGrid(QPainter& painter, const PlotFrame& frame, double minimumStep);

// The 1 px rule along the plot's right edge.
void drawPlotDivider(QPainter& painter, const QRectF& rect);
// The same rule under the name some panels use for it.
inline void drawPlotBackground(QPainter& painter, const QRectF& rect) { drawPlotDivider(painter, rect); }

// Tick labels right-aligned in the 56 px gutter to the right of the plot.
void drawPlotYLabels(QPainter& painter, const PlotFrame& frame, const QList<double>& ticks, int decimals);

// Only when the range crosses zero.
void drawPlotZeroLine(QPainter& painter, const PlotFrame& frame);

// Non-finite values are skipped: gaps between bars, left out of the polyline.
void drawPlotSeries(QPainter& painter, const PlotFrame& frame, const QList<double>& values, const QColor& colour,
                    PlotStyle style, double lineWidth);

// The hover box near `anchor`, kept inside `plotRect`; returns the box drawn.
QRectF drawPlotTooltip(QPainter& painter, const QRectF& plotRect, const QPointF& anchor, const QString& title,
                       const QString& text, const QColor& textColour);

void drawPlotTitle(QPainter& painter, const QRectF& rect, const QString& text);

} // namespace veltrane
