// What a trade's planned bracket alone would have done on one-minute bars from the entry
// minute on, and the sum over many trades. Pure: no store, no clock.
#pragma once

#include "journal/JournalRecords.h"

#include <QList>

#include <cstdint>

namespace veltrane {

struct MinuteBar {
    int64_t unixMs = 0; // start of the minute
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
};

enum class PlanOutcome : int32_t { NoPlan = 0, NoTape = 1, Target = 2, Stop = 3, Ambiguous = 4, OpenAtEnd = 5 };

struct PlanReplay {
    int64_t tradeId = 0;
    int32_t outcome = int32_t(PlanOutcome::NoPlan); // a PlanOutcome value
    int64_t exitMs = 0;
    double exitPrice = 0.0;
    double planPnl = kJournalNaN;
    double actualGross = 0.0;
};

struct PlanReplaySummary {
    int32_t considered = 0;
    int32_t replayed = 0;
    int32_t ambiguous = 0;
    int32_t noTape = 0;
    int32_t planBetter = 0;
    double planSum = 0.0;
    double actualSum = 0.0;
};

// `bars` in ascending time; a tick at or below 0 reads 0.01.
PlanReplay replayPlan(const JournalTrade& trade, const QList<MinuteBar>& bars, double tickSize);
PlanReplaySummary summarizePlanReplays(const QList<PlanReplay>& replays);

} // namespace veltrane
