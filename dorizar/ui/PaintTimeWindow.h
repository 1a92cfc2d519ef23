#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace veltrane {

// The last paint durations of one kind of view, newest overwriting the oldest.
struct FrameTimeStats {
    std::array<double, 256> ring{};
    int writeIndex = 0;
    int count = 0;
    double lastMs = 0;
    uint64_t frames = 0;

    // The held durations, oldest first.
    std::vector<double> samples() const;
};

struct PaintPercentiles {
    double p50 = 0;
    double p95 = 0;
};

// Median and 95th percentile of the samples (index round((n - 1) x q), half up);
// none without samples.
std::optional<PaintPercentiles> paintPercentiles(std::vector<double> samples);

// A process-wide window of paint durations; painters may record from any thread.
class PaintTimeWindow {
public:
    void record(double ms);
    FrameTimeStats stats() const;
    void clear();

private:
    mutable std::mutex mutex_;
    FrameTimeStats stats_;
};

// Filled by the price chart and the depth ladder, read by the performance overlay.
PaintTimeWindow& chartPaintTimes();
PaintTimeWindow& domPaintTimes();

} // namespace veltrane
