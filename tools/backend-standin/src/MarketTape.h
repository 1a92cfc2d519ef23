// One instrument's live tape: a deterministic stream of prints on the tick grid and the
// book that follows them. The prints depend only on the seed, the instrument and the rate,
// so the same seed gives the same tape on every run; only their times follow the clock.
// It prints only while its market trades: shut, it holds the last session's close, and it
// resumes from there when the market opens.
#pragma once

#include "Instrument.h"
#include "MarketClass.h"
#include "PriceWalk.h"
#include "MarketData.h"
#include "TapeRandom.h"

#include <climits>
#include <cstdint>
#include <deque>
#include <vector>

namespace veltrane::standin {

class MarketTape {
public:
    // The first print, at the base price, is made at startUs, or when the market is shut then,
    // at the end of its last session. The market's hours are read `sessionShiftUs` later than
    // the prints' times, so a harness can trade in a session at any hour.
    MarketTape(const Instrument& instrument, uint32_t seed, double printsPerSecond, int64_t startUs,
               int64_t sessionShiftUs = 0);

    const Instrument& instrument() const { return instr; }
    uint32_t seed() const { return tapeSeedBase; }
    int64_t startUs() const { return start; }
    int64_t startRow() const { return firstRow; }
    // How far ahead of the prints' times the market hours are read.
    int64_t sessionShiftS() const { return floorDiv(sessionShiftUs, int64_t(1'000'000)); }

    // Makes every print due at or before nowUs; returns how many were made.
    int64_t advanceTo(int64_t nowUs);
    int64_t printCount() const { return made; }
    // Whether the market trades at `timeUs`, and when shut then, the end of its last session
    // (`timeUs` itself while it trades).
    bool trades(int64_t timeUs) const;
    int64_t lastSessionEndUs(int64_t timeUs) const;
    const Print& lastPrint() const { return recent.back(); }
    // The newest prints, oldest first; at most kRecentPrints are kept.
    const std::deque<Print>& recentPrints() const { return recent; }

    // The next depth snapshot around the last print: bid below ask, seq one higher each time.
    Book nextBook();

    // The walk of `resolutionS` bars before the tape, its newest bar ending at anchorS.
    PriceWalk walk(int64_t resolutionS, int64_t anchorS) const;
    // The history's bars ending by `beforeS` are the market state's days.
    void pinHistory(int64_t beforeS);
    // Where the history before the tape turns from the market state's days to the walk.
    int64_t historyPinS() const { return pinBeforeS; }
    // The first print's minute holds the prints of the state's minute's path before it, so
    // that minute, like every other, trades its open, high, low and close. Once following.
    void joinHistory();
    // From here on each print lies on the market state's path of its day, and each minute that
    // has ended is the state's minute: a tape kept running reads as one begun later does.
    void followState();

    // Session bars of a whole number of minutes, opening in [fromS, toS), from the prints made.
    std::vector<Bar> sessionBars(int64_t resolutionS, int64_t fromS, int64_t toS, bool withLevels) const;

    // Every print in [fromUs, toUs): the synthetic minutes before the tape began, then the
    // tape's own prints. Stops after `limit` prints (truncated); `clamped` when part of the
    // window lies beyond what the tape holds (in the future, or older than the kept prints).
    std::vector<Print> prints(int64_t fromUs, int64_t toUs, size_t limit, bool* truncated, bool* clamped) const;

    static constexpr size_t kRecentPrints = 100'000;

private:
    struct Minute {
        int64_t minute = 0;
        Bar bar;
    };

    void makePrint(int64_t timeUs);
    void scheduleNext();
    // Finds the end of the session trading at timeUs and the row the market state closes it
    // at, once a session.
    void aimAtClose(int64_t timeUs);
    // The first waypoint of a traded minute's path in (afterUs, beforeUs); INT64_MAX when none.
    int64_t waypointBetween(int64_t afterUs, int64_t beforeUs);
    // The path of the state's minute, drawn once a minute.
    const MinutePath& pathOf(const Bar& minute);
    void record(const Print& print);
    // The state's minute opening at `minuteS`, null where the state has none.
    const Bar* stateMinute(int64_t minuteS);
    void settleEndedMinutes(int64_t nowUs);

    Instrument instr;
    mutable SessionClock hours;  // keeps the day it last read
    int64_t sessionShiftUs;
    uint32_t tapeSeedBase;
    double rate;
    int64_t start;
    int64_t baseRow;
    int64_t firstRow;
    double sigmaTicks;
    double reversion;
    TapeRandom random;
    TapeRandom depthRandom;
    int64_t row;
    int64_t nextUs;
    int64_t heldUntilUs;  // the latest time the tape was brought to
    int64_t pinBeforeS = INT64_MIN;
    int burstLeft = 0;
    int64_t sessionEndUs = INT64_MIN;  // the session the tape walks towards the close of
    int64_t closeRow = 0;              // the market state's close of it; 0: none (crypto)
    bool closingDue = false;           // the next print is the session's closing print
    int64_t drawnUs = INT64_MIN;       // the next print of the Poisson arrivals
    bool drawnCloses = false;          // the session ends before it
    int64_t made = 0;
    int64_t depthSeq = 0;
    std::deque<Print> recent;
    int64_t droppedBeforeUs = 0;  // prints older than this were dropped from `recent`
    std::vector<Minute> minutes;  // one per minute with prints, in order
    std::vector<Print> headPrints;  // the first print's minute's prints before it
    bool following = false;
    size_t settled = 0;                // minutes before this index are the state's
    std::vector<Bar> stateMinutes;     // the state's minutes of [stateFromS, stateToS)
    int64_t stateFromS = 0;
    int64_t stateToS = 0;
    int64_t pathMinuteS = INT64_MIN;
    MinutePath path;
    int64_t sizedMinute = INT64_MIN;  // the session's minute the print size scale is for
    double sizeScale = 0.0;           // 0: each print counts one
};

// The book around a last print: a buy lifted the offer (ask at its price), a sell hit the bid,
// the other side the spread away (quoteAfter); kBookDepth levels a side, one tick apart, never
// crossed, sized as the instrument's book rests.
Book bookAround(const Instrument& instrument, const Print& last, TapeRandom& random, int64_t sessionShiftS = 0);

}  // namespace veltrane::standin
