// The time span the replay drill loads to re-trade a journal round trip: two minutes of
// lead-in, ten minutes after the exit, at most one 390-minute session. Any record with
// epoch-ms `openMs` and `closeMs` will do. Pure, safe on any thread.
#pragma once

#include <cstdint>

namespace veltrane {

inline constexpr int64_t kRetradeLeadInMs = 120000;
inline constexpr int64_t kRetradeFollowMs = 600000;
inline constexpr int64_t kRetradeMaxSpanMs = 23400000;

struct RetradeWindow {
    bool valid = false;
    int64_t fromMs = 0;
    int64_t toMs = 0;
    bool exitBeyondWindow = false; // the drill ends before the trade's exit
};

// Invalid for an open trade (no close time) or a close before the open.
RetradeWindow retradeWindowFor(int64_t openMs, int64_t closeMs);

template <typename Trade>
RetradeWindow retradeWindow(const Trade& trade)
{
    return retradeWindowFor(trade.openMs, trade.closeMs);
}

} // namespace veltrane
