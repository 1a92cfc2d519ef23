// The small questions many parts ask about a symbol (is it a Eurex contract, where
// does an order for it go, is it a listed future) and a few trading settings the shell
// and the order paths share. The root tests themselves live in ListedFutures.h.
#pragma once

#include "marketdata/CommissionSchedule.h"
#include "marketdata/ListedFutures.h"

#include <QLatin1String>
#include <QString>

namespace veltrane {

inline constexpr char kPaperHedgingAllowedKey[] = "zorevav/paper_hedging_allowed";

// The phase name, with the regular session refined by the New York minute of the day:
// "RTH_AM" before 12:00, "LUNCH" from 12:00, "RTH_PM" from 13:00, "LAST_HOUR" from 15:00.
QLatin1String sessionSubPhaseName(int code, int minuteOfDay);

// "risk/commission_schedule" of the default settings store.
const QString& commissionScheduleKey();

// Read afresh at every call; a missing key gives an empty schedule.
CommissionSchedule loadCommissionSchedule();

// Whether paper orders may hedge an open position; false unless the user allowed it.
bool paperHedgingAllowed();

} // namespace veltrane
