// The fixed-volume delta buckets beside the ladder: the newest four buckets' signed volume
// by row, each cell tinted by its share of its bucket's largest.
#pragma once

#include "dom/DomFrameLayout.h"
#include "dom/DomPaintSnapshot.h"

class QPainter;

namespace veltrane {

class DomRowGrid;

class DomVolumeBuckets {
public:
    static constexpr int kColumns = 4;
    // The closed buckets and the open one of the snapshot, the newest at the right, in the
    // column against the grid's rows.
    static void paint(QPainter& painter, const DomRowGrid& grid, const DomColumnSpan& column,
                      const DomPaintSnapshot& snapshot);
};

} // namespace veltrane
