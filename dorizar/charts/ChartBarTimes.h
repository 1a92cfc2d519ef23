// The times of the loaded bars and their places on the time axis: time to x and back,
// and the first bar at or after a time. A view over the installed series; it owns
// nothing and is made where it is used.
#pragma once

#include "charts/ChartViewport.h"
#include "veltrane/chart_v2.h"

#include <cstdint>

namespace veltrane {

// Guarantees: without bars every answer is "none" (0, false, the plot's left edge); an
// index it reads is always one of the loaded bars.
class ChartBarTimes {
public:
    explicit ChartBarTimes(const ChartV2Result* bars) : bars_(bars) {}

    int64_t count() const { return bars_ != nullptr ? int64_t(bars_->bar_count) : 0; }
    // The bar's time in ms (a stored time in seconds is multiplied); 0 outside the bars.
    int64_t timeAt(int64_t index) const;
    // The first bar at or after the time; count() when none is.
    int64_t lowerBound(int64_t timeMs) const;

    // x of the visible bar nearest the time (a tie goes to the earlier bar); false outside
    // the bars in view (viewBars of them from the viewport's first, a cut bar counting).
    bool timeToX(int64_t timeMs, const ChartViewport& viewport, int64_t viewBars, float& x) const;
    // The same; outside the visible bars `inside` is false and x is extrapolated along them.
    float timeToXClamped(int64_t timeMs, const ChartViewport& viewport, int64_t viewBars, uint64_t firstVisible,
                         int64_t visibleCount, float plotLeft, bool& inside) const;
    // Time of the visible bar under x; 0 without visible bars.
    int64_t timeAtX(float x, const ChartViewport& viewport, uint64_t firstVisible, int64_t visibleCount) const;
    // x of a time inside its visible bar, in proportion to the bar's length (the last bar
    // counts one minute); NaN when the time precedes the bars or its bar is not in view.
    float xInBar(int64_t timeMs, const ChartViewport& viewport, uint64_t firstVisible, int64_t visibleCount) const;
    // xInBar over one view, for the painters that place marks by time.
    auto xInBarOver(const ChartViewport& viewport, uint64_t firstVisible, int64_t visibleCount) const
    {
        return [times = *this, viewport, firstVisible, visibleCount](int64_t timeMs) {
            return times.xInBar(timeMs, viewport, firstVisible, visibleCount);
        };
    }

private:
    const ChartV2Result* bars_;
};

} // namespace veltrane
