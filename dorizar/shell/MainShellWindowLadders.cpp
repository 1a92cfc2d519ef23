#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTradeDockState.h"

#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "marketdata/ListedFutures.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolSearchDialog.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "panels/planning/TrailStopWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/SessionRecorder.h"
#include "services/Logger.h"
#include "shell/PositionBook.h"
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

// The main ladder's paper orders and position for the symbol the bus moved to.
void applyLadderPaperState(MainShellWindow* win, const QString& symbol);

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
        ladder->setTheme(chartTheme);
        tradeDockState->domV2Window = ladder;
        wireLadderRequests(this, ladder);
        return ladder;
    });
    dock->setWindowTitle(ladderTitle(ladder->symbol()));

    if (symbolBus) {
        connect(symbolBus, &SymbolBus::symbolChanged, ladder, &DomV2Window::setSymbol);
        connect(symbolBus, &SymbolBus::symbolChanged, ladder,
                [this](const QString& symbol) { applyLadderPaperState(this, symbol); });
        connect(symbolBus, &SymbolBus::symbolChanged, dock,
                [dock](const QString& symbol) { dock->setWindowTitle(ladderTitle(symbol)); });
        // An empty bus leaves the ladder on its own symbol.
        const QString current = symbolBus->symbol();
        if (!current.isEmpty()) {
            ladder->setSymbol(current);
            applyLadderPaperState(this, current);
            dock->setWindowTitle(ladderTitle(current));
        }
    }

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
    const bool mainLadder = ladder == tradeDockState->domV2Window;
    QString picked;
    if (promptState->symbolSearch) {
        picked = promptState->symbolSearch(ladder->symbol());
    } else {
        // The main ladder follows the bus, so its pick goes there; another ladder moves alone.
        SymbolSearchDialog dialog(symbolBus, this);
        dialog.pickOnly = !mainLadder;
        if (dialog.exec() == QDialog::Accepted)
            picked = dialog.pickedSymbol;
    }
    picked = canonicalSymbol(picked);
    // The ladder may have closed while the search was open.
    if (picked.isEmpty() || !target)
        return;
    if (mainLadder) {
        symbolBus->setSymbol(picked);
        return;
    }
    retargetDomWindow(target, picked);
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
        for (Mag7Tracker* tracker : {win->mag7Tracker.get(), win->eurexTracker.get()})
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
    const bool main = ladder == tradeDockState->domV2Window;
    const QString current = main && symbolBus ? symbolBus->symbol() : ladder->symbol();
    const QString target = isEurexSymbol(current) ? QStringLiteral("ES") : QStringLiteral("FDAX");
    if (!main) {
        retargetDomWindow(ladder, target);
        return;
    }
    if (symbolBus)
        symbolBus->setSymbol(target);
}

namespace {

void applyLadderPaperState(MainShellWindow* win, const QString& symbol)
{
    seedLadderPaperBook(win, win->tradeDockState->domV2Window, symbol);
}

} // namespace

void wireLadderRequests(MainShellWindow* win, DomV2Window* ladder)
{
    win->wireDomToPaper(ladder);
    QObject::connect(ladder, &DomV2Window::symbolChangeRequested, win, [win, ladder] { win->pickLadderSymbol(ladder); });
    QObject::connect(ladder, &DomV2Window::sessionFlipRequested, win, [win, ladder] { win->flipLadderSession(ladder); });
}

} // namespace veltrane
