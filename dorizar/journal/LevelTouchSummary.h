// How a drawn level has fared against the tape: its classified touches and their counts,
// as the levels store hands them to the chart.
#pragma once

#include <QList>

#include <cstdint>

namespace veltrane {

// The stored values of a touch's kind.
enum class LevelTouchKind : int32_t { Touch = 0, Respected = 1, Broken = 2, Retest = 3 };
enum class LevelTouchSource : int32_t { Live = 0, Backfill = 1 };

// One classified touch of a level.
struct LevelTouchRow {
    int64_t tsMs = 0;
    int32_t kind = int32_t(LevelTouchKind::Touch);
    double price = 0.0;
    double reactionTicks = 0.0;
    double mfeTicks = 0.0;
    int32_t source = int32_t(LevelTouchSource::Live);
    int64_t timeAtLevelMs = 0;
};

// The counts of a level's touches, its newest touch and how far back it was scored.
struct LevelTouchSummary {
    int32_t touchCount = 0;
    int32_t respectedCount = 0;
    int32_t brokenCount = 0;
    int32_t retestCount = 0;
    int64_t lastTouchMs = 0;
    // 0 when the level was only ever scored live.
    int64_t backfilledFromMs = 0;
    // Up to 8, newest first.
    QList<LevelTouchRow> recent;
};

} // namespace veltrane
