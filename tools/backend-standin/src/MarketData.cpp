/*
 * Folds prints into bars and bars into longer bars, with each bar's price levels kept in ascending
 * row order so that a binary search finds them.
 */
#include "MarketData.h"

#include <algorithm>

namespace veltrane::standin {
namespace {

// The reference holds only until the next insertion into `levels`, which may move the elements.
Level& levelAt(std::vector<Level>& levels, int64_t row)
{
    auto it = std::lower_bound(levels.begin(), levels.end(), row,
                               [](const Level& level, int64_t value) { return level.row < value; });
    if (it == levels.end() || it->row != row)
        it = levels.insert(it, Level{row, 0.0, 0.0, 0});
    return *it;
}

}  // namespace

void Bar::add(const Print& print, bool withLevels)
{
    // Without this, `low` would stay at its initial 0, below every real row.
    if (isEmpty()) {
        open = high = low = print.row;
    }
    high = std::max(high, print.row);
    low = std::min(low, print.row);
    close = print.row;
    volume += print.size;
    (print.buy ? buyVolume : sellVolume) += print.size;
    ++trades;
    if (!withLevels)
        return;
    Level& level = levelAt(levels, print.row);
    (print.buy ? level.buyVolume : level.sellVolume) += print.size;
    ++level.trades;
}

// `later` must follow this bar in time, since its close wins, and must hold prints: an empty one
// would pull `low` and `close` to 0.
void Bar::merge(const Bar& later, bool withLevels)
{
    if (isEmpty()) {
        // The copy overwrites `timeS`: a bar opening at 3600 whose first prints come from one at
        // 3660 still opens at 3600.
        const int64_t time = timeS;
        *this = later;
        timeS = time;
        if (!withLevels)
            levels.clear();
        return;
    }
    high = std::max(high, later.high);
    low = std::min(low, later.low);
    close = later.close;
    volume += later.volume;
    buyVolume += later.buyVolume;
    sellVolume += later.sellVolume;
    trades += later.trades;
    if (!withLevels)
        return;
    for (const Level& source : later.levels) {
        Level& level = levelAt(levels, source.row);
        level.buyVolume += source.buyVolume;
        level.sellVolume += source.sellVolume;
        level.trades += source.trades;
    }
}

}  // namespace veltrane::standin
