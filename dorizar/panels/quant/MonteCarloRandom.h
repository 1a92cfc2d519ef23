// The random source of the Monte Carlo tools (the fan and the risk of ruin panel): the
// standard 64-bit Mersenne twister. Its state is a plain value, so a copy continues the
// same sequence on its own without disturbing the original.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace veltrane {

using MonteCarloRandom = std::mt19937_64;

// The steady clock's count in nanoseconds: every run that seeds from it draws a new sample.
inline uint64_t steadyClockSeed()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

inline MonteCarloRandom seededMonteCarloRandom()
{
    return MonteCarloRandom(steadyClockSeed());
}

// The top 53 bits of one draw: 0 <= u < 1, every value a multiple of 2^-53.
inline double uniformOf(uint64_t draw)
{
    return static_cast<double>(draw >> 11) * 0x1.0p-53;
}

inline double uniform53(MonteCarloRandom& random)
{
    return uniformOf(random());
}

} // namespace veltrane
