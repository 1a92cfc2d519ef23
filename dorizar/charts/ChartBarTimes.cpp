/*
 * Binary searches over the loaded bars turn times into bar positions, and the viewport turns those
 * into x and back. The searches need the bars in ascending time order and compare through barMs,
 * so a series stored in seconds answers like one in milliseconds. timeToXClamped tries timeToX
 * first and extrapolates when that finds no bar. Nothing is cached: each call reads through the
 * pointer, so the result must outlive this object.
 */
#include "charts/ChartBarTimes.h"

#include "charts/ChartBuildJob.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// Also stands in when the next bar does not start later, so xInBar never divides by zero.
constexpr int64_t kLastBarMs = 60000;

int64_t barMs(const ChartV2Bar& bar)
{
    return barTimeMs(double(bar.time));
}

} // namespace

int64_t ChartBarTimes::timeAt(int64_t index) const
{
    if (index < 0 || index >= count())
        return 0;
    return barMs(bars_->bars[index]);
}

int64_t ChartBarTimes::lowerBound(int64_t timeMs) const
{
    if (count() == 0)
        return 0;
    const ChartV2Bar* first = bars_->bars;
    // A time between bars 3 and 4 gives 4, and so does a time equal to bar 4's own.
    const ChartV2Bar* found = std::partition_point(
        first, first + count(), [timeMs](const ChartV2Bar& bar) { return barMs(bar) < timeMs; });
    return int64_t(found - first);
}

bool ChartBarTimes::timeToX(int64_t timeMs, const ChartViewport& viewport, int64_t viewBars, float& x) const
{
    const int64_t n = count();
    if (n == 0)
        return false;
    // A bar cut by either edge still counts as visible.
    const double left = std::max(0.0, viewport.firstBar);
    // A view of 5 bars from 10.4 covers bars 10 to 15: floor gives 10, and ceil(15.4) gives an end
    // of 16.
    const int64_t first = std::min<int64_t>(int64_t(std::floor(left)), n);
    const int64_t end = std::min<int64_t>(n, int64_t(std::ceil(left + double(std::max<int64_t>(viewBars, 1)))));
    if (first >= end)
        return false;
    const ChartV2Bar* begin = bars_->bars + first;
    const ChartV2Bar* stop = bars_->bars + end;
    if (timeMs < barMs(*begin) || timeMs > barMs(*(stop - 1)))
        return false;
    // The range check above guarantees a hit, so `at` never equals stop and can be read.
    const ChartV2Bar* at = std::lower_bound(
        begin, stop, timeMs, [](const ChartV2Bar& bar, int64_t value) { return barMs(bar) < value; });
    // Halfway between two bars goes to the earlier one.
    if (at != begin && timeMs - barMs(*(at - 1)) <= barMs(*at) - timeMs)
        --at;
    const double index = double(at - bars_->bars);
    x = float((index - viewport.firstBar + 0.5) * viewport.barWidth + viewport.left);
    return true;
}

float ChartBarTimes::timeToXClamped(int64_t timeMs, const ChartViewport& viewport, int64_t viewBars,
                                    uint64_t firstVisible, int64_t visibleCount, float plotLeft, bool& inside) const
{
    float x = 0;
    // The time is checked first, so 0 never snaps to a bar.
    inside = timeMs > 0 && timeToX(timeMs, viewport, viewBars, x);
    if (inside)
        return x;
    const int64_t n = count();
    if (n == 0 || visibleCount <= 0)
        return plotLeft;
    const int64_t first = std::min<int64_t>(int64_t(firstVisible), n - 1);
    const int64_t last = std::min<int64_t>(first + visibleCount, n) - 1;
    const int64_t b = timeAt(first);
    const int64_t c = timeAt(last);
    const float xb = viewport.barToX(uint64_t(first));
    // One visible bar gives no slope, and equal times would divide by zero.
    if (first >= last || b >= c)
        return xb;
    const float xc = viewport.barToX(uint64_t(last));
    // Not held to the plot: with the first and last visible bars 10 minutes apart at x 100 and
    // 200, one minute past the last gives 210.
    return float(xb + double(timeMs - b) / double(c - b) * (xc - xb));
}

int64_t ChartBarTimes::timeAtX(float x, const ChartViewport& viewport, uint64_t firstVisible,
                               int64_t visibleCount) const
{
    if (count() == 0 || visibleCount <= 0)
        return 0;
    // visibleCount is at least 1 here, so the subtraction cannot go below firstVisible.
    const uint64_t last = firstVisible + uint64_t(visibleCount) - 1;
    const uint64_t index = std::min({viewport.xToBar(x), last, uint64_t(count() - 1)});
    return timeAt(int64_t(index));
}

float ChartBarTimes::xInBar(int64_t timeMs, const ChartViewport& viewport, uint64_t firstVisible,
                           int64_t visibleCount) const
{
    constexpr float none = std::numeric_limits<float>::quiet_NaN();
    const int64_t n = count();
    if (n == 0 || visibleCount <= 0)
        return none;
    const ChartV2Bar* begin = bars_->bars;
    // Counts the bars that open at or before the time, so the one holding it is upTo - 1.
    const int64_t upTo = std::upper_bound(begin, begin + n, timeMs,
                                          [](int64_t value, const ChartV2Bar& bar) { return value < barMs(bar); })
        - begin;
    if (upTo == 0)
        return none;
    const int64_t bar = upTo - 1;
    const int64_t first = int64_t(firstVisible);
    if (bar < first || bar >= first + visibleCount)
        return none;
    const int64_t openMs = barMs(begin[bar]);
    int64_t duration = kLastBarMs;
    if (bar + 1 < n) {
        const int64_t gap = barMs(begin[bar + 1]) - openMs;
        if (gap >= 1)
            duration = gap;
    }
    // Past the last bar's minute this stays at 1, the bar's right edge.
    const double into = std::clamp(double(timeMs - openMs) / double(duration), 0.0, 1.0);
    return viewport.barToX(uint64_t(bar)) + float(into - 0.5) * viewport.barWidth;
}

} // namespace veltrane
