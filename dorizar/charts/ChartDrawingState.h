// What the chart holds of its drawings between frames: the hit regions the last frame
// registered, the hover card's level and touch counts.
#pragma once

#include "charts/DrawingComputations.h"
#include "charts/DrawingHitRegion.h"
#include "journal/LevelTouchSummary.h"

#include <QHash>
#include <QList>
#include <QPointF>

#include <cstdint>
#include <vector>

namespace veltrane {

struct ChartLevelCardTarget {
    qint64 id = 0;
    QPointF point;
};

struct ChartDrawingState {
    QList<DrawingHitRegion> hitRegions;
    ChartLevelCardTarget levelCardTarget;
    QHash<int64_t, LevelTouchSummary> levelSummaries;
    // Reused by the computed kinds from frame to frame.
    std::vector<ZigZagPivot> zigZagScratch;
    AnchoredVwapSeries vwapScratch;
    RangeProfile profileScratch;
};

} // namespace veltrane
