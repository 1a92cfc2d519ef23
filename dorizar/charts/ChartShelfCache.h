// The large resting levels ("shelves") a chart reads off the depth-heat memory for the
// displayed range, kept while the book, the range and their freshness stay: every frame
// asks, books come ten times a second.
#pragma once

#include "charts/DepthHeatStore.h"
#include "charts/RestingLevel.h"

#include <QList>

#include <cstdint>

namespace veltrane {

// Guarantees: the shelves handed out are those the store of the revision held gives for
// the range, read at a clock at which every one of them is still fresh.
class ChartShelfCache {
public:
    // Book levels resting now (seen within 5 s of nowMs) with a price in [low, high].
    // `freshUntilMs`, when given, gets the first instant one of them is no longer fresh.
    static QList<RestingLevel> freshRestingLevels(const DepthHeatStore& store, double low, double high, int64_t nowMs,
                                                  int64_t* freshUntilMs = nullptr);

    // The large fresh levels in [low, high], read off the store again only when its
    // revision, the range or the freshness of what is held changed.
    const QList<RestingLevel>& shelves(const DepthHeatStore& store, double low, double high, int64_t nowMs);
    // Times the shelves were read off the store.
    uint64_t reads() const { return reads_; }

private:
    uint64_t revision_ = 0;
    double low_ = 0;
    double high_ = 0;
    int64_t fromMs_ = 0;
    int64_t untilMs_ = 0;
    QList<RestingLevel> shelves_;
    uint64_t reads_ = 0;
};

} // namespace veltrane
