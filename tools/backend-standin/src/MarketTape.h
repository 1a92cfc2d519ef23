// One instrument's live tape: a deterministic stream of prints on the tick grid and the
// book that follows them. The prints depend only on the seed, the instrument and the rate,
// so the same seed gives the same tape on every run; only their times follow the clock.
#pragma once

#include "Instrument.h"
#include "MarketData.h"
#include "TapeRandom.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace veltrane::standin {

class MarketTape {
public:
    // The first print, at the base price, is made at startUs.
    MarketTape(const Instrument& instrument, uint32_t seed, double printsPerSecond, int64_t startUs);

    const Instrument& instrument() const { return instr; }
    uint32_t seed() const { return tapeSeedBase; }
    int64_t startUs() const { return start; }
    int64_t startRow() const { return firstRow; }

    // Makes every print due at or before nowUs; returns how many were made.
    int64_t advanceTo(int64_t nowUs);
    int64_t printCount() const { return made; }
    const Print& lastPrint() const { return recent.back(); }
    // The newest prints, oldest first; at most kRecentPrints are kept.
    const std::deque<Print>& recentPrints() const { return recent; }

    // The next depth snapshot around the last print: bid below ask, seq one higher each time.
    Book nextBook();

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
    void record(const Print& print);

    Instrument instr;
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
    int burstLeft = 0;
    int64_t made = 0;
    int64_t depthSeq = 0;
    std::deque<Print> recent;
    int64_t droppedBeforeUs = 0;  // prints older than this were dropped from `recent`
    std::vector<Minute> minutes;  // one per minute with prints, in order
};

// The book around a last print: a buy lifted the offer (ask at its price), a sell hit the
// bid; kBookDepth levels a side, one tick apart, never crossed.
Book bookAround(const Print& last, TapeRandom& random);

}  // namespace veltrane::standin
