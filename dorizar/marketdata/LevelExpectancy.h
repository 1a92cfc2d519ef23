// How closed round trips entered at a saved price level performed: the order ticket's
// hint and the analytics levels scorecard. Any round-trip record with `symbol`,
// `isOpen()`, `entryFills`, `netPnl` and `rMultiple` will do, so the journal's records
// need not live in this area. Pure, safe on any thread.
#pragma once

#include "marketdata/AverageFillPrice.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cmath>
#include <limits>

namespace veltrane {

// Level prices by the symbol they were drawn on.
using LevelsBySymbol = QHash<QString, QList<double>>;

struct LevelExpectancy {
    int count = 0;  // round trips entered at a level
    int wins = 0;   // net above 0
    int losses = 0; // net below 0; a scratch is neither
    double sumNet = 0.0;
    double sumR = 0.0;
    int rCount = 0; // round trips with a known R multiple

    // NaN, shown as a dash, without samples.
    double expectancy() const { return count < 1 ? std::numeric_limits<double>::quiet_NaN() : sumNet / count; }
    double avgR() const { return rCount < 1 ? std::numeric_limits<double>::quiet_NaN() : sumR / rCount; }

    void addRoundTrip(double net, double rMultiple);
};

// Whether `entryPrice` lies within `toleranceTicks` ticks of a level (above 0) drawn on
// the symbol itself, ignoring case, or on its root ("ES" levels score an "ESM6" trade).
bool isEntryAtLevel(const QString& symbol, double entryPrice, const LevelsBySymbol& levels, int toleranceTicks);

template <typename Trades>
LevelExpectancy levelExpectancy(const Trades& trades, const LevelsBySymbol& levels, int toleranceTicks)
{
    LevelExpectancy result;
    if (levels.isEmpty())
        return result;
    for (const auto& trade : trades) {
        if (trade.isOpen())
            continue;
        if (isEntryAtLevel(trade.symbol, averageFillPrice(trade.entryFills), levels, toleranceTicks))
            result.addRoundTrip(trade.netPnl, trade.rMultiple);
    }
    return result;
}

// The name the order ticket's edge hint uses for the same figures.
using LevelTradeStats = LevelExpectancy;
template <typename Trades>
LevelTradeStats levelTradeStats(const Trades& trades, const LevelsBySymbol& levels, int tickMultiple)
{
    return levelExpectancy(trades, levels, tickMultiple);
}

} // namespace veltrane
