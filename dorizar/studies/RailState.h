// One volatility rail of the Redav Uravizara study: a band above and below the price that
// only tightens while the price stays inside it, and flips side when the price breaks out.
#pragma once

#include <cstdint>

namespace veltrane::studies {

// The memory of one rail between bars; a fresh state has not stepped yet.
struct RailState {
    double upper = 0;     // final upper band of the previous bar
    double lower = 0;     // final lower band of the previous bar
    double lastPrice = 0; // the price the previous step was given
    double trail = 0;     // the rail of the previous step (upper or lower)
    int32_t direction = 1; // 1: rides the upper band (bearish), -1: the lower band (bullish)
    bool started = false;
};

struct RailStep {
    int32_t direction = 1;
    double rail = 0;
};

// One bar: bands at price -/+ range x multiplier, carried over from the previous bar.
RailStep railStep(RailState& state, double price, double range, double multiplier);

} // namespace veltrane::studies
