// CCI, Williams %R, Donchian, ADX / DMI, Supertrend and the parabolic SAR: declared shape,
// hand-computed values on five or six bars, warm-up, clamps and degenerate windows.
#include "studies/OscillatorTrendStudies.h"

#include "BuiltinStudyFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

using studies::StudyOutput;
using testing_support::builtinStudy;
using testing_support::closeBars;
using testing_support::computeBuiltin;
using testing_support::expectValues;
using testing_support::intInput;
using testing_support::leadingNaNs;
using testing_support::levelPrices;
using testing_support::ohlcBars;
using testing_support::realInput;
using testing_support::subgraphNames;

// Rows with true ranges 3, 4, 5, 2, 7 and directional moves +2, -2, +2, +1, -6.
std::vector<studies::Bar> trendRows(size_t count = 6)
{
    // Shared by several tests whose expected numbers are worked out from these rows, so changing
    // one row changes results in all of them. Bar 3 has a true range of 5 and not 3, because its
    // high of 13 is measured from the previous close of 8.
    std::vector<studies::Bar> bars = ohlcBars({{9, 10, 8, 9, 1},
                                               {9, 12, 9, 11, 1},
                                               {11, 11, 7, 8, 1},
                                               {8, 13, 10, 13, 1},
                                               {13, 14, 12, 13, 1},
                                               {13, 10, 6, 7, 1}});
    // Keeps the first count rows, so shorter series are prefixes of the same market. A count above
    // six would append default-made bars.
    bars.resize(count);
    return bars;
}

TEST(OscillatorTrendStudiesTest, EachStudyDeclaresItsInputsLinesLevelsAndRange)
{
    const struct {
        const char* typeId;
        const char* label;
        bool ownPane;
        std::vector<std::string> inputKeys;
        std::vector<std::string> lines;
        std::vector<double> levels;
        bool fixedRange;
        // Used for fixed ranges only; the zeros in the other rows are fillers that aren't
        // compared.
        double rangeMin, rangeMax;
    } cases[] = {
        {"cci", "CCI(20)", true, {"period"}, {"CCI"}, {100, -100}, false, 0, 0},
        {"willr", "Williams %R(14)", true, {"period"}, {"%R"}, {-20, -80}, true, -100, 0},
        {"donchian", "Donchian(20)", false, {"period"}, {"Upper", "Mid"}, {}, false, 0, 0},
        {"adx", "ADX / DMI(14)", true, {"period"}, {"ADX", "+DI", "-DI"}, {25}, true, 0, 100},
        {"supertrend", "Supertrend(10)", false, {"period", "mult"}, {"Up", "Down"}, {}, false, 0, 0},
        {"psar", "Parabolic SAR", false, {"step", "max"}, {"SAR"}, {}, false, 0, 0},
    };
    const std::vector<studies::Bar> bars = closeBars(std::vector<double>(40, 3.0));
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
        // The output starts with the opposite flags and a stray level at 99. A study that only set
        // what it needs, or appended its levels, would leave these behind and fail.
        out.ownPane = !c.ownPane;
        out.fixedRange = !c.fixedRange;
        out.levels.push_back({.price = 99});
        study->compute(testing_support::builtinContext(bars), 0, out);
        EXPECT_EQ(out.ownPane, c.ownPane);
        EXPECT_EQ(subgraphNames(out), c.lines);
        EXPECT_EQ(levelPrices(out), c.levels);
        EXPECT_EQ(out.fixedRange, c.fixedRange);
        if (c.fixedRange) {
            EXPECT_EQ(out.rangeMin, c.rangeMin);
            EXPECT_EQ(out.rangeMax, c.rangeMax);
        }
        for (const studies::StudyLevel& level : out.levels) {
            // The guide levels are dashed and carry a label in each study that has them; rows
            // without levels skip this loop.
            EXPECT_EQ(level.dashed, 1u);
            EXPECT_FALSE(level.label.empty());
        }
        for (const studies::Subgraph& line : out.subgraphs) {
            EXPECT_EQ(line.values.size(), bars.size());
            // A second value list belongs to band lines alone, where it holds the other edge and
            // has to be as long as the first. Other styles leave it empty.
            EXPECT_EQ(line.values2.size(), line.style == studies::SubgraphStyle::Band ? bars.size() : 0u);
        }
        for (const studies::Subgraph& line : computeBuiltin(*study, {}).subgraphs)
            EXPECT_TRUE(line.values.empty()) << "no bars";
    }
}

TEST(OscillatorTrendStudiesTest, PeriodsBelowTwoActAsTwo)
{
    const struct {
        const char* typeId;
        int64_t period;
        const char* label;
        // With a period of 2 the window studies have their first value at bar 1. ADX and
        // Supertrend build on true ranges, which need a previous bar, so they start one bar later.
        size_t warmUp;
    } cases[] = {{"cci", 1, "CCI(1)", 1},
                 {"cci", 0, "CCI(0)", 1},
                 {"willr", 1, "Williams %R(1)", 1},
                 {"donchian", 0, "Donchian(0)", 1},
                 {"adx", 1, "ADX / DMI(1)", 2},
                 {"supertrend", 1, "Supertrend(1)", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto study = builtinStudy(c.typeId, {{"period", intInput(c.period)}});
        EXPECT_EQ(study->label(), c.label);
        const StudyOutput out = computeBuiltin(*study, trendRows());
        // For adx this looks at +DI, because the ADX line starts later still, at bar 3 for a
        // period of 2. The std::string makes the comparison one of text, where two char pointers
        // would compare addresses.
        EXPECT_EQ(leadingNaNs(out.subgraphs[c.typeId == std::string("adx") ? 1 : 0].values), c.warmUp);
    }
}

TEST(OscillatorTrendStudiesTest, CciMeasuresTheTypicalPriceAgainstItsMeanDeviation)
{
    const auto cci = builtinStudy("cci", {{"period", intInput(2)}});
    // At bar 1 the mean is 2 and the mean deviation 1, so (3 - 2) / (0.015 x 1) = 200/3. At bar 2
    // both the distance and the deviation are halved, which gives the same size with the sign
    // turned.
    expectValues(computeBuiltin(*cci, closeBars({1, 3, 2})).subgraphs[0].values, {kNaN, 200.0 / 3, -200.0 / 3});
    // Equal prices have no deviation to divide by, and the result is then 0.
    expectValues(computeBuiltin(*cci, closeBars({4, 4, 4})).subgraphs[0].values, {kNaN, 0, 0});
    // Only the windows with the NaN, at bars 1 and 2, are lost. The one at bar 3 is computed
    // afresh from 4 and 5.
    expectValues(computeBuiltin(*cci, closeBars({4, kNaN, 4, 5})).subgraphs[0].values, {kNaN, kNaN, kNaN, 200.0 / 3});
}

TEST(OscillatorTrendStudiesTest, WilliamsRPlacesTheCloseBelowTheWindowHigh)
{
    const auto willr = builtinStudy("willr", {{"period", intInput(2)}});
    // Bar 1 has a window high of 12 and a low of 8, so a close of 11 gives -100 x (12 - 11) / 4 =
    // -25. Bar 2 gives -100 x (12 - 8) / 5 = -80.
    expectValues(computeBuiltin(*willr, trendRows(3)).subgraphs[0].values, {kNaN, -25, -80});
    // A window without any range reads -50, the middle of the scale, in place of 0 / 0.
    expectValues(computeBuiltin(*willr, closeBars({5, 5, 5})).subgraphs[0].values, {kNaN, -50, -50});
}

TEST(OscillatorTrendStudiesTest, DonchianBandSpansTheWindowsExtremes)
{
    const StudyOutput out = computeBuiltin(*builtinStudy("donchian", {{"period", intInput(2)}}), trendRows(3));
    EXPECT_EQ(out.subgraphs[0].style, studies::SubgraphStyle::Band);
    // The upper edge is in values and the lower one in values2. At bar 2 the high of 12 still
    // comes from bar 1 while the low of 7 is new, so the middle moves to (12 + 7) / 2 = 9.5.
    expectValues(out.subgraphs[0].values, {kNaN, 12, 12});
    expectValues(out.subgraphs[0].values2, {kNaN, 8, 7});
    expectValues(out.subgraphs[1].values, {kNaN, 10, 9.5});
}

TEST(OscillatorTrendStudiesTest, AdxSmoothsTheDirectionalSumsAndAveragesDx)
{
    const StudyOutput out = computeBuiltin(*builtinStudy("adx", {{"period", intInput(2)}}), trendRows(5));
    // Sums of TR, +DM, -DM: 7, 2, 2; then 8.5, 3, 1; then 6.25, 2.5, 0.5. DX: 0, 50, 200/3.
    expectValues(out.subgraphs[1].values, {kNaN, kNaN, 200.0 / 7, 300 / 8.5, 40});
    expectValues(out.subgraphs[2].values, {kNaN, kNaN, 200.0 / 7, 100 / 8.5, 8});
    // The first ADX is the mean of the first two DX values, (0 + 50) / 2 = 25. After that it is
    // smoothed like an average, (25 x 1 + 200/3) / 2, not like the sums above.
    expectValues(out.subgraphs[0].values, {kNaN, kNaN, kNaN, 25, (25 + 200.0 / 3) / 2});
}

TEST(OscillatorTrendStudiesTest, AdxNeedsMoreThanTwiceThePeriodForItsFirstValue)
{
    const auto adx = builtinStudy("adx", {{"period", intInput(2)}});
    // The two DI lines have a value at bar 2 in longer series, but not when bar 2 is the last bar:
    // a series needs more than p + 1 bars before anything is drawn.
    const StudyOutput tooFew = computeBuiltin(*adx, trendRows(3));
    for (const studies::Subgraph& line : tooFew.subgraphs)
        EXPECT_EQ(leadingNaNs(line.values), 3u) << line.name << ": p + 1 bars draw nothing";
    const StudyOutput twice = computeBuiltin(*adx, trendRows(4));
    // The same holds for the ADX line: bar 3 is present here and still empty, and gets its value
    // only when a fifth bar exists. The warm-up therefore depends on the length of the series as
    // well as on the bar's index.
    EXPECT_EQ(leadingNaNs(twice.subgraphs[0].values), 4u) << "2p bars: no ADX";
    EXPECT_EQ(leadingNaNs(twice.subgraphs[1].values), 2u);
    const StudyOutput more = computeBuiltin(*adx, trendRows(5));
    EXPECT_EQ(leadingNaNs(more.subgraphs[0].values), 3u) << "the first ADX stands at bar 2p - 1";
}

TEST(OscillatorTrendStudiesTest, AdxOverFlatBarsReadsZero)
{
    const StudyOutput out = computeBuiltin(*builtinStudy("adx"), closeBars(std::vector<double>(40, 8.0)));
    // True range and both movements are 0, so DI and DX would each divide by 0. They read 0
    // instead, and the ADX averages those zeros.
    for (const studies::Subgraph& line : out.subgraphs)
        EXPECT_EQ(line.values.back(), 0) << line.name;
}

TEST(OscillatorTrendStudiesTest, SupertrendTrailsTheLowerBandUntilTheCloseFallsThrough)
{
    const StudyOutput out =
        computeBuiltin(*builtinStudy("supertrend", {{"period", intInput(2)}, {"mult", realInput(1)}}), trendRows());
    // ATR runs 3.5, 4.25, 3.125, and the line is the bar's middle less ATR: 9 - 3.5 = 5.5 at bar
    // 2, 13 - 3.125 = 9.875 at bar 4. The close of 7 at bar 5 falls below 9.875, so the line ends
    // there.
    expectValues(out.subgraphs[0].values, {kNaN, kNaN, 5.5, 7.25, 9.875, kNaN});
    // On the bar of the turn the other line takes over at once: middle 8 plus ATR (3.125 + 7) / 2
    // = 5.0625. Once the warm-up is over, each of these bars has a value in just one of the two
    // lines.
    expectValues(out.subgraphs[1].values, {kNaN, kNaN, kNaN, kNaN, kNaN, 13.0625});
}

TEST(OscillatorTrendStudiesTest, SupertrendWithTooFewBarsOrNoMultiplier)
{
    const auto st = builtinStudy("supertrend", {{"period", intInput(2)}, {"mult", realInput(0)}});
    for (const studies::Subgraph& line : computeBuiltin(*st, trendRows(2)).subgraphs)
        EXPECT_EQ(leadingNaNs(line.values), 2u) << "p bars draw nothing";
    // A multiplier of 0 acts as 0.1: the band at bar 2 is the middle less 0.1 x ATR 3.5.
    EXPECT_DOUBLE_EQ(computeBuiltin(*st, trendRows(3)).subgraphs[0].values[2], 9 - 0.35);
}

TEST(OscillatorTrendStudiesTest, ParabolicSarStartsAtBarOneAndReversesAtTheNewExtreme)
{
    const auto psar = builtinStudy("psar");
    expectValues(computeBuiltin(*psar, trendRows(1)).subgraphs[0].values, {kNaN});
    // Closes rise from 9 to 11, so the SAR starts under the market, at bar 0's low of 8.
    expectValues(computeBuiltin(*psar, trendRows(2)).subgraphs[0].values, {kNaN, 8});
    // A falling start, then a bar that makes a new low and crosses the SAR at once.
    const std::vector<studies::Bar> reversal = ohlcBars({{9, 10, 8, 9, 1}, {9, 9, 7, 8, 1}, {8, 12, 6, 11, 1}});
    const StudyOutput out = computeBuiltin(*psar, reversal);
    EXPECT_EQ(out.subgraphs[0].style, studies::SubgraphStyle::Dots);
    // The falling start puts the SAR on bar 0's high, 10. Bar 2 first lowers the extreme from 7 to
    // 6 and then breaks the SAR with its high of 12. The reversed SAR takes over the extreme, so
    // updating it after the turn would give 7.
    expectValues(out.subgraphs[0].values, {kNaN, 10, 6});
}

TEST(OscillatorTrendStudiesTest, ParabolicSarClampsItsAccelerationInputs)
{
    std::vector<double> closes;
    for (int i = 0; i < 30; ++i)
        closes.push_back(100 + 2.0 * i);
    std::vector<studies::Bar> bars = closeBars(closes);
    // Close, high and low all climb by 2 a bar. Each bar makes a new high and the trend doesn't
    // turn, which is what lets the acceleration grow where the ceiling allows it.
    for (studies::Bar& bar : bars) {
        bar.high = bar.close + 1;
        bar.low = bar.close - 1;
    }
    // The lambda returns the values by copy, so they outlive the temporary study and output they
    // come from.
    const auto sarOf = [&bars](double step, double max) {
        return computeBuiltin(*builtinStudy("psar", {{"step", realInput(step)}, {"max", realInput(max)}}), bars)
            .subgraphs[0]
            .values;
    };
    const std::vector<double> least = sarOf(0.001, 0.001);
    expectValues(sarOf(0, 0), least);
    // A negative step and a ceiling below the smallest step both end at 0.001, so the result
    // equals the baseline bar for bar.
    expectValues(sarOf(-1, 0.0005), least);
    EXPECT_NE(sarOf(0.001, 0.2).back(), least.back()) << "the ceiling above the step lets AF grow";
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

// A stored value far outside the editor's range (an old template, a hand-edited file)
// must still compute: one value per bar, no value out of thin air.
TEST(BuiltinStudyInputsTest, EveryIntInputToleratesExtremeStoredValues)
{
    // A list kept by hand: a new study is covered only once its type id is added here.
    const char* const types[] = {"sma",   "ema",      "rsi",  "macd",  "stoch",     "mfi",        "bb",
                                 "keltner", "atr",    "volume", "obv", "delta",     "cvd",        "climaxrsi",
                                 "vwap",  "cci",      "willr", "donchian", "adx",   "supertrend", "psar",
                                 "htfma", "studyma"};
    std::vector<double> closes;
    for (int i = 0; i < 30; ++i)
        closes.push_back(100 + (i * 7) % 5);
    const std::vector<studies::Bar> bars = closeBars(closes);
    // Both ends of int64_t matter. Adding 1 to the largest, or negating or lowering the smallest,
    // overflows, which is undefined for signed integers, so a study has to clamp a stored value
    // before it calculates with it.
    for (const int64_t extreme : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}) {
        for (const char* type : types) {
            SCOPED_TRACE(::testing::Message() << type << " " << extreme);
            const auto study = builtinStudy(type);
            ASSERT_NE(study, nullptr);
            for (const studies::InputSpec& spec : study->inputs()) {
                // Every Int input of a study gets the extreme at once, so macd runs with all its
                // periods out of range together. Inputs of other kinds keep their defaults.
                if (spec.defaultValue.kind == studies::InputKind::Int)
                    study->values[spec.key] = intInput(extreme);
            }
            studies::StudyOutput out;
            const studies::DerivedInputs derived;
            studies::StudyContext context = testing_support::builtinContext(bars);
            // The context keeps only the address, so the empty derived inputs have to stay alive
            // until compute returns.
            context.derived = &derived;
            study->compute(context, 0, out);
            for (const studies::Subgraph& line : out.subgraphs)
                EXPECT_EQ(line.values.size(), bars.size()) << line.name;
        }
    }
}

} // namespace
} // namespace veltrane
