// Live and paper position bookkeeping: the live fill book, the net quantity the risk caps
// use, the open P&L of the daily-loss check and the ladders' session figures.

#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "dom/DomV2Window.h"
#include "journal/TradeStats.h"
#include "journal/TradeStore.h"
#include "marketdata/Symbols.h"
#include "paper/PaperZorevavEngine.h"
#include "services/Logger.h"
#include "services/WriteLeftovers.h"
#include "shell/LiveFillBookSaver.h"
#include "shell/PaperInstrument.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/Translate.h"
#include "voice/SquawkEngine.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include <QPointer>

#include <cmath>
#include <memory>
#include <utility>

namespace veltrane {

namespace {

constexpr char kLiveBookUnsaved[] =
    "I could not save the live positions to %1 (%2). If the terminal restarts now, it will not remember them "
    "— check the broker's own position screen.";
constexpr char kLiveBookUnreadable[] =
    "I could not read the saved live positions in %1 (%2). I start without them — check the broker's own "
    "position screen before trading.";

// Null when there is no positions window, also after it was destroyed, since the QPointer clears
// itself.
PositionsModel* positionsModelOf(const QPointer<PositionsWindow>& window)
{
    return window ? window->model() : nullptr;
}

// One NaN or infinity would spoil a whole sum, so such a term counts as nothing.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

QString resolvedLiveFillBookPath(const QString& configured)
{
    return configured.isEmpty() ? defaultLiveFillBookPath() : configured;
}

} // namespace

// Loads the book together with its fill keys, then brings the positions table in line with it.
// After a read error it logs, tells the user and stops before the table is touched.
void restoreLiveFillBook(MainShellWindow* win)
{
    const QString path = resolvedLiveFillBookPath(win->orderState->liveFillBookPath);
    QString error;
    sweepWriteLeftoversOnce(path);
    win->liveFillBook = readLiveFillBook(path, &error, &win->orderState->liveFillKeys);
    if (!error.isEmpty()) {
        logFormat(LogLevel::Error, "live fill book: cannot read {}: {}", path.toStdString(), error.toStdString());
        showStatus(*win, translate(QString::fromUtf8(kLiveBookUnreadable)).arg(path, error), 8000);
        return;
    }
    if (!win->liveFillBook.isEmpty())
        logFormat(LogLevel::Info, "live fill book: {} live position(s) restored from {}", win->liveFillBook.size(),
                  path.toStdString());
    // reconcileLivePosition only reads the book. If it ever inserted or removed entries, this
    // iterator would no longer be valid.
    for (auto it = win->liveFillBook.cbegin(); it != win->liveFillBook.cend(); ++it)
        win->reconcileLivePosition(it.key());
}

namespace {

void tellLiveBookUnsaved(MainShellWindow* win, const QString& path, const QString& error)
{
    logFormat(LogLevel::Error, "live fill book: cannot write {}: {}", path.toStdString(), error.toStdString());
    showStatus(*win, translate(QString::fromUtf8(kLiveBookUnsaved)).arg(path, error), 8000);
}

// Made by the first queued save. flushLiveFillBook tests the pointer itself instead of calling
// this, so a flush never creates a saver.
LiveFillBookSaver& liveFillBookSaverOf(MainShellWindow* win)
{
    std::shared_ptr<LiveFillBookSaver>& saver = win->orderState->liveFillBookSaver;
    if (!saver)
        saver = std::make_shared<LiveFillBookSaver>(win);
    return *saver;
}

} // namespace

// Writes before it returns, and true means the write succeeded. On false the failure has already
// been logged and shown, so the caller need not report it again.
bool saveLiveFillBook(MainShellWindow* win)
{
    const QString path = resolvedLiveFillBookPath(win->orderState->liveFillBookPath);
    // A save on its way must not land over this one.
    flushLiveFillBook(win);
    QString error;
    if (writeLiveFillBook(path, win->liveFillBook, &error, win->orderState->liveFillKeys))
        return true;
    tellLiveBookUnsaved(win, path, error);
    return false;
}

// Queues the write with the saver instead of waiting for it. The callback runs once the saver
// reports back, after a failure as well as after a success, so it says that the attempt is over,
// not that it worked.
void saveLiveFillBookThen(MainShellWindow* win, std::function<void()> landed)
{
    const QString path = resolvedLiveFillBookPath(win->orderState->liveFillBookPath);
    // The saver may report when the window is gone. The message is then skipped but the callback
    // still runs, so the callback must not count on the window either.
    const QPointer<MainShellWindow> self(win);
    liveFillBookSaverOf(win).save(path, win->liveFillBook, win->orderState->liveFillKeys,
                                  [self, path, landed = std::move(landed)](const QString& failure) {
                                      if (self && !failure.isEmpty())
                                          tellLiveBookUnsaved(self, path, failure);
                                      if (landed)
                                          landed();
                                  });
}

void flushLiveFillBook(MainShellWindow* win)
{
    if (win->orderState->liveFillBookSaver)
        win->orderState->liveFillBookSaver->flush();
}

void settleLiveFills(MainShellWindow* win)
{
    // The journal's commits hand the fills to the live book; its landed saves let the marks go.
    TradeStore::instance().flushWrites();
    // Second on purpose: the journal's commits can change the live book and queue another save,
    // which a flush made before them would miss.
    flushLiveFillBook(win);
}

void MainShellWindow::reconcileLivePosition(const QString& symbol)
{
    PositionsModel* model = positionsModelOf(tradeDockState->positionsWindow);
    if (!model)
        return;
    const QString key = symbol.toUpper();
    // A symbol the book does not hold gives a default entry, which is passed on as well, so the
    // table also hears about a symbol that has left the book.
    const LiveBookEntry entry = liveFillBook.value(key);
    const int row = model->applyBrokerPosition(key, entry.qty, entry.avgPrice, pointValueFor(key),
                                               entry.hasBrokerPnl, entry.brokerPnl);
    // The model answers -2 when a paper row occupies the symbol. The entry stays in the live book,
    // so netPositionQty and aggregateOpenPnl still count it.
    if (row == -2)
        logFormat(LogLevel::Warn,
                  "Positions panel already holds a PAPER row for {} — the live broker position ({} @ {}) is "
                  "tracked for risk but not shown",
                  key.toStdString(), entry.qty, entry.avgPrice);
}

// A signed sum over the live book and both paper books, so opposite positions cancel: 2 long ES
// live and 1 short ESZ5 on paper give 1.
int MainShellWindow::netPositionQty(const QString& symbol) const
{
    // ES and ESZ5 are one instrument to the caps and the lockout.
    int total = 0;
    for (auto it = liveFillBook.cbegin(); it != liveFillBook.cend(); ++it)
        total += sameInstrument(it.key(), symbol) ? it->qty : 0;
    const auto belongs = [&symbol](const QString& book) { return sameInstrument(book, symbol); };
    // A paper engine that has not been made counts as zero; asking for the quantity does not
    // create one.
    for (const PaperZorevavEngine* book : {paperEngine.data(), orderState->optionsPaperEngine.data()})
        total += book ? paperInstrumentBook(*book, symbol, belongs).position.qty : 0;
    return total;
}

namespace {

// The mark of a live-book symbol: its live table row's mark, else its last print; 0 none.
double liveMarkPrice(const MainShellWindow* win, const QString& key)
{
    if (PositionsModel* model = positionsModelOf(win->tradeDockState->positionsWindow)) {
        const int row = model->rowForSymbol(key);
        // A paper row of the same symbol must not lend its mark to the live position, so only a
        // broker-fed row with a positive mark will do.
        if (row >= 0 && model->row(row).brokerFed && model->row(row).mark > 0)
            return model->row(row).mark;
    }
    // Stored under upper-case symbols by noteLastTradePrice, so the key must be upper case too.
    return win->orderState->lastTradePrices.value(key);
}

// A broker position's open P&L by the positions panel's one rule: the broker's figure as
// of its last report, moved by every print since. Without the panel's row, the report alone.
double brokerOpenPnl(const MainShellWindow* win, const QString& key, const LiveBookEntry& entry)
{
    if (PositionsModel* model = positionsModelOf(win->tradeDockState->positionsWindow)) {
        const int row = model->rowForSymbol(key);
        // A paper row, a row whose broker figure is not valid and a row without P&L all fall
        // through to the last report.
        if (row >= 0 && model->row(row).brokerFed && model->row(row).brokerPnlValid && model->row(row).hasPnl)
            return model->row(row).openPnl;
    }
    return entry.brokerPnl;
}

} // namespace

// Use *pnl only after true: it is left untouched when there is no open position with a broker
// figure, but a non-finite figure is written before false is returned. The symbol is looked up as
// given, without upper-casing.
bool brokerOpenPnlOf(const MainShellWindow* win, const QString& symbol, double* pnl)
{
    const auto live = win->liveFillBook.constFind(symbol);
    if (live == win->liveFillBook.cend() || live->qty == 0 || !live->hasBrokerPnl)
        return false;
    *pnl = brokerOpenPnl(win, symbol, *live);
    return std::isfinite(*pnl);
}

// Adds up open P&L from two sources without counting a position twice: the table supplies the rows
// that are not broker-fed, and the live book supplies the rest. Terms that are not finite add
// nothing.
double MainShellWindow::aggregateOpenPnl() const
{
    double total = 0.0;
    if (PositionsModel* model = positionsModelOf(tradeDockState->positionsWindow)) {
        for (int row = 0; row < model->rowCount(); ++row) {
            const PositionRow& position = model->row(row);
            if (!position.brokerFed && position.hasPnl)
                total += finiteOrZero(position.openPnl);
        }
    }
    // Live rows are counted from the live fill book, which also holds what the table hides.
    for (auto it = liveFillBook.cbegin(); it != liveFillBook.cend(); ++it) {
        if (it->hasBrokerPnl) {
            total += finiteOrZero(brokerOpenPnl(this, it.key(), *it));
            continue;
        }
        const double mark = liveMarkPrice(this, it.key());
        // Long 2 from 5000 with a mark of 5003 and a point value of 50 gives 50 * 3 * 2 = 300;
        // short 2 gives -300. Without an average price or a mark the position adds nothing.
        if (it->qty != 0 && it->avgPrice > 0 && mark > 0)
            total += finiteOrZero(pointValueFor(it.key()) * (mark - it->avgPrice) * it->qty);
    }
    return total;
}

double MainShellWindow::todaySimPnl(int* tradeCount) const
{
    // The session's one realised figure: the lockout, the strip and the dashboard agree on it.
    return todayPnlExcludingSim(tradeCount);
}

// Looks in the live book first and in the positions table second. A position can be known while
// its P&L is not, so read pnl only when hasPnl is set.
MainShellWindow::OpenPositionSnapshot MainShellWindow::openPositionSnapshot(const QString& symbol) const
{
    OpenPositionSnapshot snapshot;
    if (symbol.isEmpty())
        return snapshot;
    const QString key = symbol.toUpper();
    const auto live = liveFillBook.constFind(key);
    // A flat live entry does not end the search, so a paper row of the same symbol can still
    // answer.
    if (live != liveFillBook.cend() && live->qty != 0) {
        snapshot.hasPosition = true;
        snapshot.qty = live->qty;
        // The broker's own figure goes before the estimate from mark and average price.
        if (live->hasBrokerPnl) {
            snapshot.pnl = brokerOpenPnl(this, key, *live);
            snapshot.hasPnl = true;
            return snapshot;
        }
        const double mark = liveMarkPrice(this, key);
        if (mark > 0 && live->avgPrice > 0) {
            snapshot.pnl = pointValueFor(key) * (mark - live->avgPrice) * live->qty;
            snapshot.hasPnl = true;
        }
        return snapshot;
    }
    PositionsModel* model = positionsModelOf(tradeDockState->positionsWindow);
    const int index = model ? model->rowForSymbol(key) : -1;
    if (index < 0)
        return snapshot;
    const PositionRow& row = model->row(index);
    snapshot.qty = row.quantity;
    snapshot.hasPosition = row.quantity != 0;
    if (row.quantity == 0)
        return snapshot;
    // The row's own P&L is the starting value; it stands unless a usable price below replaces it.
    snapshot.hasPnl = row.hasPnl;
    snapshot.pnl = row.hasPnl ? row.openPnl : 0.0;
    // The paper book's mark where it holds the position: the ladder's tag reads the same.
    const double paperMark = paperPositionMark(this, key);
    const double last = paperMark > 0 ? paperMark : orderState->lastTradePrices.value(key);
    // Rows with another optionKind keep the table's figure. Otherwise short 1 from 100 with a last
    // price of 98 and a point value of 20 gives (98 - 100) * -1 * 20 = 40.
    if (row.optionKind == 0 && row.averagePrice > 0 && row.pointValue > 0 && last > 0) {
        snapshot.pnl = (last - row.averagePrice) * row.quantity * row.pointValue;
        snapshot.hasPnl = true;
    }
    return snapshot;
}

void MainShellWindow::pushDomSessionStats()
{
    // Kept as trades close: a desk of ladders refreshing reads nothing of the whole book.
    static SessionStatsBook* const book = new SessionStatsBook(TradeStore::instance());
    // Read once, so every ladder in this pass counts from the same moment.
    const int64_t since = tradeDayStartMs();
    const auto push = [&](DomV2Window* ladder) {
        if (!ladder || ladder->symbol().isEmpty())
            return;
        const OpenPositionSnapshot snapshot = openPositionSnapshot(ladder->symbol());
        // The default exclusions: every book but the simulator's account and theoretical fills.
        SymbolSessionQuery query;
        query.symbol = ladder->symbol();
        query.sinceMs = since;
        query.positionOpen = snapshot.hasPosition;
        // The flag decides, not the number: a NaN still travels in unrealizedPnl but is marked as
        // unknown.
        query.unrealizedKnown = snapshot.hasPnl && std::isfinite(snapshot.pnl);
        query.unrealizedPnl = snapshot.pnl;
        query.positionQty = snapshot.qty;
        ladder->setSessionStats(book->stats(query));
    };
    push(tradeDockState->domV2Window.data());
    for (const ExtraPanel& entry : std::as_const(extraPanels)) {
        // A window that was deleted comes out of the cast as null, and push() skips it.
        if (entry.kind == QLatin1String("domV2"))
            push(qobject_cast<DomV2Window*>(entry.window.data()));
    }
}

// Refuses prices that are zero, negative or not finite, so readers can take 0 to mean that no
// price is known. The upper-case key matches the lookups above.
void noteLastTradePrice(MainShellWindow* win, const QString& symbol, double price)
{
    if (symbol.isEmpty() || !std::isfinite(price) || price <= 0)
        return;
    win->orderState->lastTradePrices.insert(symbol.toUpper(), price);
}

double paperTickSize(const QString& symbol)
{
    return tickSizeForSymbol(symbol);
}

} // namespace veltrane
