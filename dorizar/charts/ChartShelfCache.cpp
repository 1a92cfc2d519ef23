/*
 * Picks the book levels seen recently within a price range, has the large ones selected, and keeps
 * that list until the store's revision, the range or the age of a level calls for a new read.
 */
#include "charts/ChartShelfCache.h"

#include "charts/GexConfluence.h"

#include <algorithm>
#include <limits>

namespace veltrane {

namespace {

constexpr int64_t kRestingFreshMs = 5000;
constexpr double kRestingKeyScale = 1'000'000.0;

} // namespace

QList<RestingLevel> ChartShelfCache::freshRestingLevels(const DepthHeatStore& store, double low, double high,
                                                        int64_t nowMs, int64_t* freshUntilMs)
{
    QList<RestingLevel> levels;
    int64_t until = std::numeric_limits<int64_t>::max();
    for (const HeatLevel& level : store.levels()) {
        if (level.currentStartMs == 0 || nowMs - level.currentLastMs > kRestingFreshMs)
            continue;
        const double price = double(level.key) / kRestingKeyScale;
        if (price >= low && price <= high) {
            levels.append(RestingLevel{price, level.currentSize});
            // A level last seen at 10,000 ms is still fresh at 15,000 and stale at 15,001, so the
            // extra 1 makes this the first stale instant. With no fresh level the limit stays at
            // the maximum, and time alone never ends the empty result.
            until = std::min(until, level.currentLastMs + kRestingFreshMs + 1);
        }
    }
    if (freshUntilMs != nullptr)
        *freshUntilMs = until;
    return levels;
}

const QList<RestingLevel>& ChartShelfCache::shelves(const DepthHeatStore& store, double low, double high,
                                                    int64_t now)
{
    // A level that went stale stays stale as the clock moves on; only the fresh ones expire.
    const bool holds = reads_ > 0 && revision_ == store.revision() && low_ == low && high_ == high && now >= fromMs_
        && now < untilMs_;
    if (holds)
        return shelves_;
    // Also marks that something is held, as the check above needs a count over zero.
    ++reads_;
    revision_ = store.revision();
    low_ = low;
    high_ = high;
    fromMs_ = now;
    shelves_ = selectLargeRestingLevels(freshRestingLevels(store, low, high, now, &untilMs_));
    return shelves_;
}

} // namespace veltrane
