// The draws behind every synthetic number. Our own uniform and normal (Marsaglia polar,
// second value kept) over std::mt19937, because the standard distributions differ between
// libraries and the tapes must be the same everywhere.
#pragma once

#include "HttpMessage.h"

#include <QString>

#include <cstdint>
#include <random>

namespace veltrane::standin {

// The seed of a stand-in started without one.
inline constexpr uint32_t kDefaultSeed = 20240817;

class TapeRandom {
public:
    explicit TapeRandom(uint32_t seed);

    double uniform();  // [0, 1)
    double normal();   // mean 0, deviation 1
    int64_t below(int64_t bound);  // [0, bound)

private:
    std::mt19937 engine;
    bool hasSpare = false;
    double spare = 0.0;
};

// Seed of a symbol's generator: the low 32 bits of fnv1a64(key) + seed + salt.
uint32_t tapeSeed(uint32_t seed, const QString& key, uint64_t salt = 0);

// The key of a request's own series or table: its path, then the query items that name its
// subject, sorted by name and value, so one question gets one answer however it is spelled.
QString requestKey(const HttpRequest& request);

// The generator of one series or table: seeded by the stand-in's seed and requestKey.
TapeRandom requestRandom(uint32_t seed, const HttpRequest& request, uint64_t salt = 0);

// x rounded to the nearest whole number, halves away from zero.
int64_t roundHalfAway(double x);

}  // namespace veltrane::standin
