// The market, ladder-side and options docks of the shell: quote tile, economic calendar,
// scanner, sector heatmap, dealer gamma, strategy builder, ratio spread and quad chart,
// with their add-panel slots and the shared steps of their builders; the extra gamma
// and replay docks; and the handlers these docks reach.

#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"

#include "alerts/AlertsWindow.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "marketdata/BarFeed.h"
#include "marketdata/CrosshairBus.h"
#include "marketdata/DepthBook.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SideText.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "panels/framework/SectorProxySymbols.h"
#include "panels/framework/EconCalendarWindow.h"
#include "panels/framework/LinkGroupDock.h"
#include "panels/framework/ScannerWindow.h"
#include "panels/framework/SectorHeatmapWindow.h"
#include "panels/framework/SymbolQuoteWindow.h"
#include "panels/gamma/GexProfileWindow.h"
#include "panels/options/StrategyBuilderWindow.h"
#include "panels/quant/MultiChartWindow.h"
#include "panels/quant/SpreadChartWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TpoV2Window.h"
#include "replay/GameFilmWindow.h"
#include "services/Logger.h"
#include "shell/DockPlacement.h"
#include "shell/PanelKeys.h"
#include "shell/ShellChartState.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/Translate.h"
#include "ui/TurretStrip.h"
#include "zorevav/DataFreshness.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QSettings>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <optional>

namespace veltrane {

namespace {

// A new gamma dock asks for its symbol context at once and a second time after this delay, in
// milliseconds.
constexpr int kGammaFollowUpMs = 1200;
constexpr double kCalendarActivity = 0.6;

constexpr char kCalendarRefreshing[] = "the economic calendar refreshing";
constexpr char kCalendarRefreshed[] = "calendar refreshed";
constexpr char kGammaTitle[] = "Gamma Stream";

using MarketDock = PanelDockSpec;

// The first string of each spec is its key: it finds the dock in singletonDocks and is what the
// add-panel slots hand to openBuiltPanel. Changing one means changing every place that spells it
// out.
constexpr MarketDock kQuoteDock{"symbolQuote", "symbol-quote-panel", "Quote"};
constexpr MarketDock kCalendarDock{"econCalendar", "econ-calendar-panel", "Calendar"};
constexpr MarketDock kScannerDock{"scanner", "scanner-panel", "Scanner"};
constexpr MarketDock kHeatmapDock{"sectorHeatmap", "sector-heatmap-panel", "Heatmap"};
constexpr MarketDock kGammaDock{"gexProfile", "gex-profile-panel", kGammaTitle};
constexpr MarketDock kStrategyDock{"strategyBuilder", "strategy-builder-panel", "Strategy Builder"};
constexpr MarketDock kSpreadDock{"spreadChart", "spread-chart-panel", "Spread Chart"};
constexpr MarketDock kQuadDock{"multiChart", "multi-chart-panel", "Quad Chart"};

QString keyOf(const MarketDock& spec)
{
    return QString::fromLatin1(spec.key);
}

// The pattern is translated before the symbol goes in, so one translation serves all symbols;
// translating the finished text would need an entry for each. With SPX the untranslated result
// reads "Gamma Stream · SPX".
QString gammaTitle(const QString& symbol)
{
    return translate(QStringLiteral("Gamma Stream · %1")).arg(symbol);
}

// The gamma dock's title as the builder and the bus set it, in the language shown as the
// pin's retitle has it.
QString gammaDockTitle(const QString& symbol)
{
    return dockTitleWithSymbol(translate(QString::fromLatin1(kGammaTitle)), symbol);
}


double positiveOrZero(double value)
{
    // The finite test is there for infinity, which would pass the comparison; NaN and negative
    // prices fail the comparison anyway. So 12.5 stays 12.5, while NaN, infinity and -1 all become
    // 0, which callers read as "no price".
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

// A profile window's gamma lines, repainted only when they moved.
template <typename ProfileWindow>
void replaceProfileGexLevels(ProfileWindow* window, const QList<DorizarGexLevel>& levels)
{
    // The fan-out runs on each context refresh, mostly with the levels a window already shows, so
    // equal lists end here without a repaint. An empty list that differs from the current one
    // still goes through and clears the lines.
    if (!window || window->levelMarkers == levels)
        return;
    window->levelMarkers = levels;
    window->update();
}

} // namespace

namespace {

// The nine parts of a root's picture a gamma window shows, with the feed's status word.
void pushGammaPicture(MainShellWindow* win, class GexProfileWindow& window, const QString& status);

} // namespace

// -- the builders --

ads::CDockWidget* MainShellWindow::createSymbolQuoteDock()
{
    // The factory fills this local by reference while makeSingletonDock runs. It has to run before
    // that call returns, because the lines below use the window directly.
    SymbolQuoteWindow* window = nullptr;
    ads::CDockWidget* dock = makeSingletonDock(this, kQuoteDock, [&](ads::CDockWidget* parent) {
        return window = new SymbolQuoteWindow(engine_, parent);
    });
    // This must come before joinLinkGroup: the group may hand over its symbol at once, and the
    // callback returns without doing anything while the member is null.
    marketDockState->symbolQuoteWindow = window;
    // The bus's depth follows only group 1; the tile holds the book of its own symbol.
    retargetDepthSubscription(this, marketDockState->quoteDepthSymbol, window->symbol);
    joinLinkGroup(dock, [this](const QString& symbol) {
        // The group can report the symbol the tile already shows, for instance on joining;
        // returning here leaves the depth subscription and the current quote alone.
        if (!marketDockState->symbolQuoteWindow || symbol == marketDockState->symbolQuoteWindow->symbol)
            return;
        retargetDepthSubscription(this, marketDockState->quoteDepthSymbol, symbol);
        marketDockState->symbolQuoteWindow->setSymbol(symbol);
    });
    installLinkGroupMenu(linkGroupManager, dock);
    // Books arrive on the stream's own thread.
    if (streamClient)
        connect(
            streamClient.data(), &WsStreamClient::depthBookReceived, window,
            [this](const QString& symbol, std::shared_ptr<const DepthBook> book) {
                // The shared pointer keeps the book alive while the call waits in the queue. A
                // book of the previous symbol can still be waiting when the tile changes, which is
                // why onQuoteDepthBook compares the symbols again.
                onQuoteDepthBook(this, symbol, std::move(book));
            },
            Qt::QueuedConnection);
    // A tile without a quote yet is the new user of a handed-over book.
    if (streamClient)
        connect(
            streamClient.data(), &WsStreamClient::depthBookHandedOver, window,
            [this](const QString& symbol, std::shared_ptr<const DepthBook> book) {
                SymbolQuoteWindow* tile = marketDockState->symbolQuoteWindow;
                // A quoteMs of zero also covers a tile whose last book had no usable price on
                // either side, so such a tile takes a handed-over book again. One with a quote
                // ignores it and waits for the next received book.
                if (tile && tile->quoteMs == 0)
                    onQuoteDepthBook(this, symbol, std::move(book));
            },
            Qt::QueuedConnection);
    return dock;
}

ads::CDockWidget* MainShellWindow::createEconCalendarDock()
{
    EconCalendarWindow* window = nullptr;
    ads::CDockWidget* dock = makeSingletonDock(this, kCalendarDock, [&](ads::CDockWidget* parent) {
        return window = new EconCalendarWindow(groupSymbolBusFor(*this, parent), parent);
    });
    marketDockState->econCalendarWindow = window;
    // This is connected ahead of the strip's handler below, so on a reset the events reach the
    // docks before the strip reports the calendar as refreshed.
    connect(window->model(), &QAbstractItemModel::modelReset, this, &MainShellWindow::pushEconEventsToDocks);
    if (turretStrip) {
        turretStrip->wireChannel(TurretStrip::Econ, QString::fromUtf8(kCalendarRefreshing));
        turretStrip->update();
        connect(window->model(), &QAbstractItemModel::modelReset, this, [this] { onEconCalendarReset(this); });
    }
    // A reset that happened while the window was being built came before the connection above, so
    // whatever the model holds by now is pushed once by hand.
    pushEconEventsToDocks();
    return dock;
}

ads::CDockWidget* MainShellWindow::createScannerDock()
{
    ScannerWindow* window = nullptr;
    ads::CDockWidget* dock = makeSingletonDock(this, kScannerDock, [&](ads::CDockWidget* parent) {
        return window = new ScannerWindow(groupSymbolBusFor(*this, parent), parent);
    });
    marketDockState->scannerWindow = window;
    // Hits go through onScanHit, which looks up the alerts window at the time of the hit, so the
    // two docks may be opened in either order.
    connect(window, &ScannerWindow::scanHit, this,
            [this](const QString& symbols, const QString& label) { onScanHit(this, symbols, label); });
    return dock;
}

ads::CDockWidget* MainShellWindow::createSectorHeatmapDock()
{
    ads::CDockWidget* dock = makeSingletonDock(this, kHeatmapDock, [this](ads::CDockWidget* parent) {
        auto* window = new SectorHeatmapWindow(engine_, groupSymbolBusFor(*this, parent), parent);
        // The member is set inside the factory, so no local pointer is needed to carry the window
        // out of makeSingletonDock.
        panelState->sectorHeatmapWindow = window;
        return window;
    });
    if (barFeed) {
        // The heatmap's symbols need not be on any chart or watchlist, so they are put on the bar
        // feed's watch here. Without a feed the dock is still built.
        for (const QString& seed : sectorHeatmapSeeds())
            barFeed->watchSymbol(seed);
    }
    return dock;
}

ads::CDockWidget* MainShellWindow::createGexProfileDock()
{
    GexProfileWindow* window = nullptr;
    SymbolBus* bus = nullptr;
    ads::CDockWidget* dock = makeSingletonDock(this, kGammaDock, [&](ads::CDockWidget* parent) {
        // The bus is kept outside the factory because the title connection further down needs the
        // same one the window was given; it may be null, and then the title does not follow a
        // group.
        bus = groupSymbolBusFor(*this, parent);
        window = new GexProfileWindow(engine_, bus, parent);
        window->theme = chartTheme;
        // Set before the factory returns, so the fan-out and the context refresh at the end of
        // this builder already find the new window and fill it.
        marketDockState->gexProfileWindow = window;
        window->update();
        return window;
    });
    dock->setWindowTitle(gammaDockTitle(window->symbol()));
    // A pinned window keeps its own symbol while its group moves on.
    if (bus)
        connect(bus, &SymbolBus::symbolChanged, dock, [this, dock] {
            if (marketDockState->gexProfileWindow)
                dock->setWindowTitle(gammaDockTitle(marketDockState->gexProfileWindow->symbol()));
        });
    connect(window, &GexProfileWindow::pinnedSymbolChanged, this, &MainShellWindow::retitleGexDock);
    connect(window, &GexProfileWindow::gammaAlertsToggled, this, &MainShellWindow::setGammaAlertsArmed);
    loadGammaArmedSymbols();
    // The armed list holds canonical roots, so the window's symbol is reduced to its root before
    // the lookup; the raw spelling could miss an armed root. The list has to be loaded first, or
    // an armed symbol would show as unarmed.
    window->alertsArmed = gammaState->gammaArmedSymbols.contains(canonicalMarketSymbol(window->symbol()));
    window->update();
    fanOutGexLevels();
    refreshSymbolContext();
    QTimer::singleShot(kGammaFollowUpMs, this, [this] {
        // The dock may be gone when the timer fires; without a gamma window the second round of
        // requests is skipped.
        if (marketDockState->gexProfileWindow)
            refreshSymbolContext();
    });
    return dock;
}

ads::CDockWidget* MainShellWindow::createStrategyBuilderDock()
{
    StrategyBuilderWindow* window = nullptr;
    ads::CDockWidget* dock = makeSingletonDock(this, kStrategyDock, [&](ads::CDockWidget* parent) {
        return window = new StrategyBuilderWindow(engine_, groupSymbolBusFor(*this, parent), parent);
    });
    panelState->strategyBuilderWindow = window;
    connect(window, &StrategyBuilderWindow::legSubmitted, this,
            [this](const QString& symbol, const QString& side, int qty, double price, const QString& /*orderType*/,
                   const QString& /*tif*/, double tpPrice, double slPrice) {
                // The order type and tif of the signal stop here; the combo leg is submitted with
                // symbol, side, quantity, price and the two exit prices alone.
                submitOptionsComboLeg(symbol, side, qty, price, tpPrice, slPrice);
            });
    // Fresh chain mids are the paper engine's prices for option symbols, so each refresh is passed
    // on to it as if it were a round of trades.
    connect(window, &StrategyBuilderWindow::chainMidsRefreshed, this, &MainShellWindow::onChainMidsRefreshed);
    return dock;
}

ads::CDockWidget* MainShellWindow::createSpreadChartDock()
{
    return makeSingletonDock(this, kSpreadDock, [this](ads::CDockWidget* parent) {
        auto* window = new SpreadChartWindow(parent, engine_);
        panelState->spreadChartWindow = window;
        // Both legs are daily series the bar feed fills, whatever the user types.
        watchOverviewSymbols(this, window->barSymbols());
        // The signal covers later edits; the pair the window starts with is watched by the call
        // above.
        connect(window, &SpreadChartWindow::barSymbolsEdited, this,
                [this](const QStringList& symbols) { watchOverviewSymbols(this, symbols); });
        return window;
    });
}

ads::CDockWidget* MainShellWindow::createMultiChartDock()
{
    MultiChartWindow* window = nullptr;
    ads::CDockWidget* dock = makeSingletonDock(this, kQuadDock, [&](ads::CDockWidget* parent) {
        return window = new MultiChartWindow(engine_, groupSymbolBusFor(*this, parent), parent);
    });
    panelState->multiChartWindow = window;
    // The window is the receiver, so the connection ends with it and the bus keeps no call into a
    // destroyed dock.
    if (crosshairBus)
        connect(crosshairBus, &CrosshairBus::positionChanged, window, &MultiChartWindow::setCrosshairFraction);
    return dock;
}

// -- the add-panel slots --

void MainShellWindow::onAddSymbolQuotePanel()
{
    // The builder goes in as a member pointer, so nothing is constructed on this line;
    // openBuiltPanel decides when to call it. The other add-panel slots follow the same pattern
    // with their own key, builder and placement.
    openBuiltPanel(this, keyOf(kQuoteDock), &MainShellWindow::createSymbolQuoteDock,
                   tabBeside(this, {"marketClock"}, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddEconCalendarPanel()
{
    openBuiltPanel(this, keyOf(kCalendarDock), &MainShellWindow::createEconCalendarDock,
                   tabBeside(this, {"positions"}, ads::BottomDockWidgetArea), false);
}

void MainShellWindow::onAddScannerPanel()
{
    openBuiltPanel(this, keyOf(kScannerDock), &MainShellWindow::createScannerDock,
                   tabBeside(this, {"watchlist"}, ads::LeftDockWidgetArea));
}

void MainShellWindow::onAddSectorHeatmapPanel()
{
    openBuiltPanel(this, keyOf(kHeatmapDock), &MainShellWindow::createSectorHeatmapDock,
                   tabBeside(this, {kScannerDock.key, "watchlist"}, ads::LeftDockWidgetArea));
}

void MainShellWindow::onAddGexProfilePanel()
{
    // Beside the main chart's area; on the right edge without a chart.
    openBuiltPanel(this, keyOf(kGammaDock), &MainShellWindow::createGexProfileDock, [this](ads::CDockWidget* dock) {
        // The chart is looked up when the dock is placed, not when the slot is entered. A missing
        // key gives null, which then becomes a null area.
        const ads::CDockWidget* chart = panelState->singletonDocks.value(QLatin1String(kChartDockKey));
        dockManager->addDockWidget(ads::RightDockWidgetArea, dock, chart ? chart->dockAreaWidget() : nullptr);
    });
}

void MainShellWindow::onAddStrategyBuilderPanel()
{
    openBuiltPanel(this, keyOf(kStrategyDock), &MainShellWindow::createStrategyBuilderDock,
                   tabBeside(this, {"optionsChain"}, ads::CenterDockWidgetArea));
}

void MainShellWindow::onAddSpreadChartPanel()
{
    openBuiltPanel(this, keyOf(kSpreadDock), &MainShellWindow::createSpreadChartDock,
                   inDockArea(this, ads::CenterDockWidgetArea), false);
}

void MainShellWindow::onAddMultiChartPanel()
{
    openBuiltPanel(this, keyOf(kQuadDock), &MainShellWindow::createMultiChartDock, inDockArea(this, ads::CenterDockWidgetArea),
                   false);
}

// -- gamma --

void MainShellWindow::retitleGexDock(const QString& symbol)
{
    // The dock is found by key, because this slot is told the symbol and not the dock; value()
    // gives null when no gamma dock is registered.
    if (ads::CDockWidget* dock = panelState->singletonDocks.value(keyOf(kGammaDock)))
        dock->setWindowTitle(gammaTitle(symbol));
    if (barFeed)
        barFeed->watchSymbol(symbol);
    refreshSymbolContext();
    // The feed above watches the symbol as given, while bars and armed alerts are kept by root, so
    // both lookups below use the canonical form.
    const QString root = canonicalMarketSymbol(symbol);
    preloadChartBars(root);
    if (marketDockState->gexProfileWindow) {
        // Arming belongs to the root and not to the window. If only the old symbol's root is
        // armed, pinning another root must turn the flag off. It is a plain field, so the window
        // is told to redraw afterwards.
        marketDockState->gexProfileWindow->alertsArmed = gammaState->gammaArmedSymbols.contains(root);
        marketDockState->gexProfileWindow->markContentDirty();
    }
}

// -- the options paper book --

// The options paper book and its combo legs live with the other order actions.

void MainShellWindow::onChainMidsRefreshed()
{
    // The window supplies the mids and the engine takes them; with either one absent there is
    // nothing to pass on.
    if (!orderState->optionsPaperEngine || !panelState->strategyBuilderWindow)
        return;
    for (const QString& symbol : std::as_const(optionsPaperSymbols)) {
        // A mid of zero, a negative one or NaN fails the test below and is skipped, so the engine
        // keeps its earlier price for that symbol instead of being given one that is no price.
        const double mid = panelState->strategyBuilderWindow->liveChainMid(symbol);
        if (mid > 0)
            orderState->optionsPaperEngine->onLiveTrade(symbol, mid);
    }
}

void MainShellWindow::refreshSymbolContext()
{
    ++marketDockState->symbolContextRefreshes;
    // The roots are collected once, so the bars preloaded below and the gamma cycle started at the
    // end cover the same list.
    const QStringList roots = gexRootSet(this);
    // A window that has just appeared gets what is cached at once.
    fanOutGexLevels();
    // Each context request is held back by its own guard: a root at most every 55 s.
    for (const QString& root : roots)
        preloadChartBars(root);
    requestChartContexts(this);
    startGexCycle(this, roots);
}

void MainShellWindow::fanOutGexLevels()
{
    ++marketDockState->gexFanOuts;
    // Translated once per walk, so every ladder and gamma window updated in this pass shows the
    // same status word.
    const QString status = translate(gammaState->gexStatusText);
    // A root without a cache entry yields an empty list. Passing that on is intended: a window
    // that moved to such a symbol loses the lines of its former one.
    const auto levelsOf = [this](const QString& symbol) {
        return gammaState->gexLevelCache.value(canonicalMarketSymbol(symbol));
    };
    // The main chart first, then every extra chart and grid cell, each under its own root.
    chartState->fedCharts.removeIf([](const QPointer<ChartCanvasV3>& chart) { return chart.isNull(); });
    if (chartCanvas)
        pushMarketOverlays(this, *chartCanvas);
    // The main canvas can be in this list as well; it was served first, and the comparison keeps
    // it from being pushed twice.
    for (const QPointer<ChartCanvasV3>& chart : std::as_const(chartState->fedCharts))
        if (chart != chartCanvas)
            pushMarketOverlays(this, *chart);
    if (tradeDockState->domV2Window) {
        tradeDockState->domV2Window->setGexLevels(levelsOf(tradeDockState->domV2Window->symbol()));
        tradeDockState->domV2Window->setGexStatus(status);
    }
    if (FootprintV2Window* footprint = marketDockState->footprintV2Window)
        replaceProfileGexLevels(footprint, levelsOf(footprint->symbol()));
    pushTpoGexLevels(this);
    for (const ExtraPanel& entry : std::as_const(extraPanels)) {
        // The panel type is decided by the cast, not by the entry's kind. A window already
        // destroyed gives null, fails both casts and is passed over. The primary ladder and gamma
        // window are excluded because they are served on their own.
        auto* ladder = qobject_cast<DomV2Window*>(entry.window.data());
        if (ladder && ladder != tradeDockState->domV2Window) {
            ladder->setGexLevels(levelsOf(ladder->symbol()));
            ladder->setGexStatus(status);
        } else if (auto* gamma = qobject_cast<GexProfileWindow*>(entry.window.data()); gamma && gamma != marketDockState->gexProfileWindow) {
            pushGammaPicture(this, *gamma, status);
        }
    }
    if (marketDockState->gexProfileWindow)
        pushGammaPicture(this, *marketDockState->gexProfileWindow, status);
    feedShipWatchLevels(activeSymbol());
    loadGammaArmedSymbols();
    // A copy: arming from a sync would change the list under the walk.
    const QStringList armed = gammaState->gammaArmedSymbols;
    // The copy shares its data with the member until one of them changes, so it costs little, and
    // roots armed during the walk are left for the next fan-out.
    for (const QString& root : armed)
        syncGammaAutoAlerts(root);
}

namespace {

void pushGammaPicture(MainShellWindow* win, GexProfileWindow& window, const QString& status)
{
    const QString root = canonicalMarketSymbol(window.symbol());
    // An unknown root gives a default-constructed state, so the setters below empty the window
    // instead of leaving the previous symbol's picture on it. Strikes and levels go in together
    // with the status; projections and spot history come from maps of their own under the same
    // root.
    const ShellGammaState::GexFeedState feed = win->gammaState->gexFeedByRoot.value(root);
    window.setStrikes(feed.strikes, win->gammaState->gexLevelCache.value(root), status);
    window.setSummary(feed.summary);
    window.setWallTrail(feed.wallTrail);
    window.setPriors(feed.priors);
    window.setMaxChange(feed.maxChanges);
    window.setTopStrikes(feed.topStrikes);
    window.setPositioning(feed.positioning);
    window.setProjection(win->gammaState->gexProjections.value(root));
    window.adoptSpotHistory(win->gammaState->gexSpotHistoryByRoot.value(root));
}

} // namespace

void onGammaSpotTrades(GexProfileWindow* window, const QList<TradeTick>& batch)
{
    if (!window)
        return;
    // Each matching print is forwarded in batch order, not just the last. With prices 5000, 0 and
    // 5001 for the window's symbol, the zero is dropped and the window gets 5000, then 5001.
    for (const TradeTick& print : batch) {
        if (!print.readable() || print.price <= 0 || !symbolsMatch(window->symbol(), print.symbol))
            continue;
        followGammaSpot(*window, print.price);
    }
}

void followGammaSpot(GexProfileWindow& window, double price)
{
    // The window is given its own symbol, not the print's: the two were matched by symbolsMatch
    // and may be spelled differently.
    window.onSpotPrice(window.symbol(), price);
}

// -- profiles and tape --

// The manager hands the callback the symbol of the dock's group: at once when it has one,
// then on every change of that symbol or of the dock's group.
void MainShellWindow::joinLinkGroup(ads::CDockWidget* dock, const std::function<void(const QString& symbol)>& onSymbol)
{
    followLinkGroupSymbol(linkGroupManager, dock, onSymbol);
}

// -- options chain and quote --

void onQuoteDepthBook(MainShellWindow* win, const QString& symbol, std::shared_ptr<const DepthBook> book)
{
    SymbolQuoteWindow* window = win->marketDockState->symbolQuoteWindow;
    if (!window || !book || !symbolsMatch(window->symbol, symbol))
        return;
    // Each side is cleaned separately, so a one-sided book is still shown. With a bid of 10 and an
    // ask of NaN the tile gets 10 and 0 and keeps the book's time.
    window->bid = positiveOrZero(book->bestBid);
    window->ask = positiveOrZero(book->bestAsk);
    // Zero marks a tile without a quote: it makes the tile accept a handed-over book and keeps an
    // empty book from counting as a fresh update below.
    window->quoteMs = window->bid > 0 || window->ask > 0 ? depthBookTimeMs(*book, depthClockMs()) : 0;
    // The tile's own timer repaints.
    if (window->quoteMs > 0)
        noteSymbolUpdate(symbolFreshness(), window->symbol, FreshnessKind::LiveBook, window->quoteMs, 0);
}

// -- alerts, scanner and calendar --

void onScanHit(MainShellWindow* win, const QString& symbols, const QString& label)
{
    // Without an alerts window the hit is dropped; nothing is stored for one opened later.
    if (win->marketDockState->alertsWindow)
        win->marketDockState->alertsWindow->model()->noteExternalFire(symbols, label);
}

void onEconCalendarReset(MainShellWindow* win)
{
    // The strip is checked again because this runs at each model reset, long after the builder's
    // own check.
    if (win->turretStrip)
        win->turretStrip->setChannel(TurretStrip::Econ, QString::fromUtf8(kCalendarRefreshed), kCalendarActivity);
}

} // namespace veltrane
