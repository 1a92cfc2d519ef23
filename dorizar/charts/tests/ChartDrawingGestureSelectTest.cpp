/*
 * Drives drawing gestures the way a pointer would, with pressSelect, then follow, then finish,
 * against a selection and a list of drawings. The press decides between selecting, boxing and
 * arming; follow turns movement into a hold, a drag or a handoff to the pan; finish closes the
 * gesture and reports an edit or a box selection. The gesture and the selection are separate
 * objects that must be passed together through the whole sequence. The last tests cover which
 * editor a drawing's kind opens and how focus treats a group.
 */
#include "charts/ChartDrawingGesture.h"
#include "charts/ChartDrawingStyleMenu.h"

#include "journal/LevelObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using SelectMode = ChartDrawingGesture::Mode;
using SelectStep = ChartDrawingGesture::Step;
using SelectEnd = ChartDrawingGesture::End;

// Builds a drawing whose second price lies 10 below the first and whose times span 1'000 to 2'000,
// so two-point kinds have distinct ends.
LevelObject selectGestureDrawing(qint64 id, int32_t kind, double price = 100)
{
    LevelObject obj;
    obj.id = id;
    obj.kind = kind;
    obj.price1 = price;
    obj.price2 = price - 10;
    obj.t1_ms = 1'000;
    obj.t2_ms = 2'000;
    return obj;
}

TEST(ChartDrawingGestureSelectTest, APressSelectsTogglesBoxesOrArmsAsItsModifiersAndTheSelectionSay)
{
    const QList<LevelObject> levels = {selectGestureDrawing(1, LevelObject::kPlainLevel),
                                       selectGestureDrawing(2, LevelObject::kTrend)};
    // The hit pairs a drawing id with the part pressed: {2, 2} is part 2 of drawing 2, while id 0
    // means the press met no drawing.
    struct Case {
        const char* name;
        qint64 selectedBefore;
        DrawingHit hit;
        Qt::KeyboardModifiers modifiers;
        bool taken;
        bool changed;
        bool stopsPan;
        SelectMode mode;
        QSet<qint64> selectedAfter;
    };
    // Three rules show across the rows. Presses that only alter the selection stop the pan and
    // leave the mode at None. Presses that start a gesture do not stop it. And changed is not a
    // comparison of the selected sets: pressing the already selected level reports true although
    // the set stays {1}.
    const std::vector<Case> cases = {
        {"Ctrl off the drawings begins the box", 1, {0, 0}, Qt::ControlModifier, true, false, false,
         SelectMode::BoxArmed, {1}},
        {"a bare press off the drawings clears", 1, {0, 0}, Qt::NoModifier, false, true, false, SelectMode::None, {}},
        {"off the drawings with nothing selected", 0, {0, 0}, Qt::NoModifier, false, false, false,
         SelectMode::None, {}},
        {"Shift toggles the drawing in", 1, {2, 0}, Qt::ShiftModifier, true, true, true, SelectMode::None, {1, 2}},
        {"Ctrl toggles the selected one out", 1, {1, 0}, Qt::ControlModifier, true, true, true, SelectMode::None, {}},
        {"a first press only selects", 1, {2, 0}, Qt::NoModifier, true, true, true, SelectMode::None, {2}},
        {"the selected level arms its drag", 1, {1, 0}, Qt::NoModifier, true, true, false, SelectMode::LevelArmed,
         {1}},
        {"the selected trend's anchor drags at once", 2, {2, 2}, Qt::NoModifier, true, true, false,
         SelectMode::Anchor2Move, {2}},
    };
    for (const Case& c : cases) {
        ChartDrawingGesture gesture;
        ChartDrawingSelection selection;
        // A selectedBefore of 0 stands for an empty selection, which is why that row expects
        // nothing selected and nothing changed.
        selection.select(c.selectedBefore);
        const ChartDrawingGesture::Press press =
            gesture.pressSelect(selection, c.hit, QPointF(40, 50), c.modifiers, 95, 1'500, levels);
        EXPECT_EQ(press.taken, c.taken) << c.name;
        EXPECT_EQ(press.changed, c.changed) << c.name;
        EXPECT_EQ(press.stopsPan, c.stopsPan) << c.name;
        EXPECT_EQ(gesture.mode(), c.mode) << c.name;
        EXPECT_EQ(selection.selected(), c.selectedAfter) << c.name;
    }
}

TEST(ChartDrawingGestureSelectTest, ASidewaysPullOnAnArmedLevelHandsThePressToThePanWithoutAskingThePointer)
{
    QList<LevelObject> levels = {selectGestureDrawing(1, LevelObject::kPlainLevel)};
    ChartDrawingGesture gesture;
    ChartDrawingSelection selection;
    selection.select(1);
    gesture.pressSelect(selection, {1, 0}, QPointF(40, 50), Qt::NoModifier, 100, 1'000, levels);
    // Counts calls to the pointer callback, so the test can prove that neither a hold nor a
    // handoff looks up the pointer's price and time.
    int asked = 0;
    const auto pointer = [&] {
        ++asked;
        return ChartDrawingSelection::Pointer{};
    };
    // The move from (40, 50) to (42, 51) is about 2.2 px, still within the slop, so the press
    // stays armed.
    EXPECT_EQ(gesture.follow(selection, QPointF(42, 51), levels, pointer).move.step, SelectStep::Hold);
    // Now dx is 20 and dy is 2. The pull is mainly sideways, so the level gives the press up; the
    // pan gets the original press point, not the current one, and the level's price is untouched.
    const ChartDrawingGesture::Follow pull = gesture.follow(selection, QPointF(60, 52), levels, pointer);
    EXPECT_EQ(pull.move.step, SelectStep::PanHandoff);
    EXPECT_EQ(pull.panFrom, QPoint(40, 50));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(gesture.active());
    EXPECT_DOUBLE_EQ(levels.first().price1, 100);
}

TEST(ChartDrawingGestureSelectTest, ADragMovesTheDrawingToThePointerAndItsReleaseAsksForTheEdit)
{
    QList<LevelObject> levels = {selectGestureDrawing(1, LevelObject::kPlainLevel)};
    // QList shares its data until one copy is written, so the drag below detaches levels and this
    // copy keeps the price of 100.
    const QList<LevelObject> stored = levels;
    ChartDrawingGesture gesture;
    ChartDrawingSelection selection;
    selection.select(1);
    gesture.pressSelect(selection, {1, 0}, QPointF(40, 50), Qt::NoModifier, 100, 1'000, levels);
    // A 30 px pull that is almost vertical passes the slop and drags. The press was at 100 and the
    // pointer now reads 90, so the level in the list moves to 90 at once, before the release.
    const ChartDrawingGesture::Follow drag = gesture.follow(
        selection, QPointF(41, 80), levels, [] { return ChartDrawingSelection::Pointer{90, 1'000, 90, 1'000}; });
    EXPECT_EQ(drag.move.step, SelectStep::Drag);
    EXPECT_DOUBLE_EQ(levels.first().price1, 90);

    // The release hands the moved drawing back as a single edit for the caller to store. It also
    // ends the gesture, so a second finish finds nothing of its own.
    const ChartDrawingGesture::Finish done = gesture.finish(selection, {}, levels);
    EXPECT_EQ(done.end, SelectEnd::Edit);
    EXPECT_TRUE(done.changed);
    ASSERT_TRUE(done.edits.single.has_value());
    EXPECT_DOUBLE_EQ(done.edits.single->price1, 90);
    EXPECT_FALSE(gesture.active());
    EXPECT_EQ(gesture.finish(selection, {}, levels).end, SelectEnd::NotMine);
    EXPECT_DOUBLE_EQ(stored.first().price1, 100);
}

TEST(ChartDrawingGestureSelectTest, TheReleaseSelectsInTheBoxAndLeavesAPlacementToItsOwnRelease)
{
    QList<LevelObject> levels = {selectGestureDrawing(1, LevelObject::kPlainLevel),
                                 selectGestureDrawing(2, LevelObject::kPlainLevel)};
    ChartDrawingGesture gesture;
    ChartDrawingSelection selection;
    // Ctrl on empty space arms the box at (10, 10); the follow to (60, 60) is far enough to make
    // it a drawn box.
    gesture.pressSelect(selection, {0, 0}, QPointF(10, 10), Qt::ControlModifier, 0, 0, levels);
    gesture.follow(selection, QPointF(60, 60), levels, [] { return ChartDrawingSelection::Pointer{}; });
    // This region spans 20 to 25 on both axes and lies within the box; the other starts at 200,
    // well outside, so only drawing 2 may be selected.
    DrawingHitRegion inside;
    inside.rect = QRectF(20, 20, 5, 5);
    inside.levelId = 2;
    DrawingHitRegion outside;
    outside.rect = QRectF(200, 200, 5, 5);
    outside.levelId = 1;
    const ChartDrawingGesture::Finish box = gesture.finish(selection, {inside, outside}, levels);
    EXPECT_EQ(box.end, SelectEnd::BoxSelect);
    EXPECT_TRUE(box.changed);
    EXPECT_EQ(selection.selected(), QSet<qint64>{2});

    // Beginning a placement succeeds only because the box has ended. finish must then decline it
    // without ending it, leaving release to report the zone.
    ASSERT_TRUE(gesture.beginPlacing(true));
    EXPECT_EQ(gesture.finish(selection, {}, levels).end, SelectEnd::NotMine);
    EXPECT_TRUE(gesture.zonePlacing());
    EXPECT_EQ(gesture.release(), SelectEnd::Zone);
}

TEST(ChartDrawingGestureSelectTest, ADoubleClickOpensThePromptOfItsKindElseTheMenu)
{
    using Editor = ChartDrawingStyleMenu::Editor;
    const std::vector<std::pair<int32_t, Editor>> cases = {
        {LevelObject::kNote, Editor::Note},       {LevelObject::kFib, Editor::FibRatios},
        {LevelObject::kPlainLevel, Editor::Price}, {LevelObject::kZone, Editor::Menu},
        {LevelObject::kTrend, Editor::Menu},       {LevelObject::kArrow, Editor::Menu},
    };
    for (const auto& [kind, editor] : cases)
        EXPECT_EQ(ChartDrawingStyleMenu::editorFor(kind), editor) << kind;
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

TEST(ChartDrawingSelectionFocus, ADrawingOfTheGroupBecomesItsPrimaryAnyOtherIsSelectedAlone)
{
    ChartDrawingSelection selection;
    selection.select(1);
    selection.toggle(2);
    selection.toggle(3);
    // Drawing 2 is already in the group, so focusing it changes the primary and keeps all three
    // selected.
    selection.focus(2);
    EXPECT_EQ(selection.primary(), 2);
    EXPECT_EQ(selection.selected(), (QSet<qint64>{1, 2, 3}));
    // Drawing 7 is outside the group, so it replaces the whole selection. Focusing it again must
    // leave it selected, unlike a toggle, which would take it out.
    selection.focus(7);
    EXPECT_EQ(selection.primary(), 7);
    EXPECT_EQ(selection.selected(), QSet<qint64>{7});
    selection.focus(7);
    EXPECT_EQ(selection.selected(), QSet<qint64>{7});
}

} // namespace
} // namespace veltrane
