// What the shell does with the market stream's prints, ticks and depth books, and
// the one pair of connections that feeds every depth ladder.
#include "shell/MainShellWindow.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellPrintState.h"
#include "shell/ShellTradeDockState.h"

#include "alerts/AlertsWindow.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/LevelTouchEngine.h"
#include "journal/TradeStore.h"
#include "localfeed/OrderFlowTracker.h"
#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "marketdata/TickEvent.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "paper/PaperZorevavEngine.h"
#include "zorevav/PositionsWindow.h"
#include "zorevav/WatchlistWindow.h"

#include <QLabel>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace veltrane {

namespace {

// A print of this size or more rings the ticker at full intensity.
constexpr double kTickerFullIntensitySize = 20.0;

struct SideTop {
    double size = 0.0;
    int levels = 0;
};

bool higherPrice(const DepthLevel& a, const DepthLevel& b)
{
    return a.price > b.price;
}

bool lowerPrice(const DepthLevel& a, const DepthLevel& b)
{
    return a.price < b.price;
}

// The sizes of the best levels of one side. A book keeps the feed's level order,
// which need not be best first, so a long side is ranked before it is cut.
template <typename Better>
SideTop sumBestLevels(const std::vector<DepthLevel>& levels, Better better)
{
    constexpr std::size_t kMax = DepthTopSummary::kMaxLevels;
    std::array<DepthLevel, kMax> ranked;
    std::span<const DepthLevel> best(levels);
    if (levels.size() > kMax) {
        std::partial_sort_copy(levels.begin(), levels.end(), ranked.begin(), ranked.end(), better);
        best = ranked;
    }
    SideTop top;
    for (const DepthLevel& level : best)
        top.size += level.size;
    top.levels = int(best.size());
    return top;
}

void markWatchlistRow(WatchlistWindow* window, const QString& symbol, double price)
{
    if (!window || !(price > 0) || !std::isfinite(price))
        return;
    WatchlistModel* model = window->model();
    const int row = model->rowForSymbol(symbol);
    if (row < 0)
        return;
    model->setLastPrice(row, price);
    const int64_t now = depthClockMs();
    window->lastQuoteMs = now;
    window->noteSymbolData(symbol, FreshnessKind::LiveTick, now);
    ++window->tickCount;
}

void markPositionsRow(PositionsWindow* window, const QString& symbol, double price)
{
    // An unreadable or zero price would wipe the row's open P&L.
    if (!window || price == 0.0 || !std::isfinite(price))
        return;
    PositionsModel* model = window->model();
    const int row = model->rowForSymbol(symbol);
    if (row < 0)
        return;
    model->markRow(row, price);
    ++window->tickCount;
    window->updateSummary();
    // Visible to the panel, not to the screen: a panel in a hidden tab counts too.
    QLabel* notice = window->emptyStateLabel();
    if (notice && notice->isVisibleTo(window) && model->rowCount() > 0)
        notice->hide();
}

void onLadderDepthBook(MainShellWindow* win, const QString& symbol, std::shared_ptr<const DepthBook> book)
{
    forEachLadder(win, [&](DomV2Window& ladder) { ladder.ingestDepthBook(symbol, book, false); });
}

// Only a ladder of the symbol that has no book yet is its new user; the others hold it.
void onLadderHandedOverBook(MainShellWindow* win, const QString& symbol, std::shared_ptr<const DepthBook> book)
{
    forEachLadder(win, [&](DomV2Window& ladder) {
        if (!ladder.parts().quote.hasBook)
            ladder.ingestDepthBook(symbol, book, false);
    });
}

void onLadderTrades(MainShellWindow* win, const QList<TradeTick>& batch)
{
    constexpr int64_t kNoPrintTime = -1;
    forEachLadder(win, [&](DomV2Window& ladder) {
        for (const TradeTick& print : batch)
            ladder.ingestTradeAtTime(print.symbol, print.price, print.size, print.isBuy, kNoPrintTime, false);
    });
}

} // namespace

void MainShellWindow::connectDomFeeds()
{
    if (domFeedsConnected)
        return;
    // Without both sources the next ladder creation tries again.
    if (!streamClient || !tradeBus)
        return;
    domFeedsConnected = true;
    connect(streamClient.data(), &WsStreamClient::depthBookReceived, this,
            [this](const QString& symbol, std::shared_ptr<const DepthBook> book) {
                onLadderDepthBook(this, symbol, std::move(book));
            },
            Qt::QueuedConnection);
    connect(streamClient.data(), &WsStreamClient::depthBookHandedOver, this,
            [this](const QString& symbol, std::shared_ptr<const DepthBook> book) {
                onLadderHandedOverBook(this, symbol, std::move(book));
            },
            Qt::QueuedConnection);
    connect(tradeBus, &TradeBus::tradesReceived, this,
            [this](const QList<TradeTick>& batch) { onLadderTrades(this, batch); }, Qt::QueuedConnection);
}

void forEachLadder(MainShellWindow* win, const std::function<void(DomV2Window&)>& visit)
{
    // Newest first, so removing a closed one keeps the indices still to visit. The main
    // ladder joins the list only with a stream, so it may be missing from it.
    bool mainVisited = false;
    for (qsizetype i = win->domWindows.size() - 1; i >= 0; --i) {
        DomV2Window* ladder = win->domWindows.at(i).data();
        if (!ladder) {
            win->domWindows.removeAt(i);
            continue;
        }
        mainVisited = mainVisited || ladder == win->tradeDockState->domV2Window;
        visit(*ladder);
    }
    if (win->tradeDockState->domV2Window && !mainVisited)
        visit(*win->tradeDockState->domV2Window);
}

void onCoalescedTick(MainShellWindow* win, const TickEvent& event)
{
    // Heartbeats and refreshes share the ring; only price ticks mark rows.
    if (event.kind != TickEvent::kTradeKind)
        return;
    const QString symbol = tickSymbol(event);
    noteLastTradePrice(win, symbol, event.price);
    markWatchlistRow(win->tradeDockState->watchlistWindow.data(), symbol, event.price);
    // A paper position has one mark, its book's: the book marks its row (markPaperPositionRow).
    if (!(paperPositionMark(win, symbol) > 0))
        markPositionsRow(win->tradeDockState->positionsWindow.data(), symbol, event.price);
}

double paperPositionMark(const MainShellWindow* win, const QString& symbol)
{
    if (!win->paperEngine || symbol.isEmpty())
        return 0.0;
    const PaperPosition position = win->paperEngine->positionFor(symbol.toUpper());
    return position.qty != 0 && position.last > 0 ? position.last : 0.0;
}

void markPaperPositionRow(MainShellWindow* win, const QString& symbol)
{
    const double mark = paperPositionMark(win, symbol);
    if (!(mark > 0))
        return;
    markPositionsRow(win->tradeDockState->positionsWindow.data(), symbol, mark);
    // The journal's live row ends on the same mark as the book, whatever print came last.
    TradeStore::instance().markPrice(symbol.toUpper(), mark, QStringLiteral("PAPER"));
}

void MainShellWindow::onDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book)
{
    if (!book)
        return;
    const SideTop bids = sumBestLevels(book->bids, higherPrice);
    const SideTop asks = sumBestLevels(book->asks, lowerPrice);
    const int levels = std::min(bids.levels, asks.levels);
    // A one-sided or empty book says nothing about the balance: keep the last one.
    if (levels >= 1) {
        printState->depthTopSummaries.insert(symbol.toUpper(),
                                             DepthTopSummary{depthBookTimeMs(*book, depthClockMs()), bids.size,
                                                             asks.size, book->bestBid, book->bestAsk, levels});
    }
    // The tracker ignores the book while it is off.
    OrderFlowTracker::instance().noteBook(symbol, *book, depthBookTimeMs(*book, depthClockMs()));
}

void MainShellWindow::clearLiveBook()
{
    printState->depthTopSummaries.clear();
}

MarketTicks countMarketTicks(MainShellWindow* win, const QString& activeSymbol, const QList<TradeTick>& batch)
{
    MarketTicks ticks;
    if (activeSymbol.isEmpty())
        return ticks;
    ShellPrintState& feed = *win->printState;
    if (activeSymbol != feed.tickerSymbol) {
        feed.tickerSymbol = activeSymbol;
        feed.tickerLastPrice = 0.0;
    }
    double largestSize = 0.0;
    for (const TradeTick& print : batch) {
        if (!std::isfinite(print.price) || !symbolsMatch(activeSymbol, print.symbol))
            continue;
        // The first print after a change of symbol only sets the reference.
        if (feed.tickerLastPrice > 0 && print.price != feed.tickerLastPrice) {
            ++(print.price > feed.tickerLastPrice ? ticks.upticks : ticks.downticks);
            largestSize = std::max(largestSize, print.size);
        }
        feed.tickerLastPrice = print.price;
    }
    ticks.intensity = std::min(largestSize / kTickerFullIntensitySize, 1.0);
    return ticks;
}

void onTradesForAlerts(MainShellWindow* win, const QList<TradeTick>& batch)
{
    AlertsWindow* window = win->marketDockState->alertsWindow.data();
    if (!window)
        return;
    for (const TradeTick& print : batch)
        window->onLiveTrade(print.symbol, print.price);
}

void onTradesForLevelTouches(const QList<TradeTick>& batch)
{
    LevelTouchEngine& engine = LevelTouchEngine::instance();
    for (const TradeTick& print : batch)
        engine.onTick(print.symbol, print.price);
}

} // namespace veltrane
