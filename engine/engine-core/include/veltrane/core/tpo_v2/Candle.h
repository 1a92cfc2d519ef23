// Inputs of the market-profile computations: one candle per bar, and per
// candle the footprint levels snapped to price rows.
#pragma once

#include <cstdint>

namespace veltrane::core::tpo_v2 {

struct Candle {
    int64_t time = 0;  // seconds since 1970-01-01 UTC
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    double buy_volume = 0.0;
    double sell_volume = 0.0;
};

struct CandleLevel {
    int64_t row = 0;  // price / row height
    double buy = 0.0;
    double sell = 0.0;
    uint32_t trades = 0;
};

}  // namespace veltrane::core::tpo_v2
