// Times one stage of a frame: the elapsed nanoseconds of the scope's lifetime are added
// to the accumulator it was given.
#pragma once

#include <QElapsedTimer>

namespace veltrane {

class PerfScope {
public:
    explicit PerfScope(double& accumulatorNs);
    ~PerfScope();
    PerfScope(const PerfScope&) = delete;
    PerfScope& operator=(const PerfScope&) = delete;

private:
    double& accumulatorNs_;
    QElapsedTimer timer_;
};

} // namespace veltrane
