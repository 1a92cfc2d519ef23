#include "shell/ExchangeCalendar.h"

namespace veltrane {

namespace {

// Sakamoto's method, ISO numbering.
int exchangeIsoWeekday(int year, int month, int day)
{
    static constexpr int kMonthOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int y = month <= 2 ? year - 1 : year;
    const int w = (y + y / 4 - y / 100 + y / 400 + kMonthOffsets[month - 1] + day) % 7;
    return w == 0 ? 7 : w;
}

bool isLastMondayOfMay(int year, int day)
{
    for (int candidate = 31; candidate >= 1; --candidate) {
        if (exchangeIsoWeekday(year, 5, candidate) == 1)
            return candidate == day;
    }
    return false;
}

// Two days before Easter Sunday (anonymous Gregorian algorithm).
bool isGoodFriday(int year, int month, int day)
{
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
    const int easterMonth = s / 31;
    const int easterDayIndex = s % 31;  // Easter is this plus 1
    if (easterDayIndex <= 1)
        return month == 3 && day == 30 + easterDayIndex;
    return month == easterMonth && day == easterDayIndex - 1;
}

} // namespace

int nthWeekdayOfMonth(int year, int month, int weekday, int n)
{
    int count = 0;
    for (int day = 1; day <= 31; ++day) {
        if (exchangeIsoWeekday(year, month, day) == weekday && ++count == n)
            return day;
    }
    return -1;
}

bool isObservedFixedHoliday(int year, int month, int day, int holidayMonth, int holidayDay)
{
    int observedMonth = holidayMonth;
    int observedDay = holidayDay;
    switch (exchangeIsoWeekday(year, holidayMonth, holidayDay)) {
    case 6:
        // New Year's Day on a Saturday lands on month 0: no weekday is closed for it.
        if (holidayDay == 1) {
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
    return month == observedMonth && day == observedDay;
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
        if (day == nthWeekdayOfMonth(year, month, 1, 3))
            return true;
        break;
    case 5:
        if (isLastMondayOfMay(year, day))
            return true;
        break;
    case 9:
        if (day == nthWeekdayOfMonth(year, month, 1, 1))
            return true;
        break;
    case 11:
        if (day == nthWeekdayOfMonth(year, month, 4, 4))
            return true;
        break;
    default:
        break;
    }
    return isGoodFriday(year, month, day);
}

int usSessionPhase(int year, int month, int day, int weekday, int hour, int minute)
{
    if (weekday >= 6)
        return 3;
    if (isExchangeHoliday(year, month, day))
        return 4;
    const int t = hour * 60 + minute;
    return t < 570 ? 1 : t < 960 ? 0 : 2;
}

} // namespace veltrane
