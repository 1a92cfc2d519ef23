// The figures the journal's views show: equity curves, a day-by-day P&L, grouped tables
// (per tag, symbol, playbook setup and gamma regime), the R histogram and a block of
// performance figures. A figure with no samples is NaN, never 0.
#pragma once

#include "journal/JournalRecords.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

namespace veltrane {

struct EquityCurves {
    QList<int64_t> closeMs;
    QList<double> equity;
    QHash<int32_t, QList<double>> tagEquity; // every list as long as closeMs
};

struct DayPnl {
    double netPnl = 0.0;
    int32_t trades = 0;
    int32_t winners = 0;
    int32_t losers = 0;
};

struct JournalStatsRow {
    QString label;
    QColor color;         // invalid when the row has none
    int64_t id = 0;       // tag id, playbook node id, else 0
    int64_t snapshotId = -1;
    int32_t tagKind = -1;
    int32_t trades = 0;
    double winRatePct = kJournalNaN;
    double netPnl = 0.0;
    double avgNet = 0.0;
    double avgR = kJournalNaN;
    double totalR = kJournalNaN;
    double profitFactor = kJournalNaN;
    double bestNet = 0.0;
    double worstNet = 0.0;
    double maxDrawdown = 0.0; // setup rows only
};

// The running sums behind one row.
struct StatsAccumulator {
    int32_t trades = 0;
    int32_t winners = 0;
    int32_t losers = 0;
    double netSum = 0.0;
    double winSum = 0.0;
    double lossSum = 0.0; // positive
    double rSum = 0.0;
    int32_t rCount = 0;
    double best = 0.0;
    double worst = 0.0;

    void add(double net, double r);
    // The row's counts and ratios; label, colour and ids are the caller's.
    JournalStatsRow row() const;
};

struct GammaRegimeStats {
    int32_t regime = 2; // 0 positive gamma, 1 negative gamma, 2 none captured
    JournalStatsRow stats;
    int32_t zeroDteSamples = 0;
    double zeroDteMean = kJournalNaN;
    int32_t wallSamples = 0;
    double wallDistMedian = kJournalNaN;
};

struct RMultipleHistogram {
    // floor(R) of -4 or less, -3, -2, -1, 0, 1, 2, 3 or more.
    std::array<int32_t, 8> bins{};
    int32_t noStop = 0; // closed trades without an R
};
using RHistogram = RMultipleHistogram;

// The bin (0 to 7) of a known R multiple: floor(R) clamped to -4..3, plus 4.
int rHistogramBin(double r);

struct PerformanceStats {
    TradeSummary summary; // closed trades only
    double avgWinR = kJournalNaN;
    double avgLossR = kJournalNaN;
    double maxDrawdown = 0.0;
    int32_t maxWinStreak = 0;
    int32_t maxLossStreak = 0;
    int32_t noStop = 0;
};

} // namespace veltrane
