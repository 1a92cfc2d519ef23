// The month's closed trades held up in a few plain sentences, the one spoken line of a
// day, and the debrief's clock and hold-time texts.
#pragma once

#include "journal/DaySummary.h"
#include "journal/JournalRecords.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace veltrane {

struct MonthMirror {
    QDate month; // first day of the month
    int tradeCount = 0;
    int sessionCount = 0;      // distinct local days the trades were opened on
    int greenSessionCount = 0; // of those, the days whose net is above 0
    QStringList lines;         // in the language shown, in display order
};

// Open trips in the list are skipped; a trade counts for the local day it was opened on.
// GUI thread: the sentences are translated as they are built.
MonthMirror buildMonthMirror(const QList<JournalTrade>& trades, const QList<JournalTag>& tags, const QDate& day);

struct DebriefLine {
    QString id;
    QString text;
};

// A line the voice already holds for the day's outcome; both empty when there is none.
DebriefLine debriefSpokenLine(const DaySummary& summary);

// "HH:mm" local time.
QString clockTimeText(int64_t ms);
// "—" for 0 or less, "%1m" below an hour, "%1h %2m" from an hour.
QString holdDurationText(int64_t ms);

} // namespace veltrane
