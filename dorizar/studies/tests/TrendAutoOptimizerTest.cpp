// The auto-optimizer's candidates and its pick on series built so that one candidate's
// test trade runs (or does not) and the others never trade.
#include "studies/TrendAutoOptimizer.h"

#include "studies/TrendArchitectKernels.h"

#include "TrendBarSeries.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using studies::TrendAutoOptimizer;
using studies::TrendPanelState;
using testing_support::appendCloses;
using testing_support::trendLine;
using testing_support::TrendSeries;

// What one replay leaves behind: the lookback returned at each bar, oldest first, and the state
// published after the last bar.
struct OptimizerRun {
    std::vector<int32_t> lookbacks;
    TrendPanelState state;
};

// Replays the bars through a new optimizer, one step per bar from the oldest on, and publishes
// once at the end. Trades and grades build up across steps, so the order matters. Callers that
// read lookbacks.back() must pass at least one bar.
OptimizerRun runOptimizerOver(const TrendAutoOptimizer::Settings& settings, const std::vector<studies::Bar>& bars)
{
    TrendAutoOptimizer optimizer(settings);
    const size_t n = bars.size();
    std::vector<double> newestFirst(n);
    for (size_t i = 0; i < n; ++i)
        newestFirst[i] = bars[n - 1 - i].close;
    OptimizerRun run;
    // Declared outside the loop and passed to each trendAtr14 call, so the same variable serves
    // the whole run, starting from 0.
    double atr = 0;
    for (size_t k = 0; k < n; ++k) {
        // The closes are stored in reverse, so the offset n - 1 - k lands on bar k's close, with
        // the older ones after it. With three bars and k = 1 the array is c2, c1, c0 and the
        // pointer starts at c1. Exactly k + 1 values can be read from there.
        const double barAtr = studies::trendAtr14(bars.data(), k, atr);
        run.lookbacks.push_back(optimizer.step(k, bars.data(), newestFirst.data() + (n - 1 - k), barAtr));
    }
    optimizer.publish(run.state);
    return run;
}

// Flat at 100 until the short candidate's rails are due, then a jump and a climb of 3 a
// bar: the short candidate's bull trade reaches 2.5 ATR at once. Fewer than 39 bars, so
// the 40 and 60 candidates never step.
std::vector<studies::Bar> breakoutThatRuns()
{
    std::vector<double> closes(25, 100.0);
    appendCloses(closes, trendLine(10, 103, 3));
    return TrendSeries{}.bars(closes);
}

// The same jump, then nothing: the trade goes nowhere and is closed with grade 0.
std::vector<studies::Bar> breakoutThatStalls()
{
    std::vector<double> closes(25, 100.0);
    // 25 + 13 = 38 bars is the most that still keeps the longer candidates from stepping. The 12
    // bars after the jump leave time for the trade to be closed.
    appendCloses(closes, std::vector<double>(13, 103.0));
    return TrendSeries{}.bars(closes);
}

// Shared base case: 40 with a spread of 50 % gives candidates of 20, 40 and 60. Tests that need
// another setting change a copy.
const TrendAutoOptimizer::Settings kDefaultOptimizer{40, 50, 10, 20, true};

TEST(TrendAutoOptimizerTest, CandidatesSpreadAroundTheBase)
{
    const struct {
        const char* name;
        int32_t base;
        double spread;
        int32_t low;
        int32_t high;
    } cases[] = {
        {"defaults", 40, 50, 20, 60},
        {"no spread", 40, 0, 40, 40},
        {"widest spread raises the short one to 5", 40, 95, 5, 80},
        {"scaled base", 55, 50, 30, 85},
    };
    for (const auto& c : cases) {
        TrendAutoOptimizer optimizer({c.base, c.spread, 10, 20, true});
        TrendPanelState state;
        // Published without a single step, so the candidate lengths must be settled by the
        // settings alone.
        optimizer.publish(state);
        EXPECT_EQ(state.testLengthLow, c.low) << c.name;
        EXPECT_EQ(state.scaledBase, c.base) << c.name;
        EXPECT_EQ(state.testLengthHigh, c.high) << c.name;
    }
}

TEST(TrendAutoOptimizerTest, AWinningShortCandidatePullsTheLookbackToIt)
{
    const OptimizerRun run = runOptimizerOver(kDefaultOptimizer, breakoutThatRuns());
    EXPECT_EQ(run.state.gradedShort, 1);
    EXPECT_DOUBLE_EQ(run.state.scoreShort, 3.0) << "2.5 ATR in its favour is the top grade";
    // With the other two candidates ungraded, this is the only weight in the blend: 20 * 27 / 27 =
    // 20.
    EXPECT_DOUBLE_EQ(run.state.weightShort, 27.0);
    EXPECT_EQ(run.state.gradedMid, 0) << "a candidate longer than the history never trades";
    EXPECT_EQ(run.state.gradedLong, 0);
    EXPECT_TRUE(run.state.optimizerActive);
    EXPECT_EQ(run.state.chosenLength, 20);
    EXPECT_EQ(run.lookbacks.back(), 20);
    // Indices 0 to 24 are the flat stretch; the jump comes at index 25.
    for (size_t k = 0; k < 25; ++k)
        EXPECT_EQ(run.lookbacks[k], 40) << "before any graded trade the base holds, bar " << k;
}

TEST(TrendAutoOptimizerTest, AStalledTradeIsGradedZeroAndTheBaseHolds)
{
    const OptimizerRun run = runOptimizerOver(kDefaultOptimizer, breakoutThatStalls());
    EXPECT_GE(run.state.gradedShort, 1) << "the trade closed after seven bars or on the next signal";
    EXPECT_DOUBLE_EQ(run.state.scoreShort, 0.0);
    // A graded trade does not make the optimizer active by itself. All weights are 0 here, so
    // there is no blend to take and the base of 40 stays.
    EXPECT_DOUBLE_EQ(run.state.weightShort, 0.0);
    EXPECT_FALSE(run.state.optimizerActive);
    EXPECT_EQ(run.state.chosenLength, 40);
    for (const int32_t lookback : run.lookbacks)
        EXPECT_EQ(lookback, 40);
}

TEST(TrendAutoOptimizerTest, OffOrWithoutSpreadTheLookbackIsTheBase)
{
    TrendAutoOptimizer::Settings off = kDefaultOptimizer;
    off.enabled = false;
    // The same series moves the lookback to 20 when enabled, so a constant 40 here is due to the
    // switch and not to a lack of signals.
    const OptimizerRun disabled = runOptimizerOver(off, breakoutThatRuns());
    EXPECT_FALSE(disabled.state.optimizerActive);
    EXPECT_EQ(disabled.state.gradedShort, 0);
    EXPECT_DOUBLE_EQ(disabled.state.scoreShort, 0.0);
    EXPECT_EQ(disabled.state.testLengthLow, 20) << "the candidates are still shown";
    EXPECT_EQ(disabled.state.chosenLength, 40);
    for (const int32_t lookback : disabled.lookbacks)
        EXPECT_EQ(lookback, 40);

    TrendAutoOptimizer::Settings flat = kDefaultOptimizer;
    flat.spread = 0;
    // Ninety bars are enough for all three candidates to step. Whatever their weights a, b and c,
    // (40a + 40b + 40c) / (a + b + c) is 40.
    const OptimizerRun same = runOptimizerOver(flat, TrendSeries{}.bars(trendLine(90, 100, 1)));
    for (const int32_t lookback : same.lookbacks)
        EXPECT_EQ(lookback, 40) << "three equal candidates blend to the base";
}

TEST(TrendAutoOptimizerTest, TheBlendStaysBetweenTheShortAndTheLongCandidate)
{
    // A zig-zag that gives every candidate trades of mixed grades.
    std::vector<double> closes;
    // Even legs climb from 100 to 128 and odd ones fall from 130 to 102, so the legs join in steps
    // of 2 without a gap. Twelve legs make 180 bars, long enough for the 60-bar candidate as well.
    for (int leg = 0; leg < 12; ++leg)
        appendCloses(closes, trendLine(15, 100 + (leg % 2 == 0 ? 0 : 30), leg % 2 == 0 ? 2 : -2));
    const OptimizerRun run = runOptimizerOver(kDefaultOptimizer, TrendSeries{}.bars(closes));
    for (const int32_t lookback : run.lookbacks) {
        EXPECT_GE(lookback, 20);
        EXPECT_LE(lookback, 60);
    }
    const double total = run.state.weightShort + run.state.weightMid + run.state.weightLong;
    // Stops the test before the division below if no candidate earned any weight.
    ASSERT_GT(total, 0);
    const double blend = (40 * run.state.weightMid + 20 * run.state.weightShort + 60 * run.state.weightLong) / total;
    // The pick is rounded to a whole bar, not to a multiple of five like the candidates. Weights
    // of 27, 8 and 1 for short, mid and long would give (540 + 320 + 60) / 36 = 25.6, so 26.
    EXPECT_EQ(run.state.chosenLength, int32_t(std::lround(blend)));
}

} // namespace
} // namespace veltrane
