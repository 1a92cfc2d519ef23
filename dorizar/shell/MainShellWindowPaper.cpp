// The paper books: made on first use, fed with live prints, drawn on the main chart.

#include "shell/MainShellWindow.h"
#include "shell/ShellOrderState.h"

#include "charts/ChartCanvasV3.h"
#include "journal/PaperBookReconcile.h"
#include "journal/TradeStore.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "panels/planning/TrailStopWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "services/SettingsBehind.h"
#include "services/StateFileWriter.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellTradeDockState.h"
#include "shell/SymbolClassification.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellChartHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "zorevav/OrdersModel.h"
#include "zorevav/OrdersWindow.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSettings>

#include <cstdlib>
#include <memory>
#include <utility>

namespace veltrane {

namespace {

constexpr int kHedgingMessageMs = 6000;
constexpr char kPaperStateToastTitle[] = "Paper book";
constexpr char kPaperBookNotSavedTitle[] = "Paper book not saved";
constexpr qint64 kPaperNotSavedRepeatMs = 10 * 60 * 1000;
constexpr char kPaperBookNotSavedBody[] = "%1: %2";
constexpr char kPaperJournalAccount[] = "PAPER";
constexpr char kHedgingOn[] = "Hedging ON — every entry stands alone with its own bracket (account-wide)";
constexpr char kHedgingOff[] =
    "Hedging OFF — fills net against the position; protective orders shrink and cancel with it (account-wide)";

OrderRow paperOrderRow(const PaperOrder& order)
{
    OrderRow row;
    row.orderId = paperOrderRowId(order.id);
    row.symbol = order.symbol;
    row.side = order.buy ? 0 : 1;
    row.status = OrdersModel::Working;
    const bool stop = order.kind == QLatin1String("STP");
    const bool market = order.kind == QLatin1String("MKT");
    row.orderType = market ? 0 : stop ? 2 : 1;
    row.quantity = order.qty;
    row.limitPrice = market || stop ? 0.0 : order.price;
    row.stopPrice = stop ? order.price : 0.0;
    row.placedMs = QDateTime::currentMSecsSinceEpoch();
    return row;
}

// The orders panel shows the paper book's working orders of the symbol beside the
// broker rows, keyed "PAPER-<id>".
void syncOrdersPanelPaperRows(MainShellWindow* win, const QString& symbol)
{
    OrdersModel* model = win->tradeDockState->ordersWindow ? win->tradeDockState->ordersWindow->model() : nullptr;
    if (!model || !win->paperEngine)
        return;
    const QString key = symbol.toUpper();
    const QList<PaperOrder> orders = win->paperEngine->ordersFor(key);
    QSet<QString> working;
    for (const PaperOrder& order : orders)
        working.insert(paperOrderRowId(order.id));
    // The book keeps no history: an order that left it, filled or cancelled, leaves the panel.
    QStringList gone;
    for (int i = 0; i < model->rowCount(); ++i) {
        const OrderRow& row = model->row(i);
        if (row.symbol == key && paperIdOfOrderRow(row.orderId) != 0 && !working.contains(row.orderId))
            gone.append(row.orderId);
    }
    for (const QString& id : std::as_const(gone))
        model->updateOrder(id, OrdersModel::Cancelled, -1.0, 0.0);
    for (const PaperOrder& order : orders) {
        const OrderRow row = paperOrderRow(order);
        if (model->rowForOrderId(row.orderId) < 0)
            model->appendOrder(row);
        else
            model->applyExecution(row.orderId, row.quantity, row.limitPrice, row.stopPrice);
    }
}

} // namespace

PaperZorevavEngine* MainShellWindow::ensurePaperEngine()
{
    if (paperEngine)
        return paperEngine;
    auto* engine = new PaperZorevavEngine(this);
    paperEngine = engine;
    engine->setHedgingAllowed(paperHedgingAllowed());
    engine->setFillGate(lockoutFillGate(this));
    if (tradeBus && streamClient)
        connect(
            tradeBus, &TradeBus::tradesReceived, engine,
            [this, engine](const QList<TradeTick>& batch) {
                // An armed trailing stop may move its stop on any print's mark, before the
                // next print meets it.
                const TrailStopWindow* trail = tradeDockState->trailStopWindow;
                if (!trail || !trail->isArmed()) {
                    engine->onLiveTrades(batch);
                    return;
                }
                for (const TradeTick& print : batch)
                    engine->onLiveTrade(print.symbol, print.price);
            },
            Qt::QueuedConnection);
    connect(engine, &PaperZorevavEngine::filled, this, &MainShellWindow::onPaperFilled);
    connect(engine, &PaperZorevavEngine::bracketArmed, this, [](const QString& symbol, double stopPx, double targetPx) {
        TradeStore::instance().setPlannedStopTarget(symbol, stopPx, targetPx, QStringLiteral("PAPER"), QString());
    });
    connect(engine, &PaperZorevavEngine::orderBookChanged, this,
            [this](const QString& symbol) { syncOrdersPanelPaperRows(this, symbol); });
    // Every chart draws the paper book of its own symbol (a chart on ES shows ESZ5).
    connect(engine, &PaperZorevavEngine::orderBookChanged, this,
            [this](const QString& symbol) { onPaperBookForCharts(this, symbol); });
    connect(engine, &PaperZorevavEngine::positionChanged, this,
            [this](const QString& symbol) { onPaperPositionForCharts(this, symbol); });
    connect(engine, &PaperZorevavEngine::positionChanged, this,
            [this](const QString& symbol) { markPaperPositionRow(this, symbol); });
    watchPaperStateRejections(this, engine);
    engine->restoreState(QStringLiteral("paper"));
    return engine;
}

void MainShellWindow::setPaperHedging()
{
    PaperZorevavEngine* engine = ensurePaperEngine();
    const bool allowed = !engine->hedgingAllowed();
    writeSettingBehind(QLatin1String(kPaperHedgingAllowedKey), allowed);
    engine->setHedgingAllowed(allowed);
    if (orderState->optionsPaperEngine)
        orderState->optionsPaperEngine->setHedgingAllowed(allowed);
    showStatus(*this, translate(QString::fromUtf8(allowed ? kHedgingOn : kHedgingOff)), kHedgingMessageMs);
}

void mirrorPaperOrdersPanel(MainShellWindow* win)
{
    if (!win->paperEngine)
        return;
    for (const QString& symbol : win->paperEngine->activeSymbols())
        syncOrdersPanelPaperRows(win, symbol);
}

void watchPaperStateRejections(MainShellWindow* win, PaperZorevavEngine* engine)
{
    QObject::connect(engine, &PaperZorevavEngine::stateRejected, win, [](const QString& reason) {
        ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromLatin1(kPaperStateToastTitle)),
                                           reason);
    });
    // The book in memory is intact; the user learns that a restart would not bring it back.
    // Every change tries again, so one failure that keeps happening is told once a while.
    auto lastTold = std::make_shared<std::pair<QString, QElapsedTimer>>();
    QObject::connect(engine, &PaperZorevavEngine::stateSaveFailed, win,
            [lastTold](const QString& path, const QString& reason) {
                const QString body = QString::fromLatin1(kPaperBookNotSavedBody)
                                         .arg(path, StateFileWriter::toldReason(path, reason).filled(translate));
                if (lastTold->first == body && lastTold->second.isValid()
                    && lastTold->second.elapsed() < kPaperNotSavedRepeatMs)
                    return;
                lastTold->first = body;
                lastTold->second.start();
                ToastManager::instance().showToast(ToastManager::Error,
                                                   translate(QString::fromLatin1(kPaperBookNotSavedTitle)), body);
            });
}

void seedPaperPositions(MainShellWindow* win)
{
    PositionsWindow* positions = win->tradeDockState->positionsWindow;
    PositionsModel* model = positions ? positions->model() : nullptr;
    if (!model)
        return;
    // The table hears fills only: a position the books hold without a fill of this run
    // enters it as the one fill that would have opened it.
    for (const PaperZorevavEngine* book : {win->paperEngine.data(), win->orderState->optionsPaperEngine.data()}) {
        if (!book)
            continue;
        for (const QString& symbol : book->activeSymbols()) {
            const PaperPosition position = book->positionFor(symbol);
            if (position.qty == 0 || model->rowForSymbol(symbol) >= 0)
                continue;
            const QString side = position.qty > 0 ? QStringLiteral("BUY") : QStringLiteral("SELL");
            model->applyFill(symbol, side, std::abs(position.qty), position.avg, pointValueFor(symbol));
        }
    }
}

void restoreSavedPaperBooks(MainShellWindow* win)
{
    // A book without a file stays unmade until first use; one with a file must rest its
    // orders against the prints from the start.
    if (QFile::exists(PaperZorevavEngine::paperStatePath(QStringLiteral("paper"))))
        win->ensurePaperEngine();
    if (QFile::exists(PaperZorevavEngine::paperStatePath(QStringLiteral("options"))))
        ensureOptionsPaperEngine(win);
    QList<JournaledPaperBook> books;
    bool startedEmpty = false;
    const QString account = QLatin1String(kPaperJournalAccount);
    for (PaperZorevavEngine* book : {win->paperEngine.data(), win->orderState->optionsPaperEngine.data()}) {
        if (!book)
            continue;
        startedEmpty = startedEmpty || !book->lastRejectReason().isEmpty();
        const QString source = book == win->paperEngine.data() ? QString() : QString::fromLatin1(kTheoFillSource);
        books.append({book, source, [account, source](const PaperFill& fill) {
                          return recordPaperFillInJournal(fill, account, source);
                      }});
    }
    TradeStore& journal = TradeStore::instance();
    if (books.isEmpty() || startedEmpty) {
        // No saved book, or one set aside as the user was told: the books start flat and
        // the journal's trips of the last run go.
        QHash<QString, int> held;
        for (const JournaledPaperBook& entry : std::as_const(books)) {
            for (const QString& symbol : entry.book->activeSymbols())
                held[symbol] += entry.book->positionFor(symbol).qty;
        }
        journal.dropRestoredTripsNotHeld(account, held, bookedByPaperBook);
    } else {
        reconcilePaperBooks(journal, books, account);
    }
    seedPaperPositions(win);
}

} // namespace veltrane
