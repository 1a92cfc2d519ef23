/*
 * Computes the geometry of three chart drawings from the bar array: zigzag pivots, a
 * volume-weighted average price from an anchor, and a volume profile over a time range. The zigzag
 * and the profile take settings from JSON text with defaults and limits. Results go into the
 * caller's output objects, whose lists are cleared first, so they can be reused. The anchor search
 * halves the array and therefore needs bars in ascending time order.
 */
#include "charts/DrawingComputations.h"

#include "charts/ChartBuildJob.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

QJsonObject drawingParamsObject(const QString& paramsJson)
{
    // Text that does not parse also ends as an empty object, so the defaults apply.
    return paramsJson.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(paramsJson.toUtf8()).object();
}

// The zigzag follows the traded extremes where the bar has them.
double zigZagHigh(const ChartV2Bar& bar)
{
    // A zero, negative or NaN high falls back to ha_high.
    return bar.high > 0 ? bar.high : bar.ha_high;
}
double zigZagLow(const ChartV2Bar& bar)
{
    return bar.low > 0 ? bar.low : bar.ha_low;
}

int64_t drawingBarMs(const ChartV2Bar& bar)
{
    return barTimeMs(double(bar.time));
}

} // namespace

ZigZagParams zigZagParams(const QString& paramsJson)
{
    const QJsonObject params = drawingParamsObject(paramsJson);
    ZigZagParams out;
    const double pct = params.value(QLatin1String("reversalPct")).toDouble(3.0);
    out.reversalPct = std::isfinite(pct) && pct > 0 ? pct : 3.0;
    out.depth = std::max(1, params.value(QLatin1String("depth")).toInt(3));
    return out;
}

// Follows the running extreme of the current leg and makes it a pivot once price turns back by the
// reversal percentage. direction is 1 while a high is sought, -1 for a low and 0 before the first
// reversal. At 3 percent, a high of 100 is confirmed when a low reaches 96.
void zigZagPivots(const ChartV2Bar* bars, int64_t count, const ZigZagParams& params, std::vector<ZigZagPivot>& out)
{
    out.clear();
    if (bars == nullptr || count < 3)
        return;
    const double r = params.reversalPct / 100.0;
    const int64_t depth = std::max(1, params.depth);
    int direction = 0;
    double candidateHigh = zigZagHigh(bars[0]);
    double candidateLow = zigZagLow(bars[0]);
    int64_t candidate = 0;
    int64_t lastPivot = 0;
    // Until the first reversal both extremes are candidates, each at its own bar.
    int64_t highBar = 0;
    int64_t lowBar = 0;
    for (int64_t i = 1; i < count; ++i) {
        const double hi = zigZagHigh(bars[i]);
        const double lo = zigZagLow(bars[i]);
        // An equal high also moves the candidate, so of several equal highs the latest bar is
        // used.
        if (direction != -1 && hi >= candidateHigh) {
            candidateHigh = hi;
            candidate = highBar = i;
        }
        if (direction != 1 && candidateLow >= lo) {
            candidateLow = lo;
            candidate = lowBar = i;
        }
        if (direction == 0) {
            // The first pivot takes highBar, because candidate may just have moved to this bar's
            // low. The high is tested first, so a bar that satisfies both conditions yields a
            // high. No depth is required yet.
            if (candidateHigh > 0 && (1 - r) * candidateHigh >= lo) {
                out.push_back({highBar, candidateHigh});
                direction = -1;
                candidateLow = lo;
                // Here the depth count starts at the reversing bar; later pivots count from the
                // pivot's own bar.
                lastPivot = candidate = i;
            } else if (candidateLow > 0 && hi >= (1 + r) * candidateLow) {
                out.push_back({lowBar, candidateLow});
                direction = 1;
                candidateHigh = hi;
                lastPivot = candidate = i;
            }
        } else if (direction == 1) {
            // With lastPivot 10 and depth 3 the candidate must be at bar 13 or later. Until then
            // the leg goes on and its extreme can still move.
            if (candidateHigh > 0 && (1 - r) * candidateHigh >= lo && candidate >= lastPivot + depth) {
                out.push_back({candidate, candidateHigh});
                lastPivot = candidate;
                direction = -1;
                candidateLow = lo;
                candidate = i;
            }
        } else if (candidateLow > 0 && hi >= (1 + r) * candidateLow && candidate >= lastPivot + depth) {
            out.push_back({candidate, candidateLow});
            lastPivot = candidate;
            direction = 1;
            candidateHigh = hi;
            candidate = i;
        }
    }
    // The running extreme closes the line as an unconfirmed last point that further bars can move.
    // Without any reversal out stays empty.
    if (direction == 1)
        out.push_back({candidate, candidateHigh});
    else if (direction == -1)
        out.push_back({candidate, candidateLow});
}

// Finds the first bar at or after the time, then picks the nearer of it and the bar before. For
// bars at 1000, 2000 and 3000, a time of 2500 is a tie and gives index 1; 5000 gives the last bar,
// index 2.
int64_t anchorBarForTime(const ChartV2Bar* bars, int64_t count, int64_t timeMs)
{
    if (bars == nullptr || count <= 0)
        return -1;
    int64_t lo = 0;
    int64_t hi = count;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (drawingBarMs(bars[mid]) < timeMs)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo equals count when every bar is earlier than the time.
    int64_t index = std::min(lo, count - 1);
    if (index > 0) {
        const int64_t after = std::abs(drawingBarMs(bars[index]) - timeMs);
        const int64_t before = std::abs(timeMs - drawingBarMs(bars[index - 1]));
        if (before <= after)
            --index;
    }
    return index;
}

void anchoredVwapSeries(const ChartV2Bar* bars, int64_t count, int64_t anchorMs, int64_t firstInView,
                        int64_t visibleCount, AnchoredVwapSeries& out)
{
    out.points.clear();
    out.anchorBar = anchorBarForTime(bars, count, anchorMs);
    out.anchorInView = false;
    out.lastVwap = 0;
    if (out.anchorBar < 0)
        return;
    const int64_t end = std::min(count, firstInView + visibleCount);
    out.anchorInView = out.anchorBar >= firstInView && out.anchorBar < end;
    double volume = 0;
    double priceVolume = 0;
    // Sums from the anchor even when it lies left of the view, so scrolling does not change the
    // values; only bars in view get a point. An anchor beyond the view gives no points and a
    // lastVwap of 0.
    for (int64_t i = out.anchorBar; i < end; ++i) {
        const ChartV2Bar& bar = bars[i];
        const double typical = (bar.ha_low + bar.ha_high + bar.ha_close) / 3.0;
        if (!std::isfinite(typical))
            continue;
        if (std::isfinite(bar.volume) && bar.volume > 0) {
            volume += bar.volume;
            priceVolume += typical * bar.volume;
        }
        // Prices 10 with volume 1 and 20 with volume 3 give 70 / 4 = 17.5. Before any volume has
        // come, the bar's own price stands in.
        const double vwap = volume > 0 ? priceVolume / volume : typical;
        out.lastVwap = vwap;
        if (i >= firstInView)
            out.points.push_back({i, vwap});
    }
}

RangeProfileParams rangeProfileParams(const QString& paramsJson)
{
    const QJsonObject params = drawingParamsObject(paramsJson);
    RangeProfileParams out;
    out.rows = std::clamp(params.value(QLatin1String("rows")).toInt(24), 6, 120);
    double va = params.value(QLatin1String("va")).toDouble(70);
    if (!std::isfinite(va))
        va = 70;
    // Percent to fraction: 70 gives 0.7, and 10 is raised to 30 and gives 0.3.
    out.valueArea = std::clamp(va, 30.0, 100.0) / 100.0;
    return out;
}

bool rangeVolumeProfile(const ChartV2Bar* bars, int64_t count, int64_t t1Ms, int64_t t2Ms,
                        const RangeProfileParams& params, RangeProfile& out)
{
    out.rows.clear();
    out.pocRow = out.valueAreaTopRow = out.valueAreaBottomRow = -1;
    if (bars == nullptr || count <= 0)
        return false;
    // The two times may come in either order.
    const int64_t from = std::min(t1Ms, t2Ms);
    const int64_t to = std::max(t1Ms, t2Ms);
    const auto inRange = [&](const ChartV2Bar& bar) {
        const int64_t ms = drawingBarMs(bar);
        return ms >= from && ms <= to && std::isfinite(bar.ha_low) && std::isfinite(bar.ha_high)
            && std::isfinite(bar.volume);
    };
    bool any = false;
    double lo = 0;
    double hi = 0;
    for (int64_t i = 0; i < count; ++i) {
        const ChartV2Bar& bar = bars[i];
        if (!inRange(bar))
            continue;
        lo = any ? std::min(lo, bar.ha_low) : bar.ha_low;
        hi = any ? std::max(hi, bar.ha_high) : bar.ha_high;
        any = true;
    }
    // A flat range would make the row height 0, and rowOf divides by it.
    if (!any || !(hi > lo))
        return false;
    const int rows = std::clamp(params.rows, 6, 120);
    const double h = (hi - lo) / rows;
    // From 100 to 124 in 24 rows, a price of 124 computes as row 24 and is clamped to the top row,
    // 23.
    const auto rowOf = [&](double price) { return std::clamp(int((price - lo) / h), 0, rows - 1); };
    out.rows.assign(std::size_t(rows), 0.0);
    double total = 0;
    for (int64_t i = 0; i < count; ++i) {
        const ChartV2Bar& bar = bars[i];
        if (!inRange(bar) || !(bar.volume > 0))
            continue;
        const int first = rowOf(std::min(bar.ha_low, bar.ha_high));
        const int last = rowOf(std::max(bar.ha_low, bar.ha_high));
        // A bar's volume is split evenly over the rows it touches: 80 across rows 3 to 6 adds 20
        // to each.
        const int n = std::max(1, last - first + 1);
        for (int row = first; row <= last; ++row)
            out.rows[std::size_t(row)] += bar.volume / n;
        total += bar.volume;
    }
    int poc = 0;
    for (int row = 1; row < rows; ++row) {
        // Strictly greater, so the lowest of equally large rows wins.
        if (out.rows[std::size_t(row)] > out.rows[std::size_t(poc)])
            poc = row;
    }
    if (!(out.rows[std::size_t(poc)] > 0))
        return false;
    double running = out.rows[std::size_t(poc)];
    int up = poc;
    int down = poc;
    // Grows the value area from the largest row, taking the bigger neighbour each time and the
    // upper one on a tie. Rows of 10, 40, 30 and 20 with the rest empty and a share of 0.75 need
    // 75: 40 grows to 70, then 90, and covers rows 1 to 3.
    while (total * params.valueArea > running) {
        if (down < 1 && up >= rows - 1)
            break;
        // -1 marks a missing neighbour, as row volumes are never negative.
        const double above = up < rows - 1 ? out.rows[std::size_t(up + 1)] : -1;
        const double below = down >= 1 ? out.rows[std::size_t(down - 1)] : -1;
        if (above < 0 && below < 0)
            break;
        if (above >= below)
            running += out.rows[std::size_t(++up)];
        else
            running += out.rows[std::size_t(--down)];
    }
    out.low = lo;
    out.high = hi;
    out.rowHeight = h;
    out.pocRow = poc;
    out.valueAreaTopRow = up;
    out.valueAreaBottomRow = down;
    // The top is the upper edge of its row, hence up + 1, while the bottom is a lower edge.
    // pocPrice is a row's middle: low 100, height 2 and row 5 give 111.
    out.valueAreaTop = lo + (up + 1) * h;
    out.valueAreaBottom = lo + down * h;
    out.pocPrice = lo + (poc + 0.5) * h;
    return true;
}

} // namespace veltrane
