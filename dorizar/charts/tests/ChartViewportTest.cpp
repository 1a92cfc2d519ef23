/*
 * Checks the arithmetic that ties bars and prices to pixels, along with the functions that zoom,
 * scroll and pin a view. A view and a plot go through makeViewport to give a viewport, whose
 * mappings are then tested in both directions. The zoom, scroll and pin functions change the view
 * in place, and the tests compare its position, spacing and bar count afterwards. Nearly all tests
 * run tables of named rows, with each expected value worked out from the same plot of 800 x 400
 * px.
 */
#include "charts/ChartViewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

// Spans x 8 to 808 and y 50 to 450. Left and top are not zero, so a mapping that forgot either
// offset would miss its expected value.
constexpr ChartPlotGeometry kPlot{8.0f, 50.0f, 800.0f, 400.0f, 0, false};

// Mode 0 is linear and mode 1 logarithmic; mode 2, percent, is mapped like linear.
ChartPlotGeometry plotWith(int32_t scaleMode, bool inverted)
{
    ChartPlotGeometry plot = kPlot;
    plot.scaleMode = scaleMode;
    plot.inverted = inverted;
    return plot;
}

// A spacing of zero or less means an automatic layout, where the bar width is the plot width
// divided by the visible bars.
ChartViewState explicitView(uint64_t firstBar, double fraction, int64_t barCount, float barSpacing)
{
    return ChartViewState{firstBar, fraction, barCount, barSpacing};
}

// The view keeps its position split into a whole bar and a fraction, so tests add the two before
// comparing.
double positionOf(const ChartViewState& view) { return double(view.firstBar) + view.fraction; }

// -- nice axis steps --

struct AxisStepCase {
    const char* name;
    double rough;
    double tick;
    double expected;
};

TEST(NiceAxisStep, PicksNiceMultipleInWholeTicks)
{
    // A rough step goes up to the next of 1, 2, 2.5, 5 or 10 times a power of ten, then to whole
    // ticks. Rough 3 with tick 2 first becomes 5, which is 2.5 ticks, and ends as 3 ticks, or 6.
    // Tick 0 means there is no tick to round to.
    const AxisStepCase cases[] = {
        {"below one rounds to one", 0.7, 0, 1},
        {"to two", 1.5, 0, 2},
        {"to two and a half", 2.3, 0, 2.5},
        {"to five", 3, 0, 5},
        {"to ten", 7, 0, 10},
        {"exact power stays", 1000, 0, 1000},
        {"two in the hundreds", 130, 0, 200},
        {"never less than one tick", 0.07, 0.25, 0.25},
        {"fifty in quarter ticks", 37, 0.25, 50},
        {"rounded to whole ticks", 3, 2, 6},
        {"zero rough gives the tick", 0, 0.25, 0.25},
        {"negative rough gives the tick", -4, 0.5, 0.5},
    };
    for (const AxisStepCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(niceAxisStep(c.rough, c.tick), c.expected, 1e-12);
    }
}

// -- viewport construction --

struct ViewportScaleCase {
    const char* name;
    int32_t scaleMode;
    double low;
    double high;
    bool logScale;
    double priceRange;
};

TEST(MakeViewport, LogAxisOnlyWithTwoPositiveDistinctEnds)
{
    // A log axis needs a positive low and a high above it; otherwise the viewport falls back to
    // linear even in log mode. The price range never goes below 1e-9, so a flat or reversed range
    // still leaves something to divide by.
    const ViewportScaleCase cases[] = {
        {"linear mode", 0, 100, 200, false, 100},
        {"log mode", 1, 100, 200, true, 100},
        {"log with low 0 falls back to linear", 1, 0, 200, false, 200},
        {"log with negative low falls back to linear", 1, -5, 200, false, 205},
        {"log with low equal high falls back to linear", 1, 150, 150, false, 1e-9},
        {"flat linear range", 0, 150, 150, false, 1e-9},
        {"inverted range keeps the floor", 0, 200, 100, false, 1e-9},
        {"percent mode is linear", 2, 100, 200, false, 100},
    };
    for (const ViewportScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartViewport vp = makeViewport(ChartViewState{}, plotWith(c.scaleMode, false), c.low, c.high);
        EXPECT_EQ(vp.logScale, c.logScale);
        EXPECT_FLOAT_EQ(vp.priceRange, float(c.priceRange));
        EXPECT_FLOAT_EQ(vp.priceTop, float(c.high));
        if (c.logScale) {
            EXPECT_DOUBLE_EQ(vp.logHigh, std::log(c.high));
            EXPECT_DOUBLE_EQ(vp.logRange, std::log(c.high) - std::log(c.low));
        } else {
            // On a linear axis the log fields hold the neutral values 0 and 1, so they never carry
            // a logarithm of a zero or negative price.
            EXPECT_EQ(vp.logHigh, 0.0);
            EXPECT_EQ(vp.logRange, 1.0);
        }
    }
}

struct ViewportWidthCase {
    const char* name;
    ChartViewState view;
    float barWidth;
    double firstBar;
};

TEST(MakeViewport, BarWidthAndFirstBarFromView)
{
    // Automatic widths divide the 800 px: 100 bars give 8 and 200 give 4. Zero visible bars count
    // as one, which gives 800 instead of a division by zero.
    const ViewportWidthCase cases[] = {
        {"automatic width", explicitView(10, 0.0, 100, 0), 8.0f, 10.0},
        {"override wins", explicitView(10, 0.5, 100, 12.5f), 12.5f, 10.5},
        {"negative override is automatic", explicitView(3, 0.25, 200, -1), 4.0f, 3.25},
        {"zero visible counts as one", explicitView(0, 0.0, 0, 0), 800.0f, 0.0},
    };
    for (const ViewportWidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartViewport vp = makeViewport(c.view, kPlot, 100, 200);
        EXPECT_FLOAT_EQ(vp.barWidth, c.barWidth);
        // barWidthOf must agree with the viewport, since the tests below, like any caller, may
        // work from the view alone.
        EXPECT_FLOAT_EQ(barWidthOf(c.view, kPlot.width), c.barWidth);
        EXPECT_DOUBLE_EQ(vp.firstBar, c.firstBar);
        EXPECT_FLOAT_EQ(vp.left, kPlot.left);
        EXPECT_FLOAT_EQ(vp.top, kPlot.top);
        EXPECT_FLOAT_EQ(vp.height, kPlot.height);
    }
}

// -- price mapping --

struct PriceMapCase {
    const char* name;
    int32_t scaleMode;
    bool inverted;
    double low;
    double high;
};

// Shared by the edge test and the round trip, so a new row here is checked by both.
const PriceMapCase kPriceMapCases[] = {
    {"linear", 0, false, 100, 200},
    {"linear inverted", 0, true, 100, 200},
    {"log", 1, false, 10, 1000},
    {"log inverted", 1, true, 10, 1000},
    {"linear below zero", 0, false, -50, 50},
};

TEST(ChartViewportPrices, EndsOfRangeSitOnPlotEdges)
{
    const float bottom = kPlot.top + kPlot.height;
    for (const PriceMapCase& c : kPriceMapCases) {
        SCOPED_TRACE(c.name);
        const ChartViewport vp = makeViewport(ChartViewState{}, plotWith(c.scaleMode, c.inverted), c.low, c.high);
        // The y axis grows downwards, so the high sits at 50 and the low at 450, and inverting the
        // plot swaps them.
        EXPECT_NEAR(vp.priceToY(c.high), c.inverted ? bottom : kPlot.top, 1e-3);
        EXPECT_NEAR(vp.priceToY(c.low), c.inverted ? kPlot.top : bottom, 1e-3);
    }
}

TEST(ChartViewportPrices, MiddleOfPlotIsArithmeticOrGeometricMean)
{
    const float middle = kPlot.top + kPlot.height / 2;
    const ChartViewport linear = makeViewport(ChartViewState{}, plotWith(0, false), 10, 1000);
    const ChartViewport log = makeViewport(ChartViewState{}, plotWith(1, false), 10, 1000);
    // The middle is y 250. On the linear axis that is (10 + 1000) / 2 = 505, on the log axis the
    // square root of 10 x 1000, which is 100.
    EXPECT_NEAR(linear.priceToY(505), middle, 1e-3);
    EXPECT_NEAR(log.priceToY(100), middle, 1e-3);
    EXPECT_NEAR(log.yToPrice(middle), 100, 1e-3);
}

TEST(ChartViewportPrices, YToPriceInvertsPriceToY)
{
    for (const PriceMapCase& c : kPriceMapCases) {
        const ChartViewport vp = makeViewport(ChartViewState{}, plotWith(c.scaleMode, c.inverted), c.low, c.high);
        // The share 1.3 lies past the high: 230 on a 100 to 200 axis maps to y -70. The mapping
        // must go on beyond the plot and come back unclamped.
        for (const double share : {0.0, 0.1, 0.37, 0.5, 0.92, 1.0, 1.3}) {
            const double price = c.low + share * (c.high - c.low);
            SCOPED_TRACE(testing::Message() << c.name << " price " << price);
            // y travels as a float, so the round trip is good to float precision.
            EXPECT_NEAR(vp.yToPrice(vp.priceToY(price)), price, std::abs(price) * 1e-5 + 1e-4);
        }
    }
}

TEST(ChartViewportPrices, LogAxisClampsNonPositivePricesInsteadOfFailing)
{
    const ChartViewport vp = makeViewport(ChartViewState{}, plotWith(1, false), 10, 1000);
    // The logarithm of 0 is minus infinity, and such a y would spoil whatever is drawn from it.
    // The clamp gives a finite y below the plot's bottom instead.
    const float y = vp.priceToY(0);
    EXPECT_TRUE(std::isfinite(y));
    EXPECT_GT(y, kPlot.top + kPlot.height);
}

// -- bar mapping --

TEST(ChartViewportBars, BarCentresAndBackAgain)
{
    const ChartViewport vp = makeViewport(explicitView(100, 0.5, 50, 16), kPlot, 1, 2);
    // Bar 100 is half scrolled out: its centre sits on the left edge.
    EXPECT_FLOAT_EQ(vp.barToX(100), kPlot.left);
    // With the view starting at 100.5, bar 101 begins 8 px into the plot and its centre is another
    // 8 px on, at x 24.
    EXPECT_FLOAT_EQ(vp.barToX(101), kPlot.left + 16);
    for (const uint64_t bar : {101u, 102u, 130u, 148u})
        EXPECT_EQ(vp.xToBar(vp.barToX(bar)), bar) << "bar " << bar;
}

struct XToBarCase {
    const char* name;
    ChartViewState view;
    float x;
    uint64_t expected;
};

TEST(ChartViewportBars, XToBarFloorsAndStopsAtZero)
{
    // The bar is (x - left) / width plus the view's position, rounded down. At x 15.9 that is
    // 40.99, still bar 40. With a position of 40.5, x 12 gives exactly 41. Left of the plot, -13.5
    // + 2 is negative and stops at 0, as the result is unsigned.
    const XToBarCase cases[] = {
        {"left edge", explicitView(40, 0, 100, 8), 8.0f, 40},
        {"just before the second bar", explicitView(40, 0, 100, 8), 15.9f, 40},
        {"second bar", explicitView(40, 0, 100, 8), 16.0f, 41},
        {"fractional scroll", explicitView(40, 0.5, 100, 8), 12.0f, 41},
        {"left of the plot clamps to bar 0", explicitView(2, 0, 100, 8), -100.0f, 0},
        {"zero width does not divide by zero", explicitView(7, 0, 100, 0.0f), 8.0f, 7},
    };
    for (const XToBarCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChartViewport vp = makeViewport(c.view, kPlot, 1, 2);
        // A spacing of 0 would give an automatic 8 px here, so the zero width has to be forced
        // onto the finished viewport.
        if (c.view.barSpacing == 0.0f)
            vp.barWidth = 0;
        EXPECT_EQ(vp.xToBar(c.x), c.expected);
    }
}

TEST(ChartViewportBars, XToBarSaturatesFarRight)
{
    ChartViewport vp = makeViewport(explicitView(0, 0, 100, 8), kPlot, 1, 2);
    // Zero width and the largest float push the bar number past what 64 bits hold. Converting such
    // a value to an integer is undefined in C++, so it has to stop at the maximum first.
    vp.barWidth = 0;
    EXPECT_EQ(vp.xToBar(std::numeric_limits<float>::max()), std::numeric_limits<uint64_t>::max());
}

// -- bar width --

struct ClampWidthCase {
    const char* name;
    float requested;
    float plotWidth;
    int64_t barCount;
    float expected;
};

TEST(ClampBarWidth, KeepsEveryBarAndTwentyFourSlotsInView)
{
    // The floor is plot width / (bars + 24), kept between 1 and 64. Ten bars on 800 px give 800 /
    // 34 = 23.5, so 5 is raised to that. One bar on 100000 px would give 4000 and is held at 64.
    // Without bars the floor is plain 1, which is why 3 stays as it is.
    const ClampWidthCase cases[] = {
        {"many bars floor at one pixel", 0.2f, 800, 2000, 1.0f},
        {"few bars raise the floor", 5, 800, 10, 800.0f / 34},
        {"too wide caps at 64", 100, 800, 10, 64},
        {"in range stays", 30, 800, 10, 30},
        {"no bars floor at one", 0.5f, 800, 0, 1},
        {"no bars in range stays", 3, 800, 0, 3},
        {"floor itself capped at 64", 5, 100000, 1, 64},
    };
    for (const ClampWidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(clampBarWidth(c.requested, c.plotWidth, c.barCount), c.expected);
    }
}

// -- pinning the automatic layout --

struct PinCase {
    const char* name;
    ChartViewState view;
    int64_t bars;
    ChartViewState expected;
};

TEST(PinAutoLayout, FixesNewestBarsAsExplicitLayout)
{
    // Pinning turns an automatic view into an explicit one on the newest bars: 500 - 120 = 380, at
    // 800 / 120 px. With only 50 bars the width is 800 / 50 = 16. A zero count is laid out as 120
    // but stays 0 in the view. The old position of 3.5 is dropped.
    const PinCase cases[] = {
        {"newest 120 of 500", explicitView(3, 0.5, 120, 0), 500, explicitView(380, 0, 120, 800.0f / 120)},
        {"fewer bars than visible", explicitView(0, 0, 120, 0), 50, explicitView(0, 0, 120, 16)},
        {"zero visible means 120", explicitView(0, 0, 0, 0), 500, explicitView(380, 0, 0, 800.0f / 120)},
        {"explicit layout untouched", explicitView(7, 0.25, 60, 9), 500, explicitView(7, 0.25, 60, 9)},
        {"no bars untouched", explicitView(7, 0.25, 60, 0), 0, explicitView(7, 0.25, 60, 0)},
    };
    for (const PinCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChartViewState view = c.view;
        pinAutoLayout(view, c.bars, kPlot.width);
        EXPECT_EQ(view.firstBar, c.expected.firstBar);
        EXPECT_DOUBLE_EQ(view.fraction, c.expected.fraction);
        EXPECT_EQ(view.barCount, c.expected.barCount);
        EXPECT_FLOAT_EQ(view.barSpacing, c.expected.barSpacing);
    }
}

// -- zoom --

class ZoomViewTest : public testing::Test {
protected:
    static constexpr int64_t kBars = 1000;
    // 100 bars of 8 px, starting at bar 500.
    ChartViewState view = explicitView(500, 0, 100, 8);

    // The exact bar position under x.
    double barPositionAt(float x) const
    {
        return (x - kPlot.left) / barWidthOf(view, kPlot.width) + positionOf(view);
    }
};

TEST_F(ZoomViewTest, AnchorBarStaysUnderAnchor)
{
    const struct {
        const char* name;
        float factor;
        // In the first row x 408 is 400 px into the plot, 50 bars at 8 px, so it shows position
        // 550. At 16 px only 25 bars fit before it, and the view must start at 525.
        float anchorX;
    } cases[] = {
        {"in at the middle", 2.0f, 408},
        {"out at the middle", 0.5f, 408},
        {"odd factor near the right", 1.37f, 790},
        {"in at the left edge", 3.0f, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The view is a member changed by the zoom, so each row sets it back to the start.
        view = explicitView(500, 0, 100, 8);
        const double before = barPositionAt(c.anchorX);
        zoomViewBy(view, c.factor, c.anchorX, kPlot.left, kPlot.width, kBars);
        EXPECT_FLOAT_EQ(view.barSpacing, 8 * c.factor);
        // The count is cut, not rounded: factor 1.37 gives 10.96 px, and 800 / 10.96 = 72.99
        // leaves 72 bars.
        EXPECT_EQ(view.barCount, int64_t(kPlot.width / view.barSpacing));
        EXPECT_NEAR(barPositionAt(c.anchorX), before, 1e-4);
    }
}

TEST_F(ZoomViewTest, ZoomInKeepsTenBarsVisible)
{
    // 64 px on a 400 px plot would leave 6 bars.
    zoomView(view, 64, 208, kPlot.left, 400, kBars);
    EXPECT_FLOAT_EQ(view.barSpacing, 64);
    EXPECT_EQ(view.barCount, 10);
}

TEST_F(ZoomViewTest, ZoomOutKeepsAtMost5000Bars)
{
    // At 1 px a bar this plot has room for 20000 bars, so the count is held at 5000. With 100000
    // bars the width floor stays at 1 px and does not get in the way.
    zoomView(view, 1, 408, kPlot.left, 20000, 100000);
    EXPECT_FLOAT_EQ(view.barSpacing, 1);
    EXPECT_EQ(view.barCount, 5000);
}

TEST_F(ZoomViewTest, RequestedWidthIsClamped)
{
    zoomView(view, 500, 408, kPlot.left, kPlot.width, kBars);
    EXPECT_FLOAT_EQ(view.barSpacing, 64);
    // The smallest width is 1 px here, as 800 px over 1000 bars and 24 slots would be less than
    // that.
    zoomView(view, 0.01f, 408, kPlot.left, kPlot.width, kBars);
    EXPECT_FLOAT_EQ(view.barSpacing, 1);
}

TEST_F(ZoomViewTest, ZoomFromAutomaticLayoutUsesPlotWidthOverVisible)
{
    view = explicitView(900, 0, 100, 0); // automatic: 8 px
    const double before = barPositionAt(408);
    // The zoom starts from the automatic 800 / 100 = 8 px, not from the stored 0, and leaves the
    // view explicit at 16 px.
    zoomViewBy(view, 2.0f, 408, kPlot.left, kPlot.width, kBars);
    EXPECT_FLOAT_EQ(view.barSpacing, 16);
    EXPECT_NEAR(barPositionAt(408), before, 1e-4);
}

// -- scroll --

struct ScrollCase {
    const char* name;
    int64_t bars;
    int64_t visible;
    double position;
    double expected;
};

TEST(ScrollViewTo, ClampsToLimits)
{
    // A view of 100 stops at 1000 - 100 + 24 = 924. For a view of 20 the same 24 slots would
    // scroll past every bar, so it stops at 995 with 5 bars still showing. NaN has to be caught on
    // its own, since every ordered comparison with it is false.
    const ScrollCase cases[] = {
        {"inside", 1000, 100, 300.25, 300.25},
        {"past newest stops 24 slots beyond", 1000, 100, 5000, 924},
        {"narrow view stops a quarter screen beyond", 1000, 20, 5000, 995},
        {"before oldest stops at 0", 1000, 100, -50, 0},
        {"NaN stops at 0", 1000, 100, std::nan(""), 0},
        {"fewer bars than visible cannot scroll", 50, 100, 10, 0},
        {"as many bars as visible cannot scroll", 100, 100, 10, 0},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChartViewState view = explicitView(0, 0, c.visible, 8);
        scrollViewTo(view, c.position, c.bars);
        EXPECT_DOUBLE_EQ(positionOf(view), c.expected);
        // The fraction stays from 0 up to but not including 1, so each position has one single
        // split into bar and fraction.
        EXPECT_GE(view.fraction, 0.0);
        EXPECT_LT(view.fraction, 1.0);
    }
}

TEST(ScrollViewTo, SplitsWholeAndFraction)
{
    ChartViewState view = explicitView(0, 0, 100, 8);
    scrollViewTo(view, 300.25, 1000);
    EXPECT_EQ(view.firstBar, 300u);
    EXPECT_DOUBLE_EQ(view.fraction, 0.25);
}

TEST(ScrollViewBy, AddsToCurrentPositionWithTheSameLimits)
{
    const struct {
        const char* name;
        double start;
        double delta;
        double expected;
    } cases[] = {
        {"forward across a bar boundary", 300.5, 10.75, 311.25},
        {"back", 300.5, -0.75, 299.75},
        {"back past the oldest", 3, -10, 0},
        {"forward past the newest", 900, 500, 924},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartViewState view = explicitView(0, 0, 100, 8);
        // The start is set through scrollViewTo, so it already keeps the limits before the step is
        // added.
        scrollViewTo(view, c.start, 1000);
        scrollViewBy(view, c.delta, 1000);
        EXPECT_DOUBLE_EQ(positionOf(view), c.expected);
    }
}

// -- label placement --

struct LabelCase {
    const char* name;
    QList<float> placed;
    float y;
    // 1 moves a label down to a larger y, -1 moves it up.
    int direction;
    float gap;
    float expected;
};

// Labels at 0, step, 2 x step and so on, giving a crowded column for the limit on moves.
QList<float> ladder(int count, float step)
{
    QList<float> values;
    for (int i = 0; i < count; ++i)
        values.append(float(i) * step);
    return values;
}

TEST(PlaceLabelAvoidingOverlap, MovesUntilClearAndAppends)
{
    // A label closer than the gap to a placed one moves by the whole gap and the scan starts over.
    // From 104 with gap 12: too near 100, so 116; too near 110, so 128. Exactly the gap apart
    // counts as clear. The last row still overlaps at 160 but stops after 16 moves, which bounds
    // the loop.
    const LabelCase cases[] = {
        {"down past two labels", {100, 110}, 104, 1, 12, 128},
        {"up past two labels", {100, 110}, 104, -1, 12, 80},
        {"gap 0 keeps y", {100, 110}, 104, 1, 0, 104},
        {"negative gap keeps y", {100, 110}, 104, 1, -3, 104},
        {"nothing placed", {}, 42, 1, 12, 42},
        {"clear already", {100}, 112, 1, 12, 112},
        {"rescans from the first after a move", {116, 100}, 104, 1, 12, 128},
        {"stops after 16 moves", ladder(31, 10), 0, 1, 10, 160},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The function appends to the list it is given, so each row works on a copy and the sizes
        // can be compared.
        QList<float> placed = c.placed;
        EXPECT_FLOAT_EQ(placeLabelAvoidingOverlap(placed, c.y, c.direction, c.gap), c.expected);
        // The label is appended in every row, even when the gap is 0 or negative, so later labels
        // can see it.
        ASSERT_EQ(placed.size(), c.placed.size() + 1);
        EXPECT_FLOAT_EQ(placed.last(), c.expected);
    }
}

// -- small arithmetic --

TEST(EasingFactor, ExponentialApproachOrOneWhenNotPositive)
{
    const struct {
        const char* name;
        double elapsed;
        double constant;
        double expected;
    } cases[] = {
        {"one time constant", 1, 1, 1 - std::exp(-1.0)},
        {"half a constant", 8, 16, 1 - std::exp(-0.5)},
        {"no time elapsed", 0, 1, 1},
        {"zero constant", 1, 0, 1},
        {"negative elapsed", -1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(easingFactor(c.elapsed, c.constant), c.expected);
    }
}

TEST(PositionPnl, QuantityTimesMoveWhenMarked)
{
    const struct {
        const char* name;
        int32_t quantity;
        double average;
        double mark;
        double expected;
    } cases[] = {
        {"long gains", 10, 100, 105, 50},
        {"short loses", -10, 100, 105, -50},
        {"flat", 0, 100, 105, 0},
        {"no mark", 10, 100, 0, 0},
        {"negative mark", 10, 100, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(positionPnl(c.quantity, c.average, c.mark), c.expected);
    }
}

} // namespace
} // namespace veltrane
