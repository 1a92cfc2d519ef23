// History before a tape began. Each bar resolution has its own walk that runs backwards in
// time from the tape's first price, so every chart's last stored bar joins the live prints;
// only bar slots inside the market's hours hold a bar. Those hours may be read on a harness's
// session clock, `sessionShiftS` ahead of the bars' own times, as the live tape reads them.
// The one-minute walk also carries synthetic prints, so replays and footprints before the
// tape began agree with the one-minute chart.
#pragma once

#include "Instrument.h"
#include "MarketData.h"

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

namespace veltrane::standin {

class PriceWalk {
public:
    // anchorTimeS: open time of the first bar that the live tape fills; the walk's newest
    // bar opens resolutionS earlier and closes at anchorRow.
    PriceWalk(const Instrument& instrument, uint32_t seed, int64_t resolutionS, int64_t anchorTimeS,
              int64_t anchorRow, int64_t sessionShiftS = 0);

    // Bars opening in [fromS, toS), oldest first. The walk reaches back at most kMaxBars bars.
    std::vector<Bar> bars(int64_t fromS, int64_t toS) const;
    // The one-minute bars ending by `beforeS` are the market state's days (stateDayBars).
    PriceWalk& pinned(int64_t beforeS);

    static constexpr int64_t kMaxBars = 1'000'000;

private:
    Instrument instrument;
    uint32_t seed;
    int64_t resolutionS;
    int64_t anchorTimeS;
    int64_t anchorRow;
    int64_t sessionShiftS;
    int64_t pinBeforeS = INT64_MIN;
};

// The one path a minute's prints trade, fixed by the instrument and the minute: its open at
// the minute's first moment, one extreme, the other, and its close at its last moment, in a
// straight line between them. Every print of the minute, the tape's or the history's, lies on it.
struct MinutePath {
    int64_t timesUs[4] = {};
    int64_t rows[4] = {};
    int64_t rowAt(int64_t timeUs) const;
    bool isWaypoint(int64_t timeUs) const;
    // The first waypoint after `timeUs`; INT64_MAX when none.
    int64_t waypointAfter(int64_t timeUs) const;
};
MinutePath minutePath(const Instrument& instrument, uint32_t seed, const Bar& minute);

// The spread in ticks of the book standing after a print at `timeUs`, its market's hours read
// `sessionShiftS` later: one tick while the market is busy, wider in its thin hours (a stock's
// pre-market and after-hours, the night of a future that is not a stock index's, the
// currencies' evening roll).
int64_t spreadTicks(const Instrument& instrument, int64_t timeUs, int64_t row, int64_t sessionShiftS = 0);

// The best bid and offer standing after `last`: a buy lifted the offer at its price, a sell hit
// the bid at its price, the other side the spread away.
std::pair<int64_t, int64_t> quoteAfter(const Instrument& instrument, const Print& last, int64_t sessionShiftS = 0);

// A print against the book standing after `last`: at or over the offer it lifts it, a buy; at or
// under the bid it hits it, a sell; inside the spread, over the last print a buy, under it a sell.
bool buysAgainst(const Instrument& instrument, const Print& last, int64_t row, int64_t sessionShiftS = 0);

// The prints inside one bar of the one-minute walk, on its path: they open at its open, trade
// its high and low, close at its close and add up to its volume. Same bar, same prints.
// Their sides follow the book `before`, the print before the minute, left; without it, the
// first print takes the minute's direction.
std::vector<Print> minutePrints(const Instrument& instrument, uint32_t seed, const Bar& minute,
                                const Print* before = nullptr, int64_t sessionShiftS = 0);

// The bars of `resolutionS` (whole minutes, under a day) of the days in the market state, each
// day's drawn from its daily bar and fixed by its date: they lie inside it, open at its open,
// touch its high and low and end on its close (at the regular close too, where the day keeps
// one). Only the bars opening in [fromS, toS) that end by `beforeS`. Their hours are read
// `sessionShiftS` later; the state's day each session day reads lies as many trading days from
// the stand-in's day at `referenceS` as it lies from the session's day then.
// Where the state's day stands at `atUs`: its one-minute path read along the minute holding
// that moment (and where that minute opened), or the close of its last minute while the market
// is shut then.
struct StateAt {
    int64_t row = 0;
    int64_t minuteOpen = 0;
};
StateAt stateRowAt(const Instrument& instrument, uint32_t seed, int64_t atUs, int64_t sessionShiftS);

std::vector<Bar> stateDayBars(const Instrument& instrument, uint32_t seed, int64_t resolutionS, int64_t fromS, int64_t toS,
                              int64_t beforeS, int64_t sessionShiftS, int64_t referenceS);

}  // namespace veltrane::standin
