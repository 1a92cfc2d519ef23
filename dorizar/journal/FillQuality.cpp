/*
 * Live fills are measured against recorded quotes, order events and book depth. Grading finds the
 * last quote before a fill, derives spread, slippage and cost from its mid, then looks up later
 * quotes for the markouts. The order match and the queue estimate are separate calculations that
 * grading does not call; the summary takes the queue figure from each fill it is given. Quotes and
 * events must come in ascending time, because the searches rely on that order.
 */
#include "journal/FillQuality.h"

#include "marketdata/SessionLogOrderText.h"
#include "marketdata/Symbols.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int64_t kIntentWindowMs = 23400000; // six and a half hours
// An arrival quote exactly this old still counts; one millisecond older leaves the fill ungraded.
constexpr int64_t kArrivalMaxAgeMs = 3000;
constexpr int64_t kMarkoutToleranceMs = 1500;
constexpr double kFallbackTick = 0.01;
constexpr int kCostliestKept = 12;

// Half a tick is the tolerance for treating two prices as the same level, so floating-point noise
// does not split them. With no usable tick size the fallback gives 0.005.
double halfTickOf(double tickSize)
{
    return (tickSize > 0.0 ? tickSize : kFallbackTick) * 0.5;
}

bool isTwoSidedQuote(const TopOfBookQuote& quote)
{
    // Written so that a NaN side fails too.
    return quote.bid > 0.0 && quote.bid < quote.ask;
}

double quoteMid(const TopOfBookQuote& quote)
{
    return (quote.bid + quote.ask) / 2.0;
}

// The last quote at or before `ms`, or null.
const TopOfBookQuote* lastQuoteAtOrBefore(const QList<TopOfBookQuote>& quotes, int64_t ms)
{
    // The search finds the first quote later than the time and steps back one, so among quotes
    // sharing a millisecond the last in the list wins. The pointer refers into the caller's list
    // and is valid only while that list is unchanged.
    const auto after = std::upper_bound(quotes.cbegin(), quotes.cend(), ms,
                                        [](int64_t t, const TopOfBookQuote& quote) { return t < quote.unixMs; });
    return after == quotes.cbegin() ? nullptr : &*(after - 1);
}

// Signed by side, in ticks: a buy at 100.00 with a mid of 100.50 later and a 0.25 tick gives +2, a
// sale gives -2.
double markoutAfter(const QList<TopOfBookQuote>& quotes, const FillPoint& fill, int side, double tick, int64_t k)
{
    const TopOfBookQuote* quote = lastQuoteAtOrBefore(quotes, fill.unixMs + k);
    // The quote must be newer than the fill as well as close to the target time. At one second the
    // 1500 ms tolerance alone would reach back to 500 ms before the fill and pass off an earlier
    // market as the reaction.
    if (!quote || quote->unixMs <= fill.unixMs || quote->unixMs < fill.unixMs + k - kMarkoutToleranceMs
        || !isTwoSidedQuote(*quote))
        return std::numeric_limits<double>::quiet_NaN();
    return (quoteMid(*quote) - fill.price) * side / tick;
}

int32_t newYorkHour(int64_t ms)
{
    static const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    return QDateTime::fromMSecsSinceEpoch(ms, newYork).time().hour();
}

} // namespace

QString futuresFamilyRoot(const QString& symbol)
{
    static const QHash<QString, QString> families = {
        {QStringLiteral("ES"), QStringLiteral("ES")},     {QStringLiteral("MES"), QStringLiteral("ES")},
        {QStringLiteral("NQ"), QStringLiteral("NQ")},     {QStringLiteral("MNQ"), QStringLiteral("NQ")},
        {QStringLiteral("RTY"), QStringLiteral("RTY")},   {QStringLiteral("M2K"), QStringLiteral("RTY")},
        {QStringLiteral("GC"), QStringLiteral("GC")},     {QStringLiteral("MGC"), QStringLiteral("GC")},
        {QStringLiteral("CL"), QStringLiteral("CL")},     {QStringLiteral("MCL"), QStringLiteral("CL")},
        {QStringLiteral("6E"), QStringLiteral("6E")},     {QStringLiteral("6B"), QStringLiteral("6B")},
        {QStringLiteral("FDAX"), QStringLiteral("FDAX")}, {QStringLiteral("FGBL"), QStringLiteral("FGBL")},
    };
    // The same cut as the contract-month strip: two year digits, then one.
    return families.value(stripFuturesMonthCode(symbol));
}

// Looks for submits and price changes within half a tick of the fill price, on the same contract
// root, so the contract month does not matter. The events must be in time order, as the loop stops
// at the first one after the fill.
OrderIntentMatch findOrderIntent(const FillPoint& fill, const QString& symbol, double tickSize,
                                 const QList<RecordedOrderEvent>& events)
{
    OrderIntentMatch match;
    if (fill.qty == 0 || !(fill.price > 0.0))
        return match;
    const bool fillIsBuy = fill.qty > 0;
    const QString root = stripFuturesMonthCode(symbol);
    const double half = halfTickOf(tickSize);
    const int64_t windowStart = fill.unixMs - kIntentWindowMs;
    for (const RecordedOrderEvent& event : events) {
        if (event.unixMs > fill.unixMs)
            break;
        if (event.unixMs < windowStart || stripFuturesMonthCode(event.symbol) != root)
            continue;
        double price = 0.0;
        if (event.type == kOrderSubmitEventType) {
            bool isBuy = false;
            if (!parseLimitSubmitText(event.detail, isBuy, price) || isBuy != fillIsBuy)
                continue;
        } else if (event.type == kOrderModifyEventType) {
            // Only a price is read from a modify, so unlike a submit it is matched without a check
            // of its side.
            if (!parseMovePriceText(event.detail, price))
                continue;
        } else {
            continue;
        }
        if (std::abs(price - fill.price) < half) {
            match.found = true;
            // Each later match overwrites the time, which ends as the latest one at or before the
            // fill, while the count keeps how many there were.
            match.eventMs = event.unixMs;
            ++match.matches;
        }
    }
    return match;
}

double queueAheadAtPrice(bool isBuy, double price, const BookSnapshot& book, double tickSize)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    if (book.bids.isEmpty() || book.asks.isEmpty())
        return kNaN;
    const double half = halfTickOf(tickSize);
    const double bestBid = book.bids.first().price;
    const double bestAsk = book.asks.first().price;
    if (isBuy ? price >= bestAsk - half : price <= bestBid + half)
        return kNaN;
    if (isBuy ? price > bestBid + half : price < bestAsk - half)
        return 0.0;
    const QList<BookLevel>& side = isBuy ? book.bids : book.asks;
    for (const BookLevel& level : side) {
        if (std::abs(level.price - price) < half)
            return level.size;
    }
    if (isBuy ? price < side.last().price - half : price > side.last().price + half)
        return kNaN;
    return 0.0;
}

// The identifying fields and the hour are filled before any check, so an ungraded fill can still
// be listed and counted. The queue size and resting time keep their defaults here.
FillQuality gradeFill(const FillPoint& fill, int64_t tradeId, const QString& symbol, const QString& bookSymbol,
                      const QList<TopOfBookQuote>& quotes, double tickSize, double pointValue)
{
    FillQuality q;
    q.tradeId = tradeId;
    q.fillMs = fill.unixMs;
    q.symbol = symbol;
    q.bookSymbol = bookSymbol;
    q.qty = fill.qty;
    q.price = fill.price;
    q.hourNy = newYorkHour(fill.unixMs);
    if (fill.qty == 0 || !(fill.price > 0.0) || !(tickSize > 0.0) || quotes.isEmpty())
        return q;
    const TopOfBookQuote* arrival = lastQuoteAtOrBefore(quotes, fill.unixMs);
    if (!arrival || arrival->unixMs <= fill.unixMs - kArrivalMaxAgeMs - 1 || !isTwoSidedQuote(*arrival))
        return q;
    const int side = fill.qty >= 1 ? 1 : -1;
    q.graded = true;
    q.arrivalMid = quoteMid(*arrival);
    q.spreadTicks = (arrival->ask - arrival->bid) / tickSize;
    // Buying 2 at 100.25 against 100.00 / 100.25 with a 0.25 tick gives a mid of 100.125 and 0.5
    // ticks paid; at a point value of 50 the cost is 12.5. Multiplying by the side makes a sale
    // below the mid positive as well.
    q.slippageTicks = (fill.price - q.arrivalMid) * side / tickSize;
    q.slippageCost = std::abs(fill.qty) * (q.slippageTicks * tickSize * pointValue);
    q.markout1s = markoutAfter(quotes, fill, side, tickSize, 1000);
    q.markout5s = markoutAfter(quotes, fill, side, tickSize, 5000);
    q.markout30s = markoutAfter(quotes, fill, side, tickSize, 30000);
    q.markout60s = markoutAfter(quotes, fill, side, tickSize, 60000);
    return q;
}

FillQualitySummary summarizeFillQuality(const QList<FillQuality>& fills)
{
    FillQualitySummary summary;
    QList<double> queues;
    for (const FillQuality& fill : fills) {
        ++summary.fillCount;
        // Taken before the book and grading checks, so ungraded fills with a finite queue size
        // count in the median too.
        if (std::isfinite(fill.queueAhead))
            queues.append(fill.queueAhead);
        // Fills that have a book but no grade raise neither this count nor the graded one, so the
        // two need not add up to the fill count.
        if (fill.bookSymbol.isEmpty()) {
            ++summary.noRecordedBook;
            continue;
        }
        if (!fill.graded)
            continue;
        ++summary.graded;
        summary.costSum += fill.slippageCost;
        summary.slippageTicksSum += fill.slippageTicks;
        FillHourBucket& bucket = summary.byHour[fill.hourNy];
        ++bucket.count;
        bucket.costSum += fill.slippageCost;
        bucket.slippageTicksSum += fill.slippageTicks;
        // Has its own count because a graded fill may lack this markout: an average must divide by
        // that count, and one NaN added to the sum would spoil the whole hour.
        if (std::isfinite(fill.markout60s)) {
            bucket.markout60Sum += fill.markout60s;
            ++bucket.markout60Count;
        }
        summary.costliest.append(fill);
    }
    // Stable, so fills of equal cost keep their input order and the cut below gives the same
    // result each time.
    std::stable_sort(summary.costliest.begin(), summary.costliest.end(),
                     [](const FillQuality& a, const FillQuality& b) { return a.slippageCost > b.slippageCost; });
    if (summary.costliest.size() > kCostliestKept)
        summary.costliest.resize(kCostliestKept);
    summary.queueSamples = int32_t(queues.size());
    if (!queues.isEmpty()) {
        std::sort(queues.begin(), queues.end());
        const qsizetype mid = queues.size() / 2;
        summary.queueAheadMedian = queues.size() % 2 ? queues.at(mid) : (queues.at(mid - 1) + queues.at(mid)) / 2.0;
    }
    return summary;
}

} // namespace veltrane
