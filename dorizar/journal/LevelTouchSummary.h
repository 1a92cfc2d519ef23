// A level's touch statistics, as the levels store summarises them per level.
#pragma once

#include "journal/LevelTouchRow.h"

#include <QList>

#include <cstdint>

namespace veltrane {

struct LevelTouchSummary {
    int32_t touchCount = 0;
    int32_t respectedCount = 0;
    int32_t brokenCount = 0;
    int32_t retestCount = 0;
    int64_t lastTouchMs = 0;
    // 0 when the level was only scored live.
    int64_t backfilledFromMs = 0;
    // Newest first, at most kRecentTouches.
    QList<LevelTouchRow> recent;

    static constexpr int kRecentTouches = 8;
};

} // namespace veltrane
