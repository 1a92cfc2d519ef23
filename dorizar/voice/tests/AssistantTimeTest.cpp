#include "voice/AssistantTime.h"

#include "UtcTestTime.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::utcSeconds;

static_assert(nthWeekdayUtc(2026, 3, 2, 7) == 1772953200, "second Sunday of March 2026, 07:00 UTC");
static_assert(easternUtcOffsetSec(1772953200) == kEasternDaylightOffsetSec);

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
            for (int n = 1; n <= 4; ++n) {
                const QDateTime at = QDateTime::fromSecsSinceEpoch(nthWeekdayUtc(year, month, n, 5), Qt::UTC);
                const QDate date = at.date();
                ASSERT_EQ(date.dayOfWeek(), Qt::Sunday) << year << "-" << month << " n=" << n;
                ASSERT_EQ(date.year(), year);
                ASSERT_EQ(date.month(), month);
                ASSERT_GT(date.day(), 7 * (n - 1));
                ASSERT_LE(date.day(), 7 * n);
                ASSERT_EQ(at.time().hour(), 5);
            }
        }
    }
}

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
    };
    for (const auto& c : cases)
        EXPECT_EQ(easternUtcOffsetSec(utcSeconds(c.at)), c.offset) << c.at;
}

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
        EXPECT_EQ(weekdayOfDay(utcDayOf(t)), c.weekday) << c.at;
    }
}

} // namespace
} // namespace veltrane
