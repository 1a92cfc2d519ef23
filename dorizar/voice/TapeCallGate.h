// Which tape events are said and in what words: a floor between lines, an hourly cap, one
// absorption that may wait for the floor, and a short follow-up when an absorption holds at
// the price of the block said just before it.
#pragma once

#include "voice/TapeLane.h"
#include "voice/TapeThresholds.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace veltrane {

struct TapeRateLimiter {
    int64_t lastSpokenMs = 0;  // 0: never
    int32_t hourCount = 0;
    int64_t hourStartMs = 0;  // 0: no window yet

    // Whether a line may be said now; `capped` says the hourly cap is what refused it.
    bool check(int64_t nowMs, bool regularHours, int64_t narrateMs, bool* capped = nullptr) const;
    // Counts the line when `check` allows it.
    bool take(int64_t nowMs, bool regularHours, int64_t narrateMs);
};

struct TapeCallGate {
    TapeThresholds thresholds;
    TapeRateLimiter limiter;
    TapeEvent lastSpoken;
    bool hasLastSpoken = false;
    TapeEvent pendingAbsorption;
    bool hasPendingAbsorption = false;
    QStringList log;  // the decisions of the latest run that were not said

    // A new symbol, new thresholds or another enabled state: nothing said before counts.
    void restart(const TapeThresholds& newThresholds);
};
// The narration's name for the gate.
using TapeSpeaker = TapeCallGate;

// A line decided for speech.
struct SpokenTapeLine {
    TapeEvent event;
    QString text;
    double price() const { return event.price; }
};
using TapeItem = SpokenTapeLine;

inline constexpr int64_t kTapeFloorRegularMs = 20000;
inline constexpr int64_t kTapeFloorOtherMs = 45000;
inline constexpr int32_t kTapeCapRegular = 20;
inline constexpr int32_t kTapeCapOther = 6;
inline constexpr int64_t kTapeHourWindowMs = 3600000;
inline constexpr int64_t kTapeAbsorptionWaitMs = 30000;
inline constexpr int64_t kTapeHoldingWindowMs = 90000;

// One decision pass over the new events (and the waiting absorption); lines to say are
// appended to `out`, the reasons of the others to the gate's log.
void tapeDecisionLine(TapeCallGate& gate, const QList<TapeEvent>& events, int64_t nowMs, bool regularHours,
                      double lastPrice, int64_t narrateMs, QList<SpokenTapeLine>& out);
void tapeSpeakEvent(TapeCallGate& gate, const TapeEvent& event, QList<SpokenTapeLine>& out);
QString tapePrintLine(const TapeEvent& event, double tick, bool holding);
QString spokenUnder100(int n);
QString spokenHundreds(double x);
QString spokenPriceLevel(double price, double tick);
QString tapeEventsSummary(const QList<TapeEvent>& events);

} // namespace veltrane
