/*
 * Turns the journal's closed trades on one symbol into a per-side record of wins, average net and
 * average R. edgeHintFor normalises the symbol, decides from the price whether only trades at
 * scored levels count, and then has computeSideEdge work out each requested side. That decision
 * must come first, because computeSideEdge reads it through the context. The trades behind each
 * side are handed back so that the commission note covers the same ones.
 */
#include "zorevav/EdgeHint.h"
#include "ui/dense/DenseFormats.h"

#include "journal/LevelsStore.h"
#include "journal/TradeProvenance.h"
#include "journal/TradeStore.h"
#include "marketdata/LevelExpectancy.h"
#include "marketdata/Symbols.h"
#include "ui/UiPalette.h"

#include <cmath>

namespace veltrane {

namespace {

constexpr int kEdgeLevelTicks = 3;
const char* const kEdgeDrillAccount = "SIM";
const char* const kEdgeSyntheticFillSource = "SIM_THEO";

// The tolerance is inclusive: with a tick of 0.25, three ticks are 0.75, so 5000.75 is near a
// level at 5000 and 5001.00 is not.
bool nearAnyLevel(double price, const QList<double>& levels, double tolerance)
{
    for (const double level : levels) {
        if (level > 0 && std::abs(price - level) <= tolerance)
            return true;
    }
    return false;
}

} // namespace

QList<double> scoredLevelPrices(const QString& symbol)
{
    LevelsStore& store = LevelsStore::instance();
    const QHash<int64_t, LevelTouchSummary> summaries = store.summariesForSymbol(symbol);
    QList<double> prices;
    for (const LevelObject& level : store.forSymbol(symbol)) {
        // A level without a summary, or with one that counts no touches, has not been tested by
        // the market and contributes no price.
        const auto summary = summaries.constFind(level.id);
        if (summary == summaries.cend() || summary->touchCount <= 0)
            continue;
        if (level.price1 > 0)
            prices.append(level.price1);
        if (level.kind == LevelObject::kZone && level.price2 > 0)
            prices.append(level.price2);
    }
    return prices;
}

// Fills counted with the trades behind the figures, replacing what it held. The context's journal
// must not be null; a null hint means no narrowing to levels.
SideEdge computeSideEdge(const EdgeHintContext& context, int side, QList<JournalTrade>& counted)
{
    TradeFilter filter;
    filter.symbol = context.symbol;
    filter.direction = side;
    filter.includeOpen = false;
    filter.excludeAccount = QString::fromLatin1(kEdgeDrillAccount);
    filter.excludeFillSource = QString::fromLatin1(kEdgeSyntheticFillSource);
    const QList<JournalTrade> trades = context.journal->trades(filter);

    SideEdge edge;
    double netTotal = 0;
    double rSum = 0;
    counted.clear();
    if (context.hint && context.hint->atScoredLevels) {
        const LevelsBySymbol levels{{context.symbol, context.levelPrices}};
        for (const JournalTrade& trade : trades) {
            // Trades are scored one at a time because the combined statistics would not tell which
            // of them matched a level, and counted needs exactly those.
            const LevelExpectancy one = levelTradeStats(QList<JournalTrade>{trade}, levels, kEdgeLevelTicks);
            if (one.count < 1)
                continue;
            counted.append(trade);
            ++edge.n;
            edge.winners += one.wins;
            edge.losers += one.losses;
            netTotal += one.sumNet;
            edge.rCount += one.rCount;
            rSum += one.sumR;
        }
    } else {
        // Without level scope the journal's own summary is used, taken with the same filter as the
        // list so that totals and counted describe the same trades.
        counted = trades;
        const TradeSummary summary = context.journal->summary(filter);
        edge.n = summary.trades;
        edge.winners = summary.winners;
        edge.losers = summary.losers;
        netTotal = summary.netPnl;
        edge.rCount = summary.rCount;
        rSum = summary.rSum;
    }

    // Trades that are neither won nor lost stay out of the rate but count in n: 3 winners, 2
    // losers and 1 other give 60 percent, while the net is averaged over 6. With no winner or
    // loser the rate stays NaN.
    if (edge.winners + edge.losers >= 1)
        edge.winRatePct = edge.winners * 100.0 / (edge.winners + edge.losers);
    if (edge.n > 4)
        edge.avgNet = netTotal / edge.n;
    if (edge.rCount > 4)
        edge.avgR = rSum / edge.rCount;
    // Missing fees take precedence, so a trade with both flags is counted once, as noFeeData.
    for (const JournalTrade& trade : std::as_const(counted)) {
        if (trade.feesMissing)
            ++edge.noFeeData;
        else if (trade.feesEstimated)
            ++edge.estimatedFees;
    }
    return edge;
}

EdgeHint edgeHintFor(const EdgeHintQuery& query)
{
    EdgeHint hint;
    hint.symbol = query.symbol.trimmed().toUpper();
    if (hint.symbol.isEmpty())
        return hint;

    const TradeStore& journal = TradeStore::instance();
    // The context points at the hint being built, so atScoredLevels set below is visible to
    // computeSideEdge without being passed again.
    EdgeHintContext context{hint.symbol, &journal, &hint, {}};
    if (query.price > 0) {
        context.levelPrices = scoredLevelPrices(hint.symbol);
        hint.atScoredLevels =
            nearAnyLevel(query.price, context.levelPrices, kEdgeLevelTicks * tickSizeForSymbol(hint.symbol));
        if (!hint.atScoredLevels)
            context.levelPrices.clear();
    }

    QList<JournalTrade> longTrades;
    QList<JournalTrade> shortTrades;
    // A side of 0 passes both tests and fills both records. A side not asked for keeps n at 0, so
    // enough() is false for it below.
    if (query.side >= 0)
        hint.longSide = computeSideEdge(context, +1, longTrades);
    if (query.side <= 0)
        hint.shortSide = computeSideEdge(context, -1, shortTrades);

    if (hint.longSide.enough() || hint.shortSide.enough()) {
        // The provenance label rests on a wider set than the figures: this filter excludes neither
        // the drill account nor synthetic fills, and it ignores the level scope.
        TradeFilter everyTrade;
        everyTrade.symbol = hint.symbol;
        everyTrade.direction = query.side > 0 ? 1 : (query.side < 0 ? -1 : 0);
        everyTrade.includeOpen = false;
        hint.provenance = fillProvenanceLabel(journal.trades(everyTrade));
        QList<JournalTrade> noted;
        // A side too thin to show adds no trades, so the commission note speaks only for sides
        // that have figures.
        if (hint.longSide.enough())
            noted += longTrades;
        if (hint.shortSide.enough())
            noted += shortTrades;
        hint.commissionNote = commissionProvenanceNote(noted);
    }
    hint.valid = true;
    return hint;
}


QString signedMoneyText(double x)
{
    // Rounded first: a loss under half a cent reads $0.00, not $-0.00.
    const double cents = dense::wholeCents(x);
    // Only the plus is added by hand; the minus comes from the number itself and therefore lands
    // after the dollar sign.
    return QStringLiteral("%1$%2").arg(cents > 0 ? QStringLiteral("+") : QString(), QString::number(cents, 'f', 2));
}

} // namespace veltrane
