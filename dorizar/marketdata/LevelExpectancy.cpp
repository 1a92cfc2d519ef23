/*
 * Tallies round trips and decides which entries count as made at a saved level, by distance in the
 * traded symbol's ticks.
 */
#include "marketdata/LevelExpectancy.h"

#include "marketdata/Symbols.h"

namespace veltrane {

void LevelExpectancy::addRoundTrip(double net, double rMultiple)
{
    ++count;
    sumNet += net;
    wins += net > 0.0 ? 1 : 0;
    losses += net < 0.0 ? 1 : 0;
    // An unknown R stays out of both sum and count, or one NaN would spoil the average for good.
    if (!std::isnan(rMultiple)) {
        ++rCount;
        sumR += rMultiple;
    }
}

bool isEntryAtLevel(const QString& symbol, double entryPrice, const LevelsBySymbol& levels, int toleranceTicks)
{
    // Written as a negation so that NaN is turned away too.
    if (!(entryPrice > 0.0))
        return false;
    // With a 0.25 tick and 4 ticks the reach is 1.00: a level at 5000 takes 5001.00 but not
    // 5001.25.
    const double tolerance = tickSizeForSymbol(symbol) * toleranceTicks;
    if (!(tolerance > 0.0))
        return false;
    for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
        const bool sameMarket =
            it.key().compare(symbol, Qt::CaseInsensitive) == 0 || symbolsMatch(it.key(), symbol);
        if (!sameMarket)
            continue;
        for (const double level : it.value()) {
            if (level > 0.0 && std::abs(entryPrice - level) <= tolerance)
                return true;
        }
    }
    return false;
}

} // namespace veltrane
