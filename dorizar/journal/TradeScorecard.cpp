/*
 * Condenses a list of trades into one scorecard of time on tape, habits, tag marks and streaks. It
 * sorts a copy by close time, gathers totals, day spans and label counts in a single pass, then
 * derives the remaining figures from them. The streaks read the same sorted copy from its end, so
 * they depend on that order. Days are New York calendar days throughout.
 */
#include "journal/TradeScorecard.h"

#include <QDateTime>
#include <QMap>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace veltrane {

namespace {

const QTimeZone& newYorkZone()
{
    static const QTimeZone zone("America/New_York");
    return zone;
}

QDate newYorkDate(int64_t unixMs)
{
    return QDateTime::fromMSecsSinceEpoch(unixMs, newYorkZone()).date();
}

bool isPlaybookLinked(const JournalTrade& trade)
{
    // Both ids must be set; a snapshot without a node does not count as linked.
    return trade.playbookSnapshotId != -1 && trade.playbookNodeId != 0;
}

bool hasPlannedStop(const JournalTrade& trade)
{
    // NaN marks an absent stop, so a stop of 0 still counts as planned.
    return !std::isnan(trade.plannedStop);
}

// Most trips wins; a tie goes to the label first in UTF-16 order.
std::pair<QString, int> mostUsedLabel(const QHash<QString, int>& counts)
{
    std::pair<QString, int> chosen{QString(), 0};
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Hash iteration order is not fixed, so the tie test is what keeps the answer the same
        // between runs.
        if (it.value() > chosen.second || (it.value() == chosen.second && it.key() < chosen.first))
            chosen = {it.key(), it.value()};
    }
    return chosen;
}

template <typename Keep>
int streakFromNewest(const QList<JournalTrade>& sorted, Keep keep)
{
    int streak = 0;
    // Stops at the first trade that fails: yes, yes, no, yes from the newest back gives 2.
    for (auto it = sorted.crbegin(); it != sorted.crend() && keep(*it); ++it)
        ++streak;
    return streak;
}

} // namespace

TradeScorecard buildTradeScorecard(const QList<JournalTrade>& trades, const QHash<int, int>& tagScores)
{
    TradeScorecard card;
    // The average and the last day further down need at least one trade.
    if (trades.isEmpty())
        return card;
    QList<JournalTrade> sorted = trades;
    std::sort(sorted.begin(), sorted.end(), [](const JournalTrade& a, const JournalTrade& b) {
        // The id settles equal close times, which std::sort would otherwise leave in any order.
        return a.closeMs != b.closeMs ? a.closeMs < b.closeMs : a.id < b.id;
    });

    card.roundTrips = int(sorted.size());
    QMap<QDate, std::pair<int64_t, int64_t>> days; // earliest start, latest end
    QHash<QString, int> labels;
    int64_t earliest = std::numeric_limits<int64_t>::max();
    double holdSum = 0.0;
    for (const JournalTrade& trade : std::as_const(sorted)) {
        const int64_t start = trade.openMs >= 1 ? trade.openMs : trade.closeMs;
        const QDate day = newYorkDate(start);
        // Cut at the next New York midnight; an open trip ends where it started.
        const int64_t dayEnd = day.addDays(1).startOfDay(newYorkZone()).toMSecsSinceEpoch();
        // A trip from 23:00 to 01:30 counts one hour, all on its opening day.
        const int64_t end = std::max(start, std::min(dayEnd, trade.closeMs));
        const auto held = days.find(day);
        if (held == days.end()) {
            days.insert(day, {start, end});
        } else {
            // A day keeps one span, gaps included: trips at 10:00–10:30 and 11:00–11:15 make 75
            // minutes.
            held->first = std::min(held->first, start);
            held->second = std::max(held->second, end);
        }
        earliest = std::min(earliest, start);
        if (isPlaybookLinked(trade)) {
            ++card.playbookLinked;
            if (!trade.playbookLabel.isEmpty())
                ++labels[trade.playbookLabel];
        }
        card.plannedStop += hasPlannedStop(trade) ? 1 : 0;
        card.journaled += !trade.note.trimmed().isEmpty() || trade.rating >= 1 ? 1 : 0;
        for (const int32_t tagId : trade.tagIds) {
            const auto score = tagScores.constFind(tagId);
            if (score == tagScores.cend())
                continue;
            card.disciplineScore += *score;
            // A score of 0 adds neither kind of mark.
            card.patientMarks += *score > 0 ? 1 : 0;
            card.mistakeMarks += *score < 0 ? 1 : 0;
        }
        if (trade.openMs >= 1 && trade.closeMs >= 1)
            holdSum += double(trade.closeMs - trade.openMs);
    }

    card.daysOnTape = int(days.size());
    int64_t tapeMs = 0;
    for (const auto& [first, last] : std::as_const(days))
        tapeMs += first < last ? last - first : 0;
    card.hoursOnTape = double(tapeMs) / 3'600'000.0;
    card.firstDay = newYorkDate(earliest);
    card.lastDay = newYorkDate(sorted.last().closeMs);
    card.avgHoldMs = holdSum / card.roundTrips;
    std::tie(card.topSetup, card.topSetupCount) = mostUsedLabel(labels);
    card.playbookStreak = streakFromNewest(sorted, isPlaybookLinked);
    card.riskStreak = streakFromNewest(sorted, hasPlannedStop);
    return card;
}

} // namespace veltrane
