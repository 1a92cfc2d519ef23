// One classified touch of a level, as the levels store records and returns it.
#pragma once

#include <cstdint>

namespace veltrane {

// The stored values of a touch's kind.
enum class LevelTouchKind : int32_t { Touch = 0, Respected = 1, Broken = 2, Retest = 3 };
// Where a touch was measured.
enum class LevelTouchSource : int32_t { Live = 0, Backfill = 1 };

struct LevelTouchRow {
    int64_t tsMs = 0;
    int32_t kind = int32_t(LevelTouchKind::Touch);
    double price = 0.0;
    double reactionTicks = 0.0;
    double mfeTicks = 0.0;
    int32_t source = int32_t(LevelTouchSource::Live);
    int64_t timeAtLevelMs = 0;
};

} // namespace veltrane
