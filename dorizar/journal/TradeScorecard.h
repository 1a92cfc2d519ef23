// A money-blind discipline scorecard of a list of round trips: playbook links, planned
// stops, write-ups, scored tags, holds and the New York days and hours the trading spread.
#pragma once

#include "journal/JournalRecords.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace veltrane {

struct TradeScorecard {
    int roundTrips = 0;
    int daysOnTape = 0;
    double hoursOnTape = 0.0;
    QDate firstDay;
    QDate lastDay;
    int playbookLinked = 0;
    int playbookStreak = 0;
    QString topSetup;
    int topSetupCount = 0;
    int plannedStop = 0;
    int riskStreak = 0;
    int journaled = 0;
    int disciplineScore = 0;
    int patientMarks = 0;
    int mistakeMarks = 0;
    double avgHoldMs = 0.0;
};

// `tagScores` maps a tag id to its score; tags missing from it add nothing. P&L plays no
// part. The caller's list keeps its order.
TradeScorecard buildTradeScorecard(const QList<JournalTrade>& trades, const QHash<int, int>& tagScores);

} // namespace veltrane
