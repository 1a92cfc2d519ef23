// The shell's handlers of the broker sessions, the paper route and the order ticket.

#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "shell/ShellHelpers.h"
#include "shell/SymbolClassification.h"

#include "audio/SoundEngine.h"
#include "brokers/RithmicSessionConfig.h"
#include "fix/FixSession.h"
#include "journal/JournalWindow.h"
#include "journal/TradeStore.h"
#include "marketdata/SnapshotStore.h"
#include "paper/PaperZorevavEngine.h"
#include "services/Logger.h"
#include "ui/Translate.h"

#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

namespace veltrane {
namespace {

constexpr int kStateMessageMs = 4000;
constexpr int kAlarmMessageMs = 8000;
constexpr int kRejectMessageMs = 5000;
constexpr int kConfigSavedMessageMs = 4000;

constexpr char kBrokerSessionTitle[] = "Broker session";
constexpr char kBookCheckTitle[] = "Broker book check";
constexpr char kBookCheckText[] =
    "Your broker's book and mine don't agree. I haven't changed anything — nothing was adopted, nothing was dropped.";
constexpr char kBookCheckedClean[] = "Broker book checked — it matches mine";
constexpr char kFixConfigSaved[] = "Broker configuration saved — reconnecting with new settings";
// Rithmic never connects in this terminal, so saving its block must not promise a reconnect.
constexpr char kRithmicConfigSaved[] = "Broker configuration saved — Rithmic is unavailable, nothing connects";
constexpr char kRithmicDisabledLog[] = "RithmicSession: integration disabled (ISV approval pending) -- not connecting";
constexpr char kPaperTicketRefused[] = "Order NOT placed — the quantity or price is not valid";
constexpr char kNoAutoConnectLog[] = "FixSession: constructed without auto-connect (no broker configured)";

void runBox(MainShellWindow& shell, QMessageBox* box)
{
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (shell.runModalBox) {
        shell.runModalBox(box);
        return;
    }
    box->exec();
}

void showBookCheckBox(MainShellWindow& shell, const QString& details)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kBookCheckTitle),
                                QString::fromUtf8(kBookCheckText), QMessageBox::Ok, &shell);
    box->setDetailedText(details);
    runBox(shell, box);
}

QString bookDifferenceLines(const FixSession::ReconcileReport& report)
{
    QStringList lines;
    for (const FixSession::BrokerWorkingOrder& order : report.brokerOnly)
        lines << QStringLiteral("  working at the broker, not in my book: %1 %2")
                     .arg(QString::fromUtf8(order.clOrdId), order.symbol);
    for (const FixSession::LocalWorkingOrder& order : report.localOnly)
        lines << QStringLiteral("  I show working, the broker doesn't: %1 %2")
                     .arg(QString::fromUtf8(order.clOrdId), order.symbol);
    for (const FixSession::BrokerPosition& position : report.posMismatch)
        lines << QStringLiteral("  %1 — the broker says %2").arg(position.symbol).arg(position.netQty, 0, 'g', -1);
    for (const QByteArray& clOrdId : report.unackedUnknown)
        lines << QStringLiteral("  %1 — not in the broker's snapshot (never sent, or already closed)")
                     .arg(QString::fromUtf8(clOrdId));
    return lines.join(QLatin1Char('\n'));
}

void onFixStateChanged(MainShellWindow& shell, FixSession::State state)
{
    showStatus(shell, FixSession::stateText(state), kStateMessageMs);
    shell.fixOnline = state == FixSession::Online;
    // The banner is rebuilt only when the flag really changes, so repeated reports cost nothing.
    if (shell.journalWindow && shell.journalWindow->liveBook() != shell.fixOnline) {
        shell.journalWindow->setLiveBook(shell.fixOnline);
        shell.journalWindow->refreshSourceBanner();
    }
    shell.syncOrderEntryRoute();
}

void onFixSessionAlarm(MainShellWindow& shell, FixSession::Alarm kind, const QString& customerText)
{
    if (!FixSession::isCriticalAlarm(kind)) {
        showStatus(shell, customerText, kAlarmMessageMs);
        return;
    }
    SoundEngine::instance().play(SoundEvent::order_reject);
    auto* box = new QMessageBox(QMessageBox::Warning, translate(QString::fromUtf8(kBrokerSessionTitle)), customerText,
                                QMessageBox::Ok, &shell);
    runBox(shell, box);
}

void onFixReconciliation(MainShellWindow& shell, const FixSession::ReconcileReport& report)
{
    if (report.isVerifiedClean()) {
        showStatus(shell, translate(QString::fromUtf8(kBookCheckedClean)), kStateMessageMs);
        return;
    }
    if (!report.hasDifferences())
        return;
    // Shown on the next turn of the loop, never inside the session's own processing.
    QTimer::singleShot(0, &shell, [&shell, details = bookDifferenceLines(report)] { showBookCheckBox(shell, details); });
}

} // namespace

void MainShellWindow::setupFixSession(const FixSessionConfig& config, bool autoConnect)
{
    if (fixSession) {
        // A report from the session being dropped must not move the new route's flag.
        fixSession->disconnect(this);
        fixSession->deleteLater();
        fixSession.clear();
    }
    auto* session = new FixSession(config, this);
    fixSession = session;
    connect(session, &FixSession::stateChanged, this,
            [this](FixSession::State state) { onFixStateChanged(*this, state); });
    connect(session, &FixSession::brokerRejected, this, &MainShellWindow::onFixBrokerRejected);
    connect(
        session, &FixSession::sessionAlarm, this,
        [this](FixSession::Alarm kind, const QString& text) { onFixSessionAlarm(*this, kind, text); },
        Qt::QueuedConnection);
    connect(session, &FixSession::reconciliationCompleted, this,
            [this](const FixSession::ReconcileReport& report) { onFixReconciliation(*this, report); });
    // Neither the orders panel nor the positions model is built yet: both books read empty.
    session->setWorkingOrdersProvider([] { return QList<FixSession::LocalWorkingOrder>{}; });
    session->setPositionsProvider([] { return QList<FixSession::LocalPosition>{}; });
    if (autoConnect) {
        session->connectToBroker();
        return;
    }
    logMessage(LogLevel::Info, kNoAutoConnectLog);
}

void MainShellWindow::onFixBrokerRejected(const QByteArray& clOrdId, const QString& reasonText)
{
    SoundEngine::instance().play(SoundEvent::order_reject);
    const QString id = QString::fromUtf8(clOrdId);
    if (!id.isEmpty()) {
        const QString reason = reasonText.isEmpty() ? translate(QStringLiteral("broker rejected request")) : reasonText;
        showStatus(*this, translate(QStringLiteral("Order rejected for %1 — %2")).arg(id, reason), kRejectMessageMs);
        return;
    }
    if (reasonText.isEmpty()) {
        showStatus(*this, translate(QStringLiteral("Broker rejected request")), kRejectMessageMs);
        return;
    }
    showStatus(*this, translate(QStringLiteral("Broker rejected request — %1")).arg(reasonText), kRejectMessageMs);
}

void MainShellWindow::syncOrderEntryRoute()
{
    // The order ticket is not built yet; with no ticket there is nothing to tell.
}

void MainShellWindow::onFixConfigSaved(const FixSessionConfig& config)
{
    setupFixSession(config, true);
    showStatus(*this, translate(QString::fromUtf8(kFixConfigSaved)), kConfigSavedMessageMs);
}

void MainShellWindow::onRithmicConfigSaved(const RithmicSessionConfig& /*config*/)
{
    logMessage(LogLevel::Info, kRithmicDisabledLog);
    showStatus(*this, translate(QString::fromUtf8(kRithmicConfigSaved)), kConfigSavedMessageMs);
}

bool MainShellWindow::liveBrokerOnline() const
{
    return fixSession && fixOnline;
}

PaperZorevavEngine* MainShellWindow::ensurePaperEngine()
{
    if (paperEngine)
        return paperEngine;
    auto* engine = new PaperZorevavEngine(this);
    engine->setHedgingAllowed(paperHedgingAllowed());
    paperEngine = engine;
    if (tradeBus && streamClient)
        connect(
            tradeBus, &TradeBus::tradesReceived, engine,
            [engine](const QList<TradeTick>& batch) {
                for (const TradeTick& print : batch)
                    engine->onReplayTrade(print.symbol, print.price, 0.0, false);
            },
            Qt::QueuedConnection);
    connect(engine, &PaperZorevavEngine::bracketArmed, this, [](const QString& symbol, double stopPx, double targetPx) {
        TradeStore::instance().setPlannedStopTarget(symbol, stopPx, targetPx, QStringLiteral("PAPER"), QString());
    });
    // The main chart draws the paper book of its own symbol.
    connect(engine, &PaperZorevavEngine::orderBookChanged, this, [this, engine](const QString& symbol) {
        if (!chartCanvas || !symbolsMatch(chartCanvas->symbol(), symbol))
            return;
        chartCanvas->setWorkingPaperOrders(engine->ordersFor(symbol));
        chartCanvas->markFrameDirty();
    });
    connect(engine, &PaperZorevavEngine::positionChanged, this, [this, engine](const QString& symbol) {
        if (!chartCanvas || !symbolsMatch(chartCanvas->symbol(), symbol))
            return;
        chartCanvas->setPaperPosition(engine->positionFor(symbol.toUpper()));
        chartCanvas->markFrameDirty();
    });
    return engine;
}

bool MainShellWindow::routeTicketToPaper(const QString& symbol, const QString& side, int qty, double limitPrice,
                                         double stopPrice, const QString& orderType, double tpPrice, double slPrice)
{
    // The same test as the broker receiver's, so a ticket is never taken twice nor dropped.
    if (liveBrokerOnline())
        return false;
    const bool isBuy = side.compare(QStringLiteral("BUY"), Qt::CaseInsensitive) == 0;
    const double price = limitPrice > 0 ? limitPrice : stopPrice;
    SoundEngine::instance().play(SoundEvent::order_submit);
    const bool market = orderType.compare(QStringLiteral("MARKET"), Qt::CaseInsensitive) == 0 || !(price > 0);
    const bool stopEntry = !market && !(limitPrice > 0) && stopPrice > 0;
    double tickSize = 0.25;
    if (symbol.startsWith(QStringLiteral("NQ")))
        tickSize = 0.5;
    else if (symbol.startsWith(QStringLiteral("BTC")) || symbol.startsWith(QStringLiteral("ETH")))
        tickSize = 1.0;
    const PaperOrder* placed = ensurePaperEngine()->placeTicketOrder(symbol, isBuy, qty, market ? 0.0 : price, market,
                                                                     stopEntry, tpPrice, slPrice, tickSize);
    // A refused ticket never turns into another order; the trader is told why.
    if (!placed)
        showStatus(*this, translate(QString::fromUtf8(kPaperTicketRefused)), kAlarmMessageMs);
    return true;
}

bool MainShellWindow::routeTicketToBroker(const QString& symbol, const QString& side, int qty, double /*limitPrice*/,
                                          double /*stopPrice*/, const QString& /*orderType*/, const QString& /*tif*/,
                                          double tpPrice, double slPrice)
{
    // Without a live route the paper receiver has the ticket; sending it too would route it twice.
    if (!liveBrokerOnline())
        return false;
    if (tpPrice > 0 || slPrice > 0) {
        SoundEngine::instance().play(SoundEvent::order_reject);
        showStatus(*this,
                   translate(QStringLiteral(
                       "Order NOT sent — the attached broker route cannot carry a bracket; nothing was routed")),
                   kAlarmMessageMs);
        logFormat(LogLevel::Warn, "Order ticket REFUSED (bracket unsupported by route {}): {} {} {} tp={} sl={}", "FIX",
                  side.toStdString(), qty, symbol.toStdString(), tpPrice, slPrice);
        return true;
    }
    // The orders panel that would carry the pending row is not built yet: stop without a message.
    return true;
}

void MainShellWindow::onOptionChainReceived(const QString& symbol, const QByteArray& chainJson)
{
    if (symbol.isEmpty())
        return;
    SnapshotStore::instance().ingestOptionsChain(symbol, chainJson);
}

} // namespace veltrane
