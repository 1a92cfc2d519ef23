// Pivot detection, swing labels, breaks of structure and the support/resistance zones
// over small hand-made bar series.
#include "studies/SwingStudies.h"

#include "studies/StudyRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using studies::Bar;
using studies::InputKind;
using studies::SrZonesStudy;
using studies::StudyContext;
using studies::StudyOutput;
using studies::SwingPivot;
using studies::SwingStructureStudy;

// One bar per value: high = value + spread, low = value - spread, close = value.
std::vector<Bar> swingBars(const std::vector<double>& values, double spread = 0)
{
    // With spread 0 the high, low and close of a bar are the same number, so one list of values
    // drives everything: a local maximum can become a pivot high, a local minimum a pivot low, and
    // the same value serves as the close that may break a level.
    std::vector<Bar> bars;
    for (size_t i = 0; i < values.size(); ++i) {
        Bar bar;
        // Times rise by 60 from bar to bar. The index is widened to int64_t first, so that an
        // unsigned size_t does not enter the sum.
        bar.time = 1'700'000'000 + int64_t(i) * 60;
        bar.open = bar.close = bar.altClose = values[i];
        bar.high = values[i] + spread;
        bar.low = values[i] - spread;
        bar.volume = 1;
        bars.push_back(bar);
    }
    return bars;
}

StudyContext swingContext(const std::vector<Bar>& bars, bool lastClosed = true, double tick = 0)
{
    // The context holds a pointer into the caller's vector and not the bars themselves. The vector
    // must outlive the context and must not be resized while the context is in use. Designated
    // initialisers have to stay in the order in which StudyContext declares its members.
    return {.bars = bars.data(), .count = bars.size(), .tickSize = tick, .lastBarClosed = lastClosed};
}

// Creates a study through the registry under its type id and returns it as the concrete type, so a
// test can reach members that the base class lacks.
template <typename T>
std::unique_ptr<T> makeSwingStudy(const char* typeId)
{
    std::unique_ptr<studies::Study> made = studies::StudyRegistry::instance().create(typeId);
    // A dynamic_cast of a null pointer is null too, so an id that yields no study and an id that
    // yields another type both end in the nullptr return.
    auto* typed = dynamic_cast<T*>(made.get());
    if (typed == nullptr)
        return nullptr;
    // Ownership leaves the base pointer after the cast has succeeded. On the failure path above,
    // the base pointer still owns the object and destroys it; without this release, two
    // unique_ptrs would delete the same study.
    made.release();
    return std::unique_ptr<T>(typed);
}

TEST(SwingStudiesTest, TheRegistryMakesBothWithTheirInputsAndMembers)
{
    const auto swings = makeSwingStudy<SwingStructureStudy>("swings");
    const auto zones = makeSwingStudy<SrZonesStudy>("srzones");
    // Fatal checks, since the lines below dereference both pointers.
    ASSERT_NE(swings, nullptr);
    ASSERT_NE(zones, nullptr);
    // No fillDefaults call is made here, unlike in the tests that construct a study directly: a
    // study from the registry must already read k = 5 and a merge of 0.15 %.
    EXPECT_EQ(swings->label(), "Swings(5)");
    EXPECT_EQ(zones->label(), "S/R Zones(k=5, 0.15%)");
    EXPECT_EQ(zones->maxZones(), 8);
    // hasMembers tells what kind of study this is and holds before any computation, while
    // membersReady depends on results and stays false until a compute has produced some.
    EXPECT_TRUE(swings->hasMembers());
    EXPECT_TRUE(zones->hasMembers());
    EXPECT_FALSE(swings->membersReady()) << "nothing computed yet";
    EXPECT_FALSE(zones->membersReady());
    EXPECT_FALSE(swings->ownPane());
    // The count must match before index 1 is read. The index also pins the order of the inputs:
    // the merge distance comes second.
    ASSERT_EQ(zones->inputs().size(), 3u);
    EXPECT_EQ(zones->inputs()[1].label, "Merge Distance (% of price)");
    EXPECT_EQ(zones->inputs()[1].defaultValue.kind, InputKind::Real);
}

TEST(SwingStudiesTest, InputsAreClampedAndTheLabelsShowTheClampedValues)
{
    // The rows walk both ends of the ranges: k is held to 2..50, the merge to 0.02..1.0 and the
    // zone count to 1..16. NaN is a case of its own, because it compares false with both limits
    // and an ordinary clamp would let it through; the expected label shows the default 0.15 and
    // not a limit.
    struct Case {
        const char* name;
        int64_t k;
        double merge;
        int64_t maxZones;
        const char* swingLabel;
        const char* zoneLabel;
        int32_t zonesDrawn;
    };
    const Case cases[] = {
        {"k 1 acts as 2", 1, 0.15, 8, "Swings(2)", "S/R Zones(k=2, 0.15%)", 8},
        {"k 0 acts as 2", 0, 0.15, 8, "Swings(2)", "S/R Zones(k=2, 0.15%)", 8},
        {"k above 50 acts as 50", 70, 0.15, 8, "Swings(50)", "S/R Zones(k=50, 0.15%)", 8},
        {"merge 5 acts as 1.0", 5, 5.0, 8, "Swings(5)", "S/R Zones(k=5, 1.00%)", 8},
        {"merge 0 acts as 0.02", 5, 0.0, 8, "Swings(5)", "S/R Zones(k=5, 0.02%)", 8},
        {"max_zones 0 acts as 1", 5, 0.15, 0, "Swings(5)", "S/R Zones(k=5, 0.15%)", 1},
        {"max_zones 40 acts as 16", 5, 0.15, 40, "Swings(5)", "S/R Zones(k=5, 0.15%)", 16},
        {"a NaN merge reads the default", 5, std::nan(""), 8, "Swings(5)", "S/R Zones(k=5, 0.15%)", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwingStructureStudy swings;
        SrZonesStudy zones;
        swings.fillDefaults();
        zones.fillDefaults();
        // The raw, possibly out-of-range number goes straight into the value map. No compute runs
        // in this test, so the limits have to be applied where label() and maxZones() read the
        // inputs.
        swings.values["k"] = {.kind = InputKind::Int, .i = c.k};
        zones.values["k"] = {.kind = InputKind::Int, .i = c.k};
        zones.values["merge"] = {.kind = InputKind::Real, .d = c.merge};
        zones.values["max_zones"] = {.kind = InputKind::Int, .i = c.maxZones};
        EXPECT_EQ(swings.label(), c.swingLabel);
        EXPECT_EQ(zones.label(), c.zoneLabel);
        EXPECT_EQ(zones.maxZones(), c.zonesDrawn);
    }
}

TEST(SwingStudiesTest, PivotsNeedStrictlyLowerBarsOnTheLeftAndNoHigherOnTheRight)
{
    // With k = 2 a pivot needs two bars on both sides, hence at least five bars. In {1, 2, 5, 5,
    // 2, 1, 0} bar 2 has 1 and 2 below it on the left and nothing higher on the right, so it
    // counts; bar 3 has an equal 5 on its left and fails the strict test. The asymmetry makes a
    // run of equal highs give one pivot at most, and a fully flat series none.
    struct Case {
        const char* name;
        std::vector<double> highs;
        std::vector<int64_t> pivotHighBars;
    };
    const Case cases[] = {
        {"one clear peak", {1, 2, 5, 2, 1}, {2}},
        {"the left of two equal highs is the pivot", {1, 2, 5, 5, 2, 1, 0}, {2}},
        {"a flat run gives none", {3, 3, 3, 3, 3, 3, 3}, {}},
        {"too few bars for the window", {1, 5, 1, 0}, {}},
        {"two peaks", {1, 2, 5, 2, 1, 2, 6, 2, 1}, {2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Bar> bars = swingBars(c.highs);
        std::vector<int64_t> found;
        for (const SwingPivot& pivot : studies::detectPivots(swingContext(bars), 2)) {
            // The same series may also hold pivot lows, such as the 1 at bar 4 between the two
            // peaks of the last row, so they are skipped here.
            if (pivot.isHigh) {
                found.push_back(pivot.bar);
                // A pivot is known once its k right-hand bars exist: a peak at bar 2 is confirmed
                // at bar 4.
                EXPECT_EQ(pivot.confirmBar, pivot.bar + 2);
                EXPECT_EQ(pivot.price, c.highs[size_t(pivot.bar)]);
            }
        }
        EXPECT_EQ(found, c.pivotHighBars);
    }
}

TEST(SwingStudiesTest, EqualLowsMirrorEqualHighs)
{
    // Bar 2 has 9 and 8 above it on the left and nothing lower on the right. Bar 3 fails on the
    // equal low to its left, and bar 4 is no high because the 9 after it is higher, which leaves
    // one pivot in all.
    const std::vector<Bar> bars = swingBars({9, 8, 5, 5, 8, 9, 10});
    const std::vector<SwingPivot> pivots = studies::detectPivots(swingContext(bars), 2);
    ASSERT_EQ(pivots.size(), 1u);
    EXPECT_FALSE(pivots[0].isHigh);
    EXPECT_EQ(pivots[0].bar, 2);
}

TEST(SwingStudiesTest, OneBarMayGiveAHighAndALowHighFirst)
{
    // Bar 2 has the highest high and the lowest low of its window.
    std::vector<Bar> bars = swingBars({5, 5, 5, 5, 5});
    // In five bars with k = 2, bar 2 alone has a full window. Its neighbours stay at 5, so
    // stretching it both ways makes it pass the high test and the low test at once, and the result
    // must list the high before the low.
    bars[2].high = 9;
    bars[2].low = 1;
    const std::vector<SwingPivot> pivots = studies::detectPivots(swingContext(bars), 2);
    ASSERT_EQ(pivots.size(), 2u);
    EXPECT_TRUE(pivots[0].isHigh);
    EXPECT_FALSE(pivots[1].isHigh);
    EXPECT_EQ(pivots[1].bar, 2);
}

TEST(SwingStudiesTest, AFormingLastBarIsNeitherPivotNorWindowNorBreak)
{
    // Closed, bar 2 is a pivot high whose window ends at bar 4; forming, bar 4 is left out.
    const std::vector<Bar> bars = swingBars({1, 2, 5, 2, 1});
    // Five bars are exactly one window for k = 2. Leaving out the forming bar leaves four, too few
    // for any pivot.
    EXPECT_EQ(studies::detectPivots(swingContext(bars, true), 2).size(), 1u);
    EXPECT_TRUE(studies::detectPivots(swingContext(bars, false), 2).empty());

    // A close above the confirmed high only on the forming bar breaks nothing.
    std::vector<Bar> breaking = swingBars({1, 2, 5, 2, 1, 2, 8});
    SwingStructureStudy study;
    study.fillDefaults();
    study.values["k"] = {.kind = InputKind::Int, .i = 2};
    StudyOutput out;
    study.compute(swingContext(breaking, false), 0, out);
    EXPECT_TRUE(study.breaks.empty());
    // The same study computes again over the same bars, now all closed. Exactly one break must be
    // left, so results are rebuilt and not added to those of an earlier run.
    study.compute(swingContext(breaking, true), 0, out);
    ASSERT_EQ(study.breaks.size(), 1u);
    EXPECT_EQ(study.breaks[0].bar, 6);
}

TEST(SwingStudiesTest, PivotsAreLabelledAgainstThePreviousOfTheirSide)
{
    // Highs at 10, 12, 12, 11; lows at 5, 4, 4, 6 between them.
    const std::vector<double> values
        = {0, 8, 10, 8, 5, 8, 12, 8, 4, 8, 12, 8, 4, 8, 11, 8, 6, 8, 7, 7.5};
    // The 8s between the extremes separate them and never become pivots themselves. The last bar
    // with a full window is bar 17, an 8 that fails on the equal 8 two bars before it, so the tail
    // adds nothing to the list.
    SwingStructureStudy study;
    study.fillDefaults();
    study.values["k"] = {.kind = InputKind::Int, .i = 2};
    const std::vector<Bar> bars = swingBars(values);
    StudyOutput out;
    study.compute(swingContext(bars), 0, out);
    std::vector<std::string> labels;
    for (const SwingPivot& pivot : study.pivots)
        labels.push_back(std::string(pivot.isHigh ? "H:" : "L:") + studies::swingLabelText(pivot.label));
    // The first pivot of a side has nothing to compare with and gets an empty label. After that,
    // highs are compared with highs and lows with lows: 12 after 10 is HH, 12 after 12 EQH, 11
    // after 12 LH; 4 after 5 is LL, 4 after 4 EQL, 6 after 4 HL.
    const std::vector<std::string> expected = {"H:", "L:", "H:HH", "L:LL", "H:EQH", "L:EQL", "H:LH", "L:HL"};
    EXPECT_EQ(labels, expected);
    EXPECT_TRUE(study.membersReady());
    // The results live in the study's own members, pivots and breaks; the output object receives
    // no subgraphs.
    EXPECT_TRUE(out.subgraphs.empty());
    EXPECT_FALSE(out.ownPane);
}

TEST(SwingStudiesTest, ABreakNeedsACloseBeyondTheConfirmedLevelAndHappensOnce)
{
    struct Case {
        const char* name;
        std::vector<double> closes;
        std::vector<int64_t> breakBars;
    };
    // Pivot high 5 at bar 2, known from bar 4.
    const Case cases[] = {
        {"an equal close is no break, a later higher one is", {1, 2, 5, 2, 1, 5, 4, 6, 7, 8}, {7}},
        {"a close above before the confirm bar is ignored", {1, 2, 5, 5.5, 1, 2, 3, 2, 1, 0}, {}},
        {"the level breaks at most once", {1, 2, 5, 2, 1, 6, 7, 3, 8, 9}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The closes come from the case, while highs and lows are overwritten below. This
        // separates the two inputs of the study: pivots come from highs and lows, breaks from
        // closes.
        std::vector<Bar> bars = swingBars(c.closes);
        // Keep bar 2 the only high pivot: the other highs are one flat run.
        for (size_t i = 0; i < bars.size(); ++i)
            bars[i].high = i == 2 ? 5.0 : 0.0;
        for (size_t i = 0; i < bars.size(); ++i)
            bars[i].low = -double(i); // ever lower: no low pivots
        SwingStructureStudy study;
        study.fillDefaults();
        study.values["k"] = {.kind = InputKind::Int, .i = 2};
        StudyOutput out;
        study.compute(swingContext(bars), 0, out);
        std::vector<int64_t> found;
        for (const studies::StructureBreak& b : study.breaks) {
            EXPECT_TRUE(b.upward);
            EXPECT_EQ(b.pivotBar, 2);
            EXPECT_EQ(b.level, 5.0);
            found.push_back(b.bar);
        }
        EXPECT_EQ(found, c.breakBars);
    }
}

TEST(SwingStudiesTest, ANewerPivotReplacesASpentLevel)
{
    // Low 3 at bar 2 breaks at bar 5; a newer low 1 at bar 7 breaks at bar 11.
    std::vector<Bar> bars = swingBars({9, 8, 3, 8, 9, 2.5, 6, 1, 6, 7, 8, 0.5});
    // Equal highs are never strictly above their left neighbours, so the test sees lows alone.
    for (Bar& bar : bars)
        bar.high = 0; // keep highs out of it
    SwingStructureStudy study;
    study.fillDefaults();
    study.values["k"] = {.kind = InputKind::Int, .i = 2};
    StudyOutput out;
    study.compute(swingContext(bars), 0, out);
    // Bar 5 closes at 2.5, under the 3 confirmed at bar 4, and uses that level up. It is no pivot
    // low itself, because the 1 at bar 7 lies inside its window. The close of 1 at bar 7 is below
    // 3 too but breaks nothing, since that level is spent. Bar 7 is confirmed at bar 9, and the
    // 0.5 at bar 11 breaks it.
    ASSERT_EQ(study.breaks.size(), 2u);
    EXPECT_EQ(study.breaks[0].bar, 5);
    EXPECT_FALSE(study.breaks[0].upward);
    EXPECT_EQ(study.breaks[1].bar, 11);
    EXPECT_EQ(study.breaks[1].pivotBar, 7);
    EXPECT_EQ(study.breaks[1].level, 1.0);
}

TEST(SwingStudiesTest, EmptyShortAndUnreadableBarsGiveNoPivots)
{
    SwingStructureStudy study;
    study.fillDefaults();
    StudyOutput out;
    study.compute(StudyContext{}, 0, out);
    EXPECT_FALSE(study.membersReady());
    // The 9 at bar 2 would be a clear peak for a smaller k, but with the default k = 5 no bar here
    // has a full window.
    const std::vector<Bar> shortBars = swingBars({1, 2, 9, 2, 1, 0, 1, 2, 1, 0}); // 10 < 2 x 5 + 1
    study.compute(swingContext(shortBars), 0, out);
    EXPECT_TRUE(study.pivots.empty());
    EXPECT_TRUE(study.breaks.empty());

    std::vector<Bar> withNaN = swingBars({1, 2, 5, 2, 1});
    // Bar 2 is the one bar with a full window, so making its own prices non-finite must leave no
    // pivot of either side.
    withNaN[2].high = std::numeric_limits<double>::quiet_NaN();
    withNaN[2].low = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(studies::detectPivots(swingContext(withNaN), 2).empty());
    std::vector<Bar> neighbourNaN = swingBars({1, 2, 5, 2, 1});
    // A test written as "no right-hand high is greater" would pass on NaN, because that comparison
    // is false. The peak at bar 2 must still be rejected when a bar of its window cannot be read.
    neighbourNaN[3].high = std::numeric_limits<double>::quiet_NaN();
    for (const SwingPivot& pivot : studies::detectPivots(swingContext(neighbourNaN), 2))
        EXPECT_FALSE(pivot.isHigh) << "a NaN in the window is not a lower high";
}

// Doji bars tracing peaks and troughs: 50 between each, so every peak is a pivot high and
// every trough a pivot low for k = 2.
std::vector<Bar> zoneBars(const std::vector<double>& extremes)
{
    // {100, 10} becomes 50, 50, 100, 50, 10, 50, 50: the doubled 50 at either end gives the outer
    // extremes a full window for k = 2. The 50s in between are no pivots, since another 50 stands
    // two bars to their left. Neighbouring extremes share a window, so two peaks in a row would
    // hide the lower one.
    std::vector<double> values = {50};
    for (double extreme : extremes) {
        values.push_back(50);
        values.push_back(extreme);
    }
    values.push_back(50);
    values.push_back(50);
    return swingBars(values);
}

std::vector<studies::SrZone> computeZones(const std::vector<double>& extremes, double merge, double tick = 0)
{
    SrZonesStudy study;
    study.fillDefaults();
    study.values["k"] = {.kind = InputKind::Int, .i = 2};
    study.values["merge"] = {.kind = InputKind::Real, .d = merge};
    // The context points into this vector, so it has to be a named local that lives through the
    // compute. The zones are returned as a copy, because the study ends with this function.
    const std::vector<Bar> bars = zoneBars(extremes);
    StudyOutput out;
    study.compute(swingContext(bars, true, tick), 0, out);
    EXPECT_TRUE(out.subgraphs.empty());
    EXPECT_FALSE(out.ownPane);
    return study.zones;
}

TEST(SwingStudiesTest, PivotPricesClusterFromTheAnchor)
{
    struct Case {
        const char* name;
        std::vector<double> extremes; // alternate peaks (> 50) and troughs (< 50)
        double merge;
        double tick;
        std::vector<std::array<double, 3>> zones; // low, high, touches in rank order
    };
    // Prices are taken in ascending order and the lowest of a cluster is its anchor. At 100 a
    // merge of 0.15 % allows 0.15, so 100.1 joins, while 100.2 starts a cluster of one, which is
    // dropped for having a single touch. In the tick row 0.02 % of 10 is just 0.002, but two ticks
    // of 0.25 allow 0.5 and so bridge 10 to 10.4; the 40 there is no pivot, with 10 two bars
    // before it.
    const Case cases[] = {
        {"one pivot gives none", {100}, 0.15, 0, {}},
        {"two prices within the tolerance", {100, 10, 100.1}, 0.15, 0, {{100, 100.1, 2}}},
        // 100.2 is within 0.15 of 100.1 but not of the anchor 100.
        {"the third measured from the anchor stays alone", {100, 10, 100.1, 20, 100.2}, 0.15, 0, {{100, 100.1, 2}}},
        {"more touches rank first", {100, 10, 100.1, 10.01, 120, 10.005}, 0.15, 0,
         {{10, 10.01, 3}, {100, 100.1, 2}}},
        {"equal touches: the narrower first", {100, 10, 100.12, 20, 120, 30, 120.01}, 0.15, 0,
         {{120, 120.01, 2}, {100, 100.12, 2}}},
        {"equal widths keep price order", {100, 10, 100.1, 20, 120, 30, 120.1}, 0.15, 0,
         {{100, 100.1, 2}, {120, 120.1, 2}}},
        {"twice the tick widens a tight tolerance", {10, 40, 10.4}, 0.02, 0.25, {{10, 10.4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<studies::SrZone> zones = computeZones(c.extremes, c.merge, c.tick);
        // Fatal, as the loop indexes both lists by the same position.
        ASSERT_EQ(zones.size(), c.zones.size());
        for (size_t i = 0; i < zones.size(); ++i) {
            EXPECT_DOUBLE_EQ(zones[i].low, c.zones[i][0]);
            EXPECT_DOUBLE_EQ(zones[i].high, c.zones[i][1]);
            EXPECT_EQ(zones[i].touches, int32_t(c.zones[i][2]));
        }
    }
}

TEST(SwingStudiesTest, AHighAndALowOfOneBarCanMakeAZone)
{
    std::vector<Bar> bars = swingBars({5, 5, 5, 5, 5});
    // The high and the low are 0.005 apart, and the default 0.15 % of about 5 allows about 0.0075.
    // Both pivots of bar 2 therefore fall into one zone with two touches.
    bars[2].high = 5.004;
    bars[2].low = 4.999;
    SrZonesStudy study;
    study.fillDefaults();
    study.values["k"] = {.kind = InputKind::Int, .i = 2};
    StudyOutput out;
    study.compute(swingContext(bars), 0, out);
    ASSERT_EQ(study.zones.size(), 1u);
    EXPECT_EQ(study.zones[0].touches, 2);
    EXPECT_TRUE(study.membersReady());
    // The next compute over no bars empties them.
    study.compute(StudyContext{}, 0, out);
    EXPECT_FALSE(study.membersReady());
}

} // namespace
} // namespace veltrane
