/*
 * Drives a real chart widget frame by frame and checks what preparing a frame changes: kinetic
 * scroll, zoom and price easing, the hover bar, repeated history requests and the keys that decide
 * what is redrawn. Time comes from clocks the tests set: a steady clock moves the animations,
 * while a separate wall clock governs staleness and the turn of the minute. A test usually lays
 * out a chart, fits a window of bars, runs one frame to settle it, makes a change through steer(),
 * runs another frame and reads the result through parts(). That settling frame matters, since the
 * first frame has no earlier one to measure time or ease from.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/DepthBook.h"
#include "ui/ChartTheme.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::kChartNowMs;
using testing_support::kFiveHundredBars;
using testing_support::kMinuteMs;

// The plot's left edge in widget pixels. It is taken off an x before dividing by the bar spacing,
// as in (300 - 8) / spacing + position.
constexpr float kPlotLeft = 8.0f;

// The share of the remaining distance covered in the given time. It does not depend on how the
// time is cut into frames: two steps of 8 ms end where one of 16 ms does. For 16 ms and a constant
// of 20 ms it is 1 - e^-0.8, about 0.55.
double easing(double seconds, double timeConstant)
{
    return 1.0 - std::exp(-seconds / timeConstant);
}

class ChartFramePrepTest : public ChartOwnerFixture {
protected:
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave a drag open, so it is ended here
        // before the base class tears down. The pointer is null when the test made no chart.
        if (chart) {
            chart->steer().gestures.cancel();
        }
        ChartOwnerFixture::TearDown();
    }

    // A 1-minute chart of `series` on a pinned steady clock, sized 800 × 400.
    ChartCanvasV3& laidOutChart(const BarSeries& series = BarSeries{kFiveHundredBars})
    {
        ChartCanvasV3& c = makeChart();
        // A fresh store, so the bars arrive as new history and end the loading.
        SnapshotStore::instance().clear();
        // The lambda reads the member at each call, so a change made by frameAfter is what the
        // chart sees next, and no real time enters the animations.
        c.steer().clocks.setSteady([this] { return steadyMs; });
        c.setTimeframe(QStringLiteral("1m"));
        loadBars(series);
        c.resize(800, 400);
        // Qt holds back the resize event of a widget that is not shown. Sending one directly
        // delivers it at once, before the layout below needs the size.
        QResizeEvent event(c.size(), QSize());
        QCoreApplication::sendEvent(&c, &event);
        c.layoutFrame();
        return c;
    }

    // Shows bars from..to with a fixed spacing.
    void fit(ChartCanvasV3& c, const BarSeries& series, int from, int to)
    {
        // A failed ASSERT returns only from this helper; the calling test goes on with the old
        // window.
        ASSERT_TRUE(c.zoomToTimeRange(series.timeMsOf(from), series.timeMsOf(to)));
    }

public:
    // For the cases of a table, which the test's lambdas run.
    void advanceClock(int64_t ms) { clockMs += ms; }

protected:
    // Moves the steady clock, then prepares one frame and returns its frame key. A gap of 0 serves
    // to settle a freshly fitted view, and a negative gap stands for a clock that steps back.
    uint64_t frameAfter(ChartCanvasV3& c, qint64 ms)
    {
        steadyMs += ms;
        return c.prepareFrame();
    }

    // The left edge of the view in bars, fraction included: first bar 12 with a fraction of 0.25
    // is 12.25. Comparing the whole bar alone would miss movements smaller than one bar.
    static double position(const ChartCanvasV3& c)
    {
        return double(c.parts().timeScale.view().firstBar) + c.parts().timeScale.view().fraction;
    }

    // Worked out from the view and the current plot width, so it is the width in pixels a bar has
    // on the plot.
    static float spacing(const ChartCanvasV3& c)
    {
        return barWidthOf(c.parts().timeScale.view(), c.parts().plotGeometry.width);
    }

    // sendEvent delivers the move before it returns, so the next prepared frame already knows the
    // pointer. No button is down, so this cannot start a drag.
    static void movePointer(ChartCanvasV3& c, int x, int y)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&c, &move);
    }

    // Runs on across the cases of a table, where only differences count. It starts high enough
    // that the step of -50 ms leaves it positive.
    qint64 steadyMs = 5'000;
};

// The first frame counts 16 ms; a later one its real gap, at most 100 ms, never negative.
TEST_F(ChartFramePrepTest, KineticScrollAdvancesByTheClampedFrameTime)
{
    struct Case {
        const char* name;
        bool earlierFrame;
        qint64 gapMs;
        double expectedSec;
    };
    const std::vector<Case> cases = {
        {"first frame", false, 0, 0.016},
        {"40 ms later", true, 40, 0.040},
        {"after a long pause", true, 5'000, 0.100},
        {"steady clock stepping back", true, -50, 0.0},
    };
    const BarSeries series{kFiveHundredBars};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ChartCanvasV3& c = laidOutChart(series);
        fit(c, series, 200, 260);
        // Without this frame there is no earlier time to measure from, and the kinetic step below
        // counts its fixed 16 ms.
        if (tc.earlierFrame)
            frameAfter(c, 0);
        const double start = position(c);
        constexpr double velocity = -30.0;
        c.steer().timeScale.startKinetic(velocity);
        frameAfter(c, tc.gapMs);
        // The velocity is in bars per second: 40 ms at -30 move the view by -1.2 bars, and the
        // pause of 5 s counts as 100 ms, so -3 bars. The fit at bar 200 leaves room on both sides,
        // so no end of the series stops the scroll.
        EXPECT_NEAR(position(c), start + velocity * tc.expectedSec, 1e-6);
        // The speed keeps 94 % per sixtieth of a second: 40 ms are 2.4 such steps, so 0.94 to the
        // power 2.4. With no time counted the factor is 1 and the speed stays as it was.
        EXPECT_NEAR(c.parts().timeScale.kineticVelocity(), velocity * std::pow(0.94, tc.expectedSec * 60.0), 1e-9);
        EXPECT_TRUE(c.parts().timeScale.isKineticActive());
        EXPECT_TRUE(c.parts().framePump.animating());
    }
}

TEST_F(ChartFramePrepTest, KineticScrollStopsAtOnceAtEitherEndOrWhenSlow)
{
    struct Case {
        const char* name;
        int from;
        double velocity;
        bool moves;
    };
    // 5'000 bars per second over 16 ms are 80 bars. From bar 30 that overshoots the oldest bar by
    // 50, and from bar 420 it reaches 500, the end of the series. The slow case is below the speed
    // at which scrolling ends, so it stops without moving at all.
    const std::vector<Case> cases = {
        {"runs into the oldest bar", 30, -5'000.0, true},
        {"runs past the newest bar", 420, 5'000.0, true},
        {"too slow to start", 200, 0.3, false},
    };
    const BarSeries series{kFiveHundredBars};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ChartCanvasV3& c = laidOutChart(series);
        fit(c, series, tc.from, tc.from + 60);
        frameAfter(c, 0);
        const double start = position(c);
        c.steer().timeScale.startKinetic(tc.velocity);
        frameAfter(c, 16);
        EXPECT_FALSE(c.parts().timeScale.isKineticActive());
        // The speed is cleared along with the active flag, so no remainder is left for a later
        // frame to pick up.
        EXPECT_EQ(c.parts().timeScale.kineticVelocity(), 0.0);
        if (tc.moves)
            EXPECT_NE(position(c), start);
        else
            EXPECT_EQ(position(c), start);
    }
    // The oldest end is position 0 exactly.
    ChartCanvasV3& c = laidOutChart(series);
    fit(c, series, 30, 90);
    // Makes sure the view starts away from the end, so that reaching 0 is the work of the scroll.
    ASSERT_GT(position(c), 0.0);
    c.steer().timeScale.startKinetic(-5'000.0);
    frameAfter(c, 16);
    EXPECT_EQ(position(c), 0.0);
}

// While the last bar lies on the plot the view holds the live edge: the last bar stays whole
// and counted, with as many empty slots after it as before. Otherwise the stored anchor holds.
TEST_F(ChartFramePrepTest, SpacingAnimationKeepsItsAnchorAndSnapsAtTheTarget)
{
    struct Case {
        const char* name;
        int from;
        bool anchorAtLastBar;
        float targetDelta;
        bool lastBarHeld;
    };
    // The second case asks for the last bar as anchor while that bar is off the plot, so the
    // stored x takes over. The third shows the last bar but asks for the x, and the request wins.
    const std::vector<Case> cases = {
        {"last bar on the plot", 440, true, 6.0f, true},
        {"last bar off the plot", 100, true, 6.0f, false},
        {"anchor x asked for", 440, false, 6.0f, false},
    };
    const BarSeries series{kFiveHundredBars};
    constexpr float anchorX = 300.0f;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ChartCanvasV3& c = laidOutChart(series);
        fit(c, series, tc.from, tc.from + 55);
        frameAfter(c, 0);
        const float before = spacing(c);
        // Slots between the newest bar and the right edge. Position plus visible count is the slot
        // just past the window, so a window from 445 with 60 slots over 500 bars has 5 empty ones.
        // A window that ends short of the newest bar gives a negative number, which the check
        // below takes as 0.
        const double slotsAfterLast =
            std::round(position(c) + double(c.parts().timeScale.view().barCount) - double(series.count));
        // The bar, with its fraction, that lies under the anchor x before the zoom. With the last
        // bar not held, it must still lie there afterwards.
        const double barAtAnchor = (anchorX - kPlotLeft) / before + position(c);
        const float target = before + tc.targetDelta;
        c.steer().timeScale.startSpacingAnimation(target, anchorX, tc.anchorAtLastBar);
        frameAfter(c, 16);
        const float after = spacing(c);
        // One frame of 16 ms covers about 55 % of the 6 px, so roughly 3.3 px.
        EXPECT_NEAR(after, before + (target - before) * easing(0.016, 0.02), 1e-3);
        EXPECT_TRUE(c.parts().timeScale.isSpacingAnimating());
        if (tc.lastBarHeld) {
            // Exact equality, since the held edge is a whole number of slots; an edge that drifted
            // by a fraction of a bar would fail here.
            EXPECT_DOUBLE_EQ(position(c) + double(c.parts().timeScale.view().barCount) - double(series.count),
                             std::max(0.0, slotsAfterLast));
            EXPECT_TRUE(c.liveEdgeVisible());
        } else
            EXPECT_NEAR((anchorX - kPlotLeft) / after + position(c), barAtAnchor, 1e-3);
        // A few more frames bring it within 0.05 px: the target is set exactly and it ends.
        for (int i = 0; i < 20 && c.parts().timeScale.isSpacingAnimating(); ++i)
            frameAfter(c, 16);
        // Each frame leaves about 45 % of the distance, so six frames bring 6 px down to just
        // under 0.05 px. The bound of 20 turns an animation that does not end into a failure
        // instead of a hang.
        EXPECT_FALSE(c.parts().timeScale.isSpacingAnimating());
        EXPECT_FLOAT_EQ(spacing(c), target);
    }
}

TEST_F(ChartFramePrepTest, DisplayedRangeSnapsFirstEasesLaterAndFollowsDrags)
{
    const BarSeries series{kFiveHundredBars};
    ChartCanvasV3& c = laidOutChart(series);
    fit(c, series, 100, 160);
    frameAfter(c, 0);
    // The first frame has no earlier range to ease from, so the displayed range equals the target
    // exactly and no easing starts.
    ASSERT_TRUE(c.parts().priceScale.isDisplayInitialised());
    EXPECT_EQ(c.parts().priceScale.displayLow(), c.priceLow());
    EXPECT_EQ(c.parts().priceScale.displayHigh(), c.priceHigh());
    EXPECT_FALSE(c.parts().priceScale.isEasing());

    // Prices walk up a tick a bar, so a later window has a higher target.
    fit(c, series, 300, 360);
    // Read between the fit and the next frame: the displayed range moves only when a frame is
    // prepared, so these are the values the easing starts from.
    const double oldLow = c.parts().priceScale.displayLow();
    const double oldHigh = c.parts().priceScale.displayHigh();
    frameAfter(c, 30);
    ASSERT_GT(c.priceLow(), oldLow);
    // 30 ms against a constant of 47 ms cover about 47 % of the way to the new target.
    const double e = easing(0.030, 0.047);
    EXPECT_NEAR(c.parts().priceScale.displayLow(), oldLow + (c.priceLow() - oldLow) * e, 1e-9);
    EXPECT_NEAR(c.parts().priceScale.displayHigh(), oldHigh + (c.priceHigh() - oldHigh) * e, 1e-9);
    EXPECT_TRUE(c.parts().priceScale.isEasing());
    EXPECT_TRUE(c.parts().framePump.animating());

    // A pan takes the target at once yet keeps frames coming.
    fit(c, series, 100, 160);
    // An open pan switches the easing off for the frame below, although the window has just jumped
    // back by 200 bars.
    c.steer().gestures.beginPan(0, 0, 0, {});
    frameAfter(c, 30);
    EXPECT_EQ(c.parts().priceScale.displayLow(), c.priceLow());
    EXPECT_EQ(c.parts().priceScale.displayHigh(), c.priceHigh());
    // The flag stays set although the range has arrived, which is what brings another frame during
    // the drag.
    EXPECT_TRUE(c.parts().priceScale.isEasing());
    c.steer().gestures.cancel();

    // Once settled within a ten-thousandth of the span, the range stops moving.
    for (int i = 0; i < 40 && c.parts().priceScale.isEasing(); ++i)
        frameAfter(c, 100);
    // The drag left the range on its target, so the frames above only have to end the easing;
    // their bound of 40 keeps a range that does not settle from hanging the test.
    EXPECT_FALSE(c.parts().priceScale.isEasing());
    EXPECT_EQ(c.parts().priceScale.displayLow(), c.priceLow());
    EXPECT_EQ(c.parts().priceScale.displayHigh(), c.priceHigh());
}

// The lite layer and further frames last 250 ms past the last frame of a drag.
TEST_F(ChartFramePrepTest, RecentInteractionLasts250MsAfterTheLastDragFrame)
{
    struct Case {
        const char* name;
        qint64 gapMs;
        bool recent;
    };
    // The limit is exclusive: 249 ms after the drag still counts as recent, 250 ms does not.
    const std::vector<Case> cases = {
        {"100 ms later", 100, true},
        {"249 ms later", 249, true},
        {"250 ms later", 250, false},
        {"a second later", 1'000, false},
    };
    const BarSeries series{kFiveHundredBars};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ChartCanvasV3& c = laidOutChart(series);
        fit(c, series, 200, 260);
        frameAfter(c, 0);
        c.steer().gestures.beginPan(0, 0, 0, {});
        frameAfter(c, 16);
        EXPECT_TRUE(c.parts().motion.recentInteraction);
        // The steady clock stands still between the drag's frame and this cancel, so the gap below
        // is measured from that last frame.
        c.steer().gestures.cancel();
        frameAfter(c, tc.gapMs);
        EXPECT_EQ(c.parts().motion.recentInteraction, tc.recent);
        // The range was settled by the drag, so nothing else keeps frames coming.
        EXPECT_FALSE(c.parts().priceScale.isEasing());
        // With the range at rest, the recent drag is the one reason left for further frames, so
        // both flags have to end together.
        EXPECT_EQ(c.parts().framePump.animating(), tc.recent);
    }
}

// A new timeframe starts from a still view: no drag, no kinetic scroll, no zoom easing.
TEST_F(ChartFramePrepTest, NewTimeframeCancelsDragsAndAnimations)
{
    const BarSeries series{kFiveHundredBars};
    ChartCanvasV3& c = laidOutChart(series);
    fit(c, series, 200, 260);
    // One starter for each kind of drag. Each returns whether the drag began, which the loop
    // asserts so that no round passes with nothing to cancel.
    const std::function<bool(ChartGestureState&)> drags[] = {
        [](ChartGestureState& g) { return g.beginPan(0, 0, 0, {}); },
        [](ChartGestureState& g) { return g.beginPriceAxisDrag(0, 1.0, {}); },
        [](ChartGestureState& g) { return g.beginTimeAxisDrag(0, 5.0f); },
    };
    // The chart starts on 1m, so each entry is a real change of timeframe.
    const char* timeframes[] = {"5m", "15m", "1h"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(timeframes[i]);
        ASSERT_TRUE(drags[i](c.steer().gestures));
        c.steer().timeScale.startKinetic(-20.0);
        c.steer().timeScale.startSpacingAnimation(12.0f, 300.0f, false);
        ASSERT_TRUE(c.parts().timeScale.isKineticActive());
        ASSERT_TRUE(c.parts().timeScale.isSpacingAnimating());
        c.setTimeframe(QString::fromLatin1(timeframes[i]));
        // No frame is prepared between the switch and these checks, so setTimeframe itself has to
        // end the drag and the scroll.
        EXPECT_EQ(c.parts().gestures.drag(), ChartGestureState::Drag::None);
        EXPECT_FALSE(c.parts().timeScale.isKineticActive());
        EXPECT_EQ(c.parts().timeScale.kineticVelocity(), 0.0);
    }
    EXPECT_FALSE(c.parts().timeScale.isSpacingAnimating());
    EXPECT_FALSE(c.parts().workspaceBuild.hasParked());
}

TEST_F(ChartFramePrepTest, HoverBarFollowsThePointerOnThePlotEdgesIncluded)
{
    const BarSeries series{kFiveHundredBars};
    ChartCanvasV3& c = laidOutChart(series);
    fit(c, series, 200, 260);
    frameAfter(c, 0);
    // Taken after the settling frame, which has laid out the plot; the hover cases below do not
    // change its size.
    const ChartPlotGeometry plot = c.parts().plotGeometry;
    const int right = int(plot.left + plot.width);
    const int bottom = int(plot.top + plot.height);
    const int middleY = int(plot.top + plot.height / 2);
    // First bar plus count is one past the window, hence the 1 taken off.
    const uint64_t lastVisible = c.parts().frameLayout.firstVisibleBar + uint64_t(c.visibleBarCount()) - 1;
    // The same conversion the chart must make: pixels from the plot's left edge, divided by the
    // spacing, plus the view's position, rounded down to the bar that covers that x.
    const uint64_t barAt300 = uint64_t(std::floor((300 - kPlotLeft) / spacing(c) + position(c)));

    struct Case {
        const char* name;
        int x;
        int y;
        bool panning;
        uint64_t expected;
    };
    // At the right edge the plain conversion can land one bar past the window, so the result is
    // held to the last visible bar. Points one pixel left of or above the plot give no bar.
    const std::vector<Case> cases = {
        {"middle of the plot", 300, middleY, false, barAt300},
        {"right edge, never past the last visible bar", right, middleY, false, lastVisible},
        {"bottom edge", 300, bottom, false, barAt300},
        {"left of the plot", int(plot.left) - 1, middleY, false, ChartCanvasV3::kNoHoverBar},
        {"above the plot", 300, int(plot.top) - 1, false, ChartCanvasV3::kNoHoverBar},
        {"during a pan", 300, middleY, true, ChartCanvasV3::kNoHoverBar},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The pointer arrives before the pan begins, so in the pan case it is the drag that hides
        // the hover bar, not a missing move event.
        movePointer(c, tc.x, tc.y);
        if (tc.panning)
            c.steer().gestures.beginPan(0, 0, 0, {});
        frameAfter(c, 16);
        // Runs in each case, with or without a pan, so an open drag cannot reach the next one. The
        // hover bar was settled by the frame above and is read afterwards.
        c.steer().gestures.cancel();
        EXPECT_EQ(c.parts().hover.bar(), tc.expected);
    }
}

// A chart that is not live asks for history again, at most once every 30 s, and only
// when it is not loading.
TEST_F(ChartFramePrepTest, StaleChartAsksForHistoryAtMostEvery30Seconds)
{
    struct Case {
        const char* name;
        int64_t lastBarAgoMs;
        bool loadingAnotherSymbol;
        std::vector<int64_t> clockSteps;
        int expectedRequests;
    };
    // The steps add up: 0, 10'000 and 20'000 reach exactly 30 s, which is not yet enough, while
    // 20'001 as the last step passes it by 1 ms and brings the second request.
    const std::vector<Case> cases = {
        {"stale: first frame asks", 3 * 3'600'000, false, {0}, 1},
        {"stale: not again within 30 s", 3 * 3'600'000, false, {0, 10'000, 20'000}, 1},
        {"stale: again after 30 s", 3 * 3'600'000, false, {0, 10'000, 20'001}, 2},
        {"live chart never asks", kMinuteMs, false, {0, 40'000, 40'000}, 0},
        {"loading chart never asks", 3 * 3'600'000, true, {0, 40'000}, 0},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Each case moves the wall clock, so it goes back to the start before the age of the last
        // bar is worked out from it.
        clockMs = kChartNowMs;
        BarSeries series{kFiveHundredBars};
        series.lastMs = kChartNowMs - tc.lastBarAgoMs;
        ChartCanvasV3& c = laidOutChart(series);
        // Switched off only once the chart has its bars. The requests counted below then go
        // unanswered, and no new history ends the stale state midway.
        owner->answerHistory = false;
        if (tc.loadingAnotherSymbol)
            c.setSymbol(QStringLiteral("NQ"));
        // Confirms that changing the symbol really began a load, without which the loading case
        // would prove nothing.
        ASSERT_EQ(c.parts().workspaceBuild.loading(), tc.loadingAnotherSymbol);
        // Attached after the setup, so requests made while the chart was built or its symbol
        // changed are not counted.
        QSignalSpy requests(&c, &ChartCanvasV3::historyRequested);
        for (const int64_t step : tc.clockSteps) {
            clockMs += step;
            // The steady clock advances just 16 ms a step, so the 30 s limit can only be met on
            // the wall clock moved above.
            frameAfter(c, 16);
        }
        EXPECT_EQ(requests.count(), tc.expectedRequests);
    }
}

// Each input lands in the key the paint path needs it in, and only there or above.
TEST_F(ChartFramePrepTest, EachChangeMovesTheRightRedrawKeys)
{
    struct Keys {
        uint64_t content;
        uint64_t scene;
        uint64_t frame;
    };
    struct Case {
        const char* name;
        // The test comes in as a ChartFramePrepTest reference. The lambdas belong to the class
        // TEST_F derives from it, and C++ lets that class reach only public members through a base
        // reference, which is why advanceClock is public.
        std::function<void(ChartFramePrepTest&, ChartCanvasV3&)> change;
        bool content;
        bool scene;
        bool frame;
    };
    // The three flags say whether the content, scene and frame keys change. In each row where
    // content or scene changes, the frame key does too. Content can change without the scene, as
    // when the minute turns, while drawings, alert lines, orders, the crosshair and a trade on
    // candles touch the frame key alone.
    const std::vector<Case> cases = {
        {"nothing", [](ChartFramePrepTest&, ChartCanvasV3&) {}, false, false, false},
        {"widget resized",
         [](ChartFramePrepTest&, ChartCanvasV3& c) {
             c.resize(900, 400);
             QResizeEvent event(c.size(), QSize(800, 400));
             QCoreApplication::sendEvent(&c, &event);
         },
         true, true, true},
        {"price axis inverted", [](ChartFramePrepTest&, ChartCanvasV3& c) { c.setScaleInverted(true); }, true, true,
         true},
        {"area fill switched on", [](ChartFramePrepTest&, ChartCanvasV3& c) { c.setAreaFillEnabled(true); }, true,
         true, true},
        {"light theme", [](ChartFramePrepTest&, ChartCanvasV3& c) { c.setTheme(lightChartTheme()); }, true, true,
         true},
        {"study-set generation", [](ChartFramePrepTest&, ChartCanvasV3& c) { c.invalidateStudies(); }, true, true,
         true},
        {"drawings replaced",
         [](ChartFramePrepTest&, ChartCanvasV3& c) {
             LevelObject level;
             level.id = 7;
             c.setLevels({level});
         },
         false, false, true},
        {"alert lines replaced",
         [](ChartFramePrepTest&, ChartCanvasV3& c) {
             c.setAlertLines({ChartAlertLine{QStringLiteral("a1"), 5050.0}});
         },
         false, false, true},
        {"working order placed",
         [](ChartFramePrepTest&, ChartCanvasV3& c) {
             PaperOrder order;
             order.id = 3;
             order.qty = 1;
             order.price = 5090.0;
             c.setWorkingOrders({order});
         },
         false, false, true},
        {"linked crosshair time",
         [](ChartFramePrepTest&, ChartCanvasV3& c) { c.setExternalCrosshairTime(kChartNowMs - kMinuteMs); }, false,
         false, true},
        {"the next minute before its bar", [](ChartFramePrepTest& t, ChartCanvasV3&) { t.advanceClock(60'000); },
         true, false, true},
        {"next second of a live intraday bar",
         [](ChartFramePrepTest&, ChartCanvasV3&) { setDepthClockMs(kChartNowMs + 1'000); }, false, false, true},
        {"a trade on a candle chart",
         [](ChartFramePrepTest&, ChartCanvasV3& c) {
             c.setLastTrade(c.symbol(), 5124.5, 1.0, true);
         },
         false, false, true},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // One case moves this clock by a second, so it is set back before the next chart takes its
        // first keys.
        setDepthClockMs(kChartNowMs);
        const BarSeries series{kFiveHundredBars};
        ChartCanvasV3& c = laidOutChart(series);
        // Off the newest bars, so a trade does not move the price range.
        fit(c, series, 200, 260);
        // Settles the range and fills the keys, so that a later difference comes from the change
        // under test.
        frameAfter(c, 0);
        // The row for the next second needs a live bar; on a chart that is not live it would not
        // test what its name says.
        ASSERT_TRUE(c.parts().flags.live);
        const Keys before{c.contentKey(), c.sceneKey(), c.frameKey()};
        tc.change(*this, c);
        // Keys are compared across one further frame of 16 ms. The row that changes nothing shows
        // that this passing time alone moves none of them.
        const uint64_t returned = frameAfter(c, 16);
        const Keys after{c.contentKey(), c.sceneKey(), c.frameKey()};
        EXPECT_EQ(returned, after.frame);
        EXPECT_EQ(before.content != after.content, tc.content);
        EXPECT_EQ(before.scene != after.scene, tc.scene);
        EXPECT_EQ(before.frame != after.frame, tc.frame);
    }
}

} // namespace
} // namespace veltrane
