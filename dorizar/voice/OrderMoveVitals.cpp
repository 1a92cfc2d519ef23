/*
 * Builds per-symbol time lists from session events, derives from them how many order moves a past
 * trade usually had, and words a notice when a trade exceeds that. buildOrderMoveIndex leaves its
 * lists in event order; orderMoveBaseline sorts its own copy before it searches them. The
 * resulting baseline feeds both the threshold and the line.
 */
#include "voice/OrderMoveVitals.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// A fill this close to a trip's entry means the film saw the entry.
constexpr int64_t kEntryFillWindowMs = 5000;

QString orderMoveSymbolKey(const QString& symbol)
{
    return symbol.trimmed().toUpper();
}

int countTimesBetween(const QList<int64_t>& sorted, int64_t from, int64_t to)
{
    // Both ends count. With to before from, the second search stops where it began and the count
    // is 0, not negative.
    const auto first = std::lower_bound(sorted.begin(), sorted.end(), from);
    const auto last = std::upper_bound(first, sorted.end(), to);
    return int(last - first);
}

} // namespace

OrderMoveIndex buildOrderMoveIndex(const QList<OrderMoveEvent>& events)
{
    OrderMoveIndex index;
    for (const OrderMoveEvent& event : events) {
        if (event.kind == QLatin1String("fill"))
            index.fillTimes[orderMoveSymbolKey(event.symbol)].append(event.timeMs);
        // A trailing stop's own moves are not the trader's.
        else if (event.kind == QLatin1String("order_modify") && !event.detail.startsWith(QLatin1String("trail")))
            index.moveTimes[orderMoveSymbolKey(event.symbol)].append(event.timeMs);
    }
    return index;
}

VitalsMoveBaseline orderMoveBaseline(const QList<VitalsTrip>& trips, OrderMoveIndex index)
{
    // The index came in by value, so sorting leaves the caller's lists alone. Both binary searches
    // below depend on this order.
    for (QList<int64_t>& times : index.fillTimes)
        std::sort(times.begin(), times.end());
    for (QList<int64_t>& times : index.moveTimes)
        std::sort(times.begin(), times.end());

    QList<int> counts;
    for (const VitalsTrip& trip : trips) {
        if (trip.openMs <= 0 || trip.closeMs <= 0)
            continue;
        const QString key = orderMoveSymbolKey(trip.symbol);
        // A session nobody recorded must not count as a trade without moves.
        const auto fills = index.fillTimes.constFind(key);
        // For an entry at 100000 ms, a fill at 95000 or 105000 qualifies and one at 94999 does
        // not.
        if (fills == index.fillTimes.constEnd()
            || countTimesBetween(*fills, trip.openMs - kEntryFillWindowMs, trip.openMs + kEntryFillWindowMs) == 0)
            continue;
        const auto moves = index.moveTimes.constFind(key);
        // Once the entry was seen, a symbol without moves gives a true 0, which must pull the
        // percentile down.
        counts.append(moves == index.moveTimes.constEnd() ? 0 : countTimesBetween(*moves, trip.openMs, trip.closeMs));
    }

    VitalsMoveBaseline baseline;
    baseline.trades = int(counts.size());
    // trades is already filled in here, while p90 stays -1 to mark that no habit is known.
    if (baseline.trades < kVitalsMoveMinTrades)
        return baseline;
    std::sort(counts.begin(), counts.end());
    // Nearest rank: 35 trades give ceil(31.5) - 1 = 31, the 32nd smallest count.
    const int rank = int(std::ceil(0.9 * baseline.trades)) - 1;
    baseline.p90 = counts.at(std::clamp(rank, 0, baseline.trades - 1));
    return baseline;
}

int vitalsMoveThreshold(const VitalsMoveBaseline& baseline)
{
    return std::max(3, baseline.p90 + 1);
}

QString vitalsMoveLine(const VitalsMoveBaseline& baseline, const QString& symbol, int moveCount,
                       const std::function<QString(const QString&)>& translate)
{
    if (baseline.p90 < 0)
        return {};
    const int threshold = vitalsMoveThreshold(baseline);
    // Equality, not "at least", keeps the line from repeating on later moves: a p90 of 4 gives
    // lines at 5 and 10 only.
    if (moveCount != threshold && moveCount != 2 * threshold)
        return {};
    const auto tr = [&translate](const char* text) {
        const QString english = QString::fromUtf8(text);
        return translate ? translate(english) : english;
    };
    // The three-string arg fills all places in one pass, so a percent sign in the symbol is not
    // taken for a place.
    if (baseline.p90 > 0)
        return tr("%1 order moves on this %2 trade · 9 in 10 of your trades have %3 or fewer")
            .arg(QString::number(moveCount), symbol, QString::number(baseline.p90));
    return tr("%1 order moves on this %2 trade · 9 in 10 of your trades have none")
        .arg(QString::number(moveCount), symbol);
}

} // namespace veltrane
