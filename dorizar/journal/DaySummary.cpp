/*
 * Folds a list of trades into one DaySummary in a single pass, then turns the tag uses gathered on
 * the way into a sorted list. The date is only stored in the result, not used to pick trades. It
 * keeps sums and counts rather than averages, so readers do their own division.
 */
#include "journal/DaySummary.h"
#include "ui/dense/DenseFormats.h"

#include "journal/TagPalette.h"
#include "ui/UiPrefs.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace veltrane {

DaySummary summarizeDay(const QList<JournalTrade>& trades, const QList<JournalTag>& tags, const QDate& date)
{
    DaySummary s;
    s.date = date;
    QMap<int, int> tagUses;
    for (const JournalTrade& trade : trades) {
        if (trade.closeMs <= 0)
            continue;
        ++s.tradeCount;
        s.gross += trade.grossPnl;
        s.fees += trade.fees;
        s.net += trade.netPnl;
        // Each closed trade lands in exactly one of the three, so wins, losses and scratches add
        // up to tradeCount.
        if (trade.netPnl > 0.0)
            ++s.wins;
        else if (trade.netPnl < 0.0)
            ++s.losses;
        else
            ++s.scratches;
        // NaN marks a trade without an R value; one added in would turn the whole sum to NaN.
        // rCount is the number to divide by.
        if (!std::isnan(trade.rMultiple)) {
            s.rSum += trade.rMultiple;
            ++s.rCount;
        }
        if (trade.openMs >= 1 && trade.closeMs >= 1)
            s.holdMsTotal += trade.closeMs - trade.openMs;
        if (trade.playbookSnapshotId != -1 && trade.playbookNodeId != 0)
            ++s.setupLinkedCount;
        if (trade.tagIds.isEmpty())
            ++s.untaggedCount;
        for (const int32_t tagId : trade.tagIds)
            ++tagUses[tagId];
        // The first closed trade seeds both ends, so a day of only losses has a negative best, not
        // 0. Ties keep the earlier trade.
        if (!s.hasExtremes) {
            s.hasExtremes = true;
            s.bestNet = s.worstNet = trade.netPnl;
            s.bestSymbol = s.worstSymbol = trade.symbol;
            s.bestCloseMs = s.worstCloseMs = trade.closeMs;
            continue;
        }
        if (trade.netPnl > s.bestNet) {
            s.bestNet = trade.netPnl;
            s.bestSymbol = trade.symbol;
            s.bestCloseMs = trade.closeMs;
        }
        if (trade.netPnl < s.worstNet) {
            s.worstNet = trade.netPnl;
            s.worstSymbol = trade.symbol;
            s.worstCloseMs = trade.closeMs;
        }
    }
    for (auto it = tagUses.cbegin(); it != tagUses.cend(); ++it) {
        const auto tag = std::find_if(tags.begin(), tags.end(), [&](const JournalTag& t) { return t.id == it.key(); });
        // Uses of a tag id that is not in the given list are dropped.
        if (tag == tags.end())
            continue;
        s.tagCounts.append({tag->id, tag->name, TagPalette::color(tag->colorIndex), it.value()});
    }
    std::stable_sort(s.tagCounts.begin(), s.tagCounts.end(), [](const DayTagCount& a, const DayTagCount& b) {
        if (a.count != b.count)
            return a.count > b.count;
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return s;
}

QString formatSignedDollars(double value)
{
    return tradeModeLabel(dense::moneyText(value, {2, true}));
}

} // namespace veltrane
