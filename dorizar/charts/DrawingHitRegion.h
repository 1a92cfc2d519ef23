// Where a painted drawing answers the pointer: a rectangle or a segment, with the
// drawing's id and the part it stands for (0 the body, 1 to 3 the anchor handles).
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <cstdint>

namespace veltrane {

struct DrawingHitRegion {
    QRectF rect;
    int64_t levelId = 0;
    int32_t part = 0;
    bool isSegment = false;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    // A segment matches within this many pixels.
    static constexpr double kSegmentReach = 5.0;

    static DrawingHitRegion box(const QRectF& rect, int64_t levelId, int32_t part)
    {
        DrawingHitRegion region;
        region.rect = rect;
        region.levelId = levelId;
        region.part = part;
        return region;
    }
    static DrawingHitRegion segment(const QPointF& from, const QPointF& to, int64_t levelId, int32_t part)
    {
        DrawingHitRegion region;
        region.levelId = levelId;
        region.part = part;
        region.isSegment = true;
        region.x1 = float(from.x());
        region.y1 = float(from.y());
        region.x2 = float(to.x());
        region.y2 = float(to.y());
        return region;
    }
    bool contains(const QPointF& point) const;
};

struct DrawingHit {
    int64_t id = 0;
    int32_t part = 0;
};

// Handles first, then bodies; within each pass the first region in list order wins.
DrawingHit hitTestDrawingRegions(const QList<DrawingHitRegion>& regions, const QPointF& point);

} // namespace veltrane
