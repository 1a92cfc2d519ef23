// Swing highs and lows of a bar series, and the footprint level that marks
// each swing when enough volume traded there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace veltrane::core::chart_v2 {

inline constexpr std::size_t kSwingLookback = 15;
inline constexpr double kSwingVolumeThreshold = 20.0;

enum class SwingKind : uint8_t { High, Low };

struct SwingPoint {
    std::size_t barIndex = 0;
    SwingKind kind = SwingKind::High;
    bool operator==(const SwingPoint&) const = default;
};

// One footprint level of a bar, already snapped to its tick row.
struct FootprintLevel {
    int64_t row = 0;
    double buyVolume = 0.0;
    double sellVolume = 0.0;
    uint32_t tradeCount = 0;
};

struct SwingLevel {
    uint32_t barIndex = 0;
    double price = 0.0;
    double buyVolume = 0.0;
    double sellVolume = 0.0;
    bool sellDominant = false;
};

// Bars that stand strictly above (highs) or below (lows) every bar within
// `lookback` on both sides, in ascending bar order; a bar that is both
// appears twice, high first. `highs` and `lows` have one entry per bar.
std::vector<SwingPoint> findSwingPoints(std::span<const double> highs, std::span<const double> lows,
                                        std::size_t lookback = kSwingLookback);

// The swing level of one swing bar: its heaviest level (later wins ties)
// when that level's stronger side reaches the threshold.
std::optional<SwingLevel> swingLevelAt(uint32_t barIndex, std::span<const FootprintLevel> levels, double tickSize);

}  // namespace veltrane::core::chart_v2
