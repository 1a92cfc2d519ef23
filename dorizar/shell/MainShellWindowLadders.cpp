#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellTradeDockState.h"

#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/ListedFutures.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolSearchDialog.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "panels/planning/TrailStopWindow.h"
#include "panels/framework/LinkGroupDock.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/SessionRecorder.h"
#include "services/Logger.h"
#include "shell/PositionBook.h"
#include "shell/ShellBasketState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QTimeZone>


#include <algorithm>


namespace veltrane {

namespace {

constexpr char kLadderTitle[] = "DOM";
constexpr PanelDockSpec kLadderDock{"domV2", "dom-v2-panel", kLadderTitle};
QString ladderTitle(const QString& symbol)
{
    return dockTitleWithSymbol(QString::fromLatin1(kLadderTitle), symbol);
}

void requestDepth(WsStreamClient* client, const char* method, const QString& symbol)
{
    if (client && !symbol.isEmpty())
        QMetaObject::invokeMethod(client, method, Qt::QueuedConnection, Q_ARG(QString, symbol));
}

} // namespace

namespace {

// The link group a ladder's own picks go to: its dock's; without link groups the bus's
// for the main ladder and none for another.
int ladderPickGroup(const MainShellWindow* win, const DomV2Window* ladder);

} // namespace

void MainShellWindow::onAddDomV2Panel()
{
    openBuiltPanel(this, QString::fromLatin1(kLadderDock.key), &MainShellWindow::createDomV2Dock,
                   inDockArea(this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddAnotherDomV2()
{
    if (!panelState->singletonDocks.value(QString::fromLatin1(kLadderDock.key))) {
        onAddDomV2Panel();
        return;
    }
    openExtraDomV2(false);
}

void MainShellWindow::onAddMinimalDomV2()
{
    openExtraDomV2(true);
}

ads::CDockWidget* MainShellWindow::createDomV2Dock()
{
    DomV2Window* ladder = nullptr;
    ads::CDockWidget* dock = makeSingletonDock(this, kLadderDock, [&](ads::CDockWidget* parent) {
        ladder = new DomV2Window(engine_, parent);
        tradeDockState->domV2Window = ladder;
        prepareLadder(this, ladder, QString());
        return ladder;
    }, ads::CDockWidget::ForceNoScrollArea);
    dock->setWindowTitle(ladderTitle(ladder->symbol()));

    // Group 1, where it starts, is the bus; an empty bus leaves it on its own symbol.
    const QPointer<DomV2Window> guard = ladder;
    joinLinkGroup(dock, [this, guard](const QString& symbol) {
        if (guard)
            moveLadderToSymbol(this, guard, symbol);
    });
    installLinkGroupMenu(linkGroupManager, dock);

    if (streamClient) {
        connectDomFeeds();
        domWindows.append(ladder);
        // The start-up wiring may have made this very connection already.
        if (symbolBus)
            connect(symbolBus, &SymbolBus::symbolChanged, streamClient.data(), &WsStreamClient::setDepthSymbol,
                    Qt::UniqueConnection);
        requestDepth(streamClient, "setDepthSymbol", ladder->symbol());
    }
    return dock;
}

void MainShellWindow::pickLadderSymbol(DomV2Window* ladder)
{
    if (!ladder || !symbolBus)
        return;
    const QPointer<DomV2Window> target = ladder;
    // The ladder may have closed while the search was open.
    const auto land = [this, target](const QString& typed) {
        const QString picked = canonicalSymbol(typed);
        if (!picked.isEmpty() && target)
            sendLadderSymbol(this, target, picked);
    };
    if (promptState->symbolSearch) {
        land(promptState->symbolSearch(ladder->symbol()));
        return;
    }
    // Opened without a nested loop; a pick lands once, from the answer, never from the
    // dialog's deletion with the window.
    auto* dialog = new SymbolSearchDialog(symbolBus, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A pick for the bus's group is the bus's; any other waits for its group below.
    dialog->pickOnly = ladderPickGroup(this, ladder) != LinkGroupManager::kGlobalGroup;
    connect(dialog, &QDialog::accepted, dialog, [dialog, land] { land(dialog->pickedSymbol); });
    dialog->open();
}

void restartLadderSessionsAtBoundary(MainShellWindow* win, int64_t nowMs)
{
    // Without the zone database the trade date is unknown: nothing rolls.
    static const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    if (!newYork.isValid())
        return;
    const QDate tradeDate = newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(nowMs, newYork));
    if (win->tradeDockState->ladderTradeDate.isValid() && tradeDate != win->tradeDockState->ladderTradeDate) {
        // Floating ladders are no children of win window, and the feed's list misses the
        // main ladder while no stream runs: both are asked, each ladder once.
        QList<DomV2Window*> ladders = win->findChildren<DomV2Window*>();
        for (const QPointer<DomV2Window>& ladder : std::as_const(win->domWindows)) {
            if (ladder && !ladders.contains(ladder.data()))
                ladders.append(ladder.data());
        }
        for (DomV2Window* ladder : std::as_const(ladders))
            ladder->startNewSession();
        for (Mag7Tracker* tracker : {win->basketState->mag7Tracker.get(), win->basketState->eurexTracker.get()})
            if (tracker)
                tracker->reset();
        logFormat(LogLevel::Info, "DOM day-roll: session stats reset at the 18:00-ET reopen (trade day {})",
                  tradeDate.toString(Qt::ISODate).toStdString());
    }
    win->tradeDockState->ladderTradeDate = tradeDate;
}

void MainShellWindow::flipLadderSession(DomV2Window* ladder)
{
    if (!ladder)
        return;
    const QString current = ladder->symbol();
    sendLadderSymbol(this, ladder, isEurexSymbol(current) ? QStringLiteral("ES") : QStringLiteral("FDAX"));
}

namespace {

// Known by the shell first: while a desk is laid out the ladder sits outside its dock.
ads::CDockWidget* dockOfLadder(const MainShellWindow* win, const DomV2Window* ladder)
{
    if (!ladder)
        return nullptr;
    if (ladder == win->tradeDockState->domV2Window)
        if (ads::CDockWidget* dock = win->panelState->singletonDocks.value(QString::fromLatin1(kLadderDock.key)))
            return dock;
    for (const ExtraPanel& entry : win->extraPanels)
        if (entry.window == ladder && entry.dock)
            return entry.dock;
    for (QObject* parent = ladder->parent(); parent; parent = parent->parent()) {
        if (auto* dock = qobject_cast<ads::CDockWidget*>(parent))
            return dock;
    }
    return nullptr;
}

// The main ladder shares the bus's depth subscription while it shows the bus's symbol and
// holds its own otherwise, so a release never drops the bus's. On the bus's symbol the bus
// refreshes the context; moved by another group, the ladder asks for its market's gamma.
void moveMainLadder(MainShellWindow* win, DomV2Window& ladder, const QString& symbol)
{
    showLadderMarket(win, ladder, symbol);
    if (ads::CDockWidget* dock = dockOfLadder(win, &ladder))
        dock->setWindowTitle(ladderTitle(symbol));
    if (win->symbolBus && symbolsMatch(symbol, win->symbolBus->symbol())) {
        releaseSymbolStream(win, &ladder);
        return;
    }
    holdSymbolStream(win, &ladder, symbol);
    win->refreshSymbolContext();
}

int ladderPickGroup(const MainShellWindow* win, const DomV2Window* ladder)
{
    const ads::CDockWidget* dock = dockOfLadder(win, ladder);
    if (win->linkGroupManager && dock)
        return win->linkGroupManager->groupOf(dock->objectName());
    return ladder == win->tradeDockState->domV2Window ? LinkGroupManager::kGlobalGroup : 0;
}

} // namespace

void moveLadderToSymbol(MainShellWindow* win, DomV2Window* ladder, const QString& symbol)
{
    if (!ladder || symbol.isEmpty())
        return;
    if (ladder == win->tradeDockState->domV2Window)
        moveMainLadder(win, *ladder, symbol);
    else
        win->retargetDomWindow(ladder, symbol);
}

void sendLadderSymbol(MainShellWindow* win, DomV2Window* ladder, const QString& symbol)
{
    if (!ladder || symbol.isEmpty())
        return;
    const int group = ladderPickGroup(win, ladder);
    if (group == 0)
        moveLadderToSymbol(win, ladder, symbol);
    else if (win->linkGroupManager)
        win->linkGroupManager->publish(group, symbol);
    else if (win->symbolBus)
        win->symbolBus->setSymbol(symbol);
}

void prepareLadder(MainShellWindow* win, DomV2Window* ladder, const QString& symbol)
{
    // A dock asks a small size of its own by default, so splitters would squeeze the
    // ladder past its prices; this one reports the ladder's least width instead.
    if (auto* dock = qobject_cast<ads::CDockWidget*>(ladder->parentWidget()))
        dock->setMinimumSizeHintMode(ads::CDockWidget::MinimumSizeHintFromContent);
    ladder->setFeedState(win->tradeDockState->domFeedState);
    ladder->setTheme(win->chartTheme);
    applyMenuLadderSwitches(win, ladder);
    wireLadderRequests(win, ladder);
    showLadderMarket(win, *ladder, symbol);
}

void showLadderMarket(MainShellWindow* win, DomV2Window& ladder, const QString& symbol)
{
    if (!symbol.isEmpty())
        ladder.setSymbol(symbol);
    const QString shown = ladder.symbol();
    // Every road onto a market the stream already carries takes its last book at once.
    if (!ladder.parts().quote.hasBook)
        requestDepth(win->streamClient, "handOverDepth", shown);
    // Its book comes from the stream; the prints another ladder of the market has seen do not.
    forEachLadder(win, [&ladder](DomV2Window& other) { ladder.takeRecentPrints(other); });
    seedLadderPaperBook(win, &ladder, shown);
    ladder.setGexLevels(win->gammaState->gexLevelCache.value(canonicalMarketSymbol(shown)));
    ladder.setGexStatus(translate(win->gammaState->gexStatusText));
}

void wireLadderRequests(MainShellWindow* win, DomV2Window* ladder)
{
    win->wireDomToPaper(ladder);
    QObject::connect(ladder, &DomV2Window::symbolChangeRequested, win, [win, ladder] { win->pickLadderSymbol(ladder); });
    QObject::connect(ladder, &DomV2Window::sessionFlipRequested, win, [win, ladder] { win->flipLadderSession(ladder); });
}

} // namespace veltrane
