// Cutting a bar series into trading sessions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace veltrane::core::tpo_v2 {

// Labels a bar time gets from a session kind.
inline constexpr uint8_t kLabelRegular = 0;    // regular hours, or inside the window
inline constexpr uint8_t kLabelOvernight = 1;
inline constexpr uint8_t kLabelOutside = 2;

struct SessionKind {
    enum Tag : uint8_t {
        NewYorkRegular = 0,    // 09:30 to 16:00 New York time
        NewYorkOvernight = 1,  // 18:00 to 09:30 New York time
        NewYorkFull = 2,       // both of the above
        UtcWindow = 3,         // [start_s, end_s) of the UTC day, wrapping when end_s <= start_s
        London = 4,            // 08:00 to 16:30 London time
    };

    Tag tag = NewYorkRegular;
    int64_t start_s = 0;  // UtcWindow only
    int64_t end_s = 0;    // UtcWindow only

    static constexpr SessionKind utcWindow(int64_t start, int64_t end) noexcept { return {UtcWindow, start, end}; }
};

// Consecutive candles of one UTC day with one label; `end` is exclusive.
struct SessionWindow {
    int64_t day = 0;  // UTC day number of the bars
    std::size_t start = 0;
    std::size_t end = 0;
    uint8_t label = kLabelRegular;

    bool operator==(const SessionWindow&) const = default;
};

uint8_t classify_session_time(int64_t time, const SessionKind& kind) noexcept;

// Windows never span a UTC midnight, and bars outside the session end the window they follow.
std::vector<SessionWindow> build_session_windows(std::span<const int64_t> times, const SessionKind& kind);

}  // namespace veltrane::core::tpo_v2
