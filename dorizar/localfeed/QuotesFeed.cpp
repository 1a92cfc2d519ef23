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

QJsonObject quotesTapeObject(const OrderFlowTracker::TapeWindow& tape, int64_t nowMs)
{
    QJsonObject object;
    object.insert(QStringLiteral("delta"), tape.buyVolume - tape.sellVolume);
    object.insert(QStringLiteral("buyVolume"), tape.buyVolume);
    object.insert(QStringLiteral("sellVolume"), tape.sellVolume);
    object.insert(QStringLiteral("prints"), qint64(tape.prints));
    object.insert(QStringLiteral("sinceMs"), qint64(tape.sinceMs));
    object.insert(QStringLiteral("windowMs"), qint64(nowMs - tape.sinceMs));
    return object;
}

// One symbol's row and its as-of time (0: none).
QJsonObject quotesRow(const OrderFlowTracker& tracker, const OrderFlowTracker::Snapshot& snap, int64_t nowMs,
                      int64_t* rowTimeMs)
{
    QJsonObject row;
    row.insert(QStringLiteral("symbol"), snap.symbol);
    int64_t rowTime = 0;
    if (snap.hasPrint) {
        row.insert(QStringLiteral("last"), snap.lastPrice);
        row.insert(QStringLiteral("lastSize"), snap.lastSize);
        row.insert(QStringLiteral("lastAggressor"), snap.lastIsBuy ? QStringLiteral("buy") : QStringLiteral("sell"));
        row.insert(QStringLiteral("lastAtMs"), qint64(snap.lastPrintMs));
        rowTime = snap.lastPrintMs >= 1 ? snap.lastPrintMs : 0;
    }
    if (snap.hasBook) {
        if (snap.bestBid > 0) {
            row.insert(QStringLiteral("bid"), snap.bestBid);
            row.insert(QStringLiteral("bidSize"), snap.bestBidSize);
        }
        if (snap.bestAsk > 0) {
            row.insert(QStringLiteral("ask"), snap.bestAsk);
            row.insert(QStringLiteral("askSize"), snap.bestAskSize);
        }
        row.insert(QStringLiteral("bookAtMs"), qint64(snap.bookMs));
        if (snap.crossed)
            row.insert(QStringLiteral("crossedFrame"), true);
        rowTime = std::max(rowTime, snap.bookMs);
    }
    OrderFlowTracker::TapeWindow tape;
    if (tracker.tapeWindow(snap.symbol, &tape) && tape.prints >= 1)
        row.insert(QStringLiteral("tape"), quotesTapeObject(tape, nowMs));
    if (rowTime >= 1) {
        const int64_t age = nowMs - rowTime;
        row.insert(QStringLiteral("asOfMs"), qint64(rowTime));
        row.insert(QStringLiteral("ageMs"), qint64(age));
        row.insert(QStringLiteral("staleAfterMs"), LocalDataServer::kQuotesStaleAfterMs);
        row.insert(QStringLiteral("stale"), age < 0 || age > LocalDataServer::kQuotesStaleAfterMs);
        if (age < 0)
            row.insert(QStringLiteral("clockDisagreement"), true);
    }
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
