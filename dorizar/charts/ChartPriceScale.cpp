/*
 * Keeps a chart's price range and derives the axis levels and price tag positions from it. Two
 * ranges are held: low_ and high_ are the target, and the display pair is what gets drawn. Fitting
 * sets the target and ease moves the display pair towards it, while direct range changes set both
 * at once. When manual_ and manualRangeSet_ are both true the range is held: zooms change it
 * directly, and fitting leaves it alone until the bars have left it.
 */
#include "charts/ChartPriceScale.h"

#include "charts/ChartLiveBar.h"

#include "charts/ChartViewport.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Smallest factor zoomBy applies to a held range, so one call widens it tenfold at most.
constexpr double kMinRangeZoom = 0.1;
// Limits a log range to a factor of e^30 on either side of its centre, which keeps repeated
// zooming out from overflowing exp.
constexpr double kMaxLogHalfSpan = 30.0;
constexpr double kRangeTimeConstantSec = 0.047;
// Share of the span below which easing jumps to the target: 0.01 for a span of 100.
constexpr double kRangeSnapShare = 1e-4;

constexpr float kLevelSpacingPx = 40.0f;
constexpr int kMinLevels = 3;
constexpr int kMaxLevels = 24;
constexpr double kMinPercentStep = 0.01;
constexpr double kMinIndexedStep = 0.1;

double clampFactor(double factor)
{
    return std::min(std::max(factor, kMinPriceScaleFactor), kMaxPriceScaleFactor);
}

bool isRange(double low, double high)
{
    return std::isfinite(low) && std::isfinite(high) && low < high;
}

// Range (low, high) zoomed about its centre by f; log prices when `logScale`.
PriceRange zoomedRange(double low, double high, double f, bool logScale)
{
    // A low of zero or less has no logarithm and takes the linear path. With f = 2, a linear 100
    // to 200 becomes 125 to 175, while a log 100 to 10 000 becomes about 316 to 3162.
    if (logScale && low > 0) {
        const double lo = std::log(std::max(low, kChartMinLogPrice));
        const double hi = std::log(std::max(high, kChartMinLogPrice));
        const double c = (lo + hi) / 2;
        const double h = std::min((hi - lo) / 2 / f, kMaxLogHalfSpan);
        return {std::exp(c - h), std::exp(c + h)};
    }
    const double c = (low + high) / 2;
    const double h = (high - low) / 2 / f;
    return {c - h, c + h};
}

} // namespace

AutoPriceInputs ChartPriceScale::fitInputs(const PriceRange& visible, bool logarithmic, double headroomHeight,
                                           const FitEnd& end)
{
    AutoPriceInputs in;
    in.low = visible.low;
    in.high = visible.high;
    in.logarithmic = logarithmic;
    in.headroomHeight = headroomHeight;
    // With the last bar out of view, the live price must not stretch the range.
    if (!end.atLastBar)
        return in;
    // The sources are tried from the most to the least current: the live bar, the last trade, then
    // the last bar's close.
    if (end.liveBar != nullptr && end.liveBar->valid) {
        const ChartLiveBar& live = *end.liveBar;
        const double close = end.secondary ? live.secondaryClose : live.close;
        in.hasLiveExtent = true;
        // Without candles only closes are drawn, so the live bar's wicks are left out of the
        // extent.
        in.liveLow = end.candles ? (end.secondary ? live.secondaryLow : live.low) : close;
        in.liveHigh = end.candles ? (end.secondary ? live.secondaryHigh : live.high) : close;
        in.lastPrice = close;
        return in;
    }
    // Before the first print there is no traded price to stretch the range to.
    if (end.live && end.lastTrade > 0) {
        in.hasLiveExtent = true;
        in.liveLow = in.liveHigh = in.lastPrice = end.lastTrade;
        return in;
    }
    in.lastPrice = end.lastBarClose;
    return in;
}

// Leaves low_ and high_ as they are, so the old range stays until the next fit replaces it.
void ChartPriceScale::resetFit()
{
    scaleFactor_ = 1.0;
    centerOffset_ = 0.0;
    manual_ = false;
    manualRangeSet_ = false;
    percentBase_ = 0.0;
}

void ChartPriceScale::clearRange()
{
    low_ = 0.0;
    high_ = 0.0;
}

bool ChartPriceScale::setLocked(bool on)
{
    if (manual_ == on)
        return false;
    manual_ = on;
    // Locking before there is a range sets manual_ alone, and applyTarget goes on fitting
    // automatically.
    manualRangeSet_ = on && low_ < high_;
    return true;
}

ChartPriceRangeState ChartPriceScale::state() const
{
    return {manual_, manualRangeSet_, low_, high_};
}

void ChartPriceScale::restore(const ChartPriceRangeState& state)
{
    manual_ = state.manual;
    // A saved state is this scale's own; an inverted one keeps the range there is, unheld.
    const bool readable = std::isfinite(state.low) && std::isfinite(state.high) && state.low <= state.high;
    // Equal ends are accepted, as that is what clearRange leaves, but the last line does not hold
    // them.
    if (readable) {
        low_ = state.low;
        high_ = state.high;
    }
    manualRangeSet_ = state.valid && readable && low_ < high_;
}

// Sets the target and the displayed range together, so no easing follows. An unusable range
// changes nothing.
void ChartPriceScale::setRangeNow(double low, double high)
{
    if (!isRange(low, high))
        return;
    low_ = displayLow_ = low;
    high_ = displayHigh_ = high;
}

void ChartPriceScale::zoomRangeAbout(double low, double high, double factor, bool logScale)
{
    // Refuses zero, negative and NaN factors, which would flip or destroy the range.
    if (!(factor > 0))
        return;
    const PriceRange zoomed = zoomedRange(low, high, factor, logScale);
    setRangeNow(zoomed.low, zoomed.high);
}

void ChartPriceScale::zoomBy(double factor, bool logScale)
{
    if (manual_ && manualRangeSet_ && low_ < high_)
        zoomRangeAbout(low_, high_, std::max(factor, kMinRangeZoom), logScale);
    else
        scaleFactor_ = clampFactor(scaleFactor_ * factor);
}

// Works from the state at the press, not the current one, so the moves of a drag do not compound:
// a factor of 2 on a pressed 1.5 gives 3 however many moves led there, within the limits.
void ChartPriceScale::zoomFromPress(double factor, double pressScaleFactor, const ChartPriceRangeState& press,
                                    bool logScale)
{
    if (manual_ && manualRangeSet_ && press.low < press.high)
        zoomRangeAbout(press.low, press.high, factor, logScale);
    else
        scaleFactor_ = clampFactor(factor * pressScaleFactor);
}

void ChartPriceScale::holdRange(double low, double high)
{
    // If the new range is refused, the one already there becomes the held range.
    setRangeNow(low, high);
    manual_ = true;
    manualRangeSet_ = low_ < high_;
}

void ChartPriceScale::fit(AutoPriceInputs inputs, bool dragging)
{
    inputs.scaleFactor = scaleFactor_;
    inputs.centerOffset = centerOffset_;
    PriceRange bounds;
    const PriceRange target = autoPriceTarget(inputs, bounds);
    applyTarget(bounds, target, dragging);
}

void ChartPriceScale::applyTarget(const PriceRange& bounds, const PriceRange& target, bool dragging)
{
    // With 100 to 110 held, bars at 90 to 99 release it and bars at 90 to 100 do not. A drag keeps
    // it in either case.
    if (manual_ && manualRangeSet_) {
        // A held range the bars have left entirely gives way to the automatic one.
        if (dragging || !(low_ > bounds.high || high_ < bounds.low))
            return;
        manual_ = false;
        manualRangeSet_ = false;
    }
    if (!isRange(target.low, target.high))
        return;
    low_ = target.low;
    high_ = target.high;
}

void ChartPriceScale::takePercentBase(int scaleMode, double firstClose)
{
    // The first positive close is kept as the base, so scrolling does not shift the percentages.
    // resetFit and noteScaleMode clear it.
    if ((scaleMode == 2 || scaleMode == 3) && percentBase_ <= 0)
        percentBase_ = firstClose;
}

void ChartPriceScale::noteScaleMode(int scaleMode)
{
    percentBase_ = 0;
    // A held range reaching zero or below cannot be shown on a log axis, so the hold is released.
    if (scaleMode == 1 && manual_ && manualRangeSet_ && low_ <= 0)
        manual_ = false;
}

void ChartPriceScale::ease(double dtSec, bool hasBars, bool dragging)
{
    if (!hasBars) {
        easing_ = false;
        return;
    }
    // The first range is shown at once rather than sliding in from the initial values.
    if (!displayInitialised_) {
        displayLow_ = low_;
        displayHigh_ = high_;
        displayInitialised_ = true;
        easing_ = false;
        return;
    }
    // A drag follows the pointer exactly, yet keeps frames coming.
    if (dragging) {
        displayLow_ = low_;
        displayHigh_ = high_;
        easing_ = true;
        return;
    }
    // Each step covers only a share of the remaining distance, so the snap is what ends the
    // easing. The 1e-9 floor keeps the threshold above zero when both ends are equal.
    const double snap = std::max(high_ - low_, 1e-9) * kRangeSnapShare;
    if (std::fabs(low_ - displayLow_) < snap && std::fabs(high_ - displayHigh_) < snap) {
        displayLow_ = low_;
        displayHigh_ = high_;
        easing_ = false;
        return;
    }
    const double step = easingFactor(dtSec, kRangeTimeConstantSec);
    displayLow_ += (low_ - displayLow_) * step;
    displayHigh_ += (high_ - displayHigh_) * step;
    easing_ = true;
}

ChartViewport ChartPriceScale::displayedViewport(const ChartViewState& view, const ChartPlotGeometry& plot) const
{
    return makeViewport(view, plot, displayLow_, displayHigh_);
}

double ChartPriceScale::priceAtY(const ChartViewport& displayed, float y, float plotTop, float plotHeight,
                                 double tick) const
{
    // 0 stands for "no price": the pointer is off the plot or no range is displayed yet.
    if (plotHeight <= 0 || !hasDisplayedRange() || y < plotTop || y > plotTop + plotHeight)
        return 0;
    const double price = displayed.yToPrice(y);
    // Rounds to the nearest tick: 100.13 at 0.25 is 400.52 ticks, so 401, or 100.25.
    return tick > 0 ? std::round(price / tick) * tick : price;
}

ChartAxisScale ChartPriceScale::axisLevels(float plotHeight, int scaleMode, double tick) const
{
    return axisScale(displayLow_, displayHigh_, plotHeight, scaleMode, percentBase_, tick);
}

ChartAxisScale ChartPriceScale::axisScale(double low, double high, float plotHeight, int scaleMode, double base,
                                          double tick)
{
    ChartAxisScale scale;
    // A height of 400 gives 10 lines; 60 rounds to 2 and is raised to 3.
    scale.targetLines = std::clamp(int(std::lround(plotHeight / kLevelSpacingPx)), kMinLevels, kMaxLevels);
    // Without a base, both relative modes fall back to plain price levels.
    const bool relative = (scaleMode == 2 || scaleMode == 3) && base > 0;
    double bottom = low;
    double top = high;
    if (relative) {
        scale.labelMode = scaleMode;
        // With a base of 200, a range of 190 to 210 reads as -5 to +5 in percent and as 95 to 105
        // when indexed.
        if (scaleMode == 2) {
            top = (high / base - 1.0) * 100.0;
            bottom = (low / base - 1.0) * 100.0;
        } else {
            top = high / base * 100.0;
            bottom = low / base * 100.0;
        }
        // The smallest steps match the decimals axisLevelText prints, so neighbouring levels do
        // not get the same label.
        const double floor = scaleMode == 2 ? kMinPercentStep : kMinIndexedStep;
        scale.step = std::max(niceAxisStep((top - bottom) / scale.targetLines, 0.0), floor);
    } else {
        scale.step = niceAxisStep((high - low) / scale.targetLines, tick);
    }
    if (!(scale.step > 0) || !std::isfinite(bottom) || !std::isfinite(top))
        return scale;
    // Start plus k steps rather than a running sum, so the last level does not drift past
    // the top; counted, so a step lost in the rounding of huge values cannot spin forever.
    const double start = std::ceil(bottom / scale.step) * scale.step;
    for (double v = start; v <= top && scale.count < kChartMaxAxisLevels; v = start + scale.count * scale.step) {
        ChartAxisLevel& level = scale.levels[std::size_t(scale.count++)];
        // + 0.0 turns the -0.0 of ceil(-0.4) into 0, so the label reads "+0.00%".
        level.value = v + 0.0;
        // Turns the label value back into a price to place the line at: +2.5 on a base of 200 is
        // 205.
        if (scale.labelMode == 2)
            level.price = (v / 100.0 + 1.0) * base;
        else if (scale.labelMode == 3)
            level.price = base * v / 100.0;
        else
            level.price = level.value;
    }
    return scale;
}

QString ChartPriceScale::axisLevelText(const ChartAxisScale& scale, const ChartAxisLevel& level, int decimals)
{
    if (scale.labelMode == 2)
        return QString::asprintf("%+.2f%%", level.value);
    if (scale.labelMode == 3)
        return QString::asprintf("%.1f", level.value);
    return QString::asprintf("%.*f", decimals, level.price);
}

void ChartPriceScale::layoutTags(ChartPriceTag* tags, int count, const ChartViewport& viewport, float plotTop,
                                 float plotBottom)
{
    for (int i = 0; i < count; ++i)
        tags[i].y = viewport.priceToY(tags[i].price);
    // Reorders the caller's array from top to bottom. Being stable, the sort keeps tags at the
    // same height in the order they were given.
    std::stable_sort(tags, tags + count, [](const ChartPriceTag& a, const ChartPriceTag& b) { return a.y < b.y; });
    // Far above any plot, so the first tag is not pushed down.
    float previousBottom = -1e9f;
    for (int i = 0; i < count; ++i) {
        // The plot must be at least one tag high, as std::clamp needs its lower limit not to
        // exceed the upper. Two tags at the same height end up a tag's height plus one pixel
        // apart.
        float y = std::clamp(tags[i].y, plotTop + kTagHalfHeight, plotBottom - kTagHalfHeight);
        if (y - kTagHalfHeight < previousBottom + 1)
            y = previousBottom + 1 + kTagHalfHeight;
        tags[i].y = y;
        previousBottom = y + kTagHalfHeight;
    }
}

} // namespace veltrane
