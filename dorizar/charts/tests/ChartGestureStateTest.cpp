/*
 * Checks the rules of ChartGestureState without a widget: begin calls take pointer positions and
 * the state at the press, later calls take new positions, and the results come back as plain
 * values. The first tests cross the tables of begin and end calls, since one drag at a time is the
 * rule the others rest on. Later tests take a single kind of drag from begin to end, then check
 * wheel steps and the static arithmetic for pane weights. Rows that need an object build a fresh
 * one, because drag, moved flag and wheel remainder stay in it.
 */
#include "charts/ChartGestureState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace veltrane {
namespace {

using Drag = ChartGestureState::Drag;

struct Begin {
    const char* name;
    Drag drag;
    std::function<bool(ChartGestureState&)> run;
};

const std::vector<Begin>& begins()
{
    static const std::vector<Begin> all = {
        {"pan", Drag::Pan, [](ChartGestureState& g) { return g.beginPan(100, 200, 40.0, {}); }},
        {"price axis", Drag::PriceAxis, [](ChartGestureState& g) { return g.beginPriceAxisDrag(300, 1.5, {}); }},
        {"time axis", Drag::TimeAxis, [](ChartGestureState& g) { return g.beginTimeAxisDrag(50, 8.0f); }},
        {"divider", Drag::Divider,
         [](ChartGestureState& g) { return g.beginDividerDrag(1, 400, 60, 200, {7, 8}, {1.0, 1.0}); }},
    };
    return all;
}

// Every drag ends its own way; each leaves the others alone.
struct End {
    const char* name;
    Drag drag;
    std::function<void(ChartGestureState&)> run;
};

const std::vector<End>& ends()
{
    static const std::vector<End> all = {
        {"pan", Drag::Pan, [](ChartGestureState& g) { g.endPan(100, 200, 0); }},
        {"price axis", Drag::PriceAxis, [](ChartGestureState& g) { g.endPriceAxisDrag(1.0); }},
        {"time axis", Drag::TimeAxis, [](ChartGestureState& g) { g.endTimeAxisDrag(8.0f); }},
        {"divider", Drag::Divider, [](ChartGestureState& g) { g.endDividerDrag(); }},
    };
    return all;
}

TEST(ChartGestureStateTest, ADragBeginsOnlyWhileNoneRuns)
{
    // The pairs include a kind with itself, so a pan is also refused during a pan. drag() is read
    // again because a refused begin must leave the running drag as it was.
    for (const Begin& first : begins()) {
        for (const Begin& second : begins()) {
            ChartGestureState g;
            ASSERT_TRUE(first.run(g)) << first.name;
            EXPECT_EQ(g.drag(), first.drag) << first.name;
            EXPECT_FALSE(second.run(g)) << second.name << " during " << first.name;
            EXPECT_EQ(g.drag(), first.drag) << second.name << " during " << first.name;
        }
    }
}

TEST(ChartGestureStateTest, EachEndEndsOnlyItsOwnDrag)
{
    for (const Begin& begin : begins()) {
        for (const End& end : ends()) {
            ChartGestureState g;
            ASSERT_TRUE(begin.run(g));
            end.run(g);
            // An end call of another kind has to be ignored: endPan during a divider drag leaves
            // Drag::Divider. Four of the sixteen pairs match and give Drag::None.
            const Drag expected = end.drag == begin.drag ? Drag::None : begin.drag;
            EXPECT_EQ(g.drag(), expected) << "end of " << end.name << " during " << begin.name;
        }
    }
}

TEST(ChartGestureStateTest, CancelReturnsAnyDragToNoneAndANewOneMayBegin)
{
    for (const Begin& begin : begins()) {
        ChartGestureState g;
        ASSERT_TRUE(begin.run(g));
        g.cancel();
        EXPECT_EQ(g.drag(), Drag::None) << begin.name;
        EXPECT_EQ(g.dividerIndex(), -1) << begin.name;
        EXPECT_TRUE(g.dividerWeightsAt(500).isEmpty()) << begin.name;
        EXPECT_TRUE(begin.run(g)) << begin.name << " again";
    }
}

TEST(ChartGestureStateTest, ADividerNeedsAnIndexAndAWeightPerPane)
{
    ChartGestureState g;
    EXPECT_FALSE(g.beginDividerDrag(-1, 0, 60, 200, {7}, {1.0}));
    EXPECT_FALSE(g.beginDividerDrag(0, 0, 60, 200, {7, 8}, {1.0}));
    EXPECT_EQ(g.drag(), Drag::None);
    ASSERT_TRUE(g.beginDividerDrag(1, 100, 60, 200, {7, 8}, {1.0, 1.0}));
    EXPECT_EQ(g.dividerIndex(), 1);
    // From the press at 100 to 130 is 30 px. A weight of 1 is 60 px here, so 0.5 passes from the
    // pane below the divider to the one above.
    EXPECT_EQ(g.dividerWeightsAt(130), (QList<double>{1.5, 0.5})) << "half a unit down";
}

TEST(ChartGestureStateTest, TheVerticalPanEngagesOnlyInsideAPanAndEndsWithIt)
{
    ChartGestureState g;
    EXPECT_FALSE(g.engageVerticalPan(0, 100, 10, 20)) << "no pan";
    ASSERT_TRUE(g.beginPan(100, 200, 0, {}));
    // Distances count from the press at (100, 200): 8 px is still at the limit, 20 px across
    // outweighs 10 px down, and 20 px straight down would do but for low and high both being 20.
    EXPECT_FALSE(g.engageVerticalPan(100, 208, 10, 20)) << "8 px is not yet a move";
    EXPECT_FALSE(g.engageVerticalPan(120, 210, 10, 20)) << "more sideways than up or down";
    EXPECT_FALSE(g.engageVerticalPan(100, 220, 20, 20)) << "an empty range";
    EXPECT_FALSE(g.verticalPanRange(230, 400, false, false).has_value());
    EXPECT_TRUE(g.engageVerticalPan(100, 220, 10, 20));
    EXPECT_FALSE(g.engageVerticalPan(100, 240, 10, 20)) << "engaged once";
    EXPECT_TRUE(g.verticalPanEngaged());
    g.endPan(100, 240, 0);
    EXPECT_FALSE(g.verticalPanEngaged());
    EXPECT_FALSE(g.verticalPanRange(260, 400, false, false).has_value());
}

TEST(ChartGestureStateTest, TheVerticalPanMovesTheRangeItEngagedOn)
{
    // dy as a share of the 400 px plot shifts both ends: 100 / 400 of a span of 100 is 25, giving
    // 125..225, and inversion flips the sign. On a log scale the shift is a ratio: half the plot
    // is half of log(400 / 100), so both ends double to 200..800.
    struct Case {
        const char* name;
        int dy;
        bool inverted;
        bool log;
        double low;
        double high;
    };
    // Engaged at y 220 on 100..200 (log: 100..400) over a 400 px plot.
    const std::vector<Case> cases = {
        {"down a quarter", 100, false, false, 125, 225},
        {"up a quarter", -100, false, false, 75, 175},
        {"inverted down a quarter", 100, true, false, 75, 175},
        {"log down half", 200, false, true, 200, 800},
    };
    for (const Case& k : cases) {
        ChartGestureState g;
        ASSERT_TRUE(g.beginPan(100, 200, 0, {}));
        const double high = k.log ? 400 : 200;
        // Engaging fixes the y and the range that later moves are measured from, so the 20 px
        // between the press and this point shift nothing.
        ASSERT_TRUE(g.engageVerticalPan(100, 220, 100, high)) << k.name;
        const auto range = g.verticalPanRange(220 + k.dy, 400, k.inverted, k.log);
        ASSERT_TRUE(range.has_value()) << k.name;
        EXPECT_NEAR(range->first, k.low, 1e-9) << k.name;
        EXPECT_NEAR(range->second, k.high, 1e-9) << k.name;
    }
}

TEST(ChartGestureStateTest, APanFollowsThePointerFromItsAnchor)
{
    ChartGestureState g;
    ASSERT_TRUE(g.beginPan(100, 200, 40.0, {}));
    // Worked out from the anchor and not from the call before: 40 + 40 / 10 = 44 here, and 40 - 60
    // / 10 = 34 on the next line.
    EXPECT_DOUBLE_EQ(g.panPosition(60, 10.0f), 44.0) << "40 px left at 10 px a bar";
    EXPECT_DOUBLE_EQ(g.panPosition(160, 10.0f), 34.0);
    // 100 px at 0.4 px a bar would be a jump of 250 bars, so for bars this narrow the anchor
    // position comes back unchanged.
    EXPECT_DOUBLE_EQ(g.panPosition(0, 0.4f), 40.0) << "bars too narrow to follow";
}

TEST(ChartGestureStateTest, APanReleasedInPlaceIsAClickThatGivesTheRangeBack)
{
    struct Case {
        const char* name;
        int dx;
        int dy;
        bool click;
        bool moved;
    };
    // Click and moved have separate limits with a gap between them: 6 px down or 12 px across is
    // neither. 5 px on both axes is still a click, and 13 px sideways counts as moved.
    const std::vector<Case> cases = {
        {"still", 0, 0, true, false},
        {"within 5 px", 5, -5, true, false},
        {"6 px down", 0, 6, false, false},
        {"12 px across", 12, 0, false, false},
        {"13 px across", -13, 0, false, true},
    };
    const ChartPriceRangeState saved{true, true, 10, 20};
    for (const Case& k : cases) {
        ChartGestureState g;
        ASSERT_TRUE(g.beginPan(100, 200, 0, saved));
        const ChartGestureState::PanEnd end = g.endPan(100 + k.dx, 200 + k.dy, 0);
        EXPECT_EQ(end.click, k.click) << k.name;
        EXPECT_EQ(g.moved(), k.moved) << k.name;
        // The range saved at the press comes back whether or not this was a click, so restoring it
        // is left to the caller.
        EXPECT_EQ(end.savedRange.low, 10) << k.name;
        EXPECT_EQ(end.savedRange.high, 20) << k.name;
    }
}

TEST(ChartGestureStateTest, APanLeavesAKineticScrollOnlyWhileThePointerStillMoved)
{
    struct Case {
        const char* name;
        double releaseMs; // the last sample was at 30
        int releaseX;
        double step;      // bars per 10 ms sample
        double velocity;  // expected, 0 for none
    };
    // One bar per 10 ms is 100 bars/s. The smoothed speed starts at 0 and keeps 0.55 of its old
    // value at each of three intervals, reaching 100 * (1 - 0.166375) = 83.36. The fast row would
    // reach about 8336 and is cut to 220; the drift reaches about 0.083 and is dropped.
    const std::vector<Case> cases = {
        {"released 20 ms after the last move keeps the speed", 50, 200, 1.0, 100.0 * (1 - std::pow(0.55, 3))},
        {"a fast throw is capped", 50, 200, 100.0, 220},
        {"a pointer held still 70 ms leaves none", 100, 200, 1.0, 0},
        {"a slow drift leaves none", 50, 200, 0.001, 0},
        {"a click leaves none", 50, 102, 1.0, 0},
    };
    for (const Case& k : cases) {
        ChartGestureState g;
        ASSERT_TRUE(g.beginPan(100, 200, 0, {}));
        for (int i = 0; i < 4; ++i)
            g.samplePanVelocity(i * 10.0, i * k.step);
        const ChartGestureState::PanEnd end = g.endPan(k.releaseX, 200, k.releaseMs);
        EXPECT_NEAR(end.kineticVelocity, k.velocity, 1e-6) << k.name;
    }
}

TEST(ChartGestureStateTest, AxisDragsZoomAgainstTheirPressAndSayWhetherTheyMoved)
{
    ChartGestureState g;
    ASSERT_TRUE(g.beginPriceAxisDrag(300, 1.5, {true, true, 10, 20}));
    // The factor is 1 plus the upward travel over 200 px and leaves out the zoom of 1.5 given at
    // the press. y 2000 gives 1 - 8.5, raised to 0.2, and y -5000 gives 27.5, cut to 8.
    EXPECT_DOUBLE_EQ(g.priceAxisFactor(200), 1.5) << "100 px up";
    EXPECT_DOUBLE_EQ(g.priceAxisFactor(2000), 0.2) << "never below 0.2";
    EXPECT_DOUBLE_EQ(g.priceAxisFactor(-5000), 8.0) << "never above 8";
    EXPECT_EQ(g.priceAxisPressRange().high, 20);
    // Moved compares the zoom at the end with the one at the press, not the path between, so a
    // drag that comes back leaves the flag clear.
    g.endPriceAxisDrag(1.5);
    EXPECT_FALSE(g.moved()) << "the zoom came back to its press";

    ASSERT_TRUE(g.beginTimeAxisDrag(50, 8.0f));
    EXPECT_DOUBLE_EQ(g.timeAxisFactor(150), 1.5);
    g.endTimeAxisDrag(9.0f);
    EXPECT_TRUE(g.moved());
    g.clearMoved();
    EXPECT_FALSE(g.moved());
}

TEST(ChartGestureStateTest, WheelDeltasBecomeWholeSteps)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, bool>> deltas; // delta, notched
        std::vector<int> steps;
    };
    // Fine deltas collect towards 120 a step: 50 + 50 + 50 = 150 gives one. A change of sign
    // starts afresh, so -40 and -90 make -130 and one step back. In the last row a kept 100 would
    // have turned the final 30 into a second step.
    const std::vector<Case> cases = {
        {"a notch is one step whatever its size", {{240, true}, {-120, true}}, {1, -1}},
        {"fine deltas add up to a step", {{50, false}, {50, false}, {50, false}}, {0, 0, 1}},
        {"two steps in one delta", {{250, false}}, {2}},
        {"a turn back drops the remainder", {{100, false}, {-40, false}, {-90, false}}, {0, 0, -1}},
        {"a notch drops the remainder", {{100, false}, {120, true}, {30, false}}, {0, 1, 0}},
    };
    for (const Case& k : cases) {
        ChartGestureState g;
        std::vector<int> got;
        for (const auto& [delta, notched] : k.deltas)
            got.push_back(g.wheelSteps(delta, notched));
        EXPECT_EQ(got, k.steps) << k.name;
    }
}

TEST(ChartGestureStateTest, DraggedDividersKeepWeightsWithinLimits)
{
    struct Case {
        const char* name;
        int index;
        double dy;
        QList<double> before;
        QList<double> after;
    };
    constexpr double kUnit = 60;
    constexpr double kTotal = 200;
    // Divider 0 scales the whole block by 1 - dy / 200 and holds the weights to 0.35..5, so {1, 1,
    // 3} doubles to {2, 2, 6} and 6 is cut to 5. A divider i above 0 moves dy / 60 from pane i to
    // pane i - 1 and keeps their sum: 4.5 + 2 would become 6.5 + 0, so the upper stops at 5 and
    // the lower gets 1.5.
    const std::vector<Case> cases = {
        {"top divider up by the whole block doubles, capped at 5", 0, -kTotal, {1, 1, 3}, {2, 2, 5}},
        {"top divider down by half halves", 0, kTotal / 2, {1, 2}, {0.5, 1}},
        {"top divider down past the block stops at 0.35", 0, 3 * kTotal, {1, 3}, {0.35, 0.35}},
        {"inner divider down half a unit", 1, kUnit / 2, {1, 1}, {1.5, 0.5}},
        {"inner divider down too far leaves 0.35 below", 1, 10 * kUnit, {1, 1}, {1.65, 0.35}},
        {"inner divider up too far leaves 0.35 above", 1, -10 * kUnit, {1, 1}, {0.35, 1.65}},
        {"upper pane stops at 5", 2, 2 * kUnit, {1, 4.5, 2}, {1, 5, 1.5}},
        {"unknown divider changes nothing", 3, kUnit, {1, 2}, {1, 2}},
    };
    for (const Case& k : cases) {
        const QList<double> got = ChartGestureState::draggedPaneWeights(k.index, k.dy, kUnit, kTotal, k.before);
        // Asserted and not just expected, because the loop below indexes the expected list by the
        // size of the result.
        ASSERT_EQ(got.size(), k.after.size()) << k.name;
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], k.after[i], 1e-9) << k.name << " pane " << i;
    }
}

} // namespace
} // namespace veltrane
