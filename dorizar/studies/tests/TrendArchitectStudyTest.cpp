// The Redav Uravizara study over fixed bar series: its inputs and their clamps, the
// timeframe scaling, the warm-up of each read-out, and the read-out of plain trends.
#include "studies/TrendArchitectStudy.h"

#include "studies/ChartStudyList.h"
#include "studies/StudyEngine.h"
#include "studies/StudyRegistry.h"

#include "TrendBarSeries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using studies::InputKind;
using studies::InputValue;
using studies::TrendArchitectStudy;
using studies::TrendPanelState;
using testing_support::appendCloses;
using testing_support::trendContext;
using testing_support::trendLine;
using testing_support::TrendSeries;

// A deterministic random walk from 5000 in quarter ticks.
std::vector<double> trendRandomWalk(size_t count, uint32_t seed)
{
    std::vector<double> closes(count);
    double price = 5000;
    for (size_t i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps, so a seed gives the same series on each run. The top eight
        // bits, 0 to 255, become a move from -2 to 2: 255 gives (1 - 0.5) * 4 = 2.
        seed = seed * 1664525u + 1013904223u;
        price += (double(seed >> 24) / 255.0 - 0.5) * 4;
        // Only the stored close is rounded to a quarter. The running price keeps its fraction, so
        // rounding errors do not pile up along the walk.
        closes[i] = std::round(price * 4) / 4;
    }
    return closes;
}

// Builds the study through the registry, as opposed to the tests that construct it directly, and
// hands it over under its concrete type so that panelState() and the like can be reached. Returns
// null if the registry has nothing of that type under the key, so callers must check.
std::unique_ptr<TrendArchitectStudy> makeTrendStudy()
{
    std::unique_ptr<studies::Study> made = studies::StudyRegistry::instance().create("trendarchitect");
    auto* trend = dynamic_cast<TrendArchitectStudy*>(made.get());
    if (trend == nullptr)
        return nullptr;
    // Ownership is given up only once the cast has succeeded. On the early return above, `made`
    // still owns whatever was created and deletes it.
    made.release();
    return std::unique_ptr<TrendArchitectStudy>(trend);
}

// Runs one full compute and returns the resulting state by value, so the result outlives a study
// that is local to the caller. Pass `output` only when the test looks at it; otherwise a throwaway
// one takes the result.
TrendPanelState computeTrend(TrendArchitectStudy& study, const std::vector<studies::Bar>& bars,
                             studies::StudyOutput* output = nullptr)
{
    studies::StudyOutput local;
    // The context holds a raw pointer into `bars`. A temporary vector in the caller's argument is
    // enough, because it lives until the call has returned.
    study.compute(trendContext(bars), 0, output != nullptr ? *output : local);
    return study.panelState();
}

// The kind is part of the value: "base_len" is an Int, while "ao_spread" is a Real even when it
// holds a whole number such as 50. Tests that set an input must use the helper of the matching
// kind.
InputValue trendInt(int64_t i)
{
    return {.kind = InputKind::Int, .i = i};
}
InputValue trendReal(double d)
{
    return {.kind = InputKind::Real, .d = d};
}
InputValue trendBool(bool b)
{
    return {.kind = InputKind::Bool, .b = b};
}

TEST(TrendArchitectStudyTest, TheRegistryMakesItWithItsFourInputs)
{
    const std::unique_ptr<TrendArchitectStudy> study = makeTrendStudy();
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->label(), "Redav Uravizara") << "the integer input is not shown";
    EXPECT_FALSE(study->ownPane());
    EXPECT_TRUE(study->hasMembers());
    EXPECT_FALSE(study->membersReady()) << "nothing computed yet";
    EXPECT_EQ(study->values.at("base_len"), trendInt(40));
    EXPECT_EQ(study->values.at("ao_spread"), trendReal(50));
    EXPECT_EQ(study->values.at("adaptive"), trendBool(true));
    EXPECT_EQ(study->values.at("auto_opt"), trendBool(true));
    const std::vector<studies::InputSpec> inputs = study->inputs();
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0].label, "PRISM Base Lookback");
    EXPECT_EQ(inputs[1].label, "Auto-Optimizer Spread %");
    EXPECT_EQ(inputs[2].label, "PRISM Adaptive (timeframe scaling)");
    EXPECT_EQ(inputs[3].label, "Enable Auto-Optimizer");
}

TEST(TrendArchitectStudyTest, WithoutBarsOnlyTheResetHappens)
{
    TrendArchitectStudy study;
    // A first compute over 80 bars makes the members ready, so the empty compute below has
    // something to reset. On a new study the checks would pass without any reset.
    computeTrend(study, TrendSeries{}.bars(trendLine(80, 100, 1)));
    ASSERT_TRUE(study.membersReady());

    studies::StudyOutput out;
    // Two leftover subgraphs are put in beforehand, so finding none afterwards shows that compute
    // clears the output even when there are no bars.
    out.subgraphs.resize(2);
    const TrendPanelState state = computeTrend(study, {}, &out);
    EXPECT_EQ(state, TrendPanelState{});
    EXPECT_FALSE(study.membersReady());
    EXPECT_TRUE(out.subgraphs.empty());
    EXPECT_FALSE(out.ownPane);
}

TEST(TrendArchitectStudyTest, OneBarReadsTheWarmUpValues)
{
    TrendArchitectStudy study;
    // With a single close the bar opens where it closes, at 5000, and spans 4999.5 to 5000.5.
    // Efficiency reads 1 here, yet 0 from the second bar until its window is full, as the warm-up
    // test below checks.
    const TrendPanelState state = computeTrend(study, TrendSeries{}.bars({5000}));
    EXPECT_TRUE(state.ready);
    EXPECT_DOUBLE_EQ(state.efficiency, 1.0);
    EXPECT_DOUBLE_EQ(state.hurst, 0.5);
    EXPECT_DOUBLE_EQ(state.stochK, 50.0);
    EXPECT_DOUBLE_EQ(state.stochKPrev, 50.0);
    EXPECT_FALSE(state.immediateBull) << "the direction starts bearish";
    EXPECT_FALSE(state.mediumBull);
    EXPECT_FALSE(state.longBull);
    EXPECT_DOUBLE_EQ(state.deltaStrength, 0.0);
    EXPECT_EQ(state.railReference, 10);
    EXPECT_DOUBLE_EQ(state.alignmentThreshold, 0.72);
    EXPECT_EQ(state.gradeHistory, 20);
}

TEST(TrendArchitectStudyTest, LengthsFollowTheInputsAndTheBarInterval)
{
    const struct {
        const char* name;
        int64_t stepSeconds;
        int64_t baseLength;
        double spread;
        bool adaptive;
        int32_t baseUsed, scaledBase, fastRail, slowRail, low, high;
    } cases[] = {
        {"one-minute bars scale by 2^0.45", 60, 40, 50, true, 40, 55, 15, 25, 30, 85},
        {"adaptive off", 60, 40, 50, false, 40, 40, 10, 20, 20, 60},
        {"two-minute bars", 120, 40, 50, true, 40, 40, 10, 20, 20, 60},
        {"times in milliseconds", 60000, 40, 50, true, 40, 40, 10, 20, 20, 60},
        {"thirty-second bars scale by 4^0.45", 30, 40, 50, true, 40, 75, 20, 35, 40, 115},
        {"a base of 5 acts as 10", 120, 5, 50, true, 10, 10, 10, 20, 5, 15},
        {"a base of 500 acts as 200", 120, 500, 50, true, 200, 200, 10, 20, 100, 300},
        {"a spread of 120 acts as 95", 120, 40, 120, true, 40, 40, 10, 20, 5, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrendArchitectStudy study;
        study.values["base_len"] = trendInt(c.baseLength);
        study.values["ao_spread"] = trendReal(c.spread);
        study.values["adaptive"] = trendBool(c.adaptive);
        study.values["auto_opt"] = trendBool(true);
        TrendSeries series;
        // The step between bar times is what tells the cases apart, since trendContext leaves
        // barSeconds at 0. A step of 60000 is expected to give the same unscaled lengths as
        // two-minute bars.
        series.stepSeconds = c.stepSeconds;
        const TrendPanelState state = computeTrend(study, series.bars(trendLine(30, 100, 0.25)));
        EXPECT_EQ(state.baseLength, c.baseUsed);
        EXPECT_EQ(state.scaledBase, c.scaledBase);
        EXPECT_EQ(state.fastRailLength, c.fastRail);
        EXPECT_EQ(state.slowRailLength, c.slowRail);
        EXPECT_EQ(state.testLengthLow, c.low);
        EXPECT_EQ(state.testLengthHigh, c.high);
        // This reports the input, not whether scaling had an effect: it stays true for two-minute
        // bars, whose lengths are unchanged.
        EXPECT_EQ(state.adaptive, c.adaptive);
    }
}

TEST(TrendArchitectStudyTest, EachReadOutWarmsUpOverItsOwnWindow)
{
    const std::vector<double> walk = trendRandomWalk(60, 7);
    // Computes a new study over the first `bars` closes of one shared walk. Results for different
    // counts therefore differ only by the bars added, with no state carried between calls. The
    // count must not exceed the 60 closes of the walk.
    const auto stateAfter = [&walk](size_t bars) {
        TrendArchitectStudy study;
        return computeTrend(study, TrendSeries{}.bars({walk.begin(), walk.begin() + std::ptrdiff_t(bars)}));
    };
    for (const size_t n : {2u, 10u, 14u}) {
        EXPECT_DOUBLE_EQ(stateAfter(n).stochK, 50.0) << "no stochastic RSI before 15 bars, " << n;
        EXPECT_DOUBLE_EQ(stateAfter(n).efficiency, 0.0) << "no efficiency before 15 bars, " << n;
    }
    // Stochastic RSI is checked at 17 bars rather than 15; nothing is asserted for the two counts
    // between.
    EXPECT_NE(stateAfter(17).stochK, 50.0);
    EXPECT_NE(stateAfter(15).efficiency, 0.0);

    // Equal buy shares give every bar the same strength, each at least all 50 before it.
    TrendSeries split;
    split.splitVolume = true;
    for (const size_t n : {20u, 50u}) {
        TrendArchitectStudy study;
        EXPECT_DOUBLE_EQ(computeTrend(study, split.bars(trendLine(n, 100, 1))).deltaStrength, 0.0)
            << "no delta rank before 51 bars, " << n;
    }
    // Ties count in full, so each rank that can be taken is 100, and ranks before bar 51 count as
    // 0. The mean of three is then (0 + 0 + 100) / 3 at 51 bars, (0 + 100 + 100) / 3 at 52 and 100
    // at 53.
    const struct {
        size_t bars;
        double expected;
    } ranked[] = {{51, 100.0 / 3}, {52, 200.0 / 3}, {53, 100.0}};
    for (const auto& r : ranked) {
        TrendArchitectStudy study;
        EXPECT_DOUBLE_EQ(computeTrend(study, split.bars(trendLine(r.bars, 100, 1))).deltaStrength, r.expected)
            << "the mean of the last three ranks, " << r.bars;
    }

    EXPECT_DOUBLE_EQ(stateAfter(50).hurst, 0.5) << "Hurst waits for 51 bars";
    // The first real value appears at 51 bars, which is bar index 50, and the next at index 55.
    // The four counts between must repeat it exactly, so the value has to be carried from bar to
    // bar.
    const double first = stateAfter(51).hurst;
    EXPECT_NE(first, 0.5);
    for (const size_t n : {52u, 53u, 54u, 55u})
        EXPECT_DOUBLE_EQ(stateAfter(n).hurst, first) << "Hurst moves every fifth bar only, " << n;
    EXPECT_NE(stateAfter(56).hurst, first);
}

TEST(TrendArchitectStudyTest, APlainTrendReadsTheSameAtEveryHorizon)
{
    const struct {
        const char* name;
        double step;
        bool bull;
    } cases[] = {{"rising", 1.0, true}, {"falling", -1.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrendArchitectStudy study;
        // 300 bars go well past the longest warm-up tested above. The Hurst figure below is about
        // 0.79 for both directions, because turning the line over changes neither the span of the
        // sums nor the deviation.
        const TrendPanelState state = computeTrend(study, TrendSeries{}.bars(trendLine(300, 5000, c.step)));
        EXPECT_EQ(state.immediateBull, c.bull);
        EXPECT_EQ(state.shortBull, c.bull);
        EXPECT_EQ(state.mediumBull, c.bull);
        EXPECT_EQ(state.longBull, c.bull);
        EXPECT_EQ(state.longRising, c.bull);
        // Only the opposite regime is ruled out. The matching one is not required, as a perfect
        // line gives no ribbon alignment.
        EXPECT_FALSE(c.bull ? state.bearRegime : state.bullRegime);
        EXPECT_DOUBLE_EQ(state.efficiency, 1.0) << "a straight line is all trend";
        // 50 points of a line: the running sum of deviations spans 312.5, s = sqrt(208.25).
        EXPECT_NEAR(state.hurst, std::log(312.5 / std::sqrt(208.25)) / std::log(50.0), 1e-9);
        EXPECT_DOUBLE_EQ(state.bullAlignment, 0.0) << "on a line every ribbon average is the same";
    }
}

TEST(TrendArchitectStudyTest, ANoisyTrendReadsItsDirectionFromTheFirstBar)
{
    // A slow drift under a zig-zag four times its size: the adaptive averages move slowly,
    // so where they start decides what 400 bars read.
    for (const double drift : {0.2, -0.2}) {
        SCOPED_TRACE(drift);
        std::vector<double> closes = trendLine(400, 5000, drift);
        // Closes now alternate in steps of 4 plus or minus the drift. For a drift of 0.2 they rise
        // 4.2 and fall 3.8, so 14 changes cover a path of 56 for a net 2.8, a ratio of 0.05. That
        // is why efficiency must stay below 0.2 although the direction is still read correctly.
        for (size_t i = 0; i < closes.size(); ++i)
            closes[i] += i % 2 == 0 ? -2 : 2;
        TrendArchitectStudy study;
        const TrendPanelState state = computeTrend(study, TrendSeries{}.bars(closes));
        EXPECT_EQ(state.longBull, drift > 0);
        EXPECT_EQ(state.mediumBull, drift > 0);
        EXPECT_LT(state.efficiency, 0.2);
    }
}

TEST(TrendArchitectStudyTest, EveryFigureIsFiniteAndNothingIsDrawnAsALine)
{
    const struct {
        const char* name;
        bool split;
        double volume;
    } cases[] = {{"buy and sell volume", true, 100}, {"candle-shape estimate", false, 100}, {"no volume", false, 0}};
    // The three cases reach the volume figures by different inputs: given buy and sell volume,
    // total volume alone, and zero volume, where a ratio to volume would divide by zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrendSeries series;
        series.splitVolume = c.split;
        series.volume = c.volume;
        TrendArchitectStudy study;
        studies::StudyOutput out;
        const TrendPanelState s = computeTrend(study, series.bars(trendRandomWalk(700, 3)), &out);
        EXPECT_TRUE(out.subgraphs.empty());
        EXPECT_TRUE(out.levels.empty());
        EXPECT_FALSE(out.ownPane);
        for (const double v : {s.deltaStrength, s.stochK, s.stochKPrev, s.momentum, s.efficiency, s.hurst,
                               s.bullAlignment, s.bearAlignment, s.trendAcceleration, s.scoreShort, s.scoreMid,
                               s.scoreLong, s.weightShort, s.weightMid, s.weightLong})
            EXPECT_TRUE(std::isfinite(v)) << v;
        EXPECT_GE(s.effectiveLookback, s.testLengthLow);
        EXPECT_LE(s.effectiveLookback, s.testLengthHigh);
        // Holds because the auto-optimizer is on by default. With it off, the lookback is the base
        // length instead.
        EXPECT_EQ(s.effectiveLookback, s.chosenLength);
    }

    // Sixty bars are more than the 53 needed for three full ranks, so the smoothed value is a
    // clean 100 and not a warm-up fraction.
    TrendSeries still;
    still.volume = 0;
    TrendArchitectStudy study;
    EXPECT_DOUBLE_EQ(computeTrend(study, still.bars(trendRandomWalk(60, 3))).deltaStrength, 100.0)
        << "zero volume gives every bar a strength of 0, each at least all before it";
}

TEST(TrendArchitectStudyTest, AComputeDependsOnlyOnItsBars)
{
    const std::vector<studies::Bar> first = TrendSeries{}.bars(trendRandomWalk(400, 11));
    const std::vector<studies::Bar> second = TrendSeries{}.bars(trendRandomWalk(250, 5));
    // The longer series goes first, so anything left over from its 400 bars would show in the
    // result for 250. The whole state is compared with that of an unused study.
    TrendArchitectStudy reused;
    computeTrend(reused, first);
    const TrendPanelState again = computeTrend(reused, second);
    TrendArchitectStudy fresh;
    EXPECT_EQ(again, computeTrend(fresh, second));
}

TEST(TrendArchitectStudyTest, TheOptimizersPickIsThePrismLookback)
{
    // Flat at 100 for 25 bars, then 103 to 130 in steps of 3. With 35 bars in all, only the 20-bar
    // candidate can trade, so its length alone decides the pick.
    std::vector<double> closes(25, 100.0);
    appendCloses(closes, trendLine(10, 103, 3));
    const std::vector<studies::Bar> bars = TrendSeries{}.bars(closes);

    TrendArchitectStudy study;
    TrendPanelState state = computeTrend(study, bars);
    EXPECT_TRUE(state.optimizerActive);
    EXPECT_EQ(state.chosenLength, 20);
    EXPECT_EQ(state.effectiveLookback, 20);

    // Switching the optimizer off moves the lookback back to the base of 40, but the candidate
    // lengths are still published. The same study is used again, so the earlier pick of 20 must
    // not linger.
    study.values["auto_opt"] = trendBool(false);
    state = computeTrend(study, bars);
    EXPECT_FALSE(state.autoOptimize);
    EXPECT_FALSE(state.optimizerActive);
    EXPECT_EQ(state.effectiveLookback, 40);
    EXPECT_EQ(state.testLengthLow, 20);
}

TEST(TrendArchitectStudyTest, AnOffThreadBuildLeavesTheChartsInstanceForTheMemberPass)
{
    const std::vector<studies::Bar> bars = TrendSeries{}.bars(trendRandomWalk(200, 9));
    // The context points into `bars` without owning them, and both the build and the member pass
    // below read it, so the vector must outlive both.
    const studies::StudyContext context = trendContext(bars);
    ChartStudyList list;
    const quint64 sma = list.add(QStringLiteral("sma"));
    const quint64 trend = list.add(QStringLiteral("trendarchitect"));
    list.installResults(studies::computeStudyOutputs(list.specs(), context));
    // Borrowed from the list entry, which keeps ownership. The same pointer is checked before and
    // after the member pass, proving that the pass fills the chart's own instance instead of
    // replacing it.
    const auto* study = dynamic_cast<const TrendArchitectStudy*>(list.entry(trend)->study.get());
    ASSERT_NE(study, nullptr);
    EXPECT_FALSE(study->membersReady()) << "the worker computed objects of its own";
    // A marker that a recompute of this entry would overwrite.
    list.entry(sma)->legend = "kept";

    // The returned count is 1 because, of the two listed studies, only the trend study has members
    // to compute.
    EXPECT_EQ(list.computeMemberStudies(context), 1);
    EXPECT_TRUE(study->membersReady());
    TrendArchitectStudy direct;
    EXPECT_EQ(study->panelState(), computeTrend(direct, bars));
    EXPECT_EQ(list.entry(sma)->legend, "kept") << "a study without members is left alone";
    EXPECT_EQ(list.entry(trend)->legend, "Redav Uravizara");
}

} // namespace
} // namespace veltrane
