// The New York wall clock of a moment, by the fixed US daylight-saving rule.
#pragma once

#include <cstdint>

namespace veltrane {

struct EasternClock {
    int minuteOfDay = 0;  // 0 to 1439
    int weekday = 0;      // Sunday 0 to Saturday 6
    int year = 1970;
    int month = 1;
    int day = 1;
};

EasternClock easternClock(int64_t unixSec);

// The futures weekend close: Saturday, Sunday before 18:00 and Friday from 17:00.
bool isFuturesWeekendClose(const EasternClock& clock);

} // namespace veltrane
