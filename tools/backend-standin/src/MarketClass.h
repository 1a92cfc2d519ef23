// How an instrument's market behaves: the days it trades, the size of its usual day and the
// market it moves with. The chart history and the live tape both read it, so the bars before
// a tape began move like the tape's own. Intraday bars run around the clock as the live tape
// does; daily bars fall on trading days only.
#pragma once

#include "Instrument.h"

#include <cstdint>

class QDate;

namespace veltrane::standin {

struct MarketClass {
    // The usual close-to-close move, one standard deviation, as a share of the price; for a
    // yield quoted in percent, in percentage points.
    double dailyMove = 0.02;
    bool absoluteMove = false;
    bool weekends = false;  // trades every day of the week (crypto)
    // The market the instrument moves with and how closely: its bars' moves are this share
    // of the market's common move (negative: against it) and the rest its own.
    const char* factor = "equity";
    double loading = 0.55;
    // The index an instrument tracks (a future, its cash index and its fund): they share the
    // rest of their move too, so they move as one; none: the rest is its own.
    const char* index = nullptr;
};

MarketClass marketClassOf(const Instrument& instrument);

// A day with a daily bar: a day the New York exchanges open, or any day for a market that
// trades every day.
bool tradingDay(const MarketClass& market, const QDate& day);

// The common move of a market in one bar: a standard normal draw, the same for every
// instrument that moves with it.
double commonMove(uint32_t seed, const char* factor, int64_t resolutionS, int64_t openS);

// One standard deviation of a bar's close-to-close move, in price units, for a bar of
// `resolutionS` seconds at `price`.
double barMove(const Instrument& instrument, double price, int64_t resolutionS);

}  // namespace veltrane::standin
