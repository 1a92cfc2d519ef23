// GET /api/live/session-range?symbol=&date=: the reference ranges of one New York trade date
// ("yyyy-MM-dd"): "overnight" (18:00 the evening before to 09:30), "asia" (18:00 to 03:00)
// and "yesterday" (the previous 09:30 to 16:00 session, with its "close"). A range with no
// bar yet is left out.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

HttpReply sessionRangeReply(Market& market, const HttpRequest& request);

}  // namespace veltrane::standin
