// Small option structures built around the money of the chart's options chain, their
// profit and loss at expiry and their Black-Scholes delta and vega (no rate, no carry).
#pragma once

#include <QList>

#include <array>
#include <cstdint>

namespace veltrane {

// One row of the options chain in the chart's price units: strike and mids scaled by the
// chart's reference price over the chain's spot. Volatilities are in percent.
struct ChainPoint {
    double strike = 0.0;
    double callDelta = 0.0;
    double callVega = 0.0;
    double callMid = 0.0;
    double putMid = 0.0;
    double callIv = 0.0;
    double putIv = 0.0;
};

// A leg: the chain row of its strike, call or put, +1 bought or -1 sold.
struct OptionLeg {
    int row = 0;
    bool call = true;
    double quantity = 1.0;
};

// The structures 1 to 7 the option overlays offer.
enum class OptionStructure : int {
    LongCall = 1,
    LongPut = 2,
    LongStraddle = 3,
    LongStrangle = 4,
    BullCallSpread = 5,
    BearPutSpread = 6,
    IronCondor = 7,
};

// At most four legs, kept without allocating.
struct OptionLegs {
    std::array<OptionLeg, 4> legs{};
    int count = 0;

    const OptionLeg* begin() const { return legs.data(); }
    const OptionLeg* end() const { return legs.data() + count; }
};

// "LONG CALL" ... "IRON CONDOR"; null outside 1..7.
const char* optionStructureName(int structure);

// The legs around the at-the-money row `atm` with strike step `step`; false outside 1..7.
// Rows may fall outside the chain: the caller checks them.
bool optionStructureLegs(int structure, int atm, int step, OptionLegs& out);

// The row whose strike is nearest `price`, the lower one on a tie; -1 without rows.
int atTheMoneyRow(const QList<ChainPoint>& rows, double price);
// lround(0.08 x rows), at least 1 and at most `rows`.
int optionStrikeStep(int rows);

// The leg's row's call or put mid; 0 for a row outside the chain.
double optionLegPremium(const QList<ChainPoint>& rows, const OptionLeg& leg);
// The leg's row's call or put implied volatility in percent; 0 for a row outside the chain.
double optionLegVolPercent(const QList<ChainPoint>& rows, const OptionLeg& leg);

// Profit or loss at expiry with the underlying at `price`: quantity x (intrinsic - premium).
double structurePayoff(const QList<ChainPoint>& rows, const OptionLegs& legs, double price);
// Sum of quantity x premium; positive is a debit.
double structureNetPremium(const QList<ChainPoint>& rows, const OptionLegs& legs);

// Sum of quantity x Black-Scholes delta at (price, years); a leg without time, volatility,
// price or strike counts its intrinsic step (0.5 at the strike).
double structureDelta(const QList<ChainPoint>& rows, const OptionLegs& legs, double price, double years);
// Sum of quantity x vega per 1.00 of volatility; such a leg counts 0.
double structureVega(const QList<ChainPoint>& rows, const OptionLegs& legs, double price, double years);

// Decimals of a printed price: 1 from 1000 up, 2 from 1 up, else 4.
int overlayPriceDecimals(double referencePrice);

} // namespace veltrane
