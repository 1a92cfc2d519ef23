#include "journal/TradeStats.h"

#include "journal/TradeProvenance.h"
#include "journal/TradeStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

const int kSymbolSessionStatsType = qRegisterMetaType<SymbolSessionStats>("veltrane::SymbolSessionStats");

bool sameFigure(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Halves away from zero; a peak beyond int's range saturates.
int roundedQuantity(double qtyMax)
{
    const double rounded = std::round(std::abs(qtyMax));
    if (!std::isfinite(rounded))
        return 0;
    return int(std::min<double>(rounded, std::numeric_limits<int>::max()));
}

} // namespace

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

SymbolSessionStats computeTradeStats(const SymbolSessionQuery& query, const QList<JournalTrade>& trades)
{
    Q_UNUSED(kSymbolSessionStatsType);
    SymbolSessionStats stats;
    stats.valid = true;
    stats.symbol = query.symbol;
    stats.sinceMs = query.sinceMs;
    stats.positionOpen = query.positionOpen;
    stats.unrealizedKnown = query.unrealizedKnown;
    stats.unrealizedPnl = query.unrealizedKnown ? query.unrealizedPnl : 0.0;
    stats.positionQty = query.positionQty;

    QList<JournalTrade> sorted = trades;
    std::sort(sorted.begin(), sorted.end(),
              [](const JournalTrade& a, const JournalTrade& b) { return a.closeMs < b.closeMs; });

    double equity = 0.0;
    double peak = 0.0;
    double trough = 0.0;
    for (const JournalTrade& trade : std::as_const(sorted)) {
        ++stats.trades;
        stats.quantity += roundedQuantity(trade.qtyMax);
        stats.gross += trade.grossPnl;
        stats.net += trade.netPnl;
        stats.fees += trade.fees;
        if (trade.feesMissing)
            ++stats.unverifiedFeeTrades;
        else if (trade.feesEstimated)
            ++stats.estimatedFeeTrades;
        if (trade.netPnl > 0) {
            ++stats.winners;
            stats.grossWins += trade.netPnl;
        } else if (trade.netPnl < 0) {
            ++stats.losers;
            stats.grossLosses += -trade.netPnl;
        } else {
            ++stats.scratches;
        }
        equity += trade.netPnl;
        peak = std::max(peak, equity);
        trough = std::min(trough, equity);
        stats.maxDrawdown = std::max(stats.maxDrawdown, peak - equity);
        stats.maxRunUp = std::max(stats.maxRunUp, equity - trough);
    }

    stats.hasCurve = stats.trades >= 2;
    if (!stats.hasCurve) {
        stats.maxDrawdown = 0.0;
        stats.maxRunUp = 0.0;
    }
    if (stats.winners > 0)
        stats.avgWin = stats.grossWins / stats.winners;
    if (stats.losers > 0)
        stats.avgLoss = -stats.grossLosses / stats.losers;
    if (stats.winners + stats.losers > 0)
        stats.winRatePct = stats.winners * 100.0 / (stats.winners + stats.losers);
    if (stats.trades > 0) {
        if (stats.grossLosses <= 1e-9) {
            stats.profitFactorKind = ProfitFactorKind::NoLosses;
        } else {
            stats.profitFactorKind = ProfitFactorKind::Value;
            stats.profitFactor = stats.grossWins / stats.grossLosses;
        }
    }
    stats.feesAllReported = stats.estimatedFeeTrades == 0 && stats.unverifiedFeeTrades == 0;
    stats.commissionNote = commissionProvenanceNote(trades);
    return stats;
}

SymbolSessionStats tradeStatsFor(const SymbolSessionQuery& query)
{
    TradeFilter filter;
    filter.symbol = query.symbol;
    filter.excludeAccount = query.excludeAccount;
    filter.excludeFillSource = query.excludeFillSource;
    filter.includeOpen = false;
    QList<JournalTrade> trades = TradeStore::instance().trades(filter);
    trades.removeIf([&](const JournalTrade& trade) { return trade.closeMs < query.sinceMs; });
    return computeTradeStats(query, trades);
}

} // namespace veltrane
