// The order ticket's two receivers, the route query they share, the ClOrdID counter and
// the registry of the broker orders sent from here.

#include "shell/MainShellWindow.h"

#include "shell/OrderRegistry.h"
#include "shell/OrderRegistryStore.h"
#include "shell/OrderRoute.h"
#include "shell/ShellHelpers.h"

#include "audio/SoundEngine.h"
#include "brokers/RequestTextChecks.h"
#include "brokers/RithmicSession.h"
#include "engine/EngineError.h"
#include "engine/SubmitOrderResult.h"
#include "fix/FixSession.h"
#include "fix/StoredNumberFile.h"
#include "marketdata/Symbols.h"
#include "paper/PaperZorevavEngine.h"
#include "services/Logger.h"
#include "services/StateFileWriter.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "zorevav/OrderEntryWindow.h"
#include "zorevav/OrdersWindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStandardPaths>

#include <veltrane/orders.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>

namespace veltrane {

namespace {

// The Rithmic leg of the broker receiver; true when the engine queued the order.
bool submitTicketOnRithmic(MainShellWindow* win, const QString& symbol, quint8 side, int qty, double limitPrice, double stopPrice, quint8 type, quint8 timeInForce, const QString& clOrdId);

} // namespace

namespace {

constexpr int kSubmittedMs = 3000;
constexpr int kRefusedMs = 4000;
constexpr int kBracketRefusedMs = 8000;
constexpr int kCounterFailedMs = 8000;

// A ticket price on the instrument's tick; no price (0, or one the gates refuse) stays as it is.
double snapTicketPrice(double price, double tick)
{
    if (!(price > 0) || !std::isfinite(price) || !(tick > 0))
        return price;
    const double snapped = std::round(price / tick) * tick;
    return snapped > 0 ? snapped : price;
}

constexpr char kRithmicEntryReason[] =
    "A live account is attached. Order Entry does not route live entries yet — place them with your broker's own "
    "front end. Cancels, modifies and F2 flatten stay available.";
constexpr char kFixBracketReason[] =
    "The attached broker session sends a single order per submit — it cannot carry a take-profit or stop-loss leg. "
    "Place the protective order yourself once you are filled.";
constexpr char kOrderNotSentTitle[] = "ORDER NOT SENT";
constexpr char kBracketToastBody[] =
    "%1 carries a take-profit/stop-loss leg and the attached broker route cannot place one. Nothing was sent — clear "
    "the bracket fields and place the protective order at your broker.";
constexpr char kBracketStatus[] =
    "Order NOT sent — the attached broker route cannot carry a bracket; nothing was routed";
constexpr char kSubmitted[] = "Order submitted: %1";
constexpr char kBrokerOrderSubject[] = "Broker order";
constexpr char kSessionOfflineRefusal[] = "Broker session offline — order not sent";
constexpr char kEngineUnavailable[] = "Broker connection unavailable, retry shortly";
constexpr char kPaperTicketRefused[] = "Order NOT placed — the quantity or price is not valid";
constexpr char kBadSymbol[] = "Order NOT sent — the symbol %1 holds control characters; nothing was routed";
constexpr char kBadSide[] = "Order NOT sent — \"%1\" is not a buy or a sell; nothing was routed";
constexpr char kRegistryUnsaved[] =
    "Order NOT sent — I could not save the working broker orders to %1; nothing was routed";
constexpr char kCounterUnwritable[] =
    "Order NOT sent — I could not save the order-number counter (%1); nothing was routed";
constexpr char kCounterDamaged[] =
    "Order NOT sent — the order-number counter %1 cannot be read, and starting again from 1 could repeat an order id "
    "at your broker; nothing was routed";

constexpr char kCounterMissing[] =
    "Order NOT sent — the order-number counter %1 is missing although orders were numbered before, and starting "
    "again from 1 could repeat an order id at your broker. Put a number above every order id you have used in that "
    "file (or write 1 in it if your broker reset its order ids too); nothing was routed";

constexpr char kClOrdNumberFileName[] = "clordid_seq.dat";
// Numbers are stored ahead in blocks by a writer thread, the next block while half of the
// one before is still unused, so no order waits for the disk; a crash skips the rest of a
// block and never reuses a number.
constexpr qint64 kClOrdNumberBlock = 32;

// The engine's side codes: 0 buy, 1 sell, 2 sell short. Unknown texts are refused, never a buy.
std::optional<uint8_t> sideCode(const QString& side)
{
    const QString text = side.trimmed().toUpper();
    static const QStringList shorts{QStringLiteral("SHORT"), QStringLiteral("SHORTSELL"), QStringLiteral("SHORT_SELL"),
                                    QStringLiteral("SS"), QStringLiteral("SELL SHORT"), QStringLiteral("SELL_SHORT")};
    static const QStringList sells{QStringLiteral("SELL"), QStringLiteral("S"), QStringLiteral("SLD")};
    static const QStringList buys{QStringLiteral("BUY"), QStringLiteral("B"), QStringLiteral("BOT"),
                                  QStringLiteral("BUY TO COVER"), QStringLiteral("COVER")};
    if (shorts.contains(text))
        return uint8_t(2);
    if (sells.contains(text))
        return uint8_t(1);
    if (buys.contains(text))
        return uint8_t(0);
    return std::nullopt;
}

uint8_t orderTypeCode(const QString& type)
{
    if (type == QLatin1String("MARKET"))
        return 0;
    if (type == QLatin1String("STOP"))
        return 2;
    if (type == QLatin1String("STOP_LIMIT"))
        return 3;
    return 1;
}

uint8_t timeInForceCode(const QString& tif)
{
    if (tif == QLatin1String("GTC"))
        return 1;
    if (tif == QLatin1String("IOC"))
        return 2;
    if (tif == QLatin1String("FOK"))
        return 3;
    return 0;
}


void refuseOnStatusLine(MainShellWindow& shell, const QString& text, int ms)
{
    SoundEngine::instance().play(SoundEvent::order_reject);
    showStatus(shell, text, ms);
}

// The counter's stored value: the first number no run has used. A number past what an
// order id can carry counts as damage. Read once a run, before the counter's first write.
StoredNumber readStoredClOrdNumber(const QString& path)
{
    sweepStoredNumberLeftovers(path);
    StoredNumber stored = readStoredNumber(path);
    if (stored.status == StoredNumberStatus::Read
        && stored.value > static_cast<uint64_t>(std::numeric_limits<qint64>::max()))
        stored.status = StoredNumberStatus::Damaged;
    return stored;
}

void refuseForCounter(MainShellWindow& shell, const QString& text)
{
    SoundEngine::instance().play(SoundEvent::order_reject);
    ToastManager::instance().showToast(ToastManager::Warning, translate(utf8(kOrderNotSentTitle)), text);
    showStatus(shell, text, kCounterFailedMs);
}

bool rithmicOrderPlantUp(const RithmicSession* session)
{
    return session && session->handle() && session->orderPlantReady();
}

bool rithmicIdentityComplete(const RithmicSession* session)
{
    return session && session->config().hasRoutingIdentity();
}

// Eurex contracts carry their own exchange; everything else the configured default.
QString rithmicExchangeForSymbol(const QString& symbol, const QString& fallbackExchange)
{
    const QString text = symbol.trimmed().toUpper();
    for (const char* root : {"FDAX", "FESX", "FGBL", "FDXM", "FDXS"}) {
        if (text.startsWith(QLatin1String(root)))
            return QStringLiteral("EUREX");
    }
    return fallbackExchange;
}

QJsonObject rithmicSubmitRecord(const RithmicSessionConfig& config, const QString& symbol, uint8_t side, int qty,
                                double limitPrice, double stopPrice, uint8_t type, uint8_t timeInForce,
                                const QString& userTag)
{
    static const char* const kTypes[] = {"Market", "Limit", "StopMarket", "StopLimit"};
    static const char* const kTifs[] = {"Day", "GTC", "IOC", "FOK"};
    QJsonObject record{
        {QStringLiteral("symbol"), symbol.toUpper()},
        {QStringLiteral("exchange"), rithmicExchangeForSymbol(symbol, config.default_exchange)},
        {QStringLiteral("account_id"), config.account_id},
        {QStringLiteral("fcm_id"), config.fcm_id},
        {QStringLiteral("ib_id"), config.ib_id},
        {QStringLiteral("side"), side == 0 ? QStringLiteral("Buy") : QStringLiteral("Sell")},
        {QStringLiteral("quantity"), qty},
        {QStringLiteral("order_type"), QString::fromLatin1(kTypes[type & 3])},
        {QStringLiteral("time_in_force"), QString::fromLatin1(kTifs[timeInForce & 3])},
        {QStringLiteral("user_tag"), userTag},
    };
    if (limitPrice > 0)
        record.insert(QStringLiteral("price"), limitPrice);
    if (stopPrice > 0)
        record.insert(QStringLiteral("trigger_price"), stopPrice);
    if (!config.trade_route.isEmpty())
        record.insert(QStringLiteral("trade_route"), config.trade_route);
    return record;
}

// A broker order whose registry row is on its way to the disk; its frame waits for it.
struct BrokerTicket {
    QString clOrdId;
    QByteArray frame;
    QString symbol;
    uint8_t side = 0;
    int qty = 0;
    double limitPrice = 0;
    double stopPrice = 0;
    uint8_t type = 0;
    uint8_t timeInForce = 0;
    qint64 number = 0;  // the ClOrdID counter's number it took
};

// The ticket's new-order frame for `qty`; empty when the engine refused it.
QByteArray encodeTicketFrame(MainShellWindow* win, const BrokerTicket& ticket, int qty)
{
    const QByteArray now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HH:mm:ss.zzz")).toUtf8();
    const QByteArray sender = win->fixSession ? win->fixSession->config().senderCompId : QByteArray("VELTRANE");
    const QByteArray target = win->fixSession ? win->fixSession->config().targetCompId : QByteArray("BROKER");
    try {
        const SubmitOrderResult encoded =
            SubmitOrderResult::call(ticket.symbol.toUtf8(), ticket.side, double(qty), ticket.limitPrice,
                                    ticket.stopPrice, ticket.type, ticket.timeInForce, uint64_t(ticket.number), sender,
                                    target, now, now);
        const SubmitResultRecord& result = *encoded.result();
        if (result.status != 0)
            return {};
        return QByteArray(reinterpret_cast<const char*>(result.message), qsizetype(result.message_len));
    } catch (const EngineError&) {
        return {};
    }
}

// Sends the ticket once its row landed (or this run keeps no file); a row that did not
// reach the disk, or that something ended meanwhile, sends nothing.
void sendStoredTicket(MainShellWindow* win, const BrokerTicket& ticket, OrderRegistryStore::Landing landing)
{
    OrderRegistry& registry = orderRegistry(win);
    // Not awaited any more: a cancel or the lockout ended it here meanwhile, and said so.
    if (!win->orderState->ticketsAwaitingDisk.remove(ticket.clOrdId))
        return;
    const OrderRow* row = registry.find(ticket.clOrdId);
    if (!row || row->status != OrdersModel::PendingNew) {
        logFormat(LogLevel::Warn, "Broker order {} ended before it was sent — nothing was routed",
                  ticket.clOrdId.toStdString());
        registry.updateOrder(ticket.clOrdId, OrdersModel::Cancelled, -1.0, 0.0);
        return;
    }
    if (landing == OrderRegistryStore::Landing::Failed) {
        const QString path = registry.findChild<OrderRegistryStore*>()->path();
        logFormat(LogLevel::Error, "Broker order {} NOT sent: its row did not reach {}", ticket.clOrdId.toStdString(),
                  path.toStdString());
        registry.updateOrder(ticket.clOrdId, OrdersModel::Rejected, -1.0, 0.0);
        refuseOnStatusLine(*win, translate(utf8(kRegistryUnsaved)).arg(QDir::toNativeSeparators(path)), kRefusedMs);
        return;
    }
    // An exit the lockout cut on its way is cut on its row: the frame goes out at the row's size.
    const int qty = int(std::llround(row->quantity));
    // The lockout may have engaged while the row was on its way: the ticket's gate holds at the
    // send too, and lets the exit it cut go out.
    if (refuseUnlessLockoutExit(win, translate(utf8(kBrokerOrderSubject)), ticket.symbol, ticket.side == 0, qty)) {
        registry.updateOrder(ticket.clOrdId, OrdersModel::Rejected, -1.0, 0.0);
        return;
    }
    const QByteArray frame = qty == ticket.qty ? ticket.frame : encodeTicketFrame(win, ticket, qty);
    if (frame.isEmpty()) {
        registry.updateOrder(ticket.clOrdId, OrdersModel::Rejected, -1.0, 0.0);
        showStatus(*win, translate(utf8(kEngineUnavailable)), kRefusedMs);
        return;
    }
    const bool viaRithmic = rithmicOrderPlantUp(win->rithmicSession) && rithmicIdentityComplete(win->rithmicSession);
    const bool sent = viaRithmic ? submitTicketOnRithmic(win, ticket.symbol, ticket.side, qty, ticket.limitPrice,
                                                         ticket.stopPrice, ticket.type, ticket.timeInForce,
                                                         ticket.clOrdId)
                                 : win->fixSession && win->fixSession->sendOrderFrame(frame, ticket.clOrdId.toUtf8());
    if (!sent) {
        registry.updateOrder(ticket.clOrdId, OrdersModel::Rejected, -1.0, 0.0);
        showStatus(*win, translate(utf8(kSessionOfflineRefusal)), kRefusedMs);
        return;
    }
    // The ticket logs the frame as it went out: the stored counter's ClOrdID, the session's
    // comp ids and MsgSeqNum.
    if (!viaRithmic && win->tradeDockState->orderEntryWindow)
        win->tradeDockState->orderEntryWindow->noteOrderSent(win->fixSession->lastOrderFrame());
    showStatus(*win, translate(utf8(kSubmitted)).arg(ticket.clOrdId), kSubmittedMs);
}

} // namespace

OrderRoute describeOrderRoute(bool rithmicOrderPlantUp, bool rithmicIdentityComplete, bool fixOnline)
{
    OrderRoute route;
    if (rithmicOrderPlantUp && rithmicIdentityComplete) {
        route.live = true;
        route.canBracket = true;
        route.routesEntries = false;
        route.name = QStringLiteral("Rithmic");
        route.entryReason = utf8(kRithmicEntryReason);
        return route;
    }
    if (fixOnline) {
        route.live = true;
        route.canBracket = false;
        route.routesEntries = true;
        route.name = QStringLiteral("FIX");
        route.bracketReason = utf8(kFixBracketReason);
    }
    return route;
}

MainShellWindow::OrderRoute MainShellWindow::currentOrderRoute() const
{
    // The FIX side reads the state the session last reported, which every handler here follows.
    return describeOrderRoute(rithmicOrderPlantUp(rithmicSession), rithmicIdentityComplete(rithmicSession),
                              fixSession && fixOnline);
}

void MainShellWindow::syncOrderEntryRoute()
{
    if (!tradeDockState->orderEntryWindow)
        return;
    const OrderRoute route = currentOrderRoute();
    const bool liveLocked = route.live && !route.routesEntries;
    // setLiveAccount restyles the place button and the hint only when something changed.
    tradeDockState->orderEntryWindow->setLiveAccount(liveLocked, route.entryReason);
    tradeDockState->orderEntryWindow->setRoute(route.canBracket, route.bracketReason);
}

bool MainShellWindow::liveBrokerOnline() const
{
    return currentOrderRoute().live;
}

OrderRegistry& orderRegistry(MainShellWindow* win)
{
    if (!win->orderState->orderRegistryObject)
        win->orderState->orderRegistryObject = makeRestoredOrderRegistry(win);
    return *win->orderState->orderRegistryObject;
}

void mirrorOrdersPanel(MainShellWindow* win, OrdersWindow* window)
{
    if (!window || !window->model())
        return;
    connectRegistryMirror(orderRegistry(win), *window->model());
    // The paper book's working orders show beside the broker rows, and come back after the
    // panel reloads its rows from the orders snapshot.
    mirrorPaperOrdersPanel(win);
    QObject::connect(window->model(), &QAbstractItemModel::modelReset, win, [win] { mirrorPaperOrdersPanel(win); });
}

namespace {

const QString& clOrdNumberPath(MainShellWindow* win)
{
    if (win->orderState->clOrdNumberFile.isEmpty())
        win->orderState->clOrdNumberFile = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/')
                          + utf8(kClOrdNumberFileName);
    return win->orderState->clOrdNumberFile;
}

// Sends, in the order they took their numbers, the waiting orders the file now covers.
void sendCoveredClOrdWaiters(MainShellWindow* win)
{
    std::deque<ShellOrderState::ClOrdNumberWaiter>& waiters = win->orderState->clOrdNumberWaiters;
    // Taken off before it runs: a send may number another order (a cancel the lockout
    // starts), which queues behind the rest.
    while (!waiters.empty() && waiters.front().number < win->orderState->clOrdNumberStoredUpTo) {
        ShellOrderState::ClOrdNumberWaiter waiter = std::move(waiters.front());
        waiters.pop_front();
        waiter.send(waiter.number);
    }
}

// Refuses every waiting order, each logged; `why` ends the log line.
void refuseClOrdWaiters(MainShellWindow* win, const std::string& why)
{
    std::deque<ShellOrderState::ClOrdNumberWaiter> waiters;
    waiters.swap(win->orderState->clOrdNumberWaiters);
    for (ShellOrderState::ClOrdNumberWaiter& waiter : waiters) {
        if (waiter.number > 0)
            logFormat(LogLevel::Error, "Order numbered {} NOT sent: {} — nothing was routed", waiter.number, why);
        else
            logFormat(LogLevel::Error, "Order NOT sent: {} — nothing was routed", why);
        if (waiter.refused)
            waiter.refused();
    }
}

StateFileWriter& clOrdNumberWriterOf(MainShellWindow* win)
{
    std::shared_ptr<StateFileWriter>& writer = win->orderState->clOrdNumberWriter;
    if (writer)
        return *writer;
    const QPointer<MainShellWindow> self(win);
    writer = std::make_shared<StateFileWriter>(win, "clordid", [self](const StateFileWriter::Outcome& outcome) {
        if (!self)
            return;
        ShellOrderState& state = *self->orderState;
        QMap<uint64_t, qint64>& inWrite = state.clOrdBlocksInWrite;
        const qint64 upTo = inWrite.value(outcome.serial);
        // Blocks replaced by this one before their turn have no outcome of their own.
        inWrite.erase(inWrite.begin(), inWrite.upperBound(outcome.serial));
        if (!outcome.landed()) {
            logFormat(state.clOrdNumberWaiters.empty() ? LogLevel::Warn : LogLevel::Error,
                      "ClOrdID counter: the block ahead did not reach {}: {}", outcome.path.toStdString(),
                      outcome.reason.toStdString());
            // A later block on its way covers every waiting order too.
            if (!inWrite.isEmpty())
                return;
            state.clOrdNumberAskedUpTo = state.clOrdNumberStoredUpTo;
            if (state.clOrdNumberWaiters.empty())
                return;
            refuseForCounter(*self,
                             translate(utf8(kCounterUnwritable)).arg(QDir::toNativeSeparators(outcome.path)));
            refuseClOrdWaiters(self, "the order-number counter could not be saved");
            return;
        }
        state.clOrdNumberStoredUpTo = std::max(state.clOrdNumberStoredUpTo, upTo);
        sendCoveredClOrdWaiters(self);
    });
    writer->setSpacingMs(0);
    writer->setCommit([commit = win->orderState->clOrdNumberCommit](const QString& path, const QByteArray& document,
                                                                       StateFileWriter::Stage*) {
        QString error;
        if (commit)
            error = commit(path, document.toULongLong());
        else if (!writeStoredNumber(path, document.toULongLong(), &error) && error.isEmpty())
            error = QStringLiteral("unknown error");
        return error;
    });
    return *writer;
}

// Hands the next block to the writer while half of the stored one is left.
void askForNextClOrdBlock(MainShellWindow* win)
{
    ShellOrderState& state = *win->orderState;
    if (state.clOrdNumberAskedUpTo - win->nextClOrdNumber >= kClOrdNumberBlock)
        return;
    state.clOrdNumberAskedUpTo = win->nextClOrdNumber + 2 * kClOrdNumberBlock;
    const uint64_t serial =
        clOrdNumberWriterOf(win).write(clOrdNumberPath(win), QByteArray::number(state.clOrdNumberAskedUpTo));
    state.clOrdBlocksInWrite.insert(serial, state.clOrdNumberAskedUpTo);
}

// What the counter's file held, once the reader is through; nothing before that.
void applyClOrdCounterRead(MainShellWindow* win)
{
    ShellOrderState& state = *win->orderState;
    if (!state.clOrdNumberLoading || !state.clOrdNumberRead || !*state.clOrdNumberRead)
        return;
    const StoredNumber stored = **state.clOrdNumberRead;
    state.clOrdNumberRead.reset();
    state.clOrdNumberLoading = false;
    const QString& path = clOrdNumberPath(win);
    if (stored.status == StoredNumberStatus::Damaged || stored.status == StoredNumberStatus::Missing) {
        // Told once an order asks: the logon's early read stays quiet, and the next order reads again.
        if (state.clOrdNumberWaiters.empty())
            return;
        const bool damaged = stored.status == StoredNumberStatus::Damaged;
        if (damaged)
            logFormat(LogLevel::Error, "ClOrdID counter {} is unreadable or damaged — refusing to number orders",
                      path.toStdString());
        else
            logFormat(LogLevel::Error, "ClOrdID counter {} is missing although orders were numbered before — "
                                       "refusing to number orders",
                      path.toStdString());
        refuseForCounter(*win, translate(utf8(damaged ? kCounterDamaged : kCounterMissing))
                                   .arg(QDir::toNativeSeparators(path)));
        refuseClOrdWaiters(win, "the order-number counter cannot be read");
        return;
    }
    if (stored.status == StoredNumberStatus::Read)
        win->nextClOrdNumber = std::max(win->nextClOrdNumber, static_cast<qint64>(stored.value));
    state.clOrdNumberStoredUpTo = 0;
    state.clOrdNumberAskedUpTo = 0;
    state.clOrdNumberLoaded = true;
    for (ShellOrderState::ClOrdNumberWaiter& waiter : state.clOrdNumberWaiters)
        waiter.number = win->nextClOrdNumber++;
    askForNextClOrdBlock(win);
}

// Reads the counter off the GUI thread unless it was read or is being read.
void readClOrdCounterBehind(MainShellWindow* win)
{
    ShellOrderState& state = *win->orderState;
    if (state.clOrdNumberLoaded || state.clOrdNumberLoading)
        return;
    state.clOrdNumberLoading = true;
    if (!state.clOrdNumberReader) {
        state.clOrdNumberReader = std::make_shared<QThreadPool>();
        state.clOrdNumberReader->setMaxThreadCount(1);
    }
    auto read = std::make_shared<std::optional<StoredNumber>>();
    state.clOrdNumberRead = read;
    const QString path = clOrdNumberPath(win);
    const QPointer<MainShellWindow> self(win);
    state.clOrdNumberReader->start([read, path, self] {
        *read = readStoredClOrdNumber(path);
        // Posted to the application object, which outlives the window; the guard is read there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    applyClOrdCounterRead(self);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

void flushClOrdNumbers(MainShellWindow* win)
{
    ShellOrderState& state = *win->orderState;
    if (state.clOrdNumberReader) {
        state.clOrdNumberReader->waitForDone();
        applyClOrdCounterRead(win);
    }
    if (state.clOrdNumberWriter)
        state.clOrdNumberWriter->flush();
}

void reserveClOrdNumbers(MainShellWindow* win)
{
    if (win->orderState->clOrdNumberLoaded)
        askForNextClOrdBlock(win);
    else
        readClOrdCounterBehind(win);
}

ClOrdNumberTake takeClOrdNumber(MainShellWindow* win, std::function<void(qint64)> send,
                                std::function<void()> refused)
{
    ShellOrderState& state = *win->orderState;
    if (!state.clOrdNumberLoaded) {
        // Numbered, in turn, once the counter's file is read.
        readClOrdCounterBehind(win);
        state.clOrdNumberWaiters.push_back({0, std::move(send), std::move(refused)});
        return ClOrdNumberTake::Waiting;
    }
    const qint64 taken = win->nextClOrdNumber++;
    // The block asked here covers this number and half a block past it.
    askForNextClOrdBlock(win);
    if (taken < state.clOrdNumberStoredUpTo && state.clOrdNumberWaiters.empty()) {
        send(taken);
        return ClOrdNumberTake::Now;
    }
    state.clOrdNumberWaiters.push_back({taken, std::move(send), std::move(refused)});
    return ClOrdNumberTake::Waiting;
}

void refuseClOrdNumberWaiters(MainShellWindow* win)
{
    refuseClOrdWaiters(win, "the terminal closed before its order number was stored");
}

bool MainShellWindow::routeTicketToPaper(const QString& symbol, const QString& side, int qty, double limitPrice,
                                         double stopPrice, const QString& orderType, double tpPrice, double slPrice)
{
    const std::optional<uint8_t> code = sideCode(side);
    if (!code) {
        logFormat(LogLevel::Warn, "Order ticket REFUSED (unknown side {}): {} {}", side.toStdString(), qty,
                  symbol.toStdString());
        if (!liveBrokerOnline())
            refuseOnStatusLine(*this, translate(utf8(kBadSide)).arg(side), kRefusedMs);
        return !liveBrokerOnline();
    }
    // A ticket never reaches the paper book while a live route is attached; the broker
    // receiver gates it then, so a refusal is told once.
    if (liveBrokerOnline())
        return false;
    const bool isBuy = *code == 0;
    if (refuseEntry(this, translate(QStringLiteral("Order ticket")), symbol, isBuy, qty))
        return true;
    // The paper book rests and fills on the contract's own tick grid (NQ trades in quarters too);
    // every price the ticket carries sits on it.
    const double tickSize = paperTickSize(symbol);
    limitPrice = snapTicketPrice(limitPrice, tickSize);
    stopPrice = snapTicketPrice(stopPrice, tickSize);
    tpPrice = snapTicketPrice(tpPrice, tickSize);
    slPrice = snapTicketPrice(slPrice, tickSize);
    const double price = limitPrice > 0 ? limitPrice : stopPrice;
    SoundEngine::instance().play(SoundEvent::order_submit);
    const bool market = orderType.compare(QStringLiteral("MARKET"), Qt::CaseInsensitive) == 0 || !(price > 0);
    const bool stopEntry = !market && !(limitPrice > 0) && stopPrice > 0;
    // A refused ticket never turns into another order; the trader is told why.
    placePaperEntry(this, symbol, [&](PaperZorevavEngine& engine) {
        return engine.placeTicketOrder(symbol, isBuy, qty, market ? 0.0 : price, market, stopEntry, tpPrice, slPrice,
                                       tickSize);
    });
    return true;
}

bool placePaperEntry(MainShellWindow* win, const QString& symbol,
                     const std::function<uint64_t(PaperZorevavEngine&)>& place)
{
    PaperZorevavEngine* engine = win->ensurePaperEngine();
    const int heldBefore = engine->positionFor(symbol).qty;
    const uint64_t restingId = place(*engine);
    if (paperOrderTaken(restingId, heldBefore, engine->positionFor(symbol).qty))
        return true;
    logFormat(LogLevel::Warn, "Paper order REFUSED by the book: {}", symbol.toStdString());
    showStatus(*win, translate(utf8(kPaperTicketRefused)), kBracketRefusedMs);
    return false;
}

namespace {

// The ticket's frame with its stored number; its row reaches the disk before it goes out.
void routeNumberedTicket(MainShellWindow* win, const QString& symbol, uint8_t side, int qty, double limitPrice,
                         double stopPrice, uint8_t type, uint8_t timeInForce, qint64 n)
{
    const QByteArray now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HH:mm:ss.zzz")).toUtf8();
    const QByteArray sender = win->fixSession ? win->fixSession->config().senderCompId : QByteArray("VELTRANE");
    const QByteArray target = win->fixSession ? win->fixSession->config().targetCompId : QByteArray("BROKER");

    std::optional<SubmitOrderResult> encoded;
    try {
        encoded.emplace(SubmitOrderResult::call(symbol.toUtf8(), side, double(qty), limitPrice, stopPrice, type,
                                                timeInForce, uint64_t(n), sender, target, now, now));
    } catch (const EngineError&) {
        showStatus(*win, translate(utf8(kEngineUnavailable)), kRefusedMs);
        return;
    }
    const SubmitResultRecord& result = *encoded->result();
    switch (result.status) {
    case 0:
        break;
    case 1:
        refuseOnStatusLine(*win, translate(QStringLiteral("Order rejected: duplicate request")), kRefusedMs);
        return;
    case 2:
        refuseOnStatusLine(*win, translate(QStringLiteral("Order rejected: invalid quantity or price")), kRefusedMs);
        return;
    case 3:
        refuseOnStatusLine(*win, translate(QStringLiteral("Order rejected by broker")), kRefusedMs);
        return;
    case 4:
        showStatus(*win, translate(utf8(kEngineUnavailable)), kRefusedMs);
        return;
    default:
        return;
    }
    BrokerTicket ticket;
    ticket.clOrdId = result.cl_ord_id ? QString::fromUtf8(result.cl_ord_id, qsizetype(result.cl_ord_id_len)) : QString();
    ticket.frame = QByteArray(reinterpret_cast<const char*>(result.message), qsizetype(result.message_len));
    ticket.symbol = symbol;
    ticket.side = side;
    ticket.qty = qty;
    ticket.limitPrice = limitPrice;
    ticket.stopPrice = stopPrice;
    ticket.type = type;
    ticket.timeInForce = timeInForce;
    ticket.number = n;
    OrderRow row;
    row.orderId = ticket.clOrdId;
    row.symbol = symbol.toUpper();
    row.side = side;
    row.status = OrdersModel::PendingNew;
    row.orderType = type;
    row.timeInForce = timeInForce;
    row.quantity = double(qty);
    row.limitPrice = limitPrice;
    row.stopPrice = stopPrice;
    row.placedMs = QDateTime::currentMSecsSinceEpoch();
    // The row reaches the disk before the frame goes out: a kill in between leaves a row the
    // broker's list ends after the restart, never a working order the terminal forgot.
    OrderRegistry& registry = orderRegistry(win);
    registry.append(row);
    auto* store = registry.findChild<OrderRegistryStore*>();
    win->orderState->ticketsAwaitingDisk.insert(ticket.clOrdId);
    if (!store) {
        sendStoredTicket(win, ticket, OrderRegistryStore::Landing::NotKept);
        return;
    }
    store->whenStored([win, ticket](OrderRegistryStore::Landing landing) { sendStoredTicket(win, ticket, landing); });
}

} // namespace

bool MainShellWindow::routeTicketToBroker(const QString& symbol, const QString& side, int qty, double limitPrice,
                                          double stopPrice, const QString& orderType, const QString& tif,
                                          double tpPrice, double slPrice)
{
    const OrderRoute route = currentOrderRoute();
    if (route.live && (tpPrice > 0 || slPrice > 0)) {
        SoundEngine::instance().play(SoundEvent::order_reject);
        ToastManager::instance().showToast(ToastManager::Warning, translate(utf8(kOrderNotSentTitle)),
                                           translate(utf8(kBracketToastBody)).arg(symbol));
        showStatus(*this, translate(utf8(kBracketStatus)), kBracketRefusedMs);
        logFormat(LogLevel::Warn, "Order ticket REFUSED (bracket unsupported by route {}): {} {} {} tp={} sl={}",
                  route.name.toStdString(), side.toStdString(), qty, symbol.toStdString(), tpPrice, slPrice);
        return true;
    }
    // The paper receiver gated and took this ticket: it never reaches the encoder nor the
    // broker's alarms, nor a second refusal.
    if (!route.live)
        return false;
    const std::optional<uint8_t> sideValue = sideCode(side);
    const QString subject = translate(utf8(kBrokerOrderSubject));
    if (sideValue ? refuseEntry(this, subject, symbol, *sideValue == 0, qty) : refuseIfRiskLocked(subject))
        return true;
    if (!sideValue) {
        refuseOnStatusLine(*this, translate(utf8(kBadSide)).arg(side), kRefusedMs);
        return true;
    }
    // A control byte in a FIX field could smuggle in tags of its own; the engine refuses it too.
    if (holdsControlCharacters(symbol)) {
        logFormat(LogLevel::Warn, "Order ticket REFUSED (control bytes in the symbol): {} {}", side.toStdString(),
                  qty);
        refuseOnStatusLine(*this, translate(utf8(kBadSymbol)).arg(symbol.simplified()), kRefusedMs);
        return true;
    }
    const double tickSize = tickSizeForSymbol(symbol);
    limitPrice = snapTicketPrice(limitPrice, tickSize);
    stopPrice = snapTicketPrice(stopPrice, tickSize);
    const uint8_t type = orderTypeCode(orderType);
    const uint8_t timeInForce = timeInForceCode(tif);
    // Encoded and routed once the counter's file covers its number; a counter that cannot be
    // read or stored has told the trader, and nothing goes out.
    takeClOrdNumber(this, [this, symbol, side = *sideValue, qty, limitPrice, stopPrice, type, timeInForce](qint64 n) {
        routeNumberedTicket(this, symbol, side, qty, limitPrice, stopPrice, type, timeInForce, n);
    });
    return true;
}

} // namespace veltrane

namespace veltrane {

namespace {

bool submitTicketOnRithmic(MainShellWindow* win, const QString& symbol, quint8 side, int qty, double limitPrice,
                                            double stopPrice, quint8 type, quint8 timeInForce,
                                            const QString& clOrdId)
{
    RithmicSession* session = win->rithmicSession;
    const QString userTag = QStringLiteral("veltrane-%1").arg(win->nextRithmicTagNumber++);
    const QJsonObject record = rithmicSubmitRecord(session->config(), symbol, side, qty, limitPrice, stopPrice, type,
                                                   timeInForce, userTag);
    win->rithmicTagToClOrdId.insert(userTag, clOrdId);
    if (!session->handle()) {
        session->setLastError(QString::fromUtf8(RithmicSession::kOfflineText));
        win->rithmicTagToClOrdId.remove(userTag);
        return false;
    }
    const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
    if (json.isEmpty()) {
        win->rithmicTagToClOrdId.remove(userTag);
        return false;
    }
    if (veltrane_rithmic_submit_order(session->handle(), json.constData()) != 0) {
        session->reportFfiError("veltrane_rithmic_submit_order");
        win->rithmicTagToClOrdId.remove(userTag);
        return false;
    }
    return true;
}

} // namespace

} // namespace veltrane
