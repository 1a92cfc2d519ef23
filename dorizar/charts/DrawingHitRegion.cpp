/*
 * Finds which painted drawing lies under the pointer by testing each region's own shape, a
 * rectangle directly and a segment by the distance to its nearest point.
 */
#include "charts/DrawingHitRegion.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

bool DrawingHitRegion::contains(const QPointF& point) const
{
    if (!isSegment)
        return rect.contains(point);
    const double dx = double(x2) - x1;
    const double dy = double(y2) - y1;
    const double lengthSquared = dx * dx + dy * dy;
    // A segment shrunk to a point keeps t at 0, so the distance is taken to its first end and
    // nothing is divided by zero.
    double t = lengthSquared > 1e-6 ? ((point.y() - y1) * dy + (point.x() - x1) * dx) / lengthSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(point.x() - (x1 + t * dx), point.y() - (y1 + t * dy)) <= kSegmentReach;
}

DrawingHit hitTestDrawingRegions(const QList<DrawingHitRegion>& regions, const QPointF& point)
{
    for (const bool handles : {true, false}) {
        for (const DrawingHitRegion& region : regions) {
            if ((region.part != 0) == handles && region.contains(point))
                return {region.levelId, region.part};
        }
    }
    return {};
}

} // namespace veltrane
