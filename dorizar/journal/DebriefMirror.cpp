/*
 * Turns closed trades into words. buildMonthMirror makes one pass to collect counts, sums and net
 * per session day, then adds its sentences in a fixed order, leaving out those whose numbers are
 * too few. debriefSpokenLine picks one spoken line from a finished DaySummary, and the last two
 * functions format times and durations. None of them keeps state between calls.
 */
#include "journal/DebriefMirror.h"

#include "ui/Translate.h"
#include "voice/SpokenLines.h"
#include "voice/TradeMilestones.h"

#include <QDateTime>
#include <QHash>
#include <QMap>

#include <cmath>

namespace veltrane {

namespace {

QString winnersText(int winners)
{
    return translateCount(QStringLiteral("%1 winner"), QStringLiteral("%1 winners"), winners);
}

QString losersText(int losers)
{
    return translateCount(QStringLiteral("%1 loser"), QStringLiteral("%1 losers"), losers);
}

// Both ids must be set: -1 means no snapshot and 0 means no node.
bool mirrorLinkedToSetup(const JournalTrade& trade)
{
    return trade.playbookSnapshotId != -1 && trade.playbookNodeId != 0;
}

} // namespace

MonthMirror buildMonthMirror(const QList<JournalTrade>& trades, const QList<JournalTag>& tags, const QDate& day)
{
    MonthMirror mirror;
    // The day only names the month; trades are not checked against it, so the caller passes that
    // month's list.
    mirror.month = QDate(day.year(), day.month(), 1);

    int longs = 0;
    int linked = 0;
    int winners = 0;
    int losers = 0;
    double winnerNet = 0.0;
    double loserLoss = 0.0;
    int64_t winnerHold = 0;
    int64_t loserHold = 0;
    QHash<int32_t, int> tagCounts;
    QList<int32_t> tagOrder; // first use order, so equal counts name the first tag met
    QMap<QDate, double> dayNet;

    for (const JournalTrade& t : trades) {
        if (t.closeMs <= 0)
            continue;
        ++mirror.tradeCount;
        // A direction of 0 counts as long.
        if (t.direction >= 0)
            ++longs;
        if (mirrorLinkedToSetup(t))
            ++linked;
        for (int32_t id : t.tagIds) {
            // Noted at the first use only, so each tag id appears once in the order list.
            if (!tagCounts.contains(id))
                tagOrder << id;
            ++tagCounts[id];
        }
        const int64_t hold = t.openMs >= 1 && t.closeMs >= 1 ? t.closeMs - t.openMs : 0;
        if (t.netPnl > 0.0) {
            ++winners;
            winnerNet += t.netPnl;
            winnerHold += hold;
        } else if (t.netPnl < 0.0) {
            ++losers;
            loserLoss += -t.netPnl;
            loserHold += hold;
        }
        // A session is the local date a trade was opened on, so one held overnight counts for the
        // day it began. QMap creates a missing day at 0.0.
        dayNet[QDateTime::fromMSecsSinceEpoch(t.openMs).date()] += t.netPnl;
    }

    mirror.sessionCount = int(dayNet.size());
    for (double net : std::as_const(dayNet)) {
        if (net > 0.0)
            ++mirror.greenSessionCount;
    }
    // Returning here leaves the lines empty and protects the percentage below from dividing by
    // zero.
    if (mirror.tradeCount == 0)
        return mirror;

    // Whole sentences per number, so that each language words its own plural.
    QStringList& lines = mirror.lines;
    const QString tradeCount = QString::number(mirror.tradeCount);
    const QString sessions =
        translateCount(QStringLiteral("%1 session"), QStringLiteral("%1 sessions"), mirror.sessionCount);
    // The trades' count agrees with the sentence; the sessions' is a counted piece of it, filled last.
    lines << translateCount(QStringLiteral("You closed %1 trade across %2 this month."),
                            QStringLiteral("You closed %1 trades across %2 this month."), mirror.tradeCount)
                 .arg(sessions);
    if (mirror.sessionCount == 1) {
        // With one session the map holds exactly one entry, so first() is that day's net.
        const double net = dayNet.first();
        lines << (net > 0.0   ? translate(QStringLiteral("That session finished green."))
                  : net < 0.0 ? translate(QStringLiteral("That session finished red."))
                              : translate(QStringLiteral("That session finished flat.")));
    } else {
        // The green count agrees with the verb, the sessions with their noun.
        lines << translateCount(QStringLiteral("%1 of those %2 finished green."),
                                QStringLiteral("%1 of those %2 finished green."), mirror.greenSessionCount)
                     .arg(sessions);
    }
    // The short share is taken from the rounded long share, so the two add up to 100: 2 longs of 3
    // give 67% and 33%.
    const int longPct = int(std::round(longs * 100.0 / mirror.tradeCount));
    lines << translate(QStringLiteral("%1% of your entries were long, %2% short."))
                 .arg(QString::number(longPct), QString::number(100 - longPct));

    // Averages are spoken only with at least five trades on each side, which also keeps the
    // divisions below away from zero.
    if (winners >= 5 && losers >= 5) {
        const double avgLoss = loserLoss / losers;
        if (avgLoss > 1e-9) {
            // Five winners netting 1000 average 200 and five losers losing 500 average 100, so the
            // line says 2.00x.
            lines << translate(QStringLiteral("Your average winner is %1x your average loser — %2, %3."))
                         .arg(QString::number((winnerNet / winners) / avgLoss, 'f', 2), winnersText(winners),
                              losersText(losers));
        }
        // Integer division drops the part minute: 900000 ms over 5 winners is 180000 ms, or 3 min,
        // while an average of 119000 ms gives 1. If both sides come to 0 the sentence is left out.
        const int64_t winMinutes = winnerHold / winners / 60000;
        const int64_t lossMinutes = loserHold / losers / 60000;
        if (winMinutes > 0 || lossMinutes > 0) {
            lines << translate(QStringLiteral("You held your %1 %2 min on average, your %3 %4 min."))
                         .arg(winnersText(winners), QString::number(winMinutes), losersText(losers),
                              QString::number(lossMinutes));
        }
    }
    // Scratches are neither winners nor losers, so they stay out of this total: 6 winners, 3
    // losers and 1 scratch read as 6 of 9.
    if (winners + losers >= 1)
        lines << translateCount(QStringLiteral("%1 of %2 closed green."), QStringLiteral("%1 of %2 closed green."), winners)
                     .arg(translateCount(QStringLiteral("%1 decided trade"), QStringLiteral("%1 decided trades"),
                                         winners + losers));
    // The noun goes with the whole; its one and two forms may say it in the word.
    const QString carried = QStringLiteral("%1 of %2 trades carry a playbook setup.");
    lines << translateCountFilled(carried, carried, mirror.tradeCount, {QString::number(linked), tradeCount});

    int32_t topTag = 0;
    int topCount = 0;
    for (int32_t id : std::as_const(tagOrder)) {
        // Strictly greater, so with two tags at 3 uses each the one met first stays on top.
        if (tagCounts.value(id) > topCount) {
            topTag = id;
            topCount = tagCounts.value(id);
        }
    }
    if (topCount > 0) {
        // The name comes from the tag list; if the top id isn't in it, no sentence is added and
        // the next tag doesn't take its place.
        for (const JournalTag& tag : tags) {
            if (tag.id != topTag)
                continue;
            lines << translate(QStringLiteral("The tag you reached for most was \"%1\" — %2."))
                         .arg(tag.name, translateCount(QStringLiteral("%1 trade"), QStringLiteral("%1 trades"), topCount,
                                                       QStringLiteral("%1 trades (tag count)")));
            break;
        }
    }
    return mirror;
}

// An empty result means there is nothing to say: no closed trades, or a losing day with no "POST"
// lines to draw on. The first two cases use fixed ids, and a losing day takes the first of the
// closing lines.
DebriefLine debriefSpokenLine(const DaySummary& summary)
{
    if (summary.tradeCount <= 0)
        return {};
    if (summary.net > 0.0)
        return {QStringLiteral("mile_green_day"), milestoneLine(QStringLiteral("mile_green_day"))};
    if (summary.net == 0.0)
        return {QStringLiteral("mile_scratch_day"), milestoneLine(QStringLiteral("mile_scratch_day"))};
    const QStringList close = spokenLinesFor(QStringLiteral("POST"));
    if (close.isEmpty())
        return {};
    return {QStringLiteral("brief_close_1"), close.first()};
}

QString clockTimeText(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm"));
}

// Zero or less gives a dash. Part minutes are dropped, so 59999 ms is "0m"; 59 minutes is "59m",
// 60 is "1h 0m" and 125 is "2h 5m".
QString holdDurationText(int64_t ms)
{
    if (ms <= 0)
        return QStringLiteral("\u2014");
    const int64_t minutes = ms / 60000;
    if (minutes > 59)
        return QStringLiteral("%1h %2m").arg(QString::number(minutes / 60), QString::number(minutes % 60));
    return QStringLiteral("%1m").arg(minutes);
}

} // namespace veltrane
