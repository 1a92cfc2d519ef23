// Daylight-saving rules of New York and London, fixed in code so no time-zone
// database is needed. Both are decided on the UTC calendar date of the instant.
#pragma once

#include <cstdint>

namespace veltrane::core::tpo_v2 {

// From the second Sunday of March 07:00 UTC to the first Sunday of November 06:00 UTC.
bool new_york_dst_active(int64_t time) noexcept;

// From the last Sunday of March 01:00 UTC to the last Sunday of October 01:00 UTC.
bool london_dst_active(int64_t time) noexcept;

}  // namespace veltrane::core::tpo_v2
