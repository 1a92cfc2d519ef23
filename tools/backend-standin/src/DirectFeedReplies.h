// The outside public services the direct-feed panels read, answered in each service's own
// shape so that scripts/run can point every feed host at the stand-in.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

// "/api/v2/public/get_book_summary_by_currency?kind=option&currency=BTC|ETH": Deribit's
// book summary, one "result" row per option named like BTC-27JUN25-60000-C, with
// "mark_iv" (percent), "open_interest" and "underlying_price" (the expiry's forward).
HttpReply deribitBookSummaryReply(Market& market, const HttpRequest& request);

}  // namespace veltrane::standin
