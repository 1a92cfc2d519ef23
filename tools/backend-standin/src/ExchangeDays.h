// The New York exchanges' trading days: weekends and the full-day holidays
// closed.
#pragma once

#include <QDate>
#include <QString>

#include <cstdint>

namespace veltrane::standin {

// Whether the US exchanges close on `day`: a weekend or a full-day holiday
// (observed).
bool isExchangeClosed(const QDate& day);
// Whether the US bond market is shut on `day`: the exchanges' closed days, Columbus Day and
// Veterans Day (observed). Auctions, repo operations and funding rates keep this calendar.
bool isBondMarketClosed(const QDate& day);
// `day`, or the bond market's last open day before it.
QDate bondDayOnOrBefore(QDate day);

// Whether `day` is one of the exchanges' half days: the day after Thanksgiving, and 24 December
// and 3 July when they trade. The regular session closes at 13:00, after-hours at 17:00 and
// the Globex markets at 13:15.
bool isHalfDay(const QDate& day);
// The UTC milliseconds of `day`'s regular close: 16:00 New York, 13:00 on a half day.
int64_t regularCloseMs(const QDate& day);
// The minute of New York's day `day`'s regular session, its after-hours and its Globex day
// session end.
int regularCloseMinute(const QDate& day);
int afterHoursEndMinute(const QDate& day);
int globexDayEndMinute(const QDate& day);

// The n-th (1-based) `weekday` of the month; an invalid date when there is
// none.
QDate nthWeekdayOf(int year, int month, int weekday, int n);
// The last `weekday` of the month.
QDate lastWeekdayOf(int year, int month, int weekday);

// The US equity session on the New York clock: pre-market from 04:00, regular from 09:30,
// after-hours from 16:00 to 20:00; closed otherwise and on closed days.
enum class EquitySession { Pre, Regular, Post, Closed };
EquitySession equitySessionAt(int64_t nowMs);
// "PRE", "REGULAR", "POST" or "CLOSED".
QString equitySessionName(EquitySession session);

// The New York date at `nowMs`, and the UTC milliseconds of a New York wall-clock time.
QDate newYorkDate(int64_t nowMs);
// New York's offset from UTC at `utcMs`, in seconds (-14400 in summer, -18000 in winter).
int newYorkOffsetS(int64_t utcMs);
int64_t newYorkMs(const QDate& day, int hour, int minute);
// New York's date and minute of its day at `timeS`, and the minute of the UTC day. Its offset
// at noon UTC holds for every trading hour of that UTC day and is kept, since every print asks.
struct NewYorkMinute {
    QDate day;
    int64_t dayIndex = 0;  // New York's day, in days since 1970-01-01
    int minute = 0;
    int utcMinute = 0;
};
NewYorkMinute newYorkMinuteAt(int64_t timeS);
// The open day before `day`.
QDate openDayBefore(const QDate& day);
// The session day a stock's quote shows at `nowMs`: today from its pre-market on, else the
// last open day before.
QDate equityQuoteDay(int64_t nowMs);

}  // namespace veltrane::standin
