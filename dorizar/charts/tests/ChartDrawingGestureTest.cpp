/*
 * Tests the gesture's state machine directly through its begin, move, release and cancel calls,
 * mostly without a selection or pointer positions. A gesture starts from the idle mode, may pass
 * from armed to moving once the pointer leaves the slop, and returns to idle on release, cancel,
 * abandon or a handoff to the pan. A shared table of ways to begin feeds the tests that must hold
 * whichever gesture is running. The selection enters only where a group drag is abandoned or the
 * box rectangle is painted.
 */
#include "charts/ChartDrawingGesture.h"

#include "journal/LevelObject.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

using DrawingMode = ChartDrawingGesture::Mode;
using DrawingStep = ChartDrawingGesture::Step;
using DrawingEnd = ChartDrawingGesture::End;
using DrawingMotion = ChartDrawingSelection::Motion;

// One way to start a gesture, with the mode it must lead to; run returns whether the gesture
// accepted the start.
struct DrawingGestureBegin {
    const char* name;
    DrawingMode mode;
    std::function<bool(ChartDrawingGesture&)> run;
};

// Covers placements, the box, armed presses and parts that move at once. A zone edge or trend
// anchor has no armed stage, whereas part 0 of a drawing starts armed. A new way to begin added
// here is picked up by the exclusivity and abandon tests.
const std::vector<DrawingGestureBegin>& drawingGestureBegins()
{
    static const std::vector<DrawingGestureBegin> all = {
        {"zone", DrawingMode::ZonePlacing, [](ChartDrawingGesture& g) { return g.beginPlacing(true); }},
        {"ruler", DrawingMode::Measuring, [](ChartDrawingGesture& g) { return g.beginPlacing(false); }},
        {"box", DrawingMode::BoxArmed, [](ChartDrawingGesture& g) { return g.beginBox(); }},
        {"level", DrawingMode::LevelArmed,
         [](ChartDrawingGesture& g) { return g.beginDrawingDrag(LevelObject::kPlainLevel, 0); }},
        {"zone body", DrawingMode::ZoneArmed,
         [](ChartDrawingGesture& g) { return g.beginDrawingDrag(LevelObject::kZone, 0); }},
        {"zone edge 1", DrawingMode::ZoneEdge1,
         [](ChartDrawingGesture& g) { return g.beginDrawingDrag(LevelObject::kZone, 1); }},
        {"zone edge 2", DrawingMode::ZoneEdge2,
         [](ChartDrawingGesture& g) { return g.beginDrawingDrag(LevelObject::kZone, 2); }},
        {"trend body", DrawingMode::BodyArmed,
         [](ChartDrawingGesture& g) { return g.beginDrawingDrag(LevelObject::kTrend, 0); }},
        {"anchor 1", DrawingMode::Anchor1Move,
         [](ChartDrawingGesture& g) { return g.beginDrawingDrag(LevelObject::kTrend, 1); }},
        {"anchor 3", DrawingMode::Anchor3Move,
         [](ChartDrawingGesture& g) { return g.beginDrawingDrag(LevelObject::kTrend, 3); }},
    };
    return all;
}

TEST(ChartDrawingGestureTest, EachGestureBeginsOnlyFromNoneAndAReleaseEndsIt)
{
    // Every begin is tried during every other, itself included, so restarting the running gesture
    // is refused too. The refused call must leave the mode as it was, and the same call must
    // succeed once the release has returned the gesture to None.
    for (const DrawingGestureBegin& first : drawingGestureBegins()) {
        for (const DrawingGestureBegin& second : drawingGestureBegins()) {
            ChartDrawingGesture g;
            ASSERT_TRUE(first.run(g)) << first.name;
            EXPECT_EQ(g.mode(), first.mode) << first.name;
            EXPECT_FALSE(second.run(g)) << second.name << " during " << first.name;
            EXPECT_EQ(g.mode(), first.mode) << second.name << " during " << first.name;
            EXPECT_NE(g.release(), DrawingEnd::NotMine) << first.name;
            EXPECT_EQ(g.mode(), DrawingMode::None) << first.name;
            EXPECT_TRUE(second.run(g)) << second.name << " after " << first.name;
        }
    }
}

TEST(ChartDrawingGestureTest, AnArmedPressHoldsWithinTheSlopThenDragsOrHandsASidewaysPullToThePan)
{
    struct Case {
        const char* name;
        int32_t kind;
        // The distance is passed beside its components, so the gesture does not have to derive it:
        // dx 3 and dy -4 go with 5.0.
        double moved;
        int dx, dy;
        DrawingStep step;
        DrawingMode after;
    } const cases[] = {
        {"level within slop", LevelObject::kPlainLevel, 3.0, 3, 0, DrawingStep::Hold, DrawingMode::LevelArmed},
        {"level up", LevelObject::kPlainLevel, 5.0, 3, -4, DrawingStep::Drag, DrawingMode::LevelMove},
        {"level sideways", LevelObject::kPlainLevel, 5.0, 4, 3, DrawingStep::PanHandoff, DrawingMode::None},
        {"zone down", LevelObject::kZone, 6.0, 0, 6, DrawingStep::Drag, DrawingMode::ZoneMove},
        {"zone sideways", LevelObject::kZone, 6.0, -6, 0, DrawingStep::PanHandoff, DrawingMode::None},
        {"body sideways drags", LevelObject::kTrend, 6.0, 6, 0, DrawingStep::Drag, DrawingMode::BodyMove},
    };
    // Past the slop the larger component decides for levels and zones: (3, -4) is mainly vertical
    // and drags, (4, 3) is mainly sideways and goes to the pan, which ends the gesture. A trend
    // body can move along both axes, so its sideways pull of 6 is a drag.
    for (const Case& k : cases) {
        ChartDrawingGesture g;
        ASSERT_TRUE(g.beginDrawingDrag(k.kind, 0)) << k.name;
        ASSERT_TRUE(g.armed()) << k.name;
        const ChartDrawingGesture::Move move = g.move(k.moved, k.dx, k.dy);
        EXPECT_EQ(move.step, k.step) << k.name;
        EXPECT_EQ(g.mode(), k.after) << k.name;
    }
}

TEST(ChartDrawingGestureTest, TheDragMovesThePartThePressHeld)
{
    struct Case {
        int32_t kind;
        int part;
        DrawingMotion motion;
    } const cases[] = {
        {LevelObject::kPlainLevel, 0, DrawingMotion::Level},  {LevelObject::kZone, 1, DrawingMotion::ZoneEdge1},
        {LevelObject::kZone, 2, DrawingMotion::ZoneEdge2},    {LevelObject::kZone, 0, DrawingMotion::Body},
        {LevelObject::kTrend, 1, DrawingMotion::Anchor1}, {LevelObject::kTrend, 2, DrawingMotion::Anchor2},
        {LevelObject::kTrend, 3, DrawingMotion::Anchor3}, {LevelObject::kTrend, 0, DrawingMotion::Body},
    };
    for (const Case& k : cases) {
        ChartDrawingGesture g;
        ASSERT_TRUE(g.beginDrawingDrag(k.kind, k.part));
        // The pull is purely vertical because a sideways one would hand an armed level or zone
        // body to the pan and no motion would be reported. At 10 px it is past the slop, so armed
        // parts drag in this single move.
        const ChartDrawingGesture::Move move = g.move(10.0, 0, 10);
        EXPECT_EQ(move.step, DrawingStep::Drag) << k.kind << "/" << k.part;
        EXPECT_EQ(move.motion, k.motion) << k.kind << "/" << k.part;
        // Having moved, each of these ends as an edit; an armed press released before moving ends
        // differently.
        EXPECT_EQ(g.release(), DrawingEnd::Edit) << k.kind << "/" << k.part;
    }
}

TEST(ChartDrawingGestureTest, TheBoxIsDrawnOnlyPastTheSlopAndAnUnmovedPressEndsAsAClick)
{
    ChartDrawingGesture g;
    ASSERT_TRUE(g.beginBox());
    // At 2 px the box is still only armed, so its release counts as a click.
    EXPECT_FALSE(g.move(2.0, 2, 0).shown);
    EXPECT_FALSE(g.boxSelecting());
    EXPECT_EQ(g.release(), DrawingEnd::BoxClick);

    ASSERT_TRUE(g.beginBox());
    EXPECT_TRUE(g.move(4.0, 4, 0).shown);
    EXPECT_TRUE(g.boxSelecting());
    // Passing the slop is one-way: after the 4 px move, a distance of 1 px no longer returns the
    // box to armed, and the release selects.
    EXPECT_TRUE(g.move(1.0, 1, 0).shown) << "a drawn box stays drawn back near the press";
    EXPECT_EQ(g.release(), DrawingEnd::BoxSelect);
}

TEST(ChartDrawingGestureTest, AnArmedReleaseStoresNothingAndPlacementsAreNotSelectionMoves)
{
    ChartDrawingGesture g;
    ASSERT_TRUE(g.beginDrawingDrag(LevelObject::kPlainLevel, 0));
    // Without a move the press never became a drag, so the release reports Armed rather than Edit
    // and there is no change to store.
    EXPECT_EQ(g.release(), DrawingEnd::Armed);

    for (const bool zone : {true, false}) {
        ASSERT_TRUE(g.beginPlacing(zone));
        // Even a move of 50 px is declined during a placement. Neither that move nor cancelBox may
        // disturb the mode, or the release below could not tell the zone from the ruler.
        EXPECT_EQ(g.move(50.0, 50, 50).step, DrawingStep::NotMine);
        EXPECT_FALSE(g.cancelBox());
        EXPECT_EQ(g.release(), zone ? DrawingEnd::Zone : DrawingEnd::Measure);
    }
    EXPECT_EQ(g.release(), DrawingEnd::NotMine);
}

TEST(ChartDrawingGestureTest, EachCancelEndsOnlyItsOwnGesture)
{
    // One gesture object runs through all the blocks, so each must leave it idle or the next begin
    // would be refused.
    ChartDrawingGesture g;
    ASSERT_TRUE(g.beginBox());
    EXPECT_FALSE(g.cancelPlacing());
    EXPECT_TRUE(g.boxing());
    EXPECT_TRUE(g.cancelBox());
    EXPECT_FALSE(g.active());

    ASSERT_TRUE(g.beginPlacing(false));
    EXPECT_TRUE(g.cancelPlacing());
    EXPECT_FALSE(g.active());

    // An edge drag is neither a placement nor a box, so both specific cancels refuse it. The
    // general cancel ends it and reports true once, then false because nothing is running.
    ASSERT_TRUE(g.beginDrawingDrag(LevelObject::kZone, 1));
    EXPECT_FALSE(g.cancelPlacing());
    EXPECT_FALSE(g.cancelBox());
    EXPECT_TRUE(g.cancel());
    EXPECT_FALSE(g.cancel());
    EXPECT_EQ(g.mode(), DrawingMode::None);
}

TEST(ChartDrawingGestureTest, AbandoningEndsWhateverRanAndTheSelectionsGroupDrag)
{
    // The entries need distinct ids, since the selection refers to drawings by id and a group drag
    // needs two of them.
    QList<LevelObject> levels(2);
    levels[0].id = 1;
    levels[1].id = 2;
    for (const DrawingGestureBegin& begin : drawingGestureBegins()) {
        ChartDrawingGesture g;
        ChartDrawingSelection selection;
        selection.select(1);
        selection.toggle(2);
        // The group drag lives in the selection, not in the gesture, so ending the gesture's mode
        // alone would leave it running. abandon therefore takes the selection and ends both, while
        // the two drawings stay selected.
        selection.beginDrag(levels[0], true, QPointF(100, 100), 5000, 1'000, levels);
        ASSERT_TRUE(selection.isGroupDrag()) << begin.name;
        ASSERT_TRUE(begin.run(g)) << begin.name;
        g.abandon(selection);
        EXPECT_FALSE(g.active()) << begin.name;
        EXPECT_FALSE(selection.isGroupDrag()) << begin.name;
        EXPECT_EQ(selection.selected().size(), 2) << begin.name << ": the selection itself stays";
    }
}

TEST(ChartDrawingGestureTest, TheSelectionRectangleIsPaintedOnlyWhileItIsDragged)
{
    const ChartTheme theme;
    // The rectangle is set up once, from (10, 10) to (90, 70), and stays in the selection
    // throughout. What differs between the checks is the gesture's mode, so that alone decides
    // whether anything is painted.
    ChartDrawingSelection selection;
    selection.beginBox(QPointF(10, 10));
    selection.moveBox(QPointF(90, 70));
    // Samples pixel (50, 40), the centre of the rectangle, so the check depends on its fill rather
    // than its outline. Each call starts from a fresh black image, so nothing carries over from an
    // earlier paint.
    const auto painted = [&](const ChartDrawingGesture& g) {
        QImage image(100, 80, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        g.paintBox(painter, selection, theme);
        // Painting is finished before the image is read.
        painter.end();
        return image.pixel(50, 40) != QColor(Qt::black).rgb();
    };
    ChartDrawingGesture g;
    EXPECT_FALSE(painted(g)) << "no gesture";
    ASSERT_TRUE(g.beginBox());
    EXPECT_FALSE(painted(g)) << "armed, within the slop";
    // This takes the box past the slop; an armed box paints nothing even though the selection
    // already holds a full rectangle.
    g.move(4.0, 4, 0);
    ASSERT_TRUE(g.boxSelecting());
    EXPECT_TRUE(painted(g));
    g.release();
    EXPECT_FALSE(painted(g)) << "released";
}

} // namespace
} // namespace veltrane
