// The US exchanges' full-day holidays and the phase of the equity trading day, on the
// exchange's own calendar date and wall-clock time (the caller converts to New York).
#pragma once

namespace veltrane {

// Weekdays are ISO: 1 Monday to 7 Sunday.
bool isExchangeHoliday(int year, int month, int day);
// 0 regular session, 1 before the open, 2 after the close, 3 weekend, 4 holiday.
int usSessionPhase(int year, int month, int day, int weekday, int hour, int minute);
// The day of the month of the n-th such weekday (n 1 to 4), or -1.
int nthWeekdayOfMonth(int year, int month, int weekday, int n);
// Whether the date is the day the fixed holiday of that year is observed on.
bool isObservedFixedHoliday(int year, int month, int day, int holidayMonth, int holidayDay);

} // namespace veltrane
