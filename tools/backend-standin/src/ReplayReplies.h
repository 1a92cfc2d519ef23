// GET /replay/ticks and /replay/depth: the tape of a past window (times in ms, "to"
// exclusive) and a book for each second of it. A refused window answers {"error": ...}.
// While the market is shut, a tape window ending within the last hour is answered as the same
// span before the last session's end, named by its own "from" and "to".
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

HttpReply replayTicksReply(Market& market, const HttpRequest& request);
HttpReply replayDepthReply(Market& market, const HttpRequest& request);
// GET /replay/depth/episodes: the resting size of the window (up to a week) as heat
// episodes [{"p", "s", "t0", "t1"}...], one sampled book per step.
HttpReply replayDepthEpisodesReply(Market& market, const HttpRequest& request);

constexpr size_t kMaxReplayTicks = 50'000;
constexpr int kMaxReplaySnapshots = 3600;

}  // namespace veltrane::standin
