// Where a symbol's market data last came from and when: the process-wide registry the
// panels read to tell live from stale. GUI thread only.
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>

namespace veltrane {

enum class FreshnessKind : uint8_t { None = 0, LiveTick = 1, LiveBook = 2, Polled = 3, EngineBars = 4 };

struct FreshnessEntry {
    int64_t lastUpdateMs = 0; // 0: never
    FreshnessKind kind = FreshnessKind::None;
    int64_t cadenceMs = 0; // 0 for the live kinds
};

class SymbolFreshness {
public:
    // A polled or bar report never hides a live one this recent.
    static constexpr int64_t kLiveShadowMs = 10000;
    // Clocks drift; a stamp further ahead than this is a bad stamp, not news.
    static constexpr int64_t kFutureToleranceMs = 2000;

    // The rules of noteSymbolUpdate, judged against the given now.
    void note(const QString& symbol, FreshnessKind kind, int64_t timeMs, int64_t cadenceMs, int64_t nowMs);

    // Reads without inserting; the symbol is normalised first.
    FreshnessEntry entry(const QString& symbol) const { return entries_.value(symbol.trimmed().toUpper()); }
    qsizetype size() const { return entries_.size(); }

    // The entry of an already normalised key, inserted with all fields 0 when absent.
    FreshnessEntry& entryFor(const QString& key) { return entries_[key]; }

private:
    QHash<QString, FreshnessEntry> entries_;
};

// Created empty on first use (thread-safe), destroyed at process exit.
SymbolFreshness& symbolFreshness();

// Records that data arrived for a symbol, judged against the depth clock.
void noteSymbolUpdate(SymbolFreshness& registry, const QString& symbol, FreshnessKind kind, int64_t timeMs,
                      int64_t cadenceMs);

// The key must already be trimmed and upper-cased; inserts a zero entry when absent.
FreshnessEntry& freshnessEntryFor(SymbolFreshness& registry, const QString& key);

// Milliseconds from one bar time to another, each in seconds or milliseconds; 0 when below 1.
int64_t msBetween(int64_t from, int64_t to);

} // namespace veltrane
