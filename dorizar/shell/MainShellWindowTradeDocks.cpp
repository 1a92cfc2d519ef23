// The trading panels' docks and the shell's reactions to their signals: orders,
// positions, the order ticket, the watchlist, the trailing stop, the sizing tools,
// bracket templates, the order-flow gauge, the latency monitor and the recon tape.

#include "shell/MainShellWindow.h"

#include "audio/SoundEngine.h"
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
#include "replay/SessionRecorder.h"
#include "services/AuthManager.h"
#include "services/Logger.h"
#include "shell/PanelKeys.h"
#include "shell/PaperInstrument.h"
#include "shell/ShellCountTexts.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/TypedSymbolBars.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "zorevav/OrderEntryWindow.h"
#include "zorevav/OrdersWindow.h"
#include "zorevav/PositionsWindow.h"
#include "zorevav/WatchlistWindow.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QStatusBar>

#include <cmath>

namespace veltrane {

namespace {

// The position calculator's count to the order ticket, which is opened first; a count
// of 0 or less changes nothing and says so on the status line.
void onPositionCalcSend(MainShellWindow* win, int contracts);

} // namespace

namespace {

constexpr char kBracketToastTitle[] = "Bracket";
constexpr char kBracketToastText[] = "%1: qty %2 · entry off %3% · TP %4R · SL %5R";
constexpr char kSizingSource[] = "Sizing";
constexpr char kBracketSource[] = "Bracket template";
// Said after the template's line when the ticket has no stop to measure one R by.
constexpr char kBracketWaitsForStopText[] = "%1 — the R multiples wait for a stop on the ticket";
// Said when the ticket has a stop but no price to take an R from.
constexpr char kBracketWaitsForPriceText[] = "%1 — the R multiples wait for a price on the ticket";
constexpr char kPositionCalcSource[] = "Position Calc";
constexpr int kCalcCountNoticeMs = 4000;
constexpr char kTrailBookRefused[] = "the working book refused the move";
constexpr char kTrailRiskLockout[] = "risk lockout - the terminal is not sending orders";
constexpr char kTrailMoveDetail[] = "trail #%1 -> %2";

using TradeDock = PanelDockSpec;

// The price the trader gave a box: what it shows, unless it still shows what the last
// template wrote there.
double ownPrice(const QDoubleSpinBox& box, double written, double own)
{
    return written > 0 && box.value() == written ? own : box.value();
}

bool isLimitOrder(const OrderEntryWindow& ticket)
{
    const int type = ticket.orderTypeBox()->currentIndex();
    return type == 1 || type == 3;
}

// The entry a template prices against: a limit order's own limit with the template's
// offset on it, once; any other order's limit, else the last print. 0 while there is none.
double bracketEntry(const OrderEntryWindow& ticket, double ownLimit, double entryOffsetPct)
{
    const bool limitOrder = isLimitOrder(ticket);
    const double reference = limitOrder || ownLimit > 0 ? ownLimit : ticket.lastTradePrice();
    if (!std::isfinite(reference) || reference <= 0)
        return 0;
    return limitOrder ? reference * (1.0 + entryOffsetPct / 100.0) : reference;
}

enum class BracketPricing { Priced, WaitsForStop, WaitsForPrice };

// One R is the distance from the entry to the stop the ticket already has; the target and
// stop sit the template's multiples of it away on the side's profit and loss sides. Target
// and stop stay untouched while the ticket has no price or no stop.
BracketPricing applyBracketPrices(ShellTradeDockState::BracketBase& base, OrderEntryWindow& ticket,
                                  double entryOffsetPct, double tpR, double slR)
{
    if (base.ticket != &ticket)
        base = {&ticket};
    base.ownLimit = ownPrice(*ticket.limitBox(), base.writtenLimit, base.ownLimit);
    base.ownStop = ownPrice(*ticket.stopLossBox(), base.writtenStop, base.ownStop);
    const double entry = bracketEntry(ticket, base.ownLimit, entryOffsetPct);
    if (entry > 0 && isLimitOrder(ticket)) {
        ticket.limitBox()->setValue(entry);
        base.writtenLimit = ticket.limitBox()->value();
    }
    const double stop = base.ownStop;
    if (stop <= 0)
        return BracketPricing::WaitsForStop;
    if (entry <= 0)
        return BracketPricing::WaitsForPrice;
    const double risk = std::abs(entry - stop);
    if (!std::isfinite(risk) || risk <= 0)
        return BracketPricing::WaitsForStop;
    const double sign = ticket.buyButton()->isChecked() ? 1.0 : -1.0;
    ticket.takeProfitBox()->setValue(entry + sign * tpR * risk);
    ticket.stopLossBox()->setValue(entry - sign * slR * risk);
    base.writtenStop = ticket.stopLossBox()->value();
    return BracketPricing::Priced;
}

constexpr TradeDock kTrailStopDock{"trailStop", "trail-stop-panel", "Trail Stop"};
constexpr TradeDock kPositionSizingDock{"positionSizing", "position-sizing-panel", "Sizing"};
constexpr TradeDock kPositionCalcDock{"positionCalc", "position-calc-panel", "Position Calc"};
constexpr TradeDock kBracketTemplateDock{"bracketTemplate", "bracket-template-panel", "Brackets"};
constexpr TradeDock kOrderflowGaugeDock{"orderflowGauge", "orderflow-gauge-panel", "OF Gauge"};
constexpr TradeDock kLatencyMonitorDock{"latencyMonitor", "latency-monitor-panel", "Latency"};
constexpr TradeDock kReconTapeDock{"reconTape", "recon-tape-panel", "Tape"};
constexpr char kLadderDockKey[] = "domV2";

// The panel reads every book symbol it accepts as its own: an ES panel over an ESM6
// position sees that position.
PaperInstrumentBook trailStopBook(const TrailStopWindow& window, const PaperZorevavEngine& engine)
{
    return paperInstrumentBook(engine, window.symbol(),
                               [&window](const QString& book) { return window.matchesSymbol(book); });
}

void feedTrailStopOrders(TrailStopWindow& window, const PaperZorevavEngine& engine)
{
    window.setWorkingOrders(window.symbol(), trailStopBook(window, engine).orders);
}

void feedTrailStopPosition(TrailStopWindow& window, const PaperZorevavEngine& engine)
{
    window.setPosition(window.symbol(), trailStopBook(window, engine).position);
}

} // namespace

// -- building the docks --

namespace {

QWidget* buildTrailStopWindow(MainShellWindow& shell, EngineHandle* engine, QWidget* parent)
{
    auto* window = new TrailStopWindow(engine, groupSymbolBusFor(shell, parent), parent);
    shell.tradeDockState->trailStopWindow = window;
    PaperZorevavEngine* paper = shell.ensurePaperEngine();
    QObject::connect(window, &TrailStopWindow::bookRefreshRequested, &shell, &MainShellWindow::syncTrailStopWindow);
    QObject::connect(paper, &PaperZorevavEngine::orderBookChanged, window, [window, paper](const QString& symbol) {
        if (window->matchesSymbol(symbol))
                     feedTrailStopOrders(*window, *paper);
    });
    QObject::connect(paper, &PaperZorevavEngine::positionChanged, window, [window, paper](const QString& symbol) {
        if (window->matchesSymbol(symbol))
                     feedTrailStopPosition(*window, *paper);
    });
    QObject::connect(window, &TrailStopWindow::modifyOrderRequested, &shell,
                     &MainShellWindow::onTrailStopModifyRequested);
    window->setRiskLockout(shell.riskLocked);
    feedTypedSymbolBars(shell.barFeed, window, [](TrailStopWindow& panel) { panel.recompute(); });
    // It opened on its link group's symbol.
    shell.syncTrailStopWindow(window->symbol());
    return window;
}

QWidget* buildPositionSizingWindow(MainShellWindow& shell, QWidget* parent)
{
    auto* window = new PositionSizingWindow(groupSymbolBusFor(shell, parent), parent);
    shell.tradeDockState->positionSizingWindow = window;
    // Only the share count travels: the ticket keeps its own symbol and prices.
    QObject::connect(window, &PositionSizingWindow::sendToOrderEntry, &shell,
                     [&shell](const QString& /*symbol*/, int shares, double /*entry*/, double /*stop*/) {
                         sendSizedQuantityToTicket(&shell, shares, QString::fromLatin1(kSizingSource));
                     });
    return window;
}

QWidget* buildPositionCalcWindow(MainShellWindow& shell, QWidget* parent)
{
    auto* window = new PositionCalcWindow(parent);
    shell.tradeDockState->positionCalcWindow = window;
    QObject::connect(window, &PositionCalcWindow::sendToOrderEntry, &shell,
                     [&shell](int contracts, double /*entry*/, double /*stop*/) { onPositionCalcSend(&shell, contracts); });
    return window;
}

QWidget* buildBracketTemplateWindow(MainShellWindow& shell, QWidget* parent)
{
    auto* window = new BracketTemplateWindow(parent);
    shell.tradeDockState->bracketTemplateWindow = window;
    QObject::connect(window, &BracketTemplateWindow::templateApplied, &shell, &MainShellWindow::onBracketTemplateApplied);
    return window;
}

QWidget* buildOrderflowGaugeWindow(MainShellWindow& shell, QWidget* parent)
{
    auto* window = new OrderflowGaugeWindow(parent);
    shell.tradeDockState->orderflowGaugeWindow = window;
    MainShellWindow* self = &shell;
    // It follows its link group, group 1 (the bus) until the user picks another; an empty
    // bus leaves it on its own symbol.
    const QPointer<OrderflowGaugeWindow> guard = window;
    shell.joinLinkGroup(qobject_cast<ads::CDockWidget*>(parent), [self, guard](const QString& symbol) {
        if (!guard)
            return;
        guard->setSymbol(symbol);
        self->retargetTradeSubscription(self->tradeDockState->orderflowGaugeTradeSymbol, guard->symbol());
    });
    // The gauge asks for its own symbol's prints: no chart or ladder need show it.
    shell.retargetTradeSubscription(shell.tradeDockState->orderflowGaugeTradeSymbol, window->symbol());
    QObject::connect(window, &QObject::destroyed, &shell, [self] {
        self->retargetTradeSubscription(self->tradeDockState->orderflowGaugeTradeSymbol, QString());
    });
    // Prints come from the market stream, whose batches cross threads.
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

QWidget* buildLatencyMonitorWindow(MainShellWindow& shell, QWidget* parent)
{
    auto* window = new LatencyMonitorWindow(parent);
    shell.tradeDockState->latencyMonitorWindow = window;
    // The stream client lives on its own thread: its signals reach the window queued.
    WsStreamClient* client = shell.streamClient;
    if (!client)
        return window;
    QObject::connect(client, &WsStreamClient::rttMeasured, window, &LatencyMonitorWindow::recordRtt,
                     Qt::QueuedConnection);
    // One stamp per batch that holds a print: the time is the same for every print of it.
    if (shell.tradeBus)
        QObject::connect(
            shell.tradeBus, &TradeBus::tradesReceived, window,
            [window](const QList<TradeTick>& batch) {
                         if (!batch.isEmpty())
                    window->noteFeedTick();
            },
            Qt::QueuedConnection);
    // The stream reports changes only: a monitor opened while it is up would read OFFLINE.
    window->setConnectionState(shell.workspaceState->streamConnectedNow);
    QObject::connect(client, &WsStreamClient::connectionStateChanged, window,
                     &LatencyMonitorWindow::setConnectionState, Qt::QueuedConnection);
    return window;
}

QWidget* buildReconTapeWindow(MainShellWindow& shell, EngineHandle* engine, QWidget* parent)
{
    auto* window = new ReconTapeWindow(engine, nullptr, parent);
    shell.tradeDockState->reconTapeWindow = window;
    // The tape follows its link group (group 1, where it starts, is the bus) and holds the
    // prints of the symbol it shows.
    MainShellWindow* self = &shell;
    const QPointer<ReconTapeWindow> guard = window;
    shell.joinLinkGroup(qobject_cast<ads::CDockWidget*>(parent), [self, guard](const QString& symbol) {
        if (!guard)
            return;
        guard->setSymbol(symbol);
        self->retargetTradeSubscription(self->tradeDockState->reconTapeTradeSymbol, guard->symbol());
    });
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
    return makeSingletonDock(this, kTrailStopDock,
                             [this](ads::CDockWidget* dock) { return buildTrailStopWindow(*this, engine_, dock); });
}

ads::CDockWidget* MainShellWindow::createPositionSizingDock()
{
    return makeSingletonDock(this, kPositionSizingDock,
                             [this](ads::CDockWidget* dock) { return buildPositionSizingWindow(*this, dock); });
}

ads::CDockWidget* MainShellWindow::createPositionCalcDock()
{
    return makeSingletonDock(this, kPositionCalcDock,
                             [this](ads::CDockWidget* dock) { return buildPositionCalcWindow(*this, dock); });
}

ads::CDockWidget* MainShellWindow::createBracketTemplateDock()
{
    return makeSingletonDock(this, kBracketTemplateDock,
                             [this](ads::CDockWidget* dock) { return buildBracketTemplateWindow(*this, dock); });
}

ads::CDockWidget* MainShellWindow::createOrderflowGaugeDock()
{
    return makeSingletonDock(this, kOrderflowGaugeDock,
                             [this](ads::CDockWidget* dock) { return buildOrderflowGaugeWindow(*this, dock); });
}

ads::CDockWidget* MainShellWindow::createLatencyMonitorDock()
{
    return makeSingletonDock(this, kLatencyMonitorDock,
                             [this](ads::CDockWidget* dock) { return buildLatencyMonitorWindow(*this, dock); });
}

ads::CDockWidget* MainShellWindow::createReconTapeDock()
{
    return makeSingletonDock(this, kReconTapeDock,
                             [this](ads::CDockWidget* dock) { return buildReconTapeWindow(*this, engine_, dock); });
}

// -- the add-panel slots --

void MainShellWindow::onAddTrailStopPanel()
{
    openBuiltPanel(this, QLatin1String(kTrailStopDock.key), &MainShellWindow::createTrailStopDock,
                   inDockArea(this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddPositionSizingPanel()
{
    openBuiltPanel(this, QLatin1String(kPositionSizingDock.key), &MainShellWindow::createPositionSizingDock,
                   inDockArea(this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddPositionCalcPanel()
{
    openBuiltPanel(this, QLatin1String(kPositionCalcDock.key), &MainShellWindow::createPositionCalcDock,
                   tabBeside(this, {kOrderEntryDockKey}, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddBracketTemplatePanel()
{
    openBuiltPanel(this, QLatin1String(kBracketTemplateDock.key), &MainShellWindow::createBracketTemplateDock,
                   inDockArea(this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddOrderflowGaugePanel()
{
    openBuiltPanel(this, QLatin1String(kOrderflowGaugeDock.key), &MainShellWindow::createOrderflowGaugeDock,
                   inDockArea(this, ads::BottomDockWidgetArea));
}

void MainShellWindow::onAddLatencyMonitorPanel()
{
    openBuiltPanel(this, QLatin1String(kLatencyMonitorDock.key), &MainShellWindow::createLatencyMonitorDock,
                   inDockArea(this, ads::BottomDockWidgetArea));
}

void MainShellWindow::onAddReconTapePanel()
{
    openBuiltPanel(this, QLatin1String(kReconTapeDock.key), &MainShellWindow::createReconTapeDock,
                   tabBeside(this, {kLadderDockKey}, ads::RightDockWidgetArea));
}

// -- the panels' requests --

// Modify, cancel and scale live with the other order actions.

bool MainShellWindow::isLadderArmedFor(const QString& symbol) const
{
    const QList<DomV2Window*> ladders = findChildren<DomV2Window*>();
    for (const DomV2Window* ladder : ladders) {
        // The replay window's ladder trades the film, not the account.
        if (!ladder->isArmed() || insideReplayWindow(ladder))
            continue;
        if (symbolsMatch(ladder->symbol(), symbol))
            return true;
    }
    return false;
}

void MainShellWindow::syncTrailStopWindow(const QString& symbol)
{
    if (!tradeDockState->trailStopWindow)
        return;
    tradeDockState->trailStopWindow->setZorevavArmed(isLadderArmedFor(symbol));
    if (!paperEngine)
        return;
    if (!tradeDockState->trailStopWindow->matchesSymbol(symbol))
        return;
    feedTrailStopOrders(*tradeDockState->trailStopWindow, *paperEngine);
    feedTrailStopPosition(*tradeDockState->trailStopWindow, *paperEngine);
}

void MainShellWindow::onTrailStopModifyRequested(quint64 orderId, double newPrice)
{
    if (!tradeDockState->trailStopWindow)
        return;
    // Exits stay available under the lockout: a move that tightens the stop reduces risk.
    if (riskLocked && !paperMoveLowersRisk(this, orderId, newPrice)) {
        tradeDockState->trailStopWindow->noteModifyResult(orderId, false, QString::fromLatin1(kTrailRiskLockout));
        return;
    }
    // Unknown ids, market orders, unreadable or unchanged prices are refused by the book.
    if (orderId == 0 || !paperEngine || !paperEngine->modifyOrder(orderId, newPrice)) {
        tradeDockState->trailStopWindow->noteModifyResult(orderId, false, QString::fromLatin1(kTrailBookRefused));
        return;
    }
    const QString symbol = tradeDockState->trailStopWindow->symbol();
    SoundEngine::instance().play(SoundEvent::order_submit);
    SessionRecorder::instance().record(SessionEventType::order_modify, symbol,
                                       QString::fromLatin1(kTrailMoveDetail).arg(QString::number(orderId),
                                                                                 price2(newPrice)),
                                       lastQuote(symbol));
    tradeDockState->trailStopWindow->noteModifyResult(orderId, true, QString());
}

void MainShellWindow::onBracketTemplateApplied(const QString& name, int qty, double entryOffsetPct, double tpR,
                                               double slR)
{
    // One pass, so a "%2" in the template's name stays text.
    const QString text = translate(utf8(kBracketToastText))
                             .arg(name, QString::number(qty), QString::number(entryOffsetPct, 'f', 2),
                                  QString::number(tpR, 'f', 1), QString::number(slR, 'f', 1));
    sendSizedQuantityToTicket(this, qty, QString::fromLatin1(kBracketSource));
    OrderEntryWindow* ticket = qty > 0 ? tradeDockState->orderEntryWindow.data() : nullptr;
    const BracketPricing pricing = ticket ? applyBracketPrices(tradeDockState->bracketBase, *ticket, entryOffsetPct,
                                                               tpR, slR)
                                          : BracketPricing::Priced;
    const QString shown = pricing == BracketPricing::WaitsForStop    ? translate(utf8(kBracketWaitsForStopText)).arg(text)
                          : pricing == BracketPricing::WaitsForPrice ? translate(utf8(kBracketWaitsForPriceText)).arg(text)
                                                                     : text;
    ToastManager::instance().showToast(ToastManager::Info, translate(QString::fromLatin1(kBracketToastTitle)), shown);
}

namespace {

void onPositionCalcSend(MainShellWindow* win, int contracts)
{
    // A count of 0 or less neither opens nor focuses the ticket; the user is told why.
    if (contracts <= 0) {
        const QString notice = calcCountNotSentText(contracts);
        logFormat(LogLevel::Info, "{}", notice.toStdString());
        showStatus(*win, notice, kCalcCountNoticeMs);
        return;
    }
    sendSizedQuantityToTicket(win, contracts, QString::fromLatin1(kPositionCalcSource));
}

} // namespace

void sendSizedQuantityToTicket(MainShellWindow* win, int qty, const QString& source)
{
    if (qty <= 0)
        return;
    win->onAddOrderEntryPanel();
    if (win->tradeDockState->orderEntryWindow)
        win->tradeDockState->orderEntryWindow->applySizedQuantity(qty, source);
}

} // namespace veltrane
