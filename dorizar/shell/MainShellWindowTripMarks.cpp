#include "shell/MainShellWindow.h"

#include "journal/TradeStore.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeTick.h"
#include "panels/framework/IndexMarqueeWidget.h"
#include "panels/gamma/GexProfileWindow.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellContextState.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellTradeDockState.h"
#include "zorevav/OrderEntryWindow.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// The account the paper book's fills are journaled under.
constexpr char kPaperAccount[] = "PAPER";

// A broker position's live row reads the figure its other views read: the trip is marked at
// the price at which its own average and size give the open P&L of the panel's rule.
void markBrokerTrips(const MainShellWindow* win, TradeStore& store, const QString& symbol)
{
    double pnl = 0.0;
    if (!brokerOpenPnlOf(win, symbol, &pnl))
        return;
    struct BrokerMark {
        QString account;
        QString book;
        double price;
    };
    // Gathered first: a mark's announcement may change the open trips.
    QList<BrokerMark> marks;
    for (const TradeStore::OpenTrip& trip : store.openTrips()) {
        const JournalTrade& trade = trip.trade;
        if (trade.symbol != symbol || trade.account == QLatin1String(kPaperAccount) ||
            trade.account == QLatin1String("SIM") || trip.posQty == 0 || !(trade.multiplier > 0))
            continue;
        // The open part only: what the trip realized on partial closes stays its own.
        const double mark = trip.avgOpenPx + pnl / (trade.multiplier * trip.posQty);
        if (std::isfinite(mark) && mark > 0)
            marks.append({trade.account, trip.book, mark});
    }
    for (const BrokerMark& mark : std::as_const(marks))
        store.markPrice(symbol, mark.price, mark.account, mark.book);
}

} // namespace

void MainShellWindow::onTradeTickContext(const QList<TradeTick>& batch)
{
    ++contextState->tradeTickContextBatches;
    // One update per symbol and window per batch, whatever the burst. A symbol in another
    // case is the same one, and symbols are visited in the order of their latest print, so
    // whatever several of them share ends at the batch's latest price.
    struct SymbolPrints {
        QString symbol;
        double last = 0.0;
        double high = 0.0;
        double low = 0.0;
        qsizetype lastIndex = 0;
    };
    QVarLengthArray<SymbolPrints, 32> aggregates;
    QHash<QString, qsizetype> slotOf;
    slotOf.reserve(32);
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const TradeTick& print = batch.at(i);
        // An unreadable or empty print moves nothing; a price of 0 is no price.
        if (!print.readable() || print.symbol.isEmpty() || print.price <= 0.0)
            continue;
        const QString key = print.symbol.toUpper();
        const auto found = slotOf.constFind(key);
        if (found == slotOf.constEnd()) {
            slotOf.insert(key, aggregates.size());
            aggregates.append(SymbolPrints{key, print.price, print.price, print.price, i});
            continue;
        }
        SymbolPrints& prints = aggregates[*found];
        prints.last = print.price;
        prints.high = std::max(prints.high, print.price);
        prints.low = std::min(prints.low, print.price);
        prints.lastIndex = i;
    }
    if (aggregates.isEmpty())
        return;
    std::sort(aggregates.begin(), aggregates.end(),
              [](const SymbolPrints& a, const SymbolPrints& b) { return a.lastIndex < b.lastIndex; });

    const qint64 nowMs = contextNowMs(this);
    TradeStore& store = TradeStore::instance();
    const bool anyTrip = !store.openTrips().isEmpty();
    QStringList tripSymbols;
    // The trips of other accounts than the paper book's, marked by name where the book
    // holds the symbol (the simulator's are the replay window's).
    struct OtherTrip {
        QString symbol;
        QString account;
        QString book;
    };
    QList<OtherTrip> otherTrips;
    if (anyTrip)
        for (const TradeStore::OpenTrip& trip : store.openTrips()) {
            if (!tripSymbols.contains(trip.trade.symbol))
                tripSymbols.append(trip.trade.symbol);
            if (trip.trade.account != QLatin1String(kPaperAccount) && trip.trade.account != QLatin1String("SIM"))
                otherTrips.append({trip.trade.symbol, trip.trade.account, trip.book});
        }
    const QString ticketSymbol = tradeDockState->orderEntryWindow ? tradeDockState->orderEntryWindow->currentSymbol().trimmed().toUpper() : QString();

    for (const SymbolPrints& prints : std::as_const(aggregates)) {
        const QString& symbol = prints.symbol;
        const QString& upper = prints.symbol;
        orderState->lastTradePrices.insert(upper, prints.last);
        if (marketDockState->gexProfileWindow && symbolsMatch(marketDockState->gexProfileWindow->symbol(), symbol))
            followGammaSpot(*marketDockState->gexProfileWindow, prints.last);
        if (stripState->indexMarquee) {
            stripState->indexMarquee->livePrice.insert(upper, prints.last);
            stripState->indexMarquee->liveMs.insert(upper, nowMs);
        }
        if (tradeDockState->orderEntryWindow && ticketSymbol == upper)
            tradeDockState->orderEntryWindow->noteLastTrade(prints.last);
        // The batch's extremes reach the trips' excursions; each ends marked at the last price.
        // A trip on ES takes the prints of ESZ5, as the paper book fills from them. A paper
        // trip whose book holds the position ends on the book's one mark (markPaperPositionRow),
        // never on a batch's high, low or last.
        for (const QString& tripSymbol : std::as_const(tripSymbols)) {
            if (!symbolsMatch(tripSymbol, symbol))
                continue;
            store.markExcursion(tripSymbol, prints.high);
            store.markExcursion(tripSymbol, prints.low);
            if (!(paperPositionMark(this, tripSymbol) > 0)) {
                store.markPrice(tripSymbol, prints.last);
                markBrokerTrips(this, store, tripSymbol);
                continue;
            }
            for (const OtherTrip& other : std::as_const(otherTrips)) {
                if (other.symbol == tripSymbol)
                    store.markPrice(tripSymbol, prints.last, other.account, other.book);
            }
            markBrokerTrips(this, store, tripSymbol);
        }
    }
}

} // namespace veltrane
