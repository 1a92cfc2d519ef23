// The order actions that act on orders already placed or on positions: modify and cancel
// of broker rows, scale and reverse of paper positions, option combo legs, market
// orders by command, Flatten All and the lockout's cancel of risk-adding broker orders.

#include "shell/MainShellWindow.h"

#include "audio/SoundEngine.h"
#include "engine/CancelOrderResult.h"
#include "engine/EngineError.h"
#include "engine/ModifyOrderResult.h"
#include "fix/FixSession.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/InstrumentPriceBox.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SideText.h"
#include "marketdata/Symbols.h"
#include "paper/PaperZorevavEngine.h"
#include "panels/options/StrategyBuilderWindow.h"
#include "replay/SessionRecorder.h"
#include "services/Logger.h"
#include "shell/LockoutRules.h"
#include "shell/OrderRegistry.h"
#include "shell/PaperInstrument.h"
#include "shell/PositionBook.h"
#include "shell/ShellCountTexts.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/SymbolClassification.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/Prompt.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/UiPrefs.h"
#include "zorevav/OrdersModel.h"
#include "zorevav/OrdersWindow.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

constexpr int kNoticeMs = 3000;
constexpr int kRejectMs = 4000;
constexpr int kScaleMs = 5000;
constexpr int kMarketRefusedMs = 6000;
constexpr int kMarketSubmittedMs = 4000;
constexpr int kFlattenLiveMs = 8000;
constexpr int kFlattenMs = 5000;
constexpr int kCleanMs = 3000;
constexpr int kLockoutFlagMs = 8000;
constexpr double kMostModifyPrice = 1'000'000'000.0;

constexpr auto kBrokerUnavailable = "Broker connection unavailable, retry shortly";
constexpr auto kModifyNotFound = "Modify requested for %1 — order not found";
constexpr auto kModifyRequested = "Modify requested for %1";
constexpr auto kModifyNotSent = "Broker session offline — modify not sent";
constexpr auto kModifySubject = "Modify of %1";
constexpr auto kCancelNotFound = "Cancel requested for %1 — order not found";
constexpr auto kCancelRequested = "Cancel requested for %1";
constexpr auto kCancelNotSent = "Broker session offline — cancel not sent";
constexpr auto kEndedNotSent = "Order %1 not sent — ended before it reached the broker";
constexpr auto kModifyBeforeSent = "Modify of %1 refused — the order is not sent yet";
// Indexed by the engine's status; 0 is success.
constexpr const char* kModifyStatusTexts[] = {nullptr,
                                              "Modify rejected for %1 — order not found",
                                              "Modify rejected for %1 — order already complete",
                                              "Modify rejected for %1 — invalid price or quantity",
                                              "Modify rejected for %1",
                                              kBrokerUnavailable};
constexpr const char* kCancelStatusTexts[] = {nullptr, "Cancel rejected for %1 — order not found",
                                              "Cancel rejected for %1 — order already complete",
                                              "Cancel rejected for %1", kBrokerUnavailable};

constexpr auto kNoPaperPosition = "No paper position backs %1 — nothing sent";
constexpr auto kCloseWorking = "%1 close already working — waiting for tape";
constexpr auto kScaleSubmitted = "Scale %1: %2 %3 of %4 %5 submitted — fills confirm on tape%6";
constexpr auto kReverseLegNotSent = "(reverse leg NOT sent — live broker online)";

constexpr auto kLegNotSentTitle = "LEG NOT SENT";
constexpr auto kLegBracketBody =
    "%1 carries a take-profit/stop-loss leg that option combos cannot place. Nothing was sent.";
constexpr auto kLegRejected = "Leg rejected: %1";
constexpr auto kPaperLegRejected = "PAPER  leg rejected: %1";

constexpr auto kMarketLiveRefused =
    "Live broker online — market %1 %2 %3 NOT sent: route it from Order Entry or the DOM ladder";
constexpr auto kOptionLegNoFeed = "%1 is an option leg with no live chain feed — close it from Strategy Builder";
constexpr auto kMarketOptionSubmitted = "Market %1 %2 %3 submitted — fills at the live chain mid";
constexpr auto kMarketOptionRefused = "Paper order refused — market %1 %2 %3 was not taken by the options book";
constexpr auto kMarketSubmitted = "Market %1 %2 %3 submitted — fills on the next tape print";

constexpr auto kFlattenAll = "Flatten All — %1%2";
constexpr auto kFlattenClean = "Flatten All — paper book already clean%1";
// Sends of one cancel the broker may refuse under the lockout before the trader is asked.
constexpr int kLockoutCancelTries = 3;
constexpr auto kLockoutCancelResent = "The broker refused to cancel %1 (%2) — sent again under the loss limit, try %3 of %4";
constexpr auto kLockoutCancelRefusedTitle = "RISK LOCKED";
constexpr auto kLockoutCancelRefused =
    "The broker refused to cancel %1: %2 %3 %4 still works and would add risk (%5). Cancel it with the broker.";

constexpr auto kLiveNotTouched =
    "— LIVE broker positions NOT touched (live flatten routing is not wired; use the broker)";

QString tr8(const char* text)
{
    return translate(QString::fromUtf8(text));
}

QByteArray fixTimestampNow()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HH:mm:ss.zzz")).toUtf8();
}

// A broker order as the modify and cancel paths read it.
struct ActionRow {
    OrderRow row;
    bool inRegistry = false;
};

struct FlattenTally {
    int closes = 0;
    int cancelOnly = 0;
};

FlattenTally flattenBook(PaperZorevavEngine* book)
{
    FlattenTally tally;
    if (!book)
        return tally;
    for (const QString& symbol : book->activeSymbols()) {
        const int qty = book->positionFor(symbol.toUpper()).qty;
        book->flatten(symbol, tickSizeForSymbol(symbol));
        ++(qty != 0 ? tally.closes : tally.cancelOnly);
    }
    return tally;
}

} // namespace

// -- broker rows: where they are and how they change --

namespace {

std::optional<ActionRow> findBrokerRow(MainShellWindow& shell, const QString& orderId)
{
    if (const OrderRow* row = orderRegistry(&shell).find(orderId))
        return ActionRow{*row, true};
    OrdersModel* model = shell.tradeDockState->ordersWindow ? shell.tradeDockState->ordersWindow->model() : nullptr;
    const int at = model ? model->rowForOrderId(orderId) : -1;
    if (at < 0)
        return std::nullopt;
    return ActionRow{model->row(at), false};
}

// A row only the panel held joins the registry once a request for it went out, so the
// broker's answer (or refusal) finds it and the pending status can be undone.
void setPendingStatus(MainShellWindow& shell, const ActionRow& found, uint8_t status)
{
    OrderRegistry& registry = orderRegistry(&shell);
    if (!found.inRegistry)
        registry.append(found.row);
    registry.updateOrder(found.row.orderId, status, found.row.filled, found.row.averageFillPrice);
    // The panel follows the registry only once mirrored; a panel row must move either way.
    if (OrdersModel* model = shell.tradeDockState->ordersWindow ? shell.tradeDockState->ordersWindow->model() : nullptr) {
        const int at = model->rowForOrderId(found.row.orderId);
        if (at >= 0 && model->row(at).status != status)
            model->updateOrder(found.row.orderId, status, found.row.filled, found.row.averageFillPrice);
    }
}

// The engine checks the order against a current-orders list. The backend's snapshot
// never holds the orders this shell sent over FIX, so those are checked against the
// shell's own book instead of being refused as unknown.
QByteArray currentOrdersFor(MainShellWindow& shell, const ActionRow& found)
{
    if (!found.inRegistry)
        return SnapshotStore::instance().ordersJson();
    // Each row's own status, in the engine's words, so a finished order is refused there.
    constexpr const char* kStatusWords[] = {"WORKING",  "PARTIALLY_FILLED", "FILLED",         "CANCELLED",
                                            "REJECTED", "PENDING_NEW",      "PENDING_CANCEL", "PENDING_REPLACE"};
    QJsonArray orders;
    for (const OrderRow& row : orderRegistry(&shell).rows()) {
        const QString status = row.status < std::size(kStatusWords) ? QString::fromLatin1(kStatusWords[row.status])
                                                                     : QString();
        orders.append(QJsonObject{{QStringLiteral("id"), row.orderId}, {QStringLiteral("status"), status}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("orders"), orders}}).toJson(QJsonDocument::Compact);
}

bool hasOrdersTable(MainShellWindow& shell)
{
    return shell.tradeDockState->ordersWindow && shell.tradeDockState->ordersWindow->model();
}

// Hands an encoded cancel or modify to the FIX session; false when it was not sent.
bool sendBrokerOrderFrame(MainShellWindow* win, const QByteArray& frame, const QString& orderId)
{
    // A cancel goes to the session in every state: its refusal is what raises the alarm
    // that the order still works at the broker.
    if (!win->fixSession)
        return false;
    return win->fixSession->sendOrderFrame(frame, orderId.toUtf8());
}

// Asks the trader for an order's new price without a nested loop; `chosen` hears it once
// typed, nothing when the prompt was dismissed or the window closed first.
void askOrderPrice(MainShellWindow* win, const QString& orderId, const QString& symbol, double current,
                   std::function<void(double)> chosen)
{
    if (win->orderState->askModifyPrice) {
        if (const std::optional<double> price = win->orderState->askModifyPrice(orderId, current))
            chosen(*price);
        return;
    }
    const QString label = translate(QStringLiteral("New limit price for %1:")).arg(orderId);
    prompt::askNumber(win, translate(QStringLiteral("Modify Order")), label,
                      new InstrumentPriceBox(symbol, current, 0.0, kMostModifyPrice), std::move(chosen));
}

} // namespace

// A paper row of the panel moves and cancels on the paper book, never at the broker.
namespace {

// A broker order whose frame never went out (its row is still on its way to the disk) ends
// here: the broker never heard of it, so no cancel goes to it. False for any other order.
bool endUnsentTicket(MainShellWindow* win, const QString& orderId)
{
    if (!win->orderState->ticketsAwaitingDisk.remove(orderId))
        return false;
    orderRegistry(win).updateOrder(orderId, OrdersModel::Cancelled, -1.0, 0.0);
    logFormat(LogLevel::Warn, "Broker order {} ended before it was sent — nothing was routed",
              orderId.toStdString());
    showStatus(*win, tr8(kEndedNotSent).arg(orderId), kNoticeMs);
    return true;
}

void modifyPaperRow(MainShellWindow* win, const QString& orderId, uint64_t paperId)
{
    const int at = win->tradeDockState->ordersWindow && win->tradeDockState->ordersWindow->model() ? win->tradeDockState->ordersWindow->model()->rowForOrderId(orderId) : -1;
    if (!win->paperEngine || at < 0) {
        showStatus(*win, tr8(kModifyNotFound).arg(orderId), kNoticeMs);
        return;
    }
    const OrderRow& row = win->tradeDockState->ordersWindow->model()->row(at);
    askOrderPrice(win, orderId, row.symbol, row.stopPrice > 0 ? row.stopPrice : row.limitPrice, [win, orderId, paperId](double price) {
        if (win->riskLocked && !paperMoveLowersRisk(win, paperId, price)) {
            refuseLockedMove(win, translate(QString::fromUtf8(kModifySubject)).arg(orderId));
            return;
        }
        if (!win->paperEngine || !win->paperEngine->modifyOrder(paperId, price))
            showStatus(*win, tr8(kModifyStatusTexts[3]).arg(orderId), kRejectMs);
    });
}

} // namespace

namespace {

// A Modify moves a broker order's limit and keeps its stop's trigger where it is, so under
// the lockout it never counts as a stop tightened.
bool brokerModifyLowersRisk(MainShellWindow& shell, const OrderRow& row, double newLimit)
{
    const WorkingTerms before = brokerOrderTerms(row);
    WorkingTerms after = before;
    if (!before.stop)
        after.price = newLimit;
    return lockoutAllowsMove(shell.netPositionQty(row.symbol), before, after);
}

// A modify or cancel whose number waited for the counter's file finds its order ended
// meanwhile (filled, or ended by the broker): nothing goes out for it.
bool endedWhileNumbered(MainShellWindow& shell, const QString& orderId, const char* what)
{
    const std::optional<ActionRow> now = findBrokerRow(shell, orderId);
    if (now && OrdersModel::mayStillFill(now->row.status))
        return false;
    logFormat(LogLevel::Warn, "{} of {} not sent — the order ended while its number was stored", what,
              orderId.toStdString());
    return true;
}

// Follows an order through the registry's renames (a replace's answer gives it a new
// ClOrdID) while a request for it waits for its number; `id` is its name now.
struct RenameFollower {
    std::shared_ptr<QString> id;
    std::shared_ptr<QMetaObject::Connection> link;

    // The name now; the follower stops following.
    QString stop() const
    {
        QObject::disconnect(*link);
        return *id;
    }
};

RenameFollower followRenames(MainShellWindow& shell, const QString& orderId)
{
    RenameFollower follower{std::make_shared<QString>(orderId), std::make_shared<QMetaObject::Connection>()};
    *follower.link = QObject::connect(&orderRegistry(&shell), &OrderRegistry::orderRekeyed, &shell,
                                      [id = follower.id](const QString& from, const QString& to) {
                                          if (from == *id)
                                              *id = to;
                                      });
    return follower;
}

// The request as it goes out after its wait: its row as it is then (a part fill landed, a
// rename, the panel's row joined the registry), or as it was asked when nothing holds it.
ActionRow numberedRow(MainShellWindow& shell, const QString& orderId, const ActionRow& asked)
{
    return findBrokerRow(shell, orderId).value_or(asked);
}

// A modify or cancel waiting for its number shows as pending. A row only the panel holds
// joins the registry once the request went out, so only its panel row moves meanwhile.
void showNumberWait(MainShellWindow& shell, const ActionRow& asked, uint8_t status)
{
    if (asked.inRegistry) {
        setPendingStatus(shell, asked, status);
        return;
    }
    if (OrdersModel* model = shell.tradeDockState->ordersWindow ? shell.tradeDockState->ordersWindow->model() : nullptr)
        model->updateOrder(asked.row.orderId, status, asked.row.filled, asked.row.averageFillPrice);
}

// A modify or cancel that waited for its number and did not go out: the row leaves the
// pending state the wait put it in.
// `orderId` is the order's name now, `asked` the row as the request found it.
void endNumberWait(MainShellWindow& shell, const QString& orderId, const ActionRow& asked)
{
    OrderRegistry& registry = orderRegistry(&shell);
    if (registry.find(orderId)) {
        registry.restoreFromPending(orderId);
        return;
    }
    OrdersModel* model = shell.tradeDockState->ordersWindow ? shell.tradeDockState->ordersWindow->model() : nullptr;
    const int at = model ? model->rowForOrderId(orderId) : -1;
    // What filled meanwhile stays filled; only the status goes back.
    if (at >= 0)
        model->updateOrder(orderId, asked.row.status, model->row(at).filled, model->row(at).averageFillPrice);
}

// Sends the frame the engine encoded for `orderId`; false, with the engine's refusal (worded by
// `refusal` from its status) or the send's failure on the status line, when it did not go out.
template <typename Record, typename Refusal>
bool sendEncodedOrder(MainShellWindow& shell, const Record& encoded, const QString& orderId, Refusal refusal,
                      const QString& notSent)
{
    if (encoded.status != 0) {
        showStatus(shell, refusal(encoded.status).arg(orderId), kRejectMs);
        return false;
    }
    const QByteArray frame(reinterpret_cast<const char*>(encoded.message), static_cast<qsizetype>(encoded.message_len));
    if (!sendBrokerOrderFrame(&shell, frame, orderId)) {
        showStatus(shell, notSent, kRejectMs);
        return false;
    }
    return true;
}

// The replace's frame with its stored number, sent; false, with the reason on the status
// line, when it did not go out.
bool sendNumberedReplace(MainShellWindow& shell, const ActionRow& found, double quantity, double price,
                         const QByteArray& snapshot, qint64 n)
{
    const OrderRow& row = found.row;
    const QString& orderId = row.orderId;
    const QByteArray stamp = fixTimestampNow();
    const QByteArray sender = shell.fixSession ? shell.fixSession->config().senderCompId : QByteArray("VELTRANE");
    const QByteArray target = shell.fixSession ? shell.fixSession->config().targetCompId : QByteArray("BROKER");
    try {
        const ModifyOrderResult result = ModifyOrderResult::call(
            orderId.toUtf8(), row.symbol.toUtf8(), row.side, quantity, price, row.stopPrice, row.orderType,
            static_cast<uint64_t>(n), sender, target, stamp, stamp, snapshot);
        const auto refusal = [](uint8_t status) {
            return tr8(status < std::size(kModifyStatusTexts) ? kModifyStatusTexts[status] : "Modify rejected for %1");
        };
        if (!sendEncodedOrder(shell, *result.result(), orderId, refusal, tr8(kModifyNotSent)))
            return false;
    } catch (const EngineError& error) {
        logFormat(LogLevel::Warn, "Modify of {} not encoded: {}", orderId.toStdString(), error.message.toStdString());
        showStatus(shell, tr8(kBrokerUnavailable), kRejectMs);
        return false;
    }
    shell.pendingModifies.insert(orderId, MainShellWindow::PendingModify{quantity, price, row.stopPrice});
    setPendingStatus(shell, found, OrdersModel::PendingModify);
    return true;
}

// Encodes and sends a cancel/replace of the row for `quantity` in all at `price`, its stop
// price kept, once the counter's file covers its number; false, with the reason on the
// status line, when it did not go out. The row waits as PENDING MOD, for its number and then
// for the broker's answer, which applies these terms.
bool sendBrokerReplace(MainShellWindow& shell, const ActionRow& found, double quantity, double price)
{
    // The engine checks the request against the orders as they stand before it is pending.
    const QByteArray snapshot = currentOrdersFor(shell, found);
    auto waited = std::make_shared<bool>(false);
    auto sentAtOnce = std::make_shared<bool>(false);
    MainShellWindow* win = &shell;
    const RenameFollower follower = followRenames(shell, found.row.orderId);
    const ClOrdNumberTake taken = takeClOrdNumber(
        win,
        [win, found, quantity, price, snapshot, waited, sentAtOnce, follower](qint64 n) {
            const QString orderId = follower.stop();
            if (!*waited) {
                *sentAtOnce = sendNumberedReplace(*win, found, quantity, price, snapshot, n);
                return;
            }
            if (endedWhileNumbered(*win, orderId, "Modify"))
                return;
            const ActionRow now = numberedRow(*win, orderId, found);
            if (!sendNumberedReplace(*win, now, quantity, price, currentOrdersFor(*win, now), n))
                endNumberWait(*win, orderId, found);
        },
        [win, found, follower] { endNumberWait(*win, follower.stop(), found); });
    if (taken == ClOrdNumberTake::Waiting) {
        // Shown as on its way, never as sent: the frame goes once its number is stored.
        *waited = true;
        showNumberWait(shell, found, OrdersModel::PendingModify);
        return true;
    }
    return taken == ClOrdNumberTake::Now && *sentAtOnce;
}

// The modify's second half, once the trader typed the new price.
void modifyBrokerOrder(MainShellWindow& shell, const QString& orderId, double price);

} // namespace

void MainShellWindow::onOrderModifyRequested(const QString& orderId)
{
    if (const uint64_t paperId = paperIdOfOrderRow(orderId)) {
        modifyPaperRow(this, orderId, paperId);
        return;
    }
    if (orderState->ticketsAwaitingDisk.contains(orderId)) {
        showStatus(*this, tr8(kModifyBeforeSent).arg(orderId), kNoticeMs);
        return;
    }
    const std::optional<ActionRow> asked = findBrokerRow(*this, orderId);
    if (!asked) {
        if (hasOrdersTable(*this))
            showStatus(*this, tr8(kModifyNotFound).arg(orderId), kNoticeMs);
        return;
    }
    askOrderPrice(this, orderId, asked->row.symbol, asked->row.limitPrice,
                  [this, orderId](double price) { modifyBrokerOrder(*this, orderId, price); });
}

namespace {

void modifyBrokerOrder(MainShellWindow& shell, const QString& orderId, double typed)
{
    // Fills, answers and other requests went on while the prompt was open: the row is read
    // again, so the replace keeps what filled meanwhile and a row that joined the registry
    // is not added twice.
    const std::optional<ActionRow> found = findBrokerRow(shell, orderId);
    if (!found) {
        showStatus(shell, tr8(kModifyNotFound).arg(orderId), kNoticeMs);
        return;
    }
    if (!OrdersModel::mayStillFill(found->row.status)) {
        showStatus(shell, tr8(kModifyStatusTexts[2]).arg(orderId), kRejectMs);
        return;
    }
    // The broker takes prices on the instrument's tick only.
    const double price = snapToTick(typed, InstrumentCatalogue::instance().tickFor(found->row.symbol));
    if (shell.riskLocked && !brokerModifyLowersRisk(shell, found->row, price)) {
        refuseLockedMove(&shell, QString::fromUtf8(kModifySubject).arg(orderId));
        return;
    }
    if (sendBrokerReplace(shell, *found, found->row.quantity, price))
        showStatus(shell, tr8(kModifyRequested).arg(orderId), kNoticeMs);
}

} // namespace

namespace {

// The cancel's frame with its stored number, sent; false, with the reason on the status
// line, when it did not go out.
bool sendNumberedCancel(MainShellWindow& shell, const ActionRow& found, const QByteArray& snapshot, qint64 n)
{
    const OrderRow& row = found.row;
    const QString& orderId = row.orderId;
    const QByteArray stamp = fixTimestampNow();
    const QByteArray sender = shell.fixSession ? shell.fixSession->config().senderCompId : QByteArray("VELTRANE");
    const QByteArray target = shell.fixSession ? shell.fixSession->config().targetCompId : QByteArray("BROKER");
    try {
        const CancelOrderResult result =
            CancelOrderResult::call(orderId.toUtf8(), row.symbol.toUtf8(), row.side, row.quantity,
                                    static_cast<uint64_t>(n), sender, target, stamp, stamp, snapshot);
        const auto refusal = [](uint8_t status) {
            return tr8(status < std::size(kCancelStatusTexts) ? kCancelStatusTexts[status] : "Cancel rejected for %1");
        };
        if (!sendEncodedOrder(shell, *result.result(), orderId, refusal, tr8(kCancelNotSent)))
            return false;
    } catch (const EngineError& error) {
        logFormat(LogLevel::Warn, "Cancel of {} not encoded: {}", orderId.toStdString(), error.message.toStdString());
        showStatus(shell, tr8(kBrokerUnavailable), kRejectMs);
        return false;
    }
    setPendingStatus(shell, found, OrdersModel::PendingCancel);
    return true;
}

} // namespace

bool MainShellWindow::onOrderCancelRequested(const QString& orderId)
{
    if (const uint64_t paperId = paperIdOfOrderRow(orderId)) {
        if (paperEngine && paperEngine->cancelOrder(paperId))
            return true;
        showStatus(*this, tr8(kCancelNotFound).arg(orderId), kNoticeMs);
        return false;
    }
    if (endUnsentTicket(this, orderId))
        return true;
    const std::optional<ActionRow> found = findBrokerRow(*this, orderId);
    if (!found) {
        if (hasOrdersTable(*this))
            showStatus(*this, tr8(kCancelNotFound).arg(orderId), kNoticeMs);
        return false;
    }
    // The engine checks the request against the orders as they stand before it is pending.
    const QByteArray snapshot = currentOrdersFor(*this, *found);
    auto waited = std::make_shared<bool>(false);
    auto sentAtOnce = std::make_shared<bool>(false);
    const ActionRow asked = *found;
    const RenameFollower follower = followRenames(*this, orderId);
    const ClOrdNumberTake taken = takeClOrdNumber(
        this,
        [this, asked, snapshot, waited, sentAtOnce, follower](qint64 n) {
            const QString current = follower.stop();
            if (!*waited) {
                *sentAtOnce = sendNumberedCancel(*this, asked, snapshot, n);
                return;
            }
            if (endedWhileNumbered(*this, current, "Cancel"))
                return;
            const ActionRow now = numberedRow(*this, current, asked);
            if (!sendNumberedCancel(*this, now, currentOrdersFor(*this, now), n))
                endNumberWait(*this, current, asked);
        },
        [this, asked, follower] { endNumberWait(*this, follower.stop(), asked); });
    if (taken == ClOrdNumberTake::Waiting) {
        // Shown as on its way, never as sent: the frame goes once its number is stored.
        *waited = true;
        showNumberWait(*this, asked, OrdersModel::PendingCancel);
    } else if (!*sentAtOnce) {
        return false;
    }
    showStatus(*this, tr8(kCancelRequested).arg(orderId), kNoticeMs);
    return true;
}

// -- paper positions: scale, reverse, combo legs --

void MainShellWindow::onPositionScaleRequested(const QString& symbol, int percent, bool reverse)
{
    PaperZorevavEngine* book = isOptionLegSymbol(symbol) ? orderState->optionsPaperEngine.data() : paperEngine.data();
    const QString key = symbol.toUpper();
    const int pos = book ? book->positionFor(key).qty : 0;
    if (pos == 0) {
        showStatus(*this, tr8(kNoPaperPosition).arg(symbol), kScaleMs);
        return;
    }
    const qint64 size = std::llabs(pos);
    qint64 working = 0;
    for (const PaperOrder& order : book->ordersFor(key)) {
        // A resting market order on the closing side is a close already on its way.
        if (order.kind == QLatin1String("MKT") && order.buy == (pos < 0))
            working += order.qty;
    }
    const qint64 remaining = size - working;
    if (remaining <= 0) {
        showStatus(*this, tr8(kCloseWorking).arg(symbol), kScaleMs);
        return;
    }
    const qint64 pct = percent;
    const qint64 qty = std::clamp<qint64>((pct * size + 50) / 100, 1, remaining);
    const QString side = pos < 0 ? QStringLiteral("BUY") : QStringLiteral("SELL");
    if (!placeMarketOrder(side, static_cast<int>(qty), symbol, true))
        return;
    bool reverseRefused = false;
    if (reverse && percent == 100)
        reverseRefused = !placeMarketOrder(side, static_cast<int>(size), symbol, false);
    const QString action =
        reverse ? tr8("REVERSE") : translateKeyed(QStringLiteral("CLOSE"), QStringLiteral("CLOSE POSITION"));
    const QString tail = reverseRefused ? QStringLiteral(" ") + tr8(kReverseLegNotSent) : QString();
    showStatus(*this,
               tr8(kScaleSubmitted)
                   .arg(action, QString::number(percent), QStringLiteral("%"), QString::number(qty), symbol, tail),
               kScaleMs);
}

PaperZorevavEngine* ensureOptionsPaperEngine(MainShellWindow* win)
{
    if (win->orderState->optionsPaperEngine)
        return win->orderState->optionsPaperEngine;
    auto* engine = new PaperZorevavEngine(win);
    engine->setHedgingAllowed(paperHedgingAllowed());
    engine->setFillGate(lockoutFillGate(win));
    win->orderState->optionsPaperEngine = engine;
    QObject::connect(engine, &PaperZorevavEngine::filled, win, &MainShellWindow::onPaperOptionFill);
    watchPaperStateRejections(win, engine);
    engine->restoreState(QStringLiteral("options"));
    return engine;
}

bool MainShellWindow::submitOptionsComboLeg(const QString& symbol, const QString& side, int qty, double price,
                                            double tpPrice, double slPrice)
{
    // Combos place bare legs only; an unreadable bracket price counts as one the leg carries.
    if (tpPrice > 0 || slPrice > 0 || std::isnan(tpPrice) || std::isnan(slPrice)) {
        logFormat(LogLevel::Warn,
                  "Options combo leg REFUSED: {} carries a bracket (tp={} sl={}) and the options paper book has no "
                  "bracket route",
                  symbol.toStdString(), tpPrice, slPrice);
        ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromUtf8(kLegNotSentTitle)),
                                           translate(QString::fromUtf8(kLegBracketBody)).arg(symbol));
        return false;
    }
    // A side word that is neither a buy nor a sell is refused, never guessed.
    const std::optional<bool> isBuy = sideTextIsBuy(side);
    if (!isBuy)
        logFormat(LogLevel::Warn, "Options combo leg REFUSED: unknown side {} for {}", side.toStdString(),
                  symbol.toStdString());
    // A leg is an entry like any other: the lockout and both caps ask it.
    if (isBuy && refuseEntry(this, translate(QStringLiteral("Options combo leg")), symbol, *isBuy, qty))
        return false;
    const uint64_t restingId =
        isBuy ? ensureOptionsPaperEngine(this)->placeTicketOrder(symbol, *isBuy, qty, price, false, false, 0.0, 0.0,
                                                             tickSizeForSymbol(symbol))
              : 0;
    if (restingId == 0) {
        showStatus(*this, tr8(hideTradeModeLabels() ? kLegRejected : kPaperLegRejected).arg(symbol), kScaleMs);
        return false;
    }
    const QString key = symbol.toUpper();
    if (!optionsPaperSymbols.contains(key))
        optionsPaperSymbols.append(key);
    onChainMidsRefreshed();
    return true;
}

// -- one-stroke orders: market by command, Flatten All, the lockout's cancels --

bool MainShellWindow::placeMarketOrder(const QString& side, int qty, const QString& symbol, bool isExit)
{
    if (qty < 1 || symbol.isEmpty())
        return false;
    const std::optional<bool> sideIsBuy = sideTextIsBuy(side);
    if (!sideIsBuy) {
        logFormat(LogLevel::Warn, "Market order REFUSED: unknown side {} for {} {}", side.toStdString(), qty,
                  symbol.toStdString());
        return false;
    }
    const bool isBuy = *sideIsBuy;
    const QString sideWord = translate(side.toUpper());
    if (!isExit) {
        if (refuseEntry(this, translate(QStringLiteral("Market order")), symbol, isBuy, qty))
            return false;
        if (liveBrokerOnline()) {
            showStatus(*this, tr8(kMarketLiveRefused).arg(sideWord, QString::number(qty), symbol), kMarketRefusedMs);
            return false;
        }
    }
    SessionRecorder::instance().record(
        SessionEventType::order_submit, symbol,
        QStringLiteral("%1 %2 MKT").arg(isBuy ? QStringLiteral("BUY") : QStringLiteral("SELL"), QString::number(qty)),
        lastQuote(symbol));
    if (isOptionLegSymbol(symbol)) {
        PaperZorevavEngine* options = orderState->optionsPaperEngine;
        if (!options) {
            showStatus(*this, tr8(kOptionLegNoFeed).arg(symbol), kMarketRefusedMs);
            return false;
        }
        SoundEngine::instance().play(SoundEvent::order_submit);
        const int heldBefore = options->positionFor(symbol).qty;
        const uint64_t restingId = options->placeOrder(symbol, isBuy, qty, 0.0, true, 0, 0, tickSizeForSymbol(symbol), 0);
        if (!paperOrderTaken(restingId, heldBefore, options->positionFor(symbol).qty)) {
            logFormat(LogLevel::Warn, "Market option order REFUSED by the options book: {} {} {}", side.toStdString(),
                      qty, symbol.toStdString());
            showStatus(*this, tr8(kMarketOptionRefused).arg(sideWord, QString::number(qty), symbol), kMarketRefusedMs);
            return false;
        }
        showStatus(*this, tr8(kMarketOptionSubmitted).arg(sideWord, QString::number(qty), symbol),
                   kMarketSubmittedMs);
        return true;
    }
    SoundEngine::instance().play(SoundEvent::order_submit);
    if (!placePaperEntry(this, symbol, [&](PaperZorevavEngine& engine) {
            return engine.placeOrder(symbol, isBuy, qty, 0.0, true, 0, 0, tickSizeForSymbol(symbol), 0);
        }))
        return false;
    showStatus(*this, tr8(kMarketSubmitted).arg(sideWord, QString::number(qty), symbol), kMarketSubmittedMs);
    return true;
}

int MainShellWindow::flattenAll()
{
    const bool brokerLive = liveBrokerOnline();
    SessionRecorder::instance().record(SessionEventType::flatten, QString(), QStringLiteral("flatten all"),
                                       QuoteSnapshot{});
    const FlattenTally futures = flattenBook(paperEngine);
    const FlattenTally options = flattenBook(orderState->optionsPaperEngine);
    const int closes = futures.closes + options.closes;
    const int cancelOnly = futures.cancelOnly + options.cancelOnly;
    const QString suffix = brokerLive ? QStringLiteral(" ") + tr8(kLiveNotTouched) : QString();
    if (closes + cancelOnly == 0) {
        showStatus(*this, tr8(kFlattenClean).arg(suffix), brokerLive ? kFlattenLiveMs : kCleanMs);
        return 0;
    }
    SoundEngine::instance().play(SoundEvent::flatten);
    showStatus(*this, tr8(kFlattenAll).arg(flattenBodyText(closes, cancelOnly), suffix), brokerLive ? kFlattenLiveMs : kFlattenMs);
    logFormat(LogLevel::Info, "Flatten All — {} position close(s), {} cancel-only symbol(s) off the engine book (brokerLive={})",
              closes, cancelOnly, brokerLive);
    return closes + cancelOnly;
}

namespace {

// Every broker order the lockout looks at. The registry holds every broker order sent this
// run, panel or not; the panel may add rows of its own from the orders snapshot.
QList<ActionRow> brokerRowsForLockout(MainShellWindow& shell)
{
    QList<ActionRow> rows;
    QSet<QString> seen;
    for (const OrderRow& row : orderRegistry(&shell).rows()) {
        rows.append(ActionRow{row, true});
        seen.insert(row.orderId);
    }
    if (hasOrdersTable(shell)) {
        const OrdersModel* model = shell.tradeDockState->ordersWindow->model();
        // The panel's paper rows are the paper book's; the lockout handles that book itself.
        for (int i = 0; i < model->rowCount(); ++i) {
            const OrderRow& row = model->row(i);
            if (!seen.contains(row.orderId) && paperIdOfOrderRow(row.orderId) == 0)
                rows.append(ActionRow{row, false});
        }
    }
    return rows;
}

// A modify in flight leaves the order working; a cancel in flight is on its way already.
bool lockoutCancels(MainShellWindow& shell, const OrderRow& row)
{
    return OrdersModel::mayStillFill(row.status) && row.status != OrdersModel::PendingCancel
           && orderAddsToPosition(shell.netPositionQty(row.symbol), row.side == 0);
}

} // namespace

int MainShellWindow::cancelRiskIncreasingOrders()
{
    // Collected first: the cancels' own updates must not disturb the walk.
    QStringList collected;
    for (const ActionRow& found : brokerRowsForLockout(*this)) {
        if (lockoutCancels(*this, found.row))
            collected.append(found.row.orderId);
    }
    int sent = 0;
    for (const QString& id : std::as_const(collected)) {
        // Ended here, never at the broker: not counted among the cancels sent.
        if (!endUnsentTicket(this, id))
            sent += onOrderCancelRequested(id) ? 1 : 0;
    }
    return sent;
}

BrokerExitTrims trimReversingBrokerExits(MainShellWindow* win)
{
    QList<QPair<ActionRow, qint64>> cuts;
    for (const ActionRow& found : brokerRowsForLockout(*win)) {
        const OrderRow& row = found.row;
        // A request in flight carries terms of its own, and the broker answers it first.
        if (!OrdersModel::mayStillFill(row.status) || OrderRegistry::isPending(row.status))
            continue;
        const WorkingTerms terms = brokerOrderTerms(row);
        if (const std::optional<qint64> cut = lockoutExitCut(win->netPositionQty(row.symbol), terms.buy, terms.qty))
            cuts.append({found, *cut});
    }
    BrokerExitTrims trims;
    for (const auto& [found, size] : std::as_const(cuts)) {
        const QString& orderId = found.row.orderId;
        // The whole quantity in both forms: what filled stays filled.
        const double quantity = found.row.filled + double(size);
        if (win->orderState->ticketsAwaitingDisk.contains(orderId)) {
            // The broker never heard of it: no replace, its ticket goes out at the cut size.
            orderRegistry(win).applyExecution(orderId, quantity, -1.0, -1.0);
            ++trims.cutHere;
            logFormat(LogLevel::Warn,
                      "RISK LOCKOUT — broker exit {} not sent yet ({} {}) cut to {}: filled whole it would reverse "
                      "the position",
                      orderId.toStdString(), brokerOrderTerms(found.row).qty, found.row.symbol.toStdString(), size);
            continue;
        }
        if (!sendBrokerReplace(*win, found, quantity, found.row.limitPrice))
            continue;
        ++trims.replacesSent;
        logFormat(LogLevel::Warn,
                  "RISK LOCKOUT — broker exit {} ({} {} open) asked down to {}: filled whole it would reverse the "
                  "position",
                  orderId.toStdString(), brokerOrderTerms(found.row).qty, found.row.symbol.toStdString(), size);
    }
    return trims;
}

void resendRefusedLockoutCancel(MainShellWindow* win, const QString& orderId, const QString& reason)
{
    const OrderRow* row = orderRegistry(win).find(orderId);
    if (!win->riskLocked || !row || !lockoutCancels(*win, *row))
        return;
    const OrderRow held = *row;
    const int refusals = ++win->orderState->lockoutCancelRefusals[orderId];
    if (refusals < kLockoutCancelTries && win->onOrderCancelRequested(orderId)) {
        showStatus(*win,
                   tr8(kLockoutCancelResent)
                       .arg(orderId, reason, QString::number(refusals + 1), QString::number(kLockoutCancelTries)),
                   kRejectMs);
        return;
    }
    const WorkingTerms terms = brokerOrderTerms(held);
    const QString body = tr8(kLockoutCancelRefused)
                             .arg(orderId, terms.buy ? QStringLiteral("BUY") : QStringLiteral("SELL"),
                                  QString::number(terms.qty), held.symbol, reason);
    logFormat(LogLevel::Warn, "RISK LOCKOUT — {}", body.toStdString());
    ToastManager::instance().showToast(ToastManager::Warning, tr8(kLockoutCancelRefusedTitle), body);
    showStatus(*win, body, kLockoutFlagMs);
}

} // namespace veltrane
