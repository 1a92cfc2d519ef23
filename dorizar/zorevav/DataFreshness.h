// Where a symbol's market data last came from and when: the process-wide registry the
// panels read to tell live from stale. GUI thread only.
#pragma once

#include "marketdata/DepthBook.h"

#include <QHash>
#include <QString>

#include <cstdint>

namespace veltrane {

enum class FreshnessKind : uint8_t { None = 0, LiveTick = 1, LiveBook = 2, Polled = 3, EngineBars = 4 };

struct FreshnessEntry {
    int64_t lastUpdateMs = 0;  // 0: never
    FreshnessKind kind = FreshnessKind::None;
    int64_t cadenceMs = 0;  // 0 for the live kinds
};

class SymbolFreshness {
public:
    // A polled update never hides a live one this recent.
    static constexpr int64_t kLiveShadowMs = 10000;
    // Clocks drift; a stamp further ahead than this is a bad stamp, not news.
    static constexpr int64_t kFutureToleranceMs = 2000;

    // Live kinds overwrite; polled kinds count only when newer and when no live update
    // came in the last 10 s.
    void note(const QString& symbol, FreshnessKind kind, int64_t timeMs, int64_t cadenceMs, int64_t nowMs)
    {
        const QString key = symbol.trimmed().toUpper();
        if (key.isEmpty() || timeMs <= 0 || timeMs > nowMs + kFutureToleranceMs)
            return;
        const bool live = kind == FreshnessKind::LiveTick || kind == FreshnessKind::LiveBook;
        FreshnessEntry& entry = entries_[key];
        if (!live) {
            const bool recentLive = (entry.kind == FreshnessKind::LiveTick || entry.kind == FreshnessKind::LiveBook)
                                    && nowMs - entry.lastUpdateMs < kLiveShadowMs;
            if (recentLive || timeMs <= entry.lastUpdateMs)
                return;
        }
        entry = FreshnessEntry{timeMs, kind, live || cadenceMs <= 0 ? 0 : cadenceMs};
    }

    FreshnessEntry entry(const QString& symbol) const { return entries_.value(symbol.trimmed().toUpper()); }

private:
    QHash<QString, FreshnessEntry> entries_;
};

inline SymbolFreshness& symbolFreshness()
{
    static SymbolFreshness registry;
    return registry;
}

// Records that data arrived for a symbol, judged against the depth clock.
inline void noteSymbolUpdate(const QString& symbol, FreshnessKind kind, int64_t timeMs, int64_t cadenceMs)
{
    symbolFreshness().note(symbol, kind, timeMs, cadenceMs, depthClockMs());
}

} // namespace veltrane
