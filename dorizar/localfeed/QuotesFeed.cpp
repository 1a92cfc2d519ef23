// The "quotes" feed: what the order-flow tracker holds per symbol, each row with its own
// age and staleness verdict.
#include "localfeed/LocalDataServer.h"
#include "localfeed/OrderFlowTracker.h"
#include "marketdata/DepthBook.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kQuotesNothingSeen[] =
    "No prints or depth have reached the terminal yet. Open a chart or a DOM on the symbols you want and they show "
    "up here.";
constexpr char kQuotesNothingPrinted[] = "Nothing has printed on the symbols the terminal is watching yet.";
constexpr char kQuotesAsOfBasis[] =
    "The OLDEST row in this set. The envelope reads fresh only when every symbol does; each row carries its own "
    "asOfMs, ageMs and stale verdict, so judge a symbol by its row.";

// Members go in in ascending key order, so every insert lands at the end.
QJsonObject quotesTapeObject(const OrderFlowTracker::TapeWindow& tape, int64_t nowMs)
{
    QJsonObject object;
    object.insert(QLatin1String("buyVolume"), tape.buyVolume);
    object.insert(QLatin1String("delta"), tape.buyVolume - tape.sellVolume);
    object.insert(QLatin1String("prints"), qint64(tape.prints));
    object.insert(QLatin1String("sellVolume"), tape.sellVolume);
    object.insert(QLatin1String("sinceMs"), qint64(tape.sinceMs));
    object.insert(QLatin1String("windowMs"), qint64(nowMs - tape.sinceMs));
    return object;
}

// One symbol's row and its as-of time (0: none): the print's time, raised to the book's.
QJsonObject quotesRow(const OrderFlowTracker& tracker, const OrderFlowTracker::Snapshot& snap, int64_t nowMs,
                      int64_t* rowTimeMs)
{
    int64_t rowTime = snap.hasPrint && snap.lastPrintMs >= 1 ? snap.lastPrintMs : 0;
    if (snap.hasBook)
        rowTime = std::max(rowTime, snap.bookMs);
    const int64_t age = nowMs - rowTime;
    const bool timed = rowTime >= 1;
    OrderFlowTracker::TapeWindow tape;
    const bool hasTape = tracker.tapeWindow(snap.symbol, &tape) && tape.prints >= 1;

    QJsonObject row;
    if (timed) {
        row.insert(QLatin1String("ageMs"), qint64(age));
        row.insert(QLatin1String("asOfMs"), qint64(rowTime));
    }
    if (snap.hasBook && snap.bestAsk > 0) {
        row.insert(QLatin1String("ask"), snap.bestAsk);
        row.insert(QLatin1String("askSize"), snap.bestAskSize);
    }
    if (snap.hasBook && snap.bestBid > 0) {
        row.insert(QLatin1String("bid"), snap.bestBid);
        row.insert(QLatin1String("bidSize"), snap.bestBidSize);
    }
    if (snap.hasBook)
        row.insert(QLatin1String("bookAtMs"), qint64(snap.bookMs));
    if (timed && age < 0)
        row.insert(QLatin1String("clockDisagreement"), true);
    if (snap.hasBook && snap.crossed)
        row.insert(QLatin1String("crossedFrame"), true);
    if (snap.hasPrint) {
        row.insert(QLatin1String("last"), snap.lastPrice);
        row.insert(QLatin1String("lastAggressor"), snap.lastIsBuy ? QLatin1String("buy") : QLatin1String("sell"));
        row.insert(QLatin1String("lastAtMs"), qint64(snap.lastPrintMs));
        row.insert(QLatin1String("lastSize"), snap.lastSize);
    }
    if (timed) {
        row.insert(QLatin1String("stale"), age < 0 || age > LocalDataServer::kQuotesStaleAfterMs);
        row.insert(QLatin1String("staleAfterMs"), LocalDataServer::kQuotesStaleAfterMs);
    }
    row.insert(QLatin1String("symbol"), snap.symbol);
    if (hasTape)
        row.insert(QLatin1String("tape"), quotesTapeObject(tape, nowMs));
    *rowTimeMs = rowTime;
    return row;
}

} // namespace

LocalFeedResult buildQuotesFeed()
{
    const OrderFlowTracker& tracker = OrderFlowTracker::instance();
    LocalFeedResult result;
    const QStringList symbols = tracker.symbols();
    if (symbols.isEmpty()) {
        result.reason = QString::fromUtf8(kQuotesNothingSeen);
        return result;
    }
    const int64_t now = depthClockMs();
    int64_t oldest = 0;
    QJsonArray rows;
    for (const QString& symbol : symbols) {
        OrderFlowTracker::Snapshot snap;
        if (!tracker.snapshot(symbol, &snap))
            continue;
        int64_t rowTime = 0;
        rows.append(quotesRow(tracker, snap, now, &rowTime));
        if (rowTime >= 1 && (oldest == 0 || rowTime < oldest))
            oldest = rowTime;
    }
    if (rows.isEmpty()) {
        result.reason = QString::fromUtf8(kQuotesNothingPrinted);
        return result;
    }
    result.available = true;
    result.count = int32_t(rows.size());
    result.data = rows;
    result.asOfMs = oldest;
    if (oldest >= 1)
        result.asOfBasis = QString::fromUtf8(kQuotesAsOfBasis);
    return result;
}

} // namespace veltrane
