#pragma once

// The ladder strip's basket trackers, their history fetchers and the strip's refresh timer.
// Held by the main window; read by its basket, ladder, context and narration sources.

#include "marketdata/Mag7Tracker.h"

#include <QList>

#include <memory>

class QTimer;

namespace veltrane {

class HistoricalTickFetcher;

struct ShellBasketState {
    // The mega-cap basket and the Eurex futures basket, fed from every print batch and
    // pushed to every ladder's strip.
    std::unique_ptr<Mag7Tracker> mag7Tracker;
    std::unique_ptr<Mag7Tracker> eurexTracker;
    // The windows of the running mega-cap backfill by symbol, and the requests still out.
    Mag7History mag7Backfill;
    int mag7BackfillPending = 0;
    // One history fetcher per mega-cap leg, in leg order, and one for FDAX.
    QList<HistoricalTickFetcher*> mag7Fetchers;
    HistoricalTickFetcher* fdaxFetcher = nullptr;
    QTimer* basketStripTimer = nullptr;
};

} // namespace veltrane
