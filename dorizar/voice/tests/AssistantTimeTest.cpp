/*
 * Checks calendar and market-hours arithmetic on UTC instants, using fixed tables as well as Qt's
 * own calendar and time zone data. The tests build up from Sundays of a month, through the Eastern
 * offset changes that fall on such Sundays, to New York wall time, and then to the weekend close
 * and session phases that are defined in that wall time. Most instants are written as ISO text and
 * converted by utcSeconds(), so a row can be read without a calculator. The tests share no mutable
 * state and can run in any order.
 */
#include "voice/AssistantTime.h"

#include "UtcTestTime.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <climits>

namespace veltrane {
namespace {

using testing_support::utcSeconds;

// Being inside static_assert, these calls must be constant expressions, so the build breaks if
// either function stops being usable at compile time.
static_assert(nthWeekdayUtc(2026, 3, 2, 7) == 1772953200, "second Sunday of March 2026, 07:00 UTC");
// The argument is the very second of the change, which already belongs to daylight time.
static_assert(easternUtcOffsetSec(1772953200) == kEasternDaylightOffsetSec);

// The count n starts at 1 and is not clamped to the month. April 2026 has Sundays on the 5th,
// 12th, 19th and 26th, so its fifth is 26 + 7 = 33, which is 3 May. A month that begins on a
// Sunday must give the 1st for n = 1, not the 8th.
TEST(AssistantTimeTest, NthSundayOfAMonthAtTheHour)
{
    const struct {
        const char* name;
        int year, month, n, hour;
        const char* expected;
    } cases[] = {
        {"US daylight start 2026", 2026, 3, 2, 7, "2026-03-08T07:00:00Z"},
        {"US daylight end 2026, month begins on a Sunday", 2026, 11, 1, 6, "2026-11-01T06:00:00Z"},
        {"February begins on a Sunday", 2026, 2, 1, 0, "2026-02-01T00:00:00Z"},
        {"fifth Sunday inside the month", 2026, 3, 5, 1, "2026-03-29T01:00:00Z"},
        {"fifth Sunday spills into the next month", 2026, 4, 5, 0, "2026-05-03T00:00:00Z"},
        {"fifth Sunday of a 28-day February spills", 2026, 2, 5, 12, "2026-03-01T12:00:00Z"},
        {"fifth Sunday of a leap February is its 29th", 2004, 2, 5, 3, "2004-02-29T03:00:00Z"},
        {"fifth Sunday of December spills into the next year", 2026, 12, 5, 0, "2027-01-03T00:00:00Z"},
        {"before 1970", 1969, 12, 1, 23, "1969-12-07T23:00:00Z"},
        {"first Sunday on the seventh", 2026, 6, 1, 0, "2026-06-07T00:00:00Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nthWeekdayUtc(c.year, c.month, c.n, c.hour), utcSeconds(c.expected)) << c.name;
}

// Every month of eighty years against Qt's calendar: a Sunday, in the month, in the n-th week.
TEST(AssistantTimeTest, FirstFourSundaysAgreeWithTheCalendar)
{
    for (int year = 1960; year <= 2040; ++year) {
        for (int month = 1; month <= 12; ++month) {
            // Four is the limit because 4 * 7 = 28 days fit into every month; a fifth Sunday may
            // spill over, and the month check below would then fail.
            for (int n = 1; n <= 4; ++n) {
                const QDateTime at = QDateTime::fromSecsSinceEpoch(nthWeekdayUtc(year, month, n, 5), Qt::UTC);
                const QDate date = at.date();
                ASSERT_EQ(date.dayOfWeek(), Qt::Sunday) << year << "-" << month << " n=" << n;
                ASSERT_EQ(date.year(), year);
                ASSERT_EQ(date.month(), month);
                // The weekday check alone would accept a result that is a whole week off. These
                // bounds pin the week: for n = 2 the day must lie from 8 to 14.
                ASSERT_GT(date.day(), 7 * (n - 1));
                ASSERT_LE(date.day(), 7 * n);
                ASSERT_EQ(at.time().hour(), 5);
            }
        }
    }
}

// October 2026 shows the case that matters: its Sundays end on the 25th and a fifth would be 1
// November, so the fourth has to be taken. March 2026 does have a fifth, the 29th.
TEST(AssistantTimeTest, LastSundayTakesTheFifthWhenTheMonthHasOne)
{
    const struct {
        const char* name;
        int year, month, hour;
        const char* expected;
    } cases[] = {
        {"European daylight start 2026, five Sundays in March", 2026, 3, 1, "2026-03-29T01:00:00Z"},
        {"European daylight end 2026, four Sundays in October", 2026, 10, 1, "2026-10-25T01:00:00Z"},
        {"March 2024 ends on a Sunday", 2024, 3, 1, "2024-03-31T01:00:00Z"},
        {"March 2027 has four Sundays", 2027, 3, 1, "2027-03-28T01:00:00Z"},
        {"28-day February", 2026, 2, 0, "2026-02-22T00:00:00Z"},
        {"leap February with five Sundays", 2004, 2, 0, "2004-02-29T00:00:00Z"},
        {"December", 2026, 12, 6, "2026-12-27T06:00:00Z"},
        {"October 2006", 2006, 10, 6, "2006-10-29T06:00:00Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lastSundayUtc(c.year, c.month, c.hour), utcSeconds(c.expected)) << c.name;
}

// Changes are probed one second before and at the instant itself. Both happen at 02:00 local time,
// which is 07:00 UTC in March, when the offset is still -18000 (five hours), but 06:00 UTC in
// November, when it is -14400 (four hours).
TEST(AssistantTimeTest, EasternOffsetChangesOnTheSecond)
{
    const struct {
        const char* at;
        int32_t offset;
    } cases[] = {
        {"2026-03-08T06:59:59Z", -18000}, {"2026-03-08T07:00:00Z", -14400}, {"2026-07-01T12:00:00Z", -14400},
        {"2026-11-01T05:59:59Z", -14400}, {"2026-11-01T06:00:00Z", -18000}, {"2026-01-15T12:00:00Z", -18000},
        {"2025-03-09T06:59:59Z", -18000}, {"2025-03-09T07:00:00Z", -14400}, {"2025-11-02T05:59:59Z", -14400},
        {"2025-11-02T06:00:00Z", -18000}, {"2026-12-31T23:59:59Z", -18000}, {"2027-01-01T00:00:00Z", -18000},
        {"2027-03-14T07:00:00Z", -14400}, {"1969-07-20T20:17:00Z", -14400}, {"1969-12-31T23:59:59Z", -18000},
        // Before 2007 the old rule: these fall between the two rules' changes.
        {"2006-03-20T12:00:00Z", -18000}, {"2006-04-02T06:59:59Z", -18000}, {"2006-04-02T07:00:00Z", -14400},
        {"2006-10-29T05:59:59Z", -14400}, {"2006-10-29T06:00:00Z", -18000}, {"2006-11-01T12:00:00Z", -18000},
        {"1999-03-20T12:00:00Z", -18000},
    };
    // The year selects the rule. 20 March 2006 would be daylight time under the rule used from
    // 2007, but the older one starts on the first Sunday of April, so -18000 is expected.
    for (const auto& c : cases)
        EXPECT_EQ(easternUtcOffsetSec(utcSeconds(c.at)), c.offset) << c.at;
}

// The last second of 1969 is -1. Division that truncates toward zero would put it on day 0,
// Thursday 1 January 1970; rounding down gives day -1, a Wednesday. Weekdays count from Sunday as
// 0. The 1900 row relies on that century year having no 29 February.
TEST(AssistantTimeTest, CalendarHelpersRoundDownBefore1970)
{
    const struct {
        const char* at;
        int32_t year;
        int weekday;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 1970, 4}, {"1969-12-31T23:59:59Z", 1969, 3}, {"2026-02-28T23:59:59Z", 2026, 6},
        {"2026-03-01T00:00:00Z", 2026, 0}, {"2024-02-29T12:00:00Z", 2024, 4}, {"2000-12-31T23:59:59Z", 2000, 0},
        {"2001-01-01T00:00:00Z", 2001, 1}, {"1900-03-01T00:00:00Z", 1900, 4},
    };
    for (const auto& c : cases) {
        const int64_t t = utcSeconds(c.at);
        EXPECT_EQ(utcYearOf(t), c.year) << c.at;
        // The day number from utcDayOf() feeds weekdayOfDay(), so this line checks the two as a
        // chain.
        EXPECT_EQ(weekdayOfDay(utcDayOf(t)), c.weekday) << c.at;
    }
}

// The first two rows are one second apart, yet the minute jumps from 119 to 180, because 02:00 to
// 02:59 does not exist that day. Weekday and date must come from the shifted time: 03:00 UTC on 1
// January 2027 is still 22:00 on 31 December 2026, minute 1320.
TEST(AssistantTimeTest, EasternClockGivesNewYorkWallTime)
{
    const struct {
        const char* at;
        EasternTime expected;  // minute of day, weekday, year, month, day
    } cases[] = {
        {"2026-03-08T06:59:59Z", {119, 0, 2026, 3, 8}},
        {"2026-03-08T07:00:00Z", {180, 0, 2026, 3, 8}},  // 03:00 EDT
        {"2026-08-05T21:30:00Z", {1050, 3, 2026, 8, 5}},
        {"2027-01-01T03:00:00Z", {1320, 4, 2026, 12, 31}},
        {"2024-02-29T05:00:00Z", {0, 4, 2024, 2, 29}},
        {"2026-11-01T06:00:00Z", {60, 0, 2026, 11, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(easternClock(utcSeconds(c.at)), c.expected) << c.at;
}

// Every seven hours over four years against Qt's own New York zone.
TEST(AssistantTimeTest, EasternClockAgreesWithTheTimeZoneDatabase)
{
    const QTimeZone newYork("America/New_York");
    // Without zone data Qt has nothing to compare against, so the test is skipped instead of
    // failing on the machine's setup.
    if (!newYork.isValid())
        GTEST_SKIP() << "no New York zone on this machine";
    // The extra 61 seconds move the minute and second along at every step, so the samples do not
    // keep landing on full hours.
    for (int64_t t = utcSeconds("2024-01-01T00:00:00Z"); t < utcSeconds("2028-01-01T00:00:00Z"); t += 7 * 3600 + 61) {
        const QDateTime wall = QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toTimeZone(newYork);
        const EasternTime clock = easternClock(t);
        ASSERT_EQ(clock.minuteOfDay, wall.time().hour() * 60 + wall.time().minute()) << t;
        // Qt numbers Monday to Sunday as 1 to 7. The remainder turns Sunday into 0 and leaves the
        // other days as they are.
        ASSERT_EQ(clock.weekday, wall.date().dayOfWeek() % 7) << t;
        ASSERT_EQ(clock.year, wall.date().year()) << t;
        ASSERT_EQ(clock.month, wall.date().month()) << t;
        ASSERT_EQ(clock.day, wall.date().day()) << t;
    }
}

// The start is inclusive and the end exclusive: Friday 17:00 is already closed and Sunday 18:00 is
// open again. The limits are Eastern wall time, so the same Friday close is 21:00 UTC in August
// and 22:00 UTC in January.
TEST(AssistantTimeTest, FuturesWeekendRunsFromFridayFivePmToSundaySixPm)
{
    const struct {
        const char* at;
        bool closed;
    } cases[] = {
        {"2026-08-01T12:00:00Z", true},   // Saturday
        {"2026-08-02T12:00:00Z", true},   // Sunday 08:00 EDT
        {"2026-08-02T21:59:00Z", true},   // Sunday 17:59
        {"2026-08-02T22:00:00Z", false},  // Sunday 18:00
        {"2026-08-05T12:00:00Z", false},  // Wednesday
        {"2026-08-05T21:30:00Z", false},  // Wednesday's daily halt is no weekend
        {"2026-08-07T20:59:00Z", false},  // Friday 16:59
        {"2026-08-07T21:00:00Z", true},   // Friday 17:00
        {"2026-01-09T22:00:00Z", true},   // Friday 17:00 EST
    };
    for (const auto& c : cases)
        EXPECT_EQ(isFuturesWeekendClose(utcSeconds(c.at)), c.closed) << c.at;
}

// 3 April 2026 (Good Friday) stands in for the exchange calendar's holidays.
bool assistantTimeTestHoliday(int year, int month, int day)
{
    // Months count from 1, so 4 is April. One date is enough because a single row of the table
    // below falls on it.
    return year == 2026 && month == 4 && day == 3;
}

// Every instant is asked on both schedules, since they part outside regular hours. At 17:30
// equities are still in the post session while futures are halted. A boundary minute belongs to
// the phase it starts: 09:29 is pre-market, 09:30 is regular. On the holiday equities close,
// whereas futures merely lose their regular session and report Globex at 10:00.
TEST(AssistantTimeTest, MarketSessionOnTheEquityAndTheFuturesSchedule)
{
    const struct {
        const char* at;
        SessionPhase equity;
        SessionPhase futures;
    } cases[] = {
        {"2026-08-05T07:59:00Z", SessionClosed, SessionGlobex},  // Wednesday 03:59 EDT
        {"2026-08-05T08:00:00Z", SessionPre, SessionGlobex},     // 04:00
        {"2026-08-05T13:29:00Z", SessionPre, SessionGlobex},     // 09:29
        {"2026-08-05T13:30:00Z", SessionRth, SessionRth},        // 09:30
        {"2026-08-05T19:59:00Z", SessionRth, SessionRth},        // 15:59
        {"2026-08-05T20:00:00Z", SessionPost, SessionPost},      // 16:00
        {"2026-08-05T21:30:00Z", SessionPost, SessionClosed},    // 17:30, the daily halt
        {"2026-08-05T22:00:00Z", SessionPost, SessionGlobex},    // 18:00
        {"2026-08-06T00:00:00Z", SessionClosed, SessionGlobex},  // 20:00
        {"2026-08-01T16:00:00Z", SessionClosed, SessionClosed},  // Saturday noon
        {"2026-08-02T23:00:00Z", SessionClosed, SessionGlobex},  // Sunday 19:00
        {"2026-08-07T21:00:00Z", SessionPost, SessionClosed},    // Friday 17:00, the weekend close
        {"2026-04-03T14:00:00Z", SessionClosed, SessionGlobex},  // Good Friday 10:00 EDT
    };
    for (const auto& c : cases) {
        EXPECT_EQ(usMarketSession(utcSeconds(c.at), false, &assistantTimeTestHoliday), c.equity) << c.at;
        EXPECT_EQ(usMarketSession(utcSeconds(c.at), true, &assistantTimeTestHoliday), c.futures) << c.at;
    }
    // This is the holiday instant from the last row, so the different answer can come only from
    // the missing callback. A null pointer is an accepted argument.
    EXPECT_EQ(usMarketSession(utcSeconds("2026-04-03T14:00:00Z"), false, nullptr), SessionRth)
        << "without a holiday test no date is a holiday";
}

// Times are in milliseconds and the limit is inclusive: 1801000 - 1000 = 1800000 is exactly thirty
// minutes and passes, while 1800999 leaves 1799999 and is refused. A last value of zero or less
// means never shown; read as a timestamp, the first row would be just one second old and would be
// refused.
TEST(AssistantTimeTest, RepeatingDesktopNoticeAtMostEveryHalfHourWhileTheMarketIsOpen)
{
    const struct {
        const char* name;
        int64_t now, last;
        bool closed, enabled, allowed;
    } cases[] = {
        {"never shown", 1000, 0, false, true, true},
        {"a minute later", 61000, 1000, false, true, false},
        {"thirty minutes later", 1801000, 1000, false, true, true},
        {"one ms short", 1800999, 1000, false, true, false},
        {"market closed", 1000, 0, true, true, false},
        {"disabled", 1000, 0, false, false, false},
        {"negative last counts as never", 5, -7, false, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(osToastAllowed(c.now, c.last, c.closed, c.enabled), c.allowed) << c.name;
}

// The function takes a plain int, so values outside 0 to 4 must be handled. They read as CLOSED,
// including both extremes of the type.
TEST(AssistantTimeTest, SessionPhaseNames)
{
    const struct {
        int code;
        const char* name;
    } cases[] = {{0, "CLOSED"}, {1, "PRE"},     {2, "RTH"},     {3, "POST"},
                 {4, "GLOBEX"}, {5, "CLOSED"},  {-1, "CLOSED"}, {INT_MAX, "CLOSED"}, {INT_MIN, "CLOSED"}};
    for (const auto& c : cases)
        EXPECT_EQ(QString(sessionPhaseName(c.code)), QString::fromLatin1(c.name)) << c.code;
}

} // namespace
} // namespace veltrane
