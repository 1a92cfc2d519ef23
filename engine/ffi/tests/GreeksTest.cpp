#include "veltrane/greeks.h"
#include "TestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The error function approximation is good to 1.5e-7, so N() is good to half that.
constexpr double kErfError = 1.5e-7;

struct Inputs {
    double spot;
    double strike;
    double years;
    double sigma;
    double rate;
    bool call;
};

OptionGreeks greeksOf(const Inputs& in) {
    OptionGreeks g{};
    EXPECT_EQ(veltrane_compute_greeks(in.spot, in.strike, in.years, in.sigma, in.rate, in.call, &g), 0)
        << veltrane_last_error();
    return g;
}

// Reference values from the exact normal distribution (math.erf), not from the engine.
TEST(GreeksTest, MatchTheExactBlackScholesValuesWithinTheErfAccuracy) {
    struct Case {
        const char* name;
        Inputs in;
        OptionGreeks expected;
    };
    const Case cases[] = {
        {"at the money call", {100, 100, 1, 0.2, 0.05, true},
         {0.636830651176, 0.0187620173458, -0.0175726782094, 37.5240346917, 53.2324815454, 10.4505835722}},
        {"at the money put", {100, 100, 1, 0.2, 0.05, false},
         {-0.363169348824, 0.0187620173458, -0.00454213814777, 37.5240346917, -41.8904609047, 5.57352602226}},
        {"index call, 30 days", {5827.25, 5800, 30.0 / 365, 0.18, 0.05, true},
         {0.577800385835, 0.00130135213855, -2.40243953707, 653.767047425, 264.683036878, 146.677016337}},
        {"index put, 30 days", {5827.25, 5800, 30.0 / 365, 0.18, 0.05, false},
         {-0.422199614165, 0.00130135213855, -1.61117744203, 653.767047425, -210.074220149, 95.6403101691}},
        {"out of the money call, no rate", {42, 50, 0.25, 0.35, 0.0, true},
         {0.181726515101, 0.0359149306821, -0.0106313114673, 5.54346955078, 1.7403202316, 0.671232707837}},
        {"in the money put, no rate", {42, 50, 0.25, 0.35, 0.0, false},
         {-0.818273484899, 0.0359149306821, -0.0106313114673, 5.54346955078, -10.7596797684, 8.67123270784}},
        {"out of the money put, two years", {120, 100, 2, 0.5, 0.03, false},
         {-0.243136821608, 0.00368960009925, -0.0142914908794, 53.1302414291, -94.9924005119, 18.3197816631}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OptionGreeks g = greeksOf(c.in);
        const double money = c.in.spot + c.in.strike;
        // Gamma and vega use the exact density; the others carry the erf error scaled by their size.
        EXPECT_NEAR(g.delta, c.expected.delta, kErfError);
        EXPECT_NEAR(g.gamma, c.expected.gamma, 1e-9 * c.expected.gamma + 1e-12);
        EXPECT_NEAR(g.theta, c.expected.theta, kErfError * c.in.rate * c.in.strike / 365 + 1e-9);
        EXPECT_NEAR(g.vega, c.expected.vega, 1e-9 * c.expected.vega);
        EXPECT_NEAR(g.rho, c.expected.rho, kErfError * c.in.strike * c.in.years);
        EXPECT_NEAR(g.npv, c.expected.npv, kErfError * money);
    }
}

TEST(GreeksTest, DegenerateInputsGiveIntrinsicOrZeroValues) {
    struct Case {
        const char* name;
        Inputs in;
        double delta;
        double npv;
    };
    const Case cases[] = {
        {"call at the strike on expiry", {100, 100, 0, 0.2, 0.05, true}, 1, 0},
        {"put at the strike on expiry", {100, 100, 0, 0.2, 0.05, false}, -1, 0},
        {"call in the money past expiry", {110, 100, -1, 0.2, 0.05, true}, 1, 10},
        {"put out of the money on expiry", {110, 100, 0, 0.2, 0.05, false}, 0, 0},
        {"call out of the money, no volatility", {90, 100, 1, 0, 0.05, true}, 0, 0},
        {"put in the money, no volatility: not discounted", {90, 100, 1, 0, 0.05, false}, -1, 10},
        {"zero spot", {0, 100, 1, 0.2, 0.05, true}, 0, 0},
        {"negative strike", {100, -5, 1, 0.2, 0.05, false}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OptionGreeks g = greeksOf(c.in);
        EXPECT_EQ(g.delta, c.delta);
        EXPECT_EQ(g.npv, c.npv);
        EXPECT_EQ(g.gamma, 0.0);
        EXPECT_EQ(g.theta, 0.0);
        EXPECT_EQ(g.vega, 0.0);
        EXPECT_EQ(g.rho, 0.0);
    }
}

TEST(GreeksTest, RefusesANonFiniteInputAndLeavesTheRecordAlone) {
    struct Case {
        const char* name;
        Inputs in;
    };
    const Case cases[] = {
        {"NaN spot", {kNaN, 100, 1, 0.2, 0.05, true}},
        {"infinite strike", {100, kInf, 1, 0.2, 0.05, true}},
        {"NaN time", {100, 100, kNaN, 0.2, 0.05, false}},
        {"minus infinite volatility", {100, 100, 1, -kInf, 0.05, true}},
        {"NaN rate", {100, 100, 1, 0.2, kNaN, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionGreeks g{7, 7, 7, 7, 7, 7};
        EXPECT_EQ(veltrane_compute_greeks(c.in.spot, c.in.strike, c.in.years, c.in.sigma, c.in.rate, c.in.call, &g),
                  3);
        EXPECT_STREQ(veltrane_last_error(), "veltrane_compute_greeks: non-finite input");
        EXPECT_EQ(g.delta, 7);
        EXPECT_EQ(g.npv, 7);
    }
}

TEST(GreeksTest, RefusesANullRecord) {
    EXPECT_EQ(veltrane_compute_greeks(100, 100, 1, 0.2, 0.05, 1, nullptr), 1);
    EXPECT_STREQ(veltrane_last_error(), "veltrane_compute_greeks: null out_greeks");
}

TEST(ImpliedVolTest, RecoversTheVolatilityThatPricedTheOption) {
    struct Case {
        const char* name;
        Inputs in;
    };
    const Case cases[] = {
        {"at the money call", {100, 100, 1, 0.2, 0.05, true}},
        {"index put, 30 days", {5827.25, 5800, 30.0 / 365, 0.18, 0.05, false}},
        {"far out of the money call, high volatility", {42, 60, 0.5, 1.4, 0.01, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double price = greeksOf(c.in).npv;
        double iv = 0;
        ASSERT_EQ(veltrane_solve_iv(c.in.spot, c.in.strike, c.in.years, c.in.rate, c.in.call, price, &iv), 0)
            << veltrane_last_error();
        EXPECT_NEAR(iv, c.in.sigma, 1e-6);
        const Inputs back{c.in.spot, c.in.strike, c.in.years, iv, c.in.rate, c.in.call};
        EXPECT_NEAR(greeksOf(back).npv, price, 1e-7);
    }
}

TEST(ImpliedVolTest, APriceNeedingMoreThanTheTopVolatilityStopsThere) {
    double iv = 0;
    ASSERT_EQ(veltrane_solve_iv(100, 100, 1, 0.05, 1, 99.999, &iv), 0) << veltrane_last_error();
    EXPECT_EQ(iv, 5.0);
}

TEST(ImpliedVolTest, NoSolutionGivesNotFoundAndNaN) {
    struct Case {
        const char* name;
        double spot, strike, years, rate;
        bool call;
        double price;
    };
    const Case cases[] = {
        {"call below its discounted intrinsic value", 5827.25, 5800, 30.0 / 365, 0.05, true, 50},
        {"put above the discounted strike", 100, 100, 1, 0.05, false, 95.2},
        {"call above the spot", 100, 100, 1, 0.05, true, 100.01},
        {"no time left", 100, 100, 0, 0.05, true, 10},
        {"zero spot", 0, 100, 1, 0.05, false, 10},
        {"NaN price", 100, 100, 1, 0.05, true, kNaN},
        {"NaN rate: every pricing fails", 100, 100, 1, kNaN, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double iv = 0.3;
        EXPECT_EQ(veltrane_solve_iv(c.spot, c.strike, c.years, c.rate, c.call, c.price, &iv), 6);
        EXPECT_TRUE(std::isnan(iv));
        EXPECT_STREQ(veltrane_last_error(), "veltrane_solve_iv: no IV solution (arb or out of bounds)");
    }
}

TEST(ImpliedVolTest, RefusesANullResult) {
    EXPECT_EQ(veltrane_solve_iv(100, 100, 1, 0.05, 1, 10, nullptr), 1);
    EXPECT_STREQ(veltrane_last_error(), "veltrane_solve_iv: null out_iv");
}

}  // namespace
