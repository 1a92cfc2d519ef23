/*
 * Drives the option pricer and the implied volatility solver through their C interface and judges
 * each call by its return code, the values it writes and the last error text. Most tests run a
 * table of named cases, with the name traced so that a failure tells which row broke. The pricing
 * tests compare against stored values; the solver tests first price an option at a known
 * volatility and then ask for that volatility back. The error text outlives a successful call, so
 * the return code has to be looked at first and the text only after a failure.
 */
#include "veltrane/greeks.h"
#include "TestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// The error function approximation is good to 1.5e-7, so N() is good to half that.
constexpr double kErfError = 1.5e-7;

// The case tables fill this by position, and five of the fields are plain doubles, so a changed
// field order would still compile and quietly swap inputs. Volatility comes before the rate here,
// as in the pricing call.
struct Inputs {
    double spot;
    double strike;
    double years;
    double sigma;
    double rate;
    bool call;
};

// A refused input returns 3 with `error` and leaves the caller's record as it was.
void expectRefused(const Inputs& in, const char* error) {
    // Seven is none of the values a refused call might plausibly write, such as zeros, so even a
    // cleared record shows up as a change.
    const OptionGreeks before{7, 7, 7, 7, 7, 7};
    OptionGreeks g = before;
    EXPECT_EQ(veltrane_compute_greeks(in.spot, in.strike, in.years, in.sigma, in.rate, in.call, &g), 3);
    EXPECT_STREQ(veltrane_last_error(), error);
    // A byte comparison also notices a NaN written into the record, and needs no list of fields to
    // keep up to date.
    EXPECT_EQ(std::memcmp(&g, &before, sizeof g), 0);
}

// Prices an input that must succeed. The check is an EXPECT because gtest's ASSERT macros only
// work in functions returning void; after a failure the caller goes on with whatever the record
// holds, which starts as zeros.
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
        // In order: delta, gamma, theta, vega, rho and npv. Theta is for one calendar day: the
        // first call loses about 6.41 a year, and 6.41 / 365 gives 0.0176. Vega and rho are for a
        // change of 1.00, so one more point of volatility (0.01) adds about 37.52 * 0.01 = 0.375
        // to that call.
        OptionGreeks expected;
    };
    // Call and put rows on the same input can be checked against each other by put-call parity:
    // 10.4506 - 5.5735 = 4.8771, which is 100 - 100 * exp(-0.05). Their gamma and vega are equal
    // for the same reason.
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
        {"deep in the money call", {200, 100, 0.5, 0.2, 0.05, true},
         {0.999999868906, 2.47064298105e-08, -0.0133604602186, 9.88257192421e-05, 48.7654821464, 102.469009488}},
        {"deep out of the money put", {200, 100, 0.5, 0.2, 0.05, false},
         {-1.31094423206e-07, 2.47064298105e-08, -5.04647685406e-08, 9.88257192421e-05, -1.34550333109e-05,
          6.91181980721e-07}},
        {"weekly at the money call, high volatility", {100, 100, 7.0 / 365, 0.9, 0.04, true},
         {0.52729548977, 0.0319335248579, -0.359560915271, 5.51181387959, 0.915254027141, 5.00558899035}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OptionGreeks g = greeksOf(c.in);
        // The price is the spot times one N() less the discounted strike times another, so its
        // error grows with the sum of both. For 100 and 100 the tolerance is 1.5e-7 * 200 = 3e-5.
        const double money = c.in.spot + c.in.strike;
        // Gamma and vega use the exact density; the others carry the erf error scaled by their size.
        EXPECT_NEAR(g.delta, c.expected.delta, kErfError);
        // The relative part vanishes for the deep rows, where gamma is about 2.5e-8, so the fixed
        // 1e-12 is what counts there.
        EXPECT_NEAR(g.gamma, c.expected.gamma, 1e-9 * c.expected.gamma + 1e-12);
        // Only the interest term of theta goes through N(), hence rate times strike over 365 days.
        // With no rate that part is zero and the fixed 1e-9 remains.
        EXPECT_NEAR(g.theta, c.expected.theta, kErfError * c.in.rate * c.in.strike / 365 + 1e-9);
        EXPECT_NEAR(g.vega, c.expected.vega, 1e-9 * c.expected.vega);
        // Rho is strike times years times a discounted N(), so a strike of 100 over one year
        // allows 1.5e-5.
        EXPECT_NEAR(g.rho, c.expected.rho, kErfError * c.in.strike * c.in.years);
        EXPECT_NEAR(g.npv, c.expected.npv, kErfError * money);
    }
}

// With no time or no volatility left the model would divide by zero, so these inputs succeed with
// the plain exercise value instead of being refused.
TEST(GreeksTest, DegenerateInputsGiveIntrinsicOrZeroValues) {
    struct Case {
        const char* name;
        Inputs in;
        double delta;
        double npv;
    };
    // The intrinsic value is the undiscounted distance to the strike: 110 - 100 = 10 for the call
    // past expiry. Exactly at the strike the value is 0 but delta is already the full 1 or -1.
    const Case cases[] = {
        {"call at the strike on expiry", {100, 100, 0, 0.2, 0.05, true}, 1, 0},
        {"put at the strike on expiry", {100, 100, 0, 0.2, 0.05, false}, -1, 0},
        {"call in the money past expiry", {110, 100, -1, 0.2, 0.05, true}, 1, 10},
        {"put out of the money on expiry", {110, 100, 0, 0.2, 0.05, false}, 0, 0},
        {"call out of the money, no volatility", {90, 100, 1, 0, 0.05, true}, 0, 0},
        {"put in the money, no volatility: not discounted", {90, 100, 1, 0, 0.05, false}, -1, 10},
        {"put in the money, negative volatility", {90, 100, 1, -0.3, 0.05, false}, -1, 10},
        {"zero spot", {0, 100, 1, 0.2, 0.05, true}, 0, 0},
        {"negative strike", {100, -5, 1, 0.2, 0.05, false}, 0, 0},
        // A worthless spot outranks expiry: no intrinsic value of 100 for this put.
        {"zero spot on expiry", {0, 100, 0, 0.2, 0.05, false}, 0, 0},
        {"negative spot, no volatility", {-10, 100, 1, 0, 0.05, true}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OptionGreeks g = greeksOf(c.in);
        // Exact comparison holds because these results are whole numbers that owe nothing to the
        // erf approximation. A negative zero would pass too, since it compares equal to 0.0.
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
    // Each of the five numbers is non-finite in at least one row, so dropping the check for one of
    // them fails here.
    const Case cases[] = {
        {"NaN spot", {kNaN, 100, 1, 0.2, 0.05, true}},
        {"infinite strike", {100, kInf, 1, 0.2, 0.05, true}},
        {"NaN time", {100, 100, kNaN, 0.2, 0.05, false}},
        {"minus infinite volatility", {100, 100, 1, -kInf, 0.05, true}},
        {"NaN rate", {100, 100, 1, 0.2, kNaN, false}},
        {"infinite time", {100, 100, kInf, 0.2, 0.05, true}},
        {"minus infinite rate", {100, 100, 1, 0.2, -kInf, false}},
        // Spot at or below 0 would otherwise give zeros: the finiteness check comes first.
        {"zero spot with a NaN volatility", {0, 100, 1, kNaN, 0.05, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.in, "veltrane_compute_greeks: non-finite input");
    }
}

TEST(GreeksTest, RefusesFiniteInputsThatOverflowTheModel) {
    struct Case {
        const char* name;
        Inputs in;
    };
    // At a rate of -800 over one year the discount factor is exp(800), while a double ends near
    // exp(709.8). In the last row 1e-200 * sqrt(1e-250) is 1e-325, which rounds to 0, and the
    // logarithm of 100 / 100 is 0 as well, leaving 0 / 0.
    const Case cases[] = {
        {"call with a rate of -800: the discount factor overflows", {100, 100, 1, 0.2, -800, true}},
        {"put with a rate of -1e300", {100, 100, 1, 0.2, -1e300, false}},
        {"volatility times root-time underflows to 0 at the strike", {100, 100, 1e-250, 1e-200, 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.in, "veltrane_compute_greeks: non-finite result");
    }
    // Extreme but representable values still price.
    OptionGreeks g{};
    // The ratio of spot to strike, and the square of the volatility in the next call, both lie
    // beyond the range of a double. Only acceptance is checked, not the values.
    EXPECT_EQ(veltrane_compute_greeks(1e308, 1e-308, 1, 0.2, 0.05, 1, &g), 0);
    EXPECT_EQ(veltrane_compute_greeks(100, 100, 1, 1e300, 0.05, 0, &g), 0);
}

// A null record has its own code, 1, apart from the 3 for refused numbers.
TEST(GreeksTest, RefusesANullRecord) {
    EXPECT_EQ(veltrane_compute_greeks(100, 100, 1, 0.2, 0.05, 1, nullptr), 1);
    EXPECT_STREQ(veltrane_last_error(), "veltrane_compute_greeks: null out_greeks");
    // The missing record is reported before a bad number.
    EXPECT_EQ(veltrane_compute_greeks(kNaN, 100, 1, 0.2, 0.05, 1, nullptr), 1);
    // The call before left the same text, so it is the code 1 rather than 3 that shows which check
    // ran first.
    EXPECT_STREQ(veltrane_last_error(), "veltrane_compute_greeks: null out_greeks");
}

// Plants an error on purpose, then makes two successful calls, one of each function, and expects
// the text to be still there.
TEST(GreeksTest, ASuccessKeepsTheLastError) {
    EXPECT_EQ(veltrane_compute_greeks(100, 100, 1, 0.2, 0.05, 1, nullptr), 1);
    OptionGreeks g{};
    ASSERT_EQ(veltrane_compute_greeks(100, 100, 1, 0.2, 0.05, 1, &g), 0);
    double iv = 0;
    ASSERT_EQ(veltrane_solve_iv(100, 100, 1, 0.05, 1, g.npv, &iv), 0);
    EXPECT_STREQ(veltrane_last_error(), "veltrane_compute_greeks: null out_greeks");
}

TEST(ImpliedVolTest, RecoversTheVolatilityThatPricedTheOption) {
    // Newton stops within 1e-8 of the price; where it cannot, the bisection stops within 1e-7.
    constexpr double kByNewton = 1e-8;
    constexpr double kByBisection = 1e-7;
    struct Case {
        const char* name;
        Inputs in;
        double priceTolerance;
    };
    // Each row is priced at its own sigma, and the solver gets everything but that sigma plus the
    // price.
    const Case cases[] = {
        {"at the money call", {100, 100, 1, 0.2, 0.05, true}, kByNewton},
        {"index put, 30 days", {5827.25, 5800, 30.0 / 365, 0.18, 0.05, false}, kByNewton},
        {"far out of the money call, high volatility", {42, 60, 0.5, 1.4, 0.01, true}, kByNewton},
        {"in the money put, a week", {92, 100, 7.0 / 365, 0.45, 0.03, false}, kByNewton},
        // The at-the-money start value has no vega this far out: Newton leaves for the bisection.
        {"out of the money put, three years", {100, 70, 3, 0.25, 0.02, false}, kByBisection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double price = greeksOf(c.in).npv;
        double iv = 0;
        ASSERT_EQ(veltrane_solve_iv(c.in.spot, c.in.strike, c.in.years, c.in.rate, c.in.call, price, &iv), 0)
            << veltrane_last_error();
        // The solver stops on the price, so the error in volatility is the price error divided by
        // vega. At the money that is 1e-8 / 37.5, far below 1e-6; an option with little vega would
        // come back less exact.
        EXPECT_NEAR(iv, c.in.sigma, 1e-6);
        const Inputs back{c.in.spot, c.in.strike, c.in.years, iv, c.in.rate, c.in.call};
        EXPECT_NEAR(greeksOf(back).npv, price, c.priceTolerance);
    }
}

// Far out of the money and a day or two out, the starting volatility prices the option at
// nothing with no vega, so Newton cannot move and the bisection finds the answer.
TEST(ImpliedVolTest, BisectionFindsWhatNewtonCannotStart) {
    // The option is really worth something at 3.0, since 3.0 * sqrt(0.01) = 0.3 is a fair part of
    // the logarithm of 2, about 0.69, that the spot has to cover.
    const Inputs in{100, 200, 0.01, 3.0, 0.0, true};
    const double price = greeksOf(in).npv;
    // With a price near zero a whole range of volatilities would fit, and the recovered one would
    // prove nothing.
    ASSERT_GT(price, 0.1);
    double iv = 0;
    ASSERT_EQ(veltrane_solve_iv(in.spot, in.strike, in.years, in.rate, in.call, price, &iv), 0)
        << veltrane_last_error();
    EXPECT_NEAR(greeksOf({in.spot, in.strike, in.years, iv, in.rate, in.call}).npv, price, 1e-7);
    // Vega here is about 0.39, so a price within 1e-7 pins the volatility to about 3e-7.
    EXPECT_NEAR(iv, 3.0, 1e-5);
}

// The search runs from 0.001 to 5.0. A price that breaks no arbitrage bound but needs a volatility
// outside that range succeeds with the nearer end, so a result of exactly 5.0 or 0.001 may not
// reproduce the price.
TEST(ImpliedVolTest, APriceBeyondTheVolatilityRangeStopsAtItsEnd) {
    struct Case {
        const char* name;
        double spot, strike, years, rate;
        bool call;
        double price;
        double iv;
    };
    // At 5.0 the first call is worth about 98.8, still below 99.999. The third row lies 5e-10 over
    // the put's upper bound and is accepted, so the bounds have a little slack for rounding.
    const Case cases[] = {
        {"call just under the spot", 100, 100, 1, 0.05, true, 99.999, 5.0},
        {"put at the discounted strike", 100, 100, 1, 0.05, false, 100 * std::exp(-0.05), 5.0},
        {"put within the slack above the discounted strike", 100, 100, 1, 0.05, false, 100 * std::exp(-0.05) + 5e-10,
         5.0},
        // At 0.001 this option is still worth about 0.04.
        {"at the money call worth less than the lowest volatility gives", 100, 100, 1, 0.0, true, 0.01, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double iv = 0;
        ASSERT_EQ(veltrane_solve_iv(c.spot, c.strike, c.years, c.rate, c.call, c.price, &iv), 0)
            << veltrane_last_error();
        // Exact equality: the end of the range itself must come back, not a midpoint close to it.
        EXPECT_EQ(iv, c.iv);
    }
}

TEST(ImpliedVolTest, NoSolutionGivesNotFoundAndNaN) {
    struct Case {
        const char* name;
        double spot, strike, years, rate;
        bool call;
        double price;
    };
    // The first call is worth at least 5827.25 - 5800 * exp(-0.05 * 30 / 365), about 51.04, so 50
    // fits no volatility. The put at 95.2 is over 100 * exp(-0.05) = 95.12, and the put at 17.0 is
    // under 97.53 - 80 = 17.53. The price of 100 + 2e-9 shows that the slack ends below 2e-9.
    const Case cases[] = {
        {"call below its discounted intrinsic value", 5827.25, 5800, 30.0 / 365, 0.05, true, 50},
        {"put above the discounted strike", 100, 100, 1, 0.05, false, 95.2},
        {"call above the spot", 100, 100, 1, 0.05, true, 100.01},
        {"call above the spot by more than the slack", 100, 100, 1, 0.05, true, 100 + 2e-9},
        {"put below its discounted intrinsic value", 80, 100, 0.5, 0.05, false, 17.0},
        {"negative price", 100, 120, 1, 0.0, true, -0.5},
        {"no time left", 100, 100, 0, 0.05, true, 10},
        {"past expiry", 100, 100, -0.1, 0.05, false, 1},
        {"zero spot", 0, 100, 1, 0.05, false, 10},
        {"negative strike", 100, -100, 1, 0.05, true, 10},
        {"NaN price", 100, 100, 1, 0.05, true, kNaN},
        {"infinite price", 100, 100, 1, 0.05, true, kInf},
        {"NaN rate: every pricing fails", 100, 100, 1, kNaN, true, 10},
        {"NaN spot: every pricing fails", kNaN, 100, 1, 0.05, false, 10},
        {"NaN time: every pricing fails", 100, 100, kNaN, 0.05, true, 10},
        {"infinite spot", kInf, 100, 1, 0.05, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a believable volatility so that the NaN found afterwards must have been
        // written by the solver.
        double iv = 0.3;
        // Non-finite inputs end here too, with 6 and a NaN result, unlike the pricer, which
        // returns 3 and leaves its record untouched.
        EXPECT_EQ(veltrane_solve_iv(c.spot, c.strike, c.years, c.rate, c.call, c.price, &iv), 6);
        EXPECT_TRUE(std::isnan(iv));
        EXPECT_STREQ(veltrane_last_error(), "veltrane_solve_iv: no IV solution (arb or out of bounds)");
    }
}

// The second call has no time left and a NaN price, which would give 6; the 1 shows that the
// pointer is checked before anything is solved.
TEST(ImpliedVolTest, RefusesANullResult) {
    EXPECT_EQ(veltrane_solve_iv(100, 100, 1, 0.05, 1, 10, nullptr), 1);
    EXPECT_STREQ(veltrane_last_error(), "veltrane_solve_iv: null out_iv");
    // Also when there would be no solution to write.
    EXPECT_EQ(veltrane_solve_iv(100, 100, 0, 0.05, 1, kNaN, nullptr), 1);
    EXPECT_STREQ(veltrane_last_error(), "veltrane_solve_iv: null out_iv");
}

// Pricing keeps no shared state: threads solving at once get what one thread gets, and
// each thread reads only its own failures.
TEST(ImpliedVolTest, ThreadsSolveAtOnceWithTheirOwnLastError) {
    const double price = greeksOf({5827.25, 5800, 30.0 / 365, 0.18, 0.05, true}).npv;
    double alone = 0;
    ASSERT_EQ(veltrane_solve_iv(5827.25, 5800, 30.0 / 365, 0.05, 1, price, &alone), 0);
    constexpr int kThreads = 4;
    // One element per thread, sized before the threads start, so each writes only its own and no
    // lock is needed. Both vectors must stay at this size until the joins.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::string> lastErrors(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes it while threads run; the rest
        // is by reference and outlives them through the join below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                double iv = 0;
                if (t % 2 == 0) {
                    // Even threads solve a solvable price and must match the single-threaded
                    // answer to the last bit. Odd threads ask for 50, below the intrinsic value of
                    // about 51.04, and must fail every time.
                    if (veltrane_solve_iv(5827.25, 5800, 30.0 / 365, 0.05, 1, price, &iv) != 0 || iv != alone)
                        ++mismatches[t];
                } else if (veltrane_solve_iv(5827.25, 5800, 30.0 / 365, 0.05, 1, 50, &iv) != 6) {
                    ++mismatches[t];
                }
            }
            // Read inside the thread, because the text belongs to the calling thread, and copied
            // into a string that outlives it.
            lastErrors[t] = veltrane_last_error();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(mismatches[t], 0);
        // Even threads are new and never failed, so their text is empty although the odd ones were
        // failing at the same moment.
        EXPECT_EQ(lastErrors[t], t % 2 == 0 ? "" : "veltrane_solve_iv: no IV solution (arb or out of bounds)");
    }
}

}  // namespace
