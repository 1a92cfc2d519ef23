// How much an instrument trades and when. A day's volume is the instrument's usual day moved by
// the day's draw; its minutes share it by how busy each is: a stock's and an index future's
// regular session in a U (busy at the open and busiest into the close), their evening and
// pre-market thin, a pit's market busiest in its pit hours, crypto round the clock. An index
// level, a yield and a spot quote trade on no one book: their volume is the count of prints.
// The history's minutes and the live tape's print sizes both read it, so a past day's minutes
// add up to its daily bar and today's minutes look like a past day's.
#pragma once

#include "Instrument.h"

#include <cstdint>
#include <vector>

class QDate;

namespace veltrane::standin {

// Whether the volume is the count of prints (each print one).
bool countsPrints(const Instrument& instrument);

// The volume of a usual whole trading day: contracts, shares or coins; prints where it counts them.
double usualDayVolume(const Instrument& instrument);

// How much of a usual day `day` trades: a half day about half, crypto's weekend less.
double dayVolumeShare(const Instrument& instrument, const QDate& day);

// The volume a minute opening at `timeS` trades on average, its hours read at `timeS`.
double usualMinuteVolume(const Instrument& instrument, int64_t timeS);

// The day's `total` shared among its minutes opening at `minutesS` (each a traded minute), by
// how busy each is and a draw fixed by the minute: whole numbers adding up to `total` exactly,
// each at least `floor` (when the total allows).
std::vector<double> shareDayVolume(const Instrument& instrument, uint32_t seed, const std::vector<int64_t>& minutesS,
                                   double total, int64_t floor);

}  // namespace veltrane::standin
