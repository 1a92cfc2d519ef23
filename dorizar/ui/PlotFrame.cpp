/*
 * Draws the parts of a small value chart with free functions that share no state beyond the
 * constants below. PlotFrame::yFor is the one mapping from values to rows, so grid, labels, zero
 * line and series line up when they get the same frame. drawPlotGrid picks the tick values and
 * returns them, and drawPlotYLabels takes such a list, so the grid has to run first when its ticks
 * are to be labelled. Each drawing function saves the painter through PlotPainterState and
 * restores it on return.
 */
#include "ui/PlotFrame.h"

#include "ui/PaintedText.h"
#include "ui/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kPlotGridPxPerLine = 40;
constexpr int kPlotGridMinLines = 3;
constexpr int kPlotGridMaxLines = 24;
// The gutter lies outside PlotFrame::rect, so the caller has to leave this width free to the right
// of it.
constexpr double kPlotLabelGutter = 56;
constexpr double kPlotLabelInset = 6;
constexpr double kPlotTooltipHeight = 30;

const QColor kPlotGridColour(96, 96, 96, 24);
const QColor kPlotDividerColour(32, 32, 40);
const QColor kPlotLabelColour(160, 165, 170);
const QColor kPlotZeroColour(160, 165, 170, 128);
const QColor kPlotTooltipFill(20, 20, 26, 242);
const QColor kPlotTooltipBorder(42, 42, 50);
const QColor kPlotTooltipTitle(200, 204, 210);

// Restores the painter on every way out of a helper.
class PlotPainterState {
public:
    explicit PlotPainterState(QPainter& painter) : painter_(painter) { painter_.save(); }
    ~PlotPainterState() { painter_.restore(); }
    // A copy would call restore() a second time for a single save(), so copying is ruled out.
    PlotPainterState(const PlotPainterState&) = delete;
    PlotPainterState& operator=(const PlotPainterState&) = delete;

private:
    QPainter& painter_;
};

// Rounds range / lines up to 1, 2, 2.5, 5 or 10 times a power of ten, then to a whole multiple of
// minimumStep. With range 12, 5 lines and minimumStep 1, raw is 2.4, the step becomes 2.5 and ends
// as 3.
double plotNiceGridStep(double range, int lines, double minimumStep)
{
    const double raw = range / lines;
    // Written as a negation so that NaN also takes the fallback; log10 below needs a positive,
    // finite number.
    if (!(raw > 0) || !std::isfinite(raw))
        return minimumStep > 0 ? minimumStep : 1.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    double factor = 10;
    if (fraction <= 1)
        factor = 1;
    else if (fraction <= 2)
        factor = 2;
    else if (fraction <= 2.5)
        factor = 2.5;
    else if (fraction <= 5)
        factor = 5;
    double step = factor * magnitude;
    if (minimumStep > 0)
        step = std::max(std::round(step / minimumStep) * minimumStep, minimumStep);
    return step;
}

// The 1 px tolerance keeps lines on the edges: rounding plus the half-pixel shift can move a row
// down by up to 1.
bool plotRowInside(double y, const QRectF& rect)
{
    return y >= rect.y() - 1 && y <= rect.y() + rect.height() + 1;
}

} // namespace

// Rows grow downwards, so max maps to the top edge and min to the bottom. With y 10, height 100
// and range 0 to 50, value 20 gives 110 - 0.4 * 100 = 70. Nothing is clamped: a value outside the
// range lands outside the rectangle.
double PlotFrame::yFor(double value) const
{
    if (min >= max)
        return rect.y() + rect.height() / 2;
    return rect.y() + rect.height() - (value - min) / (max - min) * rect.height();
}

QFont plotFont(int pointSize)
{
    QFont font;
    font.setFamilies(uiFontFamilies());
    font.setPointSize(pointSize);
    return font;
}

QList<double> drawPlotGrid(QPainter& painter, const PlotFrame& frame, double minimumStep)
{
    const QRectF& rect = frame.rect;
    // An infinite bound, or a span too wide for a double, would never end the walk below.
    if (rect.height() <= 0 || !(frame.min < frame.max) || !std::isfinite(frame.max - frame.min))
        return {};
    // A height of 200 asks for 5 lines; a height of 80 would give 2 and is raised to 3.
    const int lines = std::clamp(int(std::lround(rect.height() / kPlotGridPxPerLine)), kPlotGridMinLines,
                                 kPlotGridMaxLines);
    const double step = plotNiceGridStep(frame.max - frame.min, lines, minimumStep);

    const PlotPainterState state(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kPlotGridColour, 1));
    QList<double> ticks;
    // The first multiple of step not below min: with min -7, max 12 and step 5 the ticks are -5,
    // 0, 5 and 10.
    const double first = std::ceil(frame.min / step) * step;
    // The small slack keeps a tick that equals max from being lost to rounding error.
    const double last = frame.max + step * 0.001;
    // A nice step yields at most about twice the lines asked for; the bound is a backstop.
    for (int i = 0; i <= 4 * kPlotGridMaxLines; ++i) {
        // Multiplying by the index, rather than adding step repeatedly, keeps rounding errors from
        // piling up.
        const double value = first + i * step;
        if (!(value <= last))
            break;
        const double y = std::round(frame.yFor(value)) + 0.5;
        if (!plotRowInside(y, rect))
            continue;
        painter.drawLine(QPointF(rect.x(), y), QPointF(rect.x() + rect.width(), y));
        ticks.append(value);
    }
    return ticks;
}

void drawPlotDivider(QPainter& painter, const QRectF& rect)
{
    if (rect.height() <= 0)
        return;
    const PlotPainterState state(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kPlotDividerColour, 1));
    const double x = std::round(rect.x() + rect.width()) + 0.5;
    painter.drawLine(QPointF(x, rect.y()), QPointF(x, rect.y() + rect.height()));
}

void drawPlotYLabels(QPainter& painter, const PlotFrame& frame, const QList<double>& ticks, int decimals)
{
    if (ticks.isEmpty())
        return;
    const PlotPainterState state(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFont font = plotFont(8);
    painter.setFont(font);
    painter.setPen(kPlotLabelColour);
    const QFontMetricsF metrics(font, painter.device());
    // Labels end 50 px right of the plot, which leaves the inset free at the gutter's outer end.
    const double right = frame.rect.x() + frame.rect.width() + kPlotLabelGutter - kPlotLabelInset;
    for (const double tick : ticks) {
        const double y = frame.yFor(tick);
        if (!plotRowInside(y, frame.rect))
            continue;
        const QString text = QString::number(tick, 'f', decimals);
        drawText(painter, QPointF(right - metrics.horizontalAdvance(text), y + metrics.ascent() * 0.5 - 1), text);
    }
}

void drawPlotZeroLine(QPainter& painter, const PlotFrame& frame)
{
    // Both comparisons are strict, so a range that starts or ends at 0 gets no line.
    if (!(frame.min < 0 && 0 < frame.max))
        return;
    const PlotPainterState state(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kPlotZeroColour, 1));
    const double y = std::round(frame.yFor(0)) + 0.5;
    painter.drawLine(QPointF(frame.rect.x(), y), QPointF(frame.rect.x() + frame.rect.width(), y));
}

void drawPlotSeries(QPainter& painter, const PlotFrame& frame, const QList<double>& values, const QColor& colour,
                    PlotStyle style, double lineWidth)
{
    const QRectF& rect = frame.rect;
    if (values.isEmpty() || rect.width() <= 0)
        return;
    const PlotPainterState state(painter);
    const qsizetype count = values.size();
    if (style == PlotStyle::Bars) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // Bars start at zero, but when min is above 0 that row would lie below the plot, so they
        // start at min.
        const double base = frame.yFor(frame.min > 0 ? frame.min : 0.0);
        const double slot = rect.width() / double(count);
        // Leaves a gap of at least 1 px while slots are wide enough: 40 bars in 300 px have 7.5 px
        // slots and 6 px bars. Narrower slots still get 1 px bars, which may then overlap.
        const double barWidth = std::max(std::floor(slot) - 1, 1.0);
        for (qsizetype i = 0; i < count; ++i) {
            if (!std::isfinite(values[i]))
                continue;
            const double x = std::round(double(i) * slot + rect.x());
            const double y = std::round(frame.yFor(values[i]));
            // min and abs give a rectangle of non-negative height whether the value lies above or
            // below the base.
            painter.drawRect(QRectF(x, std::min(base, y), barWidth, std::abs(base - y)));
        }
        return;
    }
    QPolygonF points;
    points.reserve(count);
    // Values sit at the ends of count - 1 intervals, so the first and last touch the plot's edges:
    // 5 values over 200 px are 50 px apart.
    const double spacing = count > 1 ? rect.width() / double(count - 1) : 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        // x comes from the original index, so a skipped value does not shift later ones; the line
        // runs straight across the hole.
        if (std::isfinite(values[i]))
            points.append(QPointF(rect.x() + double(i) * spacing, frame.yFor(values[i])));
    }
    if (points.size() < 2)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(colour, lineWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points);
}

QRectF drawPlotTooltip(QPainter& painter, const QRectF& plotRect, const QPointF& anchor, const QString& title,
                       const QString& text, const QColor& textColour)
{
    QFont titleFont = plotFont(9);
    titleFont.setWeight(QFont::Bold);
    const QFont textFont = plotFont(8);
    // Both texts are measured in the fonts they are drawn with, and the wider one sets the box
    // width.
    const double width = std::max(QFontMetricsF(titleFont, painter.device()).horizontalAdvance(title),
                                  QFontMetricsF(textFont, painter.device()).horizontalAdvance(text)) +
                         14;
    const double right = plotRect.x() + plotRect.width();
    double x = anchor.x() + 10;
    // Flips the box to the left of the anchor when it would pass the right edge: in a plot from 0
    // to 300, anchor 250 and width 94 give 146 instead of 260.
    if (x + width > right)
        x = anchor.x() - 10 - width;
    // The left edge is applied last, so a box wider than the plot starts there and overhangs on
    // the right.
    x = std::max(std::min(x, right - width), plotRect.x());
    // Starts 36 px above the anchor, which leaves 6 px below the 30 px box; near the top edge the
    // box is pushed down and may cover the anchor.
    double y = anchor.y() - 36;
    y = std::max(std::min(y, plotRect.y() + plotRect.height() - kPlotTooltipHeight), plotRect.y());
    const QRectF box(x, y, width, kPlotTooltipHeight);

    const PlotPainterState state(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kPlotTooltipBorder, 1));
    painter.setBrush(kPlotTooltipFill);
    painter.drawRect(box);
    painter.setFont(titleFont);
    painter.setPen(kPlotTooltipTitle);
    drawText(painter, QRectF(x + 7, y + 3, width - 12, 14), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(textFont);
    painter.setPen(textColour);
    // The two text rows span 3 to 17 and 16 to 28 from the top, so a change to kPlotTooltipHeight
    // or the font sizes needs these offsets adjusted too.
    drawText(painter, QRectF(x + 7, y + 16, width - 12, 12), Qt::AlignLeft | Qt::AlignVCenter, text);
    return box;
}

void drawPlotTitle(QPainter& painter, const QRectF& rect, const QString& text)
{
    const PlotPainterState state(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(plotFont(9));
    painter.setPen(kPlotLabelColour);
    drawText(painter, rect, Qt::AlignCenter, text);
}

} // namespace veltrane
