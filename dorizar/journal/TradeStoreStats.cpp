// The journal's statistics, each a fresh pass over the trades in memory.
#include "journal/TradeStore.h"

#include "journal/JournalChipPalette.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// The local calendar day of a close, asking the time zone only when a close leaves the
// previous one's day: each look-up re-reads the zone file's status.
class StatsLocalDayOfClose {
public:
    QDate at(int64_t closeMs)
    {
        if (closeMs < startMs_ || closeMs >= endMs_) {
            day_ = QDateTime::fromMSecsSinceEpoch(closeMs).date();
            // Both ends come from the calendar rather than from adding 24 hours, so a day of 23 or
            // 25 hours at a clock change still gets its true bounds.
            startMs_ = day_.startOfDay().toMSecsSinceEpoch();
            endMs_ = day_.addDays(1).startOfDay().toMSecsSinceEpoch();
        }
        return day_;
    }

private:
    QDate day_;
    // Start 1 and end 0 make an empty range that no time falls into, so the first call always does
    // the look-up.
    int64_t startMs_ = 1;
    int64_t endMs_ = 0;
};

// Summed wins or losses at or below this count as none when the profit factor is worked out, which
// avoids dividing by rounding residue.
constexpr double kStatsEpsilon = 1e-9;
// Bins run from -4 to 3, eight in all: the lowest takes everything below -3, the highest
// everything from 3 up.
constexpr int kLowestRBin = -4;
constexpr int kHighestRBin = 3;

void sortByCountThenLocaleLabel(QList<JournalStatsRow>& rows)
{
    std::sort(rows.begin(), rows.end(), [](const JournalStatsRow& a, const JournalStatsRow& b) {
        if (a.trades != b.trades)
            return a.trades > b.trades;
        return QString::localeAwareCompare(a.label, b.label) < 0;
    });
}

JournalStatsRow plainRow(const StatsAccumulator& sums, const QString& label)
{
    JournalStatsRow row = sums.row();
    row.label = label;
    return row;
}

// The samples must not be empty, or the even branch would index before the start. The list comes
// by value, so sorting leaves the caller's order alone. For 4, 1, 3, 2 the result is (2 + 3) / 2 =
// 2.5.
double medianOf(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const qsizetype n = samples.size();
    return n % 2 == 1 ? samples.at(n / 2) : (samples.at(n / 2 - 1) + samples.at(n / 2)) / 2.0;
}

// floor(R) clamped to the histogram; an infinite R (a risk of 0) lands in an end bin.
} // namespace

// An R of -2.3 floors to -3 and lands in bin 1, 0.5 lands in bin 4, and -3.5 in bin 0. Both ends
// are settled before the cast, so an infinity never reaches it. NaN would pass both tests, so
// callers must filter it out first, as rMultipleHistogram does.
int rHistogramBin(double r)
{
    if (r >= kHighestRBin)
        return kHighestRBin - kLowestRBin;
    if (r < kLowestRBin + 1)
        return 0;
    return int(std::floor(r)) - kLowestRBin;
}

// A net of exactly 0 counts as a trade but as neither winner nor loser. Losses are summed as a
// positive amount, while worst keeps its sign.
void StatsAccumulator::add(double net, double r)
{
    ++trades;
    netSum += net;
    if (net > 0.0) {
        ++winners;
        winSum += net;
        best = std::max(best, net);
    } else if (net < 0.0) {
        ++losers;
        lossSum += -net;
        worst = std::min(worst, net);
    }
    // NaN marks a trade without an R. It is left out of both the sum and the count, since a single
    // NaN added would turn the whole sum into NaN.
    if (!std::isnan(r)) {
        rSum += r;
        ++rCount;
    }
}

JournalStatsRow StatsAccumulator::row() const
{
    JournalStatsRow row;
    row.trades = trades;
    row.netPnl = netSum;
    row.avgNet = trades > 0 ? netSum / trades : 0.0;
    // Scratches are left out of the win rate but not out of avgNet: 3 winners, 1 loser and 2
    // scratches give 75 percent, while the net is divided by 6. With scratches alone the rate
    // keeps the row's default.
    if (winners + losers > 0)
        row.winRatePct = winners * 100.0 / (winners + losers);
    if (rCount > 0) {
        row.avgR = rSum / rCount;
        row.totalR = rSum;
    }
    // Wins of 300 against losses of 150 give 2.0. Wins without losses give infinity, which whoever
    // displays the row has to expect. With neither, the default stays.
    if (lossSum > kStatsEpsilon)
        row.profitFactor = winSum / lossSum;
    else if (winSum > kStatsEpsilon)
        row.profitFactor = std::numeric_limits<double>::infinity();
    row.bestNet = best;
    row.worstNet = worst;
    return row;
}

// The caller's includeOpen is overridden, and the list comes back in the reverse of the order
// trades() gives.
QList<JournalTrade> TradeStore::closedTrades(const TradeFilter& filter) const
{
    TradeFilter closedOnly = filter;
    closedOnly.includeOpen = false;
    QList<JournalTrade> list = trades(closedOnly);
    std::reverse(list.begin(), list.end());
    return list;
}

// Each curve gets a point for every matching trade, so index i means the same close in all of
// them. A tag's curve stays level on trades without the tag: nets of 100 (tagged) and -40
// (untagged) give 100, 60 for the equity and 100, 100 for the tag.
EquityCurves TradeStore::equityCurves(const TradeFilter& filter, const QList<int32_t>& tagIds) const
{
    EquityCurves curves;
    curves.closeMs.reserve(closedList_.size());
    curves.equity.reserve(closedList_.size());
    QHash<int32_t, double> tagSums;
    for (const int32_t tagId : tagIds) {
        curves.tagEquity[tagId].reserve(closedList_.size());
        tagSums.insert(tagId, 0.0);
    }
    double total = 0.0;
    for (const JournalTrade& trade : closedMatching(filter)) {
        curves.closeMs.append(trade.closeMs);
        total += trade.netPnl;
        curves.equity.append(total);
        for (const int32_t tagId : tagIds) {
            double& sum = tagSums[tagId];
            if (trade.tagIds.contains(tagId))
                sum += trade.netPnl;
            curves.tagEquity[tagId].append(sum);
        }
    }
    return curves;
}

// Days without a close have no entry, and the map hands the days out in date order. Scratches
// count in trades only, so winners and losers may add up to less.
QMap<QDate, DayPnl> TradeStore::dailyPnl(const TradeFilter& filter) const
{
    QMap<QDate, DayPnl> days;
    StatsLocalDayOfClose dayOf;
    for (const JournalTrade& trade : closedMatching(filter)) {
        DayPnl& day = days[dayOf.at(trade.closeMs)];
        day.netPnl += trade.netPnl;
        ++day.trades;
        day.winners += trade.netPnl > 0.0 ? 1 : 0;
        day.losers += trade.netPnl < 0.0 ? 1 : 0;
    }
    return days;
}

// A trade counts in full under each of its tags, so the rows can add up to more than the journal's
// total. An untagged trade appears in none.
QList<JournalStatsRow> TradeStore::statsByTag(const TradeFilter& filter) const
{
    QHash<int32_t, StatsAccumulator> byTag;
    for (const JournalTrade& trade : closedMatching(filter)) {
        for (const int32_t tagId : trade.tagIds)
            byTag[tagId].add(trade.netPnl, trade.rMultiple);
    }
    QList<JournalStatsRow> rows;
    for (auto it = byTag.cbegin(); it != byTag.cend(); ++it) {
        const int32_t tagId = it.key();
        const auto tag =
            std::find_if(tags_.cbegin(), tags_.cend(), [tagId](const JournalTag& t) { return t.id == tagId; });
        // A deleted tag has no name to show.
        if (tag == tags_.cend())
            continue;
        JournalStatsRow row = plainRow(it.value(), tag->name);
        row.color = journalChipColor(tag->colorIndex);
        row.id = tagId;
        row.tagKind = tag->kind;
        rows.append(row);
    }
    sortByCountThenLocaleLabel(rows);
    return rows;
}

// Symbols are compared as plain text rather than by locale. Each is a hash key and so occurs once,
// which makes the label settle any tie in trade count and keeps the hash's arbitrary order out of
// the result.
QList<JournalStatsRow> TradeStore::statsBySymbol(const TradeFilter& filter) const
{
    QHash<QString, StatsAccumulator> bySymbol;
    for (const JournalTrade& trade : closedMatching(filter))
        bySymbol[trade.symbol].add(trade.netPnl, trade.rMultiple);
    QList<JournalStatsRow> rows;
    for (auto it = bySymbol.cbegin(); it != bySymbol.cend(); ++it)
        rows.append(plainRow(it.value(), it.key()));
    std::sort(rows.begin(), rows.end(), [](const JournalStatsRow& a, const JournalStatsRow& b) {
        if (a.trades != b.trades)
            return a.trades > b.trades;
        return a.label < b.label;
    });
    return rows;
}

// A setup is a node within a particular snapshot, so the same node in two snapshots makes two
// rows. The label and colour come from the first matching trade of the group.
QList<JournalStatsRow> TradeStore::statsBySetup(const TradeFilter& filter) const
{
    struct SetupGroup {
        int64_t snapshotId = -1;
        int32_t nodeId = 0;
        QString label;
        int32_t colorIndex = -1;
        StatsAccumulator sums;
        // The sums lose the order of the trades, and the drawdown depends on it, so the nets are
        // kept one by one.
        QList<double> nets;
    };
    QHash<QString, SetupGroup> groups;
    for (const JournalTrade& trade : closedMatching(filter)) {
        if (trade.playbookSnapshotId == -1 || trade.playbookNodeId == 0)
            continue;
        const QString key =
            QString::number(trade.playbookSnapshotId) + QLatin1Char(':') + QString::number(trade.playbookNodeId);
        auto it = groups.find(key);
        if (it == groups.end()) {
            SetupGroup group;
            group.snapshotId = trade.playbookSnapshotId;
            group.nodeId = trade.playbookNodeId;
            group.label = trade.playbookLabel;
            group.colorIndex = trade.playbookColorIndex;
            it = groups.insert(key, group);
        }
        it->sums.add(trade.netPnl, trade.rMultiple);
        it->nets.append(trade.netPnl);
    }
    QList<JournalStatsRow> rows;
    for (const SetupGroup& group : std::as_const(groups)) {
        const QString label =
            group.label.isEmpty() ? QStringLiteral("(setup #%1)").arg(group.nodeId) : group.label;
        JournalStatsRow row = plainRow(group.sums, label);
        if (isJournalChipIndex(group.colorIndex))
            row.color = journalChipColor(group.colorIndex);
        row.id = group.nodeId;
        row.snapshotId = group.snapshotId;
        // The peak starts at 0: a setup that loses first is in drawdown from its first trade.
        double running = 0.0;
        double peak = 0.0;
        // Nets of 100, -30, -50 and 40 run through 100, 70, 20 and 60 with the peak at 100, so the
        // largest drawdown is 80.
        for (const double net : group.nets) {
            running += net;
            peak = std::max(peak, running);
            row.maxDrawdown = std::max(row.maxDrawdown, peak - running);
        }
        rows.append(row);
    }
    sortByCountThenLocaleLabel(rows);
    return rows;
}

// All three regimes are returned in fixed order, even one without trades. A gamma sign of 0 falls
// in the third.
QList<GammaRegimeStats> TradeStore::statsByGammaRegime(const TradeFilter& filter) const
{
    static const char* const kRegimeLabels[] = {"POSITIVE GAMMA", "NEGATIVE GAMMA", "NO REGIME CAPTURED"};
    std::array<StatsAccumulator, 3> sums;
    std::array<QList<double>, 3> zeroDte;
    std::array<QList<double>, 3> wallDistance;
    for (const JournalTrade& trade : closedMatching(filter)) {
        const std::size_t regime = trade.gammaSign > 0 ? 0 : trade.gammaSign < 0 ? 1 : 2;
        sums[regime].add(trade.netPnl, trade.rMultiple);
        // The two gamma figures can be missing independently of each other, so each keeps its own
        // samples and its own count. With no samples, the mean or median is left at its default.
        if (!std::isnan(trade.gammaZeroDtePct))
            zeroDte[regime].append(trade.gammaZeroDtePct);
        if (!std::isnan(trade.gammaWallDistPts))
            wallDistance[regime].append(trade.gammaWallDistPts);
    }
    QList<GammaRegimeStats> rows;
    for (std::size_t regime = 0; regime < 3; ++regime) {
        GammaRegimeStats stats;
        stats.regime = int32_t(regime);
        stats.stats = plainRow(sums[regime], QString::fromLatin1(kRegimeLabels[regime]));
        stats.zeroDteSamples = int32_t(zeroDte[regime].size());
        if (!zeroDte[regime].isEmpty()) {
            double total = 0.0;
            for (const double sample : std::as_const(zeroDte[regime]))
                total += sample;
            stats.zeroDteMean = total / zeroDte[regime].size();
        }
        stats.wallSamples = int32_t(wallDistance[regime].size());
        if (!wallDistance[regime].isEmpty())
            stats.wallDistMedian = medianOf(wallDistance[regime]);
        rows.append(stats);
    }
    return rows;
}

// Trades without an R are counted in noStop instead of a bin, so the bins and noStop together add
// up to the matching trades.
RMultipleHistogram TradeStore::rMultipleHistogram(const TradeFilter& filter) const
{
    RMultipleHistogram histogram;
    for (const JournalTrade& trade : closedMatching(filter)) {
        if (std::isnan(trade.rMultiple)) {
            ++histogram.noStop;
            continue;
        }
        ++histogram.bins[std::size_t(rHistogramBin(trade.rMultiple))];
    }
    return histogram;
}

PerformanceStats TradeStore::performanceStats(const TradeFilter& filter) const
{
    PerformanceStats stats;
    TradeFilter closedOnly = filter;
    closedOnly.includeOpen = false;
    stats.summary = summary(closedOnly);

    double winR = 0.0;
    int32_t winRCount = 0;
    double lossR = 0.0;
    int32_t lossRCount = 0;
    double running = 0.0;
    // Starting at 0 makes an opening loss count as drawdown: a first net of -50 gives 50.
    double peak = 0.0;
    int32_t winStreak = 0;
    int32_t lossStreak = 0;
    for (const JournalTrade& trade : closedMatching(filter)) {
        const double r = trade.rMultiple;
        if (std::isnan(r)) {
            ++stats.noStop;
        } else if (r > 0.0) {
            winR += r;
            ++winRCount;
        } else if (r < 0.0) {
            lossR += r;
            ++lossRCount;
        }
        const double net = trade.netPnl;
        running += net;
        peak = std::max(peak, running);
        stats.maxDrawdown = std::max(stats.maxDrawdown, peak - running);
        // A scratch neither breaks nor extends a run.
        if (net > 0.0) {
            ++winStreak;
            lossStreak = 0;
        } else if (net < 0.0) {
            ++lossStreak;
            winStreak = 0;
        }
        // Updated on each trade rather than when a run ends, so a run still going at the last
        // trade counts as well.
        stats.maxWinStreak = std::max(stats.maxWinStreak, winStreak);
        stats.maxLossStreak = std::max(stats.maxLossStreak, lossStreak);
    }
    if (winRCount > 0)
        stats.avgWinR = winR / winRCount;
    // The loss average is taken over negative values and stays negative. An R of exactly 0 is in
    // neither average.
    if (lossRCount > 0)
        stats.avgLossR = lossR / lossRCount;
    return stats;
}

} // namespace veltrane
