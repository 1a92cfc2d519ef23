// One day's closed trades folded into counts, money, best and worst, R, hold time, setup
// links and the most used tags; and the journal's signed money text.
#pragma once

#include "journal/JournalRecords.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

struct DayTagCount {
    int tagId = 0;
    QString name;
    QColor color;
    int count = 0;
};

struct DaySummary {
    QDate date;
    int tradeCount = 0;
    int wins = 0;
    int losses = 0;
    int scratches = 0;
    double gross = 0.0;
    double fees = 0.0;
    double net = 0.0;
    bool hasExtremes = false;
    QString bestSymbol;
    QString worstSymbol;
    double bestNet = 0.0;
    double worstNet = 0.0;
    int64_t bestCloseMs = 0;
    int64_t worstCloseMs = 0;
    double rSum = 0.0;
    int rCount = 0;
    int64_t holdMsTotal = 0;
    int setupLinkedCount = 0;
    QList<DayTagCount> tagCounts; // most used first, then by name
    int untaggedCount = 0;
};

// Open trips in the list are skipped; the caller picks the day's trades.
DaySummary summarizeDay(const QList<JournalTrade>& trades, const QList<JournalTag>& tags, const QDate& date);

// "+$1.23", "-$5.00", "$0.00"; "––" while trading amounts are hidden.
QString formatSignedDollars(double value);

} // namespace veltrane
