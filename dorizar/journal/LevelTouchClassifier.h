// The touch state machine of one level: fed print by print, it decides when the price
// came into the level's band and how each visit ended (touch, respected, broken, retest).
// The live engine and the backfiller each keep their own; it records nothing itself.
#pragma once

#include "journal/LevelObject.h"
#include "journal/LevelTouchRow.h"

#include <cstdint>
#include <utility>

namespace veltrane {

struct LevelTouchClassifier {
    enum TouchState : int32_t { Outside = 0, Touching = 1, PastBreak = 2 };

    static constexpr double kBandTicks = 2.0;
    static constexpr double kBandEpsilon = 1e-6;
    // Four ticks, with room for the rounding of a reaction measured in ticks.
    static constexpr double kRespectTicks = 3.999999999;
    static constexpr double kMiddleFactor = 0.5;
    static constexpr int64_t kTrendMarginMs = 21'600'000;
    static constexpr double kDefaultTick = 0.01;

    LevelTouchClassifier() = default;
    // A fresh classifier; a tick of 0 or less (or unreadable) becomes kDefaultTick.
    LevelTouchClassifier(const LevelObject& level, double tickSize);

    // One print; `onRow` is called with each row decided (at most one per print).
    template <typename OnRow>
    void feed(int64_t tsMs, double price, int32_t source, OnRow&& onRow)
    {
        LevelTouchRow row;
        if (step(tsMs, price, source, row))
            std::forward<OnRow>(onRow)(static_cast<const LevelTouchRow&>(row));
    }

    // Ends a visit in progress without a row; a broken level stays broken.
    void abandonTouch();
    // The instrument's tick as it now stands (its record came); same bounds as construction.
    void setTickSize(double tick);

    LevelObject level;
    double tickSize = kDefaultTick;
    bool hasLast = false;
    double lastPrice = 0.0;
    int32_t touchState = Outside;
    int64_t touchStartMs = 0;
    bool fromAbove = false;
    double peakReactionTicks = 0.0;
    double peakMfeTicks = 0.0;
    bool isRetest = false;
    double entryPrice = 0.0;

private:
    // True when the print decided a row, written to `row`.
    bool step(int64_t tsMs, double price, int32_t source, LevelTouchRow& row);
    bool stepTouching(int64_t tsMs, double price, double low, double high, int32_t source, LevelTouchRow& row);
    void clearVisit();
};

} // namespace veltrane
