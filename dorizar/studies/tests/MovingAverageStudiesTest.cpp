// The moving averages and momentum oscillators: their declared shape, hand-computed
// values on short series, warm-up, period clamps, and bars that carry no number.
#include "studies/MovingAverageStudies.h"

#include "BuiltinStudyFixtures.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using studies::PriceSource;
using studies::StudyOutput;
using testing_support::builtinStudy;
using testing_support::closeBars;
using testing_support::computeBuiltin;
using testing_support::expectValues;
using testing_support::intInput;
using testing_support::leadingNaNs;
using testing_support::levelPrices;
using testing_support::ohlcBars;
using testing_support::sourceInput;
using testing_support::subgraphNames;

// One row of the shape table: what a study with default inputs has to declare and what compute has
// to leave in the output. The vectors are compared whole, so the order of their entries is checked
// as well as the entries.
struct MomentumShapeCase {
    const char* typeId;
    const char* label;
    bool ownPane;
    std::vector<std::string> inputKeys;
    std::vector<std::string> lines;
    // Names in subgraph order. Later tests pick lines by index, so for macd 0 is the histogram, 1
    // the MACD line and 2 the signal.
    std::vector<double> levels;
    bool fixedRange;
};

TEST(MovingAverageStudiesTest, EachStudyDeclaresItsInputsLinesLevelsAndRange)
{
    const MomentumShapeCase cases[] = {
        {"sma", "SMA(20)", false, {"period", "source"}, {"SMA"}, {}, false},
        {"ema", "EMA(21)", false, {"period", "source"}, {"EMA"}, {}, false},
        {"rsi", "RSI(14)", true, {"period"}, {"RSI"}, {70, 50, 30}, true},
        {"macd", "MACD(12)", true, {"fast", "slow", "signal"}, {"Hist", "MACD", "Signal"}, {0}, false},
        {"stoch", "Stochastic(14)", true, {"k", "d"}, {"%K", "%D"}, {80, 20}, true},
        {"mfi", "MFI(14)", true, {"period"}, {"MFI"}, {80, 20}, true},
    };
    // Forty bars outlast the longest default warm-up in the table, that of the macd signal, whose
    // first value stands at bar 33. The price doesn't matter, since this test looks at names,
    // levels, ranges and lengths, not at values.
    const std::vector<studies::Bar> bars = closeBars(std::vector<double>(40, 10.0));
    for (const MomentumShapeCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        const auto study = builtinStudy(c.typeId);
        // ASSERT ends the test on a null study, because the lines after it dereference the
        // pointer.
        ASSERT_NE(study, nullptr);
        EXPECT_EQ(study->label(), c.label);
        EXPECT_EQ(study->ownPane(), c.ownPane);
        std::vector<std::string> keys;
        for (const studies::InputSpec& spec : study->inputs())
            keys.push_back(spec.key);
        EXPECT_EQ(keys, c.inputKeys);

        StudyOutput out;
        out.ownPane = !c.ownPane; // compute must set it
        study->compute(testing_support::builtinContext(bars), 0, out);
        EXPECT_EQ(out.ownPane, c.ownPane);
        EXPECT_EQ(subgraphNames(out), c.lines);
        EXPECT_EQ(levelPrices(out), c.levels);
        EXPECT_EQ(out.fixedRange, c.fixedRange);
        if (c.fixedRange) {
            EXPECT_EQ(out.rangeMin, 0);
            EXPECT_EQ(out.rangeMax, 100);
        }
        // Warm-up bars are held as NaN instead of being left out, so a line has one value per bar
        // and index i of its values belongs to bar i.
        for (const studies::Subgraph& line : out.subgraphs)
            EXPECT_EQ(line.values.size(), bars.size()) << line.name;

        // Computing again replaces the lists instead of adding to them.
        study->compute(testing_support::builtinContext(bars), 0, out);
        EXPECT_EQ(subgraphNames(out), c.lines);
        EXPECT_EQ(levelPrices(out), c.levels);

        const StudyOutput empty = computeBuiltin(*study, {});
        EXPECT_EQ(subgraphNames(empty), c.lines) << "no bars still gives every line";
        for (const studies::Subgraph& line : empty.subgraphs)
            EXPECT_TRUE(line.values.empty());
    }
}

TEST(MovingAverageStudiesTest, SourceInputIsTheSharedPriceSource)
{
    for (const char* type : {"sma", "ema"}) {
        const auto study = builtinStudy(type);
        const std::vector<studies::InputSpec> specs = study->inputs();
        // Guards the indexing below: entry 0 is the period and entry 1 the source, in the order
        // the shape test fixes.
        ASSERT_EQ(specs.size(), 2u);
        EXPECT_EQ(specs[1].choices, studies::makeSourceInput().choices) << type;
        // The declared range doesn't keep a stored value inside it. The test of periods below two
        // shows compute raising such values by itself.
        EXPECT_EQ(specs[0].min, 2);
        EXPECT_EQ(specs[0].max, 400);
    }
}

TEST(MovingAverageStudiesTest, SmaAveragesTheLastPeriodValues)
{
    const auto sma = builtinStudy("sma", {{"period", intInput(3)}});
    // The first full window ends at bar 2 with (1 + 2 + 3) / 3 = 2. At the last bar (4 + 5 + 9) /
    // 3 = 6, so the oldest close has to leave the window as the new one enters.
    expectValues(computeBuiltin(*sma, closeBars({1, 2, 3, 4, 5, 9})).subgraphs[0].values,
                 {kNaN, kNaN, 2, 3, 4, 6});
}

TEST(MovingAverageStudiesTest, SmaWarmsUpOverExactlyThePeriod)
{
    const auto sma = builtinStudy("sma");
    std::vector<double> closes;
    for (int i = 1; i <= 19; ++i)
        closes.push_back(i);
    const StudyOutput short19 = computeBuiltin(*sma, closeBars(closes));
    // All 19 values are NaN: one bar short of the default period of 20 gives no partial average.
    EXPECT_EQ(leadingNaNs(short19.subgraphs[0].values), 19u);
    closes.push_back(20);
    const std::vector<double> full = computeBuiltin(*sma, closeBars(closes)).subgraphs[0].values;
    EXPECT_EQ(leadingNaNs(full), 19u);
    // The mean of 1 to 20 is 210 / 20 = 10.5, which shows that the first value takes in the whole
    // window, bar 0 included.
    EXPECT_DOUBLE_EQ(full.back(), 10.5);
}

TEST(MovingAverageStudiesTest, SmaAndEmaReadTheChosenSource)
{
    // HL2 of the rows: 3, 5, 8.
    const std::vector<studies::Bar> bars = ohlcBars({{0, 4, 2, 0, 1}, {0, 6, 4, 0, 1}, {0, 9, 7, 0, 1}});
    // Opens and closes are 0 in these rows, so a study that ignored the chosen source and read the
    // close would give 0 instead of 4 and 6.5.
    const auto sma = builtinStudy("sma", {{"period", intInput(2)}, {"source", sourceInput(PriceSource::HL2)}});
    expectValues(computeBuiltin(*sma, bars).subgraphs[0].values, {kNaN, 4, 6.5});
    const auto ema = builtinStudy("ema", {{"period", intInput(2)}, {"source", sourceInput(PriceSource::HL2)}});
    // Seed 4, then 4 + (8 - 4) x 2/3.
    expectValues(computeBuiltin(*ema, bars).subgraphs[0].values, {kNaN, 4, 4 + 8.0 / 3});
}

TEST(MovingAverageStudiesTest, EmaSeedsWithTheMeanThenWeighsTwoOverPeriodPlusOne)
{
    const auto ema = builtinStudy("ema", {{"period", intInput(3)}});
    // The seed is (2 + 4 + 6) / 3 = 4 at bar 2. The weight is 2 / (3 + 1) = 0.5, so 10 moves it to
    // 4 + 6 x 0.5 = 7 and the close of 0 pulls it to 3.5. The two shorter series check the
    // boundary: exactly the period gives the seed alone, one bar fewer gives nothing.
    expectValues(computeBuiltin(*ema, closeBars({2, 4, 6, 10, 0})).subgraphs[0].values, {kNaN, kNaN, 4, 7, 3.5});
    expectValues(computeBuiltin(*ema, closeBars({2, 4, 6})).subgraphs[0].values, {kNaN, kNaN, 4});
    expectValues(computeBuiltin(*ema, closeBars({2, 4})).subgraphs[0].values, {kNaN, kNaN});
}

TEST(MovingAverageStudiesTest, PeriodsBelowTwoActAsTwoWhileTheLabelKeepsTheStoredValue)
{
    const struct {
        const char* typeId;
        int64_t period;
        const char* label;
        // Leading NaNs for an effective period of 2. The averages need two bars, so one NaN. RSI
        // and MFI compare each bar with the one before and need two such comparisons, so three
        // bars and two NaNs. An unclamped period of 1 would show one NaN fewer in each case.
        size_t warmUp;
    } cases[] = {
        {"sma", 1, "SMA(1)", 1}, {"sma", 0, "SMA(0)", 1}, {"ema", 1, "EMA(1)", 1}, {"ema", -4, "EMA(-4)", 1},
        {"rsi", 1, "RSI(1)", 2}, {"rsi", 0, "RSI(0)", 2}, {"mfi", 1, "MFI(1)", 2}, {"mfi", 0, "MFI(0)", 2},
    };
    const std::vector<studies::Bar> bars =
        ohlcBars({{1, 2, 0, 1, 5}, {1, 3, 1, 2, 5}, {2, 4, 2, 3, 5}, {3, 5, 1, 2, 5}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto study = builtinStudy(c.typeId, {{"period", intInput(c.period)}});
        EXPECT_EQ(study->label(), c.label);
        EXPECT_EQ(leadingNaNs(computeBuiltin(*study, bars).subgraphs[0].values), c.warmUp);
    }
}

TEST(MovingAverageStudiesTest, SmaSpoilsOnlyTheWindowsHoldingAMissingClose)
{
    const auto sma = builtinStudy("sma", {{"period", intInput(2)}});
    // Windows of two: bars 1 and 2 touch the NaN, while bar 3 averages 3 and 5 to 4. A running sum
    // that merely subtracts the leaving value would stay NaN for good once a NaN had entered it.
    expectValues(computeBuiltin(*sma, closeBars({1, kNaN, 3, 5, 7})).subgraphs[0].values, {kNaN, kNaN, kNaN, 4, 6});
    // Infinity passes through as infinity while it is in the window. It needs the same care on
    // leaving, because infinity less infinity is NaN and the last window must still give (3 + 5) /
    // 2 = 4.
    expectValues(computeBuiltin(*sma, closeBars({1, kInf, 3, 5})).subgraphs[0].values, {kNaN, kInf, kInf, 4});
}

TEST(MovingAverageStudiesTest, RsiUsesWilderAveragesOfTheCloseChanges)
{
    // With period 2 an average moves to (old x 1 + new) / 2: gains (0.5 + 2) / 2 = 1.25, losses
    // (0.5 + 0) / 2 = 0.25. Their ratio is 5, which gives 100 - 100 / (1 + 5).
    const auto rsi = builtinStudy("rsi", {{"period", intInput(2)}});
    // Gains 1, 0 and losses 0, 1 average 0.5 each; then a gain of 2 gives 1.25 against 0.25.
    expectValues(computeBuiltin(*rsi, closeBars({1, 2, 1, 3})).subgraphs[0].values,
                 {kNaN, kNaN, 50, 100 - 100 / 6.0});
}

TEST(MovingAverageStudiesTest, RsiOfAMarketThatNeverMovesReadsHundred)
{
    const auto rsi = builtinStudy("rsi");
    // Both averages are 0 here, so the plain ratio would be 0 / 0. The case without losses is
    // settled first and reads 100, not NaN or a neutral 50.
    const std::vector<double> flat = computeBuiltin(*rsi, closeBars(std::vector<double>(20, 7.0))).subgraphs[0].values;
    EXPECT_EQ(leadingNaNs(flat), 14u);
    for (size_t i = 14; i < flat.size(); ++i)
        EXPECT_EQ(flat[i], 100);
    // Fourteen closes hold only thirteen changes, one too few for the first average of the default
    // period.
    EXPECT_EQ(leadingNaNs(computeBuiltin(*rsi, closeBars(std::vector<double>(14, 7.0))).subgraphs[0].values), 14u)
        << "exactly n bars give no value";
}

TEST(MovingAverageStudiesTest, RsiAfterAMissingCloseHasNoValue)
{
    const auto rsi = builtinStudy("rsi", {{"period", intInput(2)}});
    const std::vector<double> values = computeBuiltin(*rsi, closeBars({1, 2, 1, kNaN, 3, 4})).subgraphs[0].values;
    EXPECT_EQ(values[2], 50);
    // Bar 5 has a usable change again, 4 - 3, but each Wilder average is built on the one before
    // it, so the NaN from bar 3 carries on. This differs from the SMA, which recovers once the gap
    // has left its window.
    for (size_t i = 3; i < values.size(); ++i)
        EXPECT_TRUE(std::isnan(values[i])) << i;
}

TEST(MovingAverageStudiesTest, MacdIsFastLessSlowWithAnAveragedSignal)
{
    const auto macd = builtinStudy("macd", {{"fast", intInput(2)}, {"slow", intInput(3)}, {"signal", intInput(2)}});
    const StudyOutput out = computeBuiltin(*macd, closeBars({1, 2, 4, 8, 16}));
    // Exact fractions of the two averages: fast 3/2, 19/6, 115/18, 691/54; slow 7/3, 31/6, 127/12.
    expectValues(out.subgraphs[1].values, {kNaN, kNaN, 5.0 / 6, 11.0 / 9, 239.0 / 108});
    // The signal is an EMA over the MACD values that exist, not over the leading NaNs. Its seed at
    // bar 3 is (5/6 + 11/9) / 2 = 37/36, and the next step weighs 2/3.
    expectValues(out.subgraphs[2].values, {kNaN, kNaN, kNaN, 37.0 / 36, 589.0 / 324});
    // The histogram is MACD less signal, 11/9 - 37/36 = 7/36 at bar 3, and so stays empty as long
    // as the signal does.
    expectValues(out.subgraphs[0].values, {kNaN, kNaN, kNaN, 7.0 / 36, 32.0 / 81});
}

TEST(MovingAverageStudiesTest, MacdWithEqualPeriodsIsZero)
{
    const auto macd = builtinStudy("macd", {{"fast", intInput(5)}, {"slow", intInput(5)}, {"signal", intInput(3)}});
    const StudyOutput out = computeBuiltin(*macd, closeBars({1, 4, 2, 8, 5, 7, 3, 9, 6}));
    // Two averages with the same period take the same steps, so they cancel at each bar from 5 - 1
    // = 4 on. The signal needs three of these zeros, which puts the first histogram value at bar
    // 6.
    expectValues(out.subgraphs[1].values, {kNaN, kNaN, kNaN, kNaN, 0, 0, 0, 0, 0});
    expectValues(out.subgraphs[0].values, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0, 0, 0});
}

TEST(MovingAverageStudiesTest, MacdDefaultsOverThirtyBarsHaveNoSignalYet)
{
    std::vector<double> closes;
    for (int i = 0; i < 30; ++i)
        closes.push_back(100 + i % 7);
    const StudyOutput out = computeBuiltin(*builtinStudy("macd"), closeBars(closes));
    // The MACD line has values from bar 25, but 30 bars leave only five of them, too few to seed
    // the signal. Signal and histogram are therefore NaN over their full length.
    EXPECT_EQ(leadingNaNs(out.subgraphs[1].values), 25u);
    EXPECT_EQ(leadingNaNs(out.subgraphs[2].values), 30u);
    EXPECT_EQ(leadingNaNs(out.subgraphs[0].values), 30u);
    // Adds four closes of 100 behind the thirty, just enough for one signal value, at the last
    // bar.
    closes.resize(34, 100);
    const StudyOutput longer = computeBuiltin(*builtinStudy("macd"), closeBars(closes));
    EXPECT_EQ(leadingNaNs(longer.subgraphs[2].values), 33u) << "the first signal stands at bar 33";
}

TEST(MovingAverageStudiesTest, StochasticPlacesTheCloseInTheWindowRange)
{
    const std::vector<studies::Bar> bars =
        ohlcBars({{9, 10, 8, 9, 1}, {10, 12, 9, 11, 1}, {11, 11, 7, 8, 1}, {8, 13, 10, 13, 1}});
    const StudyOutput out = computeBuiltin(*builtinStudy("stoch", {{"k", intInput(3)}, {"d", intInput(2)}}), bars);
    // Bar 2 sees a high of 12 and a low of 7, so its close of 8 stands at (8 - 7) / 5 = 20%. Bar 3
    // closes on the window's high of 13 and reads 100. Their mean is the 60 expected for %D.
    expectValues(out.subgraphs[0].values, {kNaN, kNaN, 20, 100});
    expectValues(out.subgraphs[1].values, {kNaN, kNaN, kNaN, 60});

    // "k" 1: the window is the bar alone.
    const StudyOutput single = computeBuiltin(*builtinStudy("stoch", {{"k", intInput(1)}, {"d", intInput(1)}}), bars);
    // Unlike the SMA period, "k" isn't raised to 2. Bar 1 alone gives (11 - 9) / (12 - 9), or
    // 200/3, and with "d" 1 the %D line equals %K.
    expectValues(single.subgraphs[0].values, {50, 200.0 / 3, 25, 100});
    expectValues(single.subgraphs[1].values, {50, 200.0 / 3, 25, 100});
}

TEST(MovingAverageStudiesTest, StochasticOverFlatBarsReadsFifty)
{
    const StudyOutput out = computeBuiltin(*builtinStudy("stoch"), closeBars(std::vector<double>(20, 5.0)));
    EXPECT_EQ(leadingNaNs(out.subgraphs[0].values), 13u);
    // High and low are equal across the window, so the close can't be placed by division; the
    // midpoint 50 stands in for 0 / 0.
    EXPECT_EQ(out.subgraphs[0].values.back(), 50);
    EXPECT_EQ(leadingNaNs(out.subgraphs[1].values), 15u) << "%D starts at bar w + dn - 2";
}

TEST(MovingAverageStudiesTest, StochasticLeavesWindowsWithAMissingHighEmpty)
{
    std::vector<studies::Bar> bars = ohlcBars({{1, 2, 0, 1, 1}, {1, 3, 1, 2, 1}, {2, 4, 2, 3, 1}, {3, 5, 1, 2, 1}});
    // A maximum taken by comparisons can silently pass over a NaN, so the gap has to be noticed
    // separately. Both windows holding bar 1 stay empty; the next one gives (2 - 1) / (5 - 1) =
    // 25%.
    bars[1].high = kNaN;
    const StudyOutput out = computeBuiltin(*builtinStudy("stoch", {{"k", intInput(2)}, {"d", intInput(1)}}), bars);
    expectValues(out.subgraphs[0].values, {kNaN, kNaN, kNaN, 25});
}

TEST(MovingAverageStudiesTest, MfiWeighsRisingAndFallingTypicalPrices)
{
    const std::vector<studies::Bar> bars =
        ohlcBars({{2, 3, 1, 2, 10}, {3, 4, 2, 3, 10}, {2.5, 3, 2, 2.5, 20}, {4, 5, 3, 4, 10}});
    // The typical prices are 2, 3, 2.5 and 4, and each is multiplied by its bar's volume. Bar 2
    // gives 30 / (30 + 50) = 37.5%. At bar 3 the old 30 has dropped out, leaving 40 / (40 + 50).
    // These are plain window sums, not Wilder averages.
    const StudyOutput out = computeBuiltin(*builtinStudy("mfi", {{"period", intInput(2)}}), bars);
    // Flows 30 up then 50 down; then 50 down and 40 up.
    expectValues(out.subgraphs[0].values, {kNaN, kNaN, 37.5, 400.0 / 9});
}

TEST(MovingAverageStudiesTest, MfiWithEqualTypicalPricesReadsHundred)
{
    const std::vector<double> values =
        computeBuiltin(*builtinStudy("mfi"), closeBars(std::vector<double>(16, 3.0))).subgraphs[0].values;
    EXPECT_EQ(leadingNaNs(values), 14u);
    // An unchanged typical price counts as neither rising nor falling. With no falling flow the
    // result is 100, as in the RSI.
    EXPECT_EQ(values[14], 100);
    EXPECT_EQ(values[15], 100);
}

TEST(MovingAverageStudiesTest, MfiWindowsHoldingAMissingPriceHaveNoValue)
{
    std::vector<studies::Bar> bars = closeBars({1, 2, 3, 4, 5, 6});
    bars[2].close = kNaN;
    // The missing close spoils two flows, its own at bar 2 and the one at bar 3 that is compared
    // with it. Windows of two flows are thus NaN up to bar 4, and bar 5 is the first to hold good
    // ones only.
    expectValues(computeBuiltin(*builtinStudy("mfi", {{"period", intInput(2)}}), bars).subgraphs[0].values,
                 {kNaN, kNaN, kNaN, kNaN, kNaN, 100});
}

} // namespace
} // namespace veltrane
