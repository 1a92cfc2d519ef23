#include "PriceWalk.h"

#include "MarketClass.h"
#include "TapeRandom.h"


#include <algorithm>
#include <cmath>

namespace veltrane::standin {
namespace {

constexpr uint64_t kWalkSalt = 0x1000;
constexpr uint64_t kMinuteSalt = 0x2000;

int64_t onGrid(double price, double tick)
{
    return std::max<int64_t>(1, roundHalfAway(price / tick));
}

// Buyers lead a bar that closes high in its range: the buy share runs from 15 % at the
// low to 85 % at the high, and the sell volume is the rest.
void splitFlow(Bar& bar)
{
    const double range = double(bar.high - bar.low);
    const double position = range > 0 ? double(bar.close - bar.low) / range : 0.5;
    bar.buyVolume = std::round(bar.volume * (0.15 + 0.7 * position));
    bar.sellVolume = bar.volume - bar.buyVolume;
}

}  // namespace

PriceWalk::PriceWalk(const Instrument& instrument, uint32_t seed, int64_t resolutionS, int64_t anchorTimeS,
                     int64_t anchorRow, int64_t sessionShiftS)
    : instrument(instrument), seed(seed), resolutionS(std::max<int64_t>(1, resolutionS)), anchorTimeS(anchorTimeS),
      anchorRow(anchorRow), sessionShiftS(sessionShiftS)
{
}

PriceWalk& PriceWalk::pinned(int64_t beforeS, int64_t rows)
{
    pinBeforeS = beforeS;
    pinRows = rows;
    return *this;
}

std::vector<Bar> PriceWalk::bars(int64_t fromS, int64_t toS) const
{
    // Slot j (1, 2, ...) opens at anchorTimeS - j * resolution; only slots in a session hold a bar.
    const int64_t newest = std::max<int64_t>(1, floorDiv(anchorTimeS - toS, resolutionS) + 1);
    const int64_t oldest = std::min(kMaxBars, floorDiv(anchorTimeS - fromS, resolutionS));
    std::vector<Bar> out;
    if (oldest < newest)
        return out;

    const double tick = instrument.tick;
    const double base = instrument.basePrice;
    const MarketClass market = marketClassOf(instrument);
    const double scale = double(resolutionS) / 60.0;
    // Drift back to the base by about 1 % a trading day, however long the bar.
    const double reversion = std::min(0.5, 0.01 * double(resolutionS) / double(kDayS));
    TapeRandom random(tapeSeed(seed, instrument.key, kWalkSalt + uint64_t(resolutionS)));
    // Calm and busy spells: the bar's move scales by a slowly changing factor of mean one.
    double logCalm = 0.0;
    int64_t closeRow = anchorRow;
    // Only slots in the market's hours hold a bar, and its price moves only in its moving
    // hours: a stock's after-hours bars are quiet, its pre-market opens on the night's move.
    SessionClock barHours(market.hours);
    SessionClock movingHours(market.moves);
    for (int64_t j = 1; j <= oldest; ++j) {
        const int64_t openS = anchorTimeS - j * resolutionS;
        // Daily bars keep the calendar's trading days; the hours within a day are the session's.
        const int64_t sessionOpenS = resolutionS >= kDayS ? openS : openS + sessionShiftS;
        const bool holds = barHours.holdsBar(sessionOpenS, resolutionS);
        const bool moving = resolutionS >= kDayS ? holds : movingHours.holdsBar(sessionOpenS, resolutionS);
        if (!holds && !moving)
            continue;
        // An index's instruments share their calm and their own move; the draws are made either way.
        const double calmDraw = random.normal();
        logCalm = 0.95 * logCalm + 0.08 * (market.index ? commonMove(seed, market.index, -resolutionS, openS) : calmDraw);
        const double close = double(closeRow) * tick;
        const double vol = barMove(instrument, close, resolutionS) * std::exp(logCalm - 0.033);
        // Walking backwards, the open reverts towards the base as the close does walking forwards.
        const double ownDraw = random.normal();
        const double own = market.index ? commonMove(seed, market.index, resolutionS, openS) : ownDraw;
        const double move = market.loading * commonMove(seed, market.factor, resolutionS, openS) +
                            std::sqrt(1.0 - market.loading * market.loading) * own;
        const int64_t openRow = moving ? onGrid(move * vol + close - (close - base) * reversion, tick) : closeRow;
        const double open = double(openRow) * tick;
        const int64_t highRow = onGrid(std::abs(random.normal()) * vol * 0.45 + std::max(open, close), tick);
        const int64_t lowRow = onGrid(std::min(open, close) - std::abs(random.normal()) * vol * 0.45, tick);
        const double range = double(highRow - lowRow);
        const double volume = double(roundHalfAway(random.uniform() * 700.0 + range * 0.6 + 650.0)) * scale;
        if (holds && j >= newest) {
            Bar bar;
            bar.timeS = openS;
            bar.open = openRow;
            bar.close = closeRow;
            bar.high = std::max({highRow, openRow, closeRow});
            bar.low = std::min({lowRow, openRow, closeRow});
            bar.volume = std::round(volume);
            splitFlow(bar);
            if (openS < pinBeforeS) {
                for (int64_t* row : {&bar.open, &bar.close, &bar.high, &bar.low})
                    *row = std::max<int64_t>(1, *row + pinRows);
            }
            out.push_back(bar);
        }
        closeRow = openRow;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<Print> minutePrints(const Instrument& instrument, uint32_t seed, const Bar& minute)
{
    TapeRandom random(tapeSeed(seed, instrument.key, kMinuteSalt + uint64_t(minute.timeS) * 8));
    const int count = 12 + int(random.below(36));

    std::vector<int64_t> offsets(static_cast<size_t>(count));
    for (int64_t& offset : offsets)
        offset = random.below(60'000'000);
    std::sort(offsets.begin(), offsets.end());

    // The path runs open -> first extreme -> second extreme -> close.
    const bool highFirst = random.uniform() < 0.5;
    const int64_t waypoints[4] = {minute.open, highFirst ? minute.high : minute.low,
                                  highFirst ? minute.low : minute.high, minute.close};
    std::vector<double> weights(static_cast<size_t>(count));
    double weightSum = 0.0;
    for (double& weight : weights) {
        weight = 0.2 + random.uniform();
        weightSum += weight;
    }

    std::vector<Print> prints(static_cast<size_t>(count));
    const int64_t totalVolume = std::max<int64_t>(count, int64_t(minute.volume));
    int64_t assigned = 0;
    bool lastBuy = minute.close >= minute.open;
    int64_t previousRow = minute.open;
    for (int k = 0; k < count; ++k) {
        const double position = double(k) * 3.0 / double(count - 1);
        const int leg = std::min(2, int(position));
        const double along = position - leg;
        const double pathRow = double(waypoints[leg]) + (double(waypoints[leg + 1] - waypoints[leg])) * along;
        const int64_t noise = random.below(3) - 1;
        int64_t row = roundHalfAway(pathRow) + noise;
        const int64_t nearestIndex[4] = {0, (count - 1) / 3, 2 * (count - 1) / 3, count - 1};
        for (int w = 0; w < 4; ++w) {
            if (k == nearestIndex[w])
                row = waypoints[w];
        }
        row = std::clamp(row, minute.low, minute.high);

        Print& print = prints[size_t(k)];
        print.timeUs = minute.timeS * 1'000'000 + offsets[size_t(k)];
        print.row = row;
        const int64_t size = k == count - 1 ? totalVolume - assigned
                                            : std::max<int64_t>(1, int64_t(double(totalVolume) * weights[size_t(k)] / weightSum));
        print.size = int32_t(std::max<int64_t>(1, size));
        assigned += print.size;
        if (row != previousRow)
            lastBuy = row > previousRow;
        print.buy = lastBuy;
        previousRow = row;
    }
    return prints;
}

}  // namespace veltrane::standin
