// Bollinger Bands, Keltner Channels and ATR: their declared shape, hand-computed values,
// warm-up, period clamps and gaps in the bars.
#include "studies/VolatilityStudies.h"

#include "BuiltinStudyFixtures.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using studies::StudyOutput;
using testing_support::builtinStudy;
using testing_support::closeBars;
using testing_support::computeBuiltin;
using testing_support::expectValues;
using testing_support::intInput;
using testing_support::leadingNaNs;
using testing_support::ohlcBars;
using testing_support::realInput;
using testing_support::subgraphNames;

// True ranges 2, 1, then a gap wholly above the previous close: 16 - 11 = 5.
std::vector<studies::Bar> volatilityRows()
{
    // Each row lists open, high, low, close and volume. Bar 0 has no previous close, so four bars
    // yield three true ranges.
    return ohlcBars({{10, 11, 9, 10, 1}, {10, 12, 10, 11, 1}, {11, 11.5, 10.5, 11, 1}, {15, 16, 15, 15.5, 1}});
}

TEST(VolatilityStudiesTest, EachStudyDeclaresItsInputsAndLines)
{
    const struct {
        const char* typeId;
        const char* label;
        bool ownPane;
        std::vector<std::string> inputKeys;
        std::vector<std::string> lines;
    } cases[] = {
        {"bb", "Bollinger Bands(20)", false, {"period", "stddev", "source"}, {"Basis", "Upper", "Lower"}},
        {"keltner", "Keltner Channels(20)", false, {"period", "atr", "mult"}, {"Mid", "Upper", "Lower"}},
        {"atr", "ATR(14)", true, {"period"}, {"ATR"}},
    };
    // Thirty bars are enough for the default periods of 20 and 14. The prices are constant because
    // this test looks only at names, flags and sizes, not at values.
    const std::vector<studies::Bar> bars = closeBars(std::vector<double>(30, 4.0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeId);
        const auto study = builtinStudy(c.typeId);
        ASSERT_NE(study, nullptr);
        EXPECT_EQ(study->label(), c.label);
        EXPECT_EQ(study->ownPane(), c.ownPane);
        std::vector<std::string> keys;
        for (const studies::InputSpec& spec : study->inputs())
            keys.push_back(spec.key);
        EXPECT_EQ(keys, c.inputKeys);
        StudyOutput out;
        // The output starts with the opposite pane flag, a fixed range and a stray level, so the
        // checks below pass only if compute overwrites each of them. With a fresh output, a study
        // that left old settings in place would go unnoticed.
        out.ownPane = !c.ownPane;
        out.fixedRange = true;
        out.levels.push_back({.price = 1});
        study->compute(testing_support::builtinContext(bars), 0, out);
        EXPECT_EQ(out.ownPane, c.ownPane);
        EXPECT_FALSE(out.fixedRange);
        EXPECT_TRUE(out.levels.empty());
        EXPECT_EQ(subgraphNames(out), c.lines);
        for (const studies::Subgraph& line : out.subgraphs) {
            EXPECT_EQ(line.style, studies::SubgraphStyle::Line);
            EXPECT_EQ(line.values.size(), bars.size());
        }
        // With no bars the lines must still exist, but hold no values.
        for (const studies::Subgraph& line : computeBuiltin(*study, {}).subgraphs)
            EXPECT_TRUE(line.values.empty()) << "no bars";
    }
}

TEST(VolatilityStudiesTest, AtrAveragesTrueRangesTheWilderWay)
{
    // With period 2 the first value is the plain mean of the first two true ranges, (2 + 1) / 2 =
    // 1.5 at bar 2. After that each step keeps one half of the old average: (1.5 x 1 + 5) / 2 =
    // 3.25.
    expectValues(computeBuiltin(*builtinStudy("atr", {{"period", intInput(2)}}), volatilityRows()).subgraphs[0].values,
                 {kNaN, kNaN, 1.5, 3.25});
    // Zero and negative periods act as 1. A period of 1 averages nothing, so the line is the true
    // ranges themselves, 2, 1 and 5, from bar 1 on.
    for (int64_t period : {1, 0, -3}) {
        SCOPED_TRACE(period);
        expectValues(
            computeBuiltin(*builtinStudy("atr", {{"period", intInput(period)}}), volatilityRows()).subgraphs[0].values,
            {kNaN, 2, 1, 5});
    }
}

TEST(VolatilityStudiesTest, AtrWarmsUpOverPeriodPlusOneBars)
{
    const auto atr = builtinStudy("atr");
    std::vector<studies::Bar> bars = closeBars(std::vector<double>(14, 100));
    for (size_t i = 0; i < bars.size(); ++i) {
        // The close stays at 100, inside each bar's range, so the previous close never widens it
        // and the true range of bar i is just 2 x i.
        bars[i].high = 100 + double(i);
        bars[i].low = 100 - double(i);
    }
    // Fourteen bars hold only thirteen true ranges, one short of the default period, so the whole
    // line is blank.
    EXPECT_EQ(leadingNaNs(computeBuiltin(*atr, bars).subgraphs[0].values), 14u);
    bars.push_back(bars.back());
    bars.back().high = 101;
    bars.back().low = 99;
    // True ranges of bars 1 .. 14: 2 x i for i < 14, then 2.
    double sum = 0;
    // Bars 1 to 13 add up to 2 x 91 = 182 and the last bar brings it to 184, so the first ATR
    // value is 184 / 14, about 13.14.
    for (int i = 1; i < 14; ++i)
        sum += 2.0 * i;
    sum += 2;
    const std::vector<double> values = computeBuiltin(*atr, bars).subgraphs[0].values;
    EXPECT_EQ(leadingNaNs(values), 14u);
    EXPECT_DOUBLE_EQ(values.back(), sum / 14);
}

TEST(VolatilityStudiesTest, WilderAtrWritesNothingWhenThePeriodDoesNotFit)
{
    const std::vector<studies::Bar> bars = volatilityRows();
    // The free function, unlike the study, does not raise a period of 0 to 1. Period 4 is the edge
    // case: four bars give three true ranges, and period + 1 = 5 bars would be needed.
    for (int64_t period : {0, 4, 9}) {
        const std::vector<double> atr = studies::wilderAtr(bars.data(), bars.size(), period);
        EXPECT_EQ(leadingNaNs(atr), bars.size()) << period;
    }
}

TEST(VolatilityStudiesTest, BollingerBandsAreThePopulationDeviationAroundTheMean)
{
    const StudyOutput out = computeBuiltin(
        *builtinStudy("bb", {{"period", intInput(2)}, {"stddev", realInput(2)}}), closeBars({1, 3, 5, 5}));
    // The window {1, 3} has mean 2 and a population deviation of 1, so two deviations put the
    // bands at 4 and 0. Dividing by n - 1 would give a deviation of about 1.41 and fail here. The
    // last window {5, 5} has no spread, so all three lines meet at 5.
    expectValues(out.subgraphs[0].values, {kNaN, 2, 4, 5});
    expectValues(out.subgraphs[1].values, {kNaN, 4, 6, 5});
    expectValues(out.subgraphs[2].values, {kNaN, 0, 2, 5});
}

TEST(VolatilityStudiesTest, BollingerOverConstantPricesDrawsThreeEqualLines)
{
    const StudyOutput out =
        computeBuiltin(*builtinStudy("bb", {{"period", intInput(1)}}), closeBars({7, 7, 7})); // 1 acts as 2
    // The blank first value is what shows that the period was raised to 2; with a period of 1 the
    // line would start at bar 0.
    for (const studies::Subgraph& line : out.subgraphs)
        expectValues(line.values, {kNaN, 7, 7});
}

TEST(VolatilityStudiesTest, BollingerSpoilsOnlyTheWindowsHoldingAGap)
{
    const StudyOutput out =
        computeBuiltin(*builtinStudy("bb", {{"period", intInput(2)}}), closeBars({1, kNaN, 3, 5, 7}));
    // The gap at bar 1 sits in the windows ending at bars 1 and 2. The window {3, 5} no longer
    // holds it and gives 4, so the NaN must not linger in any running sum.
    expectValues(out.subgraphs[0].values, {kNaN, kNaN, kNaN, 4, 6});
    // The input for the deviations is left unset, and 4 + 2 x 1 = 6 shows that its default is 2.
    expectValues(out.subgraphs[1].values, {kNaN, kNaN, kNaN, 6, 8});
}

TEST(VolatilityStudiesTest, KeltnerBandsAreTheCloseEmaPlusAndMinusTheAtr)
{
    const StudyOutput out = computeBuiltin(
        *builtinStudy("keltner", {{"period", intInput(2)}, {"atr", intInput(2)}, {"mult", realInput(1)}}),
        volatilityRows());
    // The EMA starts at bar 1 with the mean of the first two closes, 10.5, then moves 2 / 3 of the
    // way to each new close: 10.5 + 0.5 x 2 / 3 = 65 / 6, and from there towards 15.5 gives 251 /
    // 18.
    expectValues(out.subgraphs[0].values, {kNaN, 10.5, 65.0 / 6, 251.0 / 18});
    // The ATR needs one bar more than an EMA of the same period, so the bands begin at bar 2 while
    // the middle line already has a value at bar 1. The offsets 1.5 and 3.25 are the ATR values
    // for period 2.
    expectValues(out.subgraphs[1].values, {kNaN, kNaN, 65.0 / 6 + 1.5, 251.0 / 18 + 3.25});
    expectValues(out.subgraphs[2].values, {kNaN, kNaN, 65.0 / 6 - 1.5, 251.0 / 18 - 3.25});
}

TEST(VolatilityStudiesTest, KeltnerBandsStartWhereBothTheEmaAndTheAtrHaveValues)
{
    std::vector<double> closes;
    for (int i = 0; i < 40; ++i)
        closes.push_back(100 + (i % 3));
    const std::vector<studies::Bar> bars = closeBars(closes);
    const StudyOutput defaults = computeBuiltin(*builtinStudy("keltner"), bars);
    // An EMA over 20 closes has its first value at bar 19. The bands start on the same bar, so the
    // default ATR must be ready by then.
    EXPECT_EQ(leadingNaNs(defaults.subgraphs[0].values), 19u);
    EXPECT_EQ(leadingNaNs(defaults.subgraphs[1].values), 19u);
    const StudyOutput longAtr = computeBuiltin(*builtinStudy("keltner", {{"atr", intInput(30)}}), bars);
    EXPECT_EQ(leadingNaNs(longAtr.subgraphs[0].values), 19u);
    // An ATR over 30 bars starts at bar 30, so now it holds the bands back while the middle line
    // still starts at bar 19.
    EXPECT_EQ(leadingNaNs(longAtr.subgraphs[1].values), 30u);
    EXPECT_EQ(leadingNaNs(longAtr.subgraphs[2].values), 30u);
}

} // namespace
} // namespace veltrane
