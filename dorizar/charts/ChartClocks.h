// The chart's clocks, each a seam tests replace: the wall clock of bars, polls and the
// status line, the steady clock of gestures and easing, and what a paint took.
#pragma once

#include <QtGlobal>

#include <functional>

class QElapsedTimer;

namespace veltrane {

// Every clock always answers: one a test has not set, or set to nothing, is the system's
// (the wall clock, the monotonic clock, what the monotonic clock measured of a paint).
class ChartClocks {
public:
    qint64 wallMs() const;
    void setWall(std::function<qint64()> clock) { wall_ = std::move(clock); }
    qint64 steadyMs() const;
    void setSteady(std::function<qint64()> clock) { steady_ = std::move(clock); }
    // What the paint started by `took` has taken, in ms.
    double paintTookMs(const QElapsedTimer& took) const;
    // What each paint takes, in ms, in place of what the monotonic clock measured: what
    // paints took decides what the chart's next frames claim on the pacer and whether they
    // fit, and a test's paints take what it says whatever the machine's load.
    void setPaintCost(std::function<double()> cost) { paintCost_ = std::move(cost); }

private:
    std::function<qint64()> wall_;
    std::function<qint64()> steady_;
    std::function<double()> paintCost_;
};

} // namespace veltrane
