// Symbol switch, per-symbol settings and constants, and the recent-tick backfill
// that refills the footprint after a switch.
#include "dom/DomV2Window.h"

#include "dom/DomTickFetcherSlot.h"
#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/ListedFutures.h"
#include "marketdata/Symbols.h"
#include "services/SessionToken.h"
#include "ui/Fnv1a64.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {
constexpr int kFootprintBarsKept = 45;
} // namespace

void DomV2Window::setSymbol(const QString& symbol)
{
    if (symbol == identity_.symbol) {
        fetchOwedHistory();
        return;
    }
    identity_.symbol = symbol;
    identity_.symbolHash = fnv1a64(identity_.symbol);
    loadSymbolSettings();
    if (!modes_.screenshot)
        backfillRecentTicks();
    seed_.startIfAllowed(identity_.symbol, modes_.historyFetch);
}

void DomV2Window::onInstrumentRecordSettled(const QString& symbol)
{
    if (identity_.symbol.isEmpty() || !symbolsMatch(identity_.symbol, symbol))
        return;
    // A book's rows follow at its next frame.
    grid_.setBaseTick(tickSizeForSymbol(identity_.symbol));
    update();
}

void DomV2Window::fetchOwedHistory()
{
    if (!modes_.screenshot && backfill_.symbol() != identity_.symbol)
        backfillRecentTicks();
    seed_.startIfAllowed(identity_.symbol, modes_.historyFetch);
}

void DomV2Window::loadSymbolSettings()
{
    // Book state.
    quote_.hasBook = false;
    guards_.forgetFeed();
    prints_.forgetMarket();

    // Trade markers and the click flash.
    quote_.bid = 0;
    quote_.ask = 0;
    orders_.clearForNewSymbol();

    // The old market's orders, position and statistics.
    stats_.clear();

    // Depth memories and flow marks.
    bookMemory_.forgetMarket();
    flowDetector_.reset();
    flowDetectorLastMs_ = 0;

    // Session profile and footprint.
    baseline_.clear();

    // Session VWAP seed.
    seed_.restart(seed_.nowMs());

    // Gauges and clusters.
    flowGauges_.reset();

    constants_ = DomSymbolConstants::forSymbol(identity_.symbol);
    // The catalogue's tick before the first book as after it, so the rows, their decimals
    // and every order the ladder sends agree with the rest of the desk.
    InstrumentCatalogue::instance().want(identity_.symbol);
    grid_.setBaseTick(tickSizeForSymbol(identity_.symbol));
    const DomSymbolSettings stored = DomSymbolSettings::read(identity_.symbol);
    grid_.setTickGroup(stored.tickGroup());
    settings_.fpTimeframeMin = stored.footprintMinutes();

    settings_.fpBrick = 0;
    renko_.clear();
    renkoRefresh_.stop();
    if (stored.footprintBrick() > 0)
        setFootprintBrick(stored.footprintBrick());

    DomSymbolSettings::readFeelInto(settings_);

    // Grid and the per-price slices.
    grid_.setScrollTicks(0);
    grid_.setAnchorPrice(0);
    grid_.setBookTick(0);

    resetRows();
    update();
}

void DomV2Window::setTickGroup(int n)
{
    n = std::max(n, 1);
    if (n == grid_.tickGroup())
        return;
    grid_.setTickGroup(n);
    DomSymbolSettings::writeTickGroup(identity_.symbol, n);
    if (grid_.anchorPrice() > 0)
        grid_.setAnchorPrice(snapPriceToRowGrid(grid_.anchorPrice(), tickInUse(), grid_.tickGroup()));
    staticLayerValid_ = false;
    if (quote_.hasBook)
        rebuildRowsFromMaps();
    update();
}

void DomV2Window::setFootprintMinutes(int n)
{
    n = clampFootprintTimeframe(n);
    if (n == settings_.fpTimeframeMin && settings_.fpBrick <= 0)
        return;
    settings_.fpTimeframeMin = n;
    DomSymbolSettings::writeFootprintMinutes(identity_.symbol, n);
    setFootprintBrick(0);
    frames_.repaintSoon = true;
    update();
}

void DomV2Window::setHistoricalTickFetcher(HistoricalTickFetcher* fetcher)
{
    HistoricalTickFetcher* slot = backfill_.fetcher();
    if (!adoptTickFetcher(this, slot, fetcher))
        return;
    backfill_.setFetcher(slot);
    connect(fetcher, &HistoricalTickFetcher::windowReady, this,
            [this](const QString& symbol, qint64 fromMs, qint64 /*toMs*/, const QList<HistoricalTick>& ticks,
                   bool truncated, bool /*clamped*/) {
                if (symbol != identity_.symbol || ticks.isEmpty())
                    return;

                const bool seedProfile = seed_.state() == DomSessionSeed::Idle && prints_.sessionProfile().isEmpty();
                if (seedProfile) {
                    prints_.clearProfile();
                    baseline_.forgetProfile();
                }

                // Before the first book the catalogue's tick, never another instrument's quarter.
                const double barTick = grid_.bookTick() > 0 ? grid_.bookTick() : tickSizeForSymbol(identity_.symbol);
                const auto intoProfile = [&](const HistoricalTick& tick) {
                    if (!seedProfile)
                        return;
                    foldHistoricalTick(prints_, baseline_, tick);
                    prints_.markProfileChanged();
                };
                std::vector<FootprintBar> run = DomTickBackfill::minuteBars(ticks, barTick, intoProfile);
                prints_.takeBackfilledBars(std::move(run), size_t(kFootprintBarsKept));
                backfill_.followUp(identity_.symbol, fromMs, truncated);

                prints_.markBucketsChanged();
                // The next paced frame shows it, as with the seed's windows.
                frames_.repaintSoon = true;
            });
}

void DomV2Window::backfillRecentTicks()
{
    if (!modes_.historyFetch || identity_.symbol.isEmpty() || sessionToken().isEmpty())
        return;
    if (!backfill_.fetcher())
        setHistoricalTickFetcher(new HistoricalTickFetcher(this));
    backfill_.start(identity_.symbol, depthClockMs());
}

} // namespace veltrane
