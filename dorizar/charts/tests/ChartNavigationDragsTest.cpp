/*
 * Drives the chart's navigation with pixel positions and hand-set times, then checks the scales,
 * pane weights and gesture state. A rig owns the gesture state, the time scale and the price
 * scale, and a short-lived ChartNavigationDrags works on them for each call, so a drag begun
 * through one object is moved and ended through another. The usual order is begin, move, then
 * endPan or release. Divider tests use a larger rig that adds a study list and a pane layout.
 * Times are passed in milliseconds, so no speed depends on the clock.
 */
#include "charts/ChartNavigationDrags.h"

#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

// Far more bars than the 50 in view, which leaves room to scroll both ways from bar 100.
constexpr int64_t kNavDragsBars = 1000;
constexpr float kNavDragsPlotWidth = 500.0f;

// 50 bars of 10 px from bar 100 on a 500 px plot, an automatic price range 100..200.
struct NavDragsRig {
    NavDragsRig()
    {
        // 50 bars of 10 px fill the 500 px plot exactly, so 10 px of pointer travel is one bar in
        // the pan cases.
        time.show(100, 50, 10.0f);
        price.setRangeNow(100.0, 200.0);
    }
    // Returns a new object on every call. What a drag remembers between calls therefore has to
    // live in gesture, time or price, and the rig must outlive the object it hands out.
    ChartNavigationDrags drags() { return ChartNavigationDrags(gesture, time, price); }

    ChartGestureState gesture;
    ChartTimeScale time;
    ChartPriceScale price;
    ChartPlotGeometry plot{8.0f, 50.0f, kNavDragsPlotWidth, 300.0f};
};

TEST(ChartNavigationDragsTest, ThePanScrollsABarPerBarWidthAndEngagesTheVerticalPanOnlyPastTheThreshold)
{
    struct Case {
        const char* name;
        int dx;
        int dy;
        double position;
        // True when the vertical pan engages, which also turns the price range manual.
        bool held;
    };
    // At 10 px a bar, 30 px to the right takes the position from 100 to 97, and 50 px to the left
    // takes it to 105. The vertical pan needs more than 8 px up or down and more travel that way
    // than sideways: 9 against 2 engages it, 15 against 20 does not. Engaging it does not stop the
    // scroll, so the 2 px still give 99.8.
    const std::vector<Case> cases = {
        {"right shows older bars", 30, 0, 97.0, false},
        {"left shows newer bars", -50, 0, 105.0, false},
        {"8 px up stays horizontal", 0, -8, 100.0, false},
        {"9 px down pans the prices", 2, 9, 99.8, true},
        {"more sideways than up stays horizontal", 20, -15, 98.0, false},
    };
    for (const Case& k : cases) {
        NavDragsRig rig;
        ASSERT_TRUE(rig.drags().beginPan(300, 200, kNavDragsBars, kNavDragsPlotWidth)) << k.name;
        rig.drags().movePan(300 + k.dx, 200 + k.dy, kNavDragsBars, kNavDragsPlotWidth, rig.plot, 1000.0);
        EXPECT_NEAR(rig.time.position(), k.position, 1e-9) << k.name;
        EXPECT_EQ(rig.price.isManual(), k.held) << k.name;
        if (k.held) {
            // The engaging move is the vertical pan's origin; the next one moves the prices.
            rig.drags().movePan(300 + k.dx, 200 + k.dy + 30, kNavDragsBars, kNavDragsPlotWidth, rig.plot, 1010.0);
            EXPECT_GT(rig.price.low(), 100.0) << k.name << ": dragging down shows higher prices";
            EXPECT_NEAR(rig.price.high() - rig.price.low(), 100.0, 1e-9) << k.name << ": the span stays";
        } else {
            EXPECT_DOUBLE_EQ(rig.price.low(), 100.0) << k.name;
        }
    }
}

TEST(ChartNavigationDragsTest, ThePriceAxisDragStretchesTheZoomFromItsPressWithinItsBounds)
{
    struct Case {
        const char* name;
        int dy;
        bool zoomsIn;
    };
    const std::vector<Case> cases = {{"up zooms in", -60, true}, {"down zooms out", 60, false}};
    for (const Case& k : cases) {
        NavDragsRig rig;
        ASSERT_TRUE(rig.drags().beginPriceAxisDrag(300)) << k.name;
        rig.drags().movePriceAxisDrag(300 + k.dy, false);
        EXPECT_EQ(rig.price.scaleFactor() > 1.0, k.zoomsIn) << k.name;
        EXPECT_NE(rig.price.scaleFactor(), 1.0) << k.name;
        // A second move is measured from the press, not from the last move.
        const double once = rig.price.scaleFactor();
        rig.drags().movePriceAxisDrag(300 + k.dy, false);
        EXPECT_DOUBLE_EQ(rig.price.scaleFactor(), once) << k.name;
    }
    // A pull far beyond any screen has to stop at the upper bound exactly instead of growing on.
    NavDragsRig far;
    far.drags().beginPriceAxisDrag(300);
    far.drags().movePriceAxisDrag(-100000, false);
    EXPECT_DOUBLE_EQ(far.price.scaleFactor(), kMaxPriceScaleFactor);
}

TEST(ChartNavigationDragsTest, TheTimeAxisDragKeepsTheNewestBarInViewAtTheRightEdge)
{
    NavDragsRig rig;
    // The bar index at the plot's right edge, 100 + 500 / 10 = 150 at the start. Wider bars mean
    // fewer in view, so the position has to rise with the width to keep the sum: at 12.5 px, for
    // instance, 40 bars fit and the view must start at 110.
    const auto rightEdgeBar = [&rig] {
        return rig.time.position() + kNavDragsPlotWidth / rig.time.barWidth(kNavDragsPlotWidth);
    };
    const double before = rightEdgeBar();
    ASSERT_TRUE(rig.drags().beginTimeAxisDrag(300, kNavDragsBars, kNavDragsPlotWidth));
    rig.drags().moveTimeAxisDrag(380, kNavDragsBars, int(kNavDragsPlotWidth));
    EXPECT_GT(rig.time.barWidth(kNavDragsPlotWidth), 10.0f) << "dragging right widens the bars";
    EXPECT_NEAR(rightEdgeBar(), before, 1e-3);
}

// Each move steps only the drag that runs; the scales stay as they are for any other.
TEST(ChartNavigationDragsTest, AMoveOfADragThatDoesNotRunLeavesTheScalesAlone)
{
    using Step = std::function<void(NavDragsRig&)>;
    struct Case {
        const char* name;
        Step begin;
    };
    // The divider case begins on the gesture state itself, so it needs neither a pane layout nor a
    // study list.
    const std::vector<Case> cases = {
        {"no drag", [](NavDragsRig&) {}},
        {"price axis held", [](NavDragsRig& r) { r.drags().beginPriceAxisDrag(300); }},
        {"time axis held", [](NavDragsRig& r) { r.drags().beginTimeAxisDrag(300, kNavDragsBars, kNavDragsPlotWidth); }},
        {"divider held", [](NavDragsRig& r) { r.gesture.beginDividerDrag(0, 300, 40, 80, {1}, {1.0}); }},
    };
    for (const Case& k : cases) {
        NavDragsRig rig;
        k.begin(rig);
        // Read after the begin, so that the comparison covers the moves alone.
        const double position = rig.time.position();
        const float spacing = rig.time.barWidth(kNavDragsPlotWidth);
        const double factor = rig.price.scaleFactor();
        // The drag that is held is skipped and the other moves are tried. No case begins a pan, so
        // movePan runs in all four.
        if (!rig.gesture.panning())
            rig.drags().movePan(100, 20, kNavDragsBars, kNavDragsPlotWidth, rig.plot, 1000.0);
        if (!rig.gesture.priceAxisDragging())
            rig.drags().movePriceAxisDrag(0, false);
        if (!rig.gesture.timeAxisDragging())
            rig.drags().moveTimeAxisDrag(0, kNavDragsBars, int(kNavDragsPlotWidth));
        EXPECT_DOUBLE_EQ(rig.time.position(), position) << k.name;
        EXPECT_FLOAT_EQ(rig.time.barWidth(kNavDragsPlotWidth), spacing) << k.name;
        EXPECT_DOUBLE_EQ(rig.price.scaleFactor(), factor) << k.name;
        EXPECT_DOUBLE_EQ(rig.price.low(), 100.0) << k.name;
    }
}

// Ties the registry entry to the study list: the rig registers the study under this id and adds
// its panes by it.
constexpr auto kNavDragsPaneType = "test.chart.navdrags.pane";

// A bare study that claims a pane of its own, has no inputs and only clears its output. The
// divider tests need its list entry and weight, not its values.
class NavDragsPaneStudy final : public studies::Study {
public:
    std::string typeId() const override { return kNavDragsPaneType; }
    std::string displayName() const override { return "Pane"; }
    bool ownPane() const override { return true; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }
};

// Three study panes of 40 px with their gaps, stacked from y 300.
struct NavDragsPaneRig : NavDragsRig {
    NavDragsPaneRig()
    {
        // The registry is one shared instance, while a new rig is built for each case. The
        // function-local static registers the type when the first rig is built and not again in
        // this process.
        static const bool registered = [] {
            studies::StudyRegistry::instance().registerStudy(
                {.id = kNavDragsPaneType,
                 .title = kNavDragsPaneType,
                 .category = "Test",
                 .factory = [] { return std::make_unique<NavDragsPaneStudy>(); }},
                false);
            return true;
        }();
        (void)registered;
        // Each pane takes 44 px, a 4 px gap and then its 40 px: 300 + 4 = 304, then 348 and 392.
        // The last one ends at 432, which is 300 plus the blockHeight of 132.
        for (float top : {304.0f, 348.0f, 392.0f}) {
            const quint64 id = list.add(QString::fromLatin1(kNavDragsPaneType));
            layout.rects.append({id, top, 40.0f});
        }
        layout.heightEach = 40.0f;
        layout.blockHeight = 132.0f;
    }
    // Reads from the list, not the layout, because the list is where a drag has to write. The pane
    // must be an index into rects whose id names an entry in the list, as the result is
    // dereferenced at once.
    double weight(int pane) const { return list.entry(layout.rects[pane].studyId)->paneWeight; }

    ChartStudyList list;
    StudyPaneLayout layout;
};

TEST(ChartNavigationDragsTest, ADividerDragWritesThePaneWeightsToTheStudyList)
{
    struct Case {
        const char* name;
        int divider;
        int dy;
        // Which way each pane's weight went: +1 up, -1 down, 0 kept.
        std::vector<int> moved;
    };
    // Divider 0 lies above the first pane, and divider n after it between panes n - 1 and n.
    // Divider 2 moved 15 px down makes pane 1 taller and pane 2 shorter and leaves pane 0 alone.
    // Divider 0 has no pane above it to trade with, so it resizes all three.
    const std::vector<Case> cases = {
        {"the top divider up grows every pane", 0, -30, {1, 1, 1}},
        {"the top divider down shrinks every pane", 0, 20, {-1, -1, -1}},
        {"an inner divider down trades from the lower to the upper pane", 2, 15, {0, 1, -1}},
        {"an inner divider up trades the other way", 1, -15, {-1, 1, 0}},
    };
    for (const Case& k : cases) {
        NavDragsPaneRig rig;
        ASSERT_NE(rig.layout.rects[0].studyId, 0u);
        // Wraps the rig's list; both the begin and the move are given it, and the outcome is read
        // back through the rig.
        ChartPaneWeights weights(&rig.list);
        ASSERT_TRUE(rig.drags().beginDividerDrag(k.divider, 300, rig.layout, weights)) << k.name;
        EXPECT_TRUE(rig.drags().moveDividerDrag(300 + k.dy, weights)) << k.name;
        for (int pane = 0; pane < 3; ++pane) {
            const double w = rig.weight(pane);
            // Weights start at 1.0, so the side of 1.0 on which one ends gives its direction. A
            // pane the divider does not touch has to stay at exactly 1.0.
            const int moved = w > 1.0 ? 1 : (w < 1.0 ? -1 : 0);
            EXPECT_EQ(moved, k.moved[std::size_t(pane)]) << k.name << ": pane " << pane << " weighs " << w;
        }
    }
}

TEST(ChartNavigationDragsTest, ADividerMoveWithoutAHeldDividerWritesNothing)
{
    NavDragsPaneRig rig;
    ChartPaneWeights weights(&rig.list);
    // Some drag is running, just not a divider: the move has to ask for its own kind of drag, not
    // merely whether the pointer is held.
    ASSERT_TRUE(rig.drags().beginPan(300, 200, kNavDragsBars, kNavDragsPlotWidth));
    EXPECT_FALSE(rig.drags().moveDividerDrag(250, weights));
    for (int pane = 0; pane < 3; ++pane)
        EXPECT_DOUBLE_EQ(rig.weight(pane), 1.0) << pane;
}

TEST(ChartNavigationDragsTest, WheelStepsEaseTheSpacingFromThePendingTargetAndCtrlZoomsThePrices)
{
    struct Case {
        const char* name;
        std::vector<int> deltas;
        bool ctrl;
        // The spacing the ease heads for, in px a bar; not read in the ctrl case.
        float target;
        double priceFactor;
    };
    // A delta of 120 is one notch and multiplies by 1.2, and -120 by the inverse. From 8 px, two
    // notches give 8 * 1.2 * 1.2 = 11.52, and in then out gives 9.6 * 0.8333333 = 8. Were the
    // second notch to scale the current spacing instead of the pending target, two quick notches
    // would end at 9.6, as nothing advances the ease between them.
    const std::vector<Case> cases = {
        {"a notch in", {120}, false, 8.0f * 1.2f, 1.0},
        {"a notch out", {-120}, false, 8.0f * 0.8333333f, 1.0},
        {"two notches compound", {120, 120}, false, 8.0f * 1.2f * 1.2f, 1.0},
        {"in then out returns", {120, -120}, false, 8.0f, 1.0},
        {"ctrl zooms the prices only", {120}, true, 0.0f, 1.3},
    };
    for (const Case& k : cases) {
        NavDragsRig rig;
        // Replaces the rig's 10 px bars: 50 bars of 8 px fill the 400 px passed in the view.
        rig.time.show(100, 50, 8.0f);
        const ChartNavigationDrags::WheelView view{400.0f, kNavDragsBars, kNavDragsBars, 100, 50};
        for (int delta : k.deltas)
            rig.drags().wheelStep(delta, k.ctrl, 300.0f, false, view);
        // A step answers on one axis only: with ctrl the price factor changes at once and no ease
        // starts, without it the ease starts and the price factor stays 1.
        EXPECT_EQ(rig.time.isSpacingAnimating(), !k.ctrl) << k.name;
        if (!k.ctrl)
            EXPECT_NEAR(rig.time.spacingTarget(), k.target, 1e-4) << k.name;
        EXPECT_NEAR(rig.price.scaleFactor(), k.priceFactor, 1e-9) << k.name;
        EXPECT_DOUBLE_EQ(rig.time.position(), 100.0) << k.name << ": the step eases, it does not jump";
    }
}

TEST(ChartNavigationDragsTest, APanEndingAsAClickPutsBackThePressRangeAndAFlickLeavesAKineticScroll)
{
    struct Case {
        const char* name;
        // Pointer positions after the press at (300, 200), 10 ms apart.
        std::vector<std::pair<int, int>> moves;
        int releaseX;
        int releaseY;
        // True when the release counts as a click, which has to undo whatever the moves did to the
        // price range.
        bool restored;
        // Negative runs towards older bars, the same way the position falls when the pointer moves
        // right.
        int velocitySign;
    };
    // The first case goes 60 px down, enough to make the prices manual, and lets go 2 px right of
    // and 3 px below the press. It is the distance at the release that makes it a click, not the
    // farthest point reached. The flicks travel 40 px per move and end 80 px away.
    const std::vector<Case> cases = {
        {"up and back is a click", {{300, 230}, {300, 260}}, 302, 203, true, 0},
        {"a flick right scrolls to older bars", {{340, 200}, {380, 200}}, 380, 200, false, -1},
        {"a flick left scrolls to newer bars", {{260, 200}, {220, 200}}, 220, 200, false, 1},
    };
    for (const Case& k : cases) {
        NavDragsRig rig;
        ASSERT_TRUE(rig.drags().beginPan(300, 200, kNavDragsBars, kNavDragsPlotWidth)) << k.name;
        double now = 1000.0;
        for (const auto& [x, y] : k.moves) {
            rig.drags().movePan(x, y, kNavDragsBars, kNavDragsPlotWidth, rig.plot, now);
            now += 10.0;
        }
        // The loop has already moved the time on, so the release comes at 1020, 10 ms after the
        // last move.
        const double velocity = rig.drags().endPan(k.releaseX, k.releaseY, now);
        EXPECT_FALSE(rig.gesture.panning()) << k.name;
        if (k.restored) {
            EXPECT_FALSE(rig.price.isManual()) << k.name << ": the automatic range is back";
            EXPECT_DOUBLE_EQ(rig.price.low(), 100.0) << k.name;
            EXPECT_DOUBLE_EQ(rig.price.high(), 200.0) << k.name;
        }
        EXPECT_EQ(velocity > 0 ? 1 : (velocity < 0 ? -1 : 0), k.velocitySign) << k.name << ": " << velocity;
    }
}

// A stop during a held pan takes the speed measured so far with it: the release flicks
// only from samples taken after the stop.
TEST(ChartNavigationDragsTest, StoppingTheKineticScrollDropsThePanSpeedSampleAndStopMotionEndsTheSpacingEase)
{
    struct Case {
        const char* name;
        bool stopKinetic;
        bool stopMotion;
        bool flicks;
        bool spacingEases;
    };
    const std::vector<Case> cases = {
        {"no stop: the flick scrolls", false, false, true, true},
        {"kinetic stop: no flick, the ease runs on", true, false, false, true},
        {"motion stop: neither", false, true, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        NavDragsRig rig;
        // Both motions run before the press, so the table can tell which stop ends which.
        // Beginning and moving a pan leaves the spacing ease running, as the first case shows.
        ASSERT_TRUE(rig.time.startSpacingAnimation(16.0f, 300.0f, false));
        rig.time.startKinetic(40.0);
        ASSERT_TRUE(rig.drags().beginPan(300, 200, kNavDragsBars, kNavDragsPlotWidth));
        rig.drags().movePan(340, 200, kNavDragsBars, kNavDragsPlotWidth, rig.plot, 1000.0);
        rig.drags().movePan(380, 200, kNavDragsBars, kNavDragsPlotWidth, rig.plot, 1010.0);
        if (k.stopKinetic)
            rig.drags().stopKinetic();
        if (k.stopMotion)
            rig.drags().stopMotion();
        if (k.stopKinetic || k.stopMotion)
            EXPECT_FALSE(rig.time.isKineticActive());
        EXPECT_EQ(rig.time.isSpacingAnimating(), k.spacingEases);
        // Released exactly where the last move left the pointer, so a speed can only come from the
        // earlier samples. Once a stop has dropped them, the result has to be 0.
        const double velocity = rig.drags().endPan(380, 200, 1020.0);
        EXPECT_EQ(velocity != 0, k.flicks) << velocity;
    }
}

// The release says what ended so the chart can install parked results and repaint its
// chrome; a flick leaves a kinetic scroll, a still release stops the one that ran.
TEST(ChartNavigationDragsTest, AReleaseEndsTheDragThatRunsAndSaysWhatItEnded)
{
    struct Case {
        const char* name;
        // Returns nothing, as ASSERT_TRUE requires of the function it stands in. A failed one
        // leaves only the lambda, and the checks after the press still run.
        std::function<void(NavDragsPaneRig&)> press;
        bool ended;
        // True for a pan and for both axis drags, false for a divider drag and when nothing was
        // held.
        bool parked;
        bool pan;
        bool kinetic;
    };
    const std::vector<Case> cases = {
        {"nothing held", [](NavDragsPaneRig&) {}, false, false, false, false},
        {"a flick",
         [](NavDragsPaneRig& rig) {
             ASSERT_TRUE(rig.drags().beginPan(300, 200, kNavDragsBars, kNavDragsPlotWidth));
             rig.drags().movePan(340, 200, kNavDragsBars, kNavDragsPlotWidth, rig.plot, 1000.0);
             rig.drags().movePan(380, 200, kNavDragsBars, kNavDragsPlotWidth, rig.plot, 1010.0);
         },
         true, true, true, true},
        {"a pan held still",
         [](NavDragsPaneRig& rig) {
             // A scroll that already runs gives this case something to stop. The pan has no moves,
             // so it has no speed of its own to start another.
             rig.time.startKinetic(40.0);
             ASSERT_TRUE(rig.drags().beginPan(300, 200, kNavDragsBars, kNavDragsPlotWidth));
         },
         true, true, true, false},
        {"a price-axis drag",
         [](NavDragsPaneRig& rig) {
             ASSERT_TRUE(rig.drags().beginPriceAxisDrag(200));
             rig.drags().movePriceAxisDrag(260, false);
         },
         true, true, false, false},
        {"a time-axis drag",
         [](NavDragsPaneRig& rig) {
             ASSERT_TRUE(rig.drags().beginTimeAxisDrag(300, kNavDragsBars, kNavDragsPlotWidth));
         },
         true, true, false, false},
        {"a divider drag",
         [](NavDragsPaneRig& rig) {
             // Local to the press: release takes no weights, so a divider drag ends without them.
             ChartPaneWeights weights(&rig.list);
             ASSERT_TRUE(rig.drags().beginDividerDrag(1, 300, rig.layout, weights));
         },
         true, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        NavDragsPaneRig rig;
        k.press(rig);
        const ChartNavigationDrags::Release end = rig.drags().release(380, 200, 1020.0, kNavDragsPlotWidth);
        EXPECT_EQ(end.ended, k.ended);
        EXPECT_EQ(end.parked, k.parked);
        EXPECT_EQ(end.pan, k.pan);
        EXPECT_EQ(end.kinetic, k.kinetic);
        // The returned flag has to agree with the time scale itself, so both are held against the
        // same column.
        EXPECT_EQ(rig.time.isKineticActive(), k.kinetic);
        EXPECT_EQ(rig.gesture.drag(), ChartGestureState::Drag::None);
    }
}

TEST(ChartNavigationDragsTest, ResetViewShowsTheDefaultBarsOnTheAutomaticFitWithoutTheVerticalPan)
{
    NavDragsRig rig;
    ASSERT_TRUE(rig.drags().beginPan(300, 200, kNavDragsBars, kNavDragsPlotWidth));
    // 2 px across and 9 px down is just past the 8 px threshold, so the reset meets an engaged
    // vertical pan and a manual range. Both are asserted first, as otherwise the checks after the
    // reset could pass without it doing anything.
    rig.drags().movePan(302, 209, kNavDragsBars, kNavDragsPlotWidth, rig.plot, 1000.0);
    ASSERT_TRUE(rig.gesture.verticalPanEngaged());
    ASSERT_TRUE(rig.price.isManual());

    // Called while the pan is still held. If the vertical part stayed engaged, the next move could
    // drag the prices off the automatic fit again.
    rig.drags().resetView(120);
    EXPECT_EQ(rig.time.view().barCount, 120);
    EXPECT_EQ(rig.time.view().firstBar, 0u);
    EXPECT_FALSE(rig.price.isManual()) << "the automatic fit owns the range again";
    EXPECT_DOUBLE_EQ(rig.price.scaleFactor(), 1.0);
    EXPECT_FALSE(rig.gesture.verticalPanEngaged());
}

TEST(ChartNavigationDragsTest, AMenuEndsTheDragInProgressAndSaysWhetherOneRan)
{
    struct Case {
        const char* name;
        // Takes both holders of state: pans and axis drags live in the rig's gesture, the
        // selection rectangle in the ChartDrawingGesture.
        std::function<void(NavDragsRig&, ChartDrawingGesture&)> start;
        bool ended;
    };
    const std::vector<Case> cases = {
        {"nothing runs", [](NavDragsRig&, ChartDrawingGesture&) {}, false},
        {"a pan", [](NavDragsRig& rig, ChartDrawingGesture&) {
             rig.drags().beginPan(300, 200, kNavDragsBars, kNavDragsPlotWidth);
         }, true},
        {"a price-axis drag", [](NavDragsRig& rig, ChartDrawingGesture&) { rig.drags().beginPriceAxisDrag(200); }, true},
        {"a selection rectangle", [](NavDragsRig&, ChartDrawingGesture& drawing) { drawing.beginBox(); }, true},
    };
    for (const Case& k : cases) {
        NavDragsRig rig;
        ChartDrawingGesture drawing;
        k.start(rig, drawing);
        // One answer covers both holders, so a selection rectangle returns true even though no
        // navigation drag runs.
        EXPECT_EQ(rig.drags().endForMenu(drawing), k.ended) << k.name;
        EXPECT_FALSE(rig.gesture.panning()) << k.name;
        EXPECT_FALSE(rig.gesture.priceAxisDragging()) << k.name;
        EXPECT_FALSE(drawing.active()) << k.name;
    }
}

// What moves the view under a frame: a pan, a price-axis drag and the time scale's own
// motion; a time-axis drag changes the spacing only as its moves land.
TEST(ChartNavigationDragsTest, TheViewIsInMotionWhileAPanAPriceDragOrTheTimeScalesOwnMotionRuns)
{
    struct Case {
        const char* name;
        std::function<void(NavDragsRig&)> start;
        bool moving;
    };
    const std::vector<Case> cases = {
        {"still", [](NavDragsRig&) {}, false},
        {"a pan", [](NavDragsRig& r) { r.drags().beginPan(300, 200, kNavDragsBars, kNavDragsPlotWidth); }, true},
        {"a price-axis drag", [](NavDragsRig& r) { r.drags().beginPriceAxisDrag(300); }, true},
        {"a time-axis drag", [](NavDragsRig& r) { r.drags().beginTimeAxisDrag(300, kNavDragsBars, kNavDragsPlotWidth); },
         false},
        {"a kinetic scroll", [](NavDragsRig& r) { r.time.startKinetic(40.0); }, true},
        {"a kinetic scroll stopped",
         [](NavDragsRig& r) {
             // The stop has to show in the answer at once, with no frame run in between.
             r.time.startKinetic(40.0);
             r.drags().stopMotion();
         },
         false},
    };
    for (const Case& k : cases) {
        NavDragsRig rig;
        k.start(rig);
        // Called on the class with just the gesture state and the time scale, so a caller can ask
        // without building a drags object.
        EXPECT_EQ(ChartNavigationDrags::viewInMotion(rig.gesture, rig.time), k.moving) << k.name;
    }
}

TEST(ChartNavigationDragsTest, ANewViewAbandonsEveryGestureAndStopsTheMotion)
{
    struct Case {
        const char* name;
        std::function<void(NavDragsRig&, ChartDrawingGesture&)> start;
    };
    const std::vector<Case> cases = {
        {"a pan", [](NavDragsRig& rig, ChartDrawingGesture&) {
             rig.drags().beginPan(300, 200, kNavDragsBars, kNavDragsPlotWidth);
         }},
        {"a price-axis drag", [](NavDragsRig& rig, ChartDrawingGesture&) { rig.drags().beginPriceAxisDrag(200); }},
        {"a zone placement", [](NavDragsRig&, ChartDrawingGesture& drawing) { drawing.beginPlacing(true); }},
    };
    for (const Case& k : cases) {
        NavDragsRig rig;
        ChartDrawingGesture drawing;
        // The ease and the kinetic scroll both run before the gesture starts, so abandon has two
        // motions to stop besides the gesture.
        ASSERT_TRUE(rig.time.startSpacingAnimation(16.0f, 300.0f, false)) << k.name;
        rig.time.startKinetic(40.0);
        k.start(rig, drawing);
        rig.drags().abandon(drawing);
        // A case starts either a navigation drag or a drawing, yet both are checked, since abandon
        // must leave neither behind.
        EXPECT_EQ(rig.gesture.drag(), ChartGestureState::Drag::None) << k.name;
        EXPECT_FALSE(drawing.active()) << k.name;
        EXPECT_FALSE(rig.time.isKineticActive()) << k.name;
        EXPECT_FALSE(rig.time.isSpacingAnimating()) << k.name;
    }
}

} // namespace
} // namespace veltrane
