// The ladder's backfill of its symbol's recent prints from the stored ticks: the newest
// window up to now, then a few whole windows before it, each made into the minute bars the
// footprint shows.
#pragma once

#include "dom/DomPrintMemory.h"
#include "marketdata/HistoricalTick.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace veltrane {

class HistoricalTickFetcher;

class DomTickBackfill {
public:
    // The ladder owns the fetcher; the backfill reads with it.
    void setFetcher(HistoricalTickFetcher* fetcher) { fetcher_ = fetcher; }
    HistoricalTickFetcher* fetcher() const { return fetcher_; }
    // The symbol last asked for; empty before the first.
    const QString& symbol() const { return symbol_; }
    int windowsLeft() const { return windowsLeft_; }

    // Asks for `symbol`'s newest window up to `nowMs`, with its follow-ups still to come.
    void start(const QString& symbol, int64_t nowMs);
    // After a window of `symbol` that began at `fromMs`: the one before it, while follow-ups
    // are left and the backend did not cut the window short.
    void followUp(const QString& symbol, int64_t fromMs, bool truncated);
    // No follow-ups from now on; the read in flight dropped.
    void stop();

    // The minute bars of a window's usable ticks, in rows of `barTick`; `onTick` sees each
    // usable tick as it is added.
    static std::vector<FootprintBar> minuteBars(const QList<HistoricalTick>& ticks, double barTick,
                                                const std::function<void(const HistoricalTick&)>& onTick = {});

private:
    HistoricalTickFetcher* fetcher_ = nullptr;
    QString symbol_;
    int windowsLeft_ = 0;
};

} // namespace veltrane
