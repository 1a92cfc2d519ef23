// The percentile and jitter read off the ring of the chart's last frames.
#include "charts/ChartPerfCounters.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kJitterMinFrames = 20;

} // namespace

double ChartPerfCounters::frameTimePercentile(double p) const
{
    const int count = frameCount;
    if (count == 0)
        return 0;
    std::array<double, kRingFrames> sorted = frameMs;
    std::sort(sorted.begin(), sorted.begin() + count);
    const long at = std::clamp<long>(std::lround(double(count - 1) * p / 100.0), 0, count - 1);
    return sorted[size_t(at)];
}

double ChartPerfCounters::frameJitterMs() const
{
    const int count = stampCount;
    if (count < kJitterMinFrames)
        return -1;
    // Oldest first: a full ring starts at its write index.
    const int oldest = count < kRingFrames ? 0 : stampIndex;
    double sum = 0;
    double sumSquares = 0;
    double previous = frameStampMs[size_t(oldest)];
    for (int i = 1; i < count; ++i) {
        const double stamp = frameStampMs[size_t((oldest + i) % kRingFrames)];
        const double interval = stamp - previous;
        sum += interval;
        sumSquares += interval * interval;
        previous = stamp;
    }
    const double n = double(count - 1);
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, sumSquares / n - mean * mean));
}

} // namespace veltrane
