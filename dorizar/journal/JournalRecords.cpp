/*
 * Holds the rules for selecting trades, for where a period begins and for reading the gamma part
 * of an entry context. An invalid period start, used as a filter's `from`, sets no lower bound.
 */
#include "journal/JournalRecords.h"

#include <QJsonValue>

#include <algorithm>

namespace veltrane {

namespace {

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasFillFrom(const QList<JournalFill>& fills, const QString& source)
{
    return std::any_of(fills.cbegin(), fills.cend(), [&](const JournalFill& fill) { return sameText(fill.source, source); });
}

} // namespace

// Period 0 starts at midnight, but 1 and 2 keep the time of day: at 15:00 on the 10th, period 1
// starts at 15:00 on the 3rd.
QDateTime journalPeriodStart(int period, const QDateTime& now)
{
    switch (period) {
    case 0:
        return now.date().startOfDay();
    case 1:
        return now.addDays(-7);
    case 2:
        return now.addDays(-30);
    default:
        return {};
    }
}

bool TradeFilter::matches(const JournalTrade& trade) const
{
    if (!includeOpen && trade.closeMs <= 0)
        return false;
    if (direction != 0 && direction != trade.direction)
        return false;
    if (!symbol.isEmpty() && !sameText(symbol, trade.symbol))
        return false;
    if (!account.isEmpty() && !sameText(account, trade.account))
        return false;
    if (!excludeAccount.isEmpty() && sameText(excludeAccount, trade.account))
        return false;
    if (!excludeFillSource.isEmpty()
        && (hasFillFrom(trade.entryFills, excludeFillSource) || hasFillFrom(trade.exitFills, excludeFillSource)))
        return false;
    if (trade.rating < minRating)
        return false;
    // Both bounds are inclusive and test the open time, never the close.
    if (from.isValid() && trade.openMs < from.toMSecsSinceEpoch())
        return false;
    if (to.isValid() && trade.openMs > to.toMSecsSinceEpoch())
        return false;
    if (tagIds.isEmpty())
        return true;

    // With tags 2 and 5 wanted and only 5 on the trade, `found` is 1: enough for any, short of the
    // 2 needed for all.
    qsizetype found = 0;
    for (const int32_t id : tagIds)
        found += trade.tagIds.contains(id) ? 1 : 0;
    return matchAllTags ? found == tagIds.size() : found >= 1;
}

// Without a filled "gamma" object the defaults stand: sign 0 and NaN. An unknown regime also
// leaves sign 0, yet the two numbers are still read.
EntryGamma readEntryGamma(const QJsonObject& entry)
{
    EntryGamma result;
    const QJsonObject gamma = entry.value(QLatin1String("gamma")).toObject();
    if (gamma.isEmpty())
        return result;
    const QString regime = gamma.value(QLatin1String("regime")).toString().trimmed();
    if (sameText(regime, QStringLiteral("positive")))
        result.sign = 1;
    else if (sameText(regime, QStringLiteral("negative")))
        result.sign = -1;
    result.zeroDtePct = journalNumberOrNaN(gamma.value(QLatin1String("zeroDtePct")));
    result.wallDistPts = journalNumberOrNaN(gamma.value(QLatin1String("wallDistPts")));
    return result;
}

} // namespace veltrane
