/*
 * Tells whether daylight saving is in force in New York or London at a Unix time in seconds, by
 * calendar arithmetic alone. The time is split into day number, second of day and UTC date; the
 * month settles most cases, and only the switch months work out their Sunday and compare against
 * it. The same switch rules are applied to every year.
 */
#include "veltrane/core/tpo_v2/DaylightSaving.h"

#include "tpo_v2/DayArithmetic.h"

namespace veltrane::core::tpo_v2 {

namespace {

struct CivilDate {
    int64_t year;
    unsigned month;  // 1..12
    unsigned day;    // 1..31
};

// Proleptic Gregorian calendar, days counted from 1970-01-01 (H. Hinnant's algorithms).
constexpr CivilDate civilFromDays(int64_t days) noexcept {
    // Moves day 0 to 1 March of year 0, so the leap day falls at the end of a counted year. Day
    // 19792 becomes 739260: era 5, day 8775 of the era, year 24, day 9 of that year, hence 10
    // March 2024.
    const int64_t z = days + 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const unsigned day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // Counted years start in March, so January and February belong to the next civil year.
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) noexcept {
    const int64_t y = month <= 2 ? year - 1 : year;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t mp = month > 2 ? month - 3 : month + 9;
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// 0 = Sunday; 1970-01-01 was a Thursday.
constexpr int64_t weekday(int64_t days) noexcept {
    // The remainder is negative for early dates: day -5 gives -1, corrected to 6, a Saturday.
    const int64_t w = (days + 4) % 7;
    return w < 0 ? w + 7 : w;
}

constexpr int64_t nthSunday(int64_t year, unsigned month, int64_t n) noexcept {
    const int64_t first = daysFromCivil(year, month, 1);
    // The outer remainder adds 0 when the 1st is itself a Sunday. March 2024 starts on a Friday
    // (5), so 2 days lead to the 3rd and n = 2 gives the 10th.
    return first + (7 - weekday(first)) % 7 + 7 * (n - 1);
}

constexpr int64_t lastSunday(int64_t year, unsigned month) noexcept {
    const int64_t firstOfNext = month == 12 ? daysFromCivil(year + 1, 1, 1) : daysFromCivil(year, month + 1, 1);
    const int64_t last = firstOfNext - 1;
    // Steps back from the month's last day by its weekday, which is 0 if that day is a Sunday.
    return last - weekday(last);
}

struct Instant {
    int64_t days;
    int64_t secondOfDay;
    CivilDate date;
};

constexpr Instant splitInstant(int64_t time) noexcept {
    const int64_t days = floorDiv(time, kSecondsPerDay);
    const int64_t rest = time % kSecondsPerDay;
    // One second before 1970 is day -1, second 86399.
    return {days, rest < 0 ? rest + kSecondsPerDay : rest, civilFromDays(days)};
}

// Day-and-second comparisons avoid multiplying a day number back into seconds,
// which could overflow at the far ends of the time range.
constexpr bool atOrAfter(const Instant& t, int64_t switchDay, int64_t switchSecond) noexcept {
    return t.days > switchDay || (t.days == switchDay && t.secondOfDay >= switchSecond);
}

static_assert(weekday(0) == 4);
static_assert(daysFromCivil(2024, 3, 10) == 19792);
static_assert(civilFromDays(19792).month == 3 && civilFromDays(19792).day == 10);

}  // namespace

bool new_york_dst_active(int64_t time) noexcept {
    const Instant t = splitInstant(time);
    switch (t.date.month) {
    // Clocks change at 2:00 local time, which is 07:00 UTC in March under standard time but 06:00
    // UTC in November under daylight time.
    case 3: return atOrAfter(t, nthSunday(t.date.year, 3, 2), 7 * 3600);
    case 11: return !atOrAfter(t, nthSunday(t.date.year, 11, 1), 6 * 3600);
    default: return t.date.month >= 4 && t.date.month <= 10;
    }
}

bool london_dst_active(int64_t time) noexcept {
    const Instant t = splitInstant(time);
    switch (t.date.month) {
    // Both London switches happen at 01:00 UTC, so the two cases share the same second.
    case 3: return atOrAfter(t, lastSunday(t.date.year, 3), 3600);
    case 10: return !atOrAfter(t, lastSunday(t.date.year, 10), 3600);
    default: return t.date.month >= 4 && t.date.month <= 9;
    }
}

}  // namespace veltrane::core::tpo_v2
