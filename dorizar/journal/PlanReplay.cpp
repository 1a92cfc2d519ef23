#include "journal/PlanReplay.h"

#include <cmath>
#include <cstdlib>

namespace veltrane {

namespace {

constexpr int64_t kMinuteMs = 60000;
constexpr double kPlanEpsilon = 1e-9;

bool isPlannedLevel(double price)
{
    return std::isfinite(price) && price > 0.0;
}

// Floor division: an entry before 1970 still rounds down to its minute.
int64_t minuteOf(int64_t ms)
{
    int64_t minute = ms / kMinuteMs;
    if (ms % kMinuteMs < 0)
        --minute;
    return minute * kMinuteMs;
}

} // namespace

PlanReplay replayPlan(const JournalTrade& trade, const QList<MinuteBar>& bars, double tickSize)
{
    PlanReplay replay;
    replay.tradeId = trade.id;
    replay.actualGross = trade.grossPnl;

    const bool targetValid = isPlannedLevel(trade.plannedTarget);
    const bool stopValid = isPlannedLevel(trade.plannedStop);
    if (!targetValid && !stopValid)
        return replay;
    double size = 0.0;
    double cost = 0.0;
    for (const JournalFill& fill : trade.entryFills) {
        size += std::abs(fill.qty);
        cost += std::abs(fill.qty) * fill.price;
    }
    if (size <= 0.0)
        return replay;
    const double entry = cost / size;
    const bool isLong = trade.entryFills.first().qty >= 1;
    const double direction = isLong ? 1.0 : -1.0;
    const double multiplier = trade.multiplier > 0.0 ? trade.multiplier : 1.0;
    const double tick = tickSize > 0.0 ? tickSize : 0.01;
    const double target = trade.plannedTarget;
    const double stop = trade.plannedStop;
    const int64_t entryMinute = minuteOf(trade.openMs);

    const auto exitAt = [&](PlanOutcome outcome, int64_t ms, double price) {
        replay.outcome = int32_t(outcome);
        replay.exitMs = ms;
        replay.exitPrice = price;
        replay.planPnl = (price - entry) * direction * size * multiplier;
        return replay;
    };
    const auto ambiguousAt = [&](int64_t ms) {
        replay.outcome = int32_t(PlanOutcome::Ambiguous);
        replay.exitMs = ms;
        return replay;
    };

    const MinuteBar* last = nullptr;
    for (const MinuteBar& bar : bars) {
        if (bar.unixMs < entryMinute || !(bar.high > 0.0) || !(bar.low > 0.0))
            continue;
        // The target fills only when traded through by a tick; the stop fills on a touch.
        const bool targetHit = targetValid
                               && (isLong ? bar.high >= target + tick - kPlanEpsilon
                                          : bar.low <= target - tick + kPlanEpsilon);
        const bool stopHit =
            stopValid && (isLong ? bar.low <= stop + kPlanEpsilon : bar.high >= stop - kPlanEpsilon);
        // The entry minute's range may predate the entry.
        if (bar.unixMs == entryMinute && (targetHit || stopHit))
            return ambiguousAt(bar.unixMs);
        if (targetHit && stopHit)
            return ambiguousAt(bar.unixMs);
        if (targetHit)
            return exitAt(PlanOutcome::Target, bar.unixMs, target);
        if (stopHit) {
            const bool gapped = isLong ? bar.open < stop : bar.open > stop;
            return exitAt(PlanOutcome::Stop, bar.unixMs, gapped ? bar.open : stop);
        }
        last = &bar;
    }
    if (last)
        return exitAt(PlanOutcome::OpenAtEnd, last->unixMs + kMinuteMs, last->close);
    replay.outcome = int32_t(PlanOutcome::NoTape);
    return replay;
}

PlanReplaySummary summarizePlanReplays(const QList<PlanReplay>& replays)
{
    PlanReplaySummary summary;
    for (const PlanReplay& replay : replays) {
        const auto outcome = PlanOutcome(replay.outcome);
        if (outcome == PlanOutcome::NoPlan)
            continue;
        ++summary.considered;
        if (outcome == PlanOutcome::Ambiguous) {
            ++summary.ambiguous;
            continue;
        }
        if (outcome == PlanOutcome::NoTape) {
            ++summary.noTape;
            continue;
        }
        if (outcome != PlanOutcome::Target && outcome != PlanOutcome::Stop && outcome != PlanOutcome::OpenAtEnd)
            continue;
        ++summary.replayed;
        summary.planSum += replay.planPnl;
        summary.actualSum += replay.actualGross;
        if (replay.planPnl > replay.actualGross + kPlanEpsilon)
            ++summary.planBetter;
    }
    return summary;
}

} // namespace veltrane
