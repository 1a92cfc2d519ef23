// Where a symbol's market data last came from and when. The process-wide
// registry comes with the watchlist; the panel keeps its own record meanwhile.
#pragma once

#include <cstdint>

namespace veltrane {

enum class FreshnessKind : uint8_t { None = 0, LiveTick = 1, LiveBook = 2, Polled = 3, EngineBars = 4 };

struct FreshnessEntry {
    int64_t lastUpdateMs = 0;  // 0: never
    FreshnessKind kind = FreshnessKind::None;
    int64_t cadenceMs = 0;  // 0 for the live kinds
};

} // namespace veltrane
