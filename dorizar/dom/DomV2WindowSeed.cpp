// The session VWAP seed's wiring: the ladder starts it for its symbol, hands it the fetcher
// and folds the ticks it counts into the sums the live prints feed.
#include "dom/DomV2Window.h"

#include "dom/DomTickFetcherSlot.h"
#include "marketdata/DepthBook.h"
#include "services/SessionToken.h"

namespace veltrane {

void DomV2Window::wireSessionSeed()
{
    DomSessionSeed::Sink sink;
    sink.makeFetcher = [this] { setSeedTickFetcher(new HistoricalTickFetcher(this)); };
    sink.foldTick = [this](const HistoricalTick& tick) {
        prints_.addToVwap(tick.price, tick.size);
        foldHistoricalTick(prints_, baseline_, tick);
    };
    sink.ticksFolded = [this] {
        prints_.refreshVwap();
        prints_.markProfileChanged();
        prints_.markBucketsChanged();
        // Paced like a print: the windows of a seed come back a few ms apart, and a frame of
        // its own for each filled the passes the charts paint in.
        frames_.repaintSoon = true;
    };
    sink.started = [this] { prints_.markBucketsChanged(); };
    sink.ended = [this] {
        prints_.markBucketsChanged();
        frames_.repaintSoon = true;
        update();
    };
    seed_.setSink(std::move(sink));
}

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

void DomV2Window::startSessionVwapSeed()
{
    if (!modes_.historyFetch || depthClockPinned() || identity_.symbol.isEmpty() || sessionToken().isEmpty())
        return;
    seed_.start(identity_.symbol);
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
    startSessionVwapSeed();
    bookMemory_.forgetPeaks();
    if (quote_.hasBook)
        rebuildRowsFromMaps();
    staticLayerValid_ = false;
    frames_.repaintSoon = true;
    update();
}

} // namespace veltrane
