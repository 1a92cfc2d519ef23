// The yield-curve panel's picture: header, tiles, the curve chart, change bars and the regime
// line, each entering on the schedule of the entry run.
#include "panels/rates/YieldCurveWindow.h"

#include "marketdata/Easing.h"
#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/PlotFrame.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"
#include "panels/framework/PerfPanel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kYcHeaderHeight = 36;
constexpr int kYcTileTop = 38;
constexpr int kYcTileHeight = 46;
constexpr int kYcPlotLeft = 10;
constexpr int kYcPlotTop = 90;
// Width kept free at the right of the panel for the price labels and the last yield's tag; the
// plot is the panel's width less this.
constexpr int kYcRightGutter = 72;
// Height taken from the plot: 90 px above it and 90 px below for tenor labels, change bars and the
// regime line. A panel 380 high has a plot of 200, from y = 90 to 290.
constexpr int kYcBelowPlot = 180;
// The shares add up to 1. The second tile is the widest because it also holds the spread history.
constexpr std::array<double, 4> kYcTileShares = {0.21, 0.34, 0.21, 0.24};
constexpr std::array<double, 4> kYcCalloutMonths = {3, 24, 60, 120};
constexpr char kYcWaiting[] = "Awaiting yield-curve data…";
// When the older curves, one after another, and the prior curve are drawn in.
constexpr double kYcOlderDelayMs = 250;
// Each older curve starts this much after the one before it. referenceCurvesSettledMs() works from
// the same five constants, so a change of schedule belongs here and not in the drawing code.
constexpr double kYcOlderStaggerMs = 140;
constexpr double kYcOlderRevealMs = 400;
constexpr double kYcPriorDelayMs = 210;
constexpr double kYcPriorRevealMs = 260;

// The clamp matters to callers that compute the alpha: the older curves' 42 + 28 * k passes 255
// from k = 8 on.
QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(std::clamp(alpha, 0, 255));
    return colour;
}

QPen roundPen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(colour, width, style, Qt::RoundCap, Qt::RoundJoin);
}

// A cubic ease-out: half the time gives 1 - 0.125 = 0.875 of the way. Values outside 0 to 1 are
// clamped, so a start that still lies ahead yields 0.
double ycEase(double p)
{
    const double rest = 1.0 - std::clamp(p, 0.0, 1.0);
    return 1.0 - rest * rest * rest;
}

// The points up to x = cut, and the point at the cut itself interpolated on the way out.
std::vector<QPointF> wipedPoints(const std::vector<QPointF>& points, double cut)
{
    std::vector<QPointF> out;
    // The points must run from left to right, because the loop ends at the first one past the cut.
    // A cut left of them all returns an empty list.
    for (const QPointF& point : points) {
        if (point.x() <= cut) {
            out.push_back(point);
            continue;
        }
        if (!out.empty()) {
            const QPointF& before = out.back();
            const double dx = point.x() - before.x();
            // For points (10, 100) and (50, 60) and a cut at 20, f is 0.25 and the added point is
            // (20, 90). Two points at nearly the same x would divide by almost nothing, so f is
            // then 0 and the earlier height is kept.
            const double f = std::abs(dx) <= 1e-6 ? 0.0 : (cut - before.x()) / dx;
            out.emplace_back(cut, before.y() + f * (point.y() - before.y()));
        }
        break;
    }
    return out;
}

} // namespace

// Where the chart stands in a panel of one size: the plot, its value range and the points.
struct YcChartGeometry {
    QRectF plot;
    double w = 0;
    double h = 0;
    double lo = 0;
    double hi = 1;
    // cur and prior hold pixel positions with the same index as points_, and the two points of one
    // tenor share their x.
    std::vector<QPointF> cur;
    std::vector<QPointF> prior;

    // Valid only once plot, lo and hi are set; chartGeometry() fills them before it maps any
    // point.
    PlotFrame frame() const { return PlotFrame{plot, lo, hi}; }
    // The row of the last yield's tag on the price axis.
    double tagY() const { return std::clamp(cur.back().y(), 99.0, h + 81); }
};

// Times are milliseconds from the start of the run. Callers take a result of 0 or less as not yet
// begun and 1 or more as complete. startReveal() must have set reveal_ for the present paint.
double YieldCurveWindow::reveal(double delayMs, double durationMs) const
{
    return dense::revealEase(reveal_, delayMs, durationMs);
}

// A logarithmic axis gives the short tenors room. With 3 to 360 months on a width of 488, 24
// months falls at ln 8 / ln 120 = 0.434, thus x = 222; a linear axis would put it within the first
// 6 percent.
double YieldCurveWindow::tenorX(double months, double width) const
{
    const double first = std::log(points_.front().months);
    const double span = std::log(points_.back().months) - first;
    // With a single tenor the span is 0; dividing by 1 instead puts that point at the left edge.
    return kYcPlotLeft + width * (std::log(months) - first) / (span > 0 ? span : 1.0);
}

void YieldCurveWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const int W = rect.width();
    const int H = rect.height();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // This return also protects the code below, which takes the front and back of points_ without
    // a further check.
    if (points_.empty()) {
        paintHeader(painter, rect);
        const bool offline = frame_.status.startsWith(QLatin1String("OFFLINE"));
        drawPlotTitle(painter, QRectF(rect), offline ? translateDashPair(frame_.status) : QString::fromUtf8(kYcWaiting));
        return;
    }
    // Must come before the first reveal() call of the paint, since the tiles, curves and bars all
    // read their progress from reveal_.
    dense::startReveal(reveal_, animT_, animRunMs_);
    // Below this size only the header and tiles are drawn. The limit also keeps the divisions by
    // the plot's width sound and the bounds of tagY() in order, as h + 81 is then at least 131
    // against 99.
    const bool charted = W - kYcRightGutter >= 60 && H - kYcBelowPlot >= 50;
    if (!reveal_.finished)
        return paintRunFrame(painter, rect, charted);
    paintHeader(painter, rect);
    paintTiles(painter, W);
    if (!charted)
        return;
    const YcChartGeometry g = chartGeometry(W, H);
    // The ticks of the drawn grid are handed on to paintPlotEdge(), so the price labels sit on the
    // same lines.
    const QList<double> ticks = paintPlotSurface(painter, g);
    paintPlotMoving(painter, g, rect, false);
    paintPlotEdge(painter, g, ticks);
    paintPlotCallouts(painter, g);
    paintChangesFrame(painter, W, H);
    paintChangeBars(painter, W, H);
    paintRegime(painter, W, H);
}

// A frame of the entry run: what stays put for the whole run is copied from a kept layer,
// so each frame paints only what moves.
void YieldCurveWindow::paintRunFrame(QPainter& painter, const QRect& rect, bool charted)
{
    const int W = rect.width();
    const int H = rect.height();
    painter.save();
    // The layer's pixels replace what is on the panel instead of being blended with it. The save
    // and restore around the copy keep this mode away from the moving parts painted afterwards.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The painting in this lambda runs only when the layer is stale, so nothing whose look depends
    // on reveal() or the hover position may be moved into it. It would freeze as it stood on the
    // run's first frame.
    drawKeptLayer(painter, rect, staticLayer_, rect, [&](QPainter& layer) {
        paintHeader(layer, rect);
        if (!charted)
            return;
        const YcChartGeometry g = chartGeometry(W, H);
        // The surface is the argument and so is painted before the edge that goes over it.
        paintPlotEdge(layer, g, paintPlotSurface(layer, g));
        paintChangesFrame(layer, W, H);
        paintRegime(layer, W, H);
    });
    painter.restore();
    // The tiles stay out of the layer because their values fade in during the run.
    paintTiles(painter, W);
    if (!charted)
        return;
    const YcChartGeometry g = chartGeometry(W, H);
    paintPlotMoving(painter, g, rect, true);
    paintPlotCallouts(painter, g);
    paintChangeBars(painter, W, H);
}

void YieldCurveWindow::drawKeptLayer(QPainter& painter, const QRect& rect, YcKeptLayer& layer, const QRectF& shown,
                                     const std::function<void(QPainter&)>& paint)
{
    // QPainter::device() may be null when the painter is not active; a ratio of 1 then stands in.
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels = perfCacheSize(rect.size(), dpr);
    // A layer is reused only while run, data, pixel size and screen scale are all the same.
    // Resizing the panel or moving it to a screen with another scale in mid-run therefore builds
    // it again.
    if (layer.generation != layerGeneration_ || layer.image.size() != pixels || layer.image.devicePixelRatio() != dpr) {
        layer.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter is opened, so that the paint code can go on using the panel's
        // logical coordinates on a dense screen.
        layer.image.setDevicePixelRatio(dpr);
        // A new QImage has undefined contents, and the parts that the paint code leaves out must
        // stay see-through.
        layer.image.fill(Qt::transparent);
        QPainter kept(&layer.image);
        // A new painter starts with default hints; without this the kept parts would lack the
        // antialiasing of the rest.
        kept.setRenderHints(painter.renderHints());
        paint(kept);
        layer.generation = layerGeneration_;
        ++layerBuilds_;
    }
    const QRectF target = shown.intersected(QRectF(rect));
    // The source rectangle is in image pixels and the target in logical ones: at a ratio of 2, a
    // target starting at (6, 78) reads from (12, 156).
    painter.drawImage(target, layer.image, QRectF(target.topLeft() * dpr, target.size() * dpr));
}

void YieldCurveWindow::paintHeader(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int W = rect.width();
    // This fills the whole panel and not just the header strip, as Qt does not clear an opaque
    // widget. It therefore has to run before anything else is painted.
    painter.fillRect(rect, palette.appBackground);
    painter.fillRect(QRect(0, 0, W, kYcHeaderHeight), palette.raisedBackground);

    QFont titleFont = panelFont(12, 700);
    titleFont.setLetterSpacing(QFont::PercentageSpacing, 106);
    painter.setFont(titleFont);
    painter.setPen(palette.accent);
    const QString title = country_.isEmpty() ? translate(QStringLiteral("TREASURY YIELD CURVE"))
                                             : translate(QStringLiteral("%1 YIELD CURVE")).arg(country_.toUpper());
    drawText(painter, QRect(10, 0, W - 20, kYcHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter, title);

    const QRect statusRect(0, 0, W - 12, kYcHeaderHeight);
    painter.setFont(panelFont(9, 400));
    // The live colour needs points as well as the status word, so an empty panel keeps the muted
    // one.
    const bool live = !points_.empty() && frame_.status == QLatin1String("LIVE");
    painter.setPen(live ? palette.statusOk : palette.textMuted);
    drawText(painter, statusRect, Qt::AlignRight | Qt::AlignVCenter, translateDashPair(frame_.status));
}

void YieldCurveWindow::paintTiles(QPainter& painter, int width)
{
    const UiPalette& palette = uiPalette();
    const int stripWidth = width - 20;
    dense::paintRowBackground(painter, QRect(10, kYcTileTop, stripWidth, kYcTileHeight), 0, 0, 0);
    const std::array<double, 3> spreads = {spread3m10y_, spread2s10s_, spread5s30s_};
    const std::array<const char*, 3> captions = {"3M10Y", "2s10s", "5s30s"};
    const QFont captionFont = panelFont(8, 700);
    const QFont valueFont = panelFont(12, 700);
    const QFont noteFont = panelFont(8, 400);
    const int y = kYcTileTop;
    int x = 10;
    for (int i = 0; i < 4; ++i) {
        // Widths are cut to whole pixels, so the tiles may end a little short of the strip: at 540
        // they are 113, 183, 113 and 129, together 538.
        const int tw = static_cast<int>(kYcTileShares[static_cast<std::size_t>(i)] * stripWidth);
        const int left = x;
        // x moves on before the skip below, so a tile that has not started yet still keeps its
        // place for those after it.
        x += tw;
        // The tiles start 60 ms apart and take 220 each, so the last is in at 400 ms.
        const double p = reveal(60.0 * i, 220);
        if (p <= 0)
            continue;
        // While a tile comes in, its value is mixed with the accent colour by 1 - p. A finished
        // run takes the plain colour without any blending.
        const auto shown = [&](const QColor& own) {
            return reveal_.finished ? own : dense::blendColor(own, 1 - p, palette.accent);
        };
        // The fourth tile shows the forwards in place of a spread. A missing 5y5y figure becomes
        // dashes, while a missing 1y1y figure only shortens the note beside it.
        if (i == 3) {
            painter.setFont(captionFont);
            painter.setPen(palette.textMuted);
            drawText(painter, QRect(left + 10, y + 4, tw - 12, 12), Qt::AlignLeft | Qt::AlignVCenter,
                             translate(QStringLiteral("IMPLIED FORWARD")));
            painter.setFont(valueFont);
            painter.setPen(shown(palette.textPrimary));
            drawText(painter, QRect(left + 10, y + 17, tw - 12, 22), Qt::AlignLeft | Qt::AlignVCenter,
                             std::isnan(forward5y5y_) ? QStringLiteral("--")
                                                      : QString::asprintf("%.2f%%", forward5y5y_));
            painter.setFont(noteFont);
            painter.setPen(palette.textMuted);
            drawText(painter, QRect(left + 72, y + 17, tw - 74, 22), Qt::AlignLeft | Qt::AlignVCenter,
                             std::isnan(forward1y1y_) ? QStringLiteral("5y5y")
                                                      : QString::asprintf("5y5y   1y1y %.2f%%", forward1y1y_));
            continue;
        }
        const double spread = spreads[static_cast<std::size_t>(i)];
        painter.setFont(captionFont);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(left + 10, y + 4, tw - 12, 12), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromLatin1(captions[static_cast<std::size_t>(i)]));
        painter.setFont(valueFont);
        // NaN has to be caught first: it is not below zero, so it would otherwise be printed as a
        // normal value.
        if (std::isnan(spread)) {
            painter.setPen(shown(palette.textMuted));
            drawText(painter, QRect(left + 10, y + 17, tw - 12, 22), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("--"));
        } else {
            painter.setPen(shown(spread < 0 ? palette.negative : palette.textPrimary));
            drawText(painter, QRect(left + 10, y + 17, tw - 12, 22), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::asprintf("%+.0f bps", spread));
        }
        painter.setFont(captionFont);
        // The warning and the one-day change share the place at left + 88, so an inverted 2s10s
        // spread shows the warning and leaves the change out.
        if (spread < 0) {
            painter.setPen(palette.negative);
            drawText(painter, QRect(left + 88, y + 17, tw - 90, 22), Qt::AlignLeft | Qt::AlignVCenter,
                             translate(QStringLiteral("INVERTED")));
        } else if (i == 1 && !std::isnan(spread2s10sChange1d_)) {
            painter.setPen(spread2s10sChange1d_ < 0 ? palette.negative : palette.positive);
            drawText(painter, QRect(left + 88, y + 17, 42, 22), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::asprintf("%+.0f 1d", spread2s10sChange1d_));
        }
        if (i == 1)
            paintSpreadHistory(painter, left, y, tw);
    }
}

void YieldCurveWindow::paintSpreadHistory(QPainter& painter, double x, double y, double tw)
{
    const std::size_t n = spreadHistory_.size();
    // The sparkline needs more than 40 px beside the tile's texts. At the panel's minimum width
    // the tile is 183 wide, which leaves 45. The test on n also keeps n - 1 above zero for the
    // spacing of the points.
    if (n < 4 || tw - 138 <= 40)
        return;
    const UiPalette& palette = uiPalette();
    const QRectF area(x + 128, y + 6, tw - 138, 34);
    const auto [minIt, maxIt] = std::minmax_element(spreadHistory_.begin(), spreadHistory_.end());
    // Zero is always taken into the range, so the dotted zero line falls inside the area even when
    // all spreads have one sign.
    const double lo = std::min(*minIt, 0.0);
    const double hi = std::max(*maxIt, 0.0);
    // The margin of at least 4 keeps the range above zero for a flat series: all zeros give a
    // range of 8.
    const double pad = std::max((hi - lo) * 0.1, 4.0);
    const double base = lo - pad;
    const double range = hi - lo + 2 * pad;
    const auto xAt = [&](std::size_t j) { return area.left() + j * area.width() / double(n - 1); };
    const auto yAt = [&](double v) { return area.top() + area.height() - (v - base) / range * area.height(); };
    const double zeroY = yAt(0);
    const double p = reveal(120, 420);
    // Index of the last point shown so far. It is at least 1, so the line has two points from the
    // beginning; with 10 values and p = 0.5, ceil(4.5) = 5 shows six of them.
    const std::size_t m = std::min(n - 1, std::max<std::size_t>(1, std::size_t(std::ceil(p * double(n - 1)))));

    if (*minIt < 0) {
        QPolygonF below;
        below << QPointF(xAt(0), zeroY);
        // Pixel rows grow downward, so taking the larger y presses positive spreads flat onto the
        // zero line, and the fill covers just the negative stretches.
        for (std::size_t j = 0; j <= m; ++j)
            below << QPointF(xAt(j), std::max(yAt(spreadHistory_[j]), zeroY));
        below << QPointF(xAt(m), zeroY);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(palette.negative, 80));
        painter.drawPolygon(below);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(palette.textMuted, 90), 1, Qt::DotLine));
    painter.drawLine(QPointF(area.left(), zeroY), QPointF(area.right(), zeroY));
    QPolygonF line;
    for (std::size_t j = 0; j <= m; ++j)
        line << QPointF(xAt(j), yAt(spreadHistory_[j]));
    painter.setPen(QPen(withAlpha(palette.textPrimary, 190), 1.2));
    painter.drawPolyline(line);
    painter.setPen(Qt::NoPen);
    // The dot rides at the end of the part drawn so far, but its colour already follows the latest
    // spread of the whole history.
    painter.setBrush(spreadHistory_.back() >= 0 ? palette.positive : palette.negative);
    painter.drawEllipse(line.back(), 2, 2);
    painter.setBrush(Qt::NoBrush);
    painter.setFont(panelFont(8, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, QRectF(area.left(), area.top() - 1, area.width(), 10), Qt::AlignRight | Qt::AlignTop,
                     QStringLiteral("18M"));
}

YcChartGeometry YieldCurveWindow::chartGeometry(int width, int height) const
{
    YcChartGeometry g;
    g.w = width - kYcRightGutter;
    g.h = height - kYcBelowPlot;
    double lo = points_.front().yieldPct;
    double hi = lo;
    // The range covers the current, prior and older curves, so none of them leaves the plot at the
    // top or bottom. As the prior curve depends on the mode, a click can change the scale.
    const auto widen = [&](double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    for (const YieldPoint& point : points_) {
        widen(point.yieldPct);
        widen(priorYield(point));
    }
    for (const YieldHistoryCurve& curve : history_)
        for (const auto& pair : curve.points)
            widen(pair.second);
    // A tenth of the range is added on each side, and at least 0.05: yields from 3.50 to 4.50 give
    // 3.40 to 4.60, and a flat curve still gets a height to be drawn in.
    const double pad = std::max((hi - lo) * 0.1, 0.05);
    lo -= pad;
    hi += pad;
    if (lo >= hi)
        hi = lo + 0.5;
    g.lo = lo;
    g.hi = hi;
    g.plot = QRectF(kYcPlotLeft, kYcPlotTop, g.w, g.h);
    const PlotFrame frame = g.frame();
    for (const YieldPoint& point : points_) {
        const double x = tenorX(point.months, g.w);
        g.cur.emplace_back(x, frame.yFor(point.yieldPct));
        g.prior.emplace_back(x, frame.yFor(priorYield(point)));
    }
    return g;
}

// 1. Surface, grid and zero line.
QList<double> YieldCurveWindow::paintPlotSurface(QPainter& painter, const YcChartGeometry& g) const
{
    const PlotFrame frame = g.frame();
    painter.fillRect(g.plot, uiPalette().insetBackground);
    const QList<double> ticks = drawPlotGrid(painter, frame, 0);
    drawPlotZeroLine(painter, frame);
    return ticks;
}

void YieldCurveWindow::paintPlotMoving(QPainter& painter, const YcChartGeometry& g, const QRect& rect, bool run)
{
    const UiPalette& palette = uiPalette();
    const double w = g.w;
    const double h = g.h;
    const std::size_t n = points_.size();
    const double e = reveal_.elapsedMs;
    const bool done = reveal_.finished;
    const QRectF plot = g.plot;
    const std::vector<QPointF>& cur = g.cur;
    const std::vector<QPointF>& prior = g.prior;
    // One progress value drives both the area and the current curve, so their edges move together
    // from 780 to 1400 ms.
    const double a = reveal(780, 620);
    const double cut = kYcPlotLeft + a * w;

    // 2. The area between the curves, wiped in from the left.
    if (a > 0) {
        // The polygons below are drawn whole and cut by the clip, which spares working out partial
        // shapes. The clip has to be lifted again, or the markers and labels would be cut too.
        painter.setClipRect(QRectF(plot.left(), plot.top(), a * w, plot.height()));
        painter.setPen(Qt::NoPen);
        for (std::size_t k = 1; k < n; ++k) {
            // One risen end is enough for the positive colour: changes of +1 and -3 at the two
            // ends shade the segment as a rise. A segment with no change at either end takes the
            // negative one.
            const bool rose = points_[k].yieldPct > priorYield(points_[k]) ||
                              points_[k - 1].yieldPct > priorYield(points_[k - 1]);
            painter.setBrush(withAlpha(rose ? palette.positive : palette.negative, 62));
            painter.drawPolygon(QPolygonF({cur[k - 1], cur[k], prior[k], prior[k - 1]}));
        }
        painter.setBrush(Qt::NoBrush);
        painter.setClipping(false);
    }

    // 3. Inverted segments, shaded below.
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(palette.negative, 53));
    for (std::size_t k = 1; k < n; ++k) {
        // Compares neighbouring tenors of today's curve, whatever the prior one did. A fall from
        // 4.60 to 4.40 shades the strip from that segment down to the plot's bottom edge.
        if (points_[k - 1].yieldPct > points_[k].yieldPct)
            painter.drawPolygon(QPolygonF({cur[k - 1], cur[k], QPointF(cur[k].x(), h + kYcPlotTop),
                                           QPointF(cur[k - 1].x(), h + kYcPlotTop)}));
    }
    painter.setBrush(Qt::NoBrush);

    // 4. The picture of the panel before the click, shrinking into the first point.
    if (!done && !clickSnapshot_.isNull()) {
        // The old picture takes the first 30 percent of the run: about 667 ms of 2222.
        const double q = std::clamp(animT_ / 0.3, 0.0, 1.0);
        if (q > 0 && q < 1) {
            const double s = easeOutCubic(q);
            painter.save();
            painter.setOpacity(1 - s);
            // Moving the origin to the first point, scaling, and moving it back keeps that point
            // fixed while the picture shrinks to 0.54 of its size around it. Another order would
            // make it drift.
            painter.translate(cur.front());
            painter.scale(1 - 0.46 * s, 1 - 0.46 * s);
            painter.translate(-cur.front());
            painter.drawPixmap(0, 0, clickSnapshot_);
            painter.restore();
        }
    }

    // 5. Ripples from the first point.
    if (!done) {
        painter.setBrush(Qt::NoBrush);
        for (int k = 0; k < 2; ++k) {
            // The two ripples start at 210 and 300 ms and last 420 each, so the second is gone at
            // 720.
            const double p = std::clamp((e - (210 + 90 * k)) / 420, 0.0, 1.0);
            if (p <= 0 || p >= 1)
                continue;
            const int b = k == 0 ? 190 : 110;
            painter.setPen(QPen(withAlpha(palette.accent, int(b * (1 - p) * (1 - p))), k == 0 ? 2.0 : 1.2));
            // The radius grows fast and then slows while the alpha falls with the square: at p =
            // 0.5 it has 0.875 of its full size and a quarter of its strength.
            const double radius = std::max(w, h) * 0.42 * (1 - std::pow(1 - p, 3));
            painter.drawEllipse(cur.front(), radius, radius);
        }
    }

    // 6-8. The older curves and the prior one: once all are in, a kept layer holds them.
    const QRectF curvesArea = plot.adjusted(-4, -12, 4, 12);
    // The layer may be filled only when these curves have stopped moving, since it is painted once
    // and then copied. Outside a run they are painted directly.
    if (run && e >= referenceCurvesSettledMs()) {
        // curvesArea is a little larger than the plot, so that line widths and captions reaching
        // over its edge are copied as well.
        drawKeptLayer(painter, rect, curvesLayer_, curvesArea, [&](QPainter& layer) { paintReferenceCurves(layer, g); });
    } else {
        paintReferenceCurves(painter, g);
    }

    // 9. The current curve: a glow under a crisp line, with a head while it is drawn.
    if (a > 0) {
        const std::vector<QPointF> taken = wipedPoints(cur, cut);
        if (taken.size() >= 2) {
            // The complete list is used at the end, so that the last tenor does not depend on
            // rounding in the comparison with the cut.
            const QPainterPath path = dense::smoothPath(a >= 1 ? cur : taken);
            painter.setBrush(Qt::NoBrush);
            // The widest and faintest stroke goes first; in the reverse order the glow would lie
            // over the crisp line.
            for (const auto& [penWidth, alpha] : {std::pair{7.0, 34}, std::pair{3.6, 96}, std::pair{2.0, 255}}) {
                painter.setPen(roundPen(withAlpha(palette.positive, alpha), penWidth));
                painter.drawPath(path);
            }
        }
        // The head sits on the last wiped point, which is the interpolated one at the cut, so it
        // glides between tenors instead of jumping.
        if (a < 1 && !taken.empty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(palette.accent, 70));
            painter.drawEllipse(taken.back(), 5, 5);
            painter.setBrush(withAlpha(palette.accent, 235));
            painter.drawEllipse(taken.back(), 2.2, 2.2);
        }
    }

    // 10. Markers and tenor labels, growing as the wipe passes them.
    for (std::size_t k = 0; k < n; ++k) {
        // A marker's start depends on its place along the plot: one in the middle begins at 780 +
        // 310 = 1090 ms and is full size at 1240; the last starts at 1400.
        const double v = done ? 1.0 : ycEase((e - (780 + 620 * (cur[k].x() - kYcPlotLeft) / w)) / 150);
        if (v <= 0)
            continue;
        painter.setPen(Qt::NoPen);
        // A slightly larger disc in the background colour comes first and leaves a thin gap
        // between the dot and the curve.
        painter.setBrush(palette.insetBackground);
        painter.drawEllipse(cur[k], 3.4 * v, 3.4 * v);
        painter.setBrush(palette.positive);
        painter.drawEllipse(cur[k], 2 * v, 2 * v);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(palette.textDim);
        // The label's box is 44 wide and is held inside the plot, so the labels of the first and
        // last tenors are not centred under their points.
        const double left = std::clamp(cur[k].x() - 22, double(kYcPlotLeft), kYcPlotLeft + w - 44);
        drawText(painter, QRectF(left, h + 94, 44, 15), Qt::AlignCenter, points_[k].label);
    }

}

double YieldCurveWindow::referenceCurvesSettledMs() const
{
    // Four older curves settle at 250 + 3 * 140 + 400 = 1070 ms; without any, the prior curve
    // alone decides, at 470. Too early a time here would freeze half-drawn curves in the kept
    // layer for the rest of the run.
    const double older = history_.empty() ? 0.0
                                          : kYcOlderDelayMs + kYcOlderStaggerMs * double(history_.size() - 1) +
                                                kYcOlderRevealMs;
    return std::max(older, kYcPriorDelayMs + kYcPriorRevealMs);
}

void YieldCurveWindow::paintReferenceCurves(QPainter& painter, const YcChartGeometry& g)
{
    const UiPalette& palette = uiPalette();
    const double w = g.w;
    const PlotFrame frame = g.frame();
    const std::vector<QPointF>& prior = g.prior;

    // 6. Captions of the older curves, pushed down to stand 13 px apart.
    std::vector<double> captionY(history_.size(), 0);
    // Row and curve index are sorted as pairs, so the captions can be spaced from top to bottom
    // while each result goes back to its own curve.
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t k = 0; k < history_.size(); ++k)
        order.emplace_back(frame.yFor(history_[k].points.front().second), k);
    std::sort(order.begin(), order.end());
    double previous = -1e9;
    for (const auto& [y, k] : order) {
        // Rows at 100, 105 and 130 become 100, 113 and 130. The very low start value of previous
        // leaves the topmost caption where it is.
        captionY[k] = std::max(y, previous + 13);
        previous = captionY[k];
    }

    // 7. Older curves, fainter the earlier they stand.
    painter.setFont(panelFont(8, 400));
    for (std::size_t k = 0; k < history_.size(); ++k) {
        const double b = reveal(kYcOlderDelayMs + kYcOlderStaggerMs * double(k), kYcOlderRevealMs);
        if (b <= 0)
            continue;
        std::vector<QPointF> mapped;
        for (const auto& pair : history_[k].points)
            mapped.emplace_back(tenorX(pair.first, w), frame.yFor(pair.second));
        // The older curves use the current curve's axis through tenorX(), so equal tenors stand
        // above one another and the wipe can be compared with x directly.
        const std::vector<QPointF> shown = wipedPoints(mapped, kYcPlotLeft + b * w);
        if (shown.size() < 2)
            continue;
        // Index 0 has alpha 42 and each later curve 28 more, so the fourth has 126.
        const QColor colour = withAlpha(palette.textPrimary, 42 + 28 * int(k));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(roundPen(colour, 1.2));
        painter.drawPath(dense::smoothPath(shown));
        // The caption waits until its curve is complete, although the rows were spaced for all
        // curves beforehand, so captions do not shift as others appear.
        if (b >= 1)
            drawText(painter, QRectF(mapped.front().x() + 9, captionY[k] - 6, 58, 12), Qt::AlignLeft | Qt::AlignVCenter,
                             translateOrKeep(history_[k].label));
    }

    // 8. The prior curve.
    const double r = reveal(kYcPriorDelayMs, kYcPriorRevealMs);
    // The prior curve is not wiped in; it is there at full length and gains strength through its
    // alpha.
    if (r > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(roundPen(withAlpha(palette.textDim, int(255 * r)), 1.4, Qt::DashLine));
        painter.drawPath(dense::smoothPath(prior));
    }

}

// 11-12. The plot's right edge and the price labels clear of the tag.
void YieldCurveWindow::paintPlotEdge(QPainter& painter, const YcChartGeometry& g, const QList<double>& ticks) const
{
    const PlotFrame frame = g.frame();
    drawPlotBackground(painter, g.plot);
    // The tag's row is held between 99 and h + 81, which keeps the 18 px high pill within the
    // plot's top and bottom edges.
    const double tagY = g.tagY();
    QList<double> labelled;
    for (double tick : ticks) {
        // The pill reaches 9 px to each side of its row; labels within 11 px are left out so that
        // they do not run into it.
        if (std::abs(frame.yFor(tick) - tagY) > 11)
            labelled.append(tick);
    }
    drawPlotYLabels(painter, frame, labelled, 2);

}

void YieldCurveWindow::paintPlotCallouts(QPainter& painter, const YcChartGeometry& g)
{
    const UiPalette& palette = uiPalette();
    const double w = g.w;
    const double h = g.h;
    const std::size_t n = points_.size();
    const QRectF plot = g.plot;
    const std::vector<QPointF>& cur = g.cur;
    const double tagY = g.tagY();

    // 13. Callouts on 3M, 2Y, 5Y and 10Y, flying out of the first point.
    const QFont calloutLabelFont = panelFont(8, 700);
    const QFont calloutValueFont = panelFont(12, 700);
    const QFontMetricsF labelMetrics(calloutLabelFont);
    const QFontMetricsF valueMetrics(calloutValueFont);
    int c = 0;
    for (std::size_t k = 0; k < n; ++k) {
        // Half a month of tolerance spares an exact comparison of doubles, and is far too little
        // to confuse neighbouring key tenors.
        const bool key = std::any_of(kYcCalloutMonths.begin(), kYcCalloutMonths.end(),
                                     [&](double m) { return std::abs(points_[k].months - m) <= 0.5; });
        if (!key)
            continue;
        // c counts key tenors only, so the callouts follow one another 70 ms apart whatever lies
        // between them. It must advance even when the callout is not visible yet. Four of them
        // start at 1400 to 1610, and the last lands at 1890.
        const double Q = reveal(1400 + 70.0 * c++, 280);
        if (Q <= 0)
            continue;
        const QString label = points_[k].label;
        const QString value = QString::asprintf("%.2f", points_[k].yieldPct);
        const double bw = std::max({46.0, labelMetrics.horizontalAdvance(label) + 16,
                                    valueMetrics.horizontalAdvance(value) + 16});
        const double yk = cur[k].y();
        // Keeps the box inside the plot; near an edge it is then no longer centred over its point.
        const double cx = std::min(std::max(cur[k].x(), kYcPlotLeft + bw / 2), kYcPlotLeft + w - bw / 2);
        // The box normally stands above the point. When it would start above y = 92 it goes below:
        // a point at 130 would give 74, so the top becomes 156.
        const double top = yk - 56 < 92 ? yk + 26 : yk - 56;
        const QRectF finalBox(cx - bw / 2, top, bw, 30);
        const double s = ycEase(Q);
        const double scale = 0.35 + 0.65 * s;
        // The centre moves on a straight line from the first point to its final place while the
        // box grows from 0.35 to full size.
        const QPointF centre = cur.front() + s * (finalBox.center() - cur.front());
        QRectF box(0, 0, scale * bw, scale * 30);
        box.moveCenter(centre);
        // The connector is drawn only after landing, and it leaves from the edge that faces the
        // point: the top edge when the box stands below it, otherwise the bottom one.
        if (Q >= 1) {
            painter.setPen(QPen(withAlpha(palette.positive, 90), 1));
            painter.drawLine(QPointF(cx, top + 30 > yk ? top : top + 30), cur[k]);
        }
        painter.setBrush(withAlpha(palette.insetBackground, int(245 * Q)));
        painter.setPen(QPen(palette.positive, 1.2));
        painter.drawRect(box);
        painter.setBrush(Qt::NoBrush);
        if (Q < 1) {
            painter.setPen(QPen(withAlpha(palette.accent, int(200 * (1 - Q))), 1.4));
            painter.drawEllipse(finalBox.center(), 14 * Q + 4, 14 * Q + 4);
        }
        // The texts stay out while the box is small, then fade in from Q = 0.5 to full strength at
        // 0.9. The restore brings the opacity back for the next callout.
        if (Q > 0.5) {
            painter.save();
            painter.setOpacity(std::clamp((Q - 0.5) / 0.4, 0.0, 1.0));
            painter.setFont(calloutLabelFont);
            painter.setPen(palette.textMuted);
            drawText(painter, QRectF(box.x(), box.y() + 0.06 * box.height(), box.width(), 0.37 * box.height()),
                             Qt::AlignCenter, label);
            painter.setFont(calloutValueFont);
            painter.setPen(palette.textPrimary);
            drawText(painter, QRectF(box.x(), box.y() + 0.4 * box.height(), box.width(), 0.57 * box.height()),
                             Qt::AlignCenter, value);
            painter.restore();
        }
    }

    // 14. The last yield on the price axis.
    if (reveal(1400, 150) > 0)
        dense::drawTagPill(painter, QRect(int(w) + 12, int(tagY) - 9, 50, 18), palette.positive,
                           QString::asprintf("%.2f", points_.back().yieldPct));

    // 15. Crosshair and tooltip on the nearest tenor.
    if (hoverX_ >= kYcPlotLeft && hoverX_ <= kYcPlotLeft + w) {
        // The crosshair snaps to a tenor instead of following the pointer. On a tie the strict
        // comparison keeps the shorter tenor.
        std::size_t i = 0;
        for (std::size_t k = 1; k < n; ++k) {
            if (std::abs(cur[k].x() - hoverX_) < std::abs(cur[i].x() - hoverX_))
                i = k;
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(palette.accent, 136), 1, Qt::DashLine));
        painter.drawLine(QPointF(cur[i].x(), kYcPlotTop), QPointF(cur[i].x(), h + kYcPlotTop));
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.insetBackground);
        painter.drawEllipse(cur[i], 4.2, 4.2);
        painter.setBrush(palette.accent);
        painter.drawEllipse(cur[i], 2.6, 2.6);
        painter.setBrush(Qt::NoBrush);
        const YieldPoint& point = points_[i];
        const QColor bodyColour = point.change1wBps < 0   ? palette.negative
                                  : point.change1wBps > 0 ? palette.positive
                                                          : palette.textDim;
        drawPlotTooltip(painter, plot, cur[i], QString::asprintf("%s  %.2f%%", qPrintable(point.label), point.yieldPct),
                        translate(QStringLiteral("1w %1bps  ·  prior %2%")).arg(QString::asprintf("%+.0f", point.change1wBps), QString::number(priorYield(point), 'f', 2)),
                        bodyColour);
    }
}

// The changes' header and baseline.
void YieldCurveWindow::paintChangesFrame(QPainter& painter, int width, int height) const
{
    const double w = width - kYcRightGutter;
    const int h = height - kYcBelowPlot;
    dense::drawTranslatedSectionHeader(
        painter, 10, h + 110, width - 20,
        translate(QStringLiteral("%1 CHANGE, BASIS POINTS - CLICK THE PANE TO SWITCH")).arg(translate(modeWord())), 15);
    // This baseline is worked out again in paintChangeBars(). The two must agree, because during a
    // run the line comes from the kept layer while the bars are painted on each frame.
    const double cy = h + 125 + 15;
    painter.setPen(QPen(withAlpha(uiPalette().textMuted, 70), 1));
    painter.drawLine(QPointF(10, cy), QPointF(10 + w - 1, cy));
}

void YieldCurveWindow::paintChangeBars(QPainter& painter, int width, int height)
{
    const UiPalette& palette = uiPalette();
    const double w = width - kYcRightGutter;
    const int h = height - kYcBelowPlot;
    const std::size_t n = points_.size();
    const auto change = [&](const YieldPoint& point) { return oneDayMode_ ? point.change1dBps : point.change1wBps; };
    // Starting at 1 prevents a division by zero when nothing has changed, and keeps tiny moves
    // small: a largest change of 0.5 fills half the height.
    double maxAbs = 1;
    for (const YieldPoint& point : points_)
        maxAbs = std::max(maxAbs, std::abs(change(point)));
    const double cy = h + 125 + 15;
    // A plot 488 wide gives 18 px bars for 11 tenors, where the cap applies, and about 11 px for
    // 20. Many tenors do not push them below 6.
    const double bw = std::max(std::min(w / (2.2 * double(n)), 18.0), 6.0);
    painter.setFont(panelFont(8, 400));
    for (std::size_t k = 0; k < n; ++k) {
        // The start times and the 200 ms must stay within the run length set by
        // startEntryAnimation(), or the last bars would jump to full height when the run ends.
        const double p = reveal(1660 + 22.0 * k, 200);
        if (p <= 0)
            continue;
        const double c = change(points_[k]);
        const double x = tenorX(points_[k].months, w);
        // The largest change gets 13.5 px: with a maximum of 10, a change of -4 gives a bar of 5.4
        // px below the line.
        const double bh = (31.0 / 2 - 2) * std::abs(c) / maxAbs * p;
        const QColor colour = c >= 0 ? palette.positive : palette.negative;
        // At least one pixel is drawn, so a tenor without change still shows a mark on the
        // baseline.
        painter.fillRect(QRectF(x - bw / 2, c >= 0 ? cy - bh : cy, bw, std::max(bh, 1.0)), withAlpha(colour, 200));
        // Only full-grown bars with at least 45 percent of the largest change are labelled, and
        // only when wide enough. The figure goes on the far side of the baseline, clear of its
        // bar.
        if (p >= 1 && std::abs(c) >= 0.45 * maxAbs && bw >= 9) {
            painter.setPen(colour);
            drawText(painter, QRectF(x - 20, c >= 0 ? cy + 1 : cy - 13, 40, 12), Qt::AlignCenter,
                             QString::asprintf("%+.0f", c));
        }
    }
}

void YieldCurveWindow::paintRegime(QPainter& painter, int width, int height)
{
    const UiPalette& palette = uiPalette();
    const int h = height - kYcBelowPlot;
    // These are the one-day changes in both modes, so a click does not alter this line. It also
    // makes no use of reveal(), which is why it can be part of the kept layer.
    const auto [d2, d10] = keyChanges();
    const QFont font = panelFont(9, 400);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const std::pair<QString, QColor> pieces[] = {
        {QString::asprintf("Δ2Y %+.1fbps", d2), d2 < 0 ? palette.negative : palette.positive},
        {QStringLiteral("   "), palette.textDim},
        {QString::asprintf("Δ10Y %+.1fbps", d10), d10 < 0 ? palette.negative : palette.positive},
        {QStringLiteral("   ·   "), palette.textDim},
        {translate(regimeFor(d2, d10)), palette.accent},
    };
    double x = 10;
    // Each piece starts where the measured width of the previous one ends, so metrics must belong
    // to the font the painter is using.
    for (const auto& [text, colour] : pieces) {
        painter.setPen(colour);
        drawText(painter, QRectF(x, h + 159, width - x - 10, 18), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += metrics.horizontalAdvance(text);
    }
}

} // namespace veltrane
