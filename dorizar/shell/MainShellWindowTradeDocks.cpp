// The trading panels' docks and the shell's reactions to their signals: orders,
// positions, the order ticket, the watchlist, the trailing stop, the sizing tools,
// bracket templates, the order-flow gauge, the latency monitor and the recon tape.

#include "shell/MainShellWindow.h"

#include "dom/DomV2Window.h"
#include "marketdata/BarFeed.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "panels/duzatools/PositionCalcWindow.h"
#include "panels/duzatools/PositionSizingWindow.h"
#include "panels/duzatools/ReconTapeWindow.h"
#include "panels/planning/BracketTemplateWindow.h"
#include "panels/planning/LatencyMonitorWindow.h"
#include "panels/planning/TrailStopWindow.h"
#include "panels/technicals/OrderflowGaugeWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "services/AuthManager.h"
#include "services/Logger.h"
#include "shell/PanelKeys.h"
#include "shell/ShellHelpers.h"
#include "ui/Translate.h"
#include "zorevav/OrderEntryWindow.h"
#include "zorevav/OrdersWindow.h"
#include "zorevav/PositionsWindow.h"
#include "zorevav/WatchlistWindow.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QStatusBar>

#include <cmath>

namespace veltrane {
namespace {

constexpr int kBracketNoticeMs = 4000;

constexpr char kSizingSource[] = "Sizing";
constexpr char kPositionCalcSource[] = "Position Calc";
constexpr char kCalcCountNotSent[] = "Position Calc: %1 contract(s) — nothing sent to the order ticket";
constexpr int kCalcCountNoticeMs = 4000;
constexpr char kTrailBookRefused[] = "the working book refused the move";

using TradeDock = MainShellWindow::PanelDockSpec;

constexpr TradeDock kTrailStopDock{"trailStop", "trail-stop-panel", "Trail Stop"};
constexpr TradeDock kPositionSizingDock{"positionSizing", "position-sizing-panel", "Sizing"};
constexpr TradeDock kPositionCalcDock{"positionCalc", "position-calc-panel", "Position Calc"};
constexpr TradeDock kBracketTemplateDock{"bracketTemplate", "bracket-template-panel", "Brackets"};
constexpr TradeDock kOrderflowGaugeDock{"orderflowGauge", "orderflow-gauge-panel", "OF Gauge"};
constexpr TradeDock kLatencyMonitorDock{"latencyMonitor", "latency-monitor-panel", "Latency"};
constexpr TradeDock kReconTapeDock{"reconTape", "recon-tape-panel", "Tape"};
constexpr char kLadderDockKey[] = "domV2";


void addOrderflowTotals(OrderflowGaugeWindow& gauge, const QList<TradeTick>& batch)
{
    for (const TradeTick& tick : batch) {
        if (!tick.readable() || !(tick.size > 0) || !symbolsMatch(gauge.symbol(), tick.symbol))
            continue;
        (tick.isBuy ? gauge.buyTotal : gauge.sellTotal) += tick.size;
        if (tick.price > 0)
            gauge.lastPrice = tick.price;
        gauge.dirty = true;
    }
}

// Armed ladders outside the replay window are the ones in the shell's ladder list.
bool ladderArmedFor(const MainShellWindow& shell, const QString& symbol)
{
    for (const QPointer<DomV2Window>& ladder : shell.domWindows) {
        if (ladder && ladder->isArmed() && ladder->symbol().compare(symbol, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void feedTrailStopOrders(TrailStopWindow& window, const PaperZorevavEngine& engine, const QString& symbol)
{
    window.workingOrders = engine.ordersFor(symbol);
    window.ordersChanged = true;
    window.reevaluate();
    window.refreshIfChanged();
}

void feedTrailStopPosition(TrailStopWindow& window, const PaperZorevavEngine& engine, const QString& symbol)
{
    window.setPosition(symbol, engine.positionFor(symbol.toUpper()));
}

} // namespace

// -- building the docks --

namespace {

QWidget* buildTrailStopWindow(MainShellWindow& shell, EngineHandle* engine, QWidget* parent)
{
    auto* window = new TrailStopWindow(engine, shell.symbolBus, parent);
    shell.trailStopWindow = window;
    QObject::connect(window, &TrailStopWindow::bookRefreshRequested, &shell, &MainShellWindow::syncTrailStopWindow);
    // The book's connections exist only when the paper engine could be had now.
    if (PaperZorevavEngine* paper = shell.ensurePaperEngine()) {
        QObject::connect(paper, &PaperZorevavEngine::orderBookChanged, window, [window, paper](const QString& symbol) {
            if (window->matchesSymbol(symbol))
                feedTrailStopOrders(*window, *paper, symbol);
        });
        QObject::connect(paper, &PaperZorevavEngine::positionChanged, window, [window, paper](const QString& symbol) {
            if (window->matchesSymbol(symbol))
                feedTrailStopPosition(*window, *paper, symbol);
        });
    }
    QObject::connect(window, &TrailStopWindow::modifyOrderRequested, &shell,
                     &MainShellWindow::onTrailStopModifyRequested);
    shell.syncTrailStopWindow(window->symbol());
    return window;
}

QWidget* buildPositionSizingWindow(MainShellWindow& shell, QWidget* parent)
{
    auto* window = new PositionSizingWindow(shell.symbolBus, parent);
    shell.positionSizingWindow = window;
    QObject::connect(window, &PositionSizingWindow::sendToOrderEntry, &shell,
                     [&shell](const QString& /*symbol*/, int shares, double /*entry*/, double /*stop*/) {
                         shell.sendSizedQuantityToTicket(shares, QString::fromLatin1(kSizingSource));
                     });
    return window;
}

QWidget* buildPositionCalcWindow(MainShellWindow& shell, QWidget* parent)
{
    auto* window = new PositionCalcWindow(parent);
    shell.positionCalcWindow = window;
    QObject::connect(window, &PositionCalcWindow::sendToOrderEntry, &shell,
                     [&shell](int contracts, double /*entry*/, double /*stop*/) { shell.onPositionCalcSend(contracts); });
    return window;
}

QWidget* buildBracketTemplateWindow(MainShellWindow& shell, QWidget* parent)
{
    auto* window = new BracketTemplateWindow(parent);
    shell.bracketTemplateWindow = window;
    QObject::connect(window, &BracketTemplateWindow::templateApplied, &shell, &MainShellWindow::applyBracketTemplate);
    return window;
}

QWidget* buildOrderflowGaugeWindow(MainShellWindow& shell, QWidget* parent)
{
    auto* window = new OrderflowGaugeWindow(parent);
    shell.orderflowGaugeWindow = window;
    if (shell.symbolBus) {
        QObject::connect(shell.symbolBus, &SymbolBus::symbolChanged, window, &OrderflowGaugeWindow::setSymbol);
        // An empty bus leaves the gauge on its own symbol.
        if (!shell.symbolBus->symbol().isEmpty())
            window->setSymbol(shell.symbolBus->symbol());
    }
    if (shell.tradeBus)
        QObject::connect(
            shell.tradeBus, &TradeBus::tradesReceived, window,
            [window](const QList<TradeTick>& batch) { addOrderflowTotals(*window, batch); }, Qt::QueuedConnection);
    return window;
}

QWidget* buildLatencyMonitorWindow(MainShellWindow& shell, QWidget* parent)
{
    auto* window = new LatencyMonitorWindow(parent);
    shell.latencyMonitorWindow = window;
    // The stream client lives on its own thread: its signals reach the window queued.
    if (WsStreamClient* client = shell.streamClient) {
        QObject::connect(client, &WsStreamClient::rttMeasured, window, &LatencyMonitorWindow::recordRtt,
                         Qt::QueuedConnection);
        QObject::connect(client, &WsStreamClient::connectionStateChanged, window,
                         &LatencyMonitorWindow::setConnectionState, Qt::QueuedConnection);
    }
    if (shell.tradeBus)
        QObject::connect(
            shell.tradeBus, &TradeBus::tradesReceived, window,
            [window](const QList<TradeTick>& batch) {
                for (qsizetype i = 0; i < batch.size(); ++i)
                    window->noteFeedTick();
            },
            Qt::QueuedConnection);
    return window;
}

QWidget* buildReconTapeWindow(MainShellWindow& shell, EngineHandle* engine, QWidget* parent)
{
    auto* window = new ReconTapeWindow(engine, shell.symbolBus, parent);
    shell.reconTapeWindow = window;
    if (shell.streamClient && shell.tradeBus)
        QObject::connect(
            shell.tradeBus, &TradeBus::tradesReceived, window,
            [window](const QList<TradeTick>& batch) {
                for (const TradeTick& tick : batch)
                    window->ingestTrade(tick.symbol, tick.price, tick.size, tick.isBuy);
            },
            Qt::QueuedConnection);
    return window;
}

} // namespace

ads::CDockWidget* MainShellWindow::createTrailStopDock()
{
    return makeSingletonDock(kTrailStopDock,
                             [this](ads::CDockWidget* dock) { return buildTrailStopWindow(*this, engine_, dock); });
}

ads::CDockWidget* MainShellWindow::createPositionSizingDock()
{
    return makeSingletonDock(kPositionSizingDock,
                             [this](ads::CDockWidget* dock) { return buildPositionSizingWindow(*this, dock); });
}

ads::CDockWidget* MainShellWindow::createPositionCalcDock()
{
    return makeSingletonDock(kPositionCalcDock,
                             [this](ads::CDockWidget* dock) { return buildPositionCalcWindow(*this, dock); });
}

ads::CDockWidget* MainShellWindow::createBracketTemplateDock()
{
    return makeSingletonDock(kBracketTemplateDock,
                             [this](ads::CDockWidget* dock) { return buildBracketTemplateWindow(*this, dock); });
}

ads::CDockWidget* MainShellWindow::createOrderflowGaugeDock()
{
    return makeSingletonDock(kOrderflowGaugeDock,
                             [this](ads::CDockWidget* dock) { return buildOrderflowGaugeWindow(*this, dock); });
}

ads::CDockWidget* MainShellWindow::createLatencyMonitorDock()
{
    return makeSingletonDock(kLatencyMonitorDock,
                             [this](ads::CDockWidget* dock) { return buildLatencyMonitorWindow(*this, dock); });
}

ads::CDockWidget* MainShellWindow::createReconTapeDock()
{
    return makeSingletonDock(kReconTapeDock,
                             [this](ads::CDockWidget* dock) { return buildReconTapeWindow(*this, engine_, dock); });
}

// -- the add-panel slots --

void MainShellWindow::onAddTrailStopPanel()
{
    openBuiltPanel(QLatin1String(kTrailStopDock.key), &MainShellWindow::createTrailStopDock,
                   inDockArea(ads::RightDockWidgetArea));
}

void MainShellWindow::onAddPositionSizingPanel()
{
    openBuiltPanel(QLatin1String(kPositionSizingDock.key), &MainShellWindow::createPositionSizingDock,
                   inDockArea(ads::RightDockWidgetArea));
}

void MainShellWindow::onAddPositionCalcPanel()
{
    openBuiltPanel(QLatin1String(kPositionCalcDock.key), &MainShellWindow::createPositionCalcDock,
                   tabBeside({kOrderEntryDockKey}, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddBracketTemplatePanel()
{
    openBuiltPanel(QLatin1String(kBracketTemplateDock.key), &MainShellWindow::createBracketTemplateDock,
                   inDockArea(ads::RightDockWidgetArea));
}

void MainShellWindow::onAddOrderflowGaugePanel()
{
    openBuiltPanel(QLatin1String(kOrderflowGaugeDock.key), &MainShellWindow::createOrderflowGaugeDock,
                   inDockArea(ads::BottomDockWidgetArea));
}

void MainShellWindow::onAddLatencyMonitorPanel()
{
    openBuiltPanel(QLatin1String(kLatencyMonitorDock.key), &MainShellWindow::createLatencyMonitorDock,
                   inDockArea(ads::BottomDockWidgetArea));
}

void MainShellWindow::onAddReconTapePanel()
{
    openBuiltPanel(QLatin1String(kReconTapeDock.key), &MainShellWindow::createReconTapeDock,
                   tabBeside({kLadderDockKey}, ads::RightDockWidgetArea));
}

// -- the panels' requests --

// Modify, cancel and scale live with the other order actions.

void MainShellWindow::syncTrailStopWindow(const QString& symbol)
{
    if (!trailStopWindow)
        return;
    trailStopWindow->setZorevavArmed(ladderArmedFor(*this, symbol));
    if (!paperEngine)
        return;
    if (trailStopWindow->matchesSymbol(symbol))
        feedTrailStopOrders(*trailStopWindow, *paperEngine, symbol);
    feedTrailStopPosition(*trailStopWindow, *paperEngine, symbol);
}

void MainShellWindow::onTrailStopModifyRequested(qint64 orderId, double /*newPrice*/)
{
    if (!trailStopWindow)
        return;
    // The paper book cannot move a resting order yet, so every move is refused and the
    // panel disarms its trail rather than believe the stop moved.
    trailStopWindow->noteModifyResult(orderId, false, QString::fromLatin1(kTrailBookRefused));
}

void MainShellWindow::applyBracketTemplate(const QString& name, int qty, double entryOffsetPct, double tpR,
                                           double slR)
{
    const QString text = QStringLiteral("%1: qty %2 · entry off %3% · TP %4R · SL %5R")
                             .arg(name)
                             .arg(qty)
                             .arg(entryOffsetPct, 0, 'f', 2)
                             .arg(tpR, 0, 'f', 1)
                             .arg(slR, 0, 'f', 1);
    showStatus(*this, text, kBracketNoticeMs);
    if (orderEntryWindow)
        orderEntryWindow->applyBracketTemplate({name, qty, entryOffsetPct, tpR, slR});
}

void MainShellWindow::onPositionCalcSend(int contracts)
{
    // A count of 0 or less neither opens nor focuses the ticket; the user is told why.
    if (contracts <= 0) {
        const QString notice = translate(utf8(kCalcCountNotSent)).arg(contracts);
        logFormat(LogLevel::Info, "{}", notice.toStdString());
        showStatus(*this, notice, kCalcCountNoticeMs);
        return;
    }
    sendSizedQuantityToTicket(contracts, QString::fromLatin1(kPositionCalcSource));
}

void MainShellWindow::sendSizedQuantityToTicket(int qty, const QString& source)
{
    if (qty <= 0)
        return;
    onAddOrderEntryPanel();
    if (orderEntryWindow)
        orderEntryWindow->applySizedQuantity(qty, source);
}

} // namespace veltrane
