/*
 * Maps bars and prices to pixels and back, and updates the scroll and zoom state those mappings
 * start from. makeViewport combines the view, the plot and a price range into a ChartViewport,
 * whose conversions then need nothing else. A positive barSpacing is a fixed bar width; otherwise
 * the width follows from barCount. Zooming and scrolling both end in scrollViewTo, which bounds
 * the position and splits it into a whole bar and a fraction.
 */
#include "ChartViewport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {
namespace {

constexpr double kMinPriceRange = 1e-9;
constexpr double kMinLogRange = 1e-12;
constexpr float kMinBarWidthDivisor = 0.0001f;
constexpr float kMaxBarWidth = 64.0f;
constexpr int64_t kEmptySlotsPastNewest = 24;
constexpr int64_t kDefaultPinnedBars = 120;
constexpr int64_t kMinVisibleBars = 10;
constexpr int64_t kMaxVisibleBars = 5000;
constexpr int kMaxLabelMoves = 16;

// Prices below the floor count as the floor, and so does NaN, because the comparison inside
// std::max fails for it.
double logPrice(double price) { return std::log(std::max(kChartMinLogPrice, price)); }

// Negative and NaN land on 0, values past the range on the largest index.
uint64_t toBarIndex(double value)
{
    const double v = std::floor(std::max(0.0, value));
    // This is 2^64, one past the largest uint64_t; casting a double that large would be undefined
    // behaviour.
    if (v >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(v);
}

} // namespace

float ChartViewport::barToX(uint64_t index) const
{
    // The half bar gives the centre of the slot: with firstBar 100, width 8 and left 0, bar 100
    // lies at 4 and bar 102 at 20.
    return float((double(index) - firstBar + 0.5) * barWidth + left);
}

uint64_t ChartViewport::xToBar(float x) const
{
    return toBarIndex((x - left) / std::max(barWidth, kMinBarWidthDivisor) + firstBar);
}

float ChartViewport::priceToY(double price) const
{
    // t runs from 0 at the top price to 1 at the bottom of the range.
    const double t = logScale ? (logHigh - logPrice(price)) / logRange : (priceTop - price) / priceRange;
    float y = float(top + height * t);
    if (inverted)
        y = 2 * top + height - y;
    return y;
}

double ChartViewport::yToPrice(float y) const
{
    // The same mirroring as in priceToY, which undoes itself: with top 10 and height 200, 60
    // becomes 160 and 160 becomes 60.
    if (inverted)
        y = 2 * top + height - y;
    const double t = double(y - top) / height;
    return logScale ? std::exp(logHigh - t * logRange) : priceTop - t * priceRange;
}

ChartViewport makeViewport(const ChartViewState& view, const ChartPlotGeometry& plot, double low, double high)
{
    ChartViewport vp;
    vp.left = plot.left;
    vp.top = plot.top;
    vp.height = plot.height;
    vp.priceTop = float(high);
    vp.barWidth = barWidthOf(view, plot.width);
    vp.firstBar = double(view.firstBar) + view.fraction;
    // The lower bound keeps priceToY from dividing by zero when high equals low.
    vp.priceRange = float(std::max(high - low, kMinPriceRange));
    // A log axis needs two positive, distinct ends.
    vp.logScale = plot.scaleMode == 1 && low > 0 && low < high;
    if (vp.logScale) {
        vp.logHigh = logPrice(high);
        vp.logRange = std::max(vp.logHigh - logPrice(low), kMinLogRange);
    }
    vp.inverted = plot.inverted;
    return vp;
}

float barWidthOf(const ChartViewState& view, float plotWidth)
{
    if (view.barSpacing > 0)
        return view.barSpacing;
    return plotWidth / float(std::max<int64_t>(view.barCount, 1));
}

float clampBarWidth(float requested, float plotWidth, int64_t barCount)
{
    float smallest = 1.0f;
    // The narrowest width fits every bar plus the empty slots, but is at least 1 px: 76 bars in
    // 800 px give 800 / 100 = 8.
    if (barCount > 0)
        smallest = std::clamp(plotWidth / float(barCount + kEmptySlotsPastNewest), 1.0f, kMaxBarWidth);
    if (requested > kMaxBarWidth)
        return kMaxBarWidth;
    if (requested < smallest)
        return smallest;
    return requested;
}

void pinAutoLayout(ChartViewState& view, int64_t barCount, float plotWidth)
{
    if (view.barSpacing > 0 || barCount <= 0)
        return;
    // With 500 bars, a barCount of 0 and 960 px, 120 bars are shown from bar 380 at 8 px each.
    const int64_t visible = std::min(barCount, view.barCount == 0 ? kDefaultPinnedBars : view.barCount);
    view.fraction = 0;
    view.firstBar = barCount - visible > 0 ? uint64_t(barCount - visible) : 0;
    view.barSpacing = plotWidth / float(visible);
}

void zoomView(ChartViewState& view, float requestedWidth, float anchorX, float plotLeft, float plotWidth,
              int64_t barCount)
{
    // Read before barSpacing is overwritten, since the anchor's bar must come from the old width.
    // With firstBar 100 and offset 400, going from 8 to 16 px keeps bar 150 under the anchor: 150
    // - 400 / 16 = 125 is the new left edge.
    const float oldWidth = barWidthOf(view, plotWidth);
    const float newWidth = clampBarWidth(requestedWidth, plotWidth, barCount);
    view.barSpacing = newWidth;
    // Set before scrollViewTo, which takes it as the number of visible bars.
    view.barCount = std::clamp(int64_t(plotWidth / newWidth), kMinVisibleBars, kMaxVisibleBars);
    const float offset = anchorX - plotLeft;
    const double anchorBar = offset / std::max(oldWidth, kMinBarWidthDivisor) + double(view.firstBar) + view.fraction;
    scrollViewTo(view, anchorBar - offset / newWidth, barCount);
}

void zoomViewBy(ChartViewState& view, float factor, float anchorX, float plotLeft, float plotWidth,
                int64_t barCount)
{
    zoomView(view, barWidthOf(view, plotWidth) * factor, anchorX, plotLeft, plotWidth, barCount);
}

void scrollViewBy(ChartViewState& view, double deltaBars, int64_t barCount)
{
    scrollViewTo(view, double(view.firstBar) + view.fraction + deltaBars, barCount);
}

void scrollViewTo(ChartViewState& view, double position, int64_t barCount)
{
    const int64_t visible = view.barCount;
    double largest = 0;
    if (barCount > visible) {
        // The first limit leaves 24 empty slots after the newest bar, the second keeps a quarter
        // of the view filled, which matters when zoomed in. With 500 bars, 100 visible stop at 424
        // and 20 visible at 495.
        largest = std::max(0.0, std::min(double(barCount - visible + kEmptySlotsPastNewest),
                                         double(barCount) - 0.25 * double(visible)));
    }
    double pos = std::min(position, largest);
    if (!(pos > 0)) // also catches NaN
        pos = 0;
    const double whole = std::floor(pos);
    view.firstBar = uint64_t(whole);
    view.fraction = pos - whole;
}

double niceAxisStep(double rough, double tick)
{
    if (rough <= 0)
        return tick;
    const double base = std::pow(10.0, std::floor(std::log10(rough)));
    const double m = rough / base;
    double multiple = 10;
    if (m <= 1)
        multiple = 1;
    else if (m <= 2)
        multiple = 2;
    else if (m <= 2.5)
        multiple = 2.5;
    else if (m <= 5)
        multiple = 5;
    if (tick <= 0)
        return multiple * base;
    // Rounds to whole ticks and never below one: rough 0.37 becomes 0.5, which tick 0.25 keeps,
    // while rough 0.03 becomes 0.05 and then 0.25.
    return std::max(std::round(multiple * base / tick) * tick, tick);
}

float placeLabelAvoidingOverlap(QList<float>& placed, float y, int direction, float minGap)
{
    if (minGap > 0) {
        const float step = direction < 0 ? -minGap : minGap;
        int moves = 0;
        // After a move the scan restarts, as the new place may hit a label already passed. With
        // 100 and 110 placed, gap 12 and direction 1, 105 moves to 117, then 129. The move limit
        // ends the search even if an overlap remains.
        for (qsizetype i = 0; i < placed.size() && moves < kMaxLabelMoves;) {
            if (std::abs(y - placed[i]) < minGap) {
                y += step;
                ++moves;
                i = 0;
            } else {
                ++i;
            }
        }
    }
    placed.append(y);
    return y;
}

double easingFactor(double elapsed, double timeConstant)
{
    // The share of the remaining distance to cover in this step, about 0.63 when elapsed equals
    // the time constant. Two short steps cover as much as one long one, so the frame rate does not
    // matter; without usable times the result is 1, a jump to the target.
    if (elapsed > 0 && timeConstant > 0)
        return 1.0 - std::exp(-elapsed / timeConstant);
    return 1.0;
}

double positionPnl(int32_t quantity, double averagePrice, double markPrice)
{
    if (quantity == 0 || !(markPrice > 0))
        return 0;
    // The sign of quantity handles shorts: -2 at 100 with a mark of 95 gives 10. The result is
    // price difference times quantity, with no contract multiplier.
    return quantity * (markPrice - averagePrice);
}

} // namespace veltrane
