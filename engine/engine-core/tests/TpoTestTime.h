// UTC instants for the session tests, from the C library rather than the code under test.
#pragma once

#include <cstdint>
#include <ctime>

namespace veltrane::core::tpo_v2::test {

// Half-hour TPO periods from a New York cash open.
inline constexpr int64_t kPeriod = 1800;
inline constexpr int64_t kT0 = 1719840600;  // 2024-07-01 13:30 UTC

inline int64_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<int64_t>(timegm(&tm));
}

}  // namespace veltrane::core::tpo_v2::test
