// "/api/panels/market-monitor": recorded exchange sessions of the last five weekdays, their
// names and opening prices, and the prints of any window of a session.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

// "?list=1" the dates; "?date=" a session record ("sessionStartNs" as a string); with
// "&from=&to=" (ms offsets) the window's prints as [t, index, price, size] and "to". An
// unknown date answers {"error": "no tape"}.
HttpReply marketMonitorReply(const Market& market, const HttpRequest& request);

}  // namespace veltrane::standin
