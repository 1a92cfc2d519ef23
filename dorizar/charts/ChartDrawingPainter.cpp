// Drawing painting: every drawing kind on the frame canvas with its handles, price tags
// and pill, registering the hit regions the pointer handlers read until the next frame.
#include "charts/ChartDrawingPainter.h"

#include "charts/ChartBarTimes.h"
#include "charts/ChartBuildJob.h"
#include "charts/ChartCanvasParts.h"
#include "charts/ChartFrameLayout.h"
#include "charts/ChartIdentity.h"
#include "charts/ChartLook.h"
#include "charts/ChartPriceScale.h"
#include "charts/ChartTimeScale.h"
#include "charts/ChartWorkspaceBuild.h"
#include "charts/ChartPaint.h"
#include "charts/TagColorPalette.h"
#include "marketdata/PriceFormat.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

constexpr uint32_t kDrawingTagFill = 0xE00C0C10u;
constexpr uint32_t kDrawingTagFillMuted = 0x900C0C10u;
constexpr uint32_t kRiskRewardTarget = 0xFF22C55Eu;
constexpr uint32_t kRiskRewardStop = 0xFFEF4444u;
// Size of the fixed ratio array in paintFibDrawing; custom ratios past this count are ignored.
constexpr int kMaxFibRatios = 24;
// Used when a drawing brings no usable ratios of its own. These are fractions, while the stored
// ones are percentages: 0.618 here is 61.8 there.
constexpr std::array<double, 10> kDefaultFibRatios{0, 0.236, 0.382, 0.5, 0.618, 0.786, 1, 1.272, 1.618, 2.618};
constexpr int kMaxNoteLines = 8;
// Notes with an id of -900000 or lower are painted as callouts, with larger text and a frame.
constexpr int64_t kCalloutIdBelow = -899999;
// Rays run this far past the plot's right edge before they are clipped.
constexpr double kRayReach = 4000;
// The full side of the square around an anchor, so it reaches 6 px each way and is larger than the
// handle painted there.
constexpr float kAnchorHit = 12;
constexpr float kGannOriginHit = 14;

// The ratio multiplies the drawing's price unit per bar. The oneByOne line is drawn wider than the
// others and, unlike them, has no mirrored line below the origin.
struct GannFanLine {
    double ratio;
    uint32_t argb;
    bool oneByOne;
};
// A ratio of 2.0 climbs two units of price per bar, 1.0 / 2.0 half a unit. The colours are fixed
// and do not follow the drawing's own.
constexpr std::array<GannFanLine, 8> kGannFan{{
    {1.0, 0xFFFFC855u, true},
    {2.0, 0xCCFFA04Au, false},
    {3.0, 0xCCFF804Au, false},
    {4.0, 0xCCFF604Au, false},
    {8.0, 0xCCFF404Au, false},
    {1.0 / 2.0, 0xCC9AFFC8u, false},
    {1.0 / 3.0, 0xCC60E0A0u, false},
    {1.0 / 4.0, 0xCC40C080u, false},
}};

// What every kind's painter reads of the frame.
struct DrawingFrame {
    // The painter and the scales are held by reference, so this frame must not outlive the paint
    // call that builds it.
    const ChartDrawingPainter& painter;
    const ChartDrawingFrame& scales;
    ChartViewport vp;
    QRectF plot;
    double low = 0;
    double high = 0;
    SkFont labelFont;
    int decimals = 2;
    // Null, with a bar count of 0, when the chart has no series; the computed kinds pass both on
    // together.
    const ChartV2Bar* bars = nullptr;
    int64_t barCount = 0;
    int64_t firstVisible = 0;
    int64_t visibleCount = 0;
    // Refers to the painter's own list: what a kind appends here is what pointer handling finds
    // after the frame.
    QList<DrawingHitRegion>& hits;

    // A price exactly on the range's edge counts as outside, and so does NaN, as both comparisons
    // are then false.
    bool strictlyInside(double price) const { return low < price && price < high; }
    float y(double price) const { return vp.priceToY(price); }
    float timeToX(int64_t timeMs, bool& inside) const { return scales.timeToX(timeMs, inside); }
    // The inside flag speaks of the time alone. An anchor can be inside and still lie above or
    // below the plot, where the clip hides its handle.
    QPointF anchor(int64_t timeMs, double price, bool& inside) const
    {
        return {timeToX(timeMs, inside), vp.priceToY(price)};
    }
    void pill(QPainter& painter, const QPointF& topLeft, const LevelObject& level) const
    {
        this->painter.paintPill(painter, topLeft, level, scales.theme);
    }
};

// One drawing's colours and handle size.
struct DrawingLook {
    // Filled once per drawing in paint. The base colour is the plain palette colour, from which
    // the kinds derive their fills, handles and texts; the line colour already carries the alpha
    // for muted or selected.
    bool selected = false;
    bool muted = false;
    uint32_t base = 0;
    uint32_t line = 0;
    int handleAlpha = 176;
    float handleHalf = 3;
    uint32_t tagFill = kDrawingTagFill;

    float width(float selectedWidth, float plainWidth) const { return selected ? selectedWidth : plainWidth; }
};

QColor drawingColor(uint32_t argb)
{
    return QColor::fromRgba(argb);
}

QPen drawingPen(uint32_t argb, float width)
{
    QPen pen(drawingColor(argb), width);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// Levels, zones, trends, arrows, boxes and verticals take their pen from here and so follow the
// drawing's own width and dash style. The other kinds call drawingPen and keep fixed solid lines.
QPen styledDrawingPen(const DrawingLook& look, const LevelObject& obj, float defaultWidth)
{
    QPen pen = drawingPen(look.line, defaultWidth);
    ChartDrawingPainter::applyLineStyle(pen, obj, look.selected, defaultWidth);
    return pen;
}

QJsonObject drawingParams(const LevelObject& obj)
{
    // Text that is not valid JSON gives an empty object, so callers fall back to their defaults as
    // they do for no parameters. The text is parsed again on each call.
    return obj.params_json.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(obj.params_json.toUtf8()).object();
}

QRectF squareAround(const QPointF& centre, float half)
{
    return {centre.x() - half, centre.y() - half, 2.0 * half, 2.0 * half};
}

// Uses the base colour with the handle's own alpha, so the handles of a muted drawing do not fade
// with its line.
void fillDrawingHandle(QPainter& painter, const QPointF& at, const DrawingLook& look)
{
    painter.fillRect(squareAround(at, look.handleHalf), drawingColor(withAlpha(look.base, look.handleAlpha)));
}

float drawingTextWidth(const SkFont& font, const QByteArray& utf8)
{
    return measureSkText(font, utf8.constData(), std::size_t(utf8.size()));
}

// A price text in its dark tag; the text sits 5 px in and 3 px above the tag's bottom.
void drawDrawingTag(QPainter& painter, const DrawingFrame& frame, const QRectF& tag, const QByteArray& text,
                    uint32_t tagFill, uint32_t textArgb)
{
    painter.fillRect(tag, drawingColor(tagFill));
    drawSkText(&painter, text.constData(), float(tag.left() + 5), float(tag.bottom() - 3), frame.labelFont,
               drawingColor(textArgb));
}

QByteArray drawingPriceText(const DrawingFrame& frame, double price)
{
    return QString::asprintf("%.*f", frame.decimals, price).toUtf8();
}

// Parametric clipping of a segment to the rectangle; false when nothing of it remains.
bool clipDrawingSegment(QPointF& a, QPointF& b, const QRectF& rect)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0;
    double t1 = 1;
    // For the left, right, top and bottom sides in turn, p tells how the segment runs against the
    // side (negative towards the inside, positive towards the outside) and q how far its start
    // lies inside it.
    const std::array<double, 4> p{-dx, dx, -dy, dy};
    const std::array<double, 4> q{a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(),
                                  rect.bottom() - a.y()};
    for (std::size_t i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is lost when it lies beyond the side and
        // otherwise not limited by it. This also avoids dividing by zero.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        // The share of the segment at which it crosses the side. A segment from x -50 to 150
        // against a rectangle from 0 to 100 enters at 50 / 200 = 0.25 and leaves at 150 / 200 =
        // 0.75, which gives the ends 0 and 100.
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // The start is kept because a is overwritten before b is worked out from it.
    const QPointF from = a;
    a = QPointF(from.x() + t0 * dx, from.y() + t0 * dy);
    b = QPointF(from.x() + t1 * dx, from.y() + t1 * dy);
    return true;
}

void addAnchorHit(const DrawingFrame& frame, const QPointF& at, const LevelObject& obj, int part, float size = kAnchorHit)
{
    frame.hits.append(DrawingHitRegion::box(squareAround(at, size / 2), obj.id, part));
}

// Puts a thin horizontal or vertical line on the middle of a pixel, so that it does not blur over
// two: 100.3 becomes 100.5 and 100.6 becomes 101.5.
float pixelCentre(float y)
{
    return std::round(y) + 0.5f;
}

// The tag of a computed kind beside its last point.
void drawComputedTag(QPainter& painter, const DrawingFrame& frame, const DrawingLook& look, const QPointF& last,
                     const QByteArray& text)
{
    const float width = drawingTextWidth(frame.labelFont, text);
    // The tag stands to the left of the last point, ending 2 px before it, but never starts left
    // of the plot.
    const QRectF tag(std::max(frame.plot.left(), last.x() - width - 12), last.y() - 13, width + 10, 12);
    drawDrawingTag(painter, frame, tag, text, look.tagFill, withAlpha(look.base, look.muted ? 136 : 224));
}

void paintLevelDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj,
                       const DrawingLook& look)
{
    // Returning here also registers no hit region, so a level outside the visible prices cannot be
    // pressed.
    if (!frame.strictlyInside(obj.price1))
        return;
    const QRectF& plot = frame.plot;
    const float y = pixelCentre(frame.y(obj.price1));
    painter.setPen(styledDrawingPen(look, obj, look.width(1.6f, 1.0f)));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    const QByteArray text = drawingPriceText(frame, obj.price1);
    const float width = drawingTextWidth(frame.labelFont, text);
    // Right-aligned with a gap: a text 40 px wide gets a tag 50 px wide that starts 54 px before
    // the plot's edge and ends 4 px before it.
    drawDrawingTag(painter, frame, QRectF(plot.right() - width - 14, y - 13, width + 10, 12), text, look.tagFill,
                   look.line);
    frame.pill(painter, QPointF(plot.left() + 4, y - 6), obj);
    // The region is 10 px high around a line of one or two pixels, so that it can be caught
    // without exact aim.
    frame.hits.append(DrawingHitRegion::box(QRectF(plot.left(), y - 5, plot.width(), 10), obj.id, 0));
    if (look.selected)
        painter.fillRect(squareAround(QPointF(plot.center().x(), y), 3), drawingColor(look.line));
}

void paintZoneDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj, const DrawingLook& look)
{
    // The two prices can come in either order, since dragging one edge past the other swaps them.
    // The sorted pair is used for the band and the text, the unsorted one for the edges.
    const double lo = std::min(obj.price1, obj.price2);
    const double hi = std::max(obj.price1, obj.price2);
    if (!(hi > frame.low && lo < frame.high))
        return;
    const QRectF& plot = frame.plot;
    // The band is cut to the visible prices. The edge lines below are drawn at their real prices
    // or not at all, so the cut side of a band shows no false edge.
    const float yHigh = frame.y(std::min(hi, frame.high));
    const float yLow = frame.y(std::max(lo, frame.low));
    const QRectF band(plot.left(), std::min(yHigh, yLow), plot.width(), std::abs(yLow - yHigh));
    // Fills are painted without smoothing so that their sides stay sharp; lines need it back on.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(band, drawingColor(withAlpha(look.base, look.muted ? 18 : 34)));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(styledDrawingPen(look, obj, look.width(1.4f, 1.0f)));
    for (const double edge : {obj.price1, obj.price2}) {
        if (!frame.strictlyInside(edge))
            continue;
        const float y = pixelCentre(frame.y(edge));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    const QByteArray text = (QString::asprintf("%.*f", frame.decimals, hi) + QChar(0x2013)
                             + QString::asprintf("%.*f", frame.decimals, lo))
                                .toUtf8();
    const float width = drawingTextWidth(frame.labelFont, text);
    drawDrawingTag(painter, frame, QRectF(plot.right() - width - 14, band.top() - 1, width + 10, 12), text,
                   look.tagFill, look.line);
    frame.pill(painter, QPointF(plot.left() + 6, band.top() + 2), obj);
    frame.hits.append(DrawingHitRegion::box(band, obj.id, 0));
    // The edge regions follow price1 and price2, not lower and upper, because parts 1 and 2 choose
    // which price the drag changes. They overlap the body region added before them.
    frame.hits.append(DrawingHitRegion::box(QRectF(plot.left(), frame.y(obj.price1) - 4, plot.width(), 8), obj.id, 1));
    frame.hits.append(DrawingHitRegion::box(QRectF(plot.left(), frame.y(obj.price2) - 4, plot.width(), 8), obj.id, 2));
    if (look.selected) {
        for (const double edge : {obj.price1, obj.price2})
            painter.fillRect(squareAround(QPointF(plot.center().x(), frame.y(edge)), 3), drawingColor(look.line));
    }
}

void paintTrendDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj, const DrawingLook& look,
                       bool arrow)
{
    bool insideA = false;
    bool insideB = false;
    const QPointF a = frame.anchor(obj.t1_ms, obj.price1, insideA);
    const QPointF b = frame.anchor(obj.t2_ms, obj.price2, insideB);
    QPointF end = b;
    const QJsonValue ext = drawingParams(obj).value(QLatin1String("ext"));
    // A nonzero ext extends the line to the right. With a at x 100, b at 200 and the plot's right
    // at 1000, k is (1000 + 4000 - 100) / 100 = 49, so the end lies 49 lengths from a. A line
    // drawn from right to left gives a negative k and stays as it is, and a vertical one is not
    // divided by zero.
    if (ext.toDouble(0) != 0 && std::abs(b.x() - a.x()) > 0.001) {
        const double k = (frame.plot.right() + kRayReach - a.x()) / (b.x() - a.x());
        if (k > 1)
            end = a + k * (b - a);
    }
    // Only copies are clipped: the arrow head, handles and anchor regions need the real anchors.
    QPointF from = a;
    QPointF to = end;
    const bool visible = clipDrawingSegment(from, to, frame.plot);
    if (visible) {
        painter.setPen(styledDrawingPen(look, obj, look.width(1.8f, 1.2f)));
        painter.drawLine(from, to);
    }
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    // The head sits at the second anchor and points away from the first, even where the line is
    // extended past it. The length test guards the division that makes the unit vector.
    if (arrow && insideB && length > 0.001) {
        const QPointF u = d / length;
        const QPointF n(-u.y(), u.x());
        const QPolygonF head{b, b - 11 * u + 5 * n, b - 11 * u - 5 * n};
        painter.setPen(Qt::NoPen);
        painter.setBrush(drawingColor(look.line));
        painter.drawPolygon(head);
        // The brush is cleared again because later outlines rely on having none.
        painter.setBrush(Qt::NoBrush);
    }
    if (insideA)
        fillDrawingHandle(painter, a, look);
    if (insideB) {
        fillDrawingHandle(painter, b, look);
        frame.pill(painter, QPointF(b.x() + 6, b.y() - 6), obj);
    }
    if (insideA)
        addAnchorHit(frame, a, obj, 1);
    if (insideB)
        addAnchorHit(frame, b, obj, 2);
    // The body region is the clipped line with its extension, so the extended part can be pressed
    // as well.
    if (visible)
        frame.hits.append(DrawingHitRegion::segment(from, to, obj.id, 0));
}

void paintFibDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj, const DrawingLook& look)
{
    bool insideA = false;
    bool insideB = false;
    const QPointF a = frame.anchor(obj.t1_ms, obj.price1, insideA);
    const QPointF b = frame.anchor(obj.t2_ms, obj.price2, insideB);
    double x0 = std::max(std::min(a.x(), b.x()), frame.plot.left());
    double x1 = std::min(std::max(a.x(), b.x()), frame.plot.right());
    // When the anchors share one x, or no part of their span is on the plot, the levels run across
    // the full plot width instead of vanishing.
    if (x1 <= x0) {
        x0 = frame.plot.left();
        x1 = frame.plot.right();
    }
    std::array<double, kMaxFibRatios> ratios{};
    int count = 0;
    for (const QJsonValue& value : drawingParams(obj).value(QLatin1String("ratios")).toArray()) {
        if (count == kMaxFibRatios)
            break;
        // Entries that are not finite numbers are skipped without using up a place, and
        // percentages become fractions: 61.8 is kept as 0.618.
        if (value.isDouble() && std::isfinite(value.toDouble()))
            ratios[std::size_t(count++)] = value.toDouble() / 100.0;
    }
    if (count == 0) {
        std::copy(kDefaultFibRatios.begin(), kDefaultFibRatios.end(), ratios.begin());
        count = int(kDefaultFibRatios.size());
    }
    // Muted is tested before selected, so a muted drawing stays faint even while it is selected.
    painter.setPen(drawingPen(withAlpha(look.base, look.muted ? 85 : look.selected ? 224 : 153), look.width(1.4f, 0.8f)));
    const uint32_t textArgb = withAlpha(look.base, look.muted ? 0x88 : 0xE0);
    for (int i = 0; i < count; ++i) {
        const double f = ratios[std::size_t(i)];
        // Ratio 0 is the first anchor's price and 1 the second's; others may lie beyond them. From
        // 100 to 200, 0.618 gives 161.8 and 1.618 gives 261.8.
        const double price = obj.price1 + (obj.price2 - obj.price1) * f;
        if (!frame.strictlyInside(price))
            continue;
        const float y = pixelCentre(frame.y(price));
        painter.drawLine(QPointF(x0, y), QPointF(x1, y));
        const QByteArray text = QString::asprintf("%.1f%%  %.*f", f * 100, frame.decimals, price).toUtf8();
        const float width = drawingTextWidth(frame.labelFont, text);
        drawDrawingTag(painter, frame, QRectF(x1 - width - 12, y - 12, width + 10, 12), text, look.tagFill, textArgb);
    }
    if (insideA)
        fillDrawingHandle(painter, a, look);
    if (insideB) {
        fillDrawingHandle(painter, b, look);
        frame.pill(painter, QPointF(b.x() + 6, b.y() - 6), obj);
    }
    if (insideA)
        addAnchorHit(frame, a, obj, 1);
    if (insideB)
        addAnchorHit(frame, b, obj, 2);
    // The body is caught along the straight line between the anchors, which is not itself painted;
    // the ratio lines have no region.
    frame.hits.append(DrawingHitRegion::segment(a, b, obj.id, 0));
}

void paintBoxDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj, const DrawingLook& look)
{
    bool insideA = false;
    bool insideB = false;
    const QPointF a = frame.anchor(obj.t1_ms, obj.price1, insideA);
    const QPointF b = frame.anchor(obj.t2_ms, obj.price2, insideB);
    const QRectF& plot = frame.plot;
    const auto clampX = [&](double x) { return std::clamp(x, plot.left(), plot.right()); };
    const auto clampY = [&](double y) { return std::clamp(y, plot.top(), plot.bottom()); };
    // Each corner is clamped on its own, so the visible part of a larger box remains, and a box
    // wholly past one side shrinks to a line on that side.
    const QRectF box(QPointF(std::min(clampX(a.x()), clampX(b.x())), std::min(clampY(a.y()), clampY(b.y()))),
                     QPointF(std::max(clampX(a.x()), clampX(b.x())), std::max(clampY(a.y()), clampY(b.y()))));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(box, drawingColor(withAlpha(look.base, look.muted ? 16 : 30)));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(styledDrawingPen(look, obj, look.width(1.6f, 1.1f)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    if (insideA)
        fillDrawingHandle(painter, a, look);
    if (insideB) {
        fillDrawingHandle(painter, b, look);
        frame.pill(painter, QPointF(box.left() + 4, box.top() + 2), obj);
    }
    if (insideA)
        addAnchorHit(frame, a, obj, 1);
    if (insideB)
        addAnchorHit(frame, b, obj, 2);
    // The body region is the diagonal between the anchors, so a press elsewhere in the box's fill
    // or on its outline does not catch it.
    frame.hits.append(DrawingHitRegion::segment(a, b, obj.id, 0));
}

void paintAvwapDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj, const DrawingLook& look,
                       AnchoredVwapSeries& series)
{
    // Fills the caller's series from the anchor time for the visible bars; both the line and the
    // handle below read their state from it.
    anchoredVwapSeries(frame.bars, frame.barCount, obj.t1_ms, frame.firstVisible, frame.visibleCount, series);
    // An empty series has no last point for the tag to stand beside, so the line and tag are
    // skipped together.
    if (!series.points.empty()) {
        QPolygonF line;
        line.reserve(qsizetype(series.points.size()));
        for (const AnchoredVwapPoint& point : series.points)
            line.append(QPointF(frame.vp.barToX(uint64_t(point.bar)), frame.y(point.vwap)));
        painter.setPen(drawingPen(look.line, look.width(1.6f, 1.0f)));
        painter.drawPolyline(line);
        drawComputedTag(painter, frame, look, line.last(),
                        QString::asprintf("aVWAP %.*f", frame.decimals, series.lastVwap).toUtf8());
    }
    // Checked apart from the line. The handle sits at the stored price of the anchor, which need
    // not lie on the computed line.
    if (series.anchorInView) {
        const QPointF anchor(frame.vp.barToX(uint64_t(series.anchorBar)), frame.y(obj.price1));
        fillDrawingHandle(painter, anchor, look);
        addAnchorHit(frame, anchor, obj, 1);
    }
}

void paintForkDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj, const DrawingLook& look)
{
    std::array<bool, 3> inside{};
    const QPointF a = frame.anchor(obj.t1_ms, obj.price1, inside[0]);
    const QPointF b = frame.anchor(obj.t2_ms, obj.price2, inside[1]);
    const QPointF c = frame.anchor(obj.t3_ms, obj.price3, inside[2]);
    // The direction of all three lines: from the first anchor to the midpoint of the other two.
    // With a at (0, 100), b at (100, 50) and c at (100, 90), the midpoint is (100, 70) and the
    // direction (100, -30).
    const QPointF d = (b + c) / 2 - a;
    const double right = frame.plot.right();
    // Carries a point along that direction to the plot's right edge. From b at (100, 50) with the
    // right at 1000, y is 50 + 900 * -0.3 = -220; the painter's clip cuts what leaves the plot.
    // Without a horizontal part the line runs level, which avoids the division.
    const auto endOf = [&](const QPointF& p) {
        return QPointF(right, std::abs(d.x()) <= 0.001 ? p.y() : p.y() + (right - p.x()) * d.y() / d.x());
    };
    const QPointF bEnd = endOf(b);
    const QPointF cEnd = endOf(c);
    const QPointF aEnd = endOf(a);
    // The area between the outer lines is filled before any line, so the fill does not tint them.
    painter.setPen(Qt::NoPen);
    painter.setBrush(drawingColor(withAlpha(look.base, look.muted ? 10 : 24)));
    painter.drawPolygon(QPolygonF{b, bEnd, cEnd, c});
    painter.setBrush(Qt::NoBrush);
    painter.setPen(drawingPen(withAlpha(look.base, 0xC0), look.width(1.4f, 1.1f)));
    painter.drawLine(b, bEnd);
    painter.drawLine(c, cEnd);
    painter.setPen(drawingPen(look.line, look.width(1.8f, 1.4f)));
    painter.drawLine(a, aEnd);
    const std::array<QPointF, 3> anchors{a, b, c};
    for (std::size_t i = 0; i < 3; ++i) {
        if (inside[i])
            fillDrawingHandle(painter, anchors[i], look);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (inside[i])
            addAnchorHit(frame, anchors[i], obj, int(i) + 1);
    }
    // The middle line alone serves as the body; the outer lines and the fill have no region.
    frame.hits.append(DrawingHitRegion::segment(a, aEnd, obj.id, 0));
}

void paintChannelDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj,
                         const DrawingLook& look)
{
    std::array<bool, 3> inside{};
    const QPointF a = frame.anchor(obj.t1_ms, obj.price1, inside[0]);
    const QPointF b = frame.anchor(obj.t2_ms, obj.price2, inside[1]);
    const QPointF c = frame.anchor(obj.t3_ms, obj.price3, inside[2]);
    // The slope is in pixels. A base line that stands upright counts as level, which avoids
    // dividing by almost zero.
    const double slope = std::abs(b.x() - a.x()) > 0.001 ? (b.y() - a.y()) / (b.x() - a.x()) : 0.0;
    // The parallel line is shifted straight up or down until it passes through the third anchor.
    // With a at (0, 100), b at (100, 50) and c at (50, 95), the base line is at 75 under c, so the
    // shift is 20 and the second line runs from (0, 120) to (100, 70).
    const QPointF offset(0, c.y() - (a.y() + (c.x() - a.x()) * slope));
    painter.setPen(Qt::NoPen);
    painter.setBrush(drawingColor(withAlpha(look.base, look.muted ? 14 : 30)));
    painter.drawPolygon(QPolygonF{a, b, b + offset, a + offset});
    painter.setBrush(Qt::NoBrush);
    const float width = look.width(1.8f, 1.2f);
    painter.setPen(drawingPen(look.line, width));
    painter.drawLine(a, b);
    painter.setPen(drawingPen(withAlpha(look.base, look.muted ? 102 : look.selected ? 224 : 176), width));
    painter.drawLine(a + offset, b + offset);
    const std::array<QPointF, 3> anchors{a, b, c};
    for (std::size_t i = 0; i < 3; ++i) {
        if (inside[i])
            fillDrawingHandle(painter, anchors[i], look);
    }
    if (inside[1])
        frame.pill(painter, QPointF(b.x() + 6, b.y() - 6), obj);
    for (std::size_t i = 0; i < 3; ++i) {
        if (inside[i])
            addAnchorHit(frame, anchors[i], obj, int(i) + 1);
    }
    frame.hits.append(DrawingHitRegion::segment(a, b, obj.id, 0));
}

void paintGannDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj, const DrawingLook& look)
{
    bool inside = false;
    const QPointF origin = frame.anchor(obj.t1_ms, obj.price1, inside);
    double unit = drawingParams(obj).value(QLatin1String("unit")).toDouble(0);
    // Without a usable stored unit, the visible price range is spread over the visible bars: 10 of
    // price over 200 bars gives 0.05 per bar. Such a fan changes its slopes as the view is zoomed.
    if (!std::isfinite(unit) || unit <= 0)
        unit = (frame.high - frame.low) / double(std::max<int64_t>(1, frame.visibleCount));
    const double right = frame.plot.right();
    // How many bars fit between the origin and the right edge; it turns a slope per bar into one
    // end point. The floor guards against a bar width of zero.
    const double barsToEdge = (right - origin.x()) / std::max(double(frame.vp.barWidth), 0.001);
    for (const GannFanLine& fan : kGannFan) {
        // The price gained by the right edge: ratio 2 with a unit of 0.05 over 100 bars gives 10.
        const double delta = fan.ratio * unit * barsToEdge;
        painter.setPen(drawingPen(fan.argb, fan.oneByOne ? look.width(2.0f, 1.6f) : look.width(1.2f, 0.9f)));
        painter.drawLine(origin, QPointF(right, frame.y(obj.price1 + delta)));
        if (!fan.oneByOne)
            painter.drawLine(origin, QPointF(right, frame.y(obj.price1 - delta)));
    }
    // The fan is painted even when its origin is out of view, but it can be caught only at the
    // origin, so nothing is registered without it.
    if (!inside)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(drawingColor(withAlpha(look.base, look.selected ? 255 : 192)));
    const double radius = look.selected ? 4.5 : 3.5;
    painter.drawEllipse(origin, radius, radius);
    painter.setBrush(Qt::NoBrush);
    addAnchorHit(frame, origin, obj, 1, kGannOriginHit);
}

void paintRiskRewardDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj,
                            const DrawingLook& look)
{
    bool insideA = false;
    bool insideB = false;
    const QPointF a = frame.anchor(obj.t1_ms, obj.price1, insideA);
    const QPointF b = frame.anchor(obj.t2_ms, obj.price2, insideB);
    const QRectF& plot = frame.plot;
    // The two times give just the width of the areas. The heights come from the prices: price1 is
    // the entry, price2 the stop and price3 the target.
    const double x0 = std::clamp(std::min(a.x(), b.x()), plot.left(), plot.right());
    const double x1 = std::clamp(std::max(a.x(), b.x()), plot.left(), plot.right());
    const float entry = frame.y(obj.price1);
    const float stop = frame.y(obj.price2);
    const float target = frame.y(obj.price3);
    const int fillAlpha = look.muted ? 14 : 28;
    // Sorts the two heights, so the areas come out right whether the target is above the entry or
    // below it.
    const auto span = [&](float y0, float y1) {
        return QRectF(QPointF(x0, std::min(y0, y1)), QPointF(x1, std::max(y0, y1)));
    };
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(span(entry, target), drawingColor(withAlpha(kRiskRewardTarget, fillAlpha)));
    painter.fillRect(span(entry, stop), drawingColor(withAlpha(kRiskRewardStop, fillAlpha)));
    painter.setRenderHint(QPainter::Antialiasing, true);
    const float width = look.width(1.5f, 1.0f);
    painter.setPen(drawingPen(look.line, width));
    painter.drawLine(QPointF(x0, entry), QPointF(x1, entry));
    painter.setPen(drawingPen(withAlpha(kRiskRewardStop, 0xE0), width));
    painter.drawLine(QPointF(x0, stop), QPointF(x1, stop));
    painter.setPen(drawingPen(withAlpha(kRiskRewardTarget, 0xE0), width));
    painter.drawLine(QPointF(x0, target), QPointF(x1, target));
    // The handles pair the first time with the entry and the second with the stop. The target line
    // has no handle or region here.
    const QPointF entryHandle(a.x(), entry);
    const QPointF stopHandle(b.x(), stop);
    if (insideA) {
        fillDrawingHandle(painter, entryHandle, look);
        addAnchorHit(frame, entryHandle, obj, 1);
    }
    if (insideB) {
        fillDrawingHandle(painter, stopHandle, look);
        addAnchorHit(frame, stopHandle, obj, 2);
    }
    frame.hits.append(DrawingHitRegion::segment(entryHandle, stopHandle, obj.id, 0));
}

void paintVpvrDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj, const DrawingLook& look,
                      RangeProfile& profile)
{
    bool inside1 = false;
    bool inside2 = false;
    const double x1 = frame.timeToX(obj.t1_ms, inside1);
    const double x2 = frame.timeToX(obj.t2_ms, inside2);
    const QRectF& plot = frame.plot;
    const double left = std::clamp(std::min(x1, x2), plot.left(), plot.right());
    const double right = std::clamp(std::max(x1, x2), plot.left(), plot.right());
    // A range of 2 px or less is not worth bars, and the width is tested first so that no profile
    // is computed for it. The profile's rows and indexes are read only after rangeVolumeProfile
    // returned true.
    if (right - left > 2
        && rangeVolumeProfile(frame.bars, frame.barCount, obj.t1_ms, obj.t2_ms, rangeProfileParams(obj.params_json),
                              profile)) {
        const double pocVolume = profile.rows[std::size_t(profile.pocRow)];
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (int row = 0; row < int(profile.rows.size()); ++row) {
            const double volume = profile.rows[std::size_t(row)];
            if (!(volume > 0))
                continue;
            // Both sides are rounded to whole pixels, and the top of one row is the bottom of the
            // next, so neighbours meet without a gap. A row thinner than a pixel is widened to one
            // so that it still shows.
            const float top = std::round(frame.y(profile.low + (row + 1) * profile.rowHeight));
            float bottom = std::round(frame.y(profile.low + row * profile.rowHeight));
            if (bottom == top)
                bottom = top + 1;
            // The row at pocRow covers 55 percent of the range's width and the others are scaled
            // to it: in a range 200 px wide, a row with half its volume is 55 px long.
            const double length = volume / pocVolume * (right - left) * 0.55;
            painter.fillRect(QRectF(QPointF(left, std::min(top, bottom)), QPointF(left + length, std::max(top, bottom))),
                             drawingColor(withAlpha(look.base, row == profile.pocRow ? 192 : 64)));
        }
        painter.setPen(drawingPen(withAlpha(look.base, 102), 1));
        for (const double edge : {profile.valueAreaTop, profile.valueAreaBottom}) {
            const float y = pixelCentre(frame.y(edge));
            painter.drawLine(QPointF(left, y), QPointF(right, y));
        }
        const float pocY = pixelCentre(frame.y(profile.pocPrice));
        painter.setPen(drawingPen(look.line, look.width(1.6f, 1.0f)));
        painter.drawLine(QPointF(left, pocY), QPointF(right, pocY));
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    // The two borders are drawn even without a profile, so an empty or very narrow range can still
    // be seen and changed.
    painter.setPen(drawingPen(withAlpha(look.base, look.selected ? 192 : 96), 1));
    painter.drawLine(QPointF(left, plot.top()), QPointF(left, plot.bottom()));
    painter.drawLine(QPointF(right, plot.top()), QPointF(right, plot.bottom()));
    const double middle = plot.center().y();
    // The handles keep the unclamped x of their times and stand at mid-height, because this kind
    // uses no price.
    const QPointF handle1(x1, middle);
    const QPointF handle2(x2, middle);
    if (inside1) {
        fillDrawingHandle(painter, handle1, look);
        addAnchorHit(frame, handle1, obj, 1);
    }
    if (inside2) {
        fillDrawingHandle(painter, handle2, look);
        addAnchorHit(frame, handle2, obj, 2);
    }
    frame.hits.append(DrawingHitRegion::segment(handle1, handle2, obj.id, 0));
}

void paintZigZagDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj,
                        const DrawingLook& look, std::vector<ZigZagPivot>& pivots)
{
    // The pivots come from the whole series, not just the visible bars, and the drawing's own
    // times and prices are not used.
    zigZagPivots(frame.bars, frame.barCount, zigZagParams(obj.params_json), pivots);
    if (pivots.size() < 2)
        return;
    QPolygonF line;
    line.reserve(qsizetype(pivots.size()));
    for (const ZigZagPivot& pivot : pivots)
        line.append(QPointF(frame.vp.barToX(uint64_t(pivot.bar)), frame.y(pivot.price)));
    painter.setPen(drawingPen(look.line, look.width(2.0f, 1.4f)));
    painter.drawPolyline(line);
    // Each leg gets its own body region under the same id. There are no anchor regions, so no
    // single point can be dragged.
    for (qsizetype i = 1; i < line.size(); ++i)
        frame.hits.append(DrawingHitRegion::segment(line[i - 1], line[i], obj.id, 0));
    drawComputedTag(painter, frame, look, line.last(), QByteArrayLiteral("ZIGZAG"));
}

void paintNoteDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj, const DrawingLook& look)
{
    bool inside = false;
    const QPointF at = frame.anchor(obj.t1_ms, obj.price1, inside);
    // A note has no extent to show partly, so it is left out, region included, when its time or
    // its price is off the view.
    if (!inside || !frame.strictlyInside(obj.price1))
        return;
    const double x = at.x();
    const double y = at.y();
    painter.fillRect(squareAround(at, look.selected ? 2.5f : 1.5f), drawingColor(withAlpha(look.base, look.handleAlpha)));
    const bool callout = obj.id < kCalloutIdBelow;
    SkFont font;
    font.typeface = monoTypeface();
    font.size = callout ? 15.0f : 10.0f;
    int lines = 0;
    float widest = 0;
    // A note of nothing but blanks shows just its dot and gets the small square region below.
    if (!obj.note.trimmed().isEmpty()) {
        const QStringList parts = obj.note.split(QLatin1Char('\n'));
        lines = int(std::min<qsizetype>(parts.size(), kMaxNoteLines));
        // Kept as UTF-8 so that measuring and drawing use the same bytes; the array's size is why
        // the line count is limited first.
        std::array<QByteArray, kMaxNoteLines> texts;
        for (int j = 0; j < lines; ++j) {
            texts[std::size_t(j)] = parts[j].toUtf8();
            widest = std::max(widest, drawingTextWidth(font, texts[std::size_t(j)]));
        }
        if (callout && widest > 0) {
            // The frame fits the callout's line step of 18 px: two lines make it 42 px high.
            const QRectF frameRect(x + 2, y - 11, widest + 12, lines * 18 + 6);
            painter.setPen(drawingPen(withAlpha(look.base, 176), 1));
            painter.setBrush(drawingColor(withAlpha(look.base, 46)));
            painter.drawRoundedRect(frameRect, 2, 2);
            painter.setBrush(Qt::NoBrush);
        }
        for (int j = 0; j < lines; ++j) {
            if (texts[std::size_t(j)].isEmpty())
                continue;
            // An empty line is skipped but still takes its step, because the baseline depends on
            // the line's index.
            const double baseline = callout ? y + 5 + 18.0 * j : y + 3.5 + 12.0 * j;
            drawSkText(&painter, texts[std::size_t(j)].constData(), float(x + 6), float(baseline), font,
                       drawingColor(look.line));
        }
    }
    const QRectF region = lines == 0 ? QRectF(x - 6, y - 6, 12, 12)
                                     : QRectF(x - 6, y - 8, widest + 16, (lines - 1) * 12.0 + 16);
    // Text may run past the plot's edge, so the region is cut to it and no press outside the plot
    // catches the note.
    const QRectF clipped = region.intersected(frame.plot);
    // The whole text is registered as part 1, an anchor, so dragging a selected note moves it at
    // once, without the slop a body has.
    if (!clipped.isEmpty())
        frame.hits.append(DrawingHitRegion::box(clipped, obj.id, 1));
}

void paintVerticalDrawing(QPainter& painter, const DrawingFrame& frame, const LevelObject& obj,
                          const DrawingLook& look)
{
    bool inside = false;
    const float xt = frame.timeToX(obj.t1_ms, inside);
    // The price plays no part here: the line shows whenever its time is in view.
    if (!inside)
        return;
    const QRectF& plot = frame.plot;
    const double x = pixelCentre(xt);
    painter.setPen(styledDrawingPen(look, obj, look.width(1.8f, 1.2f)));
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    const double half = look.handleHalf;
    painter.fillRect(QRectF(x - half, plot.top(), 2 * half, 2 * half),
                     drawingColor(withAlpha(look.base, look.handleAlpha)));
    frame.pill(painter, QPointF(x + 6, plot.top() + 4), obj);
    // The square at the top is anchor 1 and the strip along the line is the body; the two overlap
    // at the top.
    frame.hits.append(DrawingHitRegion::box(QRectF(x - 6, plot.top(), 12, 12), obj.id, 1));
    frame.hits.append(DrawingHitRegion::box(QRectF(x - 4, plot.top(), 8, plot.height()), obj.id, 0));
}

// Asks for all three prices, even for kinds that use one, so a drawing with NaN or infinity in an
// unused price is not painted either.
bool drawingPricesReadable(const LevelObject& obj)
{
    return std::isfinite(obj.price1) && std::isfinite(obj.price2) && std::isfinite(obj.price3);
}

} // namespace

ChartDrawingFrame ChartDrawingFrame::of(const ChartCanvasParts& chart, int widgetWidth)
{
    const ChartViewState& view = chart.timeScale.view();
    const ChartPlotGeometry& plot = chart.plotGeometry;
    ChartDrawingFrame frame;
    frame.low = chart.priceScale.displayLow();
    frame.high = chart.priceScale.displayHigh();
    frame.viewport = makeViewport(view, plot, frame.low, frame.high);
    frame.plot = QRectF(plot.left, plot.top, plot.width, plot.height);
    frame.decimals = decimalsForTick(chart.identity.tickSize);
    frame.series = chartBarsOf(chart.workspaceBuild.workspace().get());
    frame.viewBars = view.barCount;
    frame.firstVisible = chart.frameLayout.firstVisibleBar;
    frame.visibleCount = chart.frameLayout.visibleBarCount;
    // The view's own spacing wins. Otherwise the widget's width less 72 px is shared among the
    // bars: 1072 px and 200 bars give 5 px each. Without bars it is 0, which avoids the division.
    frame.barSpacing = view.barSpacing > 0 ? double(view.barSpacing)
        : view.barCount > 0               ? double(widgetWidth - 72) / double(view.barCount)
                                          : 0.0;
    frame.theme = chart.look.theme;
    return frame;
}

float ChartDrawingFrame::timeToX(int64_t timeMs, bool& inside) const
{
    return ChartBarTimes(series).timeToXClamped(timeMs, viewport, viewBars, firstVisible, visibleCount,
                                                float(plot.left()), inside);
}

void ChartDrawingPainter::applyLineStyle(QPen& pen, const LevelObject& obj, bool highlighted, float defaultWidth)
{
    // A stored width of 2 becomes 2.6 when highlighted. The default width gets no such addition,
    // since the callers already pass a wider one for a selected drawing.
    const double width = obj.line_width > 0 ? obj.line_width + (highlighted ? 0.6 : 0.0) : double(defaultWidth);
    pen.setWidthF(width);
    const QVector<qreal>* dashes = obj.line_style == 1 ? &dashEffect6x4() : obj.line_style == 2 ? &dashEffect1x3() : nullptr;
    if (dashes == nullptr) {
        pen.setStyle(Qt::SolidLine);
        return;
    }
    // Qt counts dashes in pen widths; the patterns are in pixels.
    QVector<qreal> pattern = *dashes;
    // A 6 px dash with a pen 2 px wide becomes 3. The floor keeps a very thin pen from making the
    // lengths huge.
    for (qreal& length : pattern)
        length /= std::max(width, 0.1);
    pen.setDashPattern(pattern);
}

// Drops the card once its drawing is gone from the list. An id of 0 stands for no card, as
// paintCard reads it.
void ChartDrawingPainter::keepListed(const QSet<qint64>& listed)
{
    if (!listed.contains(card_.id))
        card_ = {};
}

bool ChartDrawingPainter::pointCardAtBody(qint64 id)
{
    // Works on the regions of the last paint, so it fails for a drawing that was not painted then,
    // and for kinds such as notes that register anchors alone. With several body regions, as for a
    // zigzag, the first one is taken.
    for (const DrawingHitRegion& region : std::as_const(hits_)) {
        if (region.levelId != id || region.part != 0)
            continue;
        // The middle of a segment, or a point slightly left of the middle in a box: 450 for a band
        // that starts at 0 and is 1000 px wide.
        const QPointF point = region.isSegment
            ? QPointF((double(region.x1) + region.x2) / 2, (double(region.y1) + region.y2) / 2)
            : QPointF(region.rect.left() + 0.45 * region.rect.width(), region.rect.center().y());
        card_ = {id, point};
        return true;
    }
    return false;
}

void ChartDrawingPainter::paint(QPainter& painter, const ChartDrawingFrame& scales, const QList<LevelObject>& levels,
                                const Selected& selected)
{
    // Cleared before the check for an empty frame, so that no region of an earlier frame stays
    // behind when nothing is painted.
    hits_.clear();
    if (scales.empty())
        return;
    // The values are matched to the members by position, so they must keep the order in which
    // DrawingFrame declares them.
    DrawingFrame frame{*this,
                       scales,
                       scales.viewport,
                       scales.plot,
                       scales.low,
                       scales.high,
                       SkFont{},
                       scales.decimals,
                       scales.series ? scales.series->bars : nullptr,
                       scales.series ? int64_t(scales.series->bar_count) : 0,
                       int64_t(scales.firstVisible),
                       scales.visibleCount,
                       hits_};
    frame.labelFont.typeface = monoTypeface();
    frame.labelFont.size = 8.5f;

    painter.save();
    // Several kinds draw lines past the plot, such as the fan and the fork, and rely on this clip
    // to cut them.
    painter.setClipRect(frame.plot);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const LevelObject& obj : levels) {
        // A kind outside the known range or an unreadable price skips that drawing alone, and with
        // it its hit regions.
        if (obj.kind < LevelObject::kPlainLevel || obj.kind > LevelObject::kArrow || !drawingPricesReadable(obj))
            continue;
        DrawingLook look;
        // The callback may be empty, in which case no drawing counts as selected.
        look.selected = selected && selected(obj.id);
        look.muted = obj.muted;
        look.base = levelPaletteColor(obj.color_index, scales.theme.accent);
        // Muted wins over selected for the line's strength, while the handles below still grow and
        // turn opaque with the selection.
        look.line = withAlpha(look.base, obj.muted ? 0x66 : look.selected ? 0xFF : 0xC8);
        look.handleAlpha = look.selected ? 255 : 176;
        look.handleHalf = look.selected ? 4.0f : 3.0f;
        look.tagFill = obj.muted ? kDrawingTagFillMuted : kDrawingTagFill;
        switch (obj.kind) {
        case LevelObject::kPlainLevel:
            paintLevelDrawing(painter, frame, obj, look);
            break;
        case LevelObject::kZone:
            paintZoneDrawing(painter, frame, obj, look);
            break;
        case LevelObject::kTrend:
            paintTrendDrawing(painter, frame, obj, look, false);
            break;
        case LevelObject::kArrow:
            paintTrendDrawing(painter, frame, obj, look, true);
            break;
        case LevelObject::kFib:
            paintFibDrawing(painter, frame, obj, look);
            break;
        case LevelObject::kBox:
            paintBoxDrawing(painter, frame, obj, look);
            break;
        case LevelObject::kAvwap:
            // The computed kinds work in buffers kept by the painter. The next drawing of the same
            // kind overwrites them, so a result must be used up within the call.
            paintAvwapDrawing(painter, frame, obj, look, vwapScratch_);
            break;
        case LevelObject::kFork:
            paintForkDrawing(painter, frame, obj, look);
            break;
        case LevelObject::kChannel:
            paintChannelDrawing(painter, frame, obj, look);
            break;
        case LevelObject::kGann:
            paintGannDrawing(painter, frame, obj, look);
            break;
        case LevelObject::kRiskReward:
            paintRiskRewardDrawing(painter, frame, obj, look);
            break;
        case LevelObject::kVpvr:
            paintVpvrDrawing(painter, frame, obj, look, profileScratch_);
            break;
        case LevelObject::kZigZag:
            paintZigZagDrawing(painter, frame, obj, look, zigZagScratch_);
            break;
        case LevelObject::kNote:
            paintNoteDrawing(painter, frame, obj, look);
            break;
        case LevelObject::kVertical:
            paintVerticalDrawing(painter, frame, obj, look);
            break;
        default:
            break;
        }
        // Some kinds switch smoothing off for their fills; setting it here keeps that from
        // reaching the next drawing.
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    painter.restore();
}

void ChartDrawingPainter::paintCard(QPainter& painter, const ChartDrawingFrame& frame,
                                    const QList<LevelObject>& levels) const
{
    // The card's point was fixed when it was set, so the card does not follow its drawing. A
    // drawing without a summary is shown with an empty one.
    if (card_.id == 0)
        return;
    for (const LevelObject& obj : levels) {
        if (obj.id == card_.id) {
            paintLevelCard(painter, summaries_.value(obj.id), card_.point, obj, frame.plot, frame.decimals,
                           frame.theme);
            return;
        }
    }
}

// Picks one of three texts in order: muted, untouched so far, or the counts of held and broken
// touches. The text starts 4 px inside an outline that is 8 px wider than it, so both sides get
// the same margin.
void ChartDrawingPainter::paintPill(QPainter& painter, const QPointF& topLeft, const LevelObject& level,
                                    const ChartTheme& theme) const
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 7.5f;
    const uint32_t base = levelPaletteColor(level.color_index, theme.accent);
    const double x = topLeft.x();
    const double y = topLeft.y();
    const auto outline = [&](float textWidth, int alpha) {
        painter.setPen(drawingPen(withAlpha(base, alpha), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(x, y, textWidth + 8, 12));
    };
    if (level.muted) {
        const QByteArray text = translate(QStringLiteral("MUTE")).toUtf8();
        outline(drawingTextWidth(font, text), 0x55);
        drawSkText(&painter, text.constData(), float(x + 4), float(y + 9), font, drawingColor(withAlpha(base, 0x88)));
        return;
    }
    const auto summary = summaries_.constFind(level.id);
    // A drawing without a summary and one without touches read the same, as new; past this test
    // the summary can be read.
    if (summary == summaries_.cend() || summary->touchCount <= 0) {
        const QByteArray text = translate(QStringLiteral("\u2022 new")).toUtf8();
        outline(drawingTextWidth(font, text), 0x66);
        drawSkText(&painter, text.constData(), float(x + 4), float(y + 9), font,
                   drawingColor(withAlpha(theme.accent, 0x88)));
        return;
    }
    // Three held and one broken read as "3√ 1×". The two counts are separate texts because their
    // colours differ; the space after the first keeps them apart.
    const QByteArray held = QStringLiteral("%1\u221A ").arg(summary->respectedCount).toUtf8();
    const QByteArray broke = QStringLiteral("%1\u00D7").arg(summary->brokenCount).toUtf8();
    const float heldWidth = drawingTextWidth(font, held);
    // The outline is measured on the joined text, while the second count starts after the first
    // one's width.
    outline(drawingTextWidth(font, held + broke), 0x99);
    drawSkText(&painter, held.constData(), float(x + 4), float(y + 9), font, drawingColor(theme.accent));
    drawSkText(&painter, broke.constData(), float(x + 4 + heldWidth), float(y + 9), font,
               drawingColor(withAlpha(theme.fgMuted, 0xC8)));
}

} // namespace veltrane
