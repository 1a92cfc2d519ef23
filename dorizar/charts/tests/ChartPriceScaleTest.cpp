/*
 * Checks how the price axis gets its range and turns it into what is drawn. Fit inputs are
 * gathered from the bars and the live end, applyTarget() sets the target range unless a held one
 * stands, and ease() then moves the displayed range towards that target. The viewport maps the
 * displayed range, so a new target shows nothing until ease() has run, while setting, zooming or
 * panning a held range shows at once. Axis levels and price tags come from static helpers that
 * take their ranges as arguments and share no state with a scale.
 */
#include "charts/ChartPriceScale.h"
#include "charts/ChartLiveBar.h"
#include "charts/ChartViewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

constexpr double kPriceScaleInf = std::numeric_limits<double>::infinity();
constexpr double kPriceScaleNaN = std::numeric_limits<double>::quiet_NaN();

// A scale whose target and displayed range are low..high, nothing held.
ChartPriceScale priceScaleOver(double low, double high)
{
    ChartPriceScale scale;
    scale.setRangeNow(low, high);
    return scale;
}

ChartPriceScale heldPriceScaleOver(double low, double high)
{
    ChartPriceScale scale = priceScaleOver(low, high);
    // The lock comes after the range because it holds the range present at that moment.
    scale.setLocked(true);
    return scale;
}

TEST(ChartPriceScaleTest, ZoomOfTheAutomaticFitStaysWithinItsBounds)
{
    struct Case {
        const char* name;
        double factor;
        int steps;
        double expected;
    } cases[] = {
        {"one step in", 1.25, 1, 1.25},
        {"many steps in stop at 8", 1.25, 40, kMaxPriceScaleFactor},
        {"many steps out stop at 0.2", 0.8, 40, kMinPriceScaleFactor},
        {"one double step", 2.0, 1, 2.0},
    };
    // Without the bounds, 40 steps of 1.25 would reach a factor of about 7,500 and 40 steps of 0.8
    // about 0.0001.
    for (const Case& c : cases) {
        ChartPriceScale scale = priceScaleOver(100, 110);
        for (int i = 0; i < c.steps; ++i)
            scale.zoomBy(c.factor, false);
        EXPECT_NEAR(scale.scaleFactor(), c.expected, 1e-9) << c.name;
        // Zooming the automatic fit leaves the range to the next fit.
        EXPECT_DOUBLE_EQ(scale.low(), 100) << c.name;
        EXPECT_DOUBLE_EQ(scale.high(), 110) << c.name;
    }
    ChartPriceScale scale;
    scale.zoomFromPress(0.1, 1.0, scale.state(), false);
    EXPECT_DOUBLE_EQ(scale.scaleFactor(), kMinPriceScaleFactor);
    // The last call left the factor at 0.2, and 4.0 times that would be 0.8. Reaching the upper
    // bound shows that the start factor passed in counts, not the current one.
    scale.zoomFromPress(4.0, 6.0, scale.state(), false);
    EXPECT_DOUBLE_EQ(scale.scaleFactor(), kMaxPriceScaleFactor);
}

TEST(ChartPriceScaleTest, AnInvertedOrNonFiniteRangeIsRefusedAndTheOldOneStays)
{
    // A range needs finite ends and a low strictly below its high. Equal ends are refused too.
    struct Case {
        const char* name;
        double low, high;
    } cases[] = {
        {"inverted", 120, 110},
        {"empty", 105, 105},
        {"infinite high", 100, kPriceScaleInf},
        {"NaN low", kPriceScaleNaN, 110},
    };
    for (const Case& c : cases) {
        ChartPriceScale scale = heldPriceScaleOver(100, 110);
        scale.setRangeNow(c.low, c.high);
        EXPECT_DOUBLE_EQ(scale.low(), 100) << c.name;
        EXPECT_DOUBLE_EQ(scale.high(), 110) << c.name;
        EXPECT_DOUBLE_EQ(scale.displayLow(), 100) << c.name;
        EXPECT_DOUBLE_EQ(scale.displayHigh(), 110) << c.name;

        // A held range put back from a state that claims an inverted range is not a set one.
        ChartPriceScale restored;
        restored.restore({true, true, c.low, c.high});
        // The manual flag survives the restore while the claim of a set range is dropped, so the
        // two flags can differ.
        EXPECT_TRUE(restored.isManual()) << c.name;
        EXPECT_FALSE(restored.isManualRangeSet()) << c.name;
        // A comparison with NaN is false, so this also fails if a NaN end was taken over.
        EXPECT_LE(restored.low(), restored.high()) << c.name;
    }
    // A held log range zoomed out keeps a half span doubles hold: e^30 about its centre.
    ChartPriceScale scale = heldPriceScaleOver(1, 1e300);
    // The logs run from 0 to about 690.8, a half span of 345.4. A tenfold zoom out would make that
    // 3,454, while doubles end near e^709.8, so the half span is limited to 30 and the range here
    // even gets narrower.
    scale.zoomBy(0.1, true);
    const double centre = std::log(1e300) / 2;
    EXPECT_NEAR(std::log(scale.low()), centre - 30, 1e-6);
    EXPECT_NEAR(std::log(scale.high()), centre + 30, 1e-6);
}

// The half span is divided by the factor and the centre stays. 100..120 has centre 110 and half
// span 10: factor 2 gives 5, so 105..115. Factor 0.01 would give 1,000 but is limited to ten
// times, 100, so 10..210. In log prices 10..1000 has its centre at 100, and halving the span
// leaves a factor of √10 on either side.
TEST(ChartPriceScaleTest, AHeldRangeZoomsAboutItsCentreInPricesOrLogPrices)
{
    struct Case {
        const char* name;
        double low, high, factor;
        bool log;
        double expectLow, expectHigh;
    } cases[] = {
        {"linear in", 100, 120, 2.0, false, 105, 115},
        {"linear out", 100, 120, 0.5, false, 90, 130},
        {"never out by more than 10x", 100, 120, 0.01, false, 10, 210},
        {"log about the geometric centre", 10, 1000, 2.0, true, 31.6227766, 316.227766},
    };
    for (const Case& c : cases) {
        ChartPriceScale scale = heldPriceScaleOver(c.low, c.high);
        scale.zoomBy(c.factor, c.log);
        EXPECT_NEAR(scale.low(), c.expectLow, 1e-6) << c.name;
        EXPECT_NEAR(scale.high(), c.expectHigh, 1e-6) << c.name;
        EXPECT_DOUBLE_EQ(scale.displayLow(), scale.low()) << c.name;
        // Zooming a held range changes the range itself; the factor belongs to the automatic fit
        // and stays at 1.
        EXPECT_DOUBLE_EQ(scale.scaleFactor(), 1.0) << c.name;
    }
}

// Any overlap between the bars and the held 100..110 keeps the hold. Once the bars lie wholly
// outside, the hold ends and the target is taken in the same call, except during a drag, which
// must not lose the range under the pointer.
TEST(ChartPriceScaleTest, AHeldRangeGivesWayOnlyWhenTheBarsHaveLeftIt)
{
    struct Case {
        const char* name;
        PriceRange bounds;
        bool dragging;
        bool keepsHeld;
    } cases[] = {
        {"bars inside", {102, 108}, false, true},
        {"bars overlap the top", {108, 130}, false, true},
        {"bars all above", {111, 130}, false, false},
        {"bars all below", {50, 99}, false, false},
        {"bars all above while dragging", {111, 130}, true, true},
    };
    const PriceRange target{111, 131};
    for (const Case& c : cases) {
        ChartPriceScale scale = heldPriceScaleOver(100, 110);
        scale.applyTarget(c.bounds, target, c.dragging);
        EXPECT_EQ(scale.isManual(), c.keepsHeld) << c.name;
        EXPECT_EQ(scale.isManualRangeSet(), c.keepsHeld) << c.name;
        EXPECT_DOUBLE_EQ(scale.low(), c.keepsHeld ? 100 : target.low) << c.name;
        EXPECT_DOUBLE_EQ(scale.high(), c.keepsHeld ? 110 : target.high) << c.name;
    }
    ChartPriceScale automatic;
    // With nothing held the target is taken as it is, although these bounds lie nowhere near it.
    automatic.applyTarget({0, 1}, {200, 210}, false);
    EXPECT_DOUBLE_EQ(automatic.low(), 200);
    EXPECT_DOUBLE_EQ(automatic.high(), 210);
}

TEST(ChartPriceScaleTest, TheDisplayedRangeTakesTheFirstTargetEasesToLaterOnesAndFollowsADrag)
{
    ChartPriceScale scale;
    scale.applyTarget({0, 1}, {100, 110}, false);
    scale.ease(0.016, false, false);
    EXPECT_FALSE(scale.isDisplayInitialised()) << "no bars, no displayed range";

    scale.ease(0.016, true, false);
    EXPECT_TRUE(scale.isDisplayInitialised());
    EXPECT_FALSE(scale.isEasing());
    EXPECT_DOUBLE_EQ(scale.displayLow(), 100);
    EXPECT_DOUBLE_EQ(scale.displayHigh(), 110);

    scale.applyTarget({0, 1}, {120, 130}, false);
    scale.ease(0.047, true, false);
    EXPECT_TRUE(scale.isEasing());
    // 0.047 s is one time constant of the easing, which covers 1 - 1/e, about 63 % of the way:
    // from 100 towards 120 the low end reaches about 112.64.
    const double share = 1 - std::exp(-1.0);
    EXPECT_NEAR(scale.displayLow(), 100 + 20 * share, 1e-9);
    EXPECT_NEAR(scale.displayHigh(), 110 + 20 * share, 1e-9);

    // The cap of 200 frames, 3.2 s of easing, lets the test fail instead of hanging if the range
    // does not snap.
    for (int i = 0; i < 200 && scale.isEasing(); ++i)
        scale.ease(0.016, true, false);
    EXPECT_FALSE(scale.isEasing()) << "the range snaps onto its target once close";
    EXPECT_DOUBLE_EQ(scale.displayLow(), 120);
    EXPECT_DOUBLE_EQ(scale.displayHigh(), 130);

    scale.applyTarget({0, 1}, {140, 150}, false);
    // Easing for 1 ms would move the low end from 120 to only about 120.4. During a drag it jumps
    // to 140 at once.
    scale.ease(0.001, true, true);
    EXPECT_TRUE(scale.isEasing()) << "a drag keeps frames coming";
    EXPECT_DOUBLE_EQ(scale.displayLow(), 140);
    EXPECT_DOUBLE_EQ(scale.displayHigh(), 150);
}

TEST(ChartPriceScaleTest, TheFrameMapsTheDisplayedRangeNotTheTargetItEasesToward)
{
    ChartPriceScale scale = priceScaleOver(100, 200);
    // No ease() follows, so the displayed range is still 100..200 while the target is 300..400.
    // Mapping the target by mistake would put 150 far outside the plot.
    scale.applyTarget({0, 1}, {300, 400}, false);
    const ChartViewState view;
    struct Case {
        const char* name;
        bool inverted;
        double atTop;
        double atBottom;
    } cases[] = {
        {"upright", false, 200, 100},
        {"inverted", true, 100, 200},
    };
    for (const Case& c : cases) {
        ChartPlotGeometry plot;
        plot.left = 8;
        plot.top = 30;
        plot.width = 400;
        plot.height = 300;
        plot.inverted = c.inverted;
        const ChartViewport shown = scale.displayedViewport(view, plot);
        EXPECT_NEAR(shown.priceToY(c.atTop), 30, 1e-3) << c.name;
        EXPECT_NEAR(shown.priceToY(c.atBottom), 330, 1e-3) << c.name;
        // The middle price lands at 30 + 300 / 2 = 180 either way up, since inverting mirrors the
        // plot about its middle.
        EXPECT_NEAR(shown.priceToY(150), 180, 1e-3) << c.name;
    }
}

// setLocked() returns whether the value changed. Locking marks the range in view as held and
// unlocking drops that mark.
TEST(ChartPriceScaleTest, LockHoldsTheRangeInViewAndAVerticalPanMovesIt)
{
    ChartPriceScale scale = priceScaleOver(100, 110);
    EXPECT_TRUE(scale.setLocked(true));
    EXPECT_FALSE(scale.setLocked(true)) << "the same value changes nothing";
    EXPECT_TRUE(scale.isManualRangeSet());
    EXPECT_TRUE(scale.setLocked(false));
    EXPECT_FALSE(scale.isManualRangeSet());

    ChartPriceScale empty;
    empty.clearRange();
    // The lock is still switched on here, but without a range there is nothing to mark as set.
    empty.setLocked(true);
    EXPECT_FALSE(empty.isManualRangeSet()) << "no range to hold";

    // A vertical pan's range is shown at once and held; an inverted one moves nothing.
    ChartPriceScale pan = priceScaleOver(100, 110);
    pan.holdRange(101, 111);
    EXPECT_DOUBLE_EQ(pan.low(), 101);
    EXPECT_DOUBLE_EQ(pan.displayHigh(), 111);
    EXPECT_TRUE(pan.isManualRangeSet());
    pan.holdRange(120, 115);
    EXPECT_DOUBLE_EQ(pan.low(), 101);
    EXPECT_DOUBLE_EQ(pan.high(), 111);
}

TEST(ChartPriceScaleTest, ANewScaleModeDropsTheBaseAndALogScaleDropsAHeldRangeAtZero)
{
    ChartPriceScale scale = heldPriceScaleOver(-5, 10);
    scale.takePercentBase(2, 4.0);
    EXPECT_DOUBLE_EQ(scale.percentBase(), 4.0);
    scale.takePercentBase(2, 6.0);
    EXPECT_DOUBLE_EQ(scale.percentBase(), 4.0) << "a base stays once taken";
    // Mode 1 is the log scale, and -5 has no logarithm, so the hold goes together with the base.
    // The 5..10 range below is positive throughout and stays held.
    scale.noteScaleMode(1);
    EXPECT_DOUBLE_EQ(scale.percentBase(), 0);
    EXPECT_FALSE(scale.isManual());

    ChartPriceScale positive = heldPriceScaleOver(5, 10);
    positive.noteScaleMode(1);
    EXPECT_TRUE(positive.isManual());
    ChartPriceScale linear;
    linear.takePercentBase(0, 4.0);
    EXPECT_DOUBLE_EQ(linear.percentBase(), 0) << "a price scale needs no base";
}

// The plot runs from y 50 to y 250 over 110..100, so 20 px make one price unit. y 151 maps to
// 104.95, which rounds to 105 on a 0.25 tick; y 170 maps to 104 and stays as it is without a tick.
// A result of 0 means no price.
TEST(ChartPriceScaleTest, PriceUnderYRoundsToTheTickAndIsZeroOffThePlot)
{
    ChartPriceScale scale = priceScaleOver(100, 110);
    const ChartPlotGeometry plot{8, 50, 400, 200, 0, false};
    const ChartViewport vp = makeViewport(ChartViewState{}, plot, scale.displayLow(), scale.displayHigh());
    struct Case {
        const char* name;
        float y;
        double tick;
        double expected;
    } cases[] = {
        {"top", 50, 0.25, 110},
        {"middle", 150, 0.25, 105},
        {"rounded to the tick", 151, 0.25, 105},
        {"no tick, as mapped", 170, 0, 104},
        {"above the plot", 49, 0.25, 0},
        {"below the plot", 251, 0.25, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(scale.priceAtY(vp, c.y, plot.top, plot.height, c.tick), c.expected, 1e-9) << c.name;
    ChartPriceScale none;
    EXPECT_DOUBLE_EQ(none.priceAtY(vp, 150, plot.top, plot.height, 0.25), 0) << "no displayed range yet";
}

// ---- axis levels ----

TEST(ChartAxisScaleTest, LevelCountStepAndFirstLevelFollowThePlotAndTick)
{
    // The range is divided by the target line count and the result is raised to a round step that
    // suits the tick: 6 / 10 = 0.6 becomes 1, and 1 / 10 = 0.1 becomes the tick, 0.25. In modes 2
    // and 3 the step is in percent or index points while levels keep prices: 95.2..104.8 on base
    // 100 is -4.8..4.8 %, so nine levels from -4 to 4, the first at price 96.
    const struct {
        const char* name;
        double low, high;
        float plotHeight;
        int mode;
        double base, tick;
        int targetLines;
        double step;
        int count;
        double firstPrice;
    } cases[] = {
        {"100 px aims at 3", 0, 30, 100, 0, 0, 0, 3, 10, 4, 0},
        {"80 px aims at the minimum 3", 0, 30, 80, 0, 0, 0, 3, 10, 4, 0},
        {"1200 px aims at the maximum 24", 0, 24, 1200, 0, 0, 0, 24, 1, 25, 0},
        {"raw 0.6 on a 0.25 tick gives whole numbers", 4500.1, 4506.1, 400, 0, 0, 0.25, 10, 1, 6, 4501},
        {"raw 0.1 on a 0.25 tick gives the tick", 4500.1, 4501.1, 400, 0, 0, 0.25, 10, 0.25, 4, 4500.25},
        {"empty range steps by the tick", 5000, 5000, 400, 0, 0, 0.25, 10, 0.25, 1, 5000},
        {"empty range without a tick draws nothing", 5000, 5000, 400, 0, 0, 0, 10, 0, 0, 0},
        {"log mode keeps the price levels", 100, 200, 400, 1, 0, 0.01, 10, 10, 11, 100},
        {"percent without a base is a price scale", 99.1, 100.9, 400, 2, 0, 0.01, 10, 0.2, 9, 99.2},
        {"percent of a base", 95.2, 104.8, 400, 2, 100, 0.25, 10, 1, 9, 96},
        {"indexed to 100", 190.2, 209.8, 400, 3, 200, 0.25, 10, 1, 9, 192},
        {"percent of +-0.004 % holds the step at 0.01", 99.996, 100.004, 400, 2, 100, 0.25, 10, 0.01, 1, 100},
    };
    for (const auto& c : cases) {
        const ChartAxisScale scale =
            ChartPriceScale::axisScale(c.low, c.high, c.plotHeight, c.mode, c.base, c.tick);
        EXPECT_EQ(scale.targetLines, c.targetLines) << c.name;
        EXPECT_NEAR(scale.step, c.step, 1e-12) << c.name;
        // Stops here on a wrong count, because the first level is read next and means nothing when
        // the count is 0.
        ASSERT_EQ(scale.count, c.count) << c.name;
        if (c.count > 0) {
            EXPECT_NEAR(scale.levels[0].price, c.firstPrice, 1e-9) << c.name;
        }
    }
}

TEST(ChartAxisScaleTest, LabelsReadPercentIndexedOrTickDecimals)
{
    const struct {
        const char* name;
        double low, high;
        int mode;
        double base;
        const char* first;
        const char* last;
    } cases[] = {
        // ±0.004 % holds the step at 0.01: one level, and never "-0.00%".
        {"percent of a tiny range", 99.996, 100.004, 2, 100, "+0.00%", "+0.00%"},
        {"percent both signs", 95.2, 104.8, 2, 100, "-4.00%", "+4.00%"},
        {"indexed", 190.2, 209.8, 3, 200, "96.0", "104.0"},
        {"prices with the tick decimals", 4500.1, 4506.1, 0, 0, "4501.00", "4506.00"},
    };
    for (const auto& c : cases) {
        // Indexed text is the price over the base times 100: with base 200 the first level, 192,
        // reads 96.0. The 2 passed for the text below is the number of decimals for plain prices;
        // indexed labels show one regardless.
        const ChartAxisScale scale = ChartPriceScale::axisScale(c.low, c.high, 400, c.mode, c.base, 0.25);
        ASSERT_GT(scale.count, 0) << c.name;
        EXPECT_EQ(ChartPriceScale::axisLevelText(scale, scale.levels[0], 2), QString::fromLatin1(c.first)) << c.name;
        EXPECT_EQ(ChartPriceScale::axisLevelText(scale, scale.levels[std::size_t(scale.count - 1)], 2),
                  QString::fromLatin1(c.last))
            << c.name;
    }
    const ChartAxisScale percent = ChartPriceScale::axisScale(99.996, 100.004, 400, 2, 100, 0.25);
    EXPECT_EQ(percent.count, 1);
    EXPECT_DOUBLE_EQ(percent.levels[0].price, 100.0);
}

TEST(ChartAxisScaleTest, StepLostInTheRoundingOfHugePricesStillEnds)
{
    // Neighbouring doubles near 1e17 are 16 apart, so adding 1e-9 leaves the price unchanged and a
    // loop that waits for the price to pass the top would not end. The level limit ends it.
    const ChartAxisScale scale = ChartPriceScale::axisScale(1e17, 1e17, 400, 0, 0, 1e-9);
    EXPECT_EQ(scale.count, kChartMaxAxisLevels);
}

// ---- price tags ----

TEST(ChartPriceTagTest, TagsStackTopFirstInsideThePlotWithoutOverlap)
{
    ChartPlotGeometry plot;
    plot.left = 8;
    plot.top = 50;
    plot.width = 700;
    plot.height = 500;
    ChartViewState view;
    // y = 50 + (500 - price): one pixel per price unit.
    const ChartViewport viewport = makeViewport(view, plot, 0, 500);
    const float top = plot.top;
    const float bottom = plot.top + plot.height;
    // Tags keep 17 px between them and 8 px from the plot's edges. Prices 300 and 295 map to y 250
    // and 255, so the lower tag moves to 267. A price of 900 lies above the plot and is pinned at
    // 50 + 8 = 58, and a second one up there goes to 75.
    const struct {
        const char* name;
        double first, second;
        float upperY, lowerY;
        double upperPrice;
    } cases[] = {
        {"5 px apart: the lower moves to 17 px below", 300, 295, 250, 267, 300},
        {"far apart stay where they are", 400, 100, 150, 450, 400},
        {"sorted by y, not by order given", 100, 400, 150, 450, 400},
        {"above the range: pinned 8 px under the top", 900, 100, 58, 450, 900},
        {"both above: the second stacks under the first", 900, 800, 58, 75, 900},
        {"below the range: pinned 8 px over the bottom", 400, -50, 150, 542, 400},
        {"equal prices keep their order", 250, 250, 300, 317, 250},
    };
    for (const auto& c : cases) {
        ChartPriceTag tags[2] = {{c.first, 1, 0}, {c.second, 2, 0}};
        // Sorts the array in place and fills in each y, so tags[0] is the upper tag afterwards
        // whichever order was given.
        ChartPriceScale::layoutTags(tags, 2, viewport, top, bottom);
        EXPECT_FLOAT_EQ(tags[0].y, c.upperY) << c.name;
        EXPECT_FLOAT_EQ(tags[1].y, c.lowerY) << c.name;
        EXPECT_DOUBLE_EQ(tags[0].price, c.upperPrice) << c.name;
    }
    ChartPriceTag equal[2] = {{250, 1, 0}, {250, 2, 0}};
    ChartPriceScale::layoutTags(equal, 2, viewport, top, bottom);
    // With equal prices the colour is what tells the tags apart: the one given first must stay on
    // top.
    EXPECT_EQ(equal[0].argb, 1u);
}

TEST(ChartPriceScaleTest, TheFitStretchesToTheFormingBarElseTheLiveTradeElseKeepsTheLastClose)
{
    ChartLiveBar forming;
    forming.valid = true;
    forming.low = 95;
    forming.high = 212;
    forming.close = 210;
    // The secondary prices differ from the plain fields by 1, so a result shows which set was
    // read.
    forming.secondaryLow = 96;
    forming.secondaryHigh = 211;
    forming.secondaryClose = 209;
    ChartLiveBar none;
    struct Case {
        const char* name;
        // In order: whether the view reaches the last bar, Heikin-Ashi, candles rather than a
        // line, the forming bar, live, the last trade and the last close. A trade price of 0 means
        // no print yet, and the last close is then used without stretching the range.
        ChartPriceScale::FitEnd end;
        bool extent;
        double liveLow;
        double liveHigh;
        double lastPrice;
    };
    const std::vector<Case> cases = {
        {"a view short of the last bar reads nothing of the end", {false, false, true, &forming, true, 205, 150},
         false, 0, 0, 0},
        {"the forming candle's extent", {true, false, true, &forming, true, 205, 150}, true, 95, 212, 210},
        {"a Heikin-Ashi chart's plain prices", {true, true, true, &forming, true, 205, 150}, true, 96, 211, 209},
        {"a line stretches to the forming close", {true, false, false, &forming, true, 205, 150}, true, 210, 210,
         210},
        {"no forming bar: the live trade", {true, false, true, &none, true, 205, 150}, true, 205, 205, 205},
        {"no print yet: the last close", {true, false, true, &none, true, 0, 150}, false, 0, 0, 150},
        {"not live: the last close", {true, false, true, nullptr, false, 205, 150}, false, 0, 0, 150},
    };
    for (const Case& k : cases) {
        // The bar range, log flag and height are the same in each case and must pass through
        // unchanged; the end of the data affects only the live extent and the last price.
        const AutoPriceInputs in = ChartPriceScale::fitInputs({100, 200}, true, 400, k.end);
        EXPECT_DOUBLE_EQ(in.low, 100) << k.name;
        EXPECT_DOUBLE_EQ(in.high, 200) << k.name;
        EXPECT_TRUE(in.logarithmic) << k.name;
        EXPECT_DOUBLE_EQ(in.headroomHeight, 400) << k.name;
        EXPECT_EQ(in.hasLiveExtent, k.extent) << k.name;
        EXPECT_DOUBLE_EQ(in.liveLow, k.liveLow) << k.name;
        EXPECT_DOUBLE_EQ(in.liveHigh, k.liveHigh) << k.name;
        EXPECT_DOUBLE_EQ(in.lastPrice, k.lastPrice) << k.name;
    }
}

} // namespace
} // namespace veltrane
