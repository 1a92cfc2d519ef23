// The trade day and the one realised figure of the session since it began, read by the
// lockout, the status strip's DAY and DD and the risk dashboard alike. GUI thread.
#pragma once

#include "journal/JournalRecords.h"

#include <QDate>
#include <QDateTime>

#include <cstdint>

namespace veltrane {

// The trade date of a moment in "America/New_York": its calendar date before 18:00, the
// next date from 18:00 on; local time when the zone is unavailable.
QDate newYorkTradeDate(const QDateTime& moment);
// 18:00 New York of the calendar day before the trade date of `nowMs`.
int64_t tradeDayStartMs(int64_t nowMs);

// Every closed round trip of every symbol and account but the drills' "SIM".
TradeFilter excludeSimTradeFilter();

struct SessionRealized {
    // Net P&L of the trips closed since the start, plus what open trips have already
    // realised; drills left out.
    double realized = 0.0;
    // The largest drop of the running sum of those closed trips below its peak (from 0).
    double drawdown = 0.0;
    int closedCount = 0;
};

SessionRealized sessionRealizedSince(int64_t sinceMs);

} // namespace veltrane
