// The ladder's seed of the session's VWAP and profile from the stored ticks: where it
// stands, the window it reads next and the fetcher it holds the shared slot with.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace veltrane {

class HistoricalTickFetcher;

struct DomSessionSeed {
    // 0 idle, 1 seeding or queued, 2 complete, 3 partial, 4 no data.
    uint8_t state = 0;
    QString symbol;
    int64_t anchorMs = 0;
    int64_t sessionStartMs = 0;
    int64_t coveredFromMs = 0;
    int64_t cursorMs = 0;
    int windowsLeft = 0;
    bool gotData = false;
    int emptyWindows = 0;
    bool truncated = false;
    bool holdsSlot = false;
    HistoricalTickFetcher* fetcher = nullptr;
    // Tests steer it; empty: the depth clock.
    std::function<int64_t()> clock;

    // Back to idle from `now`, nothing covered; the fetcher and the slot are the caller's.
    void restart(int64_t now)
    {
        anchorMs = now;
        state = 0;
        symbol.clear();
        coveredFromMs = 0;
        cursorMs = 0;
        windowsLeft = 0;
    }
};

} // namespace veltrane
