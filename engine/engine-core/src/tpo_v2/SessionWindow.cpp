/*
 * Labels timestamps by trading session and groups neighbouring times with equal labels into index
 * ranges. build_session_windows asks classify_session_time about each time, which takes the second
 * of the UTC day and applies the rule of the session kind; the New York and London hours move with
 * daylight saving. A window is a half-open range of indexes into the given times, so it has
 * meaning only beside that same span.
 */
#include "veltrane/core/tpo_v2/SessionWindow.h"

#include "veltrane/core/tpo_v2/DaylightSaving.h"

#include "tpo_v2/DayArithmetic.h"

namespace veltrane::core::tpo_v2 {

namespace {

// Session boundaries as seconds of the UTC day.
struct NewYorkHours {
    int64_t open;     // 09:30
    int64_t close;    // 16:00
    int64_t evening;  // 18:00
};

NewYorkHours newYorkHours(int64_t time) noexcept {
    // UTC is four hours ahead of New York in summer and five in winter: 09:30 is 13:30 UTC (48600)
    // or 14:30 UTC (52200).
    if (new_york_dst_active(time)) return {48600, 72000, 79200};
    return {52200, 75600, 82800};
}

uint8_t classifyNewYork(int64_t time, int64_t sod, SessionKind::Tag tag) noexcept {
    const NewYorkHours h = newYorkHours(time);
    const bool regular = sod >= h.open && sod < h.close;
    const bool overnight = sod >= h.evening || sod < h.open;
    if (regular && tag != SessionKind::NewYorkOvernight) return kLabelRegular;
    if (overnight && tag != SessionKind::NewYorkRegular) return kLabelOvernight;
    return kLabelOutside;
}

uint8_t classifyLondon(int64_t time, int64_t sod) noexcept {
    const bool summer = london_dst_active(time);
    const int64_t open = summer ? 25200 : 28800;    // 08:00
    const int64_t close = summer ? 55800 : 59400;   // 16:30
    return sod >= open && sod < close ? kLabelRegular : kLabelOutside;
}

uint8_t classifyUtcWindow(int64_t sod, int64_t start, int64_t end) noexcept {
    // A start at or past the end wraps midnight: 79200 to 3600 accepts 22:00 up to 01:00. Equal
    // bounds accept the whole day.
    const bool inside = start < end ? (sod >= start && sod < end) : (sod >= start || sod < end);
    return inside ? kLabelRegular : kLabelOutside;
}

}  // namespace

uint8_t classify_session_time(int64_t time, const SessionKind& kind) noexcept {
    const int64_t sod = time % kSecondsPerDay;
    switch (kind.tag) {
    case SessionKind::NewYorkRegular:
    case SessionKind::NewYorkOvernight:
    case SessionKind::NewYorkFull: return classifyNewYork(time, sod, kind.tag);
    case SessionKind::UtcWindow: return classifyUtcWindow(sod, kind.start_s, kind.end_s);
    case SessionKind::London: return classifyLondon(time, sod);
    }
    return kLabelOutside;
}

std::vector<SessionWindow> build_session_windows(std::span<const int64_t> times, const SessionKind& kind) {
    std::vector<SessionWindow> windows;
    for (std::size_t j = 0; j < times.size(); ++j) {
        const uint8_t label = classify_session_time(times[j], kind);
        if (label == kLabelOutside) continue;
        const int64_t day = times[j] / kSecondsPerDay;
        if (!windows.empty()) {
            SessionWindow& last = windows.back();
            // A skipped time leaves last.end short of j, so a gap opens a new window. The day test
            // splits an overnight run at UTC midnight.
            if (last.end == j && last.day == day && last.label == label) {
                last.end = j + 1;
                continue;
            }
        }
        windows.push_back({day, j, j + 1, label});
    }
    return windows;
}

}  // namespace veltrane::core::tpo_v2
