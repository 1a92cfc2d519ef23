/*
 * Decides whether a calendar date is a holiday and which phase of the US equity day a moment falls
 * in. Fixed US holidays go through the observance shift, floating ones through a weekday search,
 * and Good Friday through the Easter calculation. The phase functions build on that: a Unix time
 * becomes a New York date and time, then weekend, holiday and minute are checked in that order.
 */
#include "voice/ExchangeCalendar.h"

#include "voice/AssistantTime.h"

namespace veltrane {

namespace {

// Sakamoto's method; 1 Monday .. 7 Sunday.
int isoWeekdayOfDate(int year, int month, int day)
{
    static constexpr int kMonthShift[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so a leap day affects only the months after
    // it.
    const int y = month <= 2 ? year - 1 : year;
    const int w = (y + y / 4 - y / 100 + y / 400 + kMonthShift[month - 1] + day) % 7;
    return w == 0 ? 7 : w;
}

int daysInCalendarMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

constexpr int kCalendarMonday = 1;
constexpr int kCalendarThursday = 4;

bool isLastMondayOfMay(int year, int day)
{
    for (int candidate = 31; candidate >= 1; --candidate) {
        if (isoWeekdayOfDate(year, 5, candidate) == kCalendarMonday)
            return candidate == day;
    }
    return false;
}

// Days from 1970-01-01 to Western Easter Sunday (anonymous Gregorian computus).
int64_t easterSundayDay(int year)
{
    // For 2024: a is 10, h is 4, l is 5, m is 0 and s is 123, which gives month 3 and day 31, so
    // Easter is 31 March.
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int s = h + l - 7 * m + 114;
    return daysFromCivil(year, s / 31, s % 31 + 1);
}

bool isGoodFriday(int year, int month, int day)
{
    return daysFromCivil(year, month, day) == easterSundayDay(year) - 2;
}

} // namespace

int nthWeekdayOfMonth(int year, int month, int weekday, int n)
{
    if (month < 1 || month > 12)
        return -1;
    // Days past the month's end would be read as the next month's: a fifth Monday of a
    // February must be none, not 2 March.
    int seen = 0;
    const int lastDay = daysInCalendarMonth(year, month);
    for (int day = 1; day <= lastDay; ++day) {
        // The count rises only on a matching weekday; an n below 1 is never reached and ends in
        // -1.
        if (isoWeekdayOfDate(year, month, day) == weekday && ++seen == n)
            return day;
    }
    return -1;
}

bool isObservedFixedHoliday(int year, int month, int day, int holidayMonth, int holidayDay)
{
    // The month indexes a twelve-entry table in the weekday calculation.
    if (holidayMonth < 1 || holidayMonth > 12)
        return false;
    int observedMonth = holidayMonth;
    int observedDay = holidayDay;
    switch (isoWeekdayOfDate(year, holidayMonth, holidayDay)) {
    case 6:
        if (holidayDay == 1) {
            // New Year's Day on a Saturday closes no weekday: month 0 matches no date.
            observedMonth = holidayMonth - 1;
            observedDay = 31;
        } else {
            observedDay = holidayDay - 1;
        }
        break;
    case 7:
        observedDay = holidayDay + 1;
        break;
    default:
        break;
    }
    // Only the shifted day matches: 4 July 2020 was a Saturday, so 3 July is true and 4 July
    // itself false.
    return month == observedMonth && day == observedDay;
}

bool isEurexHoliday(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    const int64_t date = daysFromCivil(year, month, day);
    const int64_t easter = easterSundayDay(year);
    // Good Friday and Easter Monday: 29 March and 1 April in 2024. The fixed dates below are not
    // moved off a weekend.
    if (date == easter - 2 || date == easter + 1)
        return true;
    return (month == 1 && day == 1) || (month == 5 && day == 1) || (month == 12 && (day >= 24 && day <= 26))
           || (month == 12 && day == 31);
}

bool isExchangeHoliday(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    if (isObservedFixedHoliday(year, month, day, 1, 1))
        return true;
    if (year >= 2021 && isObservedFixedHoliday(year, month, day, 6, 19))
        return true;
    if (isObservedFixedHoliday(year, month, day, 7, 4) || isObservedFixedHoliday(year, month, day, 12, 25))
        return true;
    switch (month) {
    case 1:
    case 2:
        // The third Monday of either month: 15 January and 19 February in 2024.
        if (day == nthWeekdayOfMonth(year, month, kCalendarMonday, 3))
            return true;
        break;
    case 5:
        if (isLastMondayOfMay(year, day))
            return true;
        break;
    case 9:
        if (day == nthWeekdayOfMonth(year, month, kCalendarMonday, 1))
            return true;
        break;
    case 11:
        if (day == nthWeekdayOfMonth(year, month, kCalendarThursday, 4))
            return true;
        break;
    default:
        break;
    }
    return isGoodFriday(year, month, day);
}

int usSessionPhase(int year, int month, int day, int weekday, int hour, int minute)
{
    // Tested before the holidays, so a holiday on a Saturday reads as weekend.
    if (weekday >= 6)
        return UsPhaseWeekend;
    if (isExchangeHoliday(year, month, day))
        return UsPhaseHoliday;
    const int minuteOfDay = hour * 60 + minute;
    // 570 is 9:30 and 960 is 16:00; 9:30 itself is already regular and 16:00 is already after the
    // close.
    if (minuteOfDay < 570)
        return UsPhaseBeforeOpen;
    return minuteOfDay < 960 ? UsPhaseRegular : UsPhaseAfterClose;
}

int usSessionPhaseAt(int64_t utcSec)
{
    const EasternTime clock = easternClock(utcSec);
    // The clock counts weekdays from Sunday 0; the calendar wants ISO 1..7.
    const int isoWeekday = clock.weekday == 0 ? 7 : clock.weekday;
    return usSessionPhase(clock.year, clock.month, clock.day, isoWeekday, clock.minuteOfDay / 60, clock.minuteOfDay % 60);
}

} // namespace veltrane
