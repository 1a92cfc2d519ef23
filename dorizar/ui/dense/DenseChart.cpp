/*
 * Draws a line chart of one series, with optional overlays, average, deviation band, forecast fan,
 * sub-panels, legend, value tags and hover readout. proChart drops non-finite points, widens the
 * value range by what is to be drawn, rounds it to ticks and fixes a ChartGeometry, which the
 * helpers use to turn indices and values into pixels. Painting then runs from back to front. The
 * chart and the readout can be painted in separate calls: both redo the same layout, so they line
 * up when given the same input. Beyond a call live just the recession flag and each thread's text
 * widths.
 */
#include "ui/dense/DenseChart.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"
#include "ui/dense/DensePaint.h"
#include "ui/dense/DenseLevelLine.h"
#include "ui/dense/DenseShadeBands.h"
#include "ui/dense/DenseThinStroke.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane::dense {

// Tells whether the latest chart drawn shaded at least one recession. A later chart overwrites it,
// so it has to be read right after the chart it is about.
bool proChartShadedRecession = false;

namespace {

using detail::denseFont;
using detail::withAlpha;

// Both months are included in full.
struct ChartRecession {
    int startYear, startMonth, endYear, endMonth;
};

// US business-cycle contractions, first day of the start month to the last of the end month.
constexpr ChartRecession kChartRecessions[] = {
    {1948, 11, 1949, 10}, {1953, 7, 1954, 5},  {1957, 8, 1958, 4},  {1960, 4, 1961, 2},
    {1969, 12, 1970, 11}, {1973, 11, 1975, 3}, {1980, 1, 1980, 7},  {1981, 7, 1982, 11},
    {1990, 7, 1991, 3},   {2001, 3, 2001, 11}, {2007, 12, 2009, 6}, {2020, 2, 2020, 4},
};

const QColor kChartBandGrey(106, 116, 130);
const QColor kChartReadoutGrey(154, 164, 176);
const QColor kChartRecessionGrey(154, 164, 178);

constexpr int kChartMaxTicks = 200;  // a caller's tick count never turns into a runaway loop

// The series with its non-finite points left out, labels and dates kept in step.
struct ChartSeries {
    std::vector<double> values;
    std::vector<QString> xLabels;
    std::vector<QDate> dates;
    // Index into the filtered values, not the caller's; -1 when nothing is hovered or the hovered
    // point was dropped.
    int hoverIndex = -1;
};

// Labels and dates are filtered along with the values only if they have the same length; otherwise
// the pairing is unknown and they are copied whole.
ChartSeries chartFiniteSeries(const std::vector<double>& values, const ProChartOpts& opts)
{
    ChartSeries series;
    const bool labelsInStep = opts.xLabels.size() == values.size();
    const bool datesInStep = opts.dates.size() == values.size();
    series.values.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i]))
            continue;
        // Taken before the push, so the current size is the index this point is about to get: with
        // 1, NaN, 3 and hover 2, the new index is 1.
        if (static_cast<int>(i) == opts.hoverIndex)
            series.hoverIndex = static_cast<int>(series.values.size());
        series.values.push_back(values[i]);
        if (labelsInStep)
            series.xLabels.push_back(opts.xLabels[i]);
        if (datesInStep)
            series.dates.push_back(opts.dates[i]);
    }
    if (!labelsInStep)
        series.xLabels = opts.xLabels;
    if (!datesInStep)
        series.dates = opts.dates;  // a length that does not match disables the shading
    return series;
}

// A random walk with drift. While `shown` is false the other fields may be unset and must not be
// drawn from.
struct ChartForecast {
    bool shown = false;
    bool logMode = false;
    double last = 0.0;
    double drift = 0.0;
    double sigma = 0.0;
    int horizon = 0;

    // The value t steps ahead, z standard deviations off the centre. The drift grows with t and
    // the spread with its square root: from 100 with no drift and sigma 2 in plain mode, t = 4 and
    // z = 1 give 104. In log mode the move multiplies the last value, so the fan stays above zero.
    double at(double t, double z) const
    {
        const double move = drift * t + z * sigma * std::sqrt(t);
        return logMode ? last * std::exp(move) : last + move;
    }
};

ChartForecast chartForecastModel(const std::vector<double>& values, int wantedHorizon, double span)
{
    ChartForecast model;
    const std::size_t n = values.size();
    // One zero or negative value puts the whole series in plain differences, since its logarithm
    // would not exist.
    model.logMode = std::all_of(values.begin(), values.end(), [](double v) { return v > 0; });
    double sum = 0.0;
    double sumSquares = 0.0;
    int count = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double r = model.logMode ? std::log(values[i] / values[i - 1]) : values[i] - values[i - 1];
        // Two finite values can still give an infinite step, by overflow or by a ratio that rounds
        // to zero; one such step would spoil both sums.
        if (!std::isfinite(r))
            continue;
        sum += r;
        sumSquares += r * r;
        ++count;
    }
    // Fewer than three usable steps say too little about the spread, so the model stays hidden.
    if (count < 3)
        return model;
    const double mean = sum / count;
    // For nearly equal steps, rounding can push the difference just below zero, and the square
    // root would then be NaN.
    const double variance = std::max(0.0, sumSquares / count - mean * mean);
    model.last = values.back();
    // Only 60 percent of the average step is carried forward, which flattens the projected trend.
    model.drift = 0.6 * mean;
    model.sigma = std::sqrt(variance);
    // Without a wanted horizon it is 40 percent of the point count, held to 4 to 12: 8 points give
    // 4, 20 give 8 and 40 give 12.
    model.horizon = wantedHorizon > 0
                        ? wantedHorizon
                        : std::clamp(static_cast<int>(std::lround(0.4 * static_cast<double>(n))), 4, 12);
    // A series with constant steps has no spread and gets no fan. One whose upper one-sigma end
    // moves more than 0.9 of the data's span is hidden as well, since it would squash the history.
    // The two-sigma ends must be finite because they become path points.
    model.shown = model.sigma > 0 && std::abs(model.at(model.horizon, 1.0) - model.last) <= 0.9 * span &&
                  std::isfinite(model.at(model.horizon, 2.0)) && std::isfinite(model.at(model.horizon, -2.0));
    return model;
}

struct ChartRolling {
    std::vector<double> mean;
    std::vector<double> deviation;
};

// Trailing window ending at each point, shorter at the start: with a window of 4, index 1 averages
// two points and index 10 averages 7 to 10. The window must be at least 1. The deviation divides
// by the count, so a single point gives 0.
ChartRolling chartRollingStats(const std::vector<double>& values, int window)
{
    ChartRolling rolling;
    const std::size_t n = values.size();
    rolling.mean.resize(n);
    rolling.deviation.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The comparison comes first because the subtraction is unsigned and would wrap around for
        // the early points.
        const std::size_t from = i + 1 >= static_cast<std::size_t>(window) ? i + 1 - window : 0;
        double sum = 0.0;
        for (std::size_t k = from; k <= i; ++k)
            sum += values[k];
        const double count = static_cast<double>(i - from + 1);
        const double mean = sum / count;
        double squares = 0.0;
        for (std::size_t k = from; k <= i; ++k)
            squares += (values[k] - mean) * (values[k] - mean);
        rolling.mean[i] = mean;
        rolling.deviation[i] = std::sqrt(squares / count);
    }
    return rolling;
}

// Where the points of a series go in the plot.
struct ChartGeometry {
    // Needs a count of at least 2 and hi above lo, since the methods divide by count - 1 and hi -
    // lo; proChart ensures both. historyEdge is where the last real point sits, left of the plot's
    // right edge when a forecast follows.
    QRectF plot;
    double historyEdge = 0.0;
    double lo = 0.0;
    double hi = 1.0;
    std::size_t count = 0;

    // Points are spaced evenly by index. From 10 to an edge of 110 with 5 points, index 2 lies at
    // 60.
    double x(std::size_t i) const
    {
        return plot.left() + static_cast<double>(i) / static_cast<double>(count - 1) * (historyEdge - plot.left());
    }
    // Painter y grows downwards, so lo maps to the bottom and hi to the top.
    double y(double v) const { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); }
    double spacing() const { return (historyEdge - plot.left()) / static_cast<double>(count - 1); }

    std::vector<QPointF> points(const std::vector<double>& values, std::size_t limit) const
    {
        std::vector<QPointF> out;
        out.reserve(std::min(limit, values.size()));
        // Skipped values still use up their index, so later points keep their x and the line runs
        // straight on across the gap. The limit drops overlay points beyond the main series.
        for (std::size_t i = 0; i < values.size() && i < limit; ++i) {
            if (std::isfinite(values[i]))
                out.emplace_back(x(i), y(values[i]));
        }
        return out;
    }
};

// Round caps and joins are a condition of chartStrokeInBands, so changing them here sends long
// lines down the slower path. Dashes count in pen widths: {5, 3} at 1.3 gives 6.5 px on and 3.9 px
// off.
QPen chartPen(const QColor& color, double width, const QVector<qreal>& dashes = {})
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (!dashes.isEmpty())
        pen.setDashPattern(dashes);
    return pen;
}

// Measuring shapes the text every time, and a chart measures the same few ticks and labels
// on every paint: their advances are kept per font and device resolution.
double chartAdvance(const QPainter& painter, const QFont& font, const QString& text)
{
    struct KeptAdvances {
        QFont font;
        int dpiX = 0;
        int dpiY = 0;
        qreal dpr = 0;
        QHash<QString, int> advances;
    };
    constexpr qsizetype kKeptAdvances = 512;
    // Four slots per thread, one for each font and resolution in use. Unused slots have a
    // resolution of 0, which no real device matches.
    thread_local std::array<KeptAdvances, 4> kept;
    thread_local std::size_t replaced = 0;
    const QPaintDevice* device = painter.device();
    const int dpiX = device->logicalDpiX();
    const int dpiY = device->logicalDpiY();
    const qreal dpr = device->devicePixelRatio();
    KeptAdvances* slot = nullptr;
    for (KeptAdvances& candidate : kept) {
        if (candidate.dpiX == dpiX && candidate.dpiY == dpiY && candidate.dpr == dpr && candidate.font == font) {
            slot = &candidate;
            break;
        }
    }
    if (!slot) {
        // The slots are replaced in turn, whichever was used last; the new one starts with no
        // widths.
        slot = &kept[replaced++ % kept.size()];
        *slot = KeptAdvances{font, dpiX, dpiY, dpr, {}};
    }
    const auto found = slot->advances.constFind(text);
    if (found != slot->advances.constEnd())
        return *found;
    // Texts such as live prices keep changing, so the table is emptied at its limit instead of
    // growing for as long as the program runs.
    if (slot->advances.size() >= kKeptAdvances)
        slot->advances.clear();
    const int advance = detail::metricsOn(painter, font).horizontalAdvance(text);
    slot->advances.insert(text, advance);
    return advance;
}

constexpr int kChartStrokeBandPx = 48;

bool chartIntegral(double v)
{
    return v == std::floor(v);
}

// Qt's antialiased fill of a long stroke grows faster than its length, so a solid open line
// across a pixel-aligned clip is stroked band by band: each vertical band gets the pieces
// that can reach it (round caps and joins keep every piece inside the whole stroke) and is
// clipped to itself, which leaves every pixel as the single stroke would paint it.
bool chartStrokeInBands(QPainter& painter, const QPainterPath& path, const QPen& pen, const QRectF& clip)
{
    // Each condition guards the match with a single stroke. A dash pattern would restart in every
    // band, and a fractional clip edge or offset would leave half-covered pixels along the seams.
    // A clip of 96 px or less is not worth splitting. Nothing on the painter has changed when this
    // returns false, so the caller can go on with a plain stroke.
    const QTransform& transform = painter.worldTransform();
    if (pen.style() != Qt::SolidLine || pen.capStyle() != Qt::RoundCap || pen.joinStyle() != Qt::RoundJoin ||
        transform.type() > QTransform::TxTranslate || !chartIntegral(transform.dx()) ||
        !chartIntegral(transform.dy()) || !chartIntegral(clip.left()) || !chartIntegral(clip.right()) ||
        !chartIntegral(clip.top()) || !chartIntegral(clip.bottom()) || clip.width() <= 2 * kChartStrokeBandPx)
        return false;
    // One open run of lines and cubics; anything else is stroked whole.
    const int count = path.elementCount();
    if (count < 2 || path.elementAt(0).type != QPainterPath::MoveToElement)
        return false;
    struct Piece {
        int first;  // the piece's first element, and its last (the end point)
        int last;
        double left, right;
    };
    // One entry per line or cubic, with the x range it can cover, so each band can find its pieces
    // without looking at the path again.
    std::vector<Piece> pieces;
    pieces.reserve(static_cast<std::size_t>(count));
    QPointF at = path.elementAt(0);
    for (int i = 1; i < count;) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::LineToElement) {
            pieces.push_back({i, i, std::min(at.x(), e.x), std::max(at.x(), e.x)});
            at = e;
            i += 1;
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            // A cubic stays within the hull of its start, two control points and end, so these
            // four x values bound it without solving the curve.
            pieces.push_back({i, i + 2, std::min({at.x(), e.x, c2.x, end.x}), std::max({at.x(), e.x, c2.x, end.x})});
            at = end;
            i += 3;
        } else {
            // A second MoveTo lands here: a path in several parts cannot be rebuilt from one start
            // point below.
            return false;
        }
    }
    if (pieces.size() < 8)
        return false;
    // More than the half width of the stroke plus its soft edge, so a piece just outside a band
    // still adds its part to the band's border pixels.
    const double reach = pen.widthF() + 2.0;
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const int clipLeft = static_cast<int>(clip.left());
    const int clipRight = static_cast<int>(clip.right());
    for (int x0 = clipLeft; x0 < clipRight; x0 += kChartStrokeBandPx) {
        const int x1 = std::min(clipRight, x0 + kChartStrokeBandPx);
        // Pieces are not required to run left to right: gather every one that reaches the band.
        std::size_t first = pieces.size();
        std::size_t last = 0;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            // First and last span one unbroken run, even if pieces between them miss the band.
            // Leaving those out would break the line and put caps where joins belong; the clip
            // hides what they add.
            if (pieces[k].right >= x0 - reach && pieces[k].left <= x1 + reach) {
                first = std::min(first, k);
                last = k;
            }
        }
        // No piece reached this band: first is still the piece count and last is still 0.
        if (first > last)
            continue;
        QPainterPath part;
        // A piece starts where the one before it ends, so the run begins at that end point, or at
        // the path's own start.
        part.moveTo(first == 0 ? QPointF(path.elementAt(0)) : QPointF(path.elementAt(pieces[first - 1].last)));
        for (std::size_t k = first; k <= last; ++k) {
            const int i = pieces[k].first;
            const QPainterPath::Element e = path.elementAt(i);
            if (e.type == QPainterPath::LineToElement)
                part.lineTo(e);
            else
                part.cubicTo(path.elementAt(i), path.elementAt(i + 1), path.elementAt(i + 2));
        }
        // This replaces the clip in force, so chartStrokePath saves the painter before calling.
        painter.setClipRect(QRect(x0, static_cast<int>(clip.top()), x1 - x0, static_cast<int>(clip.height())));
        painter.drawPath(part);
    }
    return true;
}

// Tries the cheapest way first: the thin-line stroke, then the bands, then one clipped stroke of
// the whole path.
void chartStrokePath(QPainter& painter, const QPainterPath& path, const QPen& pen, const QRectF& clip)
{
    if (detail::strokeThinLine(painter, path, pen, clip))
        return;
    const detail::PainterSave saved(painter);
    if (chartStrokeInBands(painter, path, pen, clip))
        return;
    painter.setClipRect(clip);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// The smoothed line through `points`, built as a path only where the fast stroke cannot take it.
void chartStrokeSmoothLine(QPainter& painter, const std::vector<QPointF>& points, const QPen& pen, const QRectF& clip)
{
    // The points go to the fast stroke as they are; the smoothed path is computed only if that
    // refuses.
    if (!detail::strokeThinSmoothLine(painter, points, pen, clip))
        chartStrokePath(painter, smoothPath(points), pen, clip);
}

void chartFillPath(QPainter& painter, const QPainterPath& path, const QColor& color, const QRectF& clip)
{
    const detail::PainterSave saved(painter);
    painter.setClipRect(clip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
}

// Dates must not be empty; proChart calls this only with one date per point and at least two
// points. An invalid end or a last date not after the first draws nothing.
void chartShadeRecessions(QPainter& painter, const ChartGeometry& geo, const std::vector<QDate>& dates)
{
    const QDate first = dates.front();
    const QDate last = dates.back();
    if (!first.isValid() || !last.isValid() || first >= last)
        return;
    const double totalDays = static_cast<double>(first.daysTo(last));
    const double width = geo.historyEdge - geo.plot.left();
    // Places a date by its share of the days covered. In a chart from 1 January 2000 to 1 January
    // 2010 that is 400 px wide, 1 December 2007 is 2891 of 3653 days in, about 317 px.
    const auto xOf = [&](const QDate& date) {
        return geo.plot.left() + std::clamp(first.daysTo(date) / totalDays, 0.0, 1.0) * width;
    };
    const detail::PainterSave saved(painter);
    painter.setClipRect(QRectF(geo.plot.left(), geo.plot.top(), width, geo.plot.height()));
    // Apart by months, the periods never share a pixel.
    std::vector<std::pair<double, double>> bands;
    for (const ChartRecession& period : kChartRecessions) {
        const QDate start(period.startYear, period.startMonth, 1);
        // The first of the month is built first because the month's length, with leap years, is
        // needed to find its last day.
        const QDate endMonth(period.endYear, period.endMonth, 1);
        const QDate end(period.endYear, period.endMonth, endMonth.daysInMonth());
        if (end < first || start > last)
            continue;
        const double x1 = xOf(std::max(start, first));
        const double x2 = xOf(std::min(end, last));
        // A sliver under three quarters of a pixel would be no more than a faint smear, so it is
        // not drawn and does not set the flag.
        if (x2 - x1 < 0.75)
            continue;
        bands.emplace_back(x1, x2);
        proChartShadedRecession = true;
    }
    detail::fillShadeBands(painter, bands, geo.plot.top(), geo.plot.top() + geo.plot.height(),
                           withAlpha(kChartRecessionGrey, 26));
}

// The line across the centre is the zero level for both strips; their contents grow up and down
// from it.
void chartStripFrame(QPainter& painter, const QRectF& strip, const char* caption)
{
    const UiPalette& palette = uiPalette();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(palette.border, 136), 1));
    painter.drawRect(strip);
    painter.setFont(denseFont(painter, 6.2, detail::kNormal, 120.0));
    painter.setPen(withAlpha(palette.textMuted, 208));
    drawText(painter, QRectF(strip.left() + 3, strip.top() + 1, 80, 9), Qt::AlignLeft | Qt::AlignVCenter,
                     translateUtf8(caption));
    const double centre = strip.center().y();
    painter.setPen(QPen(withAlpha(palette.textDim, 112), 1));
    painter.drawLine(QPointF(strip.left() + 1, centre), QPointF(strip.right() - 1, centre));
}

// Each strip lies 4 px below what is above it. proChart takes two strip heights plus 8 px off the
// plot for this, so the two places must change together.
void chartDrawSubPanels(QPainter& painter, const ChartGeometry& geo, const std::vector<double>& values,
                        double stripHeight, const QColor& lineColor)
{
    const UiPalette& palette = uiPalette();
    const detail::PainterSave saved(painter);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(palette.border, 136), 1));
    painter.drawRect(geo.plot);
    const QRectF deviationStrip(geo.plot.left(), geo.plot.bottom() + 4, geo.plot.width(), stripHeight);
    const QRectF changeStrip(geo.plot.left(), deviationStrip.bottom() + 4, geo.plot.width(), stripHeight);
    chartStripFrame(painter, deviationStrip, kChartDeviationCaption);
    chartStripFrame(painter, changeStrip, kChartChangeCaption);

    double mean = 0.0;
    for (double v : values)
        mean += v;
    mean /= static_cast<double>(values.size());
    // The tiny start value keeps the division below defined for a flat series, whose line then
    // lies on the centre.
    double widest = 1e-9;
    for (double v : values)
        widest = std::max(widest, std::abs(v - mean));
    const double centre1 = deviationStrip.center().y();
    std::vector<QPointF> deviation;
    deviation.reserve(values.size());
    // Scaled by the largest deviation, so the strip is filled whatever the units: at a height of
    // 40 the farthest point lies 17 px from the centre.
    for (std::size_t i = 0; i < values.size(); ++i)
        deviation.emplace_back(geo.x(i), centre1 - (0.5 * stripHeight - 3) * (values[i] - mean) / widest);
    const QPainterPath line = smoothPath(deviation);
    QPainterPath area = line;
    // The line is closed along the centre level, so the fill lies between the curve and the mean.
    area.lineTo(deviation.back().x(), centre1);
    area.lineTo(deviation.front().x(), centre1);
    area.closeSubpath();
    const QRectF inside1 = deviationStrip.adjusted(1, 1, -1, -1);
    chartFillPath(painter, area, withAlpha(kChartBandGrey, 51), inside1);
    chartStrokePath(painter, line, chartPen(lineColor, 1.3), inside1);

    double largestChange = 1e-9;
    // Changes start at index 1, as the first point has nothing before it; the first bar therefore
    // stands under the second point.
    for (std::size_t i = 1; i < values.size(); ++i)
        largestChange = std::max(largestChange, std::abs(values[i] - values[i - 1]));
    // Bars take 60 percent of the point spacing, within 1 to 6 px: a spacing of 5 gives 3 px, and
    // dense series keep at least one visible pixel.
    const double barWidth = std::max(1.0, std::min(6.0, 0.6 * geo.spacing()));
    const double centre2 = changeStrip.center().y();
    painter.setClipRect(changeStrip.adjusted(1, 1, -1, -1));
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 1; i < values.size(); ++i) {
        const double change = values[i] - values[i - 1];
        const double height = (0.5 * stripHeight - 2) * std::abs(change) / largestChange;
        const double left = geo.x(i) - barWidth / 2;
        painter.setBrush(withAlpha(change >= 0 ? palette.positive : palette.negative, 204));
        painter.drawRect(change >= 0 ? QRectF(left, centre2 - height, barWidth, height)
                                     : QRectF(left, centre2, barWidth, height));
    }
}

// The fan fills the space from historyEdge to the plot's right edge whatever the horizon, so its
// steps need not be as wide as those of the history.
void chartDrawForecast(QPainter& painter, const ChartGeometry& geo, const ChartForecast& model,
                       const std::function<QString(double)>& format, bool xLabelsShown, double baseline)
{
    const UiPalette& palette = uiPalette();
    const detail::PainterSave saved(painter);
    const double h = model.horizon;
    const double right = geo.plot.right();
    // One curve of the fan at z deviations, in 56 straight pieces, enough to make the square-root
    // spread look smooth. Each curve starts at the last value, since t = 0 gives no move.
    const auto curve = [&](double z) {
        QPainterPath path;
        for (int j = 0; j <= 56; ++j) {
            const double t = j * h / 56.0;
            const QPointF point(geo.historyEdge + t / h * (right - geo.historyEdge), geo.y(model.at(t, z)));
            if (j == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        return path;
    };
    {
        const detail::PainterSave clipped(painter);
        // The range in proChart makes room for the one-sigma curves, not the two-sigma ones, so
        // the outer pair may leave the plot and has to be cut off here.
        painter.setClipRect(geo.plot);
        painter.setBrush(Qt::NoBrush);
        for (const double z : {2.0, -2.0, 1.0, -1.0}) {
            const int alpha = std::abs(z) > 1.5 ? 102 : 204;
            painter.setPen(chartPen(withAlpha(palette.accent, alpha), 1.1, {3, 3}));
            painter.drawPath(curve(z));
        }
        painter.setPen(chartPen(palette.accent, 1.5, {5, 3}));
        painter.drawPath(curve(0.0));
        painter.setPen(chartPen(withAlpha(palette.accent, 192), 1.2, {2, 3}));
        painter.drawLine(QPointF(geo.historyEdge, geo.plot.top()), QPointF(geo.historyEdge, geo.plot.bottom()));
    }
    const double central = model.at(h, 0.0);
    // Keeps the end dot and its value near the plot when the centre ends at an extreme. The limits
    // stay in order because a forecast is only made for panels at least 56 px high.
    const double endY = std::clamp(geo.y(central), geo.plot.top() + 8, geo.plot.bottom() - 8);
    // The larger disc in the background colour leaves a ring around the dot and sets it off from
    // the lines it covers.
    drawDot(painter, right, endY, palette.insetBackground, 3.6);
    drawDot(painter, right, endY, palette.accent, 2.2);

    const QFont captionFont = denseFont(painter, 6.8, detail::kNormal);
    painter.setFont(captionFont);
    painter.setPen(withAlpha(palette.accent, 204));
    drawText(painter, QRectF(geo.historyEdge + 4, geo.plot.top() + 1, right - geo.historyEdge - 6, 11),
                     Qt::AlignLeft | Qt::AlignVCenter, translateUtf8(kChartForecastCaption));
    const QFont valueFont = denseFont(painter, 6.8, detail::kBold);
    const QString valueText = format(central);
    const double advance = chartAdvance(painter, valueFont, valueText);
    painter.setFont(valueFont);
    painter.setPen(palette.accent);
    drawText(painter, QRectF(right - advance - 7, endY - 13, advance + 4, 11), Qt::AlignRight | Qt::AlignVCenter,
                     valueText);
    if (xLabelsShown) {
        painter.setFont(captionFont);
        painter.setPen(withAlpha(palette.accent, 160));
        drawText(painter, QRectF(right - 34, baseline + 2, 34, 12), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("+%1").arg(model.horizon));
    }
}

// Marks the highest and lowest points, except where that is the last point, which has its own end
// dot. With equal extremes the first one is marked.
void chartMarkExtremes(QPainter& painter, const ChartGeometry& geo, const std::vector<double>& values,
                       const std::function<QString(double)>& format)
{
    const UiPalette& palette = uiPalette();
    const std::size_t last = values.size() - 1;
    const auto maxIndex = static_cast<std::size_t>(std::max_element(values.begin(), values.end()) - values.begin());
    const auto minIndex = static_cast<std::size_t>(std::min_element(values.begin(), values.end()) - values.begin());
    const QFont font = denseFont(painter, 6.5, detail::kNormal);
    const auto mark = [&](std::size_t i, bool above) {
        const double x = geo.x(i);
        const double y = geo.y(values[i]);
        drawDot(painter, x, y, palette.textDim, 1.6);
        const QString text = format(values[i]);
        const double width = chartAdvance(painter, font, text) + 2;
        // The text is centred on the point and pushed back inside the plot. The inner max keeps
        // the limits in order if the text is wider than the plot, as std::clamp requires.
        const double left = std::clamp(x - width / 2, geo.plot.left(), std::max(geo.plot.left(), geo.plot.right() - width));
        painter.setFont(font);
        painter.setPen(palette.textMuted);
        drawShapedText(painter, QRectF(left, above ? y - 11 : y + 1, width, 10), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    if (maxIndex != last)
        mark(maxIndex, true);
    // In a flat series both searches return index 0; the second test avoids marking it twice.
    if (minIndex != last && minIndex != maxIndex)
        mark(minIndex, false);
}

void chartDrawXLabels(QPainter& painter, const ChartGeometry& geo, const QRect& rect,
                      const std::vector<QString>& labels, double baseline)
{
    const QFont font = denseFont(painter, 6.8, detail::kNormal);
    painter.setFont(font);
    painter.setPen(uiPalette().textDim);
    const std::size_t n = geo.count;
    // First, middle and last point: 5 points give 0, 2 and 4. Two points give 0, 1, 1, and the
    // repeat is skipped in the loop.
    const std::size_t indices[] = {0, n / 2, n - 1};
    for (int slot = 0; slot < 3; ++slot) {
        const std::size_t i = indices[slot];
        if ((slot > 0 && i == indices[slot - 1]) || i >= labels.size() || labels[i].isEmpty())
            continue;
        const double width = chartAdvance(painter, font, labels[i]) + 4;
        const double x = geo.x(i);
        double left = slot == 0 ? x : slot == 1 ? x - width / 2 : x - width;
        // The outer max comes last, so a label too wide for the space keeps its beginning in view.
        left = std::max(static_cast<double>(rect.left() + 2), std::min(left, geo.plot.right() - width));
        drawShapedText(painter, QRectF(left, baseline + 2, width, 12), Qt::AlignCenter, labels[i]);
    }
}

enum class ChartLegendKind { Line, Dashed, Box };

struct ChartLegendEntry {
    ChartLegendKind kind;
    QColor color;
    QString text;
};

void chartDrawLegend(QPainter& painter, const QRectF& plot, const std::vector<ChartLegendEntry>& entries)
{
    const UiPalette& palette = uiPalette();
    const QFont font = denseFont(painter, 6.8, detail::kNormal);
    double total = 0.0;
    // The 24 px per entry must match the step in the loop below, or the backing would not fit the
    // row. It is measured first because it has to be painted under the entries.
    for (const ChartLegendEntry& entry : entries)
        total += chartAdvance(painter, font, entry.text) + 24;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(palette.insetBackground, 200));
    painter.drawRect(QRectF(plot.left() + 2, plot.top() + 1, total + 2, 13));
    painter.setFont(font);
    double x = plot.left() + 5;
    for (const ChartLegendEntry& entry : entries) {
        if (entry.kind == ChartLegendKind::Box) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(entry.color, 102));
            painter.drawRect(QRectF(x, plot.top() + 6, 11, 5));
        } else {
            QPen pen(entry.color, 1.6);
            if (entry.kind == ChartLegendKind::Dashed)
                pen.setDashPattern({3, 2});
            painter.setPen(pen);
            painter.drawLine(QPointF(x, plot.top() + 8), QPointF(x + 12, plot.top() + 8));
        }
        const double advance = chartAdvance(painter, font, entry.text);
        painter.setPen(palette.textMuted);
        drawText(painter, QRectF(x + 15, plot.top() + 2, advance + 4, 13), Qt::AlignLeft | Qt::AlignVCenter,
                         entry.text);
        x += advance + 24;
    }
}

struct ChartPill {
    double y;
    QColor color;
    QString text;
};

// The pills are taken by value because they are sorted here. Going from top to bottom, each is
// pushed clear of the one above.
void chartDrawPills(QPainter& painter, std::vector<ChartPill> pills, const QRect& rect, const QRectF& plot,
                    int gutter)
{
    std::sort(pills.begin(), pills.end(), [](const ChartPill& a, const ChartPill& b) { return a.y < b.y; });
    const double lowest = rect.bottom() - 9;
    double previous = -1e300;
    for (ChartPill& pill : pills) {
        double y = std::clamp(pill.y, static_cast<double>(rect.top() + 9), lowest);
        // Pills are 18 px high, so ends at 50 and 55 give centres at 50 and 68. At the bottom edge
        // the limit wins over the spacing, and crowded pills overlap there.
        y = std::min(std::max(y, previous + 18), lowest);
        previous = y;
        drawTagPill(painter, QRect(static_cast<int>(plot.right()) + 2, static_cast<int>(y) - 9, gutter - 2, 18),
                    pill.color, pill.text);
    }
}

struct ChartReadoutLine {
    QString text;
    QColor color;
};

// Draws the box with one row per line and the x label below in a smaller font. It sits above and
// to the right of the point where there is room.
void chartDrawReadout(QPainter& painter, const QRectF& plot, const QPointF& point,
                      const std::vector<ChartReadoutLine>& lines, const QString& xLabel)
{
    const UiPalette& palette = uiPalette();
    const QFont font = denseFont(painter, 7.5, detail::kBold);
    const QFont labelFont = denseFont(painter, 6.8, detail::kNormal);
    double widest = xLabel.isEmpty() ? 0.0 : chartAdvance(painter, labelFont, xLabel);
    for (const ChartReadoutLine& line : lines)
        widest = std::max(widest, chartAdvance(painter, font, line.text));
    const double width = widest + 14;
    // Three lines and a label give 39 + 5 + 12 = 56 px.
    const double height = 13.0 * static_cast<double>(lines.size()) + 5 + (xLabel.isEmpty() ? 0 : 12);
    // Near the right edge the readout goes to the left of the point.
    double x = point.x() + 10 + width > plot.right() ? point.x() - 10 - width : point.x() + 10;
    x = std::clamp(x, plot.left(), std::max(plot.left(), plot.right() - width));
    // Normally the box ends 6 px above the point. Near the top it is held at the plot's edge and
    // may then cover the point; the max keeps the limits in order when the box is taller than the
    // plot.
    const double y = std::clamp(point.y() - height - 6, plot.top(), std::max(plot.top(), plot.bottom() - height));

    painter.setBrush(withAlpha(palette.raisedBackground, 242));
    painter.setPen(QPen(palette.border, 1));
    painter.drawRoundedRect(QRectF(x, y, width, height), 3, 3);
    painter.setFont(font);
    double lineY = y + 3;
    for (const ChartReadoutLine& line : lines) {
        painter.setPen(line.color);
        drawText(painter, QRectF(x + 7, lineY, width - 7, 13), Qt::AlignLeft | Qt::AlignVCenter, line.text);
        lineY += 13;
    }
    if (!xLabel.isEmpty()) {
        painter.setFont(labelFont);
        painter.setPen(palette.textDim);
        drawText(painter, QRectF(x + 7, lineY, width - 7, 12), Qt::AlignLeft | Qt::AlignVCenter, xLabel);
    }
}

QString chartTwoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// Both layers run the same steps up to the finished geometry, so a readout drawn over an earlier
// chart hits its points if the rectangle, values and options are the same. A layer other than
// Chart and Readout draws both in one call.
void proChart(QPainter& painter, const QRect& rect, const std::vector<double>& rawValues, const ProChartOpts& opts,
              ProChartLayer layer)
{
    const bool drawChart = layer != ProChartLayer::Readout;
    // The readout is only the hovered point's: with none, it draws nothing.
    if (!drawChart && (opts.hoverIndex < 0 || opts.hoverIndex >= static_cast<int>(rawValues.size())))
        return;
    // Cleared first, so a panel shrunk to a sparkline never keeps an old shading note.
    if (drawChart)
        proChartShadedRecession = false;
    const ChartSeries series = chartFiniteSeries(rawValues, opts);
    const std::vector<double>& values = series.values;
    // Counted after filtering: two raw values with one NaN are too few. From here on, at least two
    // points are guaranteed, which the geometry depends on.
    const std::size_t n = values.size();
    if (n < 2)
        return;
    const int W = rect.width();
    const int H = rect.height();
    // Too small for axes, so a plain sparkline stands in. It has no readout, and the readout layer
    // draws nothing.
    if (W < 60 || H < 36) {
        if (drawChart)
            drawSparkline(painter, rect, values, opts.lineColor, opts.refValue, opts.fillArea);
        return;
    }
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (drawChart)
        painter.fillRect(rect, palette.insetBackground);
    // An empty std::function must not be called, so two decimals serve as the default.
    const std::function<QString(double)> format = opts.formatter ? opts.formatter : chartTwoDecimals;
    const bool noOverlays = opts.overlays.empty();

    // Data range.
    double minValue = *std::min_element(values.begin(), values.end());
    double maxValue = *std::max_element(values.begin(), values.end());
    for (const DenseChartSeries& overlay : opts.overlays) {
        for (double v : overlay.values) {
            if (!std::isfinite(v))
                continue;
            minValue = std::min(minValue, v);
            maxValue = std::max(maxValue, v);
        }
    }
    // Taken before the reference and target values widen the range, so a distant target does not
    // loosen the forecast's test against the data's own span.
    const double span0 = maxValue - minValue > 1e-9 ? maxValue - minValue : 1e-9;
    // NaN or infinity in either option means it is not set.
    for (const double extra : {opts.refValue, opts.targetValue}) {
        if (!std::isfinite(extra))
            continue;
        minValue = std::min(minValue, extra);
        maxValue = std::max(maxValue, extra);
    }

    ChartForecast model;
    if (opts.forecast && noOverlays && n >= 8 && W >= 150 && H >= 56)
        model = chartForecastModel(values, opts.forecastHorizon, span0);
    // The one-sigma ends widen the range before the ticks are chosen. The centre is counted
    // separately because in an odd case rounding, not the model, would decide which is outermost.
    if (model.shown) {
        const double up = model.at(model.horizon, 1.0);
        const double down = model.at(model.horizon, -1.0);
        const double central = model.at(model.horizon, 0.0);
        maxValue = std::max({maxValue, up, central});
        minValue = std::min({minValue, down, central});
    }

    const bool averageOn = opts.showAverage && noOverlays && n >= 4;
    // The band gives way to a forecast, so the two spreads are never shown together; the average
    // may stay.
    const bool bandOn = opts.showBand && noOverlays && n >= 4 && !model.shown;
    ChartRolling rolling;
    if (averageOn || bandOn) {
        // A fifth of the points, held to 4 to 12: 30 points give 6 and 100 give 12. A set option
        // takes over only when positive, as chartRollingStats needs.
        const int window = opts.averageWindow > 0 ? opts.averageWindow : std::clamp(static_cast<int>(n) / 5, 4, 12);
        rolling = chartRollingStats(values, window);
        for (std::size_t i = 0; i < n; ++i) {
            const double below = bandOn ? rolling.mean[i] - rolling.deviation[i] : rolling.mean[i];
            const double above = bandOn ? rolling.mean[i] + rolling.deviation[i] : rolling.mean[i];
            minValue = std::min(minValue, below);
            maxValue = std::max(maxValue, above);
        }
    }
    // A flat series would give a range of zero and a division by zero in the geometry. At 500 the
    // top becomes 505, at 0 it becomes 1.
    if (maxValue - minValue < 1e-9)
        maxValue = minValue + std::max(1.0, 0.01 * std::abs(minValue));

    // Y grid.
    const int wantedTicks = H < 90 ? 3 : opts.yTicks;
    // The range is divided by the gaps between ticks, one fewer than the ticks; the max covers a
    // request for one tick or none. The result then sets the limits: with a step of 20, data from
    // 13 to 87 gets an axis from 0 to 100.
    const double step = niceStep(niceStep(maxValue - minValue, false) / std::max(wantedTicks - 1, 1), true);
    const double lo = std::floor(minValue / step) * step;
    double hi = std::ceil(maxValue / step) * step;
    if (hi - lo < 1e-9)
        hi = lo + step;
    std::vector<double> ticks;
    for (int i = 0; i < kChartMaxTicks; ++i) {
        // Multiplying afresh each time keeps rounding errors from adding up, and the small
        // tolerance below saves a top tick that lands a hair above hi.
        const double tick = lo + i * step;
        if (tick > hi + 1e-9)
            break;
        ticks.push_back(tick);
    }
    const QFont tickFont = denseFont(painter, 7.0, detail::kNormal);
    std::vector<QString> tickTexts;
    tickTexts.reserve(ticks.size());
    double widestTick = 0.0;
    for (double tick : ticks) {
        tickTexts.push_back(format(tick));
        widestTick = std::max(widestTick, chartAdvance(painter, tickFont, tickTexts.back()));
    }

    // Layout.
    const bool axisLabels = W >= 150 && H >= 56;
    // The gutter fits the widest tick text plus 10 px but takes at most 34 percent of the width,
    // so at 200 px no more than 68. Without labels 6 px remain.
    const int gutter = axisLabels ? std::min(static_cast<int>(0.34 * W), static_cast<int>(widestTick) + 10) : 6;
    const bool xLabelsShown = !series.xLabels.empty() && H >= 64 && W >= 150;
    const int bottomMargin = xLabelsShown ? 14 : 3;
    const double baseline = rect.bottom() - bottomMargin;
    const bool subPanelsOn = opts.subPanels && noOverlays && n >= 4 && W >= 150 && H >= 150;
    // At a height of 200 with x labels, 18 percent of 181 gives strips of 32 px.
    const int stripHeight = subPanelsOn ? std::clamp(static_cast<int>((H - bottomMargin - 5) * 0.18), 24, 48) : 0;
    const QRectF plot(rect.left() + 3, rect.top() + 5, W - gutter - 3,
                      H - bottomMargin - 5 - (subPanelsOn ? 2 * stripHeight + 8 : 0));
    // Long margins can leave almost nothing to draw in; the background is already filled by then.
    if (plot.width() < 8 || plot.height() < 8)
        return;
    ChartGeometry geo;
    geo.plot = plot;
    // With a forecast the history keeps 63 percent of the plot and the fan gets the rest.
    geo.historyEdge = model.shown ? plot.left() + 0.63 * plot.width() : plot.right();
    geo.lo = lo;
    geo.hi = hi;
    geo.count = n;

    if (drawChart) {
        // Dates that did not match the values in number were copied unfiltered and are left out
        // here. The shading goes first, so grid and lines stay readable on it.
        if (series.dates.size() == n)
            chartShadeRecessions(painter, geo, series.dates);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const double y = geo.y(ticks[i]);
            const QPen gridPen(withAlpha(palette.border, 102), 1);
            painter.setPen(gridPen);
            // drawLevelLine gets the first try and reports whether it drew; the ordinary line is
            // the fallback, with the same pen already set.
            if (!detail::drawLevelLine(painter, plot.left(), plot.right(), y, gridPen))
                painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            if (!axisLabels)
                continue;
            painter.setFont(tickFont);
            painter.setPen(palette.textDim);
            drawShapedText(painter, QRectF(plot.right() + 4, y - 7, gutter - 5, 14), Qt::AlignLeft | Qt::AlignVCenter,
                           tickTexts[i]);
        }
        if (subPanelsOn) {
            painter.setPen(chartPen(withAlpha(palette.border, 66), 1, {2, 3}));
            // Four dashed lines cut the history into five equal parts. They run down to the
            // baseline, through the strips, so the eye can follow a moment across the three
            // panels.
            for (int k = 1; k <= 4; ++k) {
                const double x = plot.left() + k / 5.0 * (geo.historyEdge - plot.left());
                painter.drawLine(QPointF(x, plot.top()), QPointF(x, baseline));
            }
        }

        const std::vector<QPointF> points = geo.points(values, n);
        // Two pixels wider than the plot, so a line running along the highest or lowest level
        // keeps its full thickness.
        const QRectF lineClip = plot.adjusted(-2, -2, 2, 2);
        const bool filled = opts.fillArea && noOverlays;
        // The fill and the stroke share one smoothed path, so their edges agree. Without a fill it
        // stays empty, and the line goes to the stroke that may need no path.
        const QPainterPath mainPath = filled ? smoothPath(points) : QPainterPath();
        if (filled) {
            // The area reaches to the reference value if there is one, and otherwise to the bottom
            // of the axis.
            const double base = std::isfinite(opts.refValue) ? std::clamp(opts.refValue, lo, hi) : lo;
            QPainterPath area = mainPath;
            area.lineTo(points.back().x(), geo.y(base));
            area.lineTo(points.front().x(), geo.y(base));
            area.closeSubpath();
            chartFillPath(painter, area, withAlpha(opts.lineColor, 34), plot);
        }
        if (bandOn) {
            std::vector<QPointF> upper;
            std::vector<QPointF> lower;
            upper.reserve(n);
            lower.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                upper.emplace_back(geo.x(i), geo.y(rolling.mean[i] + rolling.deviation[i]));
                lower.emplace_back(geo.x(i), geo.y(rolling.mean[i] - rolling.deviation[i]));
            }
            QPainterPath band = smoothPath(upper);
            // The lower edge is added in reverse so the outline runs out along the top and back
            // along the bottom; in the same direction it would cross itself.
            band.connectPath(smoothPath(lower).toReversed());
            band.closeSubpath();
            chartFillPath(painter, band, withAlpha(kChartBandGrey, 43), plot);
        }
        if (std::isfinite(opts.refValue) && opts.refValue >= lo && opts.refValue <= hi) {
            const double y = geo.y(opts.refValue);
            const QPen refPen(palette.textDim, 1);
            painter.setPen(refPen);
            if (!detail::drawLevelLine(painter, plot.left(), plot.right(), y, refPen))
                painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
        if (std::isfinite(opts.targetValue) && opts.targetValue >= lo && opts.targetValue <= hi) {
            const double y = geo.y(opts.targetValue);
            QPen pen(withAlpha(palette.accent, 154), 1);
            pen.setDashPattern({4, 4});
            painter.setPen(pen);
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
        if (averageOn)
            chartStrokePath(painter, smoothPath(geo.points(rolling.mean, n)), chartPen(palette.textMuted, 1.3, {5, 3}),
                            lineClip);
        if (filled)
            chartStrokePath(painter, mainPath, chartPen(opts.lineColor, 2.0), lineClip);
        else
            chartStrokeSmoothLine(painter, points, chartPen(opts.lineColor, 2.0), lineClip);

        std::vector<std::vector<QPointF>> overlayPoints;
        overlayPoints.reserve(opts.overlays.size());
        for (const DenseChartSeries& overlay : opts.overlays) {
            // An entry is added even for an overlay too short to draw, which keeps this list in
            // step with opts.overlays for the end dots below.
            overlayPoints.push_back(geo.points(overlay.values, n));
            if (overlayPoints.back().size() >= 2)
                chartStrokeSmoothLine(painter, overlayPoints.back(), chartPen(overlay.color, 1.8), lineClip);
        }

        if (subPanelsOn)
            chartDrawSubPanels(painter, geo, values, stripHeight, opts.lineColor);
        if (model.shown)
            chartDrawForecast(painter, geo, model, format, xLabelsShown, baseline);
        if (opts.markExtremes && noOverlays && H >= 60)
            chartMarkExtremes(painter, geo, values, format);
        if (xLabelsShown)
            chartDrawXLabels(painter, geo, rect, series.xLabels, baseline);

        // A plain line needs no legend. One appears when there is something to tell apart and the
        // panel is at least 76 px high.
        if ((averageOn || bandOn || model.shown || !noOverlays) && W >= 150 && H >= 76) {
            std::vector<ChartLegendEntry> legend;
            if (!opts.label.isEmpty())
                legend.push_back({ChartLegendKind::Line, opts.lineColor, opts.label});
            for (const DenseChartSeries& overlay : opts.overlays)
                legend.push_back({ChartLegendKind::Line, overlay.color, overlay.name});
            if (averageOn)
                legend.push_back({ChartLegendKind::Dashed, palette.textMuted, translateUtf8(kChartAverageLegend)});
            if (bandOn)
                legend.push_back({ChartLegendKind::Box, kChartBandGrey, QString::fromUtf8(kChartBandLegend)});
            if (model.shown)
                legend.push_back({ChartLegendKind::Dashed, palette.accent, translateUtf8(kChartForecastLegend)});
            chartDrawLegend(painter, plot, legend);
        }

        const bool pillsShown = opts.lastValueTag && axisLabels;
        if (noOverlays) {
            drawDot(painter, points.back().x(), points.back().y(), palette.insetBackground, 4.0);
            drawDot(painter, points.back().x(), points.back().y(), opts.lineColor, 2.6);
            if (pillsShown)
                chartDrawPills(painter, {{points.back().y(), opts.lineColor, format(values.back())}}, rect, plot, gutter);
        } else {
            std::vector<ChartPill> pills;
            // Draws a ringed dot at the end of a line and collects its value tag. The tags are
            // drawn together afterwards, since spacing them needs all their positions.
            const auto endOf = [&](const std::vector<QPointF>& drawn, const QColor& color, double value) {
                drawDot(painter, drawn.back().x(), drawn.back().y(), palette.insetBackground, 3.6);
                drawDot(painter, drawn.back().x(), drawn.back().y(), color, 2.2);
                pills.push_back({drawn.back().y(), color, format(value)});
            };
            endOf(points, opts.lineColor, values.back());
            for (std::size_t k = 0; k < opts.overlays.size(); ++k) {
                const std::vector<QPointF>& drawn = overlayPoints[k];
                if (drawn.size() < 2)
                    continue;
                const std::vector<double>& ov = opts.overlays[k].values;
                const std::size_t limit = std::min(n, ov.size());
                double lastValue = 0.0;
                // Finds the value behind the last drawn point by walking back over trailing gaps.
                // The unsigned index is tested before it is lowered, so the loop ends cleanly at
                // 0. Two drawn points are assured above, so a finite value is found.
                for (std::size_t i = limit; i-- > 0;) {
                    if (std::isfinite(ov[i])) {
                        lastValue = ov[i];
                        break;
                    }
                }
                endOf(drawn, opts.overlays[k].color, lastValue);
            }
            if (pillsShown)
                chartDrawPills(painter, std::move(pills), rect, plot, gutter);
        }
    }
    if (layer == ProChartLayer::Chart)
        return;

    const int hover = series.hoverIndex;
    // A negative index here can mean that the hovered point was NaN and dropped, though the raw
    // index was in range.
    if (hover < 0 || hover >= static_cast<int>(n))
        return;
    const auto index = static_cast<std::size_t>(hover);
    const QPointF point(geo.x(index), geo.y(values[index]));
    painter.setPen(QPen(withAlpha(palette.accent, 136), 1, Qt::DashLine));
    painter.drawLine(QPointF(point.x(), plot.top()), QPointF(point.x(), plot.bottom()));
    std::vector<ChartReadoutLine> lines;
    const QString blanks = QStringLiteral("  ");
    lines.push_back({opts.label.isEmpty() ? format(values[index]) : opts.label + blanks + format(values[index]),
                     opts.lineColor});
    if (averageOn) {
        drawDot(painter, point.x(), geo.y(rolling.mean[index]), palette.insetBackground, 3.4);
        drawDot(painter, point.x(), geo.y(rolling.mean[index]), palette.textMuted, 1.9);
    }
    for (const DenseChartSeries& overlay : opts.overlays) {
        // An overlay that is shorter or has a gap here is left out of the readout, not shown as
        // zero.
        if (index >= overlay.values.size() || !std::isfinite(overlay.values[index]))
            continue;
        drawDot(painter, point.x(), geo.y(overlay.values[index]), palette.insetBackground, 3.4);
        drawDot(painter, point.x(), geo.y(overlay.values[index]), overlay.color, 1.9);
        lines.push_back({overlay.name + blanks + format(overlay.values[index]), overlay.color});
    }
    drawDot(painter, point.x(), point.y(), palette.insetBackground, 4.2);
    drawDot(painter, point.x(), point.y(), palette.accent, 2.6);
    if (averageOn)
        lines.push_back({translateUtf8(kChartAverageLegend) + blanks + format(rolling.mean[index]), palette.textMuted});
    // The row gives the half width of the band at this point, not its upper or lower edge.
    if (bandOn)
        lines.push_back({QString::fromUtf8(kChartBandLegend) + blanks + format(rolling.deviation[index]), kChartReadoutGrey});
    // Labels of another length were copied unfiltered and may be too few, so a missing one becomes
    // an empty string and the box drops that row.
    const QString xLabel = index < series.xLabels.size() ? series.xLabels[index] : QString();
    chartDrawReadout(painter, plot, point, lines, xLabel);
}

} // namespace veltrane::dense
