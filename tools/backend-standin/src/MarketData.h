// Records of the synthetic market and the clock arithmetic around them. Prices are rows of
// the instrument's tick grid, so every price the stand-in sends lies exactly on the grid.
#pragma once

#include <cstdint>
#include <vector>

namespace veltrane::standin {

struct Print {
    int64_t timeUs = 0;
    int64_t row = 0;
    int32_t size = 0;
    bool buy = true;
};

struct Level {
    int64_t row = 0;
    double buyVolume = 0.0;
    double sellVolume = 0.0;
    uint32_t trades = 0;
};

struct Bar {
    int64_t timeS = 0;
    int64_t open = 0;
    int64_t high = 0;
    int64_t low = 0;
    int64_t close = 0;
    double volume = 0.0;
    double buyVolume = 0.0;
    double sellVolume = 0.0;
    uint32_t trades = 0;
    std::vector<Level> levels;  // ascending rows; filled only where footprints are asked for

    bool isEmpty() const { return high == 0; }  // rows start at 1
    void add(const Print& print, bool withLevels);
    void merge(const Bar& later, bool withLevels);
};

struct BookLevel {
    int64_t row = 0;
    int32_t size = 0;
};

struct Book {
    int64_t seq = 0;
    std::vector<BookLevel> bids;  // best first
    std::vector<BookLevel> asks;  // best first
};

constexpr int kBookDepth = 10;

inline constexpr int64_t kDayS = 86'400;

// Rounds towards minus infinity, so a negative time still falls in the bar that opens before it.
inline constexpr int64_t floorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace veltrane::standin
