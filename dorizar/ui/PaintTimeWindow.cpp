/*
 * Keeps the latest 256 paint durations in a ring and derives percentiles from them. Recording,
 * copying and clearing take the window's mutex. Readers get a copy, so unrolling and sorting it
 * happen outside the lock.
 */
#include "ui/PaintTimeWindow.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

std::vector<double> FrameTimeStats::samples() const
{
    std::vector<double> out;
    out.reserve(size_t(count));
    const int size = int(ring.size());
    // Until the ring fills, slot 0 is the oldest; afterwards it is writeIndex, the slot the next
    // record overwrites.
    const int first = count < size ? 0 : writeIndex;
    for (int i = 0; i < count; ++i)
        out.push_back(ring[size_t((first + i) % size)]);
    return out;
}

std::optional<PaintPercentiles> paintPercentiles(std::vector<double> samples)
{
    if (samples.empty())
        return std::nullopt;
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        // With ten samples, q = 0.5 gives floor(5.0) = 5, the sixth smallest; q = 0.95 gives
        // floor(9.05) = 9, the largest.
        const double index = std::floor(double(samples.size() - 1) * q + 0.5);
        return samples[std::clamp<size_t>(size_t(std::max(index, 0.0)), 0, samples.size() - 1)];
    };
    return PaintPercentiles{at(0.5), at(0.95)};
}

void PaintTimeWindow::record(double ms)
{
    const std::lock_guard lock(mutex_);
    stats_.ring[size_t(stats_.writeIndex)] = ms;
    stats_.writeIndex = (stats_.writeIndex + 1) % int(stats_.ring.size());
    stats_.count = std::min(stats_.count + 1, int(stats_.ring.size()));
    stats_.lastMs = ms;
    // Unlike count, this keeps rising once the ring is full.
    ++stats_.frames;
}

FrameTimeStats PaintTimeWindow::stats() const
{
    const std::lock_guard lock(mutex_);
    return stats_;
}

void PaintTimeWindow::clear()
{
    const std::lock_guard lock(mutex_);
    stats_ = FrameTimeStats{};
}

PaintTimeWindow& chartPaintTimes()
{
    static PaintTimeWindow window;
    return window;
}

PaintTimeWindow& domPaintTimes()
{
    static PaintTimeWindow window;
    return window;
}

} // namespace veltrane
