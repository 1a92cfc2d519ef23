// What the option and range overlays draw from, cached between frames: the payoff box's
// scale and the greek cones (the option overlays'), the volatility and forecast cones and
// the visible closes' spread (ChartRangeOverlays'). Each is kept until the bars (or the
// window they read) change.
#pragma once

#include <cstdint>
#include <vector>

namespace veltrane {

struct ChartVolConeModel {
    bool valid = false;
    int64_t start = 0;
    int64_t length = 0;
    double sigma = 0;
    double anchor = 0;
};

struct ChartForecastConeModel {
    bool valid = false;
    int64_t start = 0;
    int64_t length = 0;
    double anchor = 0;
    // Cumulative sigma per step ahead; cum[0] is 0.
    std::vector<double> cum;
};

struct ChartCloseStats {
    bool valid = false;
    double mean = 0;
    double sigma = 0;
};

struct ChartConeCache {
    bool valid = false;
    uint64_t key = 0;
    double peak = 0;
    std::vector<float> now;
    std::vector<float> nearExpiry;
};

struct ChartOverlayModels {
    bool payoffScaleValid = false;
    uint64_t payoffScaleKey = 0;
    double payoffScaleMax = 0;
    ChartConeCache deltaCone;
    ChartConeCache vegaCone;
};

} // namespace veltrane
