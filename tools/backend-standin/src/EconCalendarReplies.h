// GET /api/panels/econ-calendar: the US releases of last week, this week and next week
// (Monday to Friday; weeks begin on Monday in New York), as {"events": [{"date":
// "yyyy-MM-dd", "name", "importance": "high" | "medium" | "low"}]} in date order. Crude
// inventories come every Wednesday, jobless claims every Thursday, payrolls and the
// unemployment rate on the first Friday of a month; one or two further releases a day
// are drawn from the week's shuffled list, none twice a week. The same seed and clock give
// the same reply.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

HttpReply econCalendarReply(const Market& market);
// GET /api/calendar: the same releases from today to the end of next week, as the morning
// briefing reads them: {"events": [{"date", "time": "08:30" today, "Thu 08:30" later,
// "event", "impact"}]}.
HttpReply calendarReply(const Market& market);

}  // namespace veltrane::standin
