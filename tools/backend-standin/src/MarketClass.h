// How an instrument's market behaves: the days it trades and the size of its
// usual day. The chart history and the live tape both read it, so the bars
// before a tape began move like the tape's own. Intraday bars run around the
// clock as the live tape does; daily bars fall on trading days only.
#pragma once

#include "Instrument.h"

#include <cstdint>

class QDate;

namespace veltrane::standin {

struct MarketClass {
  // The usual close-to-close move, one standard deviation, as a share of the
  // price; for a yield quoted in percent, in percentage points.
  double dailyMove = 0.02;
  bool absoluteMove = false;
  bool weekends = false; // trades every day of the week (crypto)
};

MarketClass marketClassOf(const Instrument &instrument);

// A day with a daily bar: a weekday that is no exchange holiday, or any day for
// a market that trades every day.
bool tradingDay(const MarketClass &market, const QDate &day);

// One standard deviation of a bar's close-to-close move, in price units, for a
// bar of `resolutionS` seconds at `price`.
double barMove(const Instrument &instrument, double price, int64_t resolutionS);

} // namespace veltrane::standin
