/*
 * Compares a closed trade's average entry with the trader's levels, the walls and the intended
 * price, and its result with its best open profit, to choose journal tags. Distances are counted
 * in ticks. The four tests are independent, so one trade can carry several tags, and nothing is
 * stored between calls.
 */
#include "shell/TradeOutcomeTags.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace veltrane {

namespace {

constexpr double kOutcomeGaveBackPeakTicks = 8.0;
constexpr double kOutcomeGaveBackKeptShare = 0.4;
constexpr double kOutcomeLevelTicks = 3.0;
constexpr double kOutcomeWallTicks = 6.0;
constexpr double kOutcomeChaseTicks = 4.0;
// Prices a few ticks apart compare with a little room for binary fractions.
constexpr double kOutcomePriceSlack = 1e-9;

bool outcomePriceUsable(double price)
{
    return std::isfinite(price) && price > 0;
}

// Average price weighted by contracts, the sign of qty ignored; 0 when no fill counts, which the
// caller rejects as unusable.
double outcomeEntryPrice(const QList<JournalFill>& entries)
{
    double notional = 0.0;
    double weight = 0.0;
    for (const JournalFill& fill : entries) {
        if (!std::isfinite(fill.price))
            continue;
        notional += fill.price * std::abs(fill.qty);
        weight += std::abs(fill.qty);
    }
    return weight > 0 ? notional / weight : 0.0;
}

// Weighs just the fills that carry an intended price; without one there is no value rather than 0,
// so the chase test is skipped.
std::optional<double> outcomeIntentPrice(const QList<JournalFill>& entries)
{
    double notional = 0.0;
    double weight = 0.0;
    for (const JournalFill& fill : entries) {
        if (!outcomePriceUsable(fill.intentPrice))
            continue;
        notional += fill.intentPrice * std::abs(fill.qty);
        weight += std::abs(fill.qty);
    }
    if (weight <= 0)
        return std::nullopt;
    return notional / weight;
}

} // namespace

int32_t outcomeTagColorIndex(const QString& name)
{
    if (name == QLatin1String(kTagAtMyLevel))
        return 0;
    if (name == QLatin1String(kTagGaveItBack))
        return 1;
    if (name == QLatin1String(kTagChased))
        return 2;
    return 7;
}

QStringList classifyVitalsOutcome(const JournalTrade& trade, const QList<double>& walls, const QList<double>& levels,
                                  double tick)
{
    const double entry = outcomeEntryPrice(trade.entryFills);
    if (trade.closeMs <= 0 || !outcomePriceUsable(tick) || !outcomePriceUsable(entry))
        return {};
    const bool shortTrade = trade.direction < 0;
    QStringList tags;

    const double multiplier = trade.multiplier > 0 && std::isfinite(trade.multiplier) ? trade.multiplier : 1.0;
    const double tickValue = tick * multiplier;
    // With tick 0.25 and multiplier 50 a tick is worth 12.5, so the peak must reach 100; a peak of
    // 100 is tagged when less than 40 was kept.
    if (std::isfinite(trade.mfe) && trade.mfe > 0 && tickValue > 0 && trade.mfe >= kOutcomeGaveBackPeakTicks * tickValue
        && trade.netPnl < kOutcomeGaveBackKeptShare * trade.mfe)
        tags << QLatin1String(kTagGaveItBack);

    for (double level : levels) {
        if (outcomePriceUsable(level) && std::abs(entry - level) <= kOutcomeLevelTicks * tick + kOutcomePriceSlack) {
            tags << QLatin1String(kTagAtMyLevel);
            break;
        }
    }

    for (double wall : walls) {
        if (!outcomePriceUsable(wall))
            continue;
        // Ahead is above the entry for a long and below it for a short; a wall exactly at the
        // entry does not count.
        const bool ahead = shortTrade ? wall < entry : wall > entry;
        if (ahead && std::abs(wall - entry) <= kOutcomeWallTicks * tick + kOutcomePriceSlack) {
            tags << QLatin1String(kTagIntoTheWall);
            break;
        }
    }

    if (const std::optional<double> intent = outcomeIntentPrice(trade.entryFills)) {
        // Positive when the fill was worse than intended. A long meant for 5000 and filled at
        // 5001.25 with tick 0.25 is 5 ticks worse and tagged; exactly 4 is not.
        const double worse = shortTrade ? *intent - entry : entry - *intent;
        if (worse > kOutcomeChaseTicks * tick + kOutcomePriceSlack)
            tags << QLatin1String(kTagChased);
    }
    return tags;
}

} // namespace veltrane
