/*
 * Drives a whole ChartCanvasV3 with synthetic Qt events and checks which scale, view or gesture
 * state they change. loadedChart lays out a chart once and gives it a steady clock that stands
 * still between the tests' own steps, so pan speeds come out exact. The helpers send mouse and
 * wheel input to the member chart, and results are read back through parts(). The point pressed
 * selects the gesture: plot, price axis or time band. Gesture tables build a new chart per row,
 * since a zoom or view left by one row would alter the next.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Widget width less the left margin (8) and the price axis (64).
constexpr float kInputWidth = kWidth - 72;
const QPoint kPlotPoint{300, 300};
const QPoint kPriceAxisPoint{kWidth - 30, 300};
const QPoint kTimeBandPoint{400, kHeight - 10};

double firstBarPosition(const ChartCanvasV3& c)
{
    return double(c.parts().timeScale.view().firstBar) + c.parts().timeScale.view().fraction;
}

float spacingOf(const ChartCanvasV3& c)
{
    // view().barSpacing cannot be used directly: it may be 0, as after a double-click on the time
    // band, and the tests divide by this width.
    return barWidthOf(c.parts().timeScale.view(), kInputWidth);
}

class ChartGesturesTest : public ChartOwnerFixture {
protected:
    // A hidden 800 x 600 chart with bars, laid out once, on a pinned steady clock.
    ChartCanvasV3& loadedChart(int bars = testing_support::kFiveHundredBars)
    {
        ChartCanvasV3& c = makeChart();
        c.resize(kWidth, kHeight);
        // From here on the chart's steady time is whatever steadyMs holds, so two moves with no
        // step between them happen at the same instant.
        c.steer().clocks.setSteady([this] { return steadyMs; });
        BarSeries series;
        series.count = bars;
        loadBars(series);
        EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), bars);
        // Tests read the price range and plot height straight after this call, so a layout must
        // have run on the loaded bars.
        c.layoutFrame();
        return c;
    }

    // Sends the event straight to the widget, past the window system.
    // QGuiApplication::mouseButtons() therefore does not learn of a press made here, which the two
    // tests on leaving the chart depend on. Returns whether the chart accepted the event.
    bool mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(pos), QPointF(chart->mapToGlobal(pos)), button, held, Qt::NoModifier,
                          QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(chart.get(), &event);
        return event.isAccepted();
    }
    // held is the state after the event, as Qt defines buttons(): a press already includes the
    // button and a release no longer does.
    void press(QPoint pos) { mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
    void moveTo(QPoint pos) { mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
    void release(QPoint pos) { mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }
    void doubleClick(QPoint pos) { mouse(QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton); }
    void drag(QPoint from, QPoint to)
    {
        press(from);
        moveTo(to);
        release(to);
    }

    // dy is an angle delta, 120 for a usual notch, and the pixel delta stays zero. The phase tells
    // the devices apart: with NoScrollPhase an event counts as one notch whatever its size, with
    // ScrollUpdate the deltas add up. Returns whether the chart accepted the event.
    bool wheel(int dy, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::ScrollPhase phase = Qt::NoScrollPhase)
    {
        const QPointF pos(kPlotPoint);
        QWheelEvent event(pos, QPointF(chart->mapToGlobal(kPlotPoint)), QPoint(0, 0), QPoint(0, dy), Qt::NoButton,
                          mods, phase, false);
        QCoreApplication::sendEvent(chart.get(), &event);
        return event.isAccepted();
    }

    // Milliseconds, moved on by the tests alone. It belongs to the fixture and not to the chart,
    // so it runs on from one table row to the next.
    qint64 steadyMs = 1000000;
};

TEST_F(ChartGesturesTest, PanReleasedAsAClickRestoresThePriceRangeAndStartsNoKinetic)
{
    ChartCanvasV3& c = loadedChart();
    const double low = c.priceLow();
    const double high = c.priceHigh();
    ASSERT_LT(low, high);

    press(kPlotPoint);
    // Two moves are needed: 12 px down engages the vertical pan on the current range, and just the
    // further 48 px shift it. With a single move the range would not yet differ from low and high.
    moveTo(kPlotPoint + QPoint(1, 12));
    moveTo(kPlotPoint + QPoint(2, 60));
    ASSERT_TRUE(c.parts().priceScale.isManual());
    ASSERT_NE(c.priceLow(), low) << "the vertical pan moved the range";
    steadyMs += 5;
    moveTo(kPlotPoint + QPoint(2, 3));
    // Where the pointer is let go decides, not how far it has been: (2, 3) is within the 5 px of a
    // click although the drag reached 60 px.
    release(kPlotPoint + QPoint(2, 3));

    EXPECT_FALSE(c.parts().gestures.panning());
    EXPECT_FALSE(c.parts().priceScale.isManual());
    EXPECT_FALSE(c.parts().priceScale.isManualRangeSet());
    EXPECT_DOUBLE_EQ(c.priceLow(), low);
    EXPECT_DOUBLE_EQ(c.priceHigh(), high);
    EXPECT_FALSE(c.parts().timeScale.isKineticActive());
    EXPECT_FALSE(c.parts().gestures.moved());
}

TEST_F(ChartGesturesTest, PanReleaseStartsKineticOnlyWhenFastAndFresh)
{
    struct Case {
        const char* name;
        int pxPerMove;
        int msPerMove;
        int releaseAfterMs;
        bool kinetic;
    };
    // Pointer speeds are 4000 px/s for the flick, 40 for the steady drag and 2 for the crawl. The
    // results also hang on the bar width: the crawl is under 0.35 bars/s only with bars wider than
    // about 5.7 px, and the flick is over 220 only below about 18 px. 69 and 70 ms stand on either
    // side of the limit for a fresh move.
    const std::vector<Case> cases = {
        {"fast flick is capped at 220 bars/s", 40, 10, 10, true},
        {"steady drag keeps its speed", 2, 50, 10, true},
        {"release 69 ms after the last move", 40, 10, 69, true},
        {"release 70 ms after the last move", 40, 10, 70, false},
        {"release long after the last move", 40, 10, 500, false},
        {"crawl under 0.35 bars/s", 2, 1000, 10, false},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = loadedChart();
        press(kPlotPoint);
        QPoint at = kPlotPoint;
        for (int i = 0; i < 10; ++i) {
            steadyMs += k.msPerMove;
            at += QPoint(k.pxPerMove, 0);
            moveTo(at);
        }
        const float spacing = spacingOf(c);
        steadyMs += k.releaseAfterMs;
        release(at);

        EXPECT_EQ(c.parts().timeScale.isKineticActive(), k.kinetic) << k.name;
        EXPECT_TRUE(c.parts().gestures.moved()) << k.name;
        if (!k.kinetic) {
            EXPECT_EQ(c.parts().timeScale.kineticVelocity(), 0.0) << k.name;
            continue;
        }
        // Dragging right shows older bars, so the scroll runs backwards.
        const double pointerSpeed = k.pxPerMove / spacing / (k.msPerMove / 1000.0);
        // Ten moves give nine intervals, as the first sample has nothing to be compared with. The
        // smoothed speed starts at 0 and keeps 0.55 of its old value at each interval, so it ends
        // at 1 - 0.55^9, about 0.995, of the pointer speed.
        const double smoothed = pointerSpeed * (1 - std::pow(0.55, 9));
        EXPECT_NEAR(c.parts().timeScale.kineticVelocity(), -std::min(220.0, smoothed), 1e-3) << k.name;
        chart.reset();
    }
}

TEST_F(ChartGesturesTest, VerticalPanEngagesOnlyForClearlyVerticalDrags)
{
    struct Case {
        const char* name;
        QPoint engageAt;
        QPoint endAt;
        bool inverted;
        bool engaged;
    };
    // To engage, the first move must go more than 8 px up or down and further that way than
    // sideways, so an equal 20 and 20 fails. In the first two rows the second move must not engage
    // either, since it is still mostly sideways.
    const std::vector<Case> cases = {
        {"horizontal drag", {60, 8}, {120, 30}, false, false},
        {"8 px is not yet vertical", {2, 8}, {40, 8}, false, false},
        {"45 degrees is not vertical", {20, 20}, {60, 60}, false, false},
        {"9 px down engages", {2, 9}, {2, 49}, false, true},
        {"up on an inverted axis", {-3, -12}, {-3, -52}, true, true},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = loadedChart();
        c.setScaleInverted(k.inverted);
        c.layoutFrame();
        const double low = c.priceLow();
        const double high = c.priceHigh();
        const float plotHeight = c.parts().plotGeometry.height;
        ASSERT_GT(plotHeight, 1) << k.name;

        press(kPlotPoint);
        moveTo(kPlotPoint + k.engageAt);
        moveTo(kPlotPoint + k.endAt);

        EXPECT_EQ(c.parts().gestures.verticalPanEngaged(), k.engaged) << k.name;
        EXPECT_EQ(c.parts().priceScale.isManual(), k.engaged) << k.name;
        if (k.engaged) {
            const double sign = k.inverted ? -1 : 1;
            // Travel counts from where the pan engaged, not from the press: 49 - 9 = 40 px in the
            // fourth row. In the inverted row -52 + 12 = -40 px has its sign flipped, so moving up
            // raises the prices by the same share of the range.
            const double shift = sign * (k.endAt.y() - k.engageAt.y()) / plotHeight * (high - low);
            EXPECT_NEAR(c.priceLow(), low + shift, 1e-9) << k.name;
            EXPECT_NEAR(c.priceHigh(), high + shift, 1e-9) << k.name;
            EXPECT_DOUBLE_EQ(c.parts().priceScale.displayLow(), c.priceLow()) << k.name;
            EXPECT_TRUE(c.parts().priceScale.isManualRangeSet()) << k.name;
        } else {
            EXPECT_DOUBLE_EQ(c.priceLow(), low) << k.name;
            EXPECT_DOUBLE_EQ(c.priceHigh(), high) << k.name;
        }
        release(kPlotPoint + k.endAt);
        chart.reset();
    }
}

TEST_F(ChartGesturesTest, CtrlWheelZoomsThePriceScaleWithinItsLimits)
{
    struct Case {
        const char* name;
        std::vector<int> deltas;
        Qt::ScrollPhase phase;
        double zoom;
    };
    // Steps multiply, by 1.3 in and by 0.7 out, which are not inverses: one of each leaves 0.91.
    // Inward the limit of 8 is met at the eighth notch, as 1.3^7 is 6.27 and 1.3^8 is 8.16;
    // outward 0.2 is met at the fifth, as 0.7^5 is 0.168.
    const std::vector<Case> cases = {
        {"three notches in", {120, 120, 120}, Qt::NoScrollPhase, 1.3 * 1.3 * 1.3},
        {"one notch out", {-120}, Qt::NoScrollPhase, 0.7},
        {"a double notch is one step", {240}, Qt::NoScrollPhase, 1.3},
        {"ten notches in stop at 8", std::vector<int>(10, 120), Qt::NoScrollPhase, 8.0},
        {"ten notches out stop at 0.2", std::vector<int>(10, -120), Qt::NoScrollPhase, 0.2},
        {"fine deltas add up to one step", {30, 30, 30, 30}, Qt::ScrollUpdate, 1.3},
        {"fine deltas short of a step", {30, 30, 30}, Qt::ScrollUpdate, 1.0},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = loadedChart();
        for (int d : k.deltas)
            EXPECT_TRUE(wheel(d, Qt::ControlModifier, k.phase)) << k.name;
        EXPECT_NEAR(c.parts().priceScale.scaleFactor(), k.zoom, 1e-9) << k.name;
        EXPECT_FALSE(c.parts().priceScale.isManual()) << k.name;
        EXPECT_FALSE(c.parts().timeScale.isSpacingAnimating()) << k.name << ": the time axis is left alone";
        chart.reset();
    }
}

TEST_F(ChartGesturesTest, CtrlWheelOnAManualRangeNarrowsItAboutItsCentre)
{
    struct Case {
        const char* name;
        int scaleMode;
    };
    const std::vector<Case> cases = {{"linear prices", 0}, {"logarithmic prices", 1}};
    for (const Case& k : cases) {
        ChartCanvasV3& c = loadedChart();
        c.setScaleMode(k.scaleMode);
        c.layoutFrame();
        // A vertical pan is what makes the range manual: 20 px engages it and the next 60 px move
        // it. The release 80 px away is no click, so the range is not given back.
        press(kPlotPoint);
        moveTo(kPlotPoint + QPoint(0, 20));
        moveTo(kPlotPoint + QPoint(0, 80));
        release(kPlotPoint + QPoint(0, 80));
        ASSERT_TRUE(c.parts().priceScale.isManual()) << k.name;
        ASSERT_TRUE(c.parts().priceScale.isManualRangeSet()) << k.name;
        // On a log scale the zoom works on log prices.
        const auto toAxis = [&](double p) { return k.scaleMode == 1 ? std::log(p) : p; };
        const double centre = (toAxis(c.priceLow()) + toAxis(c.priceHigh())) / 2;
        const double span = toAxis(c.priceHigh()) - toAxis(c.priceLow());

        // On a manual range the zoom goes into the range itself and scaleFactor stays 1. Two
        // notches divide the span by 1.69 about a fixed centre: 100..200 would become about
        // 120.4..179.6. On a log scale the fixed centre is the geometric mean of the two prices.
        wheel(120, Qt::ControlModifier);
        wheel(120, Qt::ControlModifier);
        EXPECT_NEAR(toAxis(c.priceHigh()) - toAxis(c.priceLow()), span / 1.3 / 1.3, 1e-9) << k.name;
        EXPECT_NEAR((toAxis(c.priceLow()) + toAxis(c.priceHigh())) / 2, centre, 1e-9) << k.name;
        EXPECT_DOUBLE_EQ(c.parts().priceScale.displayHigh(), c.priceHigh()) << k.name;
        EXPECT_DOUBLE_EQ(c.parts().priceScale.scaleFactor(), 1.0) << k.name;
        chart.reset();
    }
}

TEST_F(ChartGesturesTest, WheelNotchesCompoundFromThePendingTarget)
{
    ChartCanvasV3& c = loadedChart();
    const float start = spacingOf(c);
    float expected = start;
    // No frame runs between the notches, so they must build on the pending target and not on the
    // spacing still shown. The clamp is repeated at each step, as the chart may reach its limit
    // before the tenth notch.
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(wheel(120));
        expected = clampBarWidth(expected * 1.2f, kInputWidth, c.parts().workspaceBuild.loadedBars());
    }
    ASSERT_TRUE(c.parts().timeScale.isSpacingAnimating());
    EXPECT_FLOAT_EQ(c.parts().timeScale.spacingTarget(), expected);
    EXPECT_FLOAT_EQ(spacingOf(c), start) << "the wheel only sets the target";

    wheel(-120);
    // The step back starts from the clamped target, not from the unclamped product of ten notches;
    // 0.8333333 is 1 / 1.2.
    EXPECT_FLOAT_EQ(c.parts().timeScale.spacingTarget(),
                    clampBarWidth(expected * 0.8333333f, kInputWidth, c.parts().workspaceBuild.loadedBars()));
}

// A bar that opens while the view follows the newest one, after the last frame or while a zoom
// animates, never pushes the live edge out of view: the zoom keeps the newest bar in.
TEST_F(ChartGesturesTest, AZoomAtTheLiveEdgeKeepsItWhenABarOpensMeanwhile)
{
    const struct {
        const char* name;
        bool opensBeforeTheWheel;
        int notches;
        // Rows that leave this out open a bar; the first two set it to false and serve as the
        // plain zoom to compare with.
        bool opens = true;
    } cases[] = {
        {"no bar opens, zoom in", true, 3, false},
        {"no bar opens, zoom out", true, -3, false},
        {"opens after the last frame, zoom in", true, 3},
        {"opens after the last frame, zoom out", true, -3},
        {"opens while the zoom animates, zoom in", false, 3},
        {"opens while the zoom animates, zoom out", false, -3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = makeShownRasterChart(QSize(kWidth, kHeight));
        BarSeries series;
        series.count = testing_support::kFiveHundredBars;
        loadBars(series);
        steadyMs += 16;
        c.prepareFrame();
        ASSERT_TRUE(c.liveEdgeVisible());
        BarSeries grown = series;
        if (k.opens) {
            grown.count += 1;
            grown.lastMs += grown.stepMs;
        }
        if (k.opens && k.opensBeforeTheWheel)
            loadBars(grown);
        for (int i = 0; i < std::abs(k.notches); ++i)
            wheel(k.notches > 0 ? 120 : -120);
        steadyMs += 16;
        c.prepareFrame();
        // The wheel and one frame have already run, so this bar arrives in the middle of the zoom.
        // In the other rows it came before the wheel, with no frame prepared in between.
        if (k.opens && !k.opensBeforeTheWheel)
            loadBars(grown);
        // The bound of 200 frames makes a zoom that never settles fail at the next assertion
        // instead of hanging the test.
        for (int frame = 0; frame < 200 && c.parts().timeScale.isSpacingAnimating(); ++frame) {
            steadyMs += 16;
            c.prepareFrame();
        }
        ASSERT_FALSE(c.parts().timeScale.isSpacingAnimating());
        // Without this the check below could pass for the wrong reason: a view the wheel had left
        // alone would still show the newest bar.
        ASSERT_GT(c.parts().timeScale.view().barSpacing, 0.0f) << "the zoom took";
        ASSERT_EQ(c.parts().workspaceBuild.loadedBars(), grown.count);
        EXPECT_TRUE(c.liveEdgeVisible()) << "bars " << c.parts().frameLayout.firstVisibleBar << " to "
                                         << c.parts().frameLayout.firstVisibleBar + c.visibleBarCount() - 1 << " of "
                                         << c.parts().workspaceBuild.loadedBars();
        chart.reset();
    }
}

TEST_F(ChartGesturesTest, WheelWithoutBarsIsPassedOn)
{
    makeChart();
    chart->resize(kWidth, kHeight);
    // Qt events start out accepted, so false means the chart ignored this one, and Qt can then
    // offer it to a parent widget.
    EXPECT_FALSE(wheel(120));
    EXPECT_FALSE(chart->parts().timeScale.isSpacingAnimating());
}

TEST_F(ChartGesturesTest, PinchZoomsLikeTheWheel)
{
    struct Case {
        const char* name;
        double value;
        float factor;
    };
    // A factor of 0 marks the row where no zoom may start. That tiny pinch still has to be
    // reported as handled.
    const std::vector<Case> cases = {
        {"spread by 0.3 is one notch in", 0.3, 1.2f},
        {"pinch by 0.3 is one notch out", -0.3, 0.8333333f},
        {"too small to count", 0.001, 0.0f},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = loadedChart();
        const float start = spacingOf(c);
        QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                                  QPointF(kPlotPoint), QPointF(kPlotPoint), QPointF(kPlotPoint), k.value, QPointF());
        EXPECT_TRUE(QCoreApplication::sendEvent(&c, &pinch)) << k.name;
        EXPECT_EQ(c.parts().timeScale.isSpacingAnimating(), k.factor != 0.0f) << k.name;
        if (k.factor != 0.0f) {
            // No clamp is applied to the expected value, unlike in the wheel test, so the starting
            // width must leave room for one step either way.
            EXPECT_FLOAT_EQ(c.parts().timeScale.spacingTarget(), start * k.factor) << k.name;
        }
        chart.reset();
    }
}

TEST_F(ChartGesturesTest, PriceAxisDragScalesTheZoom)
{
    struct Case {
        const char* name;
        int dy;
        double zoom;
    };
    // The zoom is 1 - dy / 200, starting from 1: 200 px up gives 2 and 160 px down gives exactly
    // 0.2. 400 px down would give -1 and 2000 px up 11, so those two rows show the limits.
    const std::vector<Case> cases = {
        {"up 200 px doubles", -200, 2.0},
        {"down 100 px halves", 100, 0.5},
        {"down 160 px reaches 0.2", 160, 0.2},
        {"down 400 px stays at 0.2", 400, 0.2},
        {"up 2000 px stops at 8", -2000, 8.0},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = loadedChart();
        press(kPriceAxisPoint);
        EXPECT_TRUE(c.parts().gestures.priceAxisDragging()) << k.name;
        moveTo(kPriceAxisPoint + QPoint(0, k.dy));
        EXPECT_NEAR(c.parts().priceScale.scaleFactor(), k.zoom, 1e-9) << k.name;
        release(kPriceAxisPoint + QPoint(0, k.dy));
        EXPECT_FALSE(c.parts().gestures.priceAxisDragging()) << k.name;
        EXPECT_TRUE(c.parts().gestures.moved()) << k.name;
        chart.reset();
    }
}

TEST_F(ChartGesturesTest, TimeAxisDragStretchesBarsAboutTheRightEdge)
{
    struct Case {
        const char* name;
        int bars;
        int dx;
        float factor;
        bool rightEdgeFixed;
    };
    // The spacing is multiplied by 1 + dx / 200. 800 px asks for five times the width, which
    // reaches the 64 px limit only if bars start wider than 12.8 px; hence the row with just 50
    // bars. Its factor of 0 means that the limit is expected instead.
    const std::vector<Case> cases = {
        {"right 200 px doubles", 500, 200, 2.0f, true},
        {"left 100 px halves", 500, -100, 0.5f, true},
        {"never past 64 px per bar", 50, 800, 0.0f, false},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = loadedChart(k.bars);
        press(kTimeBandPoint);
        ASSERT_TRUE(c.parts().gestures.timeAxisDragging()) << k.name;
        const float start = spacingOf(c);
        // The bar position at the right edge is the first bar plus the bars that fit. At 7 px a
        // bar 104 fit in 728 px and at 14 px only 52, so doubling the width has to move the first
        // bar on by 52.
        const double rightEdgeBar = firstBarPosition(c) + kInputWidth / start;
        moveTo(kTimeBandPoint + QPoint(k.dx, 0));
        if (k.factor > 0) {
            EXPECT_NEAR(spacingOf(c), start * k.factor, 1e-4) << k.name;
        } else {
            EXPECT_FLOAT_EQ(spacingOf(c), 64.0f) << k.name;
        }
        if (k.rightEdgeFixed) {
            EXPECT_NEAR(firstBarPosition(c) + kInputWidth / spacingOf(c), rightEdgeBar, 1e-3) << k.name;
        }
        release(kTimeBandPoint + QPoint(k.dx, 0));
        EXPECT_FALSE(c.parts().gestures.timeAxisDragging()) << k.name;
        EXPECT_TRUE(c.parts().gestures.moved()) << k.name;
        chart.reset();
    }
}

TEST_F(ChartGesturesTest, DoubleClickOnTheTimeBandShowsTheLatest120Bars)
{
    ChartCanvasV3& c = loadedChart();
    // The drag gives the view a spacing of its own and the wheel leaves an animation running, so
    // the double-click has both to undo.
    drag(kTimeBandPoint, kTimeBandPoint + QPoint(150, 0));
    wheel(120);
    ASSERT_GT(c.parts().timeScale.view().barSpacing, 0);

    doubleClick(kTimeBandPoint);
    // The view is given by its bar count again, with spacing and first bar back at 0. After a
    // double-click on the plot, whose grab holds the view in place, the first bar is a real index
    // instead: 500 - 120 = 380.
    EXPECT_EQ(c.parts().timeScale.view().firstBar, 0u);
    EXPECT_EQ(c.parts().timeScale.view().barCount, 120);
    EXPECT_EQ(c.parts().timeScale.view().barSpacing, 0.0f);
    EXPECT_FALSE(c.parts().timeScale.isSpacingAnimating());
    EXPECT_FALSE(c.parts().gestures.moved());
}

TEST_F(ChartGesturesTest, DoubleClickAfterARealPanPansAgainElseResetsTheView)
{
    struct Case {
        const char* name;
        int panDx;
        bool pansAgain;
    };
    const std::vector<Case> cases = {
        {"after a 40 px pan", 40, true},
        {"after a 3 px click", 3, false},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = loadedChart();
        // The zoom of 1.3 serves as a marker: a reset puts it back to 1, while panning again
        // leaves it alone. The drag that follows sets or clears the moved flag, with 40 px a real
        // pan and 3 px a click.
        wheel(120, Qt::ControlModifier);
        drag(kPlotPoint, kPlotPoint + QPoint(k.panDx, 0));
        ASSERT_FALSE(c.parts().gestures.panning()) << k.name;

        doubleClick(kPlotPoint);
        // Either way the double-click grabs, as a press does.
        EXPECT_TRUE(c.parts().gestures.panning()) << k.name;
        EXPECT_DOUBLE_EQ(c.parts().priceScale.scaleFactor(), k.pansAgain ? 1.3 : 1.0) << k.name;
        release(kPlotPoint);
        if (!k.pansAgain) {
            // Reset to the newest 120 bars; the double-click's own grab keeps them in place.
            EXPECT_EQ(c.parts().timeScale.view().barCount, 120) << k.name;
            EXPECT_EQ(c.parts().timeScale.view().firstBar, uint64_t(c.parts().workspaceBuild.loadedBars() - 120))
                << k.name;
            EXPECT_FALSE(c.parts().priceScale.isManual()) << k.name;
        }
        chart.reset();
    }
}

TEST_F(ChartGesturesTest, PressClearsStaleFlagsAndStartsOneGesture)
{
    ChartCanvasV3& c = loadedChart();
    // A pan whose release went elsewhere.
    ASSERT_TRUE(c.steer().gestures.beginPan(0, 0, 0, {}));
    // A drag begins only while none runs, so the price axis could not be grabbed here unless the
    // press first dropped the pan left over.
    press(kPriceAxisPoint);
    EXPECT_TRUE(c.parts().gestures.priceAxisDragging());
    EXPECT_FALSE(c.parts().gestures.panning());
    EXPECT_FALSE(c.parts().gestures.timeAxisDragging());
    EXPECT_EQ(c.parts().gestures.dividerIndex(), -1);
}

TEST_F(ChartGesturesTest, LeavingWithoutTheButtonEndsThePan)
{
    ChartCanvasV3& c = loadedChart();
    press(kPlotPoint);
    moveTo(kPlotPoint + QPoint(30, 0));
    ASSERT_TRUE(c.parts().gestures.panning());

    // The press was sent straight to the widget, so the application sees no button held. The chart
    // then takes the release as missed and ends the pan on leaving.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&c, &leave);
    EXPECT_FALSE(c.parts().gestures.panning());
    EXPECT_FALSE(c.parts().gestures.priceAxisDragging());
}

TEST_F(ChartGesturesTest, LeavingWithTheButtonHeldKeepsThePanUntilTheRelease)
{
    ChartCanvasV3& c = loadedChart();
    // windowHandle() is null until the widget has a native window, which show() creates.
    c.show();
    QWindow* window = c.windowHandle();
    ASSERT_NE(window, nullptr);
    // Through the window system, so the application knows the button is held.
    qt_handleMouseEvent(window, QPointF(kPlotPoint), QPointF(c.mapToGlobal(kPlotPoint)), Qt::LeftButton,
                        Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier, 1);
    ASSERT_TRUE(c.parts().gestures.panning());
    ASSERT_TRUE(QGuiApplication::mouseButtons().testFlag(Qt::LeftButton));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&c, &leave);
    EXPECT_TRUE(c.parts().gestures.panning());

    // x 900 is 100 px past the right edge and 600 px from the press. This release also clears the
    // application's button state, which is shared by the whole process and would otherwise stay
    // set for later tests.
    const QPoint outside(kWidth + 100, 300);
    qt_handleMouseEvent(window, QPointF(outside), QPointF(c.mapToGlobal(outside)), Qt::NoButton, Qt::LeftButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, 2);
    EXPECT_FALSE(c.parts().gestures.panning());
    EXPECT_TRUE(c.parts().gestures.moved()) << "the release outside counts the 100 px drag";
}

TEST_F(ChartGesturesTest, WheelDuringAPanDoesNothing)
{
    ChartCanvasV3& c = loadedChart();
    press(kPlotPoint);
    // The wheel has no effect during a pan but must still be accepted, or the event would go on to
    // a parent.
    EXPECT_TRUE(wheel(120));
    EXPECT_TRUE(wheel(120, Qt::ControlModifier));
    EXPECT_FALSE(c.parts().timeScale.isSpacingAnimating());
    EXPECT_DOUBLE_EQ(c.parts().priceScale.scaleFactor(), 1.0);
}

TEST_F(ChartGesturesTest, UndoAndRedoKeysAskTheOwner)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int undos;
        int redos;
        bool accepted;
    };
    const Case cases[] = {
        {"Ctrl+Z undoes", Qt::Key_Z, Qt::ControlModifier, 1, 0, true},
        {"Ctrl+Shift+Z redoes", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 0, 1, true},
        {"Ctrl+Y redoes", Qt::Key_Y, Qt::ControlModifier, 0, 1, true},
        {"Z alone is not a command", Qt::Key_Z, Qt::NoModifier, 0, 0, false},
        {"Ctrl+X is passed on", Qt::Key_X, Qt::ControlModifier, 0, 0, false},
    };
    ChartCanvasV3& c = makeChart();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The rows share one chart, so the spies are made anew for each and count from zero.
        QSignalSpy undos(&c, &ChartCanvasV3::undoRequested);
        QSignalSpy redos(&c, &ChartCanvasV3::redoRequested);
        QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers);
        QCoreApplication::sendEvent(&c, &event);
        EXPECT_EQ(undos.count(), k.undos);
        EXPECT_EQ(redos.count(), k.redos);
        // A key event also starts out accepted, so false in the last two rows shows that the chart
        // let the key go.
        EXPECT_EQ(event.isAccepted(), k.accepted);
    }
}

} // namespace
} // namespace veltrane
