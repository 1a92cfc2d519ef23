// The session VWAP seed's side of the ladder: it starts for the ladder's symbol, reads with
// the fetcher the ladder hands it, and stops or starts again with the session.
#include "dom/DomV2Window.h"

#include "dom/DomTickFetcherSlot.h"
#include "marketdata/DepthBook.h"

namespace veltrane {

void DomV2Window::setSeedTickFetcher(HistoricalTickFetcher* fetcher)
{
    HistoricalTickFetcher* slot = seed_.fetcher();
    if (!adoptTickFetcher(this, slot, fetcher))
        return;
    seed_.setFetcher(slot);
    connect(fetcher, &HistoricalTickFetcher::windowReady, this,
            [this](const QString& symbol, qint64 fromMs, qint64 /*toMs*/, const QList<HistoricalTick>& ticks,
                   bool truncated, bool clamped) {
                // A window read for the symbol the ladder left is not its own.
                if (symbol.compare(identity_.symbol, Qt::CaseInsensitive) == 0)
                    seed_.windowReady(symbol, fromMs, ticks, truncated, clamped);
            });
    connect(fetcher, &HistoricalTickFetcher::windowFailed, this,
            [this](const QString& symbol, qint64 /*fromMs*/, qint64 /*toMs*/, int httpStatus, const QString& reason) {
                seed_.windowFailed(symbol, httpStatus, reason);
            });
}

void DomV2Window::stopLiveBackfill()
{
    modes_.historyFetch = false;
    backfill_.stop();
    seed_.stop();
    frames_.repaintSoon = true;
    update();
}

void DomV2Window::startNewSession()
{
    prints_.startNewSession();
    baseline_.clear();
    seed_.restart(seed_.nowMs());
    seed_.startIfAllowed(identity_.symbol, modes_.historyFetch);
    bookMemory_.forgetPeaks();
    if (quote_.hasBook)
        rebuildRowsFromMaps();
    staticLayerValid_ = false;
    frames_.repaintSoon = true;
    update();
}

} // namespace veltrane
