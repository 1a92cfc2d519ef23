// Whether the US electronic futures session (Sunday evening to Friday
// afternoon, with a one-hour break every evening) is open.
#pragma once

#include <QtGlobal>

namespace veltrane {

// Days 1 (Monday) to 7 (Sunday); hour and minute in New York time; `holiday` is
// the caller's exchange-holiday verdict for that date.
bool isFuturesSessionOpen(int dayOfWeek, int hour, int minute, bool holiday);

// Converts the instant to Chicago time itself. Without the "America/Chicago"
// zone on the machine the market counts as open.
bool isChicagoFuturesClosed(qint64 epochMs);

}  // namespace veltrane
