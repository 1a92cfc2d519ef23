/*
 * Turns a request into the figures and texts of a report card. A filter derived from the request's
 * scope is read from the store, keepScope() narrows the result to one setup or tag, and the
 * remaining trades are summed into tiles or sorted into R bins. The provenance label takes its
 * own, wider read. Nothing is cached between calls, so a caller needing several figures reads the
 * list once and hands it to the functions taking a list.
 */
#include "journal/ReportCard.h"

#include "journal/TradeProvenance.h"
#include "journal/TradeStore.h"

#include <cmath>

namespace veltrane {

namespace {

// Kind 0 keeps all; a tag keeps its carriers; a setup keeps its own snapshot's trades,
// since two playbooks may reuse one node id.
void keepScope(const ReportCardRequest& request, QList<JournalTrade>& trades)
{
    if (request.scopeKind == ReportCardWholeBook)
        return;
    if (request.scopeKind == ReportCardTag) {
        trades.removeIf([&](const JournalTrade& trade) { return !trade.tagIds.contains(request.scopeId); });
        return;
    }
    trades.removeIf([&](const JournalTrade& trade) {
        // A trade with snapshot -1 or node 0 is dropped before the ids are compared, so a request
        // still holding its default ids matches nothing.
        return trade.playbookSnapshotId == -1 || trade.playbookNodeId == 0 || trade.playbookNodeId != request.scopeId
               || trade.playbookSnapshotId != request.snapshotId;
    });
}

// NaN marks a ratio that could not be formed and becomes a dash. Profit factor alone needs
// anyWinner: wins without losses read as infinity, neither as a dash.
void fillTileTexts(ReportCardTiles& tiles, bool anyWinner)
{
    tiles.countText = QString::number(tiles.count);
    if (tiles.smallSample) {
        tiles.winRateText = tiles.expectancyText = tiles.profitFactorText = kReportCardDash;
        return;
    }
    tiles.winRateText = std::isnan(tiles.winRatePct) ? kReportCardDash : QString::asprintf("%.0f%%", tiles.winRatePct);
    tiles.expectancyText = std::isnan(tiles.expectancyR) ? kReportCardDash : QString::asprintf("%+.2fR", tiles.expectancyR);
    if (!std::isnan(tiles.profitFactor))
        tiles.profitFactorText = QString::asprintf("%.2f", tiles.profitFactor);
    else
        tiles.profitFactorText = anyWinner ? kReportCardInfinity : kReportCardDash;
}

} // namespace

const TradeStore& reportCardStore(const TradeStore* store)
{
    return store ? *store : TradeStore::instance();
}

TradeFilter reportCardFilter(const ReportCardRequest& request)
{
    // Both exclusions overwrite whatever the scope carried, while its dates and other conditions
    // stay.
    TradeFilter filter = request.scope;
    filter.excludeFillSource = QStringLiteral("SIM_THEO");
    filter.excludeAccount = QStringLiteral("SIM");
    return filter;
}

QList<JournalTrade> reportCardTrades(const ReportCardRequest& request, const TradeStore* store)
{
    TradeFilter filter = reportCardFilter(request);
    filter.includeOpen = false;
    QList<JournalTrade> trades = reportCardStore(store).trades(filter);
    keepScope(request, trades);
    return trades;
}

// One pass over the card's trades gives what the store's performance figures and R
// histogram of the same filter would, without copying the book again.
ReportCardTiles reportCardTilesOf(const QList<JournalTrade>& trades)
{
    StatsAccumulator sums;
    for (const JournalTrade& trade : trades)
        sums.add(trade.netPnl, trade.rMultiple);
    ReportCardTiles tiles;
    tiles.count = sums.trades;
    // Decided trades are winners plus losers, so 6 winners, 2 losers and 2 others give a count of
    // 10 and a win rate of 6 / 8 = 75%.
    tiles.decided = sums.winners + sums.losers;
    if (tiles.decided > 0)
        tiles.winRatePct = sums.winners * 100.0 / tiles.decided;
    if (sums.rCount > 0)
        tiles.expectancyR = sums.rSum / sums.rCount;
    // Without this bound a book with no losses would divide by zero; the factor stays NaN and the
    // text decides between infinity and dash.
    if (sums.lossSum > 1e-9)
        tiles.profitFactor = sums.winSum / sums.lossSum;
    tiles.empty = tiles.count < 1;
    // The test looks at decided trades, not at the count: 10 trades with 4 decided are still a
    // small sample. An empty card is never one.
    tiles.smallSample = tiles.count >= 1 && tiles.decided <= 4;
    fillTileTexts(tiles, sums.winners > 0);
    return tiles;
}

RHistogram rHistogramOf(const QList<JournalTrade>& trades)
{
    RHistogram histogram;
    for (const JournalTrade& trade : trades) {
        // NaN has to be caught first, because the bin number is used directly as an array index.
        if (std::isnan(trade.rMultiple))
            ++histogram.noStop;
        else
            ++histogram.bins[std::size_t(rHistogramBin(trade.rMultiple))];
    }
    return histogram;
}

ReportCardTiles computeReportCardTiles(const ReportCardRequest& request, const TradeStore* store)
{
    return reportCardTilesOf(reportCardTrades(request, store));
}

RHistogram reportCardRHistogram(const ReportCardRequest& request, const TradeStore* store)
{
    return rHistogramOf(reportCardTrades(request, store));
}

QString cardProvenanceLabel(const ReportCardRequest& request, const TradeStore* store)
{
    // The simulated trades must be seen to be named, though the figures leave them out.
    TradeFilter seen = request.scope;
    seen.excludeAccount.clear();
    seen.excludeFillSource.clear();
    seen.includeOpen = false;
    QList<JournalTrade> trades = reportCardStore(store).trades(seen);
    keepScope(request, trades);
    return fillProvenanceLabel(trades);
}

QString journaledFillsLine(int fills)
{
    return QStringLiteral("Computed from %1 journaled fills · Verified by your Veltrane journal").arg(fills);
}

int journaledFillCount(const QList<JournalTrade>& trades)
{
    int fills = 0;
    for (const JournalTrade& trade : trades)
        fills += int(trade.entryFills.size() + trade.exitFills.size());
    return fills;
}

} // namespace veltrane
