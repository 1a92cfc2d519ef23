/*
 * Pins the US exchange calendar with two tables of literal dates: one says whether a date is a
 * closing holiday, the other which phase of the equity day a moment falls in. Rows are independent
 * and use non-fatal expectations, so one wrong date does not hide the rest. The phase lookup is
 * given its weekday by the caller, so a row's weekday has to agree with its date.
 */
#include "shell/ExchangeCalendar.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(ExchangeCalendarTest, HolidaysOfTheUsExchanges)
{
    // Weekend holidays do not all move alike: 4 July 2026 is a Saturday and closes Friday the 3rd,
    // while 1 January 2022, also a Saturday, leaves 31 December open.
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
    // Friday is weekday 5 and Saturday 6. The regular session includes its first minute and
    // excludes its last: 9:29 is before the open, 9:30 and 15:59 are regular, 16:00 is after the
    // close.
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

} // namespace
} // namespace veltrane
