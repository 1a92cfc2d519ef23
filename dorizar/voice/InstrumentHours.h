// Whether an instrument trades at a moment, and in which phase, by the hours the catalogue
// gives it: a perpetual around the clock, a stock the US cash day, a future its exchange's
// own week, breaks and holidays.
#pragma once

#include "marketdata/TradingHours.h"
#include "voice/AssistantTime.h"

#include <QString>

#include <cstdint>

namespace veltrane {

// The phase of `hours` at a moment. Around the clock reads RTH at every moment. `holiday`
// tests dates of the hours' own calendar on the exchange's clock; null means none.
SessionPhase sessionPhaseAt(const TradingHours& hours, int64_t utcSec, HolidayTest holiday);

// The same for a symbol, its hours and its exchange's holidays from the catalogue.
SessionPhase instrumentSessionAt(const QString& symbol, int64_t utcSec);
// Whether the symbol's market is open: in a session, not on its break, weekend or holiday.
bool instrumentTradesAt(const QString& symbol, int64_t utcSec);

// The moment the symbol's last session ended, at or before `utcMs`: `utcMs` itself while its
// market trades (always, for one that trades around the clock). History read "up to now"
// while the market is shut reads up to here.
int64_t instrumentLastSessionEndMs(const QString& symbol, int64_t utcMs);

// The holiday test of an exchange's calendar.
HolidayTest holidayTestOf(HolidayCalendar calendar);

} // namespace veltrane
