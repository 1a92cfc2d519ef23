// "/api/panels/market-movers": the day's movers of a fixed universe, one tape each, with
// the sector tag the scanner filters by.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

// Rows ordered by the size of the change, largest first (ties by symbol); "change_pct"
// and "gap_pct" are fractions of the previous close; "rvol", "hit_52w_hi" and "hit_52w_lo"
// hold for the stand-in's day.
HttpReply marketMoversReply(Market& market);

}  // namespace veltrane::standin
