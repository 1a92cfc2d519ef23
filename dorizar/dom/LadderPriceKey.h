// The key of every per-price memory of the ladder (sizes, peaks, volume, flow marks): the
// price in billionths, finer than the finest tick a listed instrument or a bounded master
// record has (the yen future's 0.0000005, a crypto record's 0.00000001), so no two rows
// share one. Exact for prices up to about nine million.
#pragma once

#include <cmath>
#include <cstdint>

namespace veltrane {

inline constexpr double kLadderPriceScale = 1e9;

inline int64_t ladderPriceKey(double price)
{
    return std::llround(price * kLadderPriceScale);
}

inline double ladderKeyPrice(int64_t key)
{
    return double(key) / kLadderPriceScale;
}

} // namespace veltrane
