// Where a ladder keeps one of its history fetchers (the backfill's, the seed's): putting
// another in cancels the old one's read, cuts its signals to the owner and deletes it once
// its queued answers are gone; the new one becomes the owner's child.
#pragma once

class QObject;

namespace veltrane {

class HistoricalTickFetcher;

// True when `fetcher` was taken and its signals are still to connect; false for the
// fetcher already there, or for none (the slot is then empty).
bool adoptTickFetcher(QObject* owner, HistoricalTickFetcher*& slot, HistoricalTickFetcher* fetcher);

} // namespace veltrane
