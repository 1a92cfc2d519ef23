/*
 * Checks three steps that build on each other: whether daylight saving is active in New York or
 * London at a UTC instant, which session label a bar time gets for a given SessionKind, and how
 * runs of labelled bars become index windows. Inputs are UTC seconds made by utc(), so a wrong
 * daylight saving answer would shift the session hours by one. Windows are half-open index ranges
 * over the list of times, and a new one begins when the label or the UTC day changes or after bars
 * outside the session.
 */
#include "veltrane/core/tpo_v2/DaylightSaving.h"
#include "veltrane/core/tpo_v2/SessionWindow.h"

#include "TpoTestTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrane::core::tpo_v2 {
namespace {

using test::utc;

struct DstCase {
    std::string name;
    int64_t time;
    bool newYork;
    bool london;
};

TEST(SessionDaylightSavingTest, SwitchesAtTheFixedUtcInstants) {
    // Cases sit one second before a switch and exactly at it, because the switch instant already
    // belongs to the new state. New York changes at 07:00 UTC in March and 06:00 UTC in November,
    // both 02:00 by the local clock in force until then; London uses 01:00 UTC both times. From 10
    // to 31 March 2024 New York is on summer time and London is not. In 2026 the first of March is
    // a Sunday, which makes the 8th the second one.
    const std::vector<DstCase> cases = {
        {"mid_january", utc(2024, 1, 15, 12), false, false},
        {"mid_july", utc(2024, 7, 1, 12), true, true},
        {"ny_march_second_sunday_before_0700", utc(2024, 3, 10, 6, 59, 59), false, false},
        {"ny_march_second_sunday_at_0700", utc(2024, 3, 10, 7), true, false},
        {"ny_march_first_sunday", utc(2024, 3, 3, 12), false, false},
        {"ny_2025_march_9_at_0700", utc(2025, 3, 9, 7), true, false},
        {"london_march_last_sunday_before_0100", utc(2024, 3, 31, 0, 59, 59), true, false},
        {"london_march_last_sunday_at_0100", utc(2024, 3, 31, 1), true, true},
        {"london_2025_march_30_at_0100", utc(2025, 3, 30, 1), true, true},
        {"london_october_last_sunday_still_summer", utc(2024, 10, 27, 0, 59, 59), true, true},
        {"london_october_last_sunday_at_0100", utc(2024, 10, 27, 1), true, false},
        {"london_2025_october_26_before_0100", utc(2025, 10, 26, 0, 59, 59), true, true},
        {"ny_november_first_sunday_before_0600", utc(2024, 11, 3, 5, 59, 59), true, false},
        {"ny_november_first_sunday_at_0600", utc(2024, 11, 3, 6), false, false},
        {"ny_2025_november_2_at_0600", utc(2025, 11, 2, 6), false, false},
        {"march_when_the_first_is_a_sunday", utc(2026, 3, 8, 7), true, false},
        {"march_first_sunday_on_the_first", utc(2026, 3, 1, 12), false, false},
        {"december", utc(2024, 12, 1, 7), false, false},
        {"leap_day", utc(2024, 2, 29, 12), false, false},
    };
    for (const DstCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(new_york_dst_active(c.time), c.newYork);
        EXPECT_EQ(london_dst_active(c.time), c.london);
    }
}

TEST(SessionDaylightSavingTest, ExtremeTimesDoNotOverflow) {
    // Results are dropped, as the calls need only get through the ends of the int64_t range, where
    // date arithmetic could overflow.
    for (const int64_t t : {INT64_MIN, INT64_MIN + 1, int64_t{-1}, INT64_MAX - 1, INT64_MAX}) {
        (void)new_york_dst_active(t);
        (void)london_dst_active(t);
    }
    EXPECT_FALSE(new_york_dst_active(-1));  // 1969-12-31
}

struct ClassifyCase {
    std::string name;
    int64_t time;
    SessionKind kind;
    uint8_t label;
};

TEST(SessionClassifyTest, LabelsBarTimesByKind) {
    // The regular and overnight kinds label their own hours and nothing else. 14:00 UTC on 1 July
    // is 10:00 in New York, which the overnight kind puts outside and the full kind labels
    // regular.
    const SessionKind regular{SessionKind::NewYorkRegular};
    const SessionKind overnight{SessionKind::NewYorkOvernight};
    const SessionKind full{SessionKind::NewYorkFull};
    const SessionKind london{SessionKind::London};
    // 86400 is one past the last second of the day, so 23:59:59 is still inside.
    const SessionKind wholeDay = SessionKind::utcWindow(0, 86400);
    // A start later than the end makes the window run over midnight, here from 22:00 to 01:00 UTC.
    const SessionKind wrapping = SessionKind::utcWindow(79200, 3600);
    // New York is four hours behind UTC in summer and five in winter, so its 09:30 opening is
    // 13:30 UTC in July and 14:30 in January. Starts are inclusive and ends exclusive: 19:59:59 is
    // regular and 20:00 is outside. The full kind still leaves out 17:00 New York time, between
    // the regular close at 16:00 and the overnight start at 18:00. London runs from 08:00 to 16:30
    // local time, so 07:00 UTC is inside in July and outside in December.
    const std::vector<ClassifyCase> cases = {
        {"ny_summer_0930_opens", utc(2024, 7, 1, 13, 30), regular, kLabelRegular},
        {"ny_summer_1600_is_closed", utc(2024, 7, 1, 20), regular, kLabelOutside},
        {"ny_summer_1559", utc(2024, 7, 1, 19, 59, 59), regular, kLabelRegular},
        {"ny_winter_0930_opens", utc(2024, 1, 15, 14, 30), regular, kLabelRegular},
        {"ny_winter_0929", utc(2024, 1, 15, 14, 29, 59), regular, kLabelOutside},
        {"ny_regular_never_overnight", utc(2024, 7, 1, 23), regular, kLabelOutside},
        {"overnight_1800_summer", utc(2024, 7, 1, 22), overnight, kLabelOvernight},
        {"overnight_1759_summer", utc(2024, 7, 1, 21, 59, 59), overnight, kLabelOutside},
        {"overnight_before_open", utc(2024, 7, 1, 12), overnight, kLabelOvernight},
        {"overnight_during_regular", utc(2024, 7, 1, 14), overnight, kLabelOutside},
        {"full_regular", utc(2024, 7, 1, 14), full, kLabelRegular},
        {"full_overnight", utc(2024, 7, 1, 3), full, kLabelOvernight},
        {"full_gap_1700", utc(2024, 7, 1, 21), full, kLabelOutside},
        {"london_summer_0700_utc_inside", utc(2024, 7, 1, 7), london, kLabelRegular},
        {"london_summer_1530_utc_closed", utc(2024, 7, 1, 15, 30), london, kLabelOutside},
        {"london_winter_0700_utc_outside", utc(2024, 12, 1, 7), london, kLabelOutside},
        {"london_winter_0800_utc_inside", utc(2024, 12, 1, 8), london, kLabelRegular},
        {"london_winter_1630_utc_closed", utc(2024, 12, 1, 16, 30), london, kLabelOutside},
        {"utc_whole_day_midnight", utc(2024, 7, 1), wholeDay, kLabelRegular},
        {"utc_whole_day_last_second", utc(2024, 7, 1, 23, 59, 59), wholeDay, kLabelRegular},
        {"utc_wrapping_2300", utc(2024, 7, 1, 23), wrapping, kLabelRegular},
        {"utc_wrapping_0030", utc(2024, 7, 1, 0, 30), wrapping, kLabelRegular},
        {"utc_wrapping_0100_end_exclusive", utc(2024, 7, 1, 1), wrapping, kLabelOutside},
        {"utc_wrapping_1200", utc(2024, 7, 1, 12), wrapping, kLabelOutside},
    };
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classify_session_time(c.time, c.kind), c.label);
    }
}

TEST(SessionWindowsTest, OvernightSessionSplitsAtUtcMidnight) {
    // 18:00 New York on 1 July to 09:00 the next morning, every two hours.
    std::vector<int64_t> times;
    // Bars fall at 22:00, 00:00, 02:00 and so on up to 12:00 UTC, eight in total. The last is
    // 08:00 in New York, ahead of the regular opening, so no label change can cause the split.
    for (int64_t t = utc(2024, 7, 1, 22); t <= utc(2024, 7, 2, 13); t += 7200) times.push_back(t);
    const auto windows = build_session_windows(times, SessionKind{SessionKind::NewYorkOvernight});
    // Days are counted from the Unix epoch in UTC, not in New York time.
    const int64_t day1 = utc(2024, 7, 1) / 86400;
    const std::vector<SessionWindow> expected = {
        {day1, 0, 1, kLabelOvernight},  // 22:00 UTC
        {day1 + 1, 1, times.size(), kLabelOvernight},
    };
    EXPECT_EQ(windows, expected);
}

TEST(SessionWindowsTest, OutsideBarsEndAWindowAndLabelsSplitIt) {
    // Indices 3 and 4 are outside, so the regular run at 5 and 6 gets a window of its own although
    // its day and label equal those of indices 1 and 2. Times are taken in list order; sorting
    // them would join the two regular runs.
    const std::vector<int64_t> times = {
        utc(2024, 7, 1, 12),     // overnight
        utc(2024, 7, 1, 13, 30), // regular
        utc(2024, 7, 1, 14),     // regular
        utc(2024, 7, 1, 21),     // outside (17:00 New York)
        utc(2024, 7, 1, 21, 30), // outside
        utc(2024, 7, 1, 19),     // regular again, times run backwards
        utc(2024, 7, 1, 19, 30), // regular
    };
    const auto windows = build_session_windows(times, SessionKind{SessionKind::NewYorkFull});
    const int64_t day = utc(2024, 7, 1) / 86400;
    const std::vector<SessionWindow> expected = {
        {day, 0, 1, kLabelOvernight},
        {day, 1, 3, kLabelRegular},
        {day, 5, 7, kLabelRegular},
    };
    EXPECT_EQ(windows, expected);
}

TEST(SessionWindowsTest, WholeUtcDayGivesOneWindowPerDay) {
    std::vector<int64_t> times;
    // Three days of hourly bars give 72 times. The loop stops before 4 July, whose midnight bar
    // would open a fourth window.
    for (int64_t t = utc(2024, 7, 1); t < utc(2024, 7, 4); t += 3600) times.push_back(t);
    const auto windows = build_session_windows(times, SessionKind::utcWindow(0, 86400));
    ASSERT_EQ(windows.size(), 3u);
    // Windows adjoin, 0 to 24, 24 to 48 and 48 to 72, so no bar is lost or counted twice.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i].day, utc(2024, 7, 1) / 86400 + static_cast<int64_t>(i));
        EXPECT_EQ(windows[i].start, i * 24);
        EXPECT_EQ(windows[i].end, i * 24 + 24);
    }
}

TEST(SessionWindowsTest, NoTimeInsideGivesNoWindow) {
    // These are 23:00 and 00:00 in New York, far from regular hours.
    const std::vector<int64_t> times = {utc(2024, 7, 1, 3), utc(2024, 7, 1, 4)};
    EXPECT_TRUE(build_session_windows(times, SessionKind{SessionKind::NewYorkRegular}).empty());
    // An empty list of times is valid input and also yields no window.
    EXPECT_TRUE(build_session_windows({}, SessionKind{SessionKind::London}).empty());
}

}  // namespace
}  // namespace veltrane::core::tpo_v2
