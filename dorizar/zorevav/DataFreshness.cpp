/*
 * Keeps one entry per symbol and decides whether a new report may replace it: live data does so
 * unconditionally, other kinds only once live data has aged and only with a newer time. Reports go
 * through noteSymbolUpdate, which supplies the current time, to SymbolFreshness::note.
 */
#include "zorevav/DataFreshness.h"

#include "marketdata/DepthBook.h"

namespace veltrane {

namespace {

// Times at or below this are seconds, larger ones milliseconds.
constexpr int64_t kSecondsCeiling = 100'000'000'000;

bool isLive(FreshnessKind kind)
{
    return kind == FreshnessKind::LiveTick || kind == FreshnessKind::LiveBook;
}

int64_t toMs(int64_t time)
{
    return time <= kSecondsCeiling ? time * 1000 : time;
}

} // namespace

void SymbolFreshness::note(const QString& symbol, FreshnessKind kind, int64_t timeMs, int64_t cadenceMs,
                           int64_t nowMs)
{
    // Checked before the hash is touched, so a rejected report does not leave an empty entry
    // behind.
    if (kind == FreshnessKind::None || timeMs <= 0 || timeMs - nowMs > kFutureToleranceMs)
        return;
    const QString key = symbol.trimmed().toUpper();
    if (key.isEmpty())
        return;
    FreshnessEntry& entry = entries_[key];
    if (isLive(kind)) {
        // Live data always wins, even when stamped older than what is stored.
        entry = FreshnessEntry{timeMs, kind, 0};
        return;
    }
    // With live data stamped 50000, a polled report at 55000 is dropped (age 5000). At 61000 the
    // shadow has passed, and a report stamped 60000 replaces the entry while one stamped 49000
    // still fails the next test.
    const int64_t liveAge = nowMs - entry.lastUpdateMs;
    if (isLive(entry.kind) && liveAge >= 0 && liveAge <= kLiveShadowMs)
        return;
    if (timeMs <= entry.lastUpdateMs)
        return;
    entry = FreshnessEntry{timeMs, kind, cadenceMs > 0 ? cadenceMs : 0};
}

SymbolFreshness& symbolFreshness()
{
    static SymbolFreshness registry;
    return registry;
}

void noteSymbolUpdate(SymbolFreshness& registry, const QString& symbol, FreshnessKind kind, int64_t timeMs,
                      int64_t cadenceMs)
{
    registry.note(symbol, kind, timeMs, cadenceMs, depthClockMs());
}

// The reference points into the hash, so use it before another symbol is inserted: growth can move
// the entries.
FreshnessEntry& freshnessEntryFor(SymbolFreshness& registry, const QString& key)
{
    return registry.entryFor(key);
}

// Each end is converted on its own, so units may be mixed: 1700000000 and 1700000060000 are 60000
// ms apart. Reversed times give 0.
int64_t msBetween(int64_t from, int64_t to)
{
    const int64_t span = toMs(to) - toMs(from);
    return span < 1 ? 0 : span;
}

} // namespace veltrane
