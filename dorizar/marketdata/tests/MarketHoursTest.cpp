/*
 * Checks two rules for when futures trade. isFuturesSessionOpen works on a weekday, hour, minute
 * and holiday flag that the caller already has in New York time, while isChicagoFuturesClosed
 * takes an epoch instant and has to find the Chicago time itself. The second rule therefore
 * depends on the installed time zone data, which a test of its own checks.
 */
#include "marketdata/MarketHours.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// Days are numbered from Monday 1 to Sunday 7, as QDate::dayOfWeek() does, so the 8 in the table
// below is out of range.
constexpr int kMonday = 1;
constexpr int kTuesday = 2;
constexpr int kWednesday = 3;
constexpr int kFriday = 5;
constexpr int kSaturday = 6;
constexpr int kSunday = 7;

TEST(MarketHoursTest, FuturesSessionFollowsTheGlobexWeekInNewYorkTime) {
    struct Case {
        const char* name;
        int day;
        int hour;
        int minute;
        // Closes a time of day that would otherwise lie inside the session.
        bool holiday;
        bool open;
    };
    // The boundary minute belongs to the new state: 17:00 is already closed and 18:00 already
    // open. Friday's close has no reopening that evening, and an impossible day number counts as
    // closed.
    const std::vector<Case> cases = {
        {"Sunday before the open", kSunday, 17, 0, false, false},
        {"Sunday last closed minute", kSunday, 17, 59, false, false},
        {"Sunday evening", kSunday, 19, 0, false, true},
        {"Tuesday night", kTuesday, 2, 0, false, true},
        {"Tuesday daily close", kTuesday, 17, 0, false, false},
        {"Tuesday break", kTuesday, 17, 30, false, false},
        {"Tuesday reopening", kTuesday, 18, 0, false, true},
        {"Friday afternoon", kFriday, 16, 0, false, true},
        {"Friday close", kFriday, 17, 0, false, false},
        {"Friday evening stays closed", kFriday, 19, 0, false, false},
        {"Saturday noon", kSaturday, 12, 0, false, false},
        {"holiday Wednesday", kWednesday, 10, 0, true, false},
        {"day number out of range", 8, 10, 0, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isFuturesSessionOpen(c.day, c.hour, c.minute, c.holiday), c.open) << c.name;
}

TEST(MarketHoursTest, ChicagoZoneIsInstalled) {
    // Without tzdata every instant would count as open and the stale-depth gate would never close.
    EXPECT_TRUE(QTimeZone(QByteArrayLiteral("America/Chicago")).isValid());
}

// Building the instant from UTC keeps the expected values independent of the time zone of the
// machine that runs the test.
qint64 utcMs(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch();
}

// Instants are given in UTC so that a fixed offset in the code would fail one of the two seasons:
// 2026-03-02 is a Monday under CST (UTC-6), 2026-07-06 a Monday under CDT (UTC-5).
TEST(MarketHoursTest, ChicagoClosureUsesTheZoneInSummerAndWinter) {
    struct Case {
        const char* name;
        qint64 epochMs;
        bool closed;
    };
    // A summer Monday at 21:00 UTC is 16:00 in Chicago and closed, but a fixed winter offset would
    // read 15:00 and call it open. On 2026-03-08 the offset changes during the night, so 22:00 UTC
    // is already 17:00 that afternoon.
    const std::vector<Case> cases = {
        {"winter Monday 15:59", utcMs(2026, 3, 2, 21, 59), false},
        {"winter Monday 16:00", utcMs(2026, 3, 2, 22, 0), true},
        {"winter Monday 17:00", utcMs(2026, 3, 2, 23, 0), false},
        {"summer Monday 15:59", utcMs(2026, 7, 6, 20, 59), false},
        {"summer Monday 16:00", utcMs(2026, 7, 6, 21, 0), true},
        {"summer Monday 17:00", utcMs(2026, 7, 6, 22, 0), false},
        {"summer Friday 15:59", utcMs(2026, 7, 10, 20, 59), false},
        {"summer Friday 16:00", utcMs(2026, 7, 10, 21, 0), true},
        {"summer Friday 23:00", utcMs(2026, 7, 11, 4, 0), true},
        {"summer Saturday noon", utcMs(2026, 7, 11, 17, 0), true},
        {"summer Sunday 16:59", utcMs(2026, 7, 12, 21, 59), true},
        {"summer Sunday 17:00", utcMs(2026, 7, 12, 22, 0), false},
        {"winter Sunday 16:59", utcMs(2026, 3, 1, 22, 59), true},
        {"winter Sunday 17:00", utcMs(2026, 3, 1, 23, 0), false},
        {"Sunday the clocks go forward, 16:59", utcMs(2026, 3, 8, 21, 59), true},
        {"Sunday the clocks go forward, 17:00", utcMs(2026, 3, 8, 22, 0), false},
        {"winter Tuesday 03:00", utcMs(2026, 3, 3, 9, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isChicagoFuturesClosed(c.epochMs), c.closed) << c.name;
}

}  // namespace
}  // namespace veltrane
