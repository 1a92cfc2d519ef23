#include "shell/TradeOutcomeTags.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace veltrane {

namespace {

constexpr double kGaveBackPeakTicks = 8.0;
constexpr double kGaveBackKeptShare = 0.4;
constexpr double kLevelTicks = 3.0;
constexpr double kWallTicks = 6.0;
constexpr double kChaseTicks = 4.0;
// Prices a few ticks apart compare with a little room for binary fractions.
constexpr double kPriceSlack = 1e-9;

bool usable(double price)
{
    return std::isfinite(price) && price > 0;
}

double entryPrice(const QList<JournalFill>& entries)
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

std::optional<double> intentPrice(const QList<JournalFill>& entries)
{
    double notional = 0.0;
    double weight = 0.0;
    for (const JournalFill& fill : entries) {
        if (!usable(fill.intentPrice))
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
    const double entry = entryPrice(trade.entryFills);
    if (trade.closeMs <= 0 || !usable(tick) || !usable(entry))
        return {};
    const bool shortTrade = trade.direction < 0;
    QStringList tags;

    const double multiplier = trade.multiplier > 0 && std::isfinite(trade.multiplier) ? trade.multiplier : 1.0;
    const double tickValue = tick * multiplier;
    if (std::isfinite(trade.mfe) && trade.mfe > 0 && tickValue > 0 && trade.mfe >= kGaveBackPeakTicks * tickValue
        && trade.netPnl < kGaveBackKeptShare * trade.mfe)
        tags << QLatin1String(kTagGaveItBack);

    for (double level : levels) {
        if (usable(level) && std::abs(entry - level) <= kLevelTicks * tick + kPriceSlack) {
            tags << QLatin1String(kTagAtMyLevel);
            break;
        }
    }

    for (double wall : walls) {
        if (!usable(wall))
            continue;
        const bool ahead = shortTrade ? wall < entry : wall > entry;
        if (ahead && std::abs(wall - entry) <= kWallTicks * tick + kPriceSlack) {
            tags << QLatin1String(kTagIntoTheWall);
            break;
        }
    }

    if (const std::optional<double> intent = intentPrice(trade.entryFills)) {
        const double worse = shortTrade ? *intent - entry : entry - *intent;
        if (worse > kChaseTicks * tick + kPriceSlack)
            tags << QLatin1String(kTagChased);
    }
    return tags;
}

} // namespace veltrane
