// GET /api/panels/econ-calendar: the US releases of last week, this week and
// next week (Monday to Friday; weeks begin on Monday in New York), as
// {"events": [{"date": "yyyy-MM-dd", "name", "importance": "high" | "medium" |
// "low"}]} in date order. Each release keeps its usual schedule: payrolls on
// the first Friday, CPI in the middle of the month, GDP and PCE at its end, the
// FOMC on its eight meeting days with the Beige Book two weeks before and the
// minutes three weeks after, crude inventories every Wednesday and jobless
// claims every Thursday. A release due on a weekend or an exchange holiday
// moves to a business day of the same month, so no monthly release comes twice
// in a month.
#pragma once

#include "HttpMessage.h"

#include <QDate>
#include <QString>

#include <vector>

namespace veltrane::standin {

class Market;

struct EconCalendarEntry {
    QDate day;
    QString name;
    QString importance;
    QString time;  // New York time of the release, "08:30"
};

// The releases from `first` to `last`, both included, in date and time order.
std::vector<EconCalendarEntry> econReleasesBetween(const QDate& first, const QDate& last);

HttpReply econCalendarReply(const Market& market);
// GET /api/calendar: the same releases from today to the end of next week, as
// the morning briefing reads them: {"events": [{"date", "time": "08:30" today,
// "Thu 08:30" later, "event", "impact"}]}.
HttpReply calendarReply(const Market& market);

}  // namespace veltrane::standin
