/*
 * Turns a structure number into signed legs on rows of the options chain and values those legs.
 * The layout starts from an at-the-money row and a step counted in rows, which two helpers derive
 * from the chain. Each valuation then reads strike, mid and volatility through the leg's row. That
 * row may lie outside the chain, so it is checked before every read, and such a leg adds nothing
 * to a sum.
 */
#include "charts/OptionStructure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// Indexed by structure number minus one, so the order must follow OptionStructure.
constexpr const char* kOptionStructureNames[] = {
    "LONG CALL", "LONG PUT", "LONG STRADDLE", "LONG STRANGLE", "BULL CALL SPREAD", "BEAR PUT SPREAD", "IRON CONDOR",
};

constexpr double kOptionStepShare = 0.08;

double optionNormalCdf(double x)
{
    // Using erfc keeps precision in the far lower tail, where subtracting a value close to 1 would
    // lose it.
    return 0.5 * std::erfc(-x * 0.7071067811865476);
}

double optionNormalPdf(double x)
{
    return std::exp(-x * x / 2) * 0.3989422804014327;
}

bool optionRowInChain(const QList<ChainPoint>& rows, int row)
{
    return row >= 0 && row < rows.size();
}

// d1 of the leg when the model applies to it.
bool optionLegD1(const QList<ChainPoint>& rows, const OptionLeg& leg, double price, double years, double& d1)
{
    if (!optionRowInChain(rows, leg.row))
        return false;
    const double sigma = optionLegVolPercent(rows, leg) / 100.0;
    const double strike = rows[leg.row].strike;
    // Written as negated comparisons so that NaN is refused too; a plain <= 0 test would let it
    // through.
    if (!(years > 0) || !(sigma > 0) || !(price > 0) || !(strike > 0))
        return false;
    // At the money the logarithm is 0: 20 percent volatility over a quarter of a year gives 0.005
    // / 0.1 = 0.05, a call delta near 0.52.
    d1 = (std::log(price / strike) + 0.5 * sigma * sigma * years) / (sigma * std::sqrt(years));
    return true;
}

double optionLegDelta(const QList<ChainPoint>& rows, const OptionLeg& leg, double price, double years)
{
    double d1 = 0;
    if (optionLegD1(rows, leg, price, years, d1))
        return leg.call ? optionNormalCdf(d1) : optionNormalCdf(d1) - 1.0;
    // The model also refuses legs whose row is fine, so the row is checked again before its strike
    // is read.
    if (!optionRowInChain(rows, leg.row))
        return 0.0;
    const double strike = rows[leg.row].strike;
    if (leg.call)
        return price > strike ? 1.0 : price < strike ? 0.0 : 0.5;
    return price < strike ? -1.0 : price > strike ? 0.0 : -0.5;
}

} // namespace

const char* optionStructureName(int structure)
{
    if (structure < 1 || structure > 7)
        return nullptr;
    return kOptionStructureNames[structure - 1];
}

bool optionStructureLegs(int structure, int atm, int step, OptionLegs& out)
{
    const int a = atm;
    const int k = step;
    // Clears a reused out, which therefore stays empty when the number matches no structure.
    out = OptionLegs{};
    const auto add = [&out](int row, bool call, double quantity) { out.legs[size_t(out.count++)] = {row, call, quantity}; };
    // The enum's underlying type is fixed as int, so casting an unlisted number is defined and
    // ends at the final return.
    switch (OptionStructure(structure)) {
    case OptionStructure::LongCall:
        add(a, true, +1);
        return true;
    case OptionStructure::LongPut:
        add(a, false, +1);
        return true;
    case OptionStructure::LongStraddle:
        add(a, true, +1);
        add(a, false, +1);
        return true;
    case OptionStructure::LongStrangle:
        add(a + k, true, +1);
        add(a - k, false, +1);
        return true;
    case OptionStructure::BullCallSpread:
        add(a, true, +1);
        add(a + k, true, -1);
        return true;
    case OptionStructure::BearPutSpread:
        add(a, false, +1);
        add(a - k, false, -1);
        return true;
    case OptionStructure::IronCondor:
        // With atm 20 and step 3 the puts sit at rows 17 (sold) and 14 (bought), the calls at 23
        // (sold) and 26 (bought).
        add(a - k, false, -1);
        add(a - 2 * k, false, +1);
        add(a + k, true, -1);
        add(a + 2 * k, true, +1);
        return true;
    }
    return false;
}

int atTheMoneyRow(const QList<ChainPoint>& rows, double price)
{
    int best = -1;
    // A NaN distance never compares as nearer, so a row with a NaN strike cannot be chosen.
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < rows.size(); ++i) {
        const double distance = std::abs(rows[i].strike - price);
        // Strictly nearer only: the lower index keeps a tie.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

int optionStrikeStep(int rows)
{
    // 40 rows give 3.2, so 3; 5 rows give 0.4, which rounds to 0 and is raised to 1.
    const long step = std::lround(kOptionStepShare * rows);
    // The inner max keeps the upper bound from falling below 1 on an empty chain, as std::clamp
    // requires.
    return int(std::clamp<long>(step, 1, std::max(1, rows)));
}

double optionLegPremium(const QList<ChainPoint>& rows, const OptionLeg& leg)
{
    if (!optionRowInChain(rows, leg.row))
        return 0.0;
    return leg.call ? rows[leg.row].callMid : rows[leg.row].putMid;
}

double optionLegVolPercent(const QList<ChainPoint>& rows, const OptionLeg& leg)
{
    if (!optionRowInChain(rows, leg.row))
        return 0.0;
    return leg.call ? rows[leg.row].callIv : rows[leg.row].putIv;
}

double structurePayoff(const QList<ChainPoint>& rows, const OptionLegs& legs, double price)
{
    double sum = 0;
    for (const OptionLeg& leg : legs) {
        if (!optionRowInChain(rows, leg.row))
            continue;
        const double strike = rows[leg.row].strike;
        const double intrinsic = leg.call ? std::max(price - strike, 0.0) : std::max(strike - price, 0.0);
        // A 100 call bought at 4 makes 10 - 4 = 6 with the price at 110; the same call sold loses
        // 6.
        sum += leg.quantity * (intrinsic - optionLegPremium(rows, leg));
    }
    return sum;
}

double structureNetPremium(const QList<ChainPoint>& rows, const OptionLegs& legs)
{
    double sum = 0;
    for (const OptionLeg& leg : legs)
        sum += leg.quantity * optionLegPremium(rows, leg);
    return sum;
}

double structureDelta(const QList<ChainPoint>& rows, const OptionLegs& legs, double price, double years)
{
    double sum = 0;
    for (const OptionLeg& leg : legs)
        sum += leg.quantity * optionLegDelta(rows, leg, price, years);
    return sum;
}

double structureVega(const QList<ChainPoint>& rows, const OptionLegs& legs, double price, double years)
{
    double sum = 0;
    for (const OptionLeg& leg : legs) {
        double d1 = 0;
        // Call and put vega share one formula, so the leg's type matters only through the
        // volatility behind d1.
        if (optionLegD1(rows, leg, price, years, d1))
            sum += leg.quantity * price * std::sqrt(years) * optionNormalPdf(d1);
    }
    return sum;
}

int overlayPriceDecimals(double referencePrice)
{
    return referencePrice >= 1000 ? 1 : referencePrice >= 1 ? 2 : 4;
}

} // namespace veltrane
