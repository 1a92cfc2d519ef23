// What the Redav Uravizara study read at the newest bar, kept on the study for its side
// panel. Reset at the start of every compute; `ready` once a compute saw a bar.
#pragma once

#include <cstdint>

namespace veltrane::studies {

struct TrendPanelState {
    bool ready = false;
    bool immediateBull = false;
    bool shortBull = false;
    bool mediumBull = false;
    bool longBull = false;
    double deltaStrength = 0;
    double stochK = 0;
    double stochKPrev = 0;
    double momentum = 0;
    double efficiency = 0;
    bool bullRegime = false;
    bool bearRegime = false;
    double hurst = 0.5;
    double bullAlignment = 0;
    double bearAlignment = 0;
    double alignmentThreshold = 0.72;
    double trendAcceleration = 0;
    bool longRising = false;
    bool adaptive = true;
    int32_t effectiveLookback = 0;
    int32_t baseLength = 0;
    int32_t fastRailLength = 0;
    int32_t slowRailLength = 0;
    int32_t railReference = 0;
    bool autoOptimize = true;
    bool optimizerActive = false;
    int32_t testLengthLow = 0;
    int32_t scaledBase = 0;
    int32_t testLengthHigh = 0;
    int32_t chosenLength = 0;
    double scoreShort = 0;
    double scoreMid = 0;
    double scoreLong = 0;
    double weightShort = 0;
    double weightMid = 0;
    double weightLong = 0;
    int32_t gradedShort = 0;
    int32_t gradedMid = 0;
    int32_t gradedLong = 0;
    int32_t gradeHistory = 20;

    friend bool operator==(const TrendPanelState&, const TrendPanelState&) = default;
};

} // namespace veltrane::studies
