/*
 * Checks the chart's hover state on its own, without a chart widget: crosshair position, hovered
 * drawing, cursor flags, linked crosshair values and the cached data box. The setter tests look at
 * what a call returns and at the repaint request or generation it leaves behind. The step tests
 * hand moveOver, hideCrosshair and leave a log's Sink, and moveOver an Over saying what lies under
 * the pointer, then compare the asks as an ordered list. What an earlier move left in the state
 * decides what a later one asks, so the log is cleared between steps while the state is kept. The
 * painting tests go through one helper, which creates the application before it opens a painter.
 */
#include "charts/ChartHoverState.h"

#include "ChartOwnerFixture.h"
#include "charts/ChartDataBox.h"
#include "charts/ChartLook.h"
#include "charts/ChartViewport.h"

#include <QPainter>

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

TEST(ChartHoverStateTest, TheCrosshairHidesAsAWholeAndEveryChangeAsksForARepaint)
{
    ChartHoverState h;
    EXPECT_FALSE(h.shown());
    EXPECT_FALSE(h.takeRepaint());
    h.moveTo(120, 80);
    EXPECT_TRUE(h.shown());
    EXPECT_TRUE(h.takeRepaint());
    EXPECT_FALSE(h.takeRepaint()) << "taken once";
    // Only x is out of range; y is still a valid 80. One negative coordinate is enough to hide
    // both lines.
    h.moveTo(-3, 80);
    EXPECT_FALSE(h.shown()) << "a pointer left of the widget shows none";
    h.moveTo(120, 80);
    // Uses up the request left by the move, so that the pending repaint checked at the end can
    // only come from hide().
    h.takeRepaint();
    h.hide();
    EXPECT_EQ(h.x(), -1);
    EXPECT_EQ(h.y(), -1);
    EXPECT_TRUE(h.repaintPending());
}

// The pair is the crosshair now and the crosshair at the last takeDamage(), with (-1, -1) standing
// for none. A caller has to repaint both places: the first to draw the lines, the second to erase
// them.
TEST(ChartHoverStateTest, TheDamageCoversTheCrosshairAndWhereTheLastRepaintLeftIt)
{
    ChartHoverState h;
    h.moveTo(10, 20);
    EXPECT_EQ(h.takeDamage(), std::pair(QPoint(10, 20), QPoint(-1, -1)));
    // (30, 40) is never taken, so no repaint drew it and there is nothing to erase there. The next
    // damage pairs (50, 60) with (10, 20), the last position that was taken.
    h.moveTo(30, 40);
    h.moveTo(50, 60);
    EXPECT_EQ(h.takeDamage(), std::pair(QPoint(50, 60), QPoint(10, 20))) << "moves between repaints are not kept";
    // Hiding gives damage too: nothing new to draw, but the lines at (50, 60) still have to go.
    h.hide();
    EXPECT_EQ(h.takeDamage(), std::pair(QPoint(-1, -1), QPoint(50, 60)));
}

TEST(ChartHoverStateTest, AHoveredDrawingChangesOnAnotherIdOrAMoveOverHalfAPixel)
{
    struct Case {
        const char* name;
        qint64 id;
        QPointF at;
        bool changed;
    };
    // Each step follows the one before; the hover starts on drawing 7 at (100, 100).
    const std::vector<Case> steps = {
        {"the same drawing half a pixel on", 7, {100.5, 100}, false},
        {"the same drawing a pixel on", 7, {101, 100}, true},
        {"another drawing", 9, {101, 100}, true},
        {"off every drawing", 0, {140, 100}, true},
        {"still off, moved far", 0, {300, 300}, false},
    };
    ChartHoverState h;
    ASSERT_TRUE(h.hoverDrawing(7, {100, 100}));
    // Read after the first hover, which was itself a change from no drawing to drawing 7.
    uint64_t generation = h.generation();
    // The first two steps also fix the point that moves are measured from. The ignored move to
    // (100.5, 100) must not become the new reference: from there (101, 100) would be just half a
    // pixel away and would be ignored as well, and a slow pointer could drift any distance
    // unnoticed. Measured from (100, 100) it is a whole pixel and counts.
    for (const Case& k : steps) {
        EXPECT_EQ(h.hoverDrawing(k.id, k.at), k.changed) << k.name;
        EXPECT_EQ(h.drawingId(), k.id) << k.name;
        // The generation has to rise exactly when the call reports a change. With no drawing
        // hovered the position is irrelevant, so the jump to (300, 300) leaves it alone.
        if (k.changed)
            ++generation;
        EXPECT_EQ(h.generation(), generation) << k.name;
    }
}

// Two ways to lose the hovered drawing: dropDrawing() reports it and raises the generation,
// forgetDrawing() clears the id silently. A caller who wants the generation to move after
// forgetting has to call touch() as well.
TEST(ChartHoverStateTest, DroppingTheHoveredDrawingCountsOnceAndForgettingItNever)
{
    ChartHoverState h;
    EXPECT_FALSE(h.dropDrawing()) << "none hovered";
    h.hoverDrawing(4, {10, 10});
    const uint64_t hovered = h.generation();
    EXPECT_TRUE(h.dropDrawing());
    EXPECT_FALSE(h.dropDrawing());
    // Two calls, one step: the second found no drawing and must not count.
    EXPECT_EQ(h.generation(), hovered + 1);
    EXPECT_EQ(h.drawingId(), 0);

    h.hoverDrawing(5, {10, 10});
    const uint64_t before = h.generation();
    h.forgetDrawing();
    EXPECT_EQ(h.drawingId(), 0);
    EXPECT_EQ(h.generation(), before);
    // touch() raises the generation by one with no hover change behind it.
    h.touch();
    EXPECT_EQ(h.generation(), before + 1);
}

// Each setter returns true only when the flag flips, so a caller can set a cursor on true and do
// nothing on false.
TEST(ChartHoverStateTest, ACursorFlagReportsOnlyItsChanges)
{
    ChartHoverState h;
    EXPECT_FALSE(h.clearCursors()) << "nothing held";
    EXPECT_TRUE(h.setChipHovered(true));
    EXPECT_FALSE(h.setChipHovered(true));
    EXPECT_TRUE(h.setGrabShown(true));
    // The divider flag starts out false, so clearing it is no change, even while the chip and grab
    // flags are held.
    EXPECT_FALSE(h.setDividerHovered(false));
    // One call drops the chip and grab flags together, and reports true because at least one was
    // held.
    EXPECT_TRUE(h.clearCursors());
    EXPECT_FALSE(h.chipHovered());
    EXPECT_FALSE(h.grabShown());
    EXPECT_FALSE(h.clearCursors());
    EXPECT_TRUE(h.setDividerHovered(true));
    EXPECT_TRUE(h.dividerHovered());
}

// Fraction and time are separate values, each with its own unset mark: -1.0 for the fraction and
// kNoCrosshair for the time. Either one being set is enough for linkedShown().
TEST(ChartHoverStateTest, ALinkedCrosshairShowsWhileEitherOfItsValuesIsSet)
{
    ChartHoverState h;
    EXPECT_FALSE(h.linkedShown());
    EXPECT_TRUE(h.setExternalFraction(0.25));
    EXPECT_FALSE(h.setExternalFraction(0.25)) << "a repeat is no change";
    EXPECT_TRUE(h.linkedShown());
    // The time has not been set yet, so unsetting the fraction leaves neither value and the linked
    // crosshair goes.
    EXPECT_TRUE(h.setExternalFraction(-1.0));
    EXPECT_FALSE(h.linkedShown());
    EXPECT_TRUE(h.setExternalTime(1'700'000'000'000));
    EXPECT_TRUE(h.linkedShown());
    EXPECT_TRUE(h.setExternalTime(ChartHoverState::kNoCrosshair));
    EXPECT_FALSE(h.linkedShown());
}

TEST(ChartHoverStateTest, TheDataBoxIsCurrentOnlyForTheKeyItWasDrawnFor)
{
    ChartHoverState h;
    EXPECT_FALSE(h.dataBoxCurrent(0)) << "nothing drawn yet, even for key 0";
    // Left unfilled on purpose of size alone: the test reads back the key and the dimensions, not
    // the pixels.
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    h.storeDataBox(image, 42);
    EXPECT_TRUE(h.dataBoxCurrent(42));
    EXPECT_FALSE(h.dataBoxCurrent(43));
    EXPECT_EQ(h.dataBox().size(), QSize(4, 4));
}

ChartDataBoxContent hoverStateBoxContent(double close)
{
    // Only the close varies between callers. Against the previous close of 5000, 5005 is a rise
    // and 4995 a fall, and the buy and sell volumes of 700 and 500 add up to the 1200 in the bar.
    ChartDataBoxBar bar;
    bar.shown = {5000, 5010, 4990, close, 1200};
    bar.previousClose = 5000;
    bar.buyVolume = 700;
    bar.sellVolume = 500;
    bar.timeSec = 1'772'700'000;
    return ChartDataBox::content(bar, 2, 60'000, ChartTheme{});
}

// Paints the box onto a black image at `ratio` with the plot's corner at (10.6, 20.3); the
// image's top-left pixel the box covers comes back in `corner`.
QImage hoverStatePaintBox(ChartHoverState& h, const ChartDataBoxContent& content, const ChartLook& look,
                          qreal ratio, QPoint* corner = nullptr)
{
    // Qt needs an application object before fonts can be used, so it is made before the painter
    // opens.
    testing_support::chartTestApp();
    // The image is sized in device pixels while the painter works in logical ones: at ratio 2 it
    // is 800 x 600 and still measures 400 x 300 to the painter.
    QImage target(QSize(400, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    target.fill(Qt::black);
    QPainter painter(&target);
    h.paintDataBox(painter, content, look, QPointF(10.6, 20.3));
    // Ended by hand, so that drawing is complete before the pixels are scanned and the image is
    // returned.
    painter.end();
    if (corner != nullptr) {
        *corner = QPoint(-1, -1);
        // Searches row by row and stops at the first pixel that is not black, the leftmost one of
        // the topmost painted row. That is the box's corner as long as the box paints its own
        // top-left pixel. If nothing was painted, (-1, -1) comes back.
        for (int y = 0; y < target.height() && corner->x() < 0; ++y) {
            for (int x = 0; x < target.width(); ++x) {
                if (target.pixel(x, y) != qRgb(0, 0, 0)) {
                    *corner = QPoint(x, y);
                    break;
                }
            }
        }
    }
    return target;
}

TEST(ChartHoverStateTest, TheDataBoxIsRenderedAgainOnlyWhenWhatItShowsChanges)
{
    ChartHoverState h;
    ChartLook look;
    const ChartDataBoxContent base = hoverStateBoxContent(5005);
    hoverStatePaintBox(h, base, look, 1.0);
    ASSERT_FALSE(h.dataBox().isNull());
    // QImage gives new contents a new cache key, so an unchanged number after the second paint
    // means that the box was not rendered again.
    const qint64 image = h.dataBox().cacheKey();
    const uint64_t key = h.dataBoxKey();
    hoverStatePaintBox(h, base, look, 1.0);
    EXPECT_EQ(h.dataBox().cacheKey(), image) << "the same box is drawn from what was rendered";

    ChartLook otherLook = look;
    // Nothing but the fingerprint differs, so the box key has to take it in; a key made from the
    // content alone would keep showing the old theme.
    otherLook.fingerprint = look.fingerprint + 1;
    ChartDataBoxContent recoloured = base;
    // Flips the red, green and blue bits and leaves alpha alone, so the row's text and numbers are
    // the same and only its colour differs.
    recoloured.rows[3].argb ^= 0x00FFFFFFu;
    ChartDataBoxContent relabelled = base;
    relabelled.dateLine += QLatin1Char('!');
    const struct {
        const char* name;
        ChartDataBoxContent content;
        const ChartLook* look;
        qreal ratio;
    } cases[] = {
        {"another close", hoverStateBoxContent(4995), &look, 1.0},
        {"the close's colour", recoloured, &look, 1.0},
        {"the date line", relabelled, &look, 1.0},
        {"another theme", base, &otherLook, 1.0},
        {"another pixel ratio", base, &look, 2.0},
    };
    // Each case gets its own state, already holding the base box, so that the second paint has
    // something stale to replace. The key is compared with the one from h, which works because
    // equal content, look and ratio lead to an equal key in any state.
    for (const auto& k : cases) {
        ChartHoverState fresh;
        hoverStatePaintBox(fresh, base, look, 1.0);
        hoverStatePaintBox(fresh, k.content, *k.look, k.ratio);
        EXPECT_NE(fresh.dataBoxKey(), key) << k.name;
        EXPECT_EQ(fresh.dataBox().devicePixelRatio(), k.ratio) << k.name;
    }
}

TEST(ChartHoverStateTest, TheDataBoxStandsOnWholeDevicePixelsInsetFromThePlot)
{
    // Ratio 1.5 expects (21, 36) and ratio 2 expects (28, 48). The inner floor matters: without
    // it, 14.6 logical pixels at ratio 2 would land on device pixel 29 instead of 28.
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        ChartHoverState h;
        QPoint corner;
        hoverStatePaintBox(h, hoverStateBoxContent(5005), ChartLook{}, ratio, &corner);
        // floor(10.6 + 4) and floor(20.3 + 4) logical pixels, floored again on the device.
        EXPECT_EQ(corner, QPoint(int(std::floor(14 * ratio)), int(std::floor(24 * ratio)))) << ratio;
    }
}

TEST(ChartHoverStateTest, TheFractionIsReadAcrossThePlotAndNoneOffIt)
{
    struct Case {
        const char* name;
        int x;
        int width;
        double fraction;
    };
    // The fraction is (x - left) / width, so 108 gives 100 / 400 = 0.25. Both edges belong to the
    // plot: 408 is exactly 1.0 and 409 is already off it. A width of 1 counts as no plot, although
    // x 8 lies on its left edge.
    const std::vector<Case> cases = {
        {"left edge", 8, 400, 0.0},
        {"a quarter", 108, 400, 0.25},
        {"right edge", 408, 400, 1.0},
        {"left of the plot", 7, 400, -1.0},
        {"right of the plot", 409, 400, -1.0},
        {"no plot", 8, 1, -1.0},
    };
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(crosshairFractionAt(k.x, 8, k.width), k.fraction) << k.name;
}

// The index is the scroll position plus the bars between the plot's left edge and x, rounded down:
// 0 + 25 / 10 gives 2, and 40.5 + 2.5 gives 43. It is then held between 0 and the smaller of the
// last visible and the last loaded bar, so 200 becomes 60 in one case and 99 in another. A pointer
// left of the plot reads as bar 0, not as none.
TEST(ChartHoverStateTest, TheBarUnderThePointerStaysWithinTheVisibleAndLoadedBars)
{
    struct Case {
        const char* name;
        double x;
        double spacing;
        double position;
        int64_t lastVisible;
        int64_t bars;
        int64_t index;
    };
    // Plot from x 8.
    const std::vector<Case> cases = {
        {"third bar", 8 + 25, 10, 0, 99, 100, 2},
        {"from a scrolled view", 8 + 25, 10, 40.5, 99, 100, 43},
        {"left of the plot", 0, 10, 0, 99, 100, 0},
        {"past the last visible", 8 + 2000, 10, 0, 60, 100, 60},
        {"past the loaded bars", 8 + 2000, 10, 0, 500, 100, 99},
        {"a zero spacing reads as the smallest", 9, 0, 0, 99, 100, 99},
    };
    // A spacing of 0 must not be divided by. Taken as a tiny positive spacing, the single pixel
    // from 8 to 9 spans more bars than are loaded, and the result is held to 99.
    for (const Case& k : cases)
        EXPECT_EQ(crosshairBarAt(k.x, 8, k.spacing, k.position, k.lastVisible, k.bars), k.index) << k.name;
}

// The unit is told from the size of the number: 1'700'000'000 is multiplied by 1000, while
// 1'700'000'000'000 is taken as milliseconds already and passes unchanged.
TEST(ChartHoverStateTest, BarTimesInSecondsBecomeMilliseconds)
{
    EXPECT_EQ(crosshairTimeMs(1'700'000'000), 1'700'000'000'000);
    EXPECT_EQ(crosshairTimeMs(1'700'000'000'000), 1'700'000'000'000);
    EXPECT_EQ(crosshairTimeMs(1'000'000'000'000), 1'000'000'000'000'000) << "the limit itself is seconds";
}


// What a step asked of the widget, in order.
struct HoverStepsLog {
    std::vector<std::string> asks;
    // The callbacks capture this log by pointer, so it has to outlive the sink.
    ChartHoverState::Sink sink()
    {
        // The callbacks are given by position and have to follow the order of Sink's fields.
        // Numbers are cut to whole ones to keep the log readable: a fraction of 0.275 is logged as
        // 27, and the -1 for no crosshair as -100.
        return {[this](Qt::CursorShape shape) { asks.push_back("cursor " + std::to_string(int(shape))); },
                [this] { asks.push_back("unset"); },
                [this](qint64 id, QPointF at) {
                    asks.push_back("card " + std::to_string(id) + " at " + std::to_string(int(at.x())));
                },
                [this] { asks.push_back("hide card"); },
                [this] { asks.push_back("stale"); },
                [this](double fraction) { asks.push_back("fraction " + std::to_string(int(fraction * 100))); },
                [this](qint64 ms) {
                    asks.push_back(ms == ChartHoverState::kNoCrosshair ? std::string("no time")
                                                                       : "time " + std::to_string(ms));
                }};
    }
};

// A plot from x 8, 400 wide, 40 bars of 10 px in view from bar 0 of 100; bar i opened at
// second 1000 + i.
ChartHoverState::Over hoverStepsOver()
{
    ChartHoverState::Over over;
    // The fraction and the bar index are measured from separate left edges. Both are 8 here, so
    // one x can be followed through both: 108 is a quarter of the width and bar 10.
    over.fractionLeft = 8;
    over.fractionWidth = 400;
    over.plotLeft = 8;
    over.spacing = 10;
    over.visibleBars = 40;
    over.bars = 100;
    over.barTime = [](int64_t index) { return int64_t(1000 + index); };
    return over;
}

std::string hoverStepsTime(int64_t index)
{
    // Bars carry seconds and the sink gets milliseconds, so bar 10 is second 1010 and is logged as
    // "time 1010000".
    return "time " + std::to_string((1000 + index) * 1000);
}

TEST(ChartHoverStateTest, AMoveSetsTheCursorOfWhatItIsOverPointsTheCardAndPublishesTheCrosshair)
{
    // The asks are compared as a whole list, so an extra ask or a changed order fails as well. A
    // hovered drawing's card and stale layers come before the cursor, and the crosshair's fraction
    // and time come last.
    struct Case {
        const char* name;
        int x;
        std::function<void(ChartHoverState::Over&)> shape;
        std::vector<std::string> asks;
    };
    const std::string hand = "cursor " + std::to_string(int(Qt::PointingHandCursor));
    const std::string resize = "cursor " + std::to_string(int(Qt::SizeVerCursor));
    const std::vector<Case> cases = {
        {"bare plot", 108, [](ChartHoverState::Over&) {}, {"fraction 25", hoverStepsTime(10)}},
        {"symbol chip", 108, [](ChartHoverState::Over& o) { o.symbolChip = QRectF(100, 0, 20, 100); },
         {hand, "fraction 25", hoverStepsTime(10)}},
        {"chip over a divider", 108,
         [](ChartHoverState::Over& o) {
             // The chip spans x 100 to 120 and y 0 to 100, so the pointer at (108, 50) is on it
             // and on the divider at once. The chip wins, and only one cursor is asked for.
             o.symbolChip = QRectF(100, 0, 20, 100);
             o.onDivider = true;
         },
         {hand, "fraction 25", hoverStepsTime(10)}},
        {"divider", 108, [](ChartHoverState::Over& o) { o.onDivider = true; },
         {resize, "fraction 25", hoverStepsTime(10)}},
        {"drawing under the Select tool", 108,
         [](ChartHoverState::Over& o) {
             o.drawingId = 7;
             // The hand depends on the tool, the card does not: the next case, without the Select
             // tool, still asks for the card and the stale layers but sets no cursor.
             o.selectTool = true;
         },
         {"card 7 at 108", "stale", hand, "fraction 25", hoverStepsTime(10)}},
        {"drawing under another tool", 108, [](ChartHoverState::Over& o) { o.drawingId = 7; },
         {"card 7 at 108", "stale", "fraction 25", hoverStepsTime(10)}},
        {"drawing while a drawing gesture runs", 108,
         [](ChartHoverState::Over& o) {
             o.drawingId = 7;
             // A running gesture keeps the drawing under the pointer from being hovered: no card,
             // no stale layers and no cursor, while the crosshair is still published.
             o.drawingGesture = true;
         },
         {"fraction 25", hoverStepsTime(10)}},
        {"stretching preview", 108, [](ChartHoverState::Over& o) { o.previewStretches = true; },
         {"stale", "fraction 25", hoverStepsTime(10)}},
        {"left of the plot", 4, [](ChartHoverState::Over&) {}, {"fraction -100", "no time"}},
        {"no bars loaded", 108, [](ChartHoverState::Over& o) { o.bars = 0; }, {"fraction 25"}},
        {"no bars in view", 108, [](ChartHoverState::Over& o) { o.visibleBars = 0; }, {"fraction 25"}},
        {"past the bars in view", 400, [](ChartHoverState::Over&) {}, {"fraction 98", hoverStepsTime(39)}},
    };
    // Off the plot the time is withdrawn with "no time", but with no bars loaded or in view no
    // time is sent at all, just the fraction. At x 400 the fraction is 392 / 400, logged as 98,
    // and the bar is 39, the last of the 40 in view.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartHoverState hover;
        HoverStepsLog log;
        ChartHoverState::Over over = hoverStepsOver();
        k.shape(over);
        hover.moveOver(k.x, 50, over, log.sink());
        EXPECT_EQ(log.asks, k.asks);
        EXPECT_EQ(hover.x(), k.x);
        EXPECT_EQ(hover.y(), 50);
    }
}

TEST(ChartHoverStateTest, TheCursorIsUnsetOnlyOnceThePointerLeavesWhatSetIt)
{
    ChartHoverState hover;
    HoverStepsLog log;
    ChartHoverState::Over over = hoverStepsOver();
    over.drawingId = 7;
    over.selectTool = true;
    hover.moveOver(108, 50, over, log.sink());
    log.asks.clear();
    // The same pointer and the same drawing: the hover is unchanged and the hand is already set,
    // so only the crosshair is published again.
    hover.moveOver(108, 50, over, log.sink());
    EXPECT_EQ(log.asks, (std::vector<std::string>{"fraction 25", hoverStepsTime(10)}))
        << "a repeat publishes and asks nothing else";
    log.asks.clear();
    over.drawingId = 0;
    // The pointer moves to x 118 and off the drawing: 110 / 400 is logged as 27 and the bar is 11.
    // The card is told id 0 before the cursor is unset.
    hover.moveOver(118, 50, over, log.sink());
    EXPECT_EQ(log.asks, (std::vector<std::string>{"card 0 at 118", "stale", "unset", "fraction 27", hoverStepsTime(11)}));
    EXPECT_EQ(hover.drawingId(), 0);
}

TEST(ChartHoverStateTest, HidingTheCrosshairDropsTheHoveredDrawingAndTellsTheLinkedCharts)
{
    ChartHoverState hover;
    HoverStepsLog log;
    ChartHoverState::Over over = hoverStepsOver();
    // The Select tool is left off, so the move sets no cursor and the log below has nothing to
    // unset.
    over.drawingId = 7;
    hover.moveOver(108, 50, over, log.sink());
    log.asks.clear();
    hover.hideCrosshair(log.sink());
    EXPECT_EQ(log.asks, (std::vector<std::string>{"hide card", "stale", "fraction -100", "no time"}));
    EXPECT_FALSE(hover.shown());
    log.asks.clear();
    // A second hide tells the linked charts again, although nothing changed; only the asks about
    // the drawing depend on one being hovered.
    hover.hideCrosshair(log.sink());
    EXPECT_EQ(log.asks, (std::vector<std::string>{"fraction -100", "no time"})) << "no drawing left to drop";
}

// leave() gives back the cursor and the drawing but publishes no crosshair: with nothing hovered
// it asks nothing, where hideCrosshair() still sends its fraction and time.
TEST(ChartHoverStateTest, LeavingUnsetsTheCursorOnlyWhenTheHoverSetOne)
{
    struct Case {
        const char* name;
        bool onChip;
        qint64 drawingId;
        std::vector<std::string> asks;
    };
    const std::vector<Case> cases = {
        {"nothing hovered", false, 0, {}},
        {"over the chip", true, 0, {"unset"}},
        {"over a drawing", false, 7, {"unset", "hide card", "stale"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartHoverState hover;
        HoverStepsLog log;
        ChartHoverState::Over over = hoverStepsOver();
        if (k.onChip)
            over.symbolChip = QRectF(100, 0, 20, 100);
        over.drawingId = k.drawingId;
        // On in every case, since a drawing sets the hand only under the Select tool. The chip
        // case needs no tool.
        over.selectTool = true;
        hover.moveOver(108, 50, over, log.sink());
        log.asks.clear();
        hover.leave(log.sink());
        EXPECT_EQ(log.asks, k.asks);
        EXPECT_FALSE(hover.chipHovered());
        EXPECT_FALSE(hover.grabShown());
        EXPECT_EQ(hover.drawingId(), 0);
    }
}

TEST(ChartHoverStateTest, TheBarUnderTheShownCrosshairIsNoneOffThePlotAndAtMostTheLastInView)
{
    struct Case {
        const char* name;
        int x;
        int y;
        int64_t visible;
        uint64_t bar;
    };
    // A plot at (8, 20) 400 x 300; bars of 10 px from bar 50.
    const std::vector<Case> cases = {
        {"on a bar", 33, 100, 40, 52},
        {"past the last in view", 400, 100, 20, 69},
        {"left of the plot", 4, 100, 40, ChartHoverState::kNoBar},
        {"below the plot", 33, 330, 40, ChartHoverState::kNoBar},
        {"above the plot", 33, 10, 40, ChartHoverState::kNoBar},
        {"no bars in view", 33, 100, 0, ChartHoverState::kNoBar},
        {"hidden", -1, -1, 40, ChartHoverState::kNoBar},
    };
    // The plot covers x 8 to 408 and y 20 to 320, so y 330 is below it and y 10 above.
    const ChartPlotGeometry plot{8, 20, 400, 300};
    ChartViewport viewport;
    viewport.left = 8;
    viewport.barWidth = 10;
    viewport.firstBar = 50;
    // At x 33 the pointer is 2.5 bars in, which gives bar 50 + 2 = 52. At x 400 it is 39 bars in,
    // but with 20 in view the result stops at 50 + 20 - 1 = 69. Left of the plot the answer is
    // kNoBar, whereas crosshairBarAt() holds such a pointer to the first bar.
    for (const Case& k : cases) {
        ChartHoverState hover;
        hover.moveTo(k.x, k.y);
        EXPECT_EQ(hover.barUnder(plot, viewport, 50, k.visible), k.bar) << k.name;
    }
}

} // namespace
} // namespace veltrane
