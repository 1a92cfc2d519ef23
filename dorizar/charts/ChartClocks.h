// The chart's clocks, each a seam tests replace: the wall clock of bars, polls and the
// status line, the steady clock of gestures and easing (empty: the monotonic clock), and
// what a paint took (empty: what the monotonic clock measured).
#pragma once

#include <QtGlobal>

#include <functional>

namespace veltrane {

struct ChartClocks {
    std::function<qint64()> wall;
    std::function<qint64()> steady;
    std::function<double()> paintCost;
};

} // namespace veltrane
