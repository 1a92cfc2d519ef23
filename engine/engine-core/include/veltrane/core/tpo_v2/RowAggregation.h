// How many ticks one profile row holds, so rows stay readable on screen.
#pragma once

#include "veltrane/core/tpo_v2/Candle.h"

#include <cstdint>
#include <span>
#include <vector>

namespace veltrane::core::tpo_v2 {

inline constexpr uint32_t kMaxAggregation = 32;

// 1 when rows of one tick are at least `min_row_height_px` tall on a profile of
// `profile_height_px` spanning `price_range`; else the factor that makes them so, up to 32.
uint32_t aggregation_factor(double tick_size, double price_range, double profile_height_px,
                            double min_row_height_px) noexcept;

struct MergedLevels {
    std::vector<std::vector<CandleLevel>> levels;  // one list per candle, sorted by merged row
    double tick_size = 0.0;                        // the merged row height
};

// One candle's levels folded into rows of `factor` ticks (row floor(row / factor));
// sides summed, trades summed with saturation. `factor` 1 or less keeps the list.
std::vector<CandleLevel> merge_level_list(std::span<const CandleLevel> levels, uint32_t factor);

MergedLevels merge_levels(std::span<const std::vector<CandleLevel>> lists, double tick_size, uint32_t factor);

}  // namespace veltrane::core::tpo_v2
