// Where "today" starts for the journal-day panels: local midnight of the current date.
#pragma once

#include <QDateTime>

#include <cstdint>

namespace veltrane {

// Local midnight of the date of `nowMs`, in ms since the epoch; a midnight inside a
// daylight-saving gap resolves by Qt's rule.
inline int64_t localMidnightMs(int64_t nowMs)
{
    return QDateTime(QDateTime::fromMSecsSinceEpoch(nowMs).date(), QTime(0, 0)).toMSecsSinceEpoch();
}

} // namespace veltrane
