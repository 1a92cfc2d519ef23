#include "shell/MainShellWindow.h"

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
#include "shell/ShellHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <DockManager.h>
#include <DockWidget.h>


#include <algorithm>


namespace veltrane {

namespace {

constexpr char kLadderTitle[] = "DOM";
constexpr MainShellWindow::PanelDockSpec kLadderDock{"domV2", "dom-v2-panel", kLadderTitle};
constexpr char kPaperModeLabel[] = "PAPER";
constexpr char kLadderToastTitle[] = "Ladder";
constexpr int kLiveRefusedMs = 6000;
constexpr char kLiveLadderBody[] =
    "Live broker connected — ladder live routing is the next phase; paper trading is disabled meanwhile.";

QString sideWord(bool buy)
{
    return buy ? QStringLiteral("BUY") : QStringLiteral("SELL");
}

// Up to six significant digits, no trailing zeros: 21345.75 reads 21345.8.
QString generalPrice(double price)
{
    return QString::number(price, 'g', 6);
}

QString ladderTitle(const QString& symbol)
{
    return dockTitleWithSymbol(QString::fromLatin1(kLadderTitle), symbol);
}

void requestDepth(WsStreamClient* client, const char* method, const QString& symbol)
{
    if (client && !symbol.isEmpty())
        QMetaObject::invokeMethod(client, method, Qt::QueuedConnection, Q_ARG(QString, symbol));
}

// A stop entry's bracket leg `ticks` away from it, on the winning or the losing side; 0 for none.
double bracketPrice(double entry, bool buy, int ticks, double tick, bool target)
{
    if (ticks <= 0 || !(entry > 0) || !(tick > 0))
        return 0.0;
    const double away = ticks * tick;
    return buy == target ? entry + away : entry - away;
}

} // namespace

void MainShellWindow::onAddDomV2Panel()
{
    openBuiltPanel(QString::fromLatin1(kLadderDock.key), &MainShellWindow::createDomV2Dock,
                   inDockArea(ads::RightDockWidgetArea));
}

void MainShellWindow::onAddAnotherDomV2()
{
    if (!singletonDocks.value(QString::fromLatin1(kLadderDock.key))) {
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
    ads::CDockWidget* dock = makeSingletonDock(kLadderDock, [&](ads::CDockWidget* parent) {
        ladder = new DomV2Window(engine_, parent);
        ladder->setTheme(chartTheme);
        domV2Window = ladder;
        wireLadderRequests(ladder);
        return ladder;
    });
    dock->setWindowTitle(ladderTitle(ladder->symbol()));

    if (symbolBus) {
        connect(symbolBus, &SymbolBus::symbolChanged, ladder, &DomV2Window::setSymbol);
        connect(symbolBus, &SymbolBus::symbolChanged, ladder,
                [this](const QString& symbol) { applyLadderPaperState(symbol); });
        connect(symbolBus, &SymbolBus::symbolChanged, dock,
                [dock](const QString& symbol) { dock->setWindowTitle(ladderTitle(symbol)); });
        // An empty bus leaves the ladder on its own symbol.
        const QString current = symbolBus->symbol();
        if (!current.isEmpty()) {
            ladder->setSymbol(current);
            applyLadderPaperState(current);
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

void MainShellWindow::onDomSymbolChangeRequested(DomV2Window* ladder)
{
    if (!ladder || !symbolBus)
        return;
    const QPointer<DomV2Window> target = ladder;
    const bool mainLadder = ladder == domV2Window;
    QString picked;
    if (symbolSearch) {
        picked = symbolSearch(ladder->symbol());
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

void MainShellWindow::restartLadderSessionsAtBoundary(int64_t nowMs)
{
    const int64_t start = DomV2Window::sessionStartFor(nowMs);
    if (ladderSessionStartMs != 0 && start != ladderSessionStartMs) {
        // Floating ladders are no children of this window, and the feed's list misses the
        // main ladder while no stream runs: both are asked, each ladder once.
        QList<DomV2Window*> ladders = findChildren<DomV2Window*>();
        for (const QPointer<DomV2Window>& ladder : std::as_const(domWindows)) {
            if (ladder && !ladders.contains(ladder.data()))
                ladders.append(ladder.data());
        }
        for (DomV2Window* ladder : std::as_const(ladders))
            ladder->startNewSession();
    }
    ladderSessionStartMs = start;
}

void MainShellWindow::flipLadderSession(DomV2Window* ladder)
{
    if (!ladder)
        return;
    const bool main = ladder == domV2Window;
    const QString current = main && symbolBus ? symbolBus->symbol() : ladder->symbol();
    const QString target = isEurexSymbol(current) ? QStringLiteral("ES") : QStringLiteral("FDAX");
    if (!main) {
        retargetDomWindow(ladder, target);
        return;
    }
    if (symbolBus)
        symbolBus->setSymbol(target);
}

void MainShellWindow::applyLadderPaperState(const QString& symbol)
{
    if (!paperEngine || !domV2Window)
        return;
    domV2Window->setWorkingOrders(paperEngine->ordersFor(symbol));
    domV2Window->setPaperPosition(paperEngine->positionFor(symbol.toUpper()));
    domV2Window->update();
}

void MainShellWindow::wireLadderRequests(DomV2Window* ladder)
{
    wireDomToPaper(ladder);
    connect(ladder, &DomV2Window::symbolChangeRequested, this, [this, ladder] { onDomSymbolChangeRequested(ladder); });
    connect(ladder, &DomV2Window::sessionFlipRequested, this, [this, ladder] { flipLadderSession(ladder); });
}

void MainShellWindow::wireDomToPaper(DomV2Window* ladder)
{
    if (!ladder)
        return;
    PaperZorevavEngine* engine = ensurePaperEngine();
    ladder->setTradeModeLabel(QString::fromLatin1(kPaperModeLabel));
    ladder->setRiskLockout(riskLocked);
    ladder->setHedgingAllowed(engine->hedgingAllowed());
    connect(engine, &PaperZorevavEngine::hedgingChanged, ladder, &DomV2Window::setHedgingAllowed);
    connect(ladder, &DomV2Window::hedgingToggleRequested, this, &MainShellWindow::setPaperHedging);
    connect(ladder, &DomV2Window::orderClickRequested, this,
            [this](const QString& symbol, bool buy, int qty, double limitPrice, int tpTicks, int slTicks, double tick,
                   int bracketMode) {
                onLadderMarketOrder(symbol, buy, qty, limitPrice, false, tpTicks, slTicks, tick, bracketMode);
            });
    connect(ladder, &DomV2Window::marketOrderRequested, this,
            [this](const QString& symbol, bool buy, int qty, int tpTicks, int slTicks, double tick, int bracketMode) {
                onLadderMarketOrder(symbol, buy, qty, 0.0, true, tpTicks, slTicks, tick, bracketMode);
            });
    connect(ladder, &DomV2Window::stopOrderRequested, this, &MainShellWindow::onLadderStopOrder);
    connect(ladder, &DomV2Window::flattenRequested, this, &MainShellWindow::onLadderFlatten);
    connect(ladder, &DomV2Window::modifyOrderRequested, this,
            [this, ladder](qint64 orderId, double newPrice) { onLadderOrderMoved(ladder, orderId, newPrice); });
    connect(ladder, &DomV2Window::cancelOrderRequested, this, &MainShellWindow::onLadderOrderCancelled);
    connect(ladder, &DomV2Window::armedChanged, this, &MainShellWindow::onLadderArmedChanged);
    connect(ladder, &DomV2Window::reverseRequested, this,
            [this](const QString& symbol) { onPositionScaleRequested(symbol, 100, true); });
    connect(ladder, &DomV2Window::alertAtPriceRequested, this, &MainShellWindow::armPriceAlert);
    connect(ladder, &DomV2Window::tradeQtyChanged, this, [this, ladder](int qty) {
        SessionRecorder::instance().record(QStringLiteral("qty_change"), ladder->symbol(),
                                           QStringLiteral("qty %1").arg(qty), lastQuote(ladder->symbol()));
    });

    // The ladder draws the paper book of its own symbol only.
    connect(engine, &PaperZorevavEngine::orderBookChanged, ladder, [engine, ladder](const QString& symbol) {
        if (!symbolsMatch(ladder->symbol(), symbol))
            return;
        ladder->setWorkingOrders(engine->ordersFor(symbol));
    });
    connect(engine, &PaperZorevavEngine::positionChanged, ladder, [engine, ladder](const QString& symbol) {
        if (!symbolsMatch(ladder->symbol(), symbol))
            return;
        ladder->setPaperPosition(engine->positionFor(symbol.toUpper()));
        ladder->update();
    });
    // Last, so the trailing stop hears the arm state after the session log has.
    connect(ladder, &DomV2Window::armedChanged, this, [this, ladder](bool armed) {
        if (trailStopWindow && trailStopWindow->matchesSymbol(ladder->symbol()))
            trailStopWindow->setZorevavArmed(armed);
    });
}

void MainShellWindow::onLadderMarketOrder(const QString& symbol, bool buy, int qty, double price, bool market,
                                          int tpTicks, int slTicks, double tick, int multiTargetMode)
{
    if (symbol.isEmpty() || qty < 1)
        return;
    if (refuseEntry(QStringLiteral("Ladder order"), symbol, buy, qty) || refuseLadderEntryWhileLive())
        return;
    SoundEngine::instance().play(SoundEvent::order_submit);
    const int mode = std::clamp(multiTargetMode, 0, 2);
    // Ticks, not prices: the book arms the bracket from the fill and splits two targets itself.
    if (!placePaperEntry(symbol, [&](PaperZorevavEngine& engine) {
            return engine.placeOrder(symbol, buy, qty, market ? 0.0 : price, market, tpTicks, slTicks, tick, mode);
        }))
        return;
    const QString detail = market ? QStringLiteral("%1 %2 MKT").arg(sideWord(buy)).arg(qty)
                                  : QStringLiteral("%1 %2 @ %3").arg(sideWord(buy)).arg(qty).arg(generalPrice(price));
    SessionRecorder::instance().record(QStringLiteral("order_submit"), symbol, detail, lastQuote(symbol));
}

void MainShellWindow::onLadderStopOrder(const QString& symbol, bool buy, int qty, double stopPrice, int tpTicks,
                                        int slTicks, double tick)
{
    if (symbol.isEmpty() || qty < 1 || !(stopPrice > 0) || !(tick > 0))
        return;
    if (refuseEntry(QStringLiteral("Ladder stop"), symbol, buy, qty) || refuseLadderEntryWhileLive())
        return;
    SoundEngine::instance().play(SoundEvent::order_submit);
    if (!placePaperEntry(symbol, [&](PaperZorevavEngine& engine) {
            return engine.placeTicketOrder(symbol, buy, qty, stopPrice, false, true,
                                           bracketPrice(stopPrice, buy, tpTicks, tick, true),
                                           bracketPrice(stopPrice, buy, slTicks, tick, false), tick);
        }))
        return;
    SessionRecorder::instance().record(
        QStringLiteral("order_submit"), symbol,
        QStringLiteral("%1 %2 STP @ %3").arg(sideWord(buy)).arg(qty).arg(generalPrice(stopPrice)), lastQuote(symbol));
}

bool MainShellWindow::refuseLadderEntryWhileLive()
{
    if (!liveBrokerOnline())
        return false;
    const QString body = translate(QString::fromUtf8(kLiveLadderBody));
    ToastManager::instance().showToast(ToastManager::Info, translate(QString::fromLatin1(kLadderToastTitle)), body);
    showStatus(*this, body, kLiveRefusedMs);
    return true;
}

void MainShellWindow::onLadderFlatten(const QString& symbol)
{
    ladderFlattenRequests.append(symbol);
}

void MainShellWindow::onLadderOrderMoved(DomV2Window* ladder, qint64 orderId, double newPrice)
{
    ladderOrderMoves.append({ladder, orderId, newPrice});
}

void MainShellWindow::onLadderOrderCancelled(qint64 orderId)
{
    if (paperEngine && orderId > 0 && paperEngine->cancelOrder(uint64_t(orderId)))
        SessionRecorder::instance().record(QStringLiteral("order_cancel"), QString(), QString::number(orderId), {});
}

void MainShellWindow::onLadderArmedChanged(bool armed)
{
    const QString symbol = domV2Window ? domV2Window->symbol() : QString();
    SessionRecorder::instance().record(armed ? QStringLiteral("arm") : QStringLiteral("disarm"), symbol, QString(),
                                       lastQuote(symbol));
}

QuoteSnapshot MainShellWindow::lastQuote(const QString& symbol) const
{
    const auto found = depthTopSummaries.constFind(symbol.toUpper());
    if (found == depthTopSummaries.cend())
        return {};
    QuoteSnapshot quote;
    quote.bid = found->bestBid;
    quote.ask = found->bestAsk;
    quote.last = tickerSymbol.compare(symbol, Qt::CaseInsensitive) == 0 ? tickerLastPrice : 0.0;
    return quote;
}

} // namespace veltrane
