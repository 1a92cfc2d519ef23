/*
 * Closed trades are graded in one pass by the share of their best profit they kept. Each one is
 * counted as imported, never favorable or graded, and only the graded ones feed the sums, the
 * giveback buckets, the points and the median.
 */
#include "journal/ExitEfficiency.h"

#include <algorithm>
#include <iterator>

namespace veltrane {

namespace {

// Upper bounds, each exclusive: a trade netting 75 from a peak of 100 gives back exactly 0.25 and
// falls in the third bucket, not the second.
constexpr double kGivebackBounds[] = {0.1, 0.25, 0.5, 0.75, 0.9};
const QString kTheoreticalFillSource = QStringLiteral("SIM_THEO");

// Imported fills carry no excursion marks; simulated option legs are the terminal's own.
bool hasImportedFill(const JournalTrade& trade)
{
    for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
        for (const JournalFill& fill : *fills) {
            // A fill without a source counts as the terminal's own.
            if (!fill.source.isEmpty() && fill.source.compare(kTheoreticalFillSource, Qt::CaseInsensitive) != 0)
                return true;
        }
    }
    return false;
}

QColor firstTagColor(const JournalTrade& trade, const QHash<int32_t, QColor>& tagColors)
{
    for (const int32_t id : trade.tagIds) {
        const QColor color = tagColors.value(id);
        if (color.isValid())
            return color;
    }
    return QColor();
}

} // namespace

ExitEfficiency exitEfficiency(const QList<JournalTrade>& trades, const QHash<int32_t, QColor>& tagColors)
{
    ExitEfficiency result;
    QList<double> efficiencies;
    for (const JournalTrade& trade : trades) {
        if (trade.closeMs <= 0)
            continue;
        if (hasImportedFill(trade)) {
            ++result.imported;
            continue;
        }
        // Taking the net into the peak keeps the efficiency at 1 or below even when the mark
        // missed the final profit. With net 60, gross 70 and mfe 100 the peak is 100, the
        // efficiency 0.6 and the giveback 0.4, bucket index 2.
        const double peak = std::max({trade.netPnl, trade.grossPnl, trade.mfe});
        if (!(peak > 0.0)) {
            ++result.neverFavorable;
            continue;
        }
        ++result.graded;
        result.netSum += trade.netPnl;
        result.peakSum += peak;
        const double heat = trade.mae < 0.0 ? -trade.mae : 0.0;
        result.heatSum += heat;

        const double efficiency = trade.netPnl / peak;
        efficiencies.append(efficiency);
        const double giveback = 1.0 - efficiency;
        // Starts at the last bucket, which has no upper bound: a net of -50 after a peak of 100
        // gives back 1.5 and stays there.
        std::size_t bucket = std::size(kGivebackBounds);
        for (std::size_t i = 0; i < std::size(kGivebackBounds); ++i) {
            if (giveback < kGivebackBounds[i]) {
                bucket = i;
                break;
            }
        }
        ++result.givebackBuckets[bucket];
        result.points.append(ExitPoint{trade.id, peak, trade.netPnl, heat, firstTagColor(trade, tagColors)});
    }
    if (!efficiencies.isEmpty()) {
        std::sort(efficiencies.begin(), efficiencies.end());
        const qsizetype n = efficiencies.size();
        result.medianEfficiency =
            n % 2 == 1 ? efficiencies.at(n / 2) : (efficiencies.at(n / 2 - 1) + efficiencies.at(n / 2)) / 2.0;
    }
    return result;
}

} // namespace veltrane
