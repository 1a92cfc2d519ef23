// The shared days of a pair, read as the pair panels read them: up to 8192 recent bars of
// each leg straight from the engine, paired by UTC day, refused below 90 % overlap, and the
// last 250 shared days kept.
#pragma once

#include "panels/quant/AlignedBars.h"

#include <QString>

namespace veltrane {

class EngineHandle;

struct PairDays {
    static constexpr uint64_t kKeptDays = 250;
    enum class Outcome { Ok, EngineError, NoSharedBars, LowOverlap, NotEnoughBars };
    Outcome outcome = Outcome::NotEnoughBars;
    AlignedBars days;
    double sharedRatio = 0;
};

PairDays readPairDays(const EngineHandle& engine, const QString& symbolA, const QString& symbolB,
                      uint64_t minimumDays);

} // namespace veltrane
