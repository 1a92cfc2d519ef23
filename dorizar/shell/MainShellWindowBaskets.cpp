// The two basket trackers behind the ladders' strip: built at start-up, fed from every
// print batch, seeded from recent history when signed in, and pushed to the ladders.
#include "shell/MainShellWindow.h"
#include "shell/ShellBasketState.h"
#include "shell/ShellFeedHelpers.h"

#include "dom/DomV2Window.h"
#include "journal/HistoricalTickFetcher.h"
#include "marketdata/DepthBook.h"
#include "marketdata/ListedFutures.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "services/BackendAddress.h"
#include "voice/AssistantTime.h"
#include "voice/ExchangeCalendar.h"

#include <QTimer>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kFdaxSymbol[] = "FDAX";
constexpr double kEurexCandleVolume = 1000;
constexpr char kBasketFollowerPrefix[] = "basket:";
// A rebuild needs more than this many mega-cap windows with ticks.
constexpr int kMinSeededWindows = 3;
constexpr int kBasketStripMs = 300;
// The backfill reaches this far back from now, or from the last session's end.
constexpr qint64 kBasketBackfillMs = 898000;

QList<Mag7LegSpec> eurexBasketLegs()
{
    return {{QStringLiteral("FDAX"), QStringLiteral("D"), 1.0}, {QStringLiteral("FESX"), QStringLiteral("X"), 1.0},
            {QStringLiteral("FSMI"), QStringLiteral("S"), 1.0}, {QStringLiteral("FTDX"), QStringLiteral("T"), 1.0},
            {QStringLiteral("FGBL"), QStringLiteral("B"), 1.0}};
}

// One tracker's strip, read once per push.
struct BasketStripState {
    QList<Mag7Leg> legs;
    QList<Mag7Candle> candles;
    double basketTick = 1.0;
};

BasketStripState basketStripOf(const Mag7Tracker& tracker)
{
    return {tracker.legs(), tracker.candles(), tracker.basketTick()};
}

void onBasketWindowReady(MainShellWindow* win, const QString& symbol, const QList<HistoricalTick>& ticks);
void onBasketWindowFailed(MainShellWindow* win);
void onFdaxWindowReady(MainShellWindow* win, const QString& symbol, const QList<HistoricalTick>& ticks);

void onBasketTrades(MainShellWindow* win, const QList<TradeTick>& batch)
{
    for (const TradeTick& print : batch) {
        if (!print.readable())
            continue;
        for (Mag7Tracker* tracker : {win->basketState->mag7Tracker.get(), win->basketState->eurexTracker.get()}) {
            if (tracker && tracker->hasLeg(print.symbol))
                tracker->ingestTrade(print.symbol, print.price, print.size, print.isBuy);
        }
    }
}

} // namespace

void wireBasketTrackers(MainShellWindow* win)
{
    win->basketState->mag7Tracker = std::make_unique<Mag7Tracker>();
    for (qsizetype i = 0; i < win->basketState->mag7Tracker->legSpecs().size(); ++i) {
        auto* fetcher = new HistoricalTickFetcher(win);
        win->basketState->mag7Fetchers.append(fetcher);
        QObject::connect(fetcher, &HistoricalTickFetcher::windowReady, win,
                [win](const QString& symbol, qint64, qint64, const QList<HistoricalTick>& ticks, bool, bool) {
                    onBasketWindowReady(win, symbol, ticks);
                });
        QObject::connect(fetcher, &HistoricalTickFetcher::windowFailed, win, [win] { onBasketWindowFailed(win); });
    }

    win->basketState->eurexTracker = std::make_unique<Mag7Tracker>(eurexBasketLegs());
    win->basketState->eurexTracker->setAnchorSymbol(QString::fromLatin1(kFdaxSymbol));
    win->basketState->eurexTracker->setCandleVolume(kEurexCandleVolume);
    win->basketState->fdaxFetcher = new HistoricalTickFetcher(win);
    QObject::connect(win->basketState->fdaxFetcher, &HistoricalTickFetcher::windowReady, win,
            [win](const QString& symbol, qint64, qint64, const QList<HistoricalTick>& ticks, bool, bool) {
                onFdaxWindowReady(win, symbol, ticks);
            });

    if (win->symbolBus)
        QObject::connect(win->symbolBus, &SymbolBus::symbolChanged, win, [win](const QString& symbol) {
            if (isEurexSymbol(symbol))
                win->prefetchFdaxTicks();
        });
    if (win->tradeBus)
        QObject::connect(win->tradeBus, &TradeBus::tradesReceived, win,
                         [win](const QList<TradeTick>& batch) { onBasketTrades(win, batch); }, Qt::QueuedConnection);

    win->basketState->basketStripTimer = new QTimer(win);
    win->basketState->basketStripTimer->setInterval(kBasketStripMs);
    QObject::connect(win->basketState->basketStripTimer, &QTimer::timeout, win, &MainShellWindow::pushBasketStrips);

    // Followed rather than subscribed bare, so a leg stays subscribed when the bus or a
    // watchlist that shares the symbol lets go of it.
    if (win->streamClient) {
        for (const Mag7Tracker* tracker : {win->basketState->mag7Tracker.get(), win->basketState->eurexTracker.get()}) {
            for (const QString& symbol : tracker->symbols())
                followStreamSymbol(win, QLatin1String(kBasketFollowerPrefix) + symbol, symbol);
        }
    }
    win->basketState->basketStripTimer->start();
}

void MainShellWindow::pushBasketStrips()
{
    std::optional<BasketStripState> mag7;
    std::optional<BasketStripState> eurex;
    for (qsizetype i = domWindows.size() - 1; i >= 0; --i) {
        DomV2Window* ladder = domWindows.at(i).data();
        if (!ladder) {
            domWindows.removeAt(i);
            continue;
        }
        const bool onEurex = isEurexSymbol(ladder->symbol());
        Mag7Tracker* tracker = onEurex ? basketState->eurexTracker.get() : basketState->mag7Tracker.get();
        if (!tracker)
            continue;
        std::optional<BasketStripState>& state = onEurex ? eurex : mag7;
        if (!state)
            state = basketStripOf(*tracker);
        ladder->setMag7State(state->legs, tracker->legNorm(), state->candles, state->basketTick);
    }
}

void MainShellWindow::prefetchFdaxTicks()
{
    if (!basketState->fdaxFetcher || currentSessionToken().isEmpty())
        return;
    const qint64 now = depthClockMs();
    basketState->fdaxFetcher->fetchWindow(QString::fromLatin1(kFdaxSymbol), now - kBasketBackfillMs, now);
}

void startBasketBackfill(MainShellWindow* win)
{
    if (!win->basketState->mag7Tracker || currentSessionToken().isEmpty())
        return;
    const QStringList symbols = win->basketState->mag7Tracker->symbols();
    const qsizetype count = std::min(symbols.size(), win->basketState->mag7Fetchers.size());
    if (count < 1)
        return;
    win->basketState->mag7Backfill.clear();
    win->basketState->mag7BackfillPending = int(count);
    // Closed, the stocks' last minutes are those before their last session ended.
    const qint64 now = lastSessionEndMs(depthClockMs(), false, &isExchangeHoliday);
    for (qsizetype i = 0; i < count; ++i)
        win->basketState->mag7Fetchers.at(i)->fetchWindow(symbols.at(i), now - kBasketBackfillMs, now);
}

namespace {

void onBasketWindowReady(MainShellWindow* win, const QString& symbol, const QList<HistoricalTick>& ticks)
{
    win->basketState->mag7Backfill.insert(symbol, ticks);
    if (--win->basketState->mag7BackfillPending <= 0)
        win->onMag7BackfillSettled();
}

void onBasketWindowFailed(MainShellWindow* win)
{
    if (--win->basketState->mag7BackfillPending <= 0)
        win->onMag7BackfillSettled();
}

} // namespace

void MainShellWindow::onMag7BackfillSettled()
{
    basketState->mag7BackfillPending = 0;
    const auto withTicks = std::count_if(basketState->mag7Backfill.cbegin(), basketState->mag7Backfill.cend(),
                                         [](const QList<HistoricalTick>& window) { return !window.isEmpty(); });
    if (basketState->mag7Tracker && withTicks > kMinSeededWindows) {
        // The replay rebuilds the basket's candles only, so the stocks' live state stays.
        basketState->mag7Tracker->resetProfile();
        basketState->mag7Tracker->seedProfile(basketState->mag7Backfill);
    }
    basketState->mag7Backfill.clear();
}

namespace {

void onFdaxWindowReady(MainShellWindow* win, const QString& symbol, const QList<HistoricalTick>& ticks)
{
    if (!win->basketState->eurexTracker || symbol != QLatin1String(kFdaxSymbol) || ticks.isEmpty())
        return;
    win->basketState->eurexTracker->resetProfile();
    for (const HistoricalTick& tick : ticks)
        win->basketState->eurexTracker->addProfilePrint(tick.price, tick.size, tick.isBuy);
}

} // namespace

} // namespace veltrane
