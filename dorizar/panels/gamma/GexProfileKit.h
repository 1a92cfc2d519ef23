// The geometry kit of the dealer-gamma profile paint: which strike fields each view
// reads, price/value/time to pixels, the two bar shapes, the order of overlapping legs,
// the tick label fit, the number texts, the prior-window colours and the projection
// row bands. Pure functions of their arguments; the paint owns the layout.
#pragma once

#include "marketdata/GexRecords.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <utility>

class QPainter;
class QTimeZone;

namespace veltrane {

struct GexPlotFrame {
    QRect plot;
    double low = 0.0;   // price at the plot bottom
    double high = 0.0;  // price at the plot top
    double scale = 1.0; // magnitude that maps to the full half width
    double sessionStartMs = 0.0;
    double sessionEndMs = 0.0;
    bool sessionValid = false;

    double centreX() const { return plot.left() + plot.width() / 2.0; }
    double rightEdge() const { return plot.left() + double(plot.width()); }
};

// View modes the legs depend on.
inline constexpr int kGexViewDelta = 4;
inline constexpr int kGexViewOpenInterest = 6;
inline constexpr int kGexViewVanna = 7;
inline constexpr int kGexViewCharm = 8;

struct GexLegs {
    double call = 0.0;
    double put = 0.0;
    double net = 0.0;
    double callVolume = 0.0;
    double putVolume = 0.0;
    double netVolume = 0.0;
};

GexLegs gexLegsFor(const GexStrike& row, int viewMode);

double priceToY(const GexPlotFrame& frame, double price);
double valueToX(const GexPlotFrame& frame, double value);
double timeToX(const GexPlotFrame& frame, double timeMs);

// One-sided bar from the plot's left edge: 0 for exactly 0, else at least 1.2 px.
double barLength(const GexPlotFrame& frame, double value);
// Diverging bar from the centre line: 0 for exactly 0, else at least 1.2 px.
double divergingBarLength(const GexPlotFrame& frame, double value);
void drawDivergingBar(QPainter& painter, const GexPlotFrame& frame, double value, double y, double thickness,
                      QColor colour, double alpha);

// Puts the longer of two one-sided legs first so the shorter stays visible on top.
void orderLegPair(double& first, double& second);

// A tick label centred at x fits unless its right half runs under a top-right caption
// of `captionWidth` (none when not above 0).
bool axisLabelFits(const GexPlotFrame& frame, double x, double textWidth, double captionWidth);

QString gexFixedText(double value, int decimals);
// The hover card's magnitude: 0 decimals from 1000, 2 from 1, else 4; `withSign` puts
// "+" or "−" before a non-zero value.
QString gexMagnitudeText(double value, bool withSign);

// One row of the hover card or of a key/value box.
struct GexCardRow {
    QString label;
    QString value;
    QColor colour;
};
QString gexCompactText(double value);
// Tick labels: compact magnitude, "−" (U+2212) before negatives.
QString gexAxisTickText(double value);

QColor priorAgeColour(int minutes);

// Top and bottom y of row i of a projection grid whose spot values ascend (at least two).
std::pair<double, double> projectionRowBand(const GexPlotFrame& frame, const QList<double>& spots, int i);

QList<GexStrike> sortedStrikeRows(QList<GexStrike> rows);

// New York, or the system zone where the zone database lacks it.
QTimeZone gexNewYorkZone();
// Hour × 60 + minute of the instant in New York.
int newYorkMinuteOfDay(double timeMs);
// The start of the level-history axis ending at t1: the 08:00 New York session start once
// five trail points lie after it, else at most the last six hours.
double levelsAxisStart(double t0, double t1, const QList<GexWallTrailPoint>& trail);
// First and last trail time inside 09:30-15:59 New York; {0, 0} when none.
std::pair<double, double> regularSessionSpan(const QList<QPointF>& spotTrail);

// One point of a level-history series: its time and its value.
struct GexSeriesPoint {
    double t = 0.0;
    double value = 0.0;
};
// The value snapped to the nearest multiple of `step` (halves away from zero).
double snapToStep(double value, double step);
// For each point, the most frequent value of the trailing 15 points; ties go to the one
// first in the window.
QList<double> consensusLevels(const QList<GexSeriesPoint>& points);
// A consensus line's horizontal runs: a run ends where the level changes or the trail
// has a gap over five minutes. Each run is (level, first time, last time).
struct GexConsensusRun {
    double level = 0.0;
    double startMs = 0.0;
    double endMs = 0.0;
};
QList<GexConsensusRun> consensusRuns(const QList<GexSeriesPoint>& points, const QList<double>& consensus);
// The median of each point's five-point neighbourhood (index size / 2 of the sorted window).
QList<double> rollingMedian5(const QList<double>& values);

// A dashed line across the plot at the price; nothing for 0 or less or off the range.
void drawLevelLine(QPainter& painter, const GexPlotFrame& frame, double price, const QColor& colour, double width);
// A level line with its label above it, right-aligned 54 px before the plot's right edge, or
// in `placed` when given, tied to its line by a leader where that box lies off the line;
// the label's box and its level's English code (`term`, the label's first word when empty) go
// to `zones` for the glossary tooltip.
void drawLabelledLevelLine(QPainter& painter, const GexPlotFrame& frame, double price, const QColor& colour,
                           const QString& label, bool solid, QList<QPair<QRectF, QString>>& zones,
                           const QRectF& placed = QRectF(), const QString& term = QString());
// Boxes of the given sizes for labels of lines at `lineYs`, in the order given: each would sit
// with its bottom a pixel above its line and its right edge at `right`. Boxes closer than their
// height are spread apart, in the lines' order and inside `bounds`, so that none overlaps
// another; a box that meets one of `obstacles` moves left past it, as far as bounds' left.
QList<QRectF> spreadLevelLabels(const QList<double>& lineYs, const QList<QSizeF>& sizes, double right, const QRectF& bounds,
                                const QList<QRectF>& obstacles);
// `box` moved left past every one of `obstacles` it meets, its left edge kept at `leftmost`
// or right of it.
QRectF leftOfObstacles(QRectF box, const QList<QRectF>& obstacles, double leftmost);
// On: amber with dark text; off: the raised surface with `offText`. The caller sets the font.
void drawToggleChip(QPainter& painter, const QRect& rect, const QString& text, bool on, const QColor& offText);
// How wide a toggle chip is for its text in the painter's font: its drawn width, wider when a
// language's word needs it, so that no chip cuts its word.
int toggleChipWidth(const QPainter& painter, const QString& text, int least);
// The key/value box at the plot's top left, `offset` below its top; nothing for no rows.
void drawStatsBox(QPainter& painter, const GexPlotFrame& frame, const QList<GexCardRow>& rows, int minimumWidth, int offset,
                  const QColor& outline);
// Tag centres sorted from the top, each pushed to at least 16 px below the one above.
QList<double> stackPriceTags(QList<double> ys);

// "NOW", "+30m", "+1h", "+1h30": the label of a projection horizon in minutes.
QString projectionHorizonLabel(int minutes);

} // namespace veltrane
