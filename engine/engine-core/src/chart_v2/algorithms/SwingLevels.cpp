/*
 * Finds the bars whose high or low stands out from its neighbours on both sides, and picks the row
 * of a bar that carries the most volume. The two public functions do not call each other: one
 * returns positions in the arrays, the other takes a bar index that it only copies into its
 * result. No state is kept between calls.
 */
#include "veltrane/core/chart_v2/algorithms/SwingLevels.h"

#include "veltrane/core/PriceGrid.h"

#include <algorithm>
#include <cmath>

namespace veltrane::core::chart_v2 {

namespace {

// NaN on either side never disqualifies: the comparisons below are false for it.
bool isSwingHigh(std::span<const double> highs, std::size_t j, std::size_t lookback) {
    for (std::size_t k = 1; k <= lookback; ++k) {
        if (highs[j] <= highs[j - k] || highs[j] <= highs[j + k]) return false;
    }
    return true;
}

bool isSwingLow(std::span<const double> lows, std::size_t j, std::size_t lookback) {
    for (std::size_t k = 1; k <= lookback; ++k) {
        if (lows[j] >= lows[j - k] || lows[j] >= lows[j + k]) return false;
    }
    return true;
}

// On equal totals (or a NaN total) the later level wins.
const FootprintLevel& heaviestLevel(std::span<const FootprintLevel> levels) {
    const FootprintLevel* best = &levels.front();
    for (const FootprintLevel& level : levels.subspan(1)) {
        const double bestTotal = best->buyVolume + best->sellVolume;
        if (!(bestTotal > level.buyVolume + level.sellVolume)) best = &level;
    }
    return *best;
}

}  // namespace

std::vector<SwingPoint> findSwingPoints(std::span<const double> highs, std::span<const double> lows,
                                        std::size_t lookback) {
    std::vector<SwingPoint> points;
    const std::size_t n = std::min(highs.size(), lows.size());
    // Keeps j - k and j + k inside both arrays. With lookback 2, five bars give exactly one
    // candidate, j = 2. With lookback 0 every bar yields a High and a Low.
    if (n <= 2 * lookback) return points;
    for (std::size_t j = lookback; j < n - lookback; ++j) {
        if (isSwingHigh(highs, j, lookback)) points.push_back({j, SwingKind::High});
        if (isSwingLow(lows, j, lookback)) points.push_back({j, SwingKind::Low});
    }
    return points;
}

std::optional<SwingLevel> swingLevelAt(uint32_t barIndex, std::span<const FootprintLevel> levels, double tickSize) {
    if (levels.empty()) return std::nullopt;
    const FootprintLevel& level = heaviestLevel(levels);
    // The threshold applies to the larger side, not to the total. fmax ignores a NaN when the
    // other side is a number.
    const double strongerSide = std::fmax(level.buyVolume, level.sellVolume);
    if (strongerSide < kSwingVolumeThreshold) return std::nullopt;
    return SwingLevel{barIndex, rowToPrice(level.row, tickSize), level.buyVolume, level.sellVolume,
                      !(level.buyVolume > level.sellVolume)};
}

}  // namespace veltrane::core::chart_v2
