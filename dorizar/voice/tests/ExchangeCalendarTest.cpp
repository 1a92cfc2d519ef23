/*
 * Checks the US exchange calendar from the rules up: nthWeekdayOfMonth finds floating dates,
 * isExchangeHoliday applies the holiday rules, usSessionPhase sorts a New York date and clock time
 * into a phase, and usSessionPhaseAt does the same from a UTC moment. Fixed tables cover known
 * dates and edges, and a loop over 2015 to 2035 checks that the floating holidays follow their
 * rules. Weekdays are numbered from 1 for Monday to 7 for Sunday throughout. The functions get
 * plain numbers and the tests share no state.
 */
#include "voice/ExchangeCalendar.h"

#include "voice/AssistantTime.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(ExchangeCalendarTest, HolidaysOfTheUsExchanges)
{
    // A fixed-date holiday on a Saturday is observed on the Friday before, and one on a Sunday on
    // the Monday after; the weekend date itself reports false. New Year's Day is the exception: on
    // a Saturday it closes no weekday, so 31 December 2021 stays a trading day. An impossible
    // month gives false rather than an error.
    const struct {
        int year, month, day;
        bool holiday;
        const char* name;
    } cases[] = {
        {2026, 1, 1, true, "New Year's Day"},
        {2026, 1, 19, true, "Martin Luther King Jr. Day"},
        {2026, 2, 16, true, "Presidents' Day"},
        {2026, 4, 3, true, "Good Friday"},
        {2026, 5, 25, true, "Memorial Day"},
        {2026, 6, 19, true, "Juneteenth"},
        {2026, 7, 3, true, "Independence Day on a Saturday moves to Friday"},
        {2026, 7, 4, false, "the Saturday itself"},
        {2026, 9, 7, true, "Labor Day"},
        {2026, 11, 26, true, "Thanksgiving"},
        {2026, 12, 25, true, "Christmas"},
        {2026, 7, 10, false, "an ordinary Friday"},
        {2021, 12, 31, false, "New Year's Day 2022 on a Saturday closes no Friday"},
        {2022, 1, 3, false, "nor the Monday after"},
        {2022, 12, 25, false, "Christmas 2022 on a Sunday"},
        {2022, 12, 26, true, "moves to the Monday"},
        {2023, 1, 2, true, "New Year's Day 2023 on a Sunday"},
        {2020, 6, 19, false, "Juneteenth before 2021"},
        {2021, 6, 18, true, "Juneteenth 2021 on a Saturday"},
        {2027, 3, 26, true, "Good Friday in March"},
        {2029, 3, 30, true, "Good Friday before Easter on 1 April"},
        {2024, 3, 29, true, "Good Friday 2024"},
        {2026, 13, 1, false, "no such month"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isExchangeHoliday(c.year, c.month, c.day), c.holiday) << c.name;
}

TEST(ExchangeCalendarTest, PhaseOfTheEquityTradingDay)
{
    // The regular phase includes 09:30 and excludes 16:00, so 15:59 is the last regular minute. A
    // holiday overrides the clock: Good Friday at 10:00 is UsPhaseHoliday although the hour lies
    // within regular trading.
    const struct {
        int year, month, day, weekday, hour, minute;
        int phase;
    } cases[] = {
        {2026, 4, 3, 5, 10, 0, UsPhaseHoliday},      {2026, 7, 10, 5, 10, 0, UsPhaseRegular},
        {2026, 7, 10, 5, 8, 0, UsPhaseBeforeOpen},   {2026, 7, 11, 6, 10, 0, UsPhaseWeekend},
        {2026, 7, 10, 5, 9, 29, UsPhaseBeforeOpen},  {2026, 7, 10, 5, 9, 30, UsPhaseRegular},
        {2026, 7, 10, 5, 15, 59, UsPhaseRegular},    {2026, 7, 10, 5, 16, 0, UsPhaseAfterClose},
        {2026, 7, 4, 6, 10, 0, UsPhaseWeekend},  // a weekend holiday is the weekend
    };
    for (const auto& c : cases)
        EXPECT_EQ(usSessionPhase(c.year, c.month, c.day, c.weekday, c.hour, c.minute), c.phase)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute;
}

TEST(ExchangeCalendarTest, HolidaysAcrossYearsFollowTheirRules)
{
    // Every year from 2015 to 2035: each rule's day is closed, the weekday next to it is not.
    for (int year = 2015; year <= 2035; ++year) {
        // The arguments are year, month, weekday and occurrence, so this is the third Monday of
        // January.
        const int mlk = nthWeekdayOfMonth(year, 1, 1, 3);
        const int presidents = nthWeekdayOfMonth(year, 2, 1, 3);
        const int labor = nthWeekdayOfMonth(year, 9, 1, 1);
        const int thanksgiving = nthWeekdayOfMonth(year, 11, 4, 4);
        // A first Monday falls on day 1 to 7, so the third falls on 15 to 21; in the same way a
        // fourth Thursday falls on 22 to 28. These are ASSERTs because the checks below do
        // arithmetic on the days, and a wrong day or a -1 would make their failures misleading.
        ASSERT_GE(mlk, 15) << year;
        ASSERT_LE(mlk, 21) << year;
        ASSERT_GE(thanksgiving, 22) << year;
        ASSERT_LE(thanksgiving, 28) << year;
        EXPECT_TRUE(isExchangeHoliday(year, 1, mlk)) << year;
        EXPECT_FALSE(isExchangeHoliday(year, 1, mlk + 1)) << year;
        EXPECT_TRUE(isExchangeHoliday(year, 2, presidents)) << year;
        EXPECT_TRUE(isExchangeHoliday(year, 9, labor)) << year;
        // One week later is the second Monday of September, which shows that only the first one
        // closes the exchange.
        EXPECT_FALSE(isExchangeHoliday(year, 9, labor + 7)) << year;
        EXPECT_TRUE(isExchangeHoliday(year, 11, thanksgiving)) << year;
        EXPECT_FALSE(isExchangeHoliday(year, 11, thanksgiving + 1)) << year << ": the day after is a trading day";
        EXPECT_FALSE(isExchangeHoliday(year, 11, thanksgiving - 7)) << year;
    }

    // Good Friday is Easter Sunday minus two days, so Easter on 21 April 2019 gives 19 April, and
    // it can fall in March. Memorial Day needs the last Monday, not the fourth: May 2021 has
    // Mondays on 3, 10, 17, 24 and 31, and only the 31st is closed. Month 0 and day 0 must give
    // false.
    const struct {
        int year, month, day;
        bool holiday;
        const char* name;
    } cases[] = {
        // Memorial Day is the last Monday even in a month with five of them.
        {2021, 5, 31, true, "Memorial Day 2021, the fifth Monday"},
        {2021, 5, 24, false, "the fourth Monday of May 2021"},
        {2025, 5, 26, true, "Memorial Day 2025"},
        // Good Friday, from Easter.
        {2019, 4, 19, true, "Good Friday 2019 (Easter 21 April)"},
        {2025, 4, 18, true, "Good Friday 2025"},
        {2016, 3, 25, true, "Good Friday 2016 (Easter 27 March)"},
        {2030, 4, 19, true, "Good Friday 2030"},
        {2038, 4, 23, true, "Good Friday 2038 (Easter on 25 April, the latest)"},
        {2035, 3, 23, true, "Good Friday 2035 (Easter 25 March)"},
        {2024, 4, 1, false, "Easter Monday is a trading day"},
        {2024, 3, 31, false, "Easter Sunday is no weekday holiday"},
        // Fixed dates moved off the weekend.
        {2020, 7, 3, true, "Independence Day 2020 on a Saturday"},
        {2021, 7, 5, true, "Independence Day 2021 on a Sunday"},
        {2021, 7, 4, false, "the Sunday itself"},
        {2021, 12, 24, true, "Christmas 2021 on a Saturday"},
        {2027, 12, 24, true, "Christmas 2027 on a Saturday"},
        {2022, 6, 20, true, "Juneteenth 2022 on a Sunday"},
        {2027, 6, 18, true, "Juneteenth 2027 on a Saturday"},
        {2033, 1, 3, false, "New Year's Day 2033 on a Saturday closes no Monday"},
        {2032, 12, 31, false, "nor the Friday before"},
        {2017, 1, 2, true, "New Year's Day 2017 on a Sunday"},
        {2028, 12, 25, true, "Christmas 2028 on a Monday"},
        {2026, 12, 24, false, "Christmas Eve is a trading day"},
        {2026, 0, 31, false, "no month 0"},
        {2026, 1, 0, false, "no day 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isExchangeHoliday(c.year, c.month, c.day), c.holiday) << c.name;
}

TEST(ExchangeCalendarTest, NthWeekdayOfMonth)
{
    // The day is the first matching weekday plus seven for each further occurrence, and -1 if that
    // passes the end of the month. In September 2026 the first Wednesday is the 2nd, so the fifth
    // is 2 + 28 = 30 and exists; the first Thursday is the 3rd, and 3 + 28 = 31 does not. An
    // invalid month also gives -1.
    const struct {
        int year, month, weekday, n;
        int day;
    } cases[] = {
        {2026, 1, 1, 1, 5},  {2026, 1, 1, 3, 19}, {2026, 11, 4, 4, 26}, {2026, 2, 7, 1, 1},
        {2026, 2, 1, 5, -1}, // February 2026 has four Mondays, not one on "30 February"
        {2024, 4, 1, 5, 29}, {2026, 6, 2, 5, 30}, {2026, 9, 3, 5, 30}, {2026, 9, 4, 5, -1},
        {2026, 13, 1, 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nthWeekdayOfMonth(c.year, c.month, c.weekday, c.n), c.day)
            << c.year << "-" << c.month << " weekday " << c.weekday << " #" << c.n;
}

// Unix seconds of a UTC wall-clock moment.
int64_t calendarUtc(int year, int month, int day, int hour, int minute)
{
    // No time zone enters here, so the cases below fix the UTC moment and leave the whole New York
    // conversion to the code under test.
    return daysFromCivil(year, month, day) * kSecondsPerDay + int64_t(hour) * 3600 + int64_t(minute) * 60;
}

TEST(ExchangeCalendarTest, PhaseAtAMomentReadsTheNewYorkClockAcrossDaylightSaving)
{
    // The offset has to be applied before the date and weekday are read, not just the hour. 03:30
    // UTC on Saturday 11 July is 23:30 on Friday in New York, hence after the close and not the
    // weekend. Likewise 02:00 UTC on 26 November is 21:00 on the 25th, so Thanksgiving has not
    // begun. The pairs around 8 March and 1 November show the same UTC time, 13:30, changing phase
    // with the clock.
    const struct {
        const char* name;
        int64_t utc;
        int phase;
    } cases[] = {
        // Summer time, UTC-4: the open is 13:30 UTC.
        {"summer, a minute before the open", calendarUtc(2026, 7, 10, 13, 29), UsPhaseBeforeOpen},
        {"summer, the open", calendarUtc(2026, 7, 10, 13, 30), UsPhaseRegular},
        {"summer, the close", calendarUtc(2026, 7, 10, 20, 0), UsPhaseAfterClose},
        // Winter time, UTC-5: the open is 14:30 UTC.
        {"winter, 13:30 UTC is 08:30 in New York", calendarUtc(2026, 1, 13, 13, 30), UsPhaseBeforeOpen},
        {"winter, the open", calendarUtc(2026, 1, 13, 14, 30), UsPhaseRegular},
        {"winter, 20:59 UTC is 15:59", calendarUtc(2026, 1, 13, 20, 59), UsPhaseRegular},
        {"winter, 21:00 UTC is the close", calendarUtc(2026, 1, 13, 21, 0), UsPhaseAfterClose},
        // The Monday after the spring change (8 March 2026) opens on summer time.
        {"first summer Monday, 13:30 UTC", calendarUtc(2026, 3, 9, 13, 30), UsPhaseRegular},
        {"last winter Friday, 13:30 UTC", calendarUtc(2026, 3, 6, 13, 30), UsPhaseBeforeOpen},
        // The Monday after the autumn change (1 November 2026) opens on winter time.
        {"first winter Monday, 13:30 UTC", calendarUtc(2026, 11, 2, 13, 30), UsPhaseBeforeOpen},
        {"first winter Monday, 14:30 UTC", calendarUtc(2026, 11, 2, 14, 30), UsPhaseRegular},
        // Late evening in New York is already the next day in UTC.
        {"Friday 23:30 in New York is Saturday in UTC", calendarUtc(2026, 7, 11, 3, 30), UsPhaseAfterClose},
        {"Sunday 23:30 in New York is Monday in UTC", calendarUtc(2026, 7, 13, 3, 30), UsPhaseWeekend},
        {"Saturday in New York", calendarUtc(2026, 7, 11, 15, 0), UsPhaseWeekend},
        // Holidays by the New York date.
        {"Good Friday 2026 at noon", calendarUtc(2026, 4, 3, 16, 0), UsPhaseHoliday},
        {"the evening before Thanksgiving is not the holiday", calendarUtc(2026, 11, 26, 2, 0), UsPhaseAfterClose},
        {"New Year's Eve 2025 in New York, already 2026 in UTC", calendarUtc(2026, 1, 1, 3, 0), UsPhaseAfterClose},
        {"New Year's Day 2026", calendarUtc(2026, 1, 1, 15, 0), UsPhaseHoliday},
    };
    for (const auto& c : cases)
        EXPECT_EQ(usSessionPhaseAt(c.utc), c.phase) << c.name;
}

TEST(ExchangeCalendarTest, OnlyTheRegularSessionIsOpen)
{
    EXPECT_FALSE(isClosedPhase(UsPhaseRegular));
    // The hours before the open and after the close count as closed too, just like weekends and
    // holidays. The phases are listed by hand, so a new one is not covered until it is added here.
    for (const int phase : {UsPhaseBeforeOpen, UsPhaseAfterClose, UsPhaseWeekend, UsPhaseHoliday})
        EXPECT_TRUE(isClosedPhase(phase)) << phase;
}

} // namespace
} // namespace veltrane
