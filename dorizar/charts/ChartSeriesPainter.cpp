// Candles and OHLC bars, and the close-based line, area and baseline charts with the area
// fill behind candles.
#include "charts/ChartSeriesPainter.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartLiveBar.h"
#include "charts/ChartPaint.h"
#include "charts/ChartWorkspaceBuild.h"
#include "ui/ChartTheme.h"

#include <QPainter>
#include <QPen>
#include <QVarLengthArray>
#include <QVector>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace veltrane {

namespace {

// Type 1 has no constant here: paintLineSeries() draws whatever is neither baseline nor area as a
// bare line.
constexpr int kChartTypeCandles = 0;
constexpr int kChartTypeArea = 2;
constexpr int kChartTypeBaseline = 3;
constexpr int kStyleHeikinAshi = 0;
constexpr int kStyleHaColours = 2;
constexpr int kStyleClimaxBodies = 3;
constexpr int kMaxClimaxTier = 6;
constexpr float kOhlcBelowWidth = 3.0f;
constexpr float kOutlineFromWidth = 5.0f;
constexpr float kWideWickFromWidth = 6.0f;
constexpr int kGlowAlpha = 0x40;
constexpr int kBaselineFillAlpha = 0x33;
constexpr int kBaselineRefAlpha = 0x90;
constexpr int kAreaGradientAlpha = 0x66;
constexpr int kAreaFlatAlpha = 0x40;
constexpr int kAreaFillAlpha = 0x44;
constexpr qreal kLineWidth = 2.0;
constexpr qreal kBaselineSegmentWidth = 1.9;

// One bar as a candle style draws it.
struct StyledBar {
    double open = 0, high = 0, low = 0, close = 0;
    bool up = true;
    int tier = 0;
};

// Heikin-Ashi prices for styles 0 and 3, plain ones (Heikin-Ashi where a plain one is
// missing) for 1 and 2; style 2 still colours by the Heikin-Ashi direction.
StyledBar pickStyle(const std::array<double, 4>& ha, const std::array<double, 4>& plain, int style, int tier)
{
    // An unchanged bar, with close equal to open, counts as up; the plain comparison below does
    // the same.
    const bool haUp = ha[3] >= ha[0];
    StyledBar bar{ha[0], ha[1], ha[2], ha[3], haUp, tier};
    if (style == kStyleHeikinAshi || style == kStyleClimaxBodies)
        return bar;
    // The fallback works price by price: plain values of 0, 12, 9 and 11 with a Heikin-Ashi open
    // of 10 give a bar of 10, 12, 9 and 11.
    const auto plainOr = [&](int i) { return plain[size_t(i)] > 0 ? plain[size_t(i)] : ha[size_t(i)]; };
    bar.open = plainOr(0);
    bar.high = plainOr(1);
    bar.low = plainOr(2);
    bar.close = plainOr(3);
    bar.up = style == kStyleHaColours ? haUp : bar.close >= bar.open;
    return bar;
}

StyledBar styledBar(const double* values, int style)
{
    using namespace chart_slot;
    // The flag is clamped while still a double, because converting a double too large for int is
    // undefined.
    return pickStyle({values[kOpen], values[kHigh], values[kLow], values[kClose]},
                     {values[kSecondaryOpen], values[kSecondaryHigh], values[kSecondaryLow], values[kSecondaryClose]},
                     style, int(std::clamp(values[kFlag], 0.0, 255.0)));
}

StyledBar styledLiveBar(const ChartLiveBar& live, int style)
{
    return pickStyle({live.open, live.high, live.low, live.close},
                     {live.secondaryOpen, live.secondaryHigh, live.secondaryLow, live.secondaryClose}, style,
                     live.flag);
}

int64_t loadedBarsOf(const ChartSeriesPainter::Inputs& in)
{
    return in.bars != nullptr ? int64_t(in.bars->bar_count) : 0;
}

// The bar as its slots; all zero outside the loaded bars.
std::array<double, kChartBarSlots> barOf(const ChartSeriesPainter::Inputs& in, int64_t index)
{
    if (index < 0 || index >= loadedBarsOf(in))
        return {};
    return chartBarSlots(in.bars->bars[index]);
}

QColor colour(uint32_t argb) { return QColor::fromRgba(argb); }

// Whole-pixel fills in painting order, consecutive ones of one colour sent as one call: a
// recorded picture otherwise stores a pen, a brush and a rectangle for every fill.
class FillRun {
public:
    // `disjoint`: no two fills overlap, so order does not matter and fills are gathered
    // by colour until the end.
    explicit FillRun(QPainter& canvas, bool disjoint = false) : canvas_(canvas), disjoint_(disjoint)
    {
        // The state is saved here and restored in the destructor, after the last flush. No pen is
        // set because drawRects() would otherwise stroke an outline around each fill and widen it.
        canvas_.save();
        canvas_.setPen(Qt::NoPen);
    }
    ~FillRun()
    {
        flush();
        canvas_.restore();
    }
    FillRun(const FillRun&) = delete;
    FillRun& operator=(const FillRun&) = delete;

    bool disjoint() const { return disjoint_; }

    void fill(const QRect& rect, uint32_t argb)
    {
        // Callers rely on this: a candle without an upper or lower wick passes a rectangle of zero
        // or negative height, which simply disappears here.
        if (rect.isEmpty())
            return;
        if (disjoint_) {
            // A linear search is enough, since a disjoint run of candles uses at most four
            // colours: the two bodies and the two borders.
            for (auto& [colour, rects] : byColour_) {
                if (colour == argb) {
                    rects.append(rect);
                    return;
                }
            }
            byColour_.push_back({argb, {rect}});
            return;
        }
        // Only neighbours of one colour are merged, which keeps the painting order: fills coloured
        // A, A, B, A become three calls.
        if (!rects_.isEmpty() && argb != argb_)
            flush();
        argb_ = argb;
        rects_.append(rect);
    }
    // The painter with every pending fill already drawn.
    QPainter& painter()
    {
        // Anything drawn straight on the canvas must get it through here, or the fills queued
        // earlier would land on top of it.
        flush();
        return canvas_;
    }

private:
    void flush()
    {
        for (const auto& [colour, rects] : byColour_) {
            canvas_.setBrush(QColor::fromRgba(colour));
            canvas_.drawRects(rects.constData(), int(rects.size()));
        }
        byColour_.clear();
        if (rects_.isEmpty())
            return;
        canvas_.setBrush(QColor::fromRgba(argb_));
        canvas_.drawRects(rects_.constData(), int(rects_.size()));
        rects_.clear();
    }

    QPainter& canvas_;
    bool disjoint_ = false;
    QVarLengthArray<QRect, 64> rects_;
    uint32_t argb_ = 0;
    std::vector<std::pair<uint32_t, QVector<QRect>>> byColour_;
};

bool opaque(uint32_t argb) { return (argb >> 24) == 0xFF; }

// A stroke of `thickness` whole pixels lying inside `outer`, as four fills so the
// pixels are exact on both backends.
void fillRing(FillRun& run, const QRect& outer, int thickness, uint32_t argb)
{
    // The thickness is cut to the rectangle, so a small body gets a solid block. An outline 6 wide
    // and 3 high with thickness 2 draws rows 0 to 1 and 1 to 2, then stops because no height is
    // left for the sides. Such overlapping rows share one colour.
    const int t = std::min({thickness, outer.width(), outer.height()});
    if (t <= 0)
        return;
    run.fill(QRect(outer.left(), outer.top(), outer.width(), t), argb);
    // QRect::bottom() is the last row inside the rectangle, not the one after it, hence the + 1;
    // right() below works the same way.
    run.fill(QRect(outer.left(), outer.bottom() - t + 1, outer.width(), t), argb);
    const int innerHeight = outer.height() - 2 * t;
    if (innerHeight <= 0)
        return;
    run.fill(QRect(outer.left(), outer.top() + t, t, innerHeight), argb);
    run.fill(QRect(outer.right() - t + 1, outer.top() + t, t, innerHeight), argb);
}

// The whole first visible bar: pictures are recorded with the fraction at 0 and shifted
// by the caller, so the fraction must not be applied a second time here.
int64_t firstSlot(const ChartViewport& viewport) { return int64_t(std::floor(viewport.firstBar)); }

float slotCentreX(const ChartViewport& viewport, int64_t index)
{
    // With firstBar 10.4, a bar width of 8 and left 0, bar 12 is centred at (12 - 10 + 0.5) * 8 =
    // 20; the 0.4 is left to the caller's shift.
    return float((double(index - firstSlot(viewport)) + 0.5) * viewport.barWidth + viewport.left);
}

// The top-most point on screen; the points are not empty.
float highestY(const QPolygonF& points)
{
    const auto byY = [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); };
    return float(std::min_element(points.begin(), points.end(), byY)->y());
}

void fillClippedAntialiased(QPainter& canvas, const QPainterPath& path, const QRectF& clip, const QBrush& brush)
{
    // The path itself is cut to the rectangle, so the painter's own clip is not touched, and
    // restore() undoes the antialiasing hint for the whole-pixel drawing that may follow.
    QPainterPath clipPath;
    clipPath.addRect(clip);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.fillPath(path.intersected(clipPath), brush);
    canvas.restore();
}

// One candle or OHLC bar of `width` pixels in whole-pixel fills.
void paintCandleInto(FillRun& run, const ChartTheme& theme, int candleStyle, const ChartViewport& viewport,
                     int64_t barIndex, const StyledBar& bar, float width)
{
    // This tier is the number of pixels taken off the body to leave a gap between candles,
    // unrelated to the climax tier in `k`. A width of 8 gives a body of 6 and a wick of 2; a width
    // of 3 gives 2 and 1.
    const int tier = width < kOhlcBelowWidth ? 0 : width <= 5.0f ? 1 : width <= 11.0f ? 2 : 3;
    const int bodyWidth = std::max(1, int(std::floor(width)) - tier);
    const int wickWidth = width >= kWideWickFromWidth ? 2 : 1;
    // The stored tier can be as high as 255, so it is limited before it indexes the theme's
    // colours. Entry 0 is read but not used, since each use below asks for k above 0.
    const int k = std::clamp(bar.tier, 0, kMaxClimaxTier);
    const uint32_t climax = theme.climax[size_t(k)];
    const bool neutralStyle = candleStyle == kStyleClimaxBodies;

    const bool up = bar.up;
    uint32_t body = up ? theme.up : theme.down;
    uint32_t wick = up ? theme.upBorder : theme.downBorder;
    uint32_t outline = wick;
    // With climax bodies the mark colours the whole candle. In the other styles the body keeps its
    // direction colour and the mark goes to the outline, and for tiers 2, 3, 5 and 6 to the wick
    // too; tiers 1 and 4 leave the wick alone.
    if (neutralStyle) {
        body = k > 0 ? climax : up ? theme.haNeutralUpFill : theme.haNeutralDownFill;
        wick = k > 0 ? climax : up ? theme.haNeutralUpWick : theme.haNeutralDownWick;
    } else if (k > 0) {
        outline = climax;
        if (k == 2 || k == 3 || k == 5 || k == 6)
            wick = climax;
    }

    const int x = int(std::lround((double(barIndex - firstSlot(viewport)) + 0.5) * viewport.barWidth +
                                  viewport.left));
    const auto yOf = [&](double price) { return int(std::lround(viewport.priceToY(price))); };
    const int yHigh = yOf(bar.high);
    const int yLow = yOf(bar.low);
    // On an inverted axis the high lies below the low on screen, so the ends are ordered by pixel
    // and not by price.
    const int top = std::min(yHigh, yLow);
    const int bottom = std::max(yHigh, yLow);
    const int yOpen = yOf(bar.open);
    const int yClose = yOf(bar.close);

    // Too narrow for a body: a one-pixel stem with the open ticked to the left and the close to
    // the right. It spans x - 2 to x + 2, five pixels, so neighbours can overlap. When high and
    // low share a pixel the stem is empty and just the ticks remain.
    if (width < kOhlcBelowWidth) {
        const uint32_t c = k > 0 ? climax : body;
        run.fill(QRect(x, top, 1, bottom - top), c);
        run.fill(QRect(x - 2, yOpen, 2, 1), c);
        run.fill(QRect(x + 1, yClose, 2, 1), c);
        return;
    }

    const int wickLeft = x - wickWidth / 2;
    const int bodyLeft = x - bodyWidth / 2;
    const int bodyTop = std::min(yOpen, yClose);
    // At least one pixel high, so a bar that closes where it opened still shows a line.
    const int bodyBottom = std::max(bodyTop + 1, std::max(yOpen, yClose));
    const QRect bodyRect(bodyLeft, bodyTop, bodyWidth, bodyBottom - bodyTop);
    if (run.disjoint()) {
        // The same pixels without overlaps: the wick above and below the (opaque) body,
        // and the outline around the body's inside.
        run.fill(QRect(wickLeft, top, wickWidth, std::min(bottom, bodyTop) - top), wick);
        // With the candle from 10 to 35 and its body from 20 to 30, the upper wick covers 10 to 20
        // and the lower 30 to 35. The max() keeps the lower wick from starting above the candle's
        // own top.
        const int below = std::max(top, bodyBottom);
        run.fill(QRect(wickLeft, below, wickWidth, bottom - below), wick);
        if (width >= kOutlineFromWidth) {
            run.fill(bodyRect.adjusted(1, 1, -1, -1), body);
            fillRing(run, bodyRect, 1, outline);
        } else {
            run.fill(bodyRect, body);
        }
        return;
    }
    // The order matters from here on: the body covers the middle of the wick, then the glow and
    // the ring go over both.
    run.fill(QRect(wickLeft, top, wickWidth, bottom - top), wick);
    run.fill(bodyRect, body);
    if (neutralStyle)
        return;

    // Only tiers 3 and 6 glow. The translucent stroke is drawn before the ring, so the ring's
    // colour stays solid where the two meet.
    if (k == 3 || k == 6) {
        QPen glow(colour(withAlpha(climax, kGlowAlpha)), 3.0);
        glow.setJoinStyle(Qt::MiterJoin);
        QPainter& canvas = run.painter();
        canvas.save();
        canvas.setPen(glow);
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRectF(bodyRect).adjusted(-2, -2, 2, 2));
        canvas.restore();
    }
    // Growing the rectangle by one pixel and stroking two puts one pixel of the ring outside the
    // body and one inside. The plain outline is left for candles without a mark.
    if (k > 0)
        fillRing(run, bodyRect.adjusted(-1, -1, 1, 1), 2, climax);
    else if (width >= kOutlineFromWidth)
        fillRing(run, bodyRect, 1, outline);
}

} // namespace

ChartSeriesPainter::Inputs ChartSeriesPainter::Inputs::of(const ChartTheme& theme, const ChartPlotGeometry& plot,
                                                          const ChartWorkspaceBuild& build, int64_t visibleBars,
                                                          const ChartLiveBar& liveBar, double liveClose)
{
    // The address of the live bar is kept, not a copy, so the inputs must not outlive the bar they
    // were made from.
    return {theme, plot, build.result(), visibleBars, &liveBar, liveClose};
}

bool ChartSeriesPainter::setChartType(int type)
{
    // A value out of range and one already set both return false and change nothing, so true means
    // the drawing is out of date.
    if (type < kChartTypeCandles || type > kLastChartType || type == chartType_)
        return false;
    chartType_ = type;
    return true;
}

bool ChartSeriesPainter::setCandleStyle(int style)
{
    if (style < 0 || style > kLastCandleStyle || style == candleStyle_)
        return false;
    candleStyle_ = style;
    return true;
}

bool ChartSeriesPainter::setAreaFill(bool on)
{
    if (on == areaFill_)
        return false;
    areaFill_ = on;
    return true;
}

void ChartSeriesPainter::paintCandle(QPainter& canvas, const ChartTheme& theme, const ChartViewport& viewport,
                                     int64_t barIndex, double open, double high, double low, double close, bool up,
                                     int climaxTier, float width) const
{
    // A single candle may carry a ring or a glow, so the run keeps its painting order. The fills
    // reach the canvas when `run` is destroyed at the end of the call.
    FillRun run(canvas);
    paintCandleInto(run, theme, candleStyle_, viewport, barIndex, {open, high, low, close, up, climaxTier}, width);
}

void ChartSeriesPainter::paintCandleRange(QPainter& canvas, const Inputs& in, const ChartViewport& viewport,
                                          int64_t first, int64_t count) const
{
    // The last loaded bar is left out, for paintLiveCandle() to draw. With 100 bars, first 90 and
    // count 20, end is 99 and bars 90 to 98 are painted.
    const int64_t end = std::min(loadedBarsOf(in) - 1, first + count);
    if (first < 0 || count <= 0 || end <= first)
        return;
    // Bars per pixel column; a group of one is the bar itself.
    const int64_t group = std::max<int64_t>(1, int64_t(double(count) / std::max(double(in.plot.width), 1.0)));
    // 5000 bars on a plot 1000 pixels wide make groups of 5, each drawn as one candle five bar
    // widths wide. Groups are counted from `first`, so another start can put a bar in a different
    // group.
    const float groupWidth = float(group) * viewport.barWidth;
    FillRun run(canvas, candlesDisjoint(in, first, end, group, groupWidth));
    for (int64_t i = first; i < end; i += group) {
        const int64_t groupEnd = std::min(end, i + group);
        // The slot array is a temporary that lives until the end of this statement; styledBar()
        // copies the prices out of it, so nothing points into it afterwards.
        StyledBar merged = styledBar(barOf(in, i).data(), candleStyle_);
        bool lastHaUp = merged.up;
        for (int64_t j = i + 1; j < groupEnd; ++j) {
            const StyledBar bar = styledBar(barOf(in, j).data(), candleStyle_);
            // A group keeps its first bar's open, takes the extremes of high and low, and ends
            // with the close and climax tier of its last bar. A mark on an earlier bar of the
            // group is therefore not drawn.
            merged.high = std::max(merged.high, bar.high);
            merged.low = std::min(merged.low, bar.low);
            merged.close = bar.close;
            merged.tier = bar.tier;
            lastHaUp = bar.up;
        }
        // The direction comes from the merged open and close, which for a single bar gives the
        // same answer as before. Style 2 cannot do this, as its prices are plain while its colour
        // is Heikin-Ashi, so it takes the last bar's direction.
        merged.up = candleStyle_ == kStyleHaColours ? lastHaUp : merged.close >= merged.open;
        paintCandleInto(run, in.theme, candleStyle_, viewport, i, merged, groupWidth);
    }
}

// Candles of three pixels and more keep to their own columns; unless a climax mark
// (ring and glow reach the neighbours) or a translucent body is drawn, none overlap.
bool ChartSeriesPainter::candlesDisjoint(const Inputs& in, int64_t first, int64_t end, int64_t group,
                                         float width) const
{
    // Narrower candles are drawn with ticks five pixels across, which reach into the next column.
    if (width < kOhlcBelowWidth || candleStyle_ == kStyleClimaxBodies)
        return false;
    for (const uint32_t argb : {in.theme.up, in.theme.down, in.theme.upBorder, in.theme.downBorder}) {
        if (!opaque(argb))
            return false;
    }
    // A group is drawn with the tier of its last bar.
    for (int64_t i = first; i < end; i += group) {
        // The threshold matches the truncation to int in styledBar(): a flag of 0.9 becomes tier 0
        // and draws no mark. The min() finds the last bar of a final group that is cut short.
        if (barOf(in, std::min(end, i + group) - 1)[chart_slot::kFlag] >= 1.0)
            return false;
    }
    return true;
}

void ChartSeriesPainter::paintLiveCandle(QPainter& canvas, const Inputs& in, const ChartViewport& viewport) const
{
    const int64_t n = loadedBarsOf(in);
    if (in.liveBar == nullptr || !in.liveBar->valid || chartType_ != kChartTypeCandles || n == 0)
        return;
    const int64_t first = firstSlot(viewport);
    const int64_t last = n - 1;
    // The forming bar takes the slot of the last loaded one, so it is drawn only while that slot
    // is in view. With firstBar at 10 and 20 visible bars, the last index must lie between 10 and
    // 29.
    if (last < first || last >= first + in.visibleBars)
        return;
    const StyledBar bar = styledLiveBar(*in.liveBar, candleStyle_);
    paintCandle(canvas, in.theme, viewport, last, bar.open, bar.high, bar.low, bar.close, bar.up, bar.tier,
                viewport.barWidth);
}

ChartSeriesPainter::ChipChoice ChartSeriesPainter::chipChoice(int chip) const
{
    // Choosing candles while they are already shown steps to the next candle style and wraps to 0
    // after the last. The -1 stands for no change; both setters refuse it.
    if (chip == 0 && chartType_ == 0)
        return {-1, (candleStyle_ + 1) % (kLastCandleStyle + 1)};
    if (chip != chartType_)
        return {chip, -1};
    return {};
}

QPainterPath ChartSeriesPainter::closedFillPath(const QPolygonF& points, float baseY)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    // The outline rises from baseY under the first point, follows the points and drops back to
    // baseY under the last, so the closing edge runs flat along the base.
    path.moveTo(points.front().x(), baseY);
    for (const QPointF& point : points)
        path.lineTo(point);
    path.lineTo(points.back().x(), baseY);
    path.closeSubpath();
    return path;
}

QPolygonF ChartSeriesPainter::closePoints(const Inputs& in, const ChartViewport& viewport, bool live) const
{
    QPolygonF points;
    const int64_t n = loadedBarsOf(in);
    const int64_t first = firstSlot(viewport);
    const int64_t end = std::min(n, first + in.visibleBars);
    if (end <= first)
        return points;
    points.reserve(end - first);
    for (int64_t i = first; i < end; ++i) {
        double close = styledBar(barOf(in, i).data(), candleStyle_).close;
        // Only the last loaded bar can take the live close, and only if it is in view; a live
        // close of 0 or less leaves the loaded value.
        if (live && i == n - 1 && in.liveClose > 0)
            close = in.liveClose;
        points.append(QPointF(slotCentreX(viewport, i), viewport.priceToY(close)));
    }
    return points;
}

void ChartSeriesPainter::paintLineSeries(QPainter& canvas, const Inputs& in, const ChartViewport& viewport) const
{
    const QPolygonF points = closePoints(in, viewport, true);
    if (points.size() < 2)
        return;
    const float bottom = in.plot.top + in.plot.height;
    const QRectF plotRect(in.plot.left, in.plot.top, in.plot.width, in.plot.height);
    const bool inverted = viewport.inverted;
    // Up on screen is up in price unless the axis is inverted.
    const auto atOrAbove = [inverted](double y, double referenceY) {
        return inverted ? y >= referenceY : y <= referenceY;
    };
    // The trend compares the ends of the visible stretch, so scrolling can change the colour of
    // the line and its area.
    const uint32_t trend = atOrAbove(points.back().y(), points.front().y()) ? in.theme.up : in.theme.down;

    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(Qt::NoBrush);
    if (chartType_ == kChartTypeBaseline) {
        const int64_t n = loadedBarsOf(in);
        // The reference is the close of the bar before the last loaded one, whether or not it is
        // in view: bar 48 of 50. A single bar serves as its own reference.
        const double reference = styledBar(barOf(in, n >= 2 ? n - 2 : 0).data(), candleStyle_).close;
        const float exactRefY = viewport.priceToY(reference);
        // The half pixel centres the one-pixel line on a pixel row: 120.3 becomes 120.5. The exact
        // position is kept for colouring the segments.
        const float refY = std::round(exactRefY) + 0.5f;
        // One shape from the line down to the plot's bottom serves both colours. It is cut at the
        // reference, so the lower colour also fills the area beneath those parts of the line that
        // run above the reference.
        const QPainterPath fill = closedFillPath(points, bottom);
        const uint32_t aboveColour = inverted ? in.theme.down : in.theme.up;
        const uint32_t belowColour = inverted ? in.theme.up : in.theme.down;
        // A reference beyond the plot leaves one side empty.
        const float split = std::clamp(refY, in.plot.top, bottom);
        const QRectF above(plotRect.left(), plotRect.top(), plotRect.width(), split - plotRect.top());
        const QRectF below(plotRect.left(), split, plotRect.width(), bottom - split);
        fillClippedAntialiased(canvas, fill, above, colour(withAlpha(aboveColour, kBaselineFillAlpha)));
        fillClippedAntialiased(canvas, fill, below, colour(withAlpha(belowColour, kBaselineFillAlpha)));
        QPen refPen(colour(withAlpha(in.theme.fgDimmed, kBaselineRefAlpha)), 1.0);
        // Cosmetic keeps the line one pixel wide whatever scale the painter has.
        refPen.setCosmetic(true);
        canvas.setPen(refPen);
        canvas.drawLine(QPointF(plotRect.left(), refY), QPointF(plotRect.right(), refY));
        QPen segmentPen(QColor(), kBaselineSegmentWidth);
        segmentPen.setCapStyle(Qt::FlatCap);
        for (qsizetype i = 1; i < points.size(); ++i) {
            // A segment that crosses the reference is not split but takes the colour of its
            // midpoint: on a normal axis, from y 90 to 130 with the reference at 100, the middle
            // is 110 and the segment is drawn as down.
            const double midY = (points[i - 1].y() + points[i].y()) / 2;
            segmentPen.setColor(colour(atOrAbove(midY, exactRefY) ? in.theme.up : in.theme.down));
            canvas.setPen(segmentPen);
            canvas.drawLine(points[i - 1], points[i]);
        }
        canvas.restore();
        return;
    }
    if (chartType_ == kChartTypeArea) {
        // The gradient starts at the highest visible point, but not above the plot, so a line that
        // runs off the top does not use up the strong end of the colour out of sight. Without a
        // gradient a flat colour is used.
        const auto gradient = makeVerticalGradient(float(points.front().x()), std::max(highestY(points), in.plot.top),
                                                   bottom, withAlpha(trend, kAreaGradientAlpha));
        const QBrush brush = gradient ? QBrush(*gradient) : QBrush(colour(withAlpha(trend, kAreaFlatAlpha)));
        fillClippedAntialiased(canvas, closedFillPath(points, bottom), plotRect, brush);
    }
    // Drawn after the area so that the line lies on top of its fill.
    QPen linePen(colour(trend), kLineWidth);
    linePen.setJoinStyle(Qt::RoundJoin);
    canvas.setPen(linePen);
    canvas.drawPolyline(points);
    canvas.restore();
}

void ChartSeriesPainter::paintAreaFill(QPainter& canvas, const Inputs& in, const ChartViewport& viewport) const
{
    QPolygonF points = closePoints(in, viewport, false);
    const int64_t n = loadedBarsOf(in);
    const int64_t first = firstSlot(viewport);
    // The forming bar is never part of the fill.
    const int64_t end = std::min(n - 1, first + in.visibleBars);
    if (end <= first)
        return;
    // closePoints() includes the last loaded bar when it is in view, so the list is cut here. With
    // 50 bars, first 30 and 40 visible, it returns 20 points and 19 are kept, ending at bar 48.
    points.resize(std::min<qsizetype>(points.size(), end - first));
    if (points.isEmpty())
        return;
    // Taken from prices rather than from the points' y, so the tone needs no special case for an
    // inverted axis.
    const double firstClose = styledBar(barOf(in, first).data(), candleStyle_).close;
    const double lastClose = styledBar(barOf(in, end - 1).data(), candleStyle_).close;
    const uint32_t tone = lastClose >= firstClose ? in.theme.up : in.theme.down;
    const float bottom = in.plot.top + in.plot.height;
    const auto gradient = makeVerticalGradient(float(points.front().x()), std::max(highestY(points), in.plot.top),
                                               bottom, withAlpha(tone, kAreaFillAlpha));
    // Unlike the area chart there is no flat fallback: without a gradient nothing is painted
    // behind the candles.
    if (!gradient)
        return;
    fillClippedAntialiased(canvas, closedFillPath(points, bottom),
                           QRectF(in.plot.left, in.plot.top, in.plot.width, in.plot.height), QBrush(*gradient));
}

} // namespace veltrane
