// One list of round trips reduced to the session figures the ladders show: counts, money
// totals, averages, ratios, the equity curve's extremes and how far the fees can be trusted.
#pragma once

#include "journal/JournalRecords.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>

namespace veltrane {

struct SymbolSessionQuery {
    QString symbol;                                 // empty: every symbol
    int64_t sinceMs = 0;                            // trades closed before it are left out
    QString excludeAccount = QStringLiteral("SIM");
    QString excludeFillSource = QStringLiteral("SIM_THEO");
    // Passed through to the record unchanged.
    bool positionOpen = false;
    bool unrealizedKnown = false;
    double unrealizedPnl = 0.0;
    int positionQty = 0;
};

enum class ProfitFactorKind : int { None = 0, NoLosses = 1, Value = 2 };

struct SymbolSessionStats {
    bool valid = false;
    QString symbol;
    int64_t sinceMs = 0;
    int trades = 0;
    int quantity = 0; // rounded |peak quantity| summed over the trades
    double gross = 0.0;
    double fees = 0.0;
    double net = 0.0;
    int winners = 0;
    int losers = 0;
    int scratches = 0;
    double grossWins = 0.0;
    double grossLosses = 0.0; // positive
    double avgWin = kJournalNaN;
    double avgLoss = kJournalNaN; // negative
    double winRatePct = kJournalNaN;
    double profitFactor = kJournalNaN;
    ProfitFactorKind profitFactorKind = ProfitFactorKind::None;
    bool hasCurve = false;
    double maxDrawdown = 0.0;
    double maxRunUp = 0.0;
    int estimatedFeeTrades = 0;
    int unverifiedFeeTrades = 0;
    bool feesAllReported = true;
    QString commissionNote;
    bool positionOpen = false;
    bool unrealizedKnown = false;
    double unrealizedPnl = 0.0;
    int positionQty = 0;

    // Field by field, a NaN equal to a NaN: the ladder repaints only when a figure changed.
    friend bool operator==(const SymbolSessionStats& a, const SymbolSessionStats& b);
};

// The figures of the list, oldest close first; the caller's list keeps its order.
SymbolSessionStats computeTradeStats(const SymbolSessionQuery& query, const QList<JournalTrade>& trades);

// The closed trades of the query's symbol from sinceMs on, in one store query (GUI thread).
SymbolSessionStats tradeStatsFor(const SymbolSessionQuery& query);

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::SymbolSessionStats)
