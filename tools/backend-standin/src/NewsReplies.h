// GET /api/news: the latest headlines of a synthetic wire, newest first. The wire runs on
// five-minute slots of the stand-in's clock and follows the calendar and the market: busy in
// the session (a half day's ends at 13:00), quiet at night and at the weekend, results in
// their season, CPI, inventories, the Treasury's note and bond auctions (on the auctions
// panel's calendar) and expiries on their days, the close's news once the close has come, each
// headline's direction its symbol's move that day, and no template twice in one New York day.
// A headline keeps its id, text and time from one poll to the next while newer ones push the
// oldest out. The same seed and clock give the same reply.
#pragma once

#include "HttpMessage.h"

#include <cstdint>

namespace veltrane::standin {

class Market;

HttpReply newsReply(const Market& market);

// The time of the wire's next headline after `nowMs`.
int64_t nextNewsMs(uint32_t seed, int64_t nowMs);

constexpr int kNewsHeadlineCount = 24;
constexpr qint64 kNewsEveryMs = 300'000;

}  // namespace veltrane::standin
