// "/api/panels/penny-scanner": six momentum lists of sub-$10 names, drawn afresh every
// 15 s of the stand-in's clock so prices move between fetches.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

// "gainers", "premarket", "lowfloat", "most_active", "losers", "runners" and "as_of_ms";
// "chg_pct" and "gap_pct" in percent; "gap_pct", "float" and "rvol" are sometimes null.
HttpReply pennyScannerReply(const Market& market);

}  // namespace veltrane::standin
