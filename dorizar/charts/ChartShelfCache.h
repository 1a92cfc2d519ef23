// The large resting levels ("shelves") a chart reads off the depth-heat memory for the
// displayed range, kept while the book, the range and their freshness stay: every frame
// asks, books come ten times a second.
#pragma once

#include "charts/RestingLevel.h"

#include <QList>

#include <cstdint>

namespace veltrane {

struct ChartShelfCache {
    uint64_t revision = 0;
    double low = 0;
    double high = 0;
    int64_t fromMs = 0;
    int64_t untilMs = 0;
    QList<RestingLevel> shelves;
    // Times the shelves were read off the book.
    uint64_t reads = 0;
};

} // namespace veltrane
