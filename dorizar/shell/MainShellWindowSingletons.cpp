// The docks of a fresh window and the simple singleton panels: engine diagnostics,
// market clock, contract specs, object tree, watchlist, order ticket, positions and
// orders, with their wiring and add-panel slots.

#include "shell/MainShellWindow.h"
#include "shell/DockTabMinimum.h"

#include "settings/AlertPrefs.h"
#include "charts/ChartCanvasV3.h"
#include "engine/KitchenSinkWindow.h"
#include "marketdata/BarFeed.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/WsStreamClient.h"
#include "panels/duzatools/ContractTermsWindow.h"
#include "panels/duzatools/ObjectTreeWindow.h"
#include "panels/framework/LinkGroupDock.h"
#include "services/AuthManager.h"
#include "shell/DockStateRepair.h"
#include "shell/PanelKeys.h"
#include "shell/RestoreDockStaging.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "panels/boards/MarketClockWindow.h"
#include "zorevav/OrderEntryWindow.h"
#include "zorevav/OrdersWindow.h"
#include "zorevav/PositionsWindow.h"
#include "zorevav/WatchlistWindow.h"

#include <DockWidget.h>

#include <QComboBox>

namespace veltrane {

namespace {

// Kept apart from the spec because it is used twice: as the dock's object name and as the text
// restoreDiagnosticsDockFromState searches for in a saved state. Both uses must see the same
// string.
constexpr char kDiagnosticsDockName[] = "engine-ffi-diagnostics";

using SingletonDock = PanelDockSpec;

// Each spec gives the key the shell finds the dock under, then its object name, then its title.
// The docking library matches saved states by object name, so a renamed dock no longer finds its
// saved place.
constexpr SingletonDock kDiagnosticsDock{"kitchenSink", kDiagnosticsDockName, "Engine Diagnostics"};
constexpr SingletonDock kMarketClockDock{"marketClock", "market-clock-panel", "Market Clock"};
constexpr SingletonDock kContractSpecsDock{"contractSpecs", "contract-specs-panel", "Contract Specs"};
constexpr SingletonDock kObjectTreeDock{"objectTree", "object-tree-panel", "Object Tree"};
constexpr SingletonDock kWatchlistDock{"watchlist", "watchlist-panel", "Watchlist"};
constexpr SingletonDock kOrderEntryDock{kOrderEntryDockKey, "order-entry-panel", "Order Entry"};
// The key comes from a shared constant because slots elsewhere place against this dock too, as the
// replay slot does.
constexpr SingletonDock kPositionsDock{kPositionsDockKey, "positions-panel", "Positions"};
constexpr SingletonDock kOrdersDock{"orders", "orders-panel", "Orders"};
// onAddVoicePanel looks this dock up through its own constant for "voice". If the two strings
// differed, it would miss the dock made here and go on to build another.
constexpr SingletonDock kVoiceDock{"voice", "voice-dock", "Ask the Ship"};

// Bare keys are enough here: these two docks are only placed by buildDefaultDocks, and their
// object names and titles belong to their own builders.
constexpr char kFootprintDockKey[] = "footprintV2";
constexpr char kAccountDockKey[] = "account";

// The dock under `key`; when the shell has none yet, the one `build` makes, kept and placed.
ads::CDockWidget* keepDock(MainShellWindow& shell, const char* key, DockBuilder build, const DockPlacer& place)
{
    return ensureSingletonDock(&shell, QLatin1String(key), build, place);
}

// Places the fresh window's docks without their bodies, which go back once all are placed:
// a dock put beside the whole window wraps its layout in a new splitter, and every body
// already in it would be polished again under the application style sheet.
class FreshDockPlacement {
public:
    explicit FreshDockPlacement(MainShellWindow& shell) : shell_(shell) {}
    // Runs when the object leaves scope, so the bodies go back however the placing function ends.
    // Until then the placed docks are empty shells.
    ~FreshDockPlacement() { reattachDockBodies(bodies_); }
    // A copy would hold the same detached bodies and put them back a second time.
    FreshDockPlacement(const FreshDockPlacement&) = delete;
    FreshDockPlacement& operator=(const FreshDockPlacement&) = delete;

    // Wraps the caller's placer instead of replacing it. A dock the shell already has is neither
    // built nor placed, so its body stays where it is.
    ads::CDockWidget* keep(const char* key, DockBuilder build, const DockPlacer& place)
    {
        return keepDock(shell_, key, build, [this, place](ads::CDockWidget* dock) {
            // The body must come off before place() runs, since the placing itself is what
            // triggers the repeated polishing.
            detachDockBody(*dock, bodies_);
            place(dock);
        });
    }

private:
    MainShellWindow& shell_;
    QList<DetachedDockBody> bodies_;
};

void wireWatchlistBarFeed(BarFeed* feed, WatchlistWindow* window)
{
    if (!feed)
        return;
    // The window is the connection's context, so the connection ends with it and the captured
    // pointer is not used afterwards. Bars that arrive while the window is hidden cause no refresh
    // here.
    QObject::connect(feed, &BarFeed::barsIngested, window, [window](const QString& symbol, int /*count*/) {
        if (window->isVisible())
            window->refreshFromEngine(symbol);
    });
}

void wireWatchlistLinkGroup(MainShellWindow& shell, WatchlistWindow* window, ads::CDockWidget* dock)
{
    if (!shell.linkGroupManager)
        return;
    QObject::connect(window, &WatchlistWindow::currentSymbolChanged, &shell, [&shell](const QString& symbol) {
        // Checked again because this runs at a later symbol change, when the manager found at
        // wiring time may no longer be there.
        if (!shell.linkGroupManager)
            return;
        // An unassigned dock reads as group 1, which drives the symbol bus.
        const int group = shell.linkGroupManager->groupOf(QString::fromLatin1(kWatchlistDock.objectName));
        // The group is looked up at each change rather than captured, so a group picked later from
        // the dock's menu applies from the next symbol on.
        shell.linkGroupManager->publish(group, symbol);
    });
    installLinkGroupMenu(shell.linkGroupManager, dock);
}

} // namespace

// A probe, when set, decides alone: one that returns false turns developer mode off even where
// devModeEnabled() would return true.
bool developerModeOn(const MainShellWindow* win)
{
    return win->panelState->developerModeProbe ? win->panelState->developerModeProbe() : devModeEnabled();
}

// -- the fresh window --

void MainShellWindow::buildDefaultDocks()
{
    if (!dockManager)
        return;
    // Must stay in scope until the last keep() below, as its destructor gives all the docks their
    // bodies back.
    FreshDockPlacement docks(*this);
    // The chart goes first because the footprint and TPO docks are placed as tabs beside its key.
    if (autoOpenChart()) {
        docks.keep(kChartDockKey, &MainShellWindow::createChartCanvasV3Dock, inDockArea(this, ads::CenterDockWidgetArea));
        docks.keep(kFootprintDockKey, &MainShellWindow::createFootprintV2Dock,
                   tabBeside(this, {kChartDockKey}, ads::CenterDockWidgetArea));
        docks.keep(kTpoDockKey, &MainShellWindow::createTpoV2Dock, tabBeside(this, {kChartDockKey}, ads::CenterDockWidgetArea));
    }
    if (developerModeOn(this))
        docks.keep(kDiagnosticsDock.key, &MainShellWindow::createEngineDiagnosticsDock,
                   tabBeside(this, {kChartDockKey}, ads::CenterDockWidgetArea));
    // Done after the other centre tabs have joined, so that the chart ends up in front. Without
    // autoOpenChart() there may be no chart dock, and this step is skipped.
    if (ads::CDockWidget* chart = dockOf(*this, kChartDockKey))
        chart->setAsCurrentTab();

    // The trading docks every duza needs; the saved dock state moves them afterwards.
    docks.keep(kMarketClockDock.key, &MainShellWindow::createMarketClockDock, inDockArea(this, ads::RightDockWidgetArea));
    docks.keep(kWatchlistDock.key, &MainShellWindow::createWatchlistDock, inDockArea(this, ads::LeftDockWidgetArea));
    docks.keep(kOrderEntryDock.key, &MainShellWindow::createOrderEntryDock,
               tabBeside(this, {kMarketClockDock.key}, ads::RightDockWidgetArea));
    // Has to come before the account and voice docks, which both take it as the dock to tab
    // beside.
    docks.keep(kPositionsDock.key, &MainShellWindow::createPositionsDock, inDockArea(this, ads::BottomDockWidgetArea));
    docks.keep(kAccountDockKey, &MainShellWindow::createAccountDock,
               tabBeside(this, {kPositionsDock.key}, ads::BottomDockWidgetArea));
    docks.keep(kVoiceDock.key, &MainShellWindow::buildVoiceDock, tabBeside(this, {kPositionsDock.key}, ads::BottomDockWidgetArea));
}

// Call this before the state is restored: the docking library gives saved places only to docks
// already registered with it, and a fresh window outside developer mode has no diagnostics dock.
void MainShellWindow::restoreDiagnosticsDockFromState(const QByteArray& state)
{
    // An existing dock needs no help from here, and without a manager or a state there is nothing
    // to place or to search.
    if (dockOf(*this, kDiagnosticsDock.key) || !dockManager || state.isEmpty())
        return;
    // An oversized or damaged state inflates to nothing and names no dock.
    if (!inflateDockState(state).contains(kDiagnosticsDockName))
        return;
    // Developer mode is not asked for here. A layout saved with the dock gets it back in either
    // mode, which is the case onAddKitchenSinkPanel allows for.
    ads::CDockWidget* dock = keepDock(*this, kDiagnosticsDock.key, &MainShellWindow::createEngineDiagnosticsDock,
                                      inDockArea(this, ads::CenterDockWidgetArea));
    // The restore that follows gives it its saved place and visibility.
    dock->toggleView(false);
}

// -- the builders --

ads::CDockWidget* MainShellWindow::createEngineDiagnosticsDock()
{
    // The builders below share this pattern: makeSingletonDock hands the new dock to the lambda,
    // which creates the window as the dock's child and returns it as the body. Windows that other
    // code must reach are also stored in the shell's state.
    return makeSingletonDock(this, kDiagnosticsDock, [this](ads::CDockWidget* dock) {
        auto* window = new KitchenSinkWindow(engine_, dispatcher_, dock);
        panelState->kitchenSinkWindow = window;
        return window;
    });
}

ads::CDockWidget* MainShellWindow::createMarketClockDock()
{
    return makeSingletonDock(this, kMarketClockDock, [this](ads::CDockWidget* dock) {
        auto* window = new MarketClockWindow(engine_, dock);
        panelState->marketClockWindow = window;
        return window;
    });
}

ads::CDockWidget* MainShellWindow::createContractSpecsDock()
{
    return makeSingletonDock(this, kContractSpecsDock, [this](ads::CDockWidget* dock) {
        auto* window = new ContractSpecsWindow(dock);
        // Its link group's symbol: group 1, the bus, until the user picks another.
        const QPointer<ContractSpecsWindow> guard = window;
        // The callback belongs to the link group and may be called after the window is gone, hence
        // the guarded pointer instead of a raw one.
        joinLinkGroup(dock, [guard](const QString& symbol) {
            if (guard)
                guard->setSymbol(symbol);
        });
        return window;
    });
}

ads::CDockWidget* MainShellWindow::createObjectTreeDock()
{
    return makeSingletonDock(this, kObjectTreeDock, [this](ads::CDockWidget* dock) {
        auto* tree = new ObjectTreeWindow(dock);
        tree->bindChart(chartCanvas);
        // The tree's requests take the road of the same requests made on the chart.
        if (ChartCanvasV3* chart = chartCanvas) {
            // These connect signal to signal: the tree's request is emitted again as the chart's
            // own, so whatever handles the chart's requests serves the tree as well. With no chart
            // at build time, none of the three is made.
            connect(tree, &ObjectTreeWindow::levelEditRequested, chart, &ChartCanvasV3::levelEditRequested);
            connect(tree, &ObjectTreeWindow::levelDeleteRequested, chart, &ChartCanvasV3::levelDeleteRequested);
            connect(tree, &ObjectTreeWindow::levelMuteToggleRequested, chart,
                    &ChartCanvasV3::levelMuteToggleRequested);
        }
        return tree;
    });
}

ads::CDockWidget* MainShellWindow::createWatchlistDock()
{
    return makeSingletonDock(this, kWatchlistDock, [this](ads::CDockWidget* dock) {
        auto* window = new WatchlistWindow(engine_, dock);
        // Stored for onWatchlistSignedIn, which finds the window through this member and not
        // through a captured pointer.
        tradeDockState->watchlistWindow = window;
        wireWatchlistBarFeed(barFeed, window);
        // The stream client usually comes after the duza: it and the feed are looked up per symbol.
        for (const QString& symbol : window->initialSymbols)
            subscribeWatchlistSymbol(this, symbol);
        // Covers symbols added later; the loop above covers only those the window starts with.
        connect(window, &WatchlistWindow::symbolAdded, this,
                [this](const QString& symbol) { subscribeWatchlistSymbol(this, symbol); });
        wireWatchlistLinkGroup(*this, window, dock);
        connectWatchlistSignIn(this);
        return window;
    });
}

ads::CDockWidget* MainShellWindow::createOrderEntryDock()
{
    ads::CDockWidget* made = makeSingletonDock(this, kOrderEntryDock, [this](ads::CDockWidget* dock) {
        auto* window = new OrderEntryWindow(engine_, dock);
        // Set before syncOrderEntryRoute(), which takes no window argument, and read again below
        // for the link group's callback.
        tradeDockState->orderEntryWindow = window;
        syncOrderEntryRoute();
        // Paper first, then the broker: each takes only the tickets of its own route.
        connect(window, &OrderEntryWindow::orderSubmitted, this,
                [this](const QString& symbol, const QString& side, int qty, double limitPrice, double stopPrice,
                       const QString& orderType, const QString& /*tif*/, double tpPrice, double slPrice) {
                    routeTicketToPaper(symbol, side, qty, limitPrice, stopPrice, orderType, tpPrice, slPrice);
                });
        // Qt calls the slots of a signal in the order they were connected, so this connection must
        // stay second. It passes tif on, which the paper route leaves out.
        connect(window, &OrderEntryWindow::orderSubmitted, this,
                [this](const QString& symbol, const QString& side, int qty, double limitPrice, double stopPrice,
                       const QString& orderType, const QString& tif, double tpPrice, double slPrice) {
                    routeTicketToBroker(symbol, side, qty, limitPrice, stopPrice, orderType, tif, tpPrice, slPrice);
                });
        return window;
    });
    // The ticket opens on its group's market and follows it, as every panel of the group does.
    const QPointer<OrderEntryWindow> ticket = tradeDockState->orderEntryWindow;
    joinLinkGroup(made, [ticket](const QString& symbol) {
        // Only a different symbol is written: a ticket on ES ignores ES from its group but changes
        // to NQ. This keeps the edit box from being set again to what it already shows.
        if (ticket && ticket->symbolBox() && ticket->currentSymbol() != symbol)
            ticket->symbolBox()->setEditText(symbol);
    });
    return made;
}

ads::CDockWidget* MainShellWindow::createPositionsDock()
{
    ads::CDockWidget* made = makeSingletonDock(this, kPositionsDock, [this](ads::CDockWidget* dock) {
        auto* window = new PositionsWindow(engine_, dock);
        // Stored before the loop below, so that the reconciling can already find the table through
        // the shell.
        tradeDockState->positionsWindow = window;
        // A direct connection runs the slot inside the emit, so the scale request has been handled
        // by the time the signal returns to the window.
        connect(window, &PositionsWindow::scaleRequested, this, &MainShellWindow::onPositionScaleRequested,
                Qt::DirectConnection);
        // Live positions kept from the last run show as soon as the table exists.
        for (auto it = liveFillBook.cbegin(); it != liveFillBook.cend(); ++it)
            reconcileLivePosition(it.key());
        seedPaperPositions(this);
        return window;
    });
    keepPanelsLeastWidth(made);
    return made;
}

ads::CDockWidget* MainShellWindow::createOrdersDock()
{
    ads::CDockWidget* made = makeSingletonDock(this, kOrdersDock, [this](ads::CDockWidget* dock) {
        auto* window = new OrdersWindow(dock);
        tradeDockState->ordersWindow = window;
        mirrorOrdersPanel(this, window);
        connect(window, &OrdersWindow::cancelRequested, this, &MainShellWindow::onOrderCancelRequested);
        connect(window, &OrdersWindow::modifyRequested, this, &MainShellWindow::onOrderModifyRequested);
        return window;
    });
    keepPanelsLeastWidth(made);
    return made;
}

ads::CDockWidget* MainShellWindow::buildVoiceDock()
{
    ads::CDockWidget* made =
        makeSingletonDock(this, kVoiceDock, [this](ads::CDockWidget* dock) { return buildVoiceDockBody(this, dock); });
    // Keeps the user from pulling the dock out into its own window. onAddVoicePanel still docks it
    // again if it finds it floating.
    if (made)
        made->setFeature(ads::CDockWidget::DockWidgetFloatable, false);
    return made;
}

// -- the add-panel slots --

void MainShellWindow::onAddKitchenSinkPanel()
{
    // Outside developer mode only a dock a restored state made can be brought forward.
    if (!developerModeOn(this) && !dockOf(*this, kDiagnosticsDock.key))
        return;
    // An existing dock is brought forward; otherwise the builder makes it and the placer puts it
    // in the centre. The slots below work the same way, each with its own home area.
    openBuiltPanel(this, QLatin1String(kDiagnosticsDock.key), &MainShellWindow::createEngineDiagnosticsDock,
                   inDockArea(this, ads::CenterDockWidgetArea));
}

void MainShellWindow::onAddMarketClockPanel()
{
    openBuiltPanel(this, QLatin1String(kMarketClockDock.key), &MainShellWindow::createMarketClockDock,
                   inDockArea(this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddContractSpecsPanel()
{
    openBuiltPanel(this, QLatin1String(kContractSpecsDock.key), &MainShellWindow::createContractSpecsDock,
                   inDockArea(this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddObjectTreePanel()
{
    openBuiltPanel(this, QLatin1String(kObjectTreeDock.key), &MainShellWindow::createObjectTreeDock,
                   inDockArea(this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddWatchlistPanel()
{
    openBuiltPanel(this, QLatin1String(kWatchlistDock.key), &MainShellWindow::createWatchlistDock,
                   inDockArea(this, ads::LeftDockWidgetArea));
}

void MainShellWindow::onAddOrderEntryPanel()
{
    // Placed in the right area by itself, whereas the fresh window makes it a tab beside the
    // market clock.
    openBuiltPanel(this, QLatin1String(kOrderEntryDock.key), &MainShellWindow::createOrderEntryDock,
                   inDockArea(this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddPositionsPanel()
{
    openBuiltPanel(this, QLatin1String(kPositionsDock.key), &MainShellWindow::createPositionsDock,
                   inDockArea(this, ads::BottomDockWidgetArea));
}

void MainShellWindow::onAddOrdersPanel()
{
    // The fresh window has no orders dock, so this slot can be the first to build it; its home is
    // beside the positions.
    openBuiltPanel(this, QLatin1String(kOrdersDock.key), &MainShellWindow::createOrdersDock,
                   tabBeside(this, {kPositionsDock.key}, ads::BottomDockWidgetArea));
}

// -- the watchlist's subscriptions --

void subscribeWatchlistSymbol(MainShellWindow* win, const QString& symbol)
{
    // The tag names the follower as well as the symbol: for ES it is "watchlist:ES". Subscribing
    // the same symbol again, as each sign-in does, repeats the same tag.
    followStreamSymbol(win, QStringLiteral("watchlist:") + symbol, symbol);
    if (win->barFeed)
        win->barFeed->watchSymbol(symbol);
}

void onWatchlistSignedIn(MainShellWindow* win, bool signedIn)
{
    if (!signedIn || !win->tradeDockState->watchlistWindow)
        return;
    // Takes the list as it stands now, including symbols the user added since the window was
    // built.
    for (const QString& symbol : win->tradeDockState->watchlistWindow->symbols())
        subscribeWatchlistSymbol(win, symbol);
}

void connectWatchlistSignIn(MainShellWindow* win)
{
    // Without the flag, each rebuilt watchlist dock would add another connection, and one sign-in
    // would subscribe every symbol several times. With no auth manager the flag stays unset, so a
    // later build can still connect.
    if (!win->authManager || win->tradeDockState->watchlistSignInConnected)
        return;
    win->tradeDockState->watchlistSignInConnected = true;
    // The shell is the context and the handler looks the window up at each call, so this one
    // connection also serves a watchlist built later.
    QObject::connect(win->authManager, &AuthManager::signedInChanged, win,
            [win](bool signedIn, const QString& /*role*/) { onWatchlistSignedIn(win, signedIn); });
}

} // namespace veltrane
