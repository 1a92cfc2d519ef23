#pragma once

// The history fetchers of the ladder strip's basket trackers and the strip's refresh timer.
// Held by the main window; read by its basket source.

#include <QList>

class QTimer;

namespace veltrane {

class HistoricalTickFetcher;

struct ShellBasketState {
    // One history fetcher per mega-cap leg, in leg order, and one for FDAX.
    QList<HistoricalTickFetcher*> mag7Fetchers;
    HistoricalTickFetcher* fdaxFetcher = nullptr;
    QTimer* basketStripTimer = nullptr;
};

} // namespace veltrane
