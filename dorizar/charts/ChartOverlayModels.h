// The models the option and range overlays draw from and keep between frames: the greek
// cones' curves (ChartOptionOverlays), the volatility and forecast cones and the visible
// closes' spread (ChartRangeOverlays).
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

} // namespace veltrane
