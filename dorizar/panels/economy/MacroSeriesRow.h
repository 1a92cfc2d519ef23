// The state of one row of a macro sheet: the series it was made from and what the last
// accepted answer said about it.
#pragma once

#include "panels/economy/MacroSheetSeries.h"
#include "ui/dense/DenseFormats.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace veltrane {

// 0 none, 1 daily, 2 weekly, 3 monthly, 4 quarterly, 5 annual.
using SeriesPeriodicity = dense::Periodicity;

struct MacroSeriesRow : MacroSheetSeries {
    bool hasValue = false;  // stays set through later failures
    QString error;          // last failure text, shown while there is no value
    double value = 0;
    QString prefix;
    QString suffix;  // the unit; "%" makes changes points
    int decimals = 1;
    double mom = 0;  // change since the prior print, in the series' units
    bool hasMom = false;
    double yoyPct = 0;
    bool hasYoy = false;
    double avg = 0;
    bool hasAvg = false;
    double rangeLo = 0;
    double rangeHi = 0;
    bool hasRange = false;
    std::vector<double> spark;  // oldest first
    QStringList sparkDates;     // empty unless one per spark value
    QString sub;
    QString asOf;
    SeriesPeriodicity periodicity = dense::NoPeriod;
    int ageDays = -1;
    bool overdue = false;
    // sparkDates read once per answer, so the change columns need not parse them per paint.
    std::vector<QDate> sparkDays;
};

} // namespace veltrane
