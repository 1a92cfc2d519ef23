/*
 * Shifts a Unix time by New York's offset and then reads the shifted seconds as if they were UTC,
 * which gives the local day number, minute and weekday. The day number becomes a civil date by
 * integer arithmetic alone. The weekend test works on the resulting clock.
 */
#include "voice/EasternClock.h"

#include "voice/AssistantTime.h"

namespace veltrane {

namespace {

struct EasternCivilDate {
    int year;
    int month;
    int day;
};

// The inverse of daysFromCivil.
EasternCivilDate easternCivilFromDays(int64_t days)
{
    // Counts from 1 March of year 0, so a leap day falls at the end of its year. Day 0 gives era
    // 4, year 369, day 306 and shifted month 10: 1 January 1970.
    const int64_t z = days + 719468;
    // Rounds down for negative values too, keeping dayOfEra within 0 to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

} // namespace

EasternClock easternClock(int64_t unixSec)
{
    const int64_t local = unixSec + easternUtcOffsetSec(unixSec);
    const int64_t day = utcDayOf(local);
    const EasternCivilDate date = easternCivilFromDays(day);
    EasternClock clock;
    clock.minuteOfDay = static_cast<int>((local - day * kSecondsPerDay) / 60);
    clock.weekday = weekdayOfDay(day);
    clock.year = date.year;
    clock.month = date.month;
    clock.day = date.day;
    return clock;
}

bool isFuturesWeekendClose(const EasternClock& clock)
{
    constexpr int kSundayReopenMinute = 18 * 60;
    constexpr int kFridayCloseMinute = 17 * 60;
    return clock.weekday == 6 || (clock.weekday == 0 && clock.minuteOfDay < kSundayReopenMinute)
           || (clock.weekday == 5 && clock.minuteOfDay >= kFridayCloseMinute);
}

} // namespace veltrane
