// The ladder's footprint column as last painted: one kept image per bar, with what its
// cells were drawn from, so a frame redraws only the bars and cells that changed.
#pragma once

#include "dom/DomPrintMemory.h"

#include <QHash>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

namespace veltrane {

struct DomFootprintBarImage {
    uint64_t key = 0;
    QRect area;
    QImage background;
    QImage pixels;
    bool kept = false;
    // What the bar's cells were drawn from besides their levels, and each cell: a bar
    // whose cells keep to their own pixels redraws only the cells that changed.
    uint64_t sharedKey = 0;
    QHash<int64_t, DomBuySell> cells;
    int64_t pocKey = 0;
    // Every cell kept, its texts included, lies on pixels of its own.
    bool cellsApart = false;
};

struct DomFootprintColumn {
    uint64_t cellPaints = 0;
    std::vector<DomFootprintBarImage> images;
    uint64_t columnPaints = 0;
};

} // namespace veltrane
