// New York exchange time by the US daylight-saving rules, without a time-zone
// database: plain integer calendar arithmetic, cheap enough for the session clock and for
// loops that step minute by minute. Header-only and constexpr, so the rule can be checked
// at compile time.
#pragma once

#include <QLatin1String>

#include <cstdint>

namespace veltrane {

inline constexpr int64_t kSecondsPerDay = 86400;
inline constexpr int32_t kEasternDaylightOffsetSec = -14400;
inline constexpr int32_t kEasternStandardOffsetSec = -18000;

// Days from 1970-01-01 to a proleptic Gregorian date. A day past the end of the month
// runs on into the next month, as calendar normalisation does.
constexpr int64_t daysFromCivil(int64_t year, int month, int day) noexcept
{
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Whole days since 1970-01-01 of a Unix time, rounded down also before 1970.
constexpr int64_t utcDayOf(int64_t unixSec) noexcept
{
    return unixSec >= 0 ? unixSec / kSecondsPerDay : -((-unixSec + kSecondsPerDay - 1) / kSecondsPerDay);
}

// 0 for Sunday; 1970-01-01 was a Thursday.
constexpr int weekdayOfDay(int64_t day) noexcept
{
    const int64_t w = (day + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

constexpr int32_t utcYearOf(int64_t unixSec) noexcept
{
    const int64_t z = utcDayOf(unixSec) + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153; // 0 is March
    return static_cast<int32_t>(yearOfEra + era * 400 + (shiftedMonth >= 10 ? 1 : 0));
}

// Unix seconds of the n-th Sunday (n from 1) of the month at hour:00:00 UTC. For n = 5
// the day may lie in the next month.
constexpr int64_t nthWeekdayUtc(int year, int month, int n, int hour) noexcept
{
    const int64_t first = daysFromCivil(year, month, 1);
    const int64_t day = (7 - weekdayOfDay(first)) % 7 + 7 * int64_t(n) - 6;
    return (first + day - 1) * kSecondsPerDay + int64_t(hour) * 3600;
}

// The fifth Sunday when the month has one, else the fourth.
constexpr int64_t lastSundayUtc(int year, int month, int hour) noexcept
{
    const int64_t fifth = nthWeekdayUtc(year, month, 5, hour);
    const int64_t nextMonth = month == 12 ? daysFromCivil(int64_t(year) + 1, 1, 1) : daysFromCivil(year, month + 1, 1);
    return utcDayOf(fifth) < nextMonth ? fifth : nthWeekdayUtc(year, month, 4, hour);
}

// Daylight time runs from `start` up to, not including, `end` (Unix seconds).
struct DaylightWindow {
    int64_t start = 0;
    int64_t end = 0;

    constexpr bool contains(int64_t unixSec) const noexcept { return start <= unixSec && unixSec < end; }
};

// The US rule from 2007: 02:00 local on the second Sunday of March to 02:00 local on the
// first Sunday of November.
constexpr DaylightWindow usDaylightWindow(int year) noexcept
{
    return {nthWeekdayUtc(year, 3, 2, 7), nthWeekdayUtc(year, 11, 1, 6)};
}

// 2007-01-01 00:00:00 UTC, when the present US rule took effect.
inline constexpr int64_t kUsDaylightRule2007 = 1167609600;

// The rule before 2007: 02:00 local on the first Sunday of April to 02:00 local on the
// last Sunday of October.
constexpr DaylightWindow usDaylightWindowBefore2007(int year) noexcept
{
    return {nthWeekdayUtc(year, 4, 1, 7), lastSundayUtc(year, 10, 6)};
}

// By the rule in force in the moment's year, so old tapes and journals show the hour they
// were traded at. The year is the UTC year of the moment; no change lies near New Year.
constexpr int32_t easternUtcOffsetSec(int64_t utcSec) noexcept
{
    const int year = utcYearOf(utcSec);
    const DaylightWindow window = utcSec < kUsDaylightRule2007 ? usDaylightWindowBefore2007(year) : usDaylightWindow(year);
    return window.contains(utcSec) ? kEasternDaylightOffsetSec : kEasternStandardOffsetSec;
}

// New York wall-clock time of a moment; seconds are dropped.
struct EasternTime {
    int32_t minuteOfDay = 0;  // hour * 60 + minute, 0..1439
    int32_t weekday = 0;      // 0 Sunday .. 6 Saturday
    int32_t year = 1970;
    int32_t month = 1;  // 1..12
    int32_t day = 1;    // 1..31

    friend constexpr bool operator==(const EasternTime&, const EasternTime&) = default;
};

// The wall clock of a zone `offsetSec` east of UTC at a moment.
constexpr EasternTime wallClock(int64_t utcSec, int32_t offsetSec) noexcept
{
    const int64_t local = utcSec + offsetSec;
    const int64_t day = utcDayOf(local);
    const int64_t z = day + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    EasternTime clock;
    clock.minuteOfDay = static_cast<int32_t>((local - day * kSecondsPerDay) / 60);
    clock.weekday = weekdayOfDay(day);
    clock.year = static_cast<int32_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    clock.month = static_cast<int32_t>(month);
    clock.day = static_cast<int32_t>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    return clock;
}

constexpr EasternTime easternClock(int64_t utcSec) noexcept
{
    return wallClock(utcSec, easternUtcOffsetSec(utcSec));
}

// Chicago keeps New York's rule an hour behind, so its clock changes an hour later too.
constexpr int32_t chicagoUtcOffsetSec(int64_t utcSec) noexcept
{
    return easternUtcOffsetSec(utcSec - 3600) - 3600;
}

// Central European time: summer time from 01:00 UTC on the last Sunday of March to 01:00
// UTC on the last Sunday of October.
constexpr int32_t frankfurtUtcOffsetSec(int64_t utcSec) noexcept
{
    const int year = utcYearOf(utcSec);
    const DaylightWindow summer{lastSundayUtc(year, 3, 1), lastSundayUtc(year, 10, 1)};
    return summer.contains(utcSec) ? 7200 : 3600;
}

// The futures week is shut from Friday 17:00 to Sunday 18:00 New York time.
constexpr bool isFuturesWeekendClose(const EasternTime& clock) noexcept
{
    return clock.weekday == 6 || (clock.weekday == 0 && clock.minuteOfDay < 1080)
           || (clock.weekday == 5 && clock.minuteOfDay >= 1020);
}

constexpr bool isFuturesWeekendClose(int64_t utcSec) noexcept
{
    return isFuturesWeekendClose(easternClock(utcSec));
}

// Trading-session phases; their upper-case words are also their display names.
enum SessionPhase : int32_t { SessionClosed = 0, SessionPre = 1, SessionRth = 2, SessionPost = 3, SessionGlobex = 4 };

// "PRE", "RTH", "POST", "GLOBEX"; any other code "CLOSED".
constexpr QLatin1String sessionPhaseName(int code) noexcept
{
    switch (code) {
    case SessionPre:
        return QLatin1String("PRE");
    case SessionRth:
        return QLatin1String("RTH");
    case SessionPost:
        return QLatin1String("POST");
    case SessionGlobex:
        return QLatin1String("GLOBEX");
    default:
        return QLatin1String("CLOSED");
    }
}

// Whether a New York date (year, month 1..12, day) is an exchange holiday.
using HolidayTest = bool (*)(int year, int month, int day);

// The session of a moment on the equity or the futures schedule; a null holiday test
// means no date is a holiday. Bands include their first minute and exclude their last.
constexpr SessionPhase usMarketSession(int64_t utcSec, bool futures, HolidayTest holiday) noexcept
{
    const EasternTime clock = easternClock(utcSec);
    const int32_t m = clock.minuteOfDay;
    const bool isHoliday = holiday && holiday(clock.year, clock.month, clock.day);
    if (!futures) {
        if (clock.weekday == 0 || clock.weekday == 6 || isHoliday || m < 240 || m >= 1200)
            return SessionClosed;
        if (m < 570)
            return SessionPre;
        return m < 960 ? SessionRth : SessionPost;
    }
    if (isFuturesWeekendClose(clock) || (m >= 1020 && m <= 1079))
        return SessionClosed;
    if (isHoliday || m < 570 || m >= 1080)
        return SessionGlobex;
    return m < 960 ? SessionRth : SessionPost;
}

// Whether a session of the schedule runs at a moment. On the futures schedule a holiday and
// the evening before it are shut too, as the exchanges keep the great holidays.
constexpr bool usSessionRuns(int64_t utcSec, bool futures, HolidayTest holiday) noexcept
{
    if (usMarketSession(utcSec, futures, holiday) == SessionClosed)
        return false;
    if (!futures || !holiday)
        return true;
    // From 18:00 the evening belongs to the next day's session.
    const EasternTime sessionDay = easternClock(utcSec + 6 * 3600);
    return !holiday(sessionDay.year, sessionDay.month, sessionDay.day);
}

inline constexpr int kLastSessionLookbackMinutes = 10 * 1440;

// The moment the last session of the schedule ended, at or before a moment: the moment
// itself while a session runs. History read "up to now" at a weekend reads up to here.
constexpr int64_t lastSessionEndSec(int64_t utcSec, bool futures, HolidayTest holiday) noexcept
{
    if (usSessionRuns(utcSec, futures, holiday))
        return utcSec;
    int64_t minute = utcSec - (utcSec % 60 + 60) % 60;
    for (int i = 0; i < kLastSessionLookbackMinutes; ++i, minute -= 60) {
        if (usSessionRuns(minute - 60, futures, holiday))
            return minute;
    }
    return utcSec;
}

// The same in milliseconds: the moment itself, to the millisecond, while a session runs.
constexpr int64_t lastSessionEndMs(int64_t utcMs, bool futures, HolidayTest holiday) noexcept
{
    const int64_t second = utcMs >= 0 ? utcMs / 1000 : -((-utcMs + 999) / 1000);
    const int64_t end = lastSessionEndSec(second, futures, holiday);
    return end == second ? utcMs : end * 1000;
}

inline constexpr int64_t kOsToastFloorMs = 1'800'000;

// A repeating desktop notification: never while disabled or while the market is closed,
// and at most once per 30 minutes; a last time of 0 or less means never shown.
constexpr bool osToastAllowed(int64_t nowMs, int64_t lastShownMs, bool marketClosed, bool enabled) noexcept
{
    if (!enabled || marketClosed)
        return false;
    return lastShownMs <= 0 || nowMs - lastShownMs >= kOsToastFloorMs;
}

} // namespace veltrane
