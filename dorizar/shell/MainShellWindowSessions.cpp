// The shell's handlers of the broker sessions, the paper route and the order ticket.

#include "shell/MainShellWindow.h"
#include "shell/ShellCountTexts.h"
#include "shell/ShellPanelState.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "shell/DefaultFixConfig.h"
#include "shell/OrderRegistry.h"
#include "shell/OrderRegistryStore.h"
#include "shell/ShellHelpers.h"
#include "shell/SymbolClassification.h"

#include "audio/SoundEngine.h"
#include "brokers/RithmicSession.h"
#include "brokers/RithmicSessionConfig.h"
#include "fix/BrokerConfig.h"
#include "fix/FixSession.h"
#include "journal/JournalWindow.h"
#include "journal/TradeStore.h"
#include "marketdata/SnapshotStore.h"
#include "paper/PaperZorevavEngine.h"
#include "services/Logger.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellFeedHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "voice/SquawkEngine.h"

#include <QDir>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace veltrane {

namespace {

// What a fill report adds to what was booked, by the order's cumulative figures and no
// more than the whole units its LastQty reaches; a report without them books LastQty.
int unbookedFillQuantity(MainShellWindow* win, const QString& orderId, double cumQty, double avgPx, double lastQty);

constexpr int kStateMessageMs = 4000;
constexpr int kAlarmMessageMs = 8000;
constexpr int kRejectMessageMs = 5000;
constexpr int kConfigSavedMessageMs = 4000;

constexpr char kBrokerSessionTitle[] = "Broker session";
constexpr char kBookCheckTitle[] = "Broker book check";
constexpr char kBookCheckText[] =
    "Your broker's book and mine don't agree. I haven't changed anything — nothing was adopted, nothing was dropped.";
constexpr char kBookCheckedClean[] = "Broker book checked — it matches mine";
constexpr char kBrokerOrdersTitle[] = "Broker orders";
constexpr char kRegistryUnreadable[] =
    "The stored list of working broker orders (%1) could not be read and was set aside — orders still working at the "
    "broker from before the restart are not counted by the caps nor cancelled by the lockout. Check the broker's own "
    "screen.";
constexpr char kRegistryLocked[] =
    "The stored list of working broker orders (%1) could not be read — orders still working at the broker from before "
    "the restart are not counted by the caps nor cancelled by the lockout, and nothing is stored until the file is "
    "put right. Check the broker's own screen.";
constexpr char kRegistryMissing[] =
    "The stored list of working broker orders (%1) is missing although it was written before — orders still working "
    "at the broker from before the restart are not counted by the caps nor cancelled by the lockout. Check the "
    "broker's own screen.";
constexpr char kRegistryUnwritten[] =
    "The working broker orders could not be saved to %1 — after a restart they may not be known";
constexpr char kFixConfigSaved[] = "Broker configuration saved — reconnecting with new settings";
// Rithmic never connects in this terminal, so saving its block must not promise a reconnect.
constexpr char kRithmicConfigSaved[] = "Broker configuration saved — Rithmic is unavailable, nothing connects";
constexpr char kRithmicDisabledLog[] = "RithmicSession: integration disabled (ISV approval pending) -- not connecting";
constexpr char kNoAutoConnectLog[] = "FixSession: constructed without auto-connect (no broker configured)";
constexpr char kNoRithmicBlockLog[] = "RithmicSession: no rithmic block in broker.json -- Rithmic surface disabled";
constexpr char kLiveBook[] = "LIVE";
constexpr char kCancelStillWorking[] = "Cancel rejected for %1 — %2; the order is still working";
constexpr char kModifyStillWorking[] = "Modify rejected for %1 — %2; the order keeps its old terms";
constexpr char kBrokerRejectedRequest[] = "broker rejected request";
constexpr uint8_t kGoodTillCancel = 1; // OrderRow::timeInForce

// Opened, never run: a nested loop here would hold the session's own processing, and every
// ladder with it, until the trader clicks.
void runBox(MainShellWindow& shell, QMessageBox* box)
{
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (shell.promptState->runModalBox) {
        shell.promptState->runModalBox(box);
        return;
    }
    box->open();
}

void showBookCheckBox(MainShellWindow& shell, const QString& details)
{
    auto* box = new QMessageBox(QMessageBox::Warning, translateUtf8(kBookCheckTitle), translateUtf8(kBookCheckText),
                                QMessageBox::Ok, &shell);
    box->setTextFormat(Qt::PlainText);
    box->setDetailedText(details);
    runBox(shell, box);
}

QString bookDifferenceLines(const FixSession::ReconcileReport& report)
{
    QStringList lines;
    for (const FixSession::BrokerWorkingOrder& order : report.brokerOnly)
        lines << translate(QStringLiteral("working at the broker, not in my book: %1 %2"))
                     .arg(QString::fromUtf8(order.clOrdId), order.symbol);
    for (const FixSession::LocalWorkingOrder& order : report.localOnly)
        lines << translate(QStringLiteral("I show working, the broker doesn't: %1 %2"))
                     .arg(QString::fromUtf8(order.clOrdId), order.symbol);
    for (const FixSession::BrokerPosition& position : report.posMismatch)
        lines << translate(QStringLiteral("%1 — the broker says %2"))
                     .arg(position.symbol, QString::number(position.netQty, 'g', -1));
    for (const QByteArray& clOrdId : report.unackedUnknown)
        lines << translate(QStringLiteral("%1 — not in the broker's snapshot (never sent, or already closed)"))
                     .arg(QString::fromUtf8(clOrdId));
    if (lines.isEmpty())
        return QString();
    // Indented under the box's text, in any language.
    return QStringLiteral("  ") + lines.join(QStringLiteral("\n  "));
}

void reportRegistryAlarm(MainShellWindow& shell, const char* text, const QString& path)
{
    SoundEngine::instance().play(SoundEvent::order_reject);
    const QString shown = translate(QString::fromUtf8(text)).arg(QDir::toNativeSeparators(path));
    ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromUtf8(kBrokerOrdersTitle)), shown);
    showStatus(shell, shown, kAlarmMessageMs);
}

// A lockout engaged while the session was down could not reach the broker's orders.
void cancelLockedOutOrdersNow(MainShellWindow& shell)
{
    if (!shell.riskLocked)
        return;
    const int sent = shell.cancelRiskIncreasingOrders();
    if (sent >= 1)
        logFormat(LogLevel::Warn, "RISK LOCKOUT — cancelled {} live risk-increasing resting order(s) once the broker "
                                  "session was up", sent);
}

// The rows read at the start meet the broker's complete list of its working orders; the
// ids of those the broker no longer holds, which left the registry.
QStringList confirmRestoredOrders(MainShellWindow& shell, const FixSession::ReconcileReport& report)
{
    auto* store = orderRegistry(&shell).findChild<OrderRegistryStore*>();
    if (!store || !report.ordersAvail || store->unconfirmed().isEmpty())
        return {};
    const OrderRegistryStore::Confirmation confirmation = store->confirmWithBroker(report.brokerOrders);
    for (const QString& id : confirmation.confirmed)
        logFormat(LogLevel::Info, "order registry: {} of the last run is working at the broker", id.toStdString());
    for (const QString& id : confirmation.ended)
        logFormat(LogLevel::Warn,
                  "order registry: {} of the last run is not working at the broker — taken off the book",
                  id.toStdString());
    return confirmation.ended;
}

} // namespace

OrderRegistry* makeRestoredOrderRegistry(MainShellWindow* win)
{
    auto* registry = new OrderRegistry(win);
    auto* store = new OrderRegistryStore(*registry, OrderRegistryStore::defaultPath(), registry);
    QObject::connect(store, &OrderRegistryStore::writeFailed, win,
                     [win](const QString& path) { reportRegistryAlarm(*win, kRegistryUnwritten, path); });
    switch (store->restore()) {
    case OrderRegistryStore::Restore::Damaged:
        reportRegistryAlarm(*win, kRegistryUnreadable, store->setAsidePath());
        break;
    case OrderRegistryStore::Restore::Locked:
        reportRegistryAlarm(*win, kRegistryLocked, store->path());
        break;
    case OrderRegistryStore::Restore::Missing:
        reportRegistryAlarm(*win, kRegistryMissing, store->path());
        break;
    case OrderRegistryStore::Restore::Fresh:
    case OrderRegistryStore::Restore::Restored:
        break;
    }
    // What was booked of a restored order before the restart is not booked again.
    for (const OrderRow& row : registry->rows()) {
        if (row.filled > 0)
            win->orderState->fillClips.update(row.orderId, row.filled, row.averageFillPrice);
    }
    return registry;
}

namespace {

void onFixStateChanged(MainShellWindow& shell, FixSession::State state)
{
    showStatus(shell, translate(FixSession::stateText(state)), kStateMessageMs);
    shell.fixOnline = state == FixSession::Online;
    // The counter's first block is on disk before the first order needs it.
    if (shell.fixOnline)
        reserveClOrdNumbers(&shell);
    // The window rebuilds its banner only when the flag really changes.
    if (shell.panelState->journalWindow)
        shell.panelState->journalWindow->setBrokerSessionLive(shell.fixOnline);
    shell.syncOrderEntryRoute();
    // With the book check on, the cancels wait for the broker's list (onFixReconciliation).
    if (shell.fixOnline && shell.riskLocked && shell.fixSession && !shell.fixSession->config().reconcileOnLogon)
        QTimer::singleShot(0, &shell, [&shell] { cancelLockedOutOrdersNow(shell); });
}

void onFixSessionAlarm(MainShellWindow& shell, FixSession::Alarm kind, const TraderText& alarm)
{
    const QString customerText = alarm.filled(translate);
    if (!FixSession::isCriticalAlarm(kind)) {
        showStatus(shell, customerText, kAlarmMessageMs);
        return;
    }
    SoundEngine::instance().play(SoundEvent::order_reject);
    auto* box = new QMessageBox(QMessageBox::Warning, translate(QString::fromUtf8(kBrokerSessionTitle)), customerText,
                                QMessageBox::Ok, &shell);
    // The text may quote the broker; it is never read as markup.
    box->setTextFormat(Qt::PlainText);
    runBox(shell, box);
}

void onFixReconciliation(MainShellWindow& shell, const FixSession::ReconcileReport& report)
{
    const QStringList ended = confirmRestoredOrders(shell, report);
    // Shown on the next turn of the loop, never inside the session's own processing.
    QTimer::singleShot(0, &shell, [&shell] { cancelLockedOutOrdersNow(shell); });
    // Orders of the last run that ended while we were away are off the book: no difference now.
    FixSession::ReconcileReport shown = report;
    shown.localOnly.removeIf([&ended](const FixSession::LocalWorkingOrder& order) {
        return ended.contains(QString::fromUtf8(order.clOrdId));
    });
    if (!ended.isEmpty())
        showStatus(shell, restoredOrdersEndedText(int(ended.size())), kStateMessageMs);
    else if (shown.isVerifiedClean())
        showStatus(shell, translate(QString::fromUtf8(kBookCheckedClean)), kStateMessageMs);
    if (!shown.hasDifferences())
        return;
    QTimer::singleShot(0, &shell, [&shell, details = bookDifferenceLines(shown)] { showBookCheckBox(shell, details); });
}

// Saturating: a broker quantity never wraps into a negative count.
int saturatedCount(double whole)
{
    return whole >= 2147483647.0 ? 2147483647 : whole <= -2147483647.0 ? -2147483647 : int(whole);
}

// Halves away from zero.
int roundedQuantity(double qty)
{
    return std::isfinite(qty) ? saturatedCount(std::round(qty)) : 0;
}

std::optional<uint8_t> rowStatusOf(char ordStatus, const OrderRow* row)
{
    switch (ordStatus) {
    case '0': return OrdersModel::Working;
    case '1': return OrdersModel::Partial;
    case '2': return OrdersModel::Filled;
    case '4': return OrdersModel::Cancelled;
    case '8': return OrdersModel::Rejected;
    // An expired order is over like a cancelled one.
    case 'C': return OrdersModel::Cancelled;
    // Done for the day ends a day order; a good-till-cancel one works again next session.
    case '3':
        if (row && row->timeInForce == kGoodTillCancel)
            return row->status;
        return OrdersModel::Cancelled;
    // The broker holds a cancel or a replace: the row waits as for the terminal's own request.
    case '6': return OrdersModel::PendingCancel;
    case 'E': return OrdersModel::PendingModify;
    default: return std::nullopt;
    }
}

// FIX 4.4 reports every fill as ExecType F; the older 1 and 2 count too.
bool isFillReport(char execType, double lastQty)
{
    return execType == '1' || execType == '2' || (execType == 'F' && lastQty > 0);
}

// Trade Correct and Trade Cancel change a fill booked before; the terminal books neither.
bool isFillCorrection(char execType)
{
    return execType == 'G' || execType == 'H';
}

// The order's status after the report. A fill under an OrdStatus outside the table shows
// the order filled once its quantity is reached; nullopt when the report changes nothing.
std::optional<uint8_t> statusOfReport(const QString& id, char execType, char ordStatus, bool fillReport,
                                      const OrderRow* row, double cumQty)
{
    if (const std::optional<uint8_t> status = rowStatusOf(ordStatus, row))
        return status;
    if (!fillReport) {
        logFormat(LogLevel::Info, "execution report for {}: OrdStatus {} (ExecType {}) leaves the order as it was",
                  id.toStdString(), std::string(1, ordStatus), std::string(1, execType));
        return std::nullopt;
    }
    const bool filled = row && row->quantity > 0 && cumQty >= row->quantity;
    logFormat(LogLevel::Warn, "execution report for {}: OrdStatus {} is none this terminal knows; its fill is booked "
              "and the order shown {}", id.toStdString(), std::string(1, ordStatus), filled ? "filled" : "part filled");
    return filled ? OrdersModel::Filled : OrdersModel::Partial;
}

bool isFullFill(char execType, char ordStatus)
{
    return execType == '2' || (execType == 'F' && ordStatus == '2');
}

std::optional<SoundEvent> cueOf(char execType, char ordStatus, double lastQty)
{
    switch (execType) {
    case '0': return SoundEvent::order_working;
    case '1': return SoundEvent::order_partial;
    case '2': return SoundEvent::order_fill;
    case '4': return SoundEvent::order_cancel;
    case 'F':
        if (lastQty > 0)
            return ordStatus == '2' ? SoundEvent::order_fill : SoundEvent::order_partial;
        return std::nullopt;
    default: return std::nullopt;
    }
}

// The order a "cxl-"/"rep-" request id was made from: "rep-" + order id + "-" + number.
QString orderOfRequestId(const QString& id)
{
    if (!id.startsWith(QLatin1String("cxl-")) && !id.startsWith(QLatin1String("rep-")))
        return {};
    const QString rest = id.mid(4);
    const qsizetype dash = rest.lastIndexOf(QLatin1Char('-'));
    return dash > 0 ? rest.left(dash) : QString();
}

QList<FixSession::LocalWorkingOrder> localWorkingOrdersForFix(MainShellWindow& shell)
{
    QList<FixSession::LocalWorkingOrder> orders;
    for (const OrderRow& row : orderRegistry(&shell).rows()) {
        const bool working = row.status == OrdersModel::Working || row.status == OrdersModel::Partial
                             || row.status == OrdersModel::PendingNew || row.status == OrdersModel::PendingCancel
                             || row.status == OrdersModel::PendingModify;
        if (working && !row.orderId.isEmpty())
            orders.append({row.orderId.toUtf8(), row.symbol, row.quantity});
    }
    return orders;
}

// What the broker's positions are held against: the live fill book, which also holds a
// live position the Positions table hides behind a paper row. Paper positions share that
// table but were never at the broker.
QList<FixSession::LocalPosition> localPositionsForFix(const MainShellWindow& shell)
{
    QList<FixSession::LocalPosition> positions;
    for (auto it = shell.liveFillBook.cbegin(); it != shell.liveFillBook.cend(); ++it)
        positions.append({it.key(), double(it->qty)});
    return positions;
}

// The registry id an answer concerns: the ClOrdID when it is a row, else the
// OrigClOrdID, else the order a "cxl-"/"rep-" request id was made from; else the
// ClOrdID as given (which then changes nothing).
QString registryIdForAnswer(MainShellWindow* win, const QByteArray& clOrdId, const QByteArray& origClOrdId)
{
    const OrderRegistry& registry = orderRegistry(win);
    const QString id = QString::fromUtf8(clOrdId);
    if (registry.indexOf(id) >= 0)
        return id;
    // A cancel or replace answer names its own request; the order it concerns is the original.
    const QString orig = QString::fromUtf8(origClOrdId);
    if (!orig.isEmpty() && registry.indexOf(orig) >= 0)
        return orig;
    const QString made = orderOfRequestId(id);
    if (!made.isEmpty() && registry.indexOf(made) >= 0)
        return made;
    return id;
}

// The broker refused a cancel or a modify (OrderCancelReject): the order still works.
void onFixCancelRejected(MainShellWindow* win, const QByteArray& clOrdId, const QByteArray& origClOrdId,
                         const QString& reasonText)
{
    SoundEngine::instance().play(SoundEvent::order_reject);
    OrderRegistry& registry = orderRegistry(win);
    const QString rowId = registryIdForAnswer(win, clOrdId, origClOrdId);
    const OrderRow* row = registry.find(rowId);
    SquawkEngine::instance().announceReject(row ? row->symbol : QString());
    const bool wasModify = win->pendingModifies.contains(rowId) || QString::fromUtf8(clOrdId).startsWith(QLatin1String("rep-"))
                           || (row && row->status == OrdersModel::PendingModify);
    const QString reason = reasonText.isEmpty() ? translate(QString::fromUtf8(kBrokerRejectedRequest)) : reasonText;
    const QString shownId = rowId.isEmpty() ? QString::fromUtf8(origClOrdId) : rowId;
    showStatus(*win,
               translate(QString::fromUtf8(wasModify ? kModifyStillWorking : kCancelStillWorking)).arg(shownId, reason),
               kRejectMessageMs);
    win->pendingModifies.remove(rowId);
    if (row)
        registry.restoreFromPending(rowId);
    if (row && !wasModify)
        resendRefusedLockoutCancel(win, rowId, reason);
}

} // namespace

void MainShellWindow::setupFixSession(const FixSessionConfig& config, bool autoConnect)
{
    if (fixSession) {
        // A report from the session being dropped must not move the new route's flag.
        fixSession->disconnect(this);
        // Its numbers are on disk before the new session reads them; only the deletion
        // of the object waits for the event loop.
        fixSession->shutDown();
        fixSession->deleteLater();
        fixSession.clear();
    }
    qRegisterMetaType<FixSession::Alarm>("veltrane::FixSession::Alarm");
    auto* session = new FixSession(config, this);
    fixSession = session;
    connect(session, &FixSession::stateChanged, this,
            [this](FixSession::State state) { onFixStateChanged(*this, state); });
    connect(session, &FixSession::executionReport, this, &MainShellWindow::onFixExecutionReport);
    connect(session, &FixSession::brokerRejected, this, &MainShellWindow::onFixBrokerRejected);
    connect(
        session, &FixSession::sessionAlarm, this,
        [this](FixSession::Alarm kind, const TraderText& text) { onFixSessionAlarm(*this, kind, text); },
        Qt::QueuedConnection);
    connect(session, &FixSession::reconciliationCompleted, this,
            [this](const FixSession::ReconcileReport& report) { onFixReconciliation(*this, report); });
    connect(session, &FixSession::cancelRejected, this,
            [this](const QByteArray& clOrdId, const QByteArray& origClOrdId, const QString& reasonText) {
                onFixCancelRejected(this, clOrdId, origClOrdId, reasonText);
            });
    session->setWorkingOrdersProvider([this] { return localWorkingOrdersForFix(*this); });
    session->setPositionsProvider([this] { return localPositionsForFix(*this); });
    if (autoConnect) {
        session->connectToBroker();
        return;
    }
    logMessage(LogLevel::Info, kNoAutoConnectLog);
}

void MainShellWindow::onFixExecutionReport(const QByteArray& clOrdId, const QByteArray& origClOrdId, char execType,
                                           char ordStatus, double cumQty, double avgPx, double lastPx, double lastQty,
                                           bool hasCommission, double commission, const FixExecutionFacts& facts)
{
    OrderRegistry& registry = orderRegistry(this);
    const QString id = registryIdForAnswer(this, clOrdId, origClOrdId);
    // A fill is booked whatever its OrdStatus says: the session's inbound mark moves past it either way.
    const bool fillReport = isFillReport(execType, lastQty) && lastQty > 0;
    if (lastQty > 0 && isFillCorrection(execType))
        alarmUnbookedFill(this, id, "the broker corrected or took back a fill (ExecType %1)",
                          QString(QLatin1Char(execType)));
    std::optional<uint8_t> status = statusOfReport(id, execType, ordStatus, fillReport, registry.find(id), cumQty);
    if (!status)
        return;
    // A fill sounds once the journal holds it, a report that books nothing at once.
    const std::optional<SoundEvent> cue = cueOf(execType, ordStatus, lastQty);
    if (cue && !fillReport)
        SoundEngine::instance().play(*cue);

    const bool pricedFill = fillReport && std::isfinite(lastPx) && lastPx > 0;
    if (fillReport && !pricedFill)
        alarmUnbookedFill(this, id, "the report's LastPx is %1", QString::number(lastPx));
    const QString fillKey = liveFillKey(clOrdId, facts.execId);
    const std::optional<OrderRow> unheld =
        pricedFill && !registry.find(id) ? orderOfUnheldFill(this, id, facts, fillKey) : std::nullopt;
    const OrderRow* row = unheld ? &*unheld : registry.find(id);
    if (row && pricedFill) {
        const OrderRow fill = *row;
        const bool buy = fill.side == 0;
        const int quantity = unbookedFillQuantity(this, id, cumQty, avgPx, lastQty);
        if (quantity > 0 && !liveFillBookedBefore(this, fillKey)) {
            const bool full = isFullFill(execType, ordStatus);
            const int spokenQty = roundedQuantity(cumQty > 0 ? cumQty : lastQty);
            const double spokenPrice = avgPx > 0 ? avgPx : lastPx;
            showFillToast(fill.symbol, buy, quantity, lastPx, commission, id, fill.limitPrice,
                          QString::fromUtf8(kLiveBook), hasCommission, fillKey,
                          [cue, full, symbol = fill.symbol, buy, spokenQty, spokenPrice] {
                              if (cue)
                                  SoundEngine::instance().play(*cue);
                              if (full)
                                  SquawkEngine::instance().announceFill(symbol, buy, spokenQty, spokenPrice,
                                                                        futuresTickSize(symbol));
                          });
        } else if (!catchUpLiveFillBook(this, fill.symbol, buy, roundedQuantity(lastQty), lastPx, fillKey)) {
            logFormat(LogLevel::Info, "fill report for {} (cumulative {}, fill {}) adds nothing to what is booked — "
                      "not booked again", id.toStdString(), cumQty, fillKey.toStdString());
        }
    } else if (execType == '5') {
        const QString newId = QString::fromUtf8(clOrdId);
        // What filled before the replace stays booked under the id the order takes now.
        if (row && !newId.isEmpty() && registry.indexOf(newId) < 0) {
            // Only what was booked: a fill the ack already counts still has its own report to come.
            orderState->fillClips.update(newId, row->filled, row->averageFillPrice);
            orderState->fillClips.forget(id);
        }
        const QString key = pendingModifies.contains(id) ? id : newId;
        if (pendingModifies.contains(key)) {
            const PendingModify terms = pendingModifies.take(key);
            registry.applyExecution(id, terms.quantity, terms.limitPrice, terms.stopPrice);
        }
        status = OrdersModel::Working;
        registry.updateOrder(id, *status, cumQty, avgPx);
        // The broker knows the order by the replace request's id from now on.
        registry.rekey(id, newId);
        return;
    }
    registry.updateOrder(id, *status, cumQty, avgPx);
    if (!registry.find(id))
        orderState->fillClips.forget(id);
}

namespace {

int unbookedFillQuantity(MainShellWindow* win, const QString& orderId, double cumQty, double avgPx, double lastQty)
{
    // A report without cumulative figures cannot be held against the earlier ones.
    if (!std::isfinite(cumQty) || !std::isfinite(avgPx) || cumQty <= 0 || avgPx <= 0)
        return roundedQuantity(lastQty);
    // The cumulative figures decide, up to the whole units the report's own quantity
    // reaches: a fill below half a unit is not rounded away, it counts toward the next unit.
    const int reached = std::isfinite(lastQty) ? saturatedCount(std::ceil(lastQty)) : 0;
    return std::min(reached, win->orderState->fillClips.update(orderId, cumQty, avgPx).quantity);
}

} // namespace

void MainShellWindow::onFixBrokerRejected(const QByteArray& clOrdId, const QString& reasonText)
{
    SoundEngine::instance().play(SoundEvent::order_reject);
    OrderRegistry& registry = orderRegistry(this);
    const QString rowId = clOrdId.isEmpty() ? QString() : registryIdForAnswer(this, clOrdId, {});
    const OrderRow* row = rowId.isEmpty() ? nullptr : registry.find(rowId);
    SquawkEngine::instance().announceReject(row ? row->symbol : QString());

    const QString id = QString::fromUtf8(clOrdId);
    if (!id.isEmpty()) {
        const QString reason = reasonText.isEmpty() ? translate(QString::fromUtf8(kBrokerRejectedRequest)) : reasonText;
        showStatus(*this, translate(QStringLiteral("Order rejected for %1 — %2")).arg(id, reason), kRejectMessageMs);
    } else if (reasonText.isEmpty()) {
        showStatus(*this, translate(QStringLiteral("Broker rejected request")), kRejectMessageMs);
    } else {
        showStatus(*this, translate(QStringLiteral("Broker rejected request — %1")).arg(reasonText), kRejectMessageMs);
    }
    if (id.isEmpty())
        return;
    pendingModifies.remove(id);
    pendingModifies.remove(rowId);
    if (!row)
        return;
    // A refused new order is over; a refused cancel or modify leaves the order working as it was.
    if (row->status == OrdersModel::PendingNew) {
        registry.updateOrder(rowId, OrdersModel::Rejected, -1.0, 0.0);
        orderState->fillClips.forget(rowId);
    }
    else if (OrderRegistry::isPending(row->status))
        registry.restoreFromPending(rowId);
}

// The test broker of a machine without broker.json: the session's own defaults.
FixSessionConfig makeDefaultFixConfig()
{
    return FixSessionConfig{};
}

// A session whose password the keychain holds is set up once the keychain answered; the
// window goes on meanwhile.
void startBrokerSessions(MainShellWindow* win)
{
    // The orders of the last run are known before any session asks for them.
    orderRegistry(win);
    const QString path = brokerConfigPath();
    loadFixConfig(path, win, [win, path](const std::optional<FixSessionConfig>& config) {
        if (config) {
            logFormat(LogLevel::Info, "FixSession: config loaded from {}", path.toStdString());
            return win->setupFixSession(*config, true);
        }
        const FixSessionConfig defaults = makeDefaultFixConfig();
        bool ok = false;
        const bool testBroker = qEnvironmentVariableIntValue("VELTRANE_FIX_TEST", &ok) == 1 && ok;
        logFormat(LogLevel::Info, "FixSession: no broker.json — test-broker config held (host={} port={}, auto-connect {})",
                  defaults.host.toStdString(), defaults.port, testBroker ? "ON via VELTRANE_FIX_TEST" : "off");
        win->setupFixSession(defaults, testBroker);
    });
    loadRithmicConfig(path, win, [win](const std::optional<RithmicSessionConfig>& rithmic) {
        if (rithmic)
            return win->setupRithmicSession(*rithmic);
        logMessage(LogLevel::Info, kNoRithmicBlockLog);
    });
}

void MainShellWindow::setupRithmicSession(const RithmicSessionConfig& /*config*/)
{
    if (rithmicSession) {
        rithmicSession->deleteLater();
        rithmicSession.clear();
    }
    logMessage(LogLevel::Info, kRithmicDisabledLog);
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

void onOptionChainReceived(const QString& symbol, const QByteArray& chainJson)
{
    if (symbol.isEmpty())
        return;
    SnapshotStore::instance().ingestOptionsChain(symbol, chainJson);
}

} // namespace veltrane
