// The New York exchanges' trading days: weekends and the full-day holidays
// closed.
#pragma once

#include <QDate>

namespace veltrane::standin {

// Whether the US exchanges close on `day`: a weekend or a full-day holiday
// (observed).
bool isExchangeClosed(const QDate& day);

// The n-th (1-based) `weekday` of the month; an invalid date when there is
// none.
QDate nthWeekdayOf(int year, int month, int weekday, int n);
// The last `weekday` of the month.
QDate lastWeekdayOf(int year, int month, int weekday);

}  // namespace veltrane::standin
