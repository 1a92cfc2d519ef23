// How much of its best open profit a closed trade kept, and how much heat it took, for
// trades whose excursions were marked while they were open. Pure: no store, no clock.
#pragma once

#include "journal/JournalRecords.h"

#include <QColor>
#include <QHash>
#include <QList>

#include <array>
#include <cstdint>

namespace veltrane {

struct ExitPoint {
    int64_t tradeId = 0;
    double peak = 0.0;
    double net = 0.0;
    double heat = 0.0; // the trade's mae when negative, else 0
    QColor color;      // invalid when none
};

struct ExitEfficiency {
    int32_t graded = 0;         // closed trades with a peak above 0
    int32_t neverFavorable = 0; // closed, not imported, peak 0 or below
    int32_t imported = 0;       // closed trades with a fill of an import source
    double netSum = 0.0;
    double peakSum = 0.0;
    double heatSum = 0.0; // positive
    double medianEfficiency = kJournalNaN;
    // Giveback 1 - net / peak: below 0.1, 0.25, 0.5, 0.75, 0.9, then 0.9 or more.
    std::array<int32_t, 6> givebackBuckets{};
    QList<ExitPoint> points;

    // Money-weighted: NaN while nothing peaked above 0.
    double efficiency() const { return peakSum > 0.0 ? netSum / peakSum : kJournalNaN; }
    double leftOnTable() const { return peakSum - netSum; }
};

// Grades the closed trades of the list in order; an ExitPoint takes the colour of the
// first of the trade's tags that has a valid colour in `tagColors`.
ExitEfficiency exitEfficiency(const QList<JournalTrade>& trades, const QHash<int32_t, QColor>& tagColors);

} // namespace veltrane
