// How many independent things agree with a dealer-gamma level: the level itself, the
// nearest node of the visible volume profile (POC, VAH or VAL) and the largest resting
// size near it. Pure functions, any thread.
#pragma once

#include "charts/RestingLevel.h"

#include <QList>
#include <QString>

namespace veltrane {

struct GexConfluence {
    int count = 1;
    // The agreeing things joined by ", ", e.g. "VAH, 1240 resting".
    QString description;
};

// Fewer fresh resting levels than this claim no shelf at all.
inline constexpr int kShelfMinLevels = 8;

// The levels, in input order, whose size is at least 3 x the median (at least 1) and at
// least the 90th percentile of the sizes.
QList<RestingLevel> selectLargeRestingLevels(const QList<RestingLevel>& levels);

// Node prices of 0 are absent. Only the nearest node within the tolerance counts (on equal
// distance VAL beats VAH beats POC), and only the largest shelf within it.
GexConfluence gexConfluence(double price, double tolerance, double poc, double vah, double val,
                            const QList<RestingLevel>& shelves);

} // namespace veltrane
