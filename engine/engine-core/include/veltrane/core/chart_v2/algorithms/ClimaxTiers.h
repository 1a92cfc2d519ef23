// Climax tiers: bars graded by the RSI of cumulative volume delta.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace veltrane::core::chart_v2 {

inline constexpr std::size_t kClimaxRsiPeriod = 30;

// 1-3: buying climax (RSI above 70, 75, 80); 4-6: selling climax (below 30,
// 25, 20); 0 otherwise, also for a missing or NaN RSI. Bounds are strict.
uint8_t climaxTier(std::optional<double> rsi);

// Wilder's RSI over the running sum of (buy - sell) volume, fed one bar at a
// time in series order. The first `kClimaxRsiPeriod` bars have no value.
class CvdRsi {
public:
    std::optional<double> next(double buyVolume, double sellVolume);

private:
    std::size_t index_ = 0;
    double cvd_ = 0.0;
    double gain_ = 0.0;  // sum of gains until the period is full, then the average
    double loss_ = 0.0;
};

}  // namespace veltrane::core::chart_v2
