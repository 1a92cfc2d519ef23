#pragma once

#include <cstdint>

// The US exchanges' full-day holidays and the phase of the equity trading day. Pure
// functions on the exchange's own date and wall-clock time: callers convert to New York
// time first. Weekdays are ISO, 1 Monday to 7 Sunday.

namespace veltrane {

// Day of the month of the n-th day with that ISO weekday; -1 when there is none.
int nthWeekdayOfMonth(int year, int month, int weekday, int n);
// Whether the date is the day the fixed holiday holidayMonth/holidayDay is observed that year
// (Saturday moves to the Friday before, Sunday to the Monday after).
bool isObservedFixedHoliday(int year, int month, int day, int holidayMonth, int holidayDay);
bool isExchangeHoliday(int year, int month, int day);
// Eurex's trading holidays: New Year, Good Friday, Easter Monday, 1 May, 24 to 26 and
// 31 December.
bool isEurexHoliday(int year, int month, int day);

enum UsSessionPhaseCode : int {
    UsPhaseRegular = 0,
    UsPhaseBeforeOpen = 1,
    UsPhaseAfterClose = 2,
    UsPhaseWeekend = 3,
    UsPhaseHoliday = 4,
};
// `weekday` is the date's own weekday; it is not recomputed.
int usSessionPhase(int year, int month, int day, int weekday, int hour, int minute);
// The phase at a Unix time, read on the New York wall clock (daylight saving included).
int usSessionPhaseAt(int64_t utcSec);
// Every phase but the open one: before the open, after the close, the weekend, a holiday.
inline bool isClosedPhase(int phase)
{
    return phase != UsPhaseRegular;
}

} // namespace veltrane
