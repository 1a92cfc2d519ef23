// The studies' outputs on the chart: the series of the price-pane studies over the
// candles, each own-pane study scaled into its pane below them, and the greeks profile the
// options chain feeds.
#include "charts/ChartStudyPainter.h"

#include "charts/ChartFrameKeys.h"
#include "charts/ChartPaint.h"
#include "charts/ChartStudyPaneScale.h"
#include "studies/ChartStudyList.h"
#include "ui/ChartTheme.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr uint32_t kStudyFallbackColor = 0xff42a5f5;
constexpr int kStudyHistogramAlpha = 0xC0;
constexpr int kStudyAreaAlpha = 0x30;

// An output without a colour still shows.
uint32_t studyLineArgb(uint32_t argb)
{
    return argb != 0 ? argb : kStudyFallbackColor;
}

// The fallback is chosen before the alpha is replaced. In the other order an unset colour of 0
// would gain an alpha, no longer be 0, and show as black.
QColor studyArgbWithAlpha(uint32_t argb, int alpha)
{
    return QColor::fromRgba(withAlpha(studyLineArgb(argb), alpha));
}

// The index is not checked, so callers first make sure the series reaches the end of the visible
// range. NaN and infinities count as missing; `value` is overwritten even then and is only usable
// when this returns true.
bool studyValueAt(const std::vector<double>& values, int64_t i, double& value)
{
    value = values[size_t(i)];
    return std::isfinite(value);
}

// A line is never thinner than one pixel, so a study that leaves its width at 0 still gets a
// visible one.
QPen studyLinePen(const QColor& colour, float width)
{
    QPen pen(colour, std::max(1.0f, width));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Appends the point, stepping horizontally first when `step` is set.
void studyPathTo(QPainterPath& path, const QPointF& point, bool step)
{
    if (path.elementCount() == 0) {
        path.moveTo(point);
        return;
    }
    // The corner lies at the new x and the old y: from (10, 50) to (20, 30) the path runs through
    // (20, 50), so a value holds until the next bar and then jumps.
    if (step)
        path.lineTo(point.x(), path.currentPosition().y());
    path.lineTo(point);
}

constexpr uint32_t kGreeksDeltaColour = 0xFFE0479E;
constexpr uint32_t kGreeksVegaColour = 0xFF84CC16;
// The profiles stand in a band of this share of the plot width, from its left edge.
constexpr float kGreeksProfileBand = 0.18f;
constexpr float kGreeksFontSize = 9.0f;

// Only the call side of the chain is read.
double greeksColumnOf(const ChainPoint& point, ChartStudyPainter::GreekColumn column)
{
    return column == ChartStudyPainter::GreekColumn::Delta ? point.callDelta : point.callVega;
}

// The column at a price: the end rows' values beyond the strikes, linear in between.
double greeksColumnAt(const QList<ChainPoint>& points, ChartStudyPainter::GreekColumn column, double price)
{
    if (points.isEmpty())
        return 0.0;
    // These two returns also guard the search below. Past them the price lies strictly between the
    // first and last strike, so a row at or above it exists and is not the first one. The rows
    // must be in ascending strike order.
    if (price <= points.first().strike)
        return greeksColumnOf(points.first(), column);
    if (price >= points.last().strike)
        return greeksColumnOf(points.last(), column);
    const auto above = std::find_if(points.begin(), points.end(),
                                    [price](const ChainPoint& point) { return point.strike >= price; });
    const ChainPoint& high = *above;
    const ChainPoint& low = *(above - 1);
    // Strikes 100 and 110 with a price of 104 give t = 0.4; deltas of 0.6 and 0.4 there
    // interpolate to 0.6 + 0.4 * (0.4 - 0.6) = 0.52. The floor keeps the divisor off zero.
    const double t = (price - low.strike) / std::max(high.strike - low.strike, 1e-9);
    return greeksColumnOf(low, column) + t * (greeksColumnOf(high, column) - greeksColumnOf(low, column));
}

} // namespace

// Draws the curves first and their names over them, each name in its curve's colour. Without chain
// rows a single dimmed line takes their place, giving the status or, when that is empty, a waiting
// text.
void ChartStudyPainter::paintGreeksProfile(QPainter& canvas, const QList<ChainPoint>& points, const QString& status,
                                           const ChartViewport& viewport, bool delta, bool vega) const
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kGreeksFontSize;
    float x = frame_.plot.left + 6;
    if (points.isEmpty()) {
        const QString shown = status.isEmpty() ? translate(QStringLiteral("awaiting")) : status;
        const QByteArray text = (translate(QStringLiteral("OPTIONS CHAIN")) + QStringLiteral(": ") + shown).toUtf8();
        drawSkText(&canvas, text.constData(), x, frame_.plot.top + 16, font, QColor::fromRgba(frame_.theme.fgDimmed));
        return;
    }
    // The peak is taken over the whole chain rather than the strikes in view, so scrolling or
    // zooming the price axis does not rescale the vega curve.
    double maxVega = 0;
    for (const ChainPoint& point : points)
        maxVega = std::max(maxVega, std::abs(point.callVega));
    if (delta)
        paintGreeksCurve(canvas, points, viewport, GreekColumn::Delta, kGreeksDeltaColour, maxVega);
    if (vega)
        paintGreeksCurve(canvas, points, viewport, GreekColumn::Vega, kGreeksVegaColour, maxVega);
    const float y = frame_.plot.top + 14;
    if (delta) {
        const QByteArray label = translate(QStringLiteral("DELTA")).toUtf8();
        drawSkText(&canvas, label.constData(), x, y, font, QColor::fromRgba(kGreeksDeltaColour));
        // The second name starts after the measured width of the first. With delta off, x has not
        // moved and VEGA stands at the left edge.
        x += measureSkText(font, label.constData(), size_t(label.size())) + 10;
    }
    if (vega) {
        const QByteArray label = translate(QStringLiteral("VEGA")).toUtf8();
        drawSkText(&canvas, label.constData(), x, y, font, QColor::fromRgba(kGreeksVegaColour));
    }
}

void ChartStudyPainter::paintGreeksCurve(QPainter& canvas, const QList<ChainPoint>& points,
                                         const ChartViewport& viewport, GreekColumn column, uint32_t argb,
                                         double maxVega) const
{
    if (points.isEmpty() || frame_.plot.height <= 0)
        return;
    QPolygonF line;
    line.reserve(qsizetype(frame_.plot.height / 2) + 1);
    const float bottom = frame_.plot.top + frame_.plot.height;
    // The curve is sampled down the screen, one point every two pixels, and each row is turned
    // back into a price. It therefore follows the viewport's price mapping whatever the spacing of
    // the strikes.
    for (float y = frame_.plot.top; y <= bottom; y += 2) {
        double value = std::abs(greeksColumnAt(points, column, viewport.yToPrice(y)));
        // Delta is used as it stands, while vega has no fixed range and is taken relative to the
        // chain's peak. A vega of 0.12 against a peak of 0.20 gives 0.6, which on a plot 1000 wide
        // lies 0.6 * 0.18 * 1000 = 108 pixels from the left edge. A chain whose vegas are all zero
        // draws a straight line on that edge.
        if (column == GreekColumn::Vega)
            value = maxVega > 0 ? value / maxVega : 0.0;
        value = std::clamp(value, 0.0, 1.0);
        line.append(QPointF(frame_.plot.left + value * kGreeksProfileBand * frame_.plot.width, y));
    }
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(QPen(QColor::fromRgba(argb), 1.3));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawPolyline(line);
    canvas.restore();
}

// Draws every series of the price-pane studies on the candles' own price scale. Dots are placed
// bar by bar; other styles are cut into unbroken runs of values, and each run is thinned and
// stroked separately, so a gap in the data stays a gap on the chart.
void ChartStudyPainter::paintOverlayLines(QPainter& painter, const ChartStudyList& list, const ChartViewport& vp,
                                          bool bandFills) const
{
    if (frame_.barCount <= 0)
        return;
    const int64_t first = frame_.firstBar;
    const int64_t count = frame_.barCount;
    const int64_t end = first + count;
    // About one point per pixel column is enough: 5000 bars on a plot 1000 wide give a step of 5,
    // and anything under two bars per pixel gives 1. The inner maximum avoids a division by zero
    // on a plot without width.
    const int64_t step = std::max<int64_t>(1, count / std::max<int64_t>(1, int64_t(frame_.plot.width)));
    const auto xOf = [&vp](int64_t i) { return double(vp.barToX(uint64_t(i))); };
    const auto yOf = [&vp](double v) { return double(vp.priceToY(v)); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const ChartStudyList::Entry* entry : list.overlayEntries()) {
        for (const studies::Subgraph& line : entry->output.subgraphs) {
            // A series that ends before the last visible bar is left out whole, since the loops
            // below index it up to `end` without further checks.
            if (int64_t(line.values.size()) < end)
                continue;
            const int alpha = int(studyLineArgb(line.color) >> 24);
            // A band needs two edges of equal length. If the second is missing or differs in
            // length, the first is drawn as an ordinary line.
            const bool band =
                line.style == studies::SubgraphStyle::Band && line.values2.size() == line.values.size();
            if (line.style == studies::SubgraphStyle::Dots) {
                const double radius = std::max(1.5f, line.width);
                painter.setPen(Qt::NoPen);
                // The alpha is held between 32 and 200, so a faint colour remains visible and an
                // opaque one lets the candles show through.
                painter.setBrush(studyArgbWithAlpha(line.color, std::clamp(alpha, 32, 200)));
                double v = 0;
                for (int64_t i = first; i < end; ++i) {
                    if (studyValueAt(line.values, i, v))
                        painter.drawEllipse(QPointF(xOf(i), yOf(v)), radius, radius);
                }
                painter.setBrush(Qt::NoBrush);
                continue;
            }
            // Runs of visible bars with values, each drawn at its first bar, every step
            // bars after it and its last bar.
            int64_t i = first;
            while (i < end) {
                double v = 0;
                double lower = 0;
                // For a band a bar counts only when both edges have a value, so the two edges
                // always cover the same bars. The values stored in `v` and `lower` are not used
                // afterwards; the paths read the series again.
                const auto present = [&](int64_t k) {
                    return studyValueAt(line.values, k, v) && (!band || studyValueAt(line.values2, k, lower));
                };
                if (!present(i)) {
                    ++i;
                    continue;
                }
                const int64_t runStart = i;
                // This moves `i` past the run, so every `continue` below resumes the search at the
                // first bar after it.
                while (i < end && present(i))
                    ++i;
                const int64_t runEnd = i;
                // One bar alone gives no segment to stroke.
                if (runEnd - runStart < 2)
                    continue;
                QList<int64_t> taken;
                for (int64_t k = runStart; k < runEnd; k += step)
                    taken.append(k);
                // The stride can miss the end of the run. Bars 10 to 21 with a step of 5 take 10,
                // 15 and 20, and 21 is added here so that the line reaches the newest value. When
                // the stride already lands on the last bar, nothing is added twice.
                if (taken.last() != runEnd - 1)
                    taken.append(runEnd - 1);
                QPainterPath upper;
                for (const int64_t k : taken)
                    studyPathTo(upper, QPointF(xOf(k), yOf(line.values[size_t(k)])),
                                !band && line.style == studies::SubgraphStyle::Step);
                if (!band) {
                    const QColor colour = studyArgbWithAlpha(line.color, std::clamp(alpha, 32, 200));
                    painter.setPen(studyLinePen(colour, line.width));
                    painter.drawPath(upper);
                    continue;
                }
                QPainterPath lowerEdge;
                // The lower edge is built from right to left, so it continues from where the upper
                // edge ends. Built left to right, the joined outline would cross itself and fill
                // as two triangles.
                for (qsizetype k = taken.size() - 1; k >= 0; --k)
                    studyPathTo(lowerEdge, QPointF(xOf(taken[k]), yOf(line.values2[size_t(taken[k])])), false);
                if (bandFills) {
                    QPainterPath outline = upper;
                    // Joins the right ends of the edges with a straight line; closing the subpath
                    // then joins the left ends. `upper` itself stays open because `outline` is a
                    // copy, so the strokes below draw no vertical sides.
                    outline.connectPath(lowerEdge);
                    outline.closeSubpath();
                    // The fill has a quarter of the edge's alpha: 255 becomes 63, and the minimum
                    // of 32 becomes 8.
                    painter.fillPath(outline, studyArgbWithAlpha(line.color, std::max(alpha, 32) / 4));
                }
                painter.setPen(studyLinePen(studyArgbWithAlpha(line.color, std::max(alpha, 32)), line.width));
                painter.drawPath(upper);
                painter.drawPath(lowerEdge);
            }
        }
    }
    painter.restore();
}

// Folds what the panes' picture depends on into one number, so that an equal key means the picture
// can be kept. The studies' values are not hashed: a recalculation shows only through
// resultsVersion or studyGeneration. Anything new that paintPane reads has to be folded in here
// too, or a stale picture would go unnoticed.
uint64_t ChartStudyPainter::panesKey(const QList<StudyPaneRect>& panes, const ChartViewport& viewport,
                                     const PanesKeyInputs& in) const
{
    using Keys = ChartFrameKeys;
    uint64_t key = Keys::kSeed;
    // The first bar's x and the bar width are kept to a hundredth of a pixel, so 7.254 enters as
    // 725. That catches a scroll by part of a bar, which leaves firstBar and barCount as they
    // were.
    key = Keys::fold(key, uint64_t(int64_t(std::lroundf(100 * viewport.barToX(uint64_t(frame_.firstBar))))));
    key = Keys::fold(key, uint64_t(frame_.firstBar));
    key = Keys::fold(key, uint64_t(frame_.barCount));
    key = Keys::fold(key, uint64_t(int64_t(std::lroundf(100 * viewport.barWidth))));
    key = Keys::fold(key, in.studyLayout);
    key = Keys::fold(key, uint64_t(int64_t(std::lroundf(frame_.width))));
    key = Keys::fold(key, uint64_t(in.chartHeight));
    key = Keys::fold(key, in.themeFingerprint);
    key = Keys::fold(key, in.studyGeneration);
    key = Keys::fold(key, in.resultsVersion);
    for (const StudyPaneRect& pane : panes) {
        key = Keys::fold(key, pane.studyId);
        // Pane edges count in whole pixels, so a shift that rounds to the same pixel keeps the
        // key.
        key = Keys::fold(key, uint64_t(int64_t(std::lroundf(pane.top))));
        key = Keys::fold(key, uint64_t(int64_t(std::lroundf(pane.height))));
    }
    return key;
}

void ChartStudyPainter::paintPanes(QPainter& painter, const ChartStudyList& list, const QList<StudyPaneRect>& panes,
                                   const ChartViewport& viewport, const LabelDraw& label) const
{
    for (const StudyPaneRect& pane : panes) {
        const ChartStudyList::Entry* entry = list.entry(pane.studyId);
        // Panes hold only a study's id. One whose entry has left the list, or has no study, is
        // skipped and its area is not even filled.
        if (entry == nullptr || !entry->study)
            continue;
        paintPane(painter, pane, entry->output, viewport, label);
    }
}

// The order matters: background and separator first, then the levels with their labels, and the
// series last under a clip. The separator lies above the pane and the labels right of the plot, so
// both must be drawn before the clip is set.
void ChartStudyPainter::paintPane(QPainter& painter, const StudyPaneRect& pane, const studies::StudyOutput& output,
                                  const ChartViewport& vp, const LabelDraw& label) const
{
    const float top = pane.top;
    const float height = pane.height;
    const float plotRight = frame_.plot.left + frame_.plot.width;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, top, frame_.width, height), QColor::fromRgba(frame_.theme.bg));
    QPen separator(QColor::fromRgba(frame_.theme.borderStrong), 1.0);
    separator.setCosmetic(true);
    separator.setCapStyle(Qt::FlatCap);
    // A one-pixel line centred on a half coordinate covers exactly one pixel row. With top at
    // 300.3 the separator is drawn at 298.5, in the gap above the pane.
    const qreal separatorY = std::round(top - 2) + 0.5;
    drawAxisLine(painter, QPointF(frame_.plot.left, separatorY), QPointF(plotRight, separatorY), separator);

    const int64_t first = frame_.firstBar;
    const int64_t count = frame_.barCount;
    const int64_t end = first + count;
    // One scale serves the levels and all series of the pane, so they can be compared by height.
    // It is taken from the bars in view and changes as the chart scrolls.
    const ChartStudyPaneScale scale = ChartStudyPaneScale::of(output, first, count, top, height);
    const auto yOf = [&scale](double v) { return scale.yOf(v); };

    for (const studies::StudyLevel& level : output.levels) {
        // No clip is active yet, so a level outside the scale would be drawn over the neighbouring
        // pane.
        if (!scale.contains(level.price))
            continue;
        const double y = yOf(level.price);
        QPen pen(QColor::fromRgba(level.color), 1.0);
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::FlatCap);
        if (level.dashed != 0)
            pen.setDashPattern(dashEffect3x3());
        const qreal row = std::round(y) + 0.5;
        drawAxisLine(painter, QPointF(frame_.plot.left, row), QPointF(plotRight, row), pen);
        if (!level.label.empty())
            label(painter, QString::fromStdString(level.label), frame_.width - kChartPriceAxisWidth + 6, float(y) + 3,
                  frame_.theme.fgDimmed);
    }

    // The x positions come from the viewport, which keeps the pane's bars in line with the
    // candles; the y positions use the pane's own scale, not the viewport's prices.
    const auto xOf = [&vp](int64_t i) { return double(vp.barToX(uint64_t(i))); };
    // Counted ahead of the drawing because the colouring depends on the total: a single histogram
    // shows the sign of its values, while several keep their own colours to be told apart.
    int histogramLines = 0;
    for (const studies::Subgraph& line : output.subgraphs)
        histogramLines += line.style == studies::SubgraphStyle::Histogram ? 1 : 0;

    // Intersecting keeps a clip the caller may have set, and the final restore removes this one
    // before the next pane is drawn.
    painter.setClipRect(QRectF(frame_.plot.left, top, frame_.plot.width, height), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    double v = 0;
    for (const studies::Subgraph& line : output.subgraphs) {
        if (int64_t(line.values.size()) < end)
            continue;
        if (line.style == studies::SubgraphStyle::Histogram) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            // Columns take 70 percent of the bar spacing, so a spacing of 10 gives 7 with a gap of
            // 3. Far zoomed out they stay at least one pixel wide.
            const double barWidth = std::max(1.0, 0.7 * double(vp.barWidth));
            // Columns stand on zero, or on the scale's low end when all of the scale is above
            // zero: a low of -5 gives a base of 0, a low of 20 a base of 20.
            const double base = yOf(std::max(scale.low(), 0.0));
            for (int64_t i = first; i < end; ++i) {
                if (!studyValueAt(line.values, i, v))
                    continue;
                const uint32_t sign = v >= 0 ? frame_.theme.up : frame_.theme.down;
                const uint32_t argb = histogramLines <= 1 ? sign : studyLineArgb(line.color);
                const double y = yOf(v);
                // Screen y grows downwards, so a positive value has the smaller y and a negative
                // one the larger. Ordering the two keeps the rectangle's height from turning
                // negative.
                painter.fillRect(QRectF(QPointF(xOf(i) - barWidth / 2, std::min(y, base)),
                                        QPointF(xOf(i) + barWidth / 2, std::max(y, base))),
                                 QColor::fromRgba(withAlpha(argb, kStudyHistogramAlpha)));
            }
            painter.setRenderHint(QPainter::Antialiasing, true);
            continue;
        }
        if (line.style == studies::SubgraphStyle::Dots) {
            const double radius = std::max(1.5f, line.width);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(studyLineArgb(line.color)));
            for (int64_t i = first; i < end; ++i) {
                if (studyValueAt(line.values, i, v))
                    painter.drawEllipse(QPointF(xOf(i), yOf(v)), radius, radius);
            }
            painter.setBrush(Qt::NoBrush);
            continue;
        }
        const bool step = line.style == studies::SubgraphStyle::Step;
        if (line.style == studies::SubgraphStyle::Area) {
            // The fill runs under the visible values as one shape. Unlike the line drawn over it,
            // it is not broken at a missing value: the neighbours on both sides are joined
            // directly.
            QPainterPath area;
            double firstX = 0;
            double lastX = 0;
            for (int64_t i = first; i < end; ++i) {
                if (!studyValueAt(line.values, i, v))
                    continue;
                const QPointF point(xOf(i), yOf(v));
                if (area.elementCount() == 0)
                    firstX = point.x();
                lastX = point.x();
                studyPathTo(area, point, false);
            }
            if (area.elementCount() > 0) {
                // From the last point the outline drops to the pane's bottom edge, runs back below
                // the first point and closes upwards. An area thus always reaches the bottom, even
                // where the scale includes negative values.
                area.lineTo(lastX, top + height);
                area.lineTo(firstX, top + height);
                area.closeSubpath();
                // There is no `continue` here: an area goes on to the code below, which strokes
                // its upper edge as a line.
                painter.fillPath(area, studyArgbWithAlpha(line.color, kStudyAreaAlpha));
            }
        }
        // A missing value breaks the line.
        painter.setPen(studyLinePen(QColor::fromRgba(studyLineArgb(line.color)), line.width));
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        bool open = false;
        for (int64_t i = first; i < end; ++i) {
            if (!studyValueAt(line.values, i, v)) {
                open = false;
                continue;
            }
            // The first value after a gap starts a new subpath; the following ones extend it, with
            // a corner for the Step style. All pieces are then stroked in a single call.
            const QPointF point(xOf(i), yOf(v));
            if (!open)
                path.moveTo(point);
            else
                studyPathTo(path, point, step);
            open = true;
        }
        painter.drawPath(path);
    }
    painter.restore();
}

} // namespace veltrane
