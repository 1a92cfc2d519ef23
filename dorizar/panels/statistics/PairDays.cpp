/*
 * Reads both legs, lines them up by day and turns each way the pair can fall short into an
 * outcome, so a caller has to check the outcome before using the days.
 */
#include "panels/statistics/PairDays.h"

namespace veltrane {

PairDays readPairDays(const EngineHandle& engine, const QString& symbolA, const QString& symbolB,
                      uint64_t minimumDays)
{
    PairDays pair;
    const std::optional<std::vector<TimedClose>> a = recentTimedCloses(engine, symbolA);
    const std::optional<std::vector<TimedClose>> b = a ? recentTimedCloses(engine, symbolB) : std::nullopt;
    if (!a || !b) {
        pair.outcome = PairDays::Outcome::EngineError;
        return pair;
    }
    const AlignedBars aligned = alignBarsByDay(*a, *b);
    // An empty leg skips both overlap checks and is judged by the day count at the end, not
    // reported as NoSharedBars.
    if (aligned.sharedDays == 0 && !a->empty() && !b->empty()) {
        pair.outcome = PairDays::Outcome::NoSharedBars;
        return pair;
    }
    if (aligned.sharedDays > 0) {
        pair.sharedRatio = sharedBarRatio(aligned);
        if (pair.sharedRatio < minSharedBarRatio) {
            pair.outcome = PairDays::Outcome::LowOverlap;
            return pair;
        }
    }
    pair.days = alignedCloses(aligned, PairDays::kKeptDays);
    pair.outcome = pair.days.times.size() < minimumDays ? PairDays::Outcome::NotEnoughBars : PairDays::Outcome::Ok;
    return pair;
}

} // namespace veltrane
