/*
 * Reduces closed round trips to one symbol's session figures. Both the one-off functions and the
 * book feed trades one at a time into an accumulator, whose finish() derives averages and ratios
 * on a copy of its sums. The equity curve depends on order, so trades must go in oldest close
 * first. The book keeps one accumulator per query key, extends it as closes are announced, and
 * drops it when a change can't simply be added on.
 */
#include "journal/TradeStats.h"

#include "journal/TradeProvenance.h"
#include "journal/TradeStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

const int kSymbolSessionStatsType = qRegisterMetaType<SymbolSessionStats>("veltrane::SymbolSessionStats");

// The averages and ratios stay NaN until there is something to divide, and NaN never equals
// itself. With a plain == such a record would differ from its own copy.
bool sameFigure(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Halves away from zero; a peak beyond int's range saturates.
int roundedQuantity(double qtyMax)
{
    // A short peak counts by its size: -2.5 gives 3.
    const double rounded = std::round(std::abs(qtyMax));
    if (!std::isfinite(rounded))
        return 0;
    // Capped before the cast, since converting a double outside int's range is undefined.
    return int(std::min<double>(rounded, std::numeric_limits<int>::max()));
}

// The filter carries no start time, so whoever uses it must compare closeMs with sinceMs as well.
TradeFilter sessionFilterOf(const SymbolSessionQuery& query)
{
    TradeFilter filter;
    filter.symbol = query.symbol;
    filter.excludeAccount = query.excludeAccount;
    filter.excludeFillSource = query.excludeFillSource;
    filter.includeOpen = false;
    return filter;
}

} // namespace

// A field added to the record must be added here too, or a change in it alone goes unnoticed.
bool operator==(const SymbolSessionStats& a, const SymbolSessionStats& b)
{
    return a.valid == b.valid && a.symbol == b.symbol && a.sinceMs == b.sinceMs && a.trades == b.trades
           && a.quantity == b.quantity && sameFigure(a.gross, b.gross) && sameFigure(a.fees, b.fees)
           && sameFigure(a.net, b.net) && a.winners == b.winners && a.losers == b.losers
           && a.scratches == b.scratches && sameFigure(a.grossWins, b.grossWins)
           && sameFigure(a.grossLosses, b.grossLosses) && sameFigure(a.avgWin, b.avgWin)
           && sameFigure(a.avgLoss, b.avgLoss) && sameFigure(a.winRatePct, b.winRatePct)
           && sameFigure(a.profitFactor, b.profitFactor) && a.profitFactorKind == b.profitFactorKind
           && a.hasCurve == b.hasCurve && sameFigure(a.maxDrawdown, b.maxDrawdown)
           && sameFigure(a.maxRunUp, b.maxRunUp) && a.estimatedFeeTrades == b.estimatedFeeTrades
           && a.unverifiedFeeTrades == b.unverifiedFeeTrades && a.feesAllReported == b.feesAllReported
           && a.commissionNote == b.commissionNote && a.positionOpen == b.positionOpen
           && a.unrealizedKnown == b.unrealizedKnown && sameFigure(a.unrealizedPnl, b.unrealizedPnl)
           && a.positionQty == b.positionQty;
}

void TradeStatsAccumulator::add(const JournalTrade& trade)
{
    SymbolSessionStats& stats = sums_;
    ++stats.trades;
    stats.quantity += roundedQuantity(trade.qtyMax);
    stats.gross += trade.grossPnl;
    stats.net += trade.netPnl;
    stats.fees += trade.fees;
    // A trade with both flags set counts as unverified only, so the two counts never overlap.
    if (trade.feesMissing)
        ++stats.unverifiedFeeTrades;
    else if (trade.feesEstimated)
        ++stats.estimatedFeeTrades;
    // Judged after fees: a gross gain of 5 with fees of 6 is a loser of 1.
    if (trade.netPnl > 0) {
        ++stats.winners;
        stats.grossWins += trade.netPnl;
    } else if (trade.netPnl < 0) {
        ++stats.losers;
        stats.grossLosses += -trade.netPnl;
    } else {
        ++stats.scratches;
    }
    // The curve starts at zero, and so do its peak and trough, so a first trade of -50 is already
    // a drawdown of 50. Nets of 100, -150 and 30 give equity 100, -50, -20: the drawdown is 150
    // and the run-up 100.
    equity_ += trade.netPnl;
    peak_ = std::max(peak_, equity_);
    trough_ = std::min(trough_, equity_);
    stats.maxDrawdown = std::max(stats.maxDrawdown, peak_ - equity_);
    stats.maxRunUp = std::max(stats.maxRunUp, equity_ - trough_);
}

// Leaves the running sums alone, so it can be called after any add and again with other position
// fields.
SymbolSessionStats TradeStatsAccumulator::finish(const SymbolSessionQuery& query) const
{
    SymbolSessionStats stats = sums_;
    stats.valid = true;
    stats.symbol = query.symbol;
    stats.sinceMs = query.sinceMs;
    stats.positionOpen = query.positionOpen;
    stats.unrealizedKnown = query.unrealizedKnown;
    // A leftover amount is zeroed while unknown, so it can't make two records differ.
    stats.unrealizedPnl = query.unrealizedKnown ? query.unrealizedPnl : 0.0;
    stats.positionQty = query.positionQty;

    // Only the copy loses its extremes; the sums keep the first trade's, which count once a second
    // arrives.
    stats.hasCurve = stats.trades >= 2;
    if (!stats.hasCurve) {
        stats.maxDrawdown = 0.0;
        stats.maxRunUp = 0.0;
    }
    if (stats.winners > 0)
        stats.avgWin = stats.grossWins / stats.winners;
    if (stats.losers > 0)
        stats.avgLoss = -stats.grossLosses / stats.losers;
    // Scratches are left out: 3 winners, 1 loser and 2 scratches give 75.
    if (stats.winners + stats.losers > 0)
        stats.winRatePct = stats.winners * 100.0 / (stats.winners + stats.losers);
    if (stats.trades > 0) {
        // Guards the division; the factor then stays NaN and the kind tells why. A list of
        // scratches alone also lands here.
        if (stats.grossLosses <= 1e-9) {
            stats.profitFactorKind = ProfitFactorKind::NoLosses;
        } else {
            stats.profitFactorKind = ProfitFactorKind::Value;
            stats.profitFactor = stats.grossWins / stats.grossLosses;
        }
    }
    stats.feesAllReported = stats.estimatedFeeTrades == 0 && stats.unverifiedFeeTrades == 0;
    stats.commissionNote = commissionProvenanceNote(stats.estimatedFeeTrades, stats.unverifiedFeeTrades);
    return stats;
}

// Counts every trade in the list: the query filters nothing here and only supplies the labels and
// position fields.
SymbolSessionStats computeTradeStats(const SymbolSessionQuery& query, const QList<JournalTrade>& trades)
{
    Q_UNUSED(kSymbolSessionStatsType);
    QList<JournalTrade> sorted = trades;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const JournalTrade& a, const JournalTrade& b) { return a.closeMs < b.closeMs; });
    TradeStatsAccumulator figures;
    for (const JournalTrade& trade : std::as_const(sorted))
        figures.add(trade);
    return figures.finish(query);
}

SymbolSessionStats tradeStatsFor(const SymbolSessionQuery& query)
{
    TradeStatsAccumulator figures;
    for (const JournalTrade& trade : TradeStore::instance().closedMatching(sessionFilterOf(query))) {
        // A close exactly at sinceMs counts.
        if (trade.closeMs >= query.sinceMs)
            figures.add(trade);
    }
    return figures.finish(query);
}

SessionStatsBook::SessionStatsBook(TradeStore& store, QObject* parent)
    : QObject(parent), store_(store)
{
    connect(&store, &TradeStore::tradeClosed, this, &SessionStatsBook::onTradeClosed);
    connect(&store, &TradeStore::tradeUpdated, this, &SessionStatsBook::onTradeUpdated);
    // A close held for a retry, or written at last, changes its id in the book.
    connect(&store, &TradeStore::journalPersistBacklogChanged, this, &SessionStatsBook::onBookChanged);
    connect(&store, &TradeStore::storeReset, this, &SessionStatsBook::onBookChanged);
}

// The position fields are left out because finish() takes them from each query, so a moving open
// P&L reuses the same entry. The separator keeps neighbouring parts from running together.
QString SessionStatsBook::keyOf(const SymbolSessionQuery& query)
{
    return QStringList{query.symbol.toUpper(), QString::number(query.sinceMs), query.excludeAccount.toUpper(),
                       query.excludeFillSource.toUpper()}
        .join(QChar(0x1f));
}

SessionStatsBook::Entry SessionStatsBook::readBook(const SymbolSessionQuery& query)
{
    ++fullPasses_;
    Entry entry;
    entry.filter = sessionFilterOf(query);
    entry.sinceMs = query.sinceMs;
    // The book is in close order, equal closes as they were booked: as the closes arrive.
    for (const JournalTrade& trade : store_.closedMatching(entry.filter)) {
        if (trade.closeMs < query.sinceMs)
            continue;
        entry.figures.add(trade);
        entry.ids.insert(trade.id);
        entry.lastCloseMs = trade.closeMs;
    }
    return entry;
}

SymbolSessionStats SessionStatsBook::stats(const SymbolSessionQuery& query)
{
    const QString key = keyOf(query);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        // Days gone by are not asked again.
        if (entries_.size() >= kMaxEntries)
            entries_.clear();
        it = entries_.insert(key, readBook(query));
    }
    return it->figures.finish(query);
}

void SessionStatsBook::onTradeClosed(qint64 id)
{
    JournalTrade trade;
    if (entries_.isEmpty() || !store_.tradeById(id, trade))
        return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& entry = it.value();
        // The store books a trade before announcing it, so an entry read in between already holds
        // this id.
        if (entry.ids.contains(id) || !entry.filter.matches(trade) || trade.closeMs < entry.sinceMs) {
            ++it;
            continue;
        }
        // A close earlier than the figures' last changes their curve: read again when asked.
        if (trade.closeMs < entry.lastCloseMs) {
            // With a last close at 1000, one at 900 belongs earlier in the curve, and peak and
            // trough can't be rewound. One at 1000 is simply added.
            it = entries_.erase(it);
            continue;
        }
        entry.figures.add(trade);
        entry.ids.insert(id);
        entry.lastCloseMs = trade.closeMs;
        ++it;
    }
}

// Marks on open trips arrive here too, and clearing on each would force constant full passes.
void SessionStatsBook::onTradeUpdated(qint64 id)
{
    // An open trip's changes reach no figure until it closes.
    for (const TradeStore::OpenTrip& trip : store_.openTrips()) {
        if (trip.trade.id == id)
            return;
    }
    // An entry keeps ids but not each trade's amounts, so an edited trade's old figures can't be
    // subtracted.
    entries_.clear();
}

} // namespace veltrane
