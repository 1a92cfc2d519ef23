/*
 * Maps a moment to its New York trade date, finds the 18:00 that opened that day, and sums the
 * results of the session since a given start. The sum walks the store's closed trips forward from
 * that start and adds the open trips' realised part last, so the drawdown covers closed trips
 * alone.
 */
#include "journal/SessionRealized.h"

#include "journal/TradeStore.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

QTimeZone newYorkZone()
{
    static const QTimeZone zone(QByteArrayLiteral("America/New_York"));
    return zone;
}

} // namespace

QDate newYorkTradeDate(const QDateTime& moment)
{
    const QTimeZone zone = newYorkZone();
    const QDateTime local = zone.isValid() ? moment.toTimeZone(zone) : moment.toLocalTime();
    return local.time().hour() >= 18 ? local.date().addDays(1) : local.date();
}

// At 19:00 on the 4th the trade date is the 5th, at 10:00 on the 5th it still is; both give 18:00
// on the 4th.
int64_t tradeDayStartMs(int64_t nowMs)
{
    const QDate tradeDate = newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC));
    const QTimeZone zone = newYorkZone();
    const QDateTime start = zone.isValid() ? QDateTime(tradeDate.addDays(-1), QTime(18, 0), zone)
                                           : QDateTime(tradeDate.addDays(-1), QTime(18, 0));
    return start.toMSecsSinceEpoch();
}

TradeFilter excludeSimTradeFilter()
{
    TradeFilter filter;
    filter.includeOpen = false;
    filter.excludeAccount = QStringLiteral("SIM");
    return filter;
}

SessionRealized sessionRealizedSince(int64_t sinceMs)
{
    const TradeStore& store = TradeStore::instance();
    const TradeFilter filter = excludeSimTradeFilter();
    // Closed trips are kept in close order, so only the session's tail is read.
    const QList<JournalTrade>& closed = store.closedTrades();
    // The comparison is strict, so a trip closed exactly at `sinceMs` counts.
    auto it = std::lower_bound(closed.cbegin(), closed.cend(), sinceMs,
                               [](const JournalTrade& trade, int64_t ms) { return trade.closeMs < ms; });
    SessionRealized figure;
    double peak = 0.0;
    for (; it != closed.cend(); ++it) {
        // One NaN would stay in the running sum for good.
        if (!filter.matches(*it) || !std::isfinite(it->netPnl))
            continue;
        figure.realized += it->netPnl;
        ++figure.closedCount;
        peak = std::max(peak, figure.realized);
        // Results of +100, -150 and +30 peak at 100, fall to -50 and end at -20, with a drawdown
        // of 150.
        figure.drawdown = std::max(figure.drawdown, peak - figure.realized);
    }
    const double open = store.openPnl(excludeSimTradeFilter().excludeAccount);
    figure.realized += std::isfinite(open) ? open : 0.0;
    return figure;
}

} // namespace veltrane
