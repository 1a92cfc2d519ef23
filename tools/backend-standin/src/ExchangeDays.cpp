/*
 * Works out from holiday rules, with no stored calendar, whether a day trades in New York, and
 * turns UTC instants into that city's dates, minutes and sessions. The closed-day test is the
 * base: half days, the bond calendar and the steps back to an open day build on it, and half days
 * in turn move the closing minutes that sessions are judged by. Conversions share one zone object,
 * and the per-minute one also keeps per-thread caches that refill whenever the day changes, so
 * calls can come in any order.
 */
#include "ExchangeDays.h"

#include "MarketData.h"

#include <QDateTime>
#include <QTimeZone>

#include <climits>

namespace veltrane::standin {
namespace {

QDate easterSundayOf(int year)
{
    // The anonymous Gregorian computus.
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    // For 2024, h = 4, l = 5 and m = 0, so the sum is 123: 123 / 31 gives March and 123 % 31 + 1
    // gives the 31st.
    const int month = (h + l - 7 * m + 114) / 31;
    return QDate(year, month, (h + l - 7 * m + 114) % 31 + 1);
}

// A fixed-date holiday on a Saturday closes the Friday before and on a Sunday
// the Monday after; New Year's Day on a Saturday closes no day of the old year.
bool isObservedOn(const QDate& day, int month, int date)
{
    // The holiday is taken in `day`'s own year, so 31 December is never matched against the next
    // New Year's Day.
    const QDate holiday(day.year(), month, date);
    QDate observed = holiday;
    if (holiday.dayOfWeek() == Qt::Saturday && month != 1)
        observed = holiday.addDays(-1);
    else if (holiday.dayOfWeek() == Qt::Sunday)
        observed = holiday.addDays(1);
    return day == observed;
}

bool isFixedHoliday(const QDate& day)
{
    if (isObservedOn(day, 1, 1) || isObservedOn(day, 7, 4) || isObservedOn(day, 12, 25))
        return true;
    // Juneteenth closes the exchanges from 2022 on; 19 June of earlier years stays an ordinary
    // day.
    return day.year() >= 2022 && isObservedOn(day, 6, 19);
}

bool isFloatingHoliday(const QDate& day)
{
    const int year = day.year();
    return day == nthWeekdayOf(year, 1, Qt::Monday, 3)      // Martin Luther King Jr. Day
        || day == nthWeekdayOf(year, 2, Qt::Monday, 3)      // Washington's Birthday
        || day == easterSundayOf(year).addDays(-2)          // Good Friday
        || day == lastWeekdayOf(year, 5, Qt::Monday)        // Memorial Day
        || day == nthWeekdayOf(year, 9, Qt::Monday, 1)      // Labor Day
        || day == nthWeekdayOf(year, 11, Qt::Thursday, 4);  // Thanksgiving
}

const QTimeZone& newYorkZone()
{
    static const QTimeZone zone(QByteArrayLiteral("America/New_York"));
    return zone;
}

// Minutes since New York midnight. Half days replace the two closing values but keep the two
// opening ones.
constexpr int kPreMarketMinute = 4 * 60;
constexpr int kOpenMinute = 9 * 60 + 30;
constexpr int kCloseMinute = 16 * 60;
constexpr int kAfterHoursEndMinute = 20 * 60;

}  // namespace

bool isExchangeClosed(const QDate& day)
{
    return day.dayOfWeek() >= Qt::Saturday || isFixedHoliday(day) || isFloatingHoliday(day);
}

bool isHalfDay(const QDate& day)
{
    // Must come first: 4 July 2026 is a Saturday, so Friday 3 July is the observed holiday and not
    // a half day.
    if (isExchangeClosed(day))
        return false;
    const QDate thanksgiving = nthWeekdayOf(day.year(), 11, Qt::Thursday, 4);
    return day == thanksgiving.addDays(1) || (day.month() == 12 && day.day() == 24) || (day.month() == 7 && day.day() == 3);
}

int regularCloseMinute(const QDate& day)
{
    return isHalfDay(day) ? 13 * 60 : kCloseMinute;
}

int afterHoursEndMinute(const QDate& day)
{
    return isHalfDay(day) ? 17 * 60 : kAfterHoursEndMinute;
}

int globexDayEndMinute(const QDate& day)
{
    return isHalfDay(day) ? 13 * 60 + 15 : 17 * 60;
}

int64_t regularCloseMs(const QDate& day)
{
    const int minute = regularCloseMinute(day);
    return newYorkMs(day, minute / 60, minute % 60);
}

bool isBondMarketClosed(const QDate& day)
{
    if (isExchangeClosed(day))
        return true;
    // Columbus Day and Veterans Day shut the bond market while the exchanges trade.
    return day == nthWeekdayOf(day.year(), 10, Qt::Monday, 2) || isObservedOn(day, 11, 11);
}

QDate bondDayOnOrBefore(QDate day)
{
    // Columbus Day 2024, Monday 14 October, steps back over the weekend to Friday the 11th.
    while (isBondMarketClosed(day))
        day = day.addDays(-1);
    return day;
}

QDate nthWeekdayOf(int year, int month, int weekday, int n)
{
    const QDate first(year, month, 1);
    // Thanksgiving 2024: 1 November is a Friday (5), so Thursday (4) is 6 days on, and 21 more
    // give the 28th.
    const QDate day = first.addDays((weekday - first.dayOfWeek() + 7) % 7 + 7 * (n - 1));
    return day.month() == month ? day : QDate();
}

QDate lastWeekdayOf(int year, int month, int weekday)
{
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    // The modulo keeps the step back within 0 to 6 days: 31 May 2024 is a Friday, 4 days after
    // Monday the 27th.
    return last.addDays(-((last.dayOfWeek() - weekday + 7) % 7));
}

QDate newYorkDate(int64_t nowMs)
{
    return QDateTime::fromMSecsSinceEpoch(nowMs, newYorkZone()).date();
}

NewYorkMinute newYorkMinuteAt(int64_t timeS)
{
    // No real day index equals INT64_MIN, so each thread's first call fills its own cache, and no
    // lock is needed.
    thread_local int64_t offsetDay = INT64_MIN;
    thread_local int offsetS = 0;
    const int64_t utcDay = floorDiv(timeS, kDayS);
    if (utcDay != offsetDay) {
        offsetDay = utcDay;
        offsetS = newYorkOffsetS((utcDay * kDayS + kDayS / 2) * 1000);
    }
    const int64_t local = timeS + offsetS;
    const int64_t localDay = floorDiv(local, kDayS);
    // The date kept too: making one is dearer than the rest.
    thread_local int64_t dateIndex = INT64_MIN;
    // Keyed apart from the offset because one UTC day spans two New York dates: in winter 01:30
    // UTC is minute 1230 of the day before, while its UTC minute is 90.
    thread_local QDate date;
    if (localDay != dateIndex) {
        dateIndex = localDay;
        date = QDate(1970, 1, 1).addDays(localDay);
    }
    return {date, localDay, int((local - localDay * kDayS) / 60), int((timeS - utcDay * kDayS) / 60)};
}

int newYorkOffsetS(int64_t utcMs)
{
    return newYorkZone().offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC));
}

int64_t newYorkMs(const QDate& day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute), newYorkZone()).toMSecsSinceEpoch();
}

QDate openDayBefore(const QDate& day)
{
    QDate before = day.addDays(-1);
    while (isExchangeClosed(before))
        before = before.addDays(-1);
    return before;
}

EquitySession equitySessionAt(int64_t nowMs)
{
    const QDateTime clock = QDateTime::fromMSecsSinceEpoch(nowMs, newYorkZone());
    if (isExchangeClosed(clock.date()))
        return EquitySession::Closed;
    const int minute = clock.time().hour() * 60 + clock.time().minute();
    // Each bound belongs to the session it starts: 09:30 is regular, 16:00 is after-hours and
    // 20:00 is closed.
    if (minute < kPreMarketMinute || minute >= afterHoursEndMinute(clock.date()))
        return EquitySession::Closed;
    if (minute < kOpenMinute)
        return EquitySession::Pre;
    return minute < regularCloseMinute(clock.date()) ? EquitySession::Regular : EquitySession::Post;
}

QString equitySessionName(EquitySession session)
{
    switch (session) {
    case EquitySession::Pre: return QStringLiteral("PRE");
    case EquitySession::Regular: return QStringLiteral("REGULAR");
    case EquitySession::Post: return QStringLiteral("POST");
    case EquitySession::Closed: return QStringLiteral("CLOSED");
    }
    return QStringLiteral("CLOSED");
}

QDate equityQuoteDay(int64_t nowMs)
{
    const QDate today = newYorkDate(nowMs);
    // Tuesday at 03:59 still shows Monday. Only the hour of the pre-market start is passed, so
    // that constant has to stay a whole hour.
    if (!isExchangeClosed(today) && nowMs >= newYorkMs(today, kPreMarketMinute / 60, 0))
        return today;
    return openDayBefore(today);
}

}  // namespace veltrane::standin
