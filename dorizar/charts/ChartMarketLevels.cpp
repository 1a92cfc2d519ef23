/*
 * Holds the market overlays pushed to a chart and counts changes by group. Each setter stores its
 * value, raises the counters of the groups it affects and returns whether it did; overlayKey()
 * folds the four counters into one key. Value and counter must change together, or whoever
 * compares counters keeps showing old data.
 */
#include "charts/ChartMarketLevels.h"

#include "charts/ChartFrameKeys.h"

#include <algorithm>

namespace veltrane {
namespace {

// Stores a value that differs from the one held; true when it did.
template <typename T>
bool replaced(T& held, const T& value)
{
    // Relies on T's operator==: a difference it does not see is neither stored nor counted.
    if (held == value)
        return false;
    held = value;
    return true;
}

} // namespace

bool ChartMarketLevels::setGexLevels(const QList<DorizarGexLevel>& levels)
{
    // Not compared, so even an equal list raises the counter and returns true.
    gexLevels_ = levels;
    ++gexGeneration_;
    return true;
}

bool ChartMarketLevels::setPeriodLevels(const QList<ChartPeriodLevel>& levels)
{
    periodLevels_ = levels;
    ++periodGeneration_;
    return true;
}

bool ChartMarketLevels::setGexEnabled(bool on)
{
    if (!replaced(gexOn_, on))
        return false;
    ++gexGeneration_;
    return true;
}

bool ChartMarketLevels::setEconEvents(const QList<ChartEconEvent>& events)
{
    if (!replaced(econEvents_, events))
        return false;
    ++econGeneration_;
    return true;
}

bool ChartMarketLevels::setGexStatus(const QString& status)
{
    if (!replaced(gexStatus_, status))
        return false;
    ++gexGeneration_;
    return true;
}

bool ChartMarketLevels::setStrikes(const QList<GexStrike>& strikes)
{
    if (!replaced(strikes_, strikes))
        return false;
    // Strikes count for both the gamma levels and the ladder, so what is cached under either
    // counter is renewed.
    ++gexGeneration_;
    ++ladderGeneration_;
    return true;
}

bool ChartMarketLevels::setPriors(const QList<GexPriorWindow>& priors)
{
    if (!replaced(priors_, priors))
        return false;
    ++ladderGeneration_;
    return true;
}

bool ChartMarketLevels::setTopStrikes(const QList<QPointF>& tops)
{
    if (!replaced(topStrikes_, tops))
        return false;
    ++ladderGeneration_;
    return true;
}

bool ChartMarketLevels::setSummary(const GexSummary& summary)
{
    if (!replaced(summary_, summary))
        return false;
    ++gexGeneration_;
    return true;
}

bool ChartMarketLevels::setLadderEnabled(bool on)
{
    if (!replaced(ladderOn_, on))
        return false;
    // The switch also counts for both groups.
    ++gexGeneration_;
    ++ladderGeneration_;
    return true;
}

bool ChartMarketLevels::setLadderPos(int pos)
{
    // Clamped before the comparison: a 5 while 2 is held becomes 2 and reports no change.
    if (!replaced(ladderPos_, std::clamp(pos, 0, 2)))
        return false;
    ++ladderGeneration_;
    return true;
}

uint64_t ChartMarketLevels::overlayKey() const
{
    // Seeded, so equal generations side by side do not cancel back to the start's key.
    uint64_t key = ChartFrameKeys::fold(ChartFrameKeys::fold(ChartFrameKeys::kSeed, gexGeneration_), ladderGeneration_);
    key = ChartFrameKeys::fold(key, periodGeneration_);
    return ChartFrameKeys::fold(key, econGeneration_);
}

} // namespace veltrane
