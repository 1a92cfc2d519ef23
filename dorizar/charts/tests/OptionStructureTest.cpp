// The option structures around the money: their legs, payoff at expiry, net premium and
// Black-Scholes delta and vega, against values worked out by hand.
#include "charts/OptionStructure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

// Five strikes 10 apart; a = 2 (strike 100) and k = 1 for every structure.
QList<ChainPoint> fiveStrikes()
{
    // Volatilities are in percent, so 20 stands for 0.20. The mids differ between most strikes, so
    // a leg priced from the wrong row generally changes the premium.
    return {
        {.strike = 80, .callMid = 21, .putMid = 0.5, .callIv = 20, .putIv = 20},
        {.strike = 90, .callMid = 12, .putMid = 1.5, .callIv = 20, .putIv = 20},
        {.strike = 100, .callMid = 5, .putMid = 4, .callIv = 20, .putIv = 20},
        {.strike = 110, .callMid = 1.5, .putMid = 11, .callIv = 20, .putIv = 20},
        {.strike = 120, .callMid = 0.5, .putMid = 20, .callIv = 20, .putIv = 20},
    };
}

OptionLegs legsOf(int structure, int atm = 2, int step = 1)
{
    OptionLegs legs;
    // This is EXPECT and not ASSERT because a fatal assertion cannot be used in a function that
    // returns a value. After a failure the legs are still returned and the caller carries on.
    EXPECT_TRUE(optionStructureLegs(structure, atm, step, legs)) << structure;
    return legs;
}

TEST(OptionStructureTest, PayoffAtExpiryOfEachStructure)
{
    struct Case {
        const char* name;
        int structure;
        double price;
        double payoff;
    };
    // Payoff is the value of the legs at expiry minus the net premium. The strangle holds the 110
    // call and the 90 put for 1.5 each, so at 125 it makes 15 - 3 = 12. The condor collects 3 and
    // pays 1, a credit of 2; at 70 its short 90 put loses 20 and its long 80 put returns 10, which
    // gives -10 + 2 = -8.
    const Case cases[] = {
        {"long call in the money", 1, 120, 15},
        {"long call at the strike loses the premium", 1, 100, -5},
        {"long call below", 1, 80, -5},
        {"long put in the money", 2, 80, 16},
        {"long put above", 2, 100, -4},
        {"straddle at the strike", 3, 100, -9},
        {"straddle 15 above", 3, 115, 6},
        {"straddle 15 below", 3, 85, 6},
        {"strangle between its strikes", 4, 100, -3},
        {"strangle above the call", 4, 125, 12},
        {"strangle below the put", 4, 80, 7},
        {"bull call spread above both", 5, 120, 6.5},
        {"bull call spread below both", 5, 90, -3.5},
        {"bull call spread between", 5, 105, 1.5},
        {"bear put spread below both", 6, 80, 7.5},
        {"bear put spread above both", 6, 110, -2.5},
        {"iron condor keeps its credit inside", 7, 100, 2},
        {"iron condor's wing below", 7, 70, -8},
        {"iron condor's wing above", 7, 130, -8},
    };
    const QList<ChainPoint> rows = fiveStrikes();
    for (const Case& k : cases)
        EXPECT_NEAR(structurePayoff(rows, legsOf(k.structure), k.price), k.payoff, 1e-9) << k.name;
}

TEST(OptionStructureTest, NetPremiumIsADebitOrACredit)
{
    const QList<ChainPoint> rows = fiveStrikes();
    // A positive result is money paid and a negative one money received. The bull call spread pays
    // 5 and receives 1.5, hence 3.5.
    EXPECT_DOUBLE_EQ(structureNetPremium(rows, legsOf(1)), 5);
    EXPECT_DOUBLE_EQ(structureNetPremium(rows, legsOf(3)), 9);
    EXPECT_DOUBLE_EQ(structureNetPremium(rows, legsOf(5)), 3.5);
    EXPECT_DOUBLE_EQ(structureNetPremium(rows, legsOf(7)), -2) << "the condor is a credit";
}

TEST(OptionStructureTest, LegsFollowTheTableAroundTheMoney)
{
    struct Case {
        int structure;
        const char* name;
        std::vector<OptionLeg> legs;
    };
    // With the money at row 5 and a step of 2, one step out is row 3 or 7 and two steps out is row
    // 1 or 9, where the condor buys its wings. The order of the legs is part of what is checked.
    const Case cases[] = {
        {1, "LONG CALL", {{5, true, 1}}},
        {2, "LONG PUT", {{5, false, 1}}},
        {3, "LONG STRADDLE", {{5, true, 1}, {5, false, 1}}},
        {4, "LONG STRANGLE", {{7, true, 1}, {3, false, 1}}},
        {5, "BULL CALL SPREAD", {{5, true, 1}, {7, true, -1}}},
        {6, "BEAR PUT SPREAD", {{5, false, 1}, {3, false, -1}}},
        {7, "IRON CONDOR", {{3, false, -1}, {1, false, 1}, {7, true, -1}, {9, true, 1}}},
    };
    for (const Case& k : cases) {
        OptionLegs legs;
        ASSERT_TRUE(optionStructureLegs(k.structure, 5, 2, legs)) << k.name;
        EXPECT_STREQ(optionStructureName(k.structure), k.name);
        ASSERT_EQ(legs.count, int(k.legs.size())) << k.name;
        for (int i = 0; i < legs.count; ++i) {
            EXPECT_EQ(legs.legs[size_t(i)].row, k.legs[size_t(i)].row) << k.name << " leg " << i;
            EXPECT_EQ(legs.legs[size_t(i)].call, k.legs[size_t(i)].call) << k.name << " leg " << i;
            EXPECT_EQ(legs.legs[size_t(i)].quantity, k.legs[size_t(i)].quantity) << k.name << " leg " << i;
        }
    }
    // Structures are numbered 1 to 7. Outside that range the legs stay empty and the name is a
    // null pointer, so a caller must test it before using it as text.
    for (const int outside : {0, 8, -1}) {
        OptionLegs legs;
        EXPECT_FALSE(optionStructureLegs(outside, 5, 2, legs)) << outside;
        EXPECT_EQ(legs.count, 0);
        EXPECT_EQ(optionStructureName(outside), nullptr);
    }
}

TEST(OptionStructureTest, TheMoneyRowIsTheNearestStrikeAndTheLowerOnATie)
{
    const QList<ChainPoint> rows = {{.strike = 90}, {.strike = 100}, {.strike = 110}};
    struct Case {
        double price;
        int row;
    };
    // 95 lies 5 from both 90 and 100 and takes row 0, and 105 takes row 1 in the same way. Prices
    // beyond the strikes take the end rows, and an empty chain gives -1.
    const Case cases[] = {{95, 0}, {96, 1}, {105, 1}, {200, 2}, {-5, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(atTheMoneyRow(rows, k.price), k.row) << k.price;
    EXPECT_EQ(atTheMoneyRow({}, 100), -1);
}

TEST(OptionStructureTest, StrikeStepIsEightPercentOfTheRowsAtLeastOne)
{
    struct Case {
        int rows;
        int step;
    };
    // The share is rounded to the nearest whole row: 19 x 0.08 = 1.52 gives 2, where cutting off
    // would give 1. Six rows give 0.48, which rounds to 0 and is lifted to 1.
    const Case cases[] = {{3, 1}, {6, 1}, {7, 1}, {19, 2}, {25, 2}, {50, 4}, {1, 1}};
    for (const Case& k : cases)
        EXPECT_EQ(optionStrikeStep(k.rows), k.step) << k.rows;
}

TEST(OptionStructureTest, DeltaAndVegaFollowBlackScholesWithoutRate)
{
    // S = K = 100, 20 % for a quarter: d1 = 0.05, N(d1) = 0.5199388, phi(d1) = 0.3984439.
    const QList<ChainPoint> rows = {{.strike = 100, .callMid = 4, .putMid = 4, .callIv = 20, .putIv = 20}};
    // The chain has a single row, so the money row is 0. These three structures use no other row,
    // which keeps the default step of 1 from reaching past the end.
    const OptionLegs call = legsOf(1, 0);
    const OptionLegs put = legsOf(2, 0);
    const OptionLegs straddle = legsOf(3, 0);
    EXPECT_NEAR(structureDelta(rows, call, 100, 0.25), 0.5199388, 1e-6);
    EXPECT_NEAR(structureDelta(rows, put, 100, 0.25), 0.5199388 - 1, 1e-6);
    EXPECT_NEAR(structureDelta(rows, straddle, 100, 0.25), 2 * 0.5199388 - 1, 1e-6);
    // Vega is price x sqrt(years) x phi(d1), about 19.92 here, for a change of 1.00 in volatility
    // and not for one percentage point. Call and put have the same vega, so the straddle doubles
    // it.
    EXPECT_NEAR(structureVega(rows, call, 100, 0.25), 100 * 0.5 * 0.3984439, 1e-5);
    EXPECT_NEAR(structureVega(rows, straddle, 100, 0.25), 2 * 100 * 0.5 * 0.3984439, 1e-5);
}

TEST(OptionStructureTest, WithoutTimeOrVolatilityDeltaIsTheIntrinsicStepAndVegaIsZero)
{
    struct Case {
        const char* name;
        double iv;
        double years;
        double price;
        double callDelta;
        double putDelta;
    };
    // Without time, volatility or a price, d1 would need a division by zero or the logarithm of 0,
    // so delta is a plain step at the strike. Exactly on the strike it is split into 0.5 and -0.5,
    // and a price of 0 counts as below.
    const Case cases[] = {
        {"expired, above", 20, 0, 110, 1, 0},
        {"expired, below", 20, 0, 90, 0, -1},
        {"expired, at the strike", 20, 0, 100, 0.5, -0.5},
        {"no volatility, above", 0, 0.25, 101, 1, 0},
        {"no price", 20, 0.25, 0, 0, -1},
    };
    for (const Case& k : cases) {
        const QList<ChainPoint> rows = {{.strike = 100, .callMid = 4, .putMid = 4, .callIv = k.iv, .putIv = k.iv}};
        EXPECT_EQ(structureDelta(rows, legsOf(1, 0), k.price, k.years), k.callDelta) << k.name;
        EXPECT_EQ(structureDelta(rows, legsOf(2, 0), k.price, k.years), k.putDelta) << k.name;
        EXPECT_EQ(structureVega(rows, legsOf(3, 0), k.price, k.years), 0.0) << k.name;
    }
    EXPECT_EQ(structureVega({{.strike = 100, .callIv = 20}}, OptionLegs{}, 100, 0.25), 0.0) << "no legs";
}

TEST(OptionStructureTest, PriceDecimalsFollowTheReferencePrice)
{
    // The limits belong to the upper band: 1000 already shows one decimal and 1 already shows two,
    // while 0.5 gets four.
    EXPECT_EQ(overlayPriceDecimals(5000), 1);
    EXPECT_EQ(overlayPriceDecimals(1000), 1);
    EXPECT_EQ(overlayPriceDecimals(999.99), 2);
    EXPECT_EQ(overlayPriceDecimals(1), 2);
    EXPECT_EQ(overlayPriceDecimals(0.5), 4);
}

} // namespace
} // namespace veltrane
