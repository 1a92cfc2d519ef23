// Overlays measured from the chart's own closes: the volatility and forecast cones over
// the newest bars, and the sigma bands and the risk-reward planner projected from the
// current price by the spread of the closes in view.
#include "charts/ChartRangeOverlays.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartFrameLayout.h"
#include "charts/ChartPaint.h"
#include "charts/ChartWorkspaceBuild.h"
#include "charts/OptionStructure.h"
#include "studies/ChartStudyList.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace veltrane {

// The returned inputs hold the build by reference inside the close reader and the theme by
// pointer, so both must outlive them. Closes are read on demand rather than copied.
ChartRangeInputs ChartRangeInputs::of(const ChartWorkspaceBuild& build, const ChartFrameLayout& frame,
                                      const ChartPlotGeometry& plot, double lastPrice, const ChartTheme& theme)
{
    return {[&build](int64_t index) { return tradedCloseOf(build.barAt(index)); },
            build.loadedBars(),
            frame.firstVisibleBar,
            frame.visibleBarCount,
            build.generation(),
            plot,
            lastPrice,
            &theme};
}

namespace {

// A window of w bars yields at most w - 1 returns, so 4 bars give exactly the 3 returns required
// below. At that size a single unusable close leaves no cone.
constexpr int64_t kVolConeMinWindow = 4;
constexpr size_t kVolConeMinReturns = 3;
constexpr int64_t kForecastConeMinWindow = 6;
constexpr size_t kForecastConeMinReturns = 5;
constexpr double kEwmaWeight = 0.06;
constexpr double kGarchAlpha = 0.08;
constexpr double kGarchBeta = 0.9;
// Equals kGarchAlpha + kGarchBeta (0.08 + 0.9), the share of the gap to the long-run variance that
// survives one step. Change it together with either of them, or the projection no longer matches
// the recursion.
constexpr double kGarchDecay = 0.98;
constexpr float kRangeLabelFontSize = 8.5f;
constexpr float kRangeLabelRightInset = 4.0f;

SkFont rangeOverlayFont()
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kRangeLabelFontSize;
    return font;
}

// Text whose right end sits 4 px left of `right`.
void rangeDrawRightAligned(QPainter& canvas, const QString& text, float right, float baseline, uint32_t argb)
{
    const SkFont font = rangeOverlayFont();
    const QByteArray utf8 = text.toUtf8();
    const float width = measureSkText(font, utf8.constData(), size_t(utf8.size()));
    drawSkText(&canvas, utf8.constData(), right - kRangeLabelRightInset - width, baseline, font,
               QColor::fromRgba(argb));
}

// The lower bound wins when the bounds cross, as they do for a plot too short to hold a label;
// std::clamp would be undefined there.
float rangeClamp(float value, float low, float high)
{
    return std::max(low, std::min(value, high));
}

// Both ends are excluded, so a level exactly on the plot's edge does not count as inside, and
// neither does a NaN price.
bool rangeInside(double price, double low, double high)
{
    return price > low && price < high;
}

// Sorting the two edge prices keeps low <= high whichever way the axis runs.
void rangeVisible(const ChartViewport& viewport, double& low, double& high)
{
    const double a = viewport.yToPrice(viewport.top);
    const double b = viewport.yToPrice(viewport.top + viewport.height);
    low = std::min(a, b);
    high = std::max(a, b);
}

} // namespace

// -- volatility and forecast cones --

const ChartVolConeModel& ChartRangeOverlays::volCone(const ChartRangeInputs& in)
{
    // The window is the newest w loaded bars, with only its length taken from the view: 500 loaded
    // and 120 visible give start 380, even when the view is scrolled back. The result refers to a
    // member that the next recomputation overwrites.
    const int64_t n = in.loadedBars;
    const int64_t w = std::min(n, in.visibleBars);
    if (n <= 0 || w < kVolConeMinWindow) {
        volCone_ = ChartVolConeModel{};
        // No eligible window has length -1, so the next call with enough bars recomputes instead
        // of matching the cache.
        volConeLength_ = -1;
        return volCone_;
    }
    if (volConeGeneration_ == in.generation && volConeLength_ == w)
        return volCone_;
    // The model is cleared and the key stored before any early return, so a window that yields no
    // cone is remembered as well and is not rescanned until the generation or the length changes.
    volCone_ = ChartVolConeModel{};
    volConeGeneration_ = in.generation;
    volConeLength_ = w;
    const int64_t start = n - w;
    double sum = 0;
    double squares = 0;
    size_t count = 0;
    for (int64_t i = start + 1; i < n; ++i) {
        const double before = in.close(i - 1);
        const double close = in.close(i);
        // Written as a negated comparison so that NaN is rejected along with zero and negatives,
        // none of which has a usable logarithm. One bad close inside the window costs two returns,
        // the one into it and the one out of it.
        if (!(before > 0) || !(close > 0))
            continue;
        const double r = std::log(close / before);
        sum += r;
        squares += r * r;
        ++count;
    }
    if (count < kVolConeMinReturns)
        return volCone_;
    const double mean = sum / double(count);
    // Rounding can push the difference slightly below zero when the returns are nearly equal; the
    // floor keeps the square root from giving NaN.
    const double sigma = std::sqrt(std::max(squares / double(count) - mean * mean, 0.0));
    const double anchor = in.close(start);
    // Identical returns give no spread to draw, so the model stays invalid. The anchor is the
    // window's first close, which makes the cone open over the same bars it was measured from.
    if (sigma > 0 && anchor > 0)
        volCone_ = ChartVolConeModel{.valid = true, .start = start, .length = w, .sigma = sigma, .anchor = anchor};
    return volCone_;
}

const ChartForecastConeModel& ChartRangeOverlays::forecastCone(const ChartRangeInputs& in, int model)
{
    // Model 1 selects the exponentially weighted variance; every other value falls back to the
    // mean-reverting one.
    const int kind = model == 1 ? 1 : 0;
    const int64_t n = in.loadedBars;
    const int64_t w = std::min(n, in.visibleBars);
    if (n <= 0 || w < kForecastConeMinWindow) {
        // Only the flag is cleared, which lets cum keep its storage. The other fields may still
        // describe an earlier window, so callers must test valid before reading them.
        forecastCone_.valid = false;
        forecastConeLength_ = -1;
        return forecastCone_;
    }
    // There is one cache slot and the kind is part of its key. Two studies with different models
    // therefore recompute in turn, and a reference from one call must be finished with before the
    // next.
    if (forecastConeGeneration_ == in.generation && forecastConeLength_ == w && forecastConeKind_ == kind)
        return forecastCone_;
    forecastCone_.valid = false;
    forecastConeGeneration_ = in.generation;
    forecastConeLength_ = w;
    forecastConeKind_ = kind;
    const int64_t start = n - w;
    coneReturns_.clear();
    for (int64_t i = start + 1; i < n; ++i) {
        const double before = in.close(i - 1);
        const double close = in.close(i);
        if (before > 0 && close > 0)
            coneReturns_.push_back(std::log(close / before));
    }
    if (coneReturns_.size() < kForecastConeMinReturns)
        return forecastCone_;
    double mu = 0;
    for (const double r : coneReturns_)
        mu += r;
    mu /= double(coneReturns_.size());
    // f is the plain variance of the window's returns. It seeds the recursion below and, for kind
    // 0, is also the level the projection settles back to.
    double f = 0;
    for (const double r : coneReturns_)
        f += (r - mu) * (r - mu);
    f /= double(coneReturns_.size());
    const double anchor = in.close(start);
    if (!(f > 0) || !(anchor > 0))
        return forecastCone_;

    // The returns run oldest to newest, so the latest shocks weigh most in g. With f and g at
    // 0.0001 and a shock of 0.0004, kind 1 gives 0.000024 + 0.000094 = 0.000118, and kind 0 gives
    // 0.000032 + 0.000002 + 0.00009 = 0.000124.
    double g = f;
    for (const double r : coneReturns_) {
        const double shock = (r - mu) * (r - mu);
        g = kind == 1 ? kEwmaWeight * shock + (1 - kEwmaWeight) * g
                      : kGarchAlpha * shock + (1 - kGarchAlpha - kGarchBeta) * f + kGarchBeta * g;
    }
    std::vector<double>& cum = forecastCone_.cum;
    // Entry 0 stays zero because the loop starts at 1, so the cone begins as a point at the
    // anchor.
    cum.assign(size_t(w), 0.0);
    double variance = 0;
    double decay = 1;
    for (int64_t k = 1; k < w; ++k) {
        decay *= kGarchDecay;
        // Kind 1 holds the variance flat at g. Kind 0 closes 2% of the remaining gap to f at each
        // step, so the per-bar variance drifts from g toward f.
        const double h = kind == 1 ? g : decay * (g - f) + f;
        variance += std::max(h, 0.0);
        // Variances add across bars and deviations do not, hence the root of the running sum. A
        // flat g of 0.0004 gives 0.02 at bar 1 and 0.04 at bar 4.
        cum[size_t(k)] = std::sqrt(variance);
    }
    forecastCone_.valid = true;
    forecastCone_.start = start;
    forecastCone_.length = w;
    forecastCone_.anchor = anchor;
    return forecastCone_;
}

// Spread maps a bar offset to one standard deviation in log terms, which lets both cones share
// this code. The polygon runs along the upper edge left to right and back along the lower one, so
// its outline never crosses itself: three bars give offsets 0, 1, 2, 2, 1, 0. An anchor of 100
// with a spread of 0.1 reaches about 110.5 above and 90.5 below.
template <typename Spread>
void ChartRangeOverlays::fillConeBand(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in,
                                      int64_t start, int64_t length, double anchor, Spread spread) const
{
    const ChartPlotGeometry& plot = in.plot;
    QPolygonF polygon;
    polygon.reserve(qsizetype(2 * length));
    for (int64_t j = 0; j < length; ++j)
        polygon.append(QPointF(viewport.barToX(uint64_t(start + j)), viewport.priceToY(anchor * std::exp(spread(j)))));
    for (int64_t j = length - 1; j >= 0; --j)
        polygon.append(QPointF(viewport.barToX(uint64_t(start + j)), viewport.priceToY(anchor * std::exp(-spread(j)))));
    // The clip, pen and brush set here must not leak into later drawing, so they are undone by the
    // restore.
    canvas.save();
    canvas.setClipRect(QRectF(plot.left, plot.top, plot.width, plot.height), Qt::IntersectClip);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(QColor::fromRgba(withAlpha(in.theme->accent, 0x0C)));
    canvas.drawPolygon(polygon);
    canvas.restore();
}

// Leaves its pen, brush and antialiasing set on the painter and applies no clip. The callers wrap
// their group of edges in one save, clip and restore.
template <typename Spread>
void ChartRangeOverlays::drawConeEdge(QPainter& canvas, const ChartViewport& viewport, int64_t start, int64_t length,
                                      double anchor, Spread spread, double sigmas, bool up, const QPen& pen) const
{
    const double sign = up ? 1.0 : -1.0;
    QPolygonF line;
    line.reserve(qsizetype(length));
    // The multiple goes inside the exponent, so the two-sigma edge is the anchor times exp(2 *
    // spread), not twice the one-sigma distance in price.
    for (int64_t j = 0; j < length; ++j)
        line.append(QPointF(viewport.barToX(uint64_t(start + j)),
                            viewport.priceToY(anchor * std::exp(sign * sigmas * spread(j)))));
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
    canvas.drawPolyline(line);
}

// oneSigmaEnd and twoSigmaEnd are log spreads at the cone's last bar; only the upper edges are
// labelled.
void ChartRangeOverlays::drawConeAnchorAndLabels(QPainter& canvas, const ChartViewport& viewport,
                                                 const ChartRangeInputs& in, int64_t start, int64_t length,
                                                 double anchor, double oneSigmaEnd, double twoSigmaEnd) const
{
    const ChartPlotGeometry& plot = in.plot;
    // Rounding and then adding half a pixel centres the one-pixel line on a pixel row: 120.3
    // becomes 120.5.
    const qreal y = std::round(viewport.priceToY(anchor)) + 0.5;
    canvas.save();
    canvas.setClipRect(QRectF(plot.left, plot.top, plot.width, plot.height), Qt::IntersectClip);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(flatDashPen(withAlpha(in.theme->accent, 0x60), 1, 2, 4));
    canvas.drawLine(QPointF(viewport.barToX(uint64_t(start)), y),
                    QPointF(viewport.barToX(uint64_t(start + length - 1)), y));
    // The clip ends before the labels, which are kept within the plot by clamping their baselines
    // instead. A label whose edge is out of view thus stays readable at the border.
    canvas.restore();

    const float right = plot.left + plot.width;
    // A cone that starts beyond the plot's right edge has nothing in view to label.
    if (viewport.barToX(uint64_t(start)) > right)
        return;
    // These bounds apply to a text baseline, so the top one leaves room for the glyphs that rise
    // above it.
    const float top = plot.top + 9;
    const float bottom = plot.top + plot.height - 3;
    rangeDrawRightAligned(canvas, QStringLiteral("2SD 95%"), right,
                          rangeClamp(viewport.priceToY(anchor * std::exp(twoSigmaEnd)), top, bottom),
                          withAlpha(in.theme->accent, 0x90));
    rangeDrawRightAligned(canvas, QStringLiteral("1SD 68%"), right,
                          rangeClamp(viewport.priceToY(anchor * std::exp(oneSigmaEnd)), top, bottom),
                          withAlpha(in.theme->accent, 0xD0));
}

// Paints the band alone. It takes the model through the same cache as drawVolCone, so drawing both
// with unchanged inputs measures the closes once.
void ChartRangeOverlays::fillVolCone(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in)
{
    const ChartVolConeModel& m = volCone(in);
    if (!m.valid)
        return;
    const double sigma = m.sigma;
    // Independent returns add in variance, so the deviation after j bars is sigma times the root
    // of j: zero at the anchor, and doubled from bar 4 to bar 16.
    fillConeBand(canvas, viewport, in, m.start, m.length, m.anchor,
                 [sigma](int64_t j) { return sigma * std::sqrt(double(j)); });
}

// Fills the bands of the visible cone studies in list order; the edges and labels come from the
// separate draw methods. A null list, and an entry that is hidden or carries no study, draws
// nothing.
void ChartRangeOverlays::fillConeStudies(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in,
                                         const ChartStudyList* studies)
{
    if (studies == nullptr)
        return;
    for (const ChartStudyList::Entry& entry : studies->entries()) {
        if (!entry.visible || !entry.study)
            continue;
        if (entry.typeId == QLatin1String("cone"))
            fillVolCone(canvas, viewport, in);
        else if (entry.typeId == QLatin1String("algocone"))
            fillForecastCone(canvas, viewport, in, int(entry.study->inputValue("model").i));
    }
}

void ChartRangeOverlays::fillForecastCone(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in,
                                          int model)
{
    const ChartForecastConeModel& m = forecastCone(in, model);
    if (!m.valid)
        return;
    // The lambda reads the cached model by reference, which holds because nothing recomputes it
    // until the fill returns.
    fillConeBand(canvas, viewport, in, m.start, m.length, m.anchor, [&m](int64_t j) { return m.cum[size_t(j)]; });
}

void ChartRangeOverlays::drawVolConeEdge(QPainter& canvas, const ChartViewport& viewport, const ChartVolConeModel& m,
                                         double sigmas, bool up, uint32_t argb) const
{
    const double sigma = m.sigma;
    drawConeEdge(canvas, viewport, m.start, m.length, m.anchor, [sigma](int64_t j) { return sigma * std::sqrt(double(j)); },
                 sigmas, up, flatDashPen(argb, 1.2, 3, 3));
}

void ChartRangeOverlays::drawForecastConeEdge(QPainter& canvas, const ChartViewport& viewport,
                                              const ChartForecastConeModel& m, double sigmas, bool up, uint32_t argb,
                                              float width) const
{
    drawConeEdge(canvas, viewport, m.start, m.length, m.anchor, [&m](int64_t j) { return m.cum[size_t(j)]; }, sigmas,
                 up, flatDashPen(argb, width));
}

void ChartRangeOverlays::drawVolCone(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in)
{
    const ChartPlotGeometry& plot = in.plot;
    const ChartVolConeModel& m = volCone(in);
    if (!m.valid)
        return;
    const uint32_t outer = withAlpha(in.theme->accent, 0x70);
    const uint32_t inner = withAlpha(in.theme->accent, 0xC8);
    canvas.save();
    canvas.setClipRect(QRectF(plot.left, plot.top, plot.width, plot.height), Qt::IntersectClip);
    // The fainter two-sigma edges go first, so the stronger one-sigma pair lies on top where they
    // run close together near the anchor.
    drawVolConeEdge(canvas, viewport, m, 2, true, outer);
    drawVolConeEdge(canvas, viewport, m, 2, false, outer);
    drawVolConeEdge(canvas, viewport, m, 1, true, inner);
    drawVolConeEdge(canvas, viewport, m, 1, false, inner);
    canvas.restore();
    // The last bar's offset is length - 1, as offsets start at 0. A sigma of 0.01 over 101 bars
    // ends at 0.1, and at 0.2 for two sigmas.
    const double end = m.sigma * std::sqrt(double(m.length - 1));
    drawConeAnchorAndLabels(canvas, viewport, in, m.start, m.length, m.anchor, end, 2 * end);
}

void ChartRangeOverlays::drawForecastCone(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in,
                                          int model)
{
    const ChartForecastConeModel& m = forecastCone(in, model);
    if (!m.valid)
        return;
    const ChartPlotGeometry& plot = in.plot;
    const uint32_t outer = withAlpha(in.theme->accent, 0x70);
    const uint32_t inner = withAlpha(in.theme->accent, 0xD0);
    canvas.save();
    canvas.setClipRect(QRectF(plot.left, plot.top, plot.width, plot.height), Qt::IntersectClip);
    drawForecastConeEdge(canvas, viewport, m, 2, true, outer, 1.1f);
    drawForecastConeEdge(canvas, viewport, m, 2, false, outer, 1.1f);
    drawForecastConeEdge(canvas, viewport, m, 1, true, inner, 1.5f);
    drawForecastConeEdge(canvas, viewport, m, 1, false, inner, 1.5f);
    canvas.restore();
    // A valid model has one cum entry per bar and at least kForecastConeMinWindow bars, so the
    // last index exists.
    const double end = m.cum[size_t(m.length - 1)];
    drawConeAnchorAndLabels(canvas, viewport, in, m.start, m.length, m.anchor, end, 2 * end);
}

// -- sigma bands and risk-reward planner --

ChartCloseStats ChartRangeOverlays::closeStats(const ChartRangeInputs& in)
{
    // Unlike the cones, this measures the bars actually in view, so the first bar joins the cache
    // key and scrolling recomputes. It takes the closes themselves rather than their log returns,
    // which puts sigma in price units.
    const uint64_t first = in.firstBar;
    const int64_t count = in.visibleBars;
    if (closeStatsGeneration_ == in.generation && closeStatsFirst_ == first && closeStatsCount_ == count)
        return closeStats_;
    closeStatsGeneration_ = in.generation;
    closeStatsFirst_ = first;
    closeStatsCount_ = count;
    // Clearing before the empty-window return stops figures of an earlier view from surviving
    // under the new key.
    closeStats_ = ChartCloseStats{};
    // The view may run past the newest bar: first 480 with 120 visible and 500 loaded ends at 500,
    // and n is then 20, not 120.
    const int64_t end = std::min(int64_t(first) + count, in.loadedBars);
    if (end <= int64_t(first))
        return closeStats_;
    double sum = 0;
    double squares = 0;
    for (int64_t i = int64_t(first); i < end; ++i) {
        const double close = in.close(i);
        sum += close;
        squares += close * close;
    }
    const double n = double(end - int64_t(first));
    const double mean = sum / n;
    const double sigma = std::sqrt(std::max(squares / n - mean * mean, 0.0));
    // Equal closes have no spread, so valid stays false and nothing is projected from them.
    closeStats_ = ChartCloseStats{.valid = sigma > 0, .mean = mean, .sigma = sigma};
    return closeStats_;
}

// Supplies the price and the one-sigma distance that both the bands and the planner build on, or
// nothing when the view holds too few bars, the plot has no height or the closes do not vary.
std::optional<ChartRangeOverlays::Projection> ChartRangeOverlays::projectionOf(const ChartRangeInputs& in)
{
    const int64_t n = in.loadedBars;
    if (n <= 0 || in.visibleBars <= 2 || in.plot.height <= 0)
        return std::nullopt;
    const ChartCloseStats stats = closeStats(in);
    if (!stats.valid)
        return std::nullopt;
    // Valid stats prove that at least one loaded bar is in view, so this index cannot fall before
    // firstBar.
    const int64_t last = std::min(int64_t(in.firstBar) + in.visibleBars - 1, n - 1);
    // The levels are centred on the last price, or without one on the newest close in view, and
    // not on the mean of the closes. Only sigma is taken from the statistics.
    return Projection{in.lastPrice > 0 ? in.lastPrice : in.close(last), stats.sigma};
}

void ChartRangeOverlays::drawSigmaBands(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in)
{
    const ChartPlotGeometry& plot = in.plot;
    const std::optional<Projection> projection = projectionOf(in);
    if (!projection)
        return;
    const double reference = projection->reference;
    const double sigma = projection->sigma;
    const QRectF plotRect(plot.left, plot.top, plot.width, plot.height);

    canvas.save();
    canvas.setClipRect(plotRect, Qt::IntersectClip);
    // The shaded band spans one sigma either side; the min and max below give a proper rectangle
    // whichever way prices map to y.
    const float upper = viewport.priceToY(reference + sigma);
    const float lower = viewport.priceToY(reference - sigma);
    canvas.fillRect(QRectF(QPointF(plot.left, std::min(upper, lower)),
                           QPointF(plot.left + plot.width, std::max(upper, lower))),
                    QColor::fromRgba(withAlpha(in.theme->accent, 0x0C)));
    canvas.restore();

    struct SigmaLevel {
        double price;
        const char* label;
        bool major;
    };
    // A reference of 100 with a sigma of 2.5 gives 102.5 and 97.5 as the major pair, 105 and 95 as
    // the faint one.
    const SigmaLevel levels[] = {
        {reference + sigma, "+1SD", true},
        {reference - sigma, "-1SD", true},
        {reference + 2 * sigma, "+2SD", false},
        {reference - 2 * sigma, "-2SD", false},
    };
    double low = 0;
    double high = 0;
    rangeVisible(viewport, low, high);
    const float right = plot.left + plot.width;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    for (const SigmaLevel& level : levels) {
        // The lines are drawn without the clip, so a level outside the view is dropped with its
        // label instead of being pinned to the border like the cone labels.
        if (!rangeInside(level.price, low, high))
            continue;
        const qreal y = std::round(viewport.priceToY(level.price)) + 0.5;
        canvas.setPen(flatDashPen(withAlpha(in.theme->accent, level.major ? 0xA0 : 0x50), 1, 3, 4));
        canvas.drawLine(QPointF(plot.left, y), QPointF(right, y));
        rangeDrawRightAligned(canvas, QString::fromLatin1(level.label), right, float(y) - 2.5f,
                              withAlpha(in.theme->accent, level.major ? 0xD0 : 0x80));
    }
    canvas.restore();
}

// Changes the painter's pen and hint without saving them; drawRiskReward restores them after its
// last line.
void ChartRangeOverlays::drawRiskRewardLine(QPainter& canvas, const ChartPlotGeometry& plot, float y, uint32_t argb,
                                            bool dashed) const
{
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(dashed ? flatDashPen(argb, 1, 4, 4) : flatDashPen(argb, 1));
    canvas.drawLine(QPointF(plot.left, y), QPointF(plot.left + plot.width, y));
}

// One sigma is the risk unit R: the stop lies one sigma against the plan and the target the chosen
// multiple in its favour. With a reference of 100, a sigma of 2 and a ratio of 3, a long plan has
// target 106 and stop 98, a short one 94 and 102.
void ChartRangeOverlays::drawRiskReward(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in,
                                        bool longPlan, double ratio)
{
    const ChartPlotGeometry& plot = in.plot;
    const std::optional<Projection> projection = projectionOf(in);
    if (!projection || !(projection->reference > 0))
        return;
    const double reference = projection->reference;
    // Zero, negative and NaN ratios fail the comparison and fall back to 2.
    const double reward = ratio > 0 ? ratio : 2.0;
    const double sigma = projection->sigma;
    const double target = longPlan ? reference + reward * sigma : reference - reward * sigma;
    const double stop = longPlan ? reference - sigma : reference + sigma;
    // A reward multiple past any price leaves nothing to draw.
    if (!std::isfinite(target) || !std::isfinite(stop))
        return;

    // The fills and the lines share these rounded positions, so the two zones meet exactly at the
    // entry line.
    const float entryY = std::round(viewport.priceToY(reference)) + 0.5f;
    const float targetY = std::round(viewport.priceToY(target)) + 0.5f;
    const float stopY = std::round(viewport.priceToY(stop)) + 0.5f;
    const float left = plot.left;
    const float right = plot.left + plot.width;
    canvas.save();
    canvas.setClipRect(QRectF(plot.left, plot.top, plot.width, plot.height), Qt::IntersectClip);
    // The colours follow profit and loss, not direction: a short plan's target zone lies below the
    // entry and still takes the up colour.
    canvas.fillRect(QRectF(QPointF(left, std::min(entryY, targetY)), QPointF(right, std::max(entryY, targetY))),
                    QColor::fromRgba(withAlpha(in.theme->up, 0x18)));
    canvas.fillRect(QRectF(QPointF(left, std::min(entryY, stopY)), QPointF(right, std::max(entryY, stopY))),
                    QColor::fromRgba(withAlpha(in.theme->down, 0x18)));
    drawRiskRewardLine(canvas, plot, targetY, withAlpha(in.theme->up, 0xC8), true);
    drawRiskRewardLine(canvas, plot, stopY, withAlpha(in.theme->down, 0xC8), true);
    // Drawn last so that the solid entry line covers the seam between the zones.
    drawRiskRewardLine(canvas, plot, entryY, in.theme->accent, false);
    canvas.restore();

    // The precision comes from the reference alone, so all three labels show the same number of
    // decimals.
    const int d = overlayPriceDecimals(reference);
    const float top = plot.top + 9;
    const float bottom = plot.top + plot.height - 2;
    // Lifts the text just above its line and holds it inside the plot, so a target or stop beyond
    // the view still shows its price at the border.
    const auto baseline = [&](float y) { return rangeClamp(y - 2.5f, top, bottom); };
    // The distances are absolute and the signs fixed, plus for gain and minus for loss, on short
    // plans too. At two decimals, a long target of 106 from 100 reads "TGT 106.00  +6.00  3.0R".
    rangeDrawRightAligned(canvas,
                          QString::asprintf("TGT %.*f  +%.*f  %.1fR", d, target, d, std::abs(target - reference), reward),
                          right, baseline(targetY), withAlpha(in.theme->up, 0xE6));
    rangeDrawRightAligned(canvas, QString::asprintf("ENTRY %.*f", d, reference), right, baseline(entryY), in.theme->accent);
    rangeDrawRightAligned(canvas,
                          QString::asprintf("STOP %.*f  -%.*f  1.0R", d, stop, d, std::abs(reference - stop)), right,
                          baseline(stopY), withAlpha(in.theme->down, 0xE6));
}

} // namespace veltrane
