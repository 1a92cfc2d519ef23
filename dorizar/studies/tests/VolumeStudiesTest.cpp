// The volume and order-flow studies: day cuts at the boundary hour, the delta of bars
// with and without a buy/sell split, the cumulative delta and its RSI, and the VWAP.
#include "studies/VolumeStudies.h"

#include "BuiltinStudyFixtures.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using studies::Bar;
using studies::StudyOutput;
using testing_support::boolInput;
using testing_support::builtinStudy;
using testing_support::closeBars;
using testing_support::computeBuiltin;
using testing_support::expectValues;
using testing_support::intInput;
using testing_support::kBuiltinBarStart;
using testing_support::leadingNaNs;
using testing_support::levelPrices;
using testing_support::subgraphNames;

// One hour in seconds, the unit of the bar times built here.
constexpr int64_t kVolumeHour = 3600;

// High and low lie one point either side of the close, so the typical price, (high + low + close)
// / 3, equals the price passed in. Volume is set apart from the buy and sell parts and need not be
// their sum, which lets a test build bars with no split or with odd totals.
Bar flowBar(int64_t time, double volume, double buy, double sell, double price = 10)
{
    return {.time = time, .open = price, .high = price + 1, .low = price - 1, .close = price, .altClose = price,
            .volume = volume, .buyVolume = buy, .sellVolume = sell};
}

TEST(VolumeStudiesTest, EachStudyDeclaresItsInputsLinesAndLevels)
{
    const struct {
        const char* typeId;
        const char* label;
        bool ownPane;
        std::vector<std::string> inputKeys;
        std::vector<std::string> lines;
        std::vector<double> levels;
        bool fixedRange;
    } cases[] = {
        {"volume", "Volume", true, {}, {"Vol+", "Vol-"}, {}, false},
        {"obv", "OBV", true, {}, {"OBV"}, {}, false},
        {"delta", "Delta", true, {}, {"Delta"}, {0}, false},
        {"cvd", "CVD (session)", true, {"reset", "boundary"}, {"CVD"}, {0}, false},
        {"climaxrsi", "Climax RSI(30)", true, {"period", "reset", "boundary"}, {"Climax RSI"}, {80, 75, 70, 30, 25, 20},
         true},
        {"vwap", "VWAP", false, {"boundary"}, {"VWAP"}, {}, false},
    };
    // Forty bars exceed the longest default period here, 30. Only sizes and declarations are
    // checked, so flat prices will do.
    const std::vector<Bar> bars = closeBars(std::vector<double>(40, 10.0));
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
        // The output starts with the wrong pane flag and a level of 99, so a study that added to
        // the old levels, or left the flag alone, would fail the checks below.
        StudyOutput out;
        out.ownPane = !c.ownPane;
        out.levels.push_back({.price = 99});
        study->compute(testing_support::builtinContext(bars), 0, out);
        EXPECT_EQ(out.ownPane, c.ownPane);
        EXPECT_EQ(subgraphNames(out), c.lines);
        EXPECT_EQ(levelPrices(out), c.levels);
        EXPECT_EQ(out.fixedRange, c.fixedRange);
        for (const studies::Subgraph& line : out.subgraphs)
            EXPECT_EQ(line.values.size(), bars.size());
        // A study without bars still declares its lines, each of them empty.
        for (const studies::Subgraph& line : computeBuiltin(*study, {}).subgraphs)
            EXPECT_TRUE(line.values.empty()) << "no bars";
    }
}

TEST(VolumeStudiesTest, SessionDayIndexReadsSecondsAndMillisecondsAlike)
{
    const int64_t day = 19'675; // 2023-11-14
    // Times are built from a UTC midnight, so the expected day number can be read straight from
    // each row.
    const int64_t midnight = day * 86400;
    // A day runs from its boundary hour and carries the number of the date on which it starts.
    // With a boundary of 17, 16:59 still belongs to the day before and 17:00 opens the new one.
    // Times above 10^12 count as milliseconds: 10^12 + 1 becomes 10^9 seconds, day 11,574, whereas
    // 10^12 itself is divided by 86,400 as it stands.
    const struct {
        const char* name;
        int64_t time;
        int32_t boundary;
        int64_t expected;
    } cases[] = {
        {"seconds", midnight + 10 * kVolumeHour, 0, day},
        {"milliseconds", (midnight + 10 * kVolumeHour) * 1000, 0, day},
        {"before a 17:00 boundary", midnight + 17 * kVolumeHour - 60, 17, day - 1},
        {"at a 17:00 boundary", midnight + 17 * kVolumeHour, 17, day},
        {"exactly 10^12 is seconds", 1'000'000'000'000, 0, 1'000'000'000'000 / 86400},
        {"just above 10^12 is milliseconds", 1'000'000'000'001, 0, 1'000'000'000 / 86400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(studies::sessionDayIndex(c.time, c.boundary), c.expected) << c.name;
}

TEST(VolumeStudiesTest, VolumeGoesUpOrDownByTheBarsDirection)
{
    std::vector<Bar> bars =
        testing_support::ohlcBars({{1, 2, 0, 2, 10}, {2, 3, 1, 1, 20}, {1, 1, 1, 1, 30}, {1, 2, 0, 2, 40}});
    // A missing open cannot be compared with the close, as every ordered comparison with NaN is
    // false. The bar's volume of 40 lands in the down line.
    bars[3].open = kNaN;
    const StudyOutput out = computeBuiltin(*builtinStudy("volume"), bars);
    // Each bar fills one line and leaves NaN in the other, so the two histograms never overlap.
    // Bar 2 opens and closes at 1 and counts as up.
    expectValues(out.subgraphs[0].values, {10, kNaN, 30, kNaN});
    expectValues(out.subgraphs[1].values, {kNaN, 20, kNaN, 40});
    EXPECT_EQ(out.subgraphs[0].style, studies::SubgraphStyle::Histogram);
}

TEST(VolumeStudiesTest, ObvAddsVolumeOnUpClosesAndSubtractsItOnDownCloses)
{
    std::vector<Bar> bars = closeBars({1, 2, 2, 1});
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i].volume = 10.0 * double(i + 1);
    // The total starts at 0, so the first bar's volume of 10 is never added. The rise to 2 adds
    // 20, the equal close adds nothing, and the fall to 1 takes off 40: 0, 20, 20, -20.
    expectValues(computeBuiltin(*builtinStudy("obv"), bars).subgraphs[0].values, {0, 20, 20, -20});
    expectValues(computeBuiltin(*builtinStudy("obv"), closeBars({3, 3, 3})).subgraphs[0].values, {0, 0, 0});
}

TEST(VolumeStudiesTest, DeltaSkipsBarsWhoseVolumeHasNoSplit)
{
    // Only the second bar lacks a split, having volume but neither buys nor sells. The third has
    // no volume at all and counts as a true zero, the fourth uses its split of 3 and 1 although
    // its volume is negative, and the last has sells alone and gives -2.
    const std::vector<Bar> bars = {flowBar(kBuiltinBarStart, 10, 6, 4), flowBar(kBuiltinBarStart + 60, 10, 0, 0),
                                   flowBar(kBuiltinBarStart + 120, 0, 0, 0), flowBar(kBuiltinBarStart + 180, -1, 3, 1),
                                   flowBar(kBuiltinBarStart + 240, 5, 0, 2)};
    expectValues(computeBuiltin(*builtinStudy("delta"), bars).subgraphs[0].values, {2, kNaN, 0, 2, -2});
    // The cumulative line steps over the skipped bar without losing its sum.
    expectValues(computeBuiltin(*builtinStudy("cvd"), bars).subgraphs[0].values, {2, kNaN, 2, 4, 2});
}

TEST(VolumeStudiesTest, CvdRestartsAtTheBoundaryHourOnlyWhenResetIsOn)
{
    const int64_t day = kBuiltinBarStart; // 00:00 UTC
    // The bars close in on 17:00 from both sides, at 16:58, 16:59, 17:00 and 17:01, with deltas 4,
    // 4, -6 and 2. A cut at 17 therefore shows as -6 on the third bar, and a line without a cut
    // reads 8 - 6 = 2 there.
    const std::vector<Bar> bars = {flowBar(day + 16 * kVolumeHour + 58 * 60, 10, 7, 3),
                                   flowBar(day + 16 * kVolumeHour + 59 * 60, 10, 7, 3),
                                   flowBar(day + 17 * kVolumeHour, 10, 2, 8),
                                   flowBar(day + 17 * kVolumeHour + 60, 10, 6, 4)};
    // A negative boundary means auto and takes the session hour. Both the stored boundary and the
    // session hour are held to 23 at most, and hour 23 puts all four bars in one day, so those
    // rows look the same as reset off. In the last row the stored 40 wins over the session hour
    // 17, or the sum would have restarted.
    const struct {
        const char* name;
        bool reset;
        int64_t boundary;
        int32_t sessionHour;
        std::vector<double> expected;
    } cases[] = {
        {"boundary 17", true, 17, 0, {4, 8, -6, -4}},
        {"reset off", false, 17, 0, {4, 8, 2, 4}},
        {"auto takes the session hour", true, -1, 17, {4, 8, -6, -4}},
        {"auto with a session hour of 30 reads 23", true, -1, 30, {4, 8, 2, 4}},
        {"a boundary below -1 is auto", true, -9, 17, {4, 8, -6, -4}},
        {"a boundary above 23 is 23", true, 40, 17, {4, 8, 2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cvd = builtinStudy("cvd", {{"reset", boolInput(c.reset)}, {"boundary", intInput(c.boundary)}});
        expectValues(computeBuiltin(*cvd, bars, c.sessionHour).subgraphs[0].values, c.expected);
    }
    // Without the reset the label drops its session suffix.
    EXPECT_EQ(builtinStudy("cvd", {{"reset", boolInput(false)}})->label(), "CVD");
}

TEST(VolumeStudiesTest, CvdWithoutAnySplitIsAllNaN)
{
    std::vector<Bar> bars;
    for (int i = 0; i < 5; ++i)
        bars.push_back(flowBar(kBuiltinBarStart + 60 * i, 10, 0, 0));
    // No bar supplies a delta, so the line never starts. It stays blank instead of drawing a flat
    // zero that would look like balanced flow.
    EXPECT_EQ(leadingNaNs(computeBuiltin(*builtinStudy("cvd"), bars).subgraphs[0].values), 5u);
}

TEST(VolumeStudiesTest, RsiOfSeriesStepsOverMissingPoints)
{
    // Changes are taken between neighbouring present points, so the step across the gap is 1 - 2 =
    // -1. With the earlier +1, both averages are 0.5 and the RSI is 50. The next change of +2
    // makes the average gain (0.5 + 2) / 2 = 1.25 and the average loss 0.25, a ratio of 5, hence
    // 100 - 100 / 6.
    expectValues(studies::rsiOfSeries({kNaN, 1, 2, kNaN, 1, 3}, 2), {kNaN, kNaN, kNaN, kNaN, 50, 100 - 100 / 6.0});
    // A flat series has neither gains nor losses. The ratio would be 0 / 0, and the result is set
    // to 50.
    expectValues(studies::rsiOfSeries({4, 4, 4, 4}, 2), {kNaN, kNaN, 50, 50});
    // A period of 1 yields no values, even though the series has two changes.
    expectValues(studies::rsiOfSeries({1, 2, 3}, 1), {kNaN, kNaN, kNaN});
    EXPECT_TRUE(studies::rsiOfSeries({}, 14).empty());
}

TEST(VolumeStudiesTest, ClimaxRsiStartsAtThePeriodthChangeOfTheDeltaLine)
{
    std::vector<Bar> bars;
    bars.push_back(flowBar(kBuiltinBarStart, 10, 0, 0)); // no split: the line starts at bar 1
    // Every third bar has a delta of 2 - 5 = -3 and the others 7 - 5 = 2, so the line moves both
    // ways. All bars fall within the first hour after midnight.
    for (int i = 1; i <= 40; ++i)
        bars.push_back(flowBar(kBuiltinBarStart + 60 * i, 10, i % 3 == 0 ? 2 : 7, 5));
    const std::vector<double> values = computeBuiltin(*builtinStudy("climaxrsi"), bars).subgraphs[0].values;
    EXPECT_EQ(leadingNaNs(values), 31u) << "first point at bar 1, 30th change at bar 31";

    std::vector<Bar> flat;
    for (int i = 0; i < 40; ++i)
        flat.push_back(flowBar(kBuiltinBarStart + 60 * i, 10, 5, 5));
    // Equal buys and sells are a valid split with a delta of 0, unlike bar 0 above, so this line
    // has values from its first bar.
    const std::vector<double> flatRsi = computeBuiltin(*builtinStudy("climaxrsi"), flat).subgraphs[0].values;
    EXPECT_EQ(flatRsi.back(), 50) << "a delta line that never moves reads 50";
    EXPECT_EQ(builtinStudy("climaxrsi", {{"period", intInput(1)}})->label(), "Climax RSI(1)");
}

TEST(VolumeStudiesTest, VwapWeighsTypicalPricesByVolumeAndRestartsEachDay)
{
    const int64_t day = kBuiltinBarStart;
    const std::vector<Bar> bars = {flowBar(day + 16 * kVolumeHour, 1, 0, 0, 10),
                                   flowBar(day + 16 * kVolumeHour + 60, 3, 0, 0, 14),
                                   flowBar(day + 17 * kVolumeHour, 2, 0, 0, 20),
                                   flowBar(day + 17 * kVolumeHour + 60, 0, 0, 0, 26)};
    // Typical price equals the close here; zero volume weighs 1.
    const auto vwap = builtinStudy("vwap", {{"boundary", intInput(17)}});
    // The first day gives (10 x 1 + 14 x 3) / 4 = 13. The 17:00 bar starts afresh at 20, and the
    // bar without volume counts once: (20 x 2 + 26) / 3 = 22.
    expectValues(computeBuiltin(*vwap, bars).subgraphs[0].values, {10, 13, 20, 22});
    // With a session hour of 22 the four bars share one day, so the sums run on: (52 + 40) / 6,
    // then (92 + 26) / 7.
    expectValues(computeBuiltin(*builtinStudy("vwap"), bars, 22).subgraphs[0].values, {10, 13, 92.0 / 6, 118.0 / 7});
}

TEST(VolumeStudiesTest, VwapLabelShowsOnlyAStoredBoundaryAboveZero)
{
    // The hour is padded to two digits and held to 23, so 99 shows as 23Z. Zero and negative
    // boundaries leave the plain label.
    const struct {
        int64_t boundary;
        const char* label;
    } cases[] = {{5, "VWAP (roll 05Z)"}, {17, "VWAP (roll 17Z)"}, {0, "VWAP"},
                 {-1, "VWAP"},           {-9, "VWAP"},            {99, "VWAP (roll 23Z)"}};
    for (const auto& c : cases)
        EXPECT_EQ(builtinStudy("vwap", {{"boundary", intInput(c.boundary)}})->label(), c.label) << c.boundary;
}

} // namespace
} // namespace veltrane
