/*
 * Builds the session figures of one symbol from the closed trades in the journal store.
 * tradeStatsFor fetches the trades, drops those outside the time and account, sorts them and sums
 * them in a single pass, then derives averages and ratios. It keeps no state, so each call asks
 * the store again.
 */
#include "shell/TradeStats.h"

#include "journal/TradeStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veltrane {

bool isSimulatedAccount(const QString& account)
{
    return account.startsWith(QLatin1String("SIM"), Qt::CaseInsensitive)
           || account.startsWith(QLatin1String("PAPER"), Qt::CaseInsensitive);
}

namespace {

// An empty wanted account accepts every account. "SIM" alone stands for all simulated accounts,
// whereas "SIM101" matches just that account.
bool accountMatches(const QString& wanted, const QString& account)
{
    if (wanted.isEmpty())
        return true;
    if (wanted.compare(QLatin1String("SIM"), Qt::CaseInsensitive) == 0)
        return isSimulatedAccount(account);
    return wanted.compare(account, Qt::CaseInsensitive) == 0;
}

// Counts fills, not trades: a feeSource of 2 is an estimated fee, 0 a missing one, and other
// values add to neither.
void countFees(const JournalTrade& trade, SymbolSessionStats& stats)
{
    for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
        for (const JournalFill& fill : *fills) {
            stats.estimatedFeeFills += fill.feeSource == 2 ? 1 : 0;
            stats.missingFeeFills += fill.feeSource == 0 ? 1 : 0;
        }
    }
}

} // namespace

SymbolSessionStats tradeStatsFor(const SessionStatsRequest& request)
{
    SymbolSessionStats stats;
    stats.inPosition = request.hasPosition;
    stats.openPnlMarked = request.hasOpenPnl;
    stats.openPnl = request.hasOpenPnl && std::isfinite(request.openPnl) ? request.openPnl : 0.0;

    TradeFilter filter;
    filter.symbol = request.symbol;
    filter.excludeFillSource = request.excludedFillSource;
    filter.includeOpen = false;
    QList<JournalTrade> trades = TradeStore::instance().trades(filter);
    trades.removeIf([&](const JournalTrade& trade) {
        return trade.closeMs < request.sinceMs || !accountMatches(request.account, trade.account);
    });
    // Oldest first, for the equity curve.
    std::sort(trades.begin(), trades.end(),
              [](const JournalTrade& a, const JournalTrade& b) { return a.closeMs < b.closeMs; });

    double winSum = 0.0;
    double lossSum = 0.0;
    double equity = 0.0;
    // Peak and trough start at the flat 0, so a first loss is already drawdown. Results of +100,
    // -150 and +80 give equity 100, -50 and 30, with a drawdown of 150 and a run-up of 100.
    double peak = 0.0;
    double trough = 0.0;
    for (const JournalTrade& trade : std::as_const(trades)) {
        ++stats.trades;
        for (const JournalFill& fill : trade.entryFills)
            stats.contracts += std::abs(fill.qty);
        stats.grossPnl += trade.grossPnl;
        stats.commission += trade.fees;
        stats.netPnl += trade.netPnl;
        if (trade.netPnl > 0) {
            ++stats.wins;
            winSum += trade.netPnl;
        } else if (trade.netPnl < 0) {
            ++stats.losses;
            lossSum += trade.netPnl;
        }
        equity += trade.netPnl;
        peak = std::max(peak, equity);
        trough = std::min(trough, equity);
        stats.maxDrawdown = std::max(stats.maxDrawdown, peak - equity);
        stats.maxRunup = std::max(stats.maxRunup, equity - trough);
        countFees(trade, stats);
    }
    stats.valid = stats.trades > 0;
    stats.hasCurve = stats.trades > 0;
    stats.avgWin = stats.wins > 0 ? winSum / stats.wins : 0.0;
    stats.avgLoss = stats.losses > 0 ? lossSum / stats.losses : 0.0;
    // Trades that net exactly 0 count here but are neither wins nor losses: one win, one loss and
    // two of them give 25 percent.
    stats.winRatePct = stats.trades > 0 ? 100.0 * stats.wins / stats.trades : 0.0;
    if (stats.losses == 0 && stats.wins > 0) {
        stats.profitFactorState = 1;
    } else if (stats.losses > 0) {
        stats.profitFactorState = 2;
        // lossSum is negative, so its sign is turned; wins of 180 against -150 give 1.2.
        stats.profitFactor = winSum / -lossSum;
    }
    stats.feesKnown = stats.missingFeeFills == 0;
    return stats;
}

} // namespace veltrane
