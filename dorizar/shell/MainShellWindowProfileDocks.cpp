// The docks beside the main chart in a trading layout: account, time and sales, options
// chain, journal board, TPO and footprint, and a journal trade shown on the main chart.

#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"

#include "charts/ChartCanvasV3.h"
#include "journal/JournalWindow.h"
#include "journal/TradeExcursions.h"
#include "journal/TradeStore.h"
#include "marketdata/AverageFillPrice.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "marketdata/TimeframeBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "panels/framework/LinkGroupDock.h"
#include "panels/gamma/OptionsChainWindow.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TimeSalesWindow.h"
#include "profiles/TpoV2Window.h"
#include "replay/SessionOrderEvents.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellFeedHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "zorevav/AccountWindow.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QStringView>

#include <cmath>

namespace veltrane {

namespace {

// The key is what the matching add-panel slot passes to openBuiltPanel. The other two strings are
// the dock's object name and its English title.
constexpr PanelDockSpec kAccountDock{"account", "account-panel", "Account"};
constexpr char kTimeSalesTitle[] = "Time & Sales";
constexpr PanelDockSpec kOptionsChainDock{"optionsChain", "options-chain-panel", "Options Chain"};
constexpr PanelDockSpec kJournalBoardDock{"journal", "journal-board-panel", "Journal Board"};
// Serves both as the title makeLazyDock gives the empty dock and as the base that
// dockTitleWithSymbol combines with a symbol later.
constexpr char kTpoTitle[] = "TPO";
constexpr char kFootprintTitle[] = "Footprint";

constexpr char kShowOnChartTitle[] = "Show on Chart";
// %1 is the charted symbol and %2 the trade's. The text is translated before arg() fills them, so
// the translation looks up the pattern itself and a translated text has to keep both markers.
constexpr char kOtherSymbolBody[] =
    "Show on Chart works on the charted symbol (%1) — opening this %2 trade in the Vora Rivu.";
constexpr char kOutsideRangeBody[] =
    "This trade is outside the loaded chart range — opening it in the Vora Rivu instead.";
// The film room opens a minute either side of the trade.
constexpr qint64 kFilmMarginMs = 60000;

// Steps shared by the TPO and footprint windows once their lazy dock is first shown:
// link group in, trade tape on the window's symbol, link menu, and a symbol typed into
// the window takes the dock out of its group.
template <typename Window>
void wireProfileWindow(MainShellWindow& shell, ads::CDockWidget* dock, Window* window,
                       QPointer<Window> ShellMarketDockState::*kept, QString ShellMarketDockState::*subscription,
                       const QString& title)
{
    // The callbacks below outlive this call, so they copy this pointer and go through the member
    // pointers each time they run, which gives them the state as it is then.
    MainShellWindow* self = &shell;
    // The window has to be stored in its `kept` member before this call: the callback finds it
    // there, and a symbol handed over earlier would be dropped.
    shell.joinLinkGroup(dock, [self, dock, kept, subscription, title](const QString& symbol) {
        Window* current = (*self->marketDockState).*kept;
        // The QPointer reads null once the window is destroyed, while the dock may still be in its
        // group.
        if (!current)
            return;
        self->retargetTradeSubscription((*self->marketDockState).*subscription, symbol);
        current->setSymbol(symbol);
        dock->setWindowTitle(dockTitleWithSymbol(title, symbol));
    });
    // Covers the start, whether or not the group has handed over a symbol: the subscription and
    // title take whatever symbol the window holds by now.
    shell.retargetTradeSubscription((*shell.marketDockState).*subscription, window->symbol());
    dock->setWindowTitle(dockTitleWithSymbol(title, window->symbol()));
    installLinkGroupMenu(shell.linkGroupManager, dock);
    // The pick comes from the window itself, so setSymbol is not called here. The subscription and
    // title move to the picked symbol, and group 0 means no group, so later group changes leave
    // the pick alone.
    QObject::connect(window, &Window::userPickedSymbol, dock, [self, dock, subscription, title](const QString& picked) {
        self->retargetTradeSubscription((*self->marketDockState).*subscription, picked);
        setDockLinkGroup(self->linkGroupManager, dock, 0);
        dock->setWindowTitle(dockTitleWithSymbol(title, picked));
    });
}

// MFE and MAE as prices need one entry and one exit fill, a size and an entry price.
void placeExcursions(const JournalTrade& trade, ChartTradeOverlay& overlay)
{
    // A trade built up with two entry fills stops here and keeps the overlay's default MFE and MAE
    // prices, though overlayOfTrade still fills in their times.
    if (trade.entryFills.size() != 1 || trade.exitFills.size() != 1)
        return;
    excursionPrices(averageFillPrice(trade.entryFills), trade.mfe, trade.mae, trade.qtyMax, trade.multiplier,
                    trade.direction >= 0, &overlay.mfePrice, &overlay.maePrice);
}

// Turns a journal trade into the marker set the chart draws. The caller passes the times because
// it has already replaced the exit time of a trade that has no close.
ChartTradeOverlay overlayOfTrade(const JournalTrade& trade, qint64 entryMs, qint64 exitMs)
{
    ChartTradeOverlay overlay;
    overlay.tradeId = trade.id;
    overlay.entryMs = entryMs;
    overlay.exitMs = exitMs;
    overlay.netPnl = trade.netPnl;
    placeExcursions(trade, overlay);
    // The journal keeps these as offsets from the entry, the overlay as absolute times. An entry
    // at 1,000,000 with timeToMfeMs 30,000 gives 1,030,000.
    overlay.mfeMs = entryMs + trade.timeToMfeMs;
    overlay.maeMs = entryMs + trade.timeToMaeMs;
    // The first flag is the sign of the fill's quantity, the second tells entry from exit. A trade
    // entered with -2 and left with +2 gives an entry marked false, true and an exit marked true,
    // false.
    for (const JournalFill& fill : trade.entryFills)
        overlay.fills.append(TradeOverlayFill{fill.unixMs, fill.price, fill.qty > 0, true});
    for (const JournalFill& fill : trade.exitFills)
        overlay.fills.append(TradeOverlayFill{fill.unixMs, fill.price, fill.qty > 0, false});
    // showTradeOnChart reads this flag back to learn whether an earlier trade's overlay still has
    // to be cleared.
    overlay.shown = true;
    return overlay;
}

// Every print in order: a profile's volume at price needs each one. The batches come from
// the market stream, across threads.
template <typename Window>
void feedEveryPrint(TradeBus* tradeBus, Window* window)
{
    if (!tradeBus)
        return;
    // The window is the connection's context object, so its destruction ends the connection and
    // the raw pointer in the lambda is not used afterwards. It also makes the queued call run on
    // the window's thread.
    QObject::connect(
        tradeBus, &TradeBus::tradesReceived, window,
        [window](const QList<TradeTick>& batch) {
            // Nothing is filtered by symbol here. The window gets the prints of all symbols on the
            // bus, each with its symbol, and has to tell them apart itself.
            for (const TradeTick& tick : batch)
                window->ingestTrade(tick.symbol, tick.price, tick.size, tick.isBuy);
        },
        Qt::QueuedConnection);
}

// The caption the film room shows for a trade: direction 1, symbol ES and a net of 125.5 give
// "LONG ES · 125.50".
QString filmContextLine(const JournalTrade& trade)
{
    // The arg() overload that takes all three strings fills the markers in one pass, so a percent
    // sign inside a symbol is not taken for another marker.
    return QStringLiteral("%1 %2 · %3")
        .arg(trade.direction >= 1 ? QStringLiteral("LONG") : QStringLiteral("SHORT"), trade.symbol,
             QString::number(trade.netPnl, 'f', 2));
}

} // namespace

// -- builders --

ads::CDockWidget* MainShellWindow::createAccountDock()
{
    // The window reads a stored snapshot at once and follows the store's account ingests itself.
    return makeSingletonDock(this, kAccountDock, [this](ads::CDockWidget* parent) {
        auto* window = new AccountWindow(engine_, parent);
        panelState->accountWindow = window;
        return window;
    });
}

ads::CDockWidget* MainShellWindow::createTimeSalesDock()
{
    const QString title = QString::fromUtf8(kTimeSalesTitle);
    TimeSalesWindow* window = nullptr;
    // Never translated, so the dock carries no English title to translate from.
    ads::CDockWidget* dock = makeSingletonDock(
        this, QStringLiteral("time-and-sales-panel"), title,
        [&](ads::CDockWidget* parent) { return window = new TimeSalesWindow(parent); }, false);
    // Relies on makeSingletonDock running the factory before it returns. The factory writes to a
    // local by reference, so a later run would leave this pointer null and write to a variable
    // that is gone.
    marketDockState->timeSalesWindow = window;
    // The tape follows its link group (group 1, where it starts, is the bus) and holds the
    // prints of the symbol it shows, so its prints and its title agree.
    const QPointer<TimeSalesWindow> guard = window;
    // Joined only after the window exists and is stored, so a symbol handed over during the join
    // already reaches it. The guard covers a window destroyed before its dock leaves the group.
    joinLinkGroup(dock, [this, guard, dock, title](const QString& symbol) {
        if (!guard)
            return;
        guard->setSymbol(symbol);
        dock->setWindowTitle(dockTitleWithSymbol(title, symbol));
        // Comes after setSymbol and asks the window for its symbol instead of using the argument,
        // so the subscription matches what the tape holds even if the window changed the text.
        retargetTradeSubscription(marketDockState->timeSalesTradeSymbol, guard->symbol());
    });
    installLinkGroupMenu(linkGroupManager, dock);
    // Without both a stream client and a bus the tape is built but gets no live prints. The window
    // as context ends the connection when it goes.
    if (streamClient && tradeBus)
        connect(tradeBus, &TradeBus::tradesReceived, window,
                [this](const QList<TradeTick>& batch) { onTimeSalesTrades(this, batch); }, Qt::QueuedConnection);
    return dock;
}

ads::CDockWidget* MainShellWindow::createOptionsChainDock()
{
    // The factory stores the window in marketDockState, which is where switchOptionsChainSymbol
    // looks it up, so the dock is made before it joins its link group.
    ads::CDockWidget* dock = makeSingletonDock(this, kOptionsChainDock, [this](ads::CDockWidget* parent) {
        auto* window = new OptionsChainWindow(engine_, parent);
        marketDockState->optionsChainWindow = window;
        connect(window, &OptionsChainWindow::openBrokerConnectionsRequested, this, [this] {
            if (connectionsAction)
                connectionsAction->trigger();
        });
        return window;
    });
    // The window changes symbol first, then the two brokers' subscriptions follow. Those run even
    // if the window is gone, since only switchOptionsChainSymbol checks for it.
    joinLinkGroup(dock, [this](const QString& symbol) {
        switchOptionsChainSymbol(this, symbol);
        // The brokers' option streams follow every symbol the group hands over.
        subscribeIbkrOptionsFor(symbol);
        subscribeTastytradeOptionsFor(symbol);
    });
    installLinkGroupMenu(linkGroupManager, dock);
    return dock;
}

ads::CDockWidget* MainShellWindow::createJournalBoardDock()
{
    return makeRestoredPanelDock(
        this, QLatin1String(kJournalBoardDock.objectName), QString::fromUtf8(kJournalBoardDock.title),
        [this](ads::CDockWidget* parent) {
            auto* window = new JournalWindow(parent);
            // Stored for the rest of the shell to reach the board. The live flag below is passed
            // once, as it stands when the board is built, so a later change has to be sent to this
            // window separately.
            panelState->journalWindow = window;
            // The FIX route is the one broker session that goes live; Rithmic never connects.
            window->setBrokerSessionLive(fixOnline);
            window->analyticsView->setSessionEventsLoader(recordedSessionEventsLoader());
            // A plain replay: practice and blind are off and trade id 0 stands for no trade, so
            // openGameFilmSession titles it as game film.
            connect(window, &JournalWindow::replayRequested, this,
                    [this](const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine) {
                        openGameFilmSession(symbol, fromMs, toMs, false, contextLine, false, 0);
                    });
            connect(window, &JournalWindow::showTradeOnChartRequested, this, &MainShellWindow::showTradeOnChart);
            // Differs from the replay above by turning practice on and passing the trade's id,
            // which makes openGameFilmSession use the re-trade title and load that trade into the
            // window.
            connect(window, &JournalWindow::retradeRequested, this,
                    [this](const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine,
                           qint64 tradeId) { openGameFilmSession(symbol, fromMs, toMs, true, contextLine, false, tradeId); });
            return window;
        });
}

namespace {

// The factories of the TPO and footprint docks: the window, wired, for the dock.
QWidget* fillTpoV2Dock(MainShellWindow* win, EngineHandle* engine, ads::CDockWidget* dock)
{
    auto* window = new TpoV2Window(engine, dock);
    window->setTheme(win->chartTheme);
    // Must precede wireProfileWindow, whose link-group callback finds the window through this
    // member and does nothing while it is null.
    win->marketDockState->tpoV2Window = window;
    wireProfileWindow(*win, dock, window, &ShellMarketDockState::tpoV2Window, &ShellMarketDockState::tpoTradeSymbol,
                      QString::fromUtf8(kTpoTitle));
    // The signal reports later changes only, so the current timeframe is also read once. Otherwise
    // the window would keep its own default until the next switch.
    if (win->timeframeBus) {
        QObject::connect(win->timeframeBus, &TimeframeBus::timeframeChanged, window, &TpoV2Window::setTimeframe);
        window->setTimeframe(win->timeframeBus->timeframe());
    }
    feedEveryPrint(win->tradeBus, window);
    // With no levels action in the shell, the levels are shown.
    window->showLevels = !win->gexLevelsAction || win->gexLevelsAction->isChecked();
    // Needs the window stored and its symbol settled, because it reads both to choose the cached
    // levels. Levels that arrived before the dock was first shown are picked up here.
    pushTpoGexLevels(win);
    return window;
}

QWidget* fillFootprintV2Dock(MainShellWindow* win, EngineHandle* engine, ads::CDockWidget* dock)
{
    auto* window = new FootprintV2Window(engine, dock);
    window->setTheme(win->chartTheme);
    win->marketDockState->footprintV2Window = window;
    wireProfileWindow(*win, dock, window, &ShellMarketDockState::footprintV2Window,
                      &ShellMarketDockState::footprintTradeSymbol, QString::fromUtf8(kFootprintTitle));
    feedEveryPrint(win->tradeBus, window);
    window->showLevels = !win->gexLevelsAction || win->gexLevelsAction->isChecked();
    window->update();
    const QString root = canonicalMarketSymbol(window->symbol());
    // A symbol without a market root leaves the markers untouched. A root that has nothing cached
    // gets an empty list.
    if (!root.isEmpty()) {
        window->levelMarkers = win->gammaState->gexLevelCache.value(root);
        window->update();
    }
    return window;
}

} // namespace

ads::CDockWidget* MainShellWindow::createTpoV2Dock()
{
    // The window is built only when the dock is first shown, so tpoV2Window stays null until then.
    // Qt-ADS saves layouts by object name: a changed name would no longer match a saved layout.
    return makeLazyDock(dockManager, QStringLiteral("tpo-v2-panel"), QString::fromUtf8(kTpoTitle),
                        [this](ads::CDockWidget* dock) { return fillTpoV2Dock(this, engine_, dock); });
}

ads::CDockWidget* MainShellWindow::createFootprintV2Dock()
{
    return makeLazyDock(dockManager, QStringLiteral("footprint-v2-panel"), QString::fromUtf8(kFootprintTitle),
                        [this](ads::CDockWidget* dock) { return fillFootprintV2Dock(this, engine_, dock); });
}

// Copies the cached levels for the window's market into the TPO window. Before the dock's first
// showing there is no window and nothing to do, since fillTpoV2Dock calls this itself once it has
// made one.
void pushTpoGexLevels(MainShellWindow* win)
{
    TpoV2Window* window = win->marketDockState->tpoV2Window;
    if (!window)
        return;
    // The cache is keyed by market root, not by the window's symbol text. An unknown root yields
    // an empty list, which clears levels left from a previous symbol.
    const QList<DorizarGexLevel> levels = win->gammaState->gexLevelCache.value(canonicalMarketSymbol(window->symbol()));
    // Unchanged levels cost no repaint, so this can be called on each refresh.
    if (levels == window->levelMarkers)
        return;
    window->levelMarkers = levels;
    window->update();
}

// -- add-panel slots --

void MainShellWindow::onAddAccountPanel()
{
    // Each add-panel slot hands over its builder as a member pointer, not a finished dock, so
    // openBuiltPanel decides when to call it and then places the dock in the given area.
    openBuiltPanel(this, QLatin1String(kAccountDock.key), &MainShellWindow::createAccountDock,
                   inDockArea(this, ads::BottomDockWidgetArea));
}

void MainShellWindow::onAddTimeSalesPanel()
{
    openBuiltPanel(this, QStringLiteral("timeSales"), &MainShellWindow::createTimeSalesDock,
                   inDockArea(this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddOptionsChainPanel()
{
    openBuiltPanel(this, QLatin1String(kOptionsChainDock.key), &MainShellWindow::createOptionsChainDock,
                   inDockArea(this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddJournalPanel()
{
    openBuiltPanel(this, QLatin1String(kJournalBoardDock.key), &MainShellWindow::createJournalBoardDock,
                   inDockArea(this, ads::BottomDockWidgetArea));
}

void MainShellWindow::onAddTpoV2Panel()
{
    openBuiltPanel(this, QStringLiteral("tpoV2"), &MainShellWindow::createTpoV2Dock, inDockArea(this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddFootprintV2Panel()
{
    openBuiltPanel(this, QStringLiteral("footprintV2"), &MainShellWindow::createFootprintV2Dock,
                   inDockArea(this, ads::RightDockWidgetArea));
}

// -- handlers --

void onTimeSalesTrades(MainShellWindow* win, const QList<TradeTick>& batch)
{
    // The whole batch goes through, other symbols' prints included. Without a window the batch is
    // dropped.
    if (TimeSalesWindow* window = win->marketDockState->timeSalesWindow)
        window->ingestTrades(batch);
}

void switchOptionsChainSymbol(MainShellWindow* win, const QString& symbol)
{
    OptionsChainWindow* window = win->marketDockState->optionsChainWindow;
    // Equal text only: "SPY" after "spy" is a switch, even though it is the same instrument.
    // The window forgets the old symbol's chain and brings back its picked expiry itself.
    if (window)
        window->setSymbol(symbol);
}

// Tries the main chart first: the trade's symbol must be the charted one and its time range must
// be within what the chart can zoom to. Otherwise it clears any overlay, explains why in a toast
// and plays the trade in the film room.
void MainShellWindow::showTradeOnChart(qint64 tradeId)
{
    JournalTrade trade;
    // Id 0 means no trade. An id the store does not know also ends here, without a message.
    if (tradeId == 0 || !TradeStore::instance().tradeById(tradeId, trade))
        return;
    const qint64 entryMs = trade.openMs;
    // A trade with no close time counts as ending at its entry. With an entry at 1,000,000 the
    // film below then runs from 940,000 to 1,060,000.
    const qint64 exitMs = trade.closeMs < 1 ? entryMs : trade.closeMs;
    ChartCanvasV3* chart = chartCanvas;
    const bool chartAndBus = chart && symbolBus;
    // Letter case is ignored, so a trade stored as "es" matches a chart on "ES".
    const bool sameSymbol = chartAndBus && symbolBus->symbol().compare(trade.symbol, Qt::CaseInsensitive) == 0;

    // The zoom is attempted only for a matching symbol, so another market's chart is not moved. A
    // false result means the range could not be shown and leads to the film room.
    if (sameSymbol && chart->zoomToTimeRange(entryMs, exitMs)) {
        // The chart's dock may be closed or hidden behind a tab, so it is opened and raised. If it
        // is not in the map, the overlay is still set.
        if (ads::CDockWidget* chartDock = panelState->singletonDocks.value(QStringLiteral("chartCanvas"))) {
            chartDock->toggleView(true);
            chartDock->raise();
        }
        chart->setTradeOverlay(overlayOfTrade(trade, entryMs, exitMs));
        return;
    }

    // An overlay left from an earlier trade would otherwise stay on the chart while the film plays
    // a different one.
    if (chart && chart->parts().overlays.trading.tradeOverlay().shown)
        chart->setTradeOverlay({});
    // The first text needs both symbols, so it is used only when chart and bus exist and differ
    // from the trade. All other cases take the second text.
    const QString body = chartAndBus && !sameSymbol
                             ? translate(QString::fromUtf8(kOtherSymbolBody)).arg(symbolBus->symbol(), trade.symbol)
                             : translate(QString::fromUtf8(kOutsideRangeBody));
    ToastManager::instance().showToast(ToastManager::Info, translate(QString::fromUtf8(kShowOnChartTitle)), body);
    // Opened as plain film, not practice. The margin on both sides gives even a trade of zero
    // length two minutes to play.
    openGameFilmSession(trade.symbol, entryMs - kFilmMarginMs, exitMs + kFilmMarginMs, false, filmContextLine(trade),
                        false, 0);
}

} // namespace veltrane
