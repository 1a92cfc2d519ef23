/*
 * Checks which drawings on a chart are selected and how dragging changes them. A selection is a
 * set of ids with one primary among them, built by select, toggle or a dragged box. A drag runs in
 * a fixed order: beginDrag records the press, applyDrag rewrites the caller's list of levels in
 * place, dragEdits reports what differs from the start, and endDrag closes it. Whether one drawing
 * or the whole group follows is settled at the press.
 */
#include "charts/ChartDrawingSelection.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QString>

#include <functional>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

using Motion = ChartDrawingSelection::Motion;
using Pointer = ChartDrawingSelection::Pointer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The three prices and the three times all differ, so a motion that writes to the wrong anchor
// shows up in the comparison.
LevelObject drawing(qint64 id, int32_t kind, double price1 = 100, double price2 = 90)
{
    LevelObject obj;
    obj.id = id;
    obj.kind = kind;
    obj.price1 = price1;
    obj.price2 = price2;
    obj.price3 = 80;
    obj.t1_ms = 1'000;
    obj.t2_ms = 2'000;
    obj.t3_ms = 3'000;
    return obj;
}

// The primary is 0 exactly when nothing is selected, and otherwise one of the selection.
void expectPrimaryAmongSelected(const ChartDrawingSelection& s, const char* step)
{
    if (s.primary() == 0)
        EXPECT_TRUE(s.selected().isEmpty()) << step;
    else
        EXPECT_TRUE(s.selected().contains(s.primary())) << step;
}

TEST(ChartDrawingSelectionTest, EveryStepKeepsThePrimaryAmongTheSelected)
{
    struct Step {
        const char* name;
        std::function<void(ChartDrawingSelection&)> run;
        qint64 primary;
        QSet<qint64> selected;
    };
    // The steps run on one selection and build on each other, so each row's expected state is the
    // starting point of the next. Inserting or moving a row changes what the later ones see. For
    // instance, the lowest survivor is 1 because the row before left 1, 3 and 7 selected with 7 as
    // the primary.
    const std::vector<Step> steps = {
        {"select", [](auto& s) { s.select(5); }, 5, {5}},
        {"toggle adds as the primary", [](auto& s) { s.toggle(6); }, 6, {5, 6}},
        {"toggle 0 does nothing", [](auto& s) { s.toggle(0); }, 6, {5, 6}},
        {"make a selected one primary", [](auto& s) { EXPECT_TRUE(s.makePrimary(5)); }, 5, {5, 6}},
        {"an unselected id is refused as primary", [](auto& s) { EXPECT_FALSE(s.makePrimary(9)); }, 5, {5, 6}},
        {"0 is refused as primary", [](auto& s) { EXPECT_FALSE(s.makePrimary(0)); }, 5, {5, 6}},
        {"toggling the primary off passes it on", [](auto& s) { s.toggle(5); }, 6, {6}},
        {"toggling the last off leaves none", [](auto& s) { s.toggle(6); }, 0, {}},
        {"a listed primary stays", [](auto& s) { s.select(3); s.toggle(1); s.toggle(7); s.keepListed({1, 3, 7}); },
         7, {1, 3, 7}},
        {"a primary that left passes to the lowest survivor",
         [](auto& s) { s.keepListed({3, 1}); }, 1, {1, 3}},
        {"nothing listed leaves none", [](auto& s) { s.keepListed({}); }, 0, {}},
        {"select 0 drops everything", [](auto& s) { s.select(4); s.select(0); }, 0, {}},
        {"clear", [](auto& s) { s.select(8); s.toggle(9); EXPECT_TRUE(s.clear()); }, 0, {}},
        {"clearing nothing says so", [](auto& s) { EXPECT_FALSE(s.clear()); }, 0, {}},
    };
    ChartDrawingSelection s;
    for (const Step& step : steps) {
        step.run(s);
        EXPECT_EQ(s.primary(), step.primary) << step.name;
        EXPECT_EQ(s.selected(), step.selected) << step.name;
        EXPECT_EQ(s.isGroup(), step.selected.size() > 1) << step.name;
        // Checked after each step, since a primary outside the set would leave later calls acting
        // on a drawing that is not selected.
        expectPrimaryAmongSelected(s, step.name);
    }
}

TEST(ChartDrawingSelectionTest, TheBoxSelectsWhatItMeetsAndTheLastRegionIsPrimary)
{
    // The box dragged below covers x from 5 to 100 and y from 5 to 49. It meets the first three
    // regions, but the third carries id 0, which stands for no drawing, and the fourth lies
    // outside.
    const QList<DrawingHitRegion> regions = {
        DrawingHitRegion::box(QRectF(0, 0, 10, 10), 1, 0),
        // A flat segment still has an area: its box grows by a pixel.
        DrawingHitRegion::segment(QPointF(40, 48), QPointF(90, 48), 2, 0),
        DrawingHitRegion::box(QRectF(30, 30, 5, 5), 0, 0),
        DrawingHitRegion::box(QRectF(200, 200, 10, 10), 3, 0),
    };
    ChartDrawingSelection s;
    // Selected beforehand to show that the box replaces the old selection instead of adding to it.
    s.select(3);
    // The drag runs from right to left, so the raw width is negative until box() normalises it.
    // The fractions are chosen to tell truncation from rounding: 100.7 becomes 100 and 49.6
    // becomes 49, where rounding would give 101 and 50.
    s.beginBox(QPointF(100.7, 5.2));
    s.moveBox(QPointF(5.9, 49.6));
    EXPECT_EQ(s.pressPoint(), QPoint(100, 5));
    EXPECT_EQ(s.boxPoint(), QPointF(5, 49)) << "truncated to the pixel";
    EXPECT_EQ(s.box(), QRectF(5, 5, 95, 44)) << "normalised";
    s.selectInBox(regions);
    EXPECT_EQ(s.selected(), (QSet<qint64>{1, 2})) << "the one outside is dropped, the unnamed region ignored";
    // Region order decides: 2 comes after 1 in the list, and the later id 0 does not count.
    EXPECT_EQ(s.primary(), 2);

    // A box without any size, placed away from all regions, still replaces the selection, so 1 and
    // 2 are dropped.
    s.beginBox(QPointF(500, 500));
    s.moveBox(QPointF(500, 500));
    s.selectInBox(regions);
    EXPECT_TRUE(s.selected().isEmpty()) << "a box over nothing selects nothing";
    expectPrimaryAmongSelected(s, "empty box");
}

TEST(ChartDrawingSelectionTest, TheBoxIsPaintedWhereThePointerDraggedIt)
{
    ChartTheme theme;
    ChartDrawingSelection s;
    s.beginBox(QPointF(20, 30));
    s.moveBox(QPointF(120, 90));
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    s.paintBox(painter, theme);
    // Ends painting before the pixels are read back.
    painter.end();
    const QColor black(Qt::black);
    // The box spans x from 20 to 120 and y from 30 to 90. Each probe keeps clear of the corners,
    // so it meets one edge, the fill or the outside and nothing else.
    EXPECT_NE(image.pixelColor(20, 60), black) << "the left edge";
    EXPECT_NE(image.pixelColor(70, 90), black) << "the bottom edge";
    EXPECT_NE(image.pixelColor(70, 60), black) << "the faint fill";
    EXPECT_EQ(image.pixelColor(10, 60), black) << "outside";
    EXPECT_EQ(image.pixelColor(130, 60), black) << "outside";
}

TEST(ChartDrawingSelectionTest, EachMotionMovesItsOwnAnchors)
{
    // Pressed at price 95 and time 1'500; the pointer then stands at 120 / 4'000, the
    // magnet at 121 / 5'000.
    const Pointer to{120, 4'000, 121, 5'000};
    struct Case {
        const char* name;
        int32_t kind;
        Motion motion;
        double price1, price2, price3;
        int64_t t1, t2, t3;
    };
    // Raw motions add the distance from the press: 120 - 95 = 25 turns 100 into 125, and for the
    // note 4'000 - 1'500 = 2'500 turns 1'000 into 3'500. Snapping motions ignore the press and
    // take the magnet's 121 and 5'000 as they are. A body drag shifts both prices by 25 but leaves
    // the times alone.
    const std::vector<Case> cases = {
        {"a level follows the raw price by its offset", LevelObject::kPlainLevel, Motion::Level, 125, 90, 80, 1'000,
         2'000, 3'000},
        {"a zone's first edge snaps", LevelObject::kZone, Motion::ZoneEdge1, 121, 90, 80, 1'000, 2'000, 3'000},
        {"a zone's second edge snaps", LevelObject::kZone, Motion::ZoneEdge2, 100, 121, 80, 1'000, 2'000, 3'000},
        {"a body keeps both offsets", LevelObject::kTrend, Motion::Body, 125, 115, 80, 1'000, 2'000, 3'000},
        {"anchor 1 snaps price and time", LevelObject::kTrend, Motion::Anchor1, 121, 90, 80, 5'000, 2'000, 3'000},
        {"anchor 2 snaps price and time", LevelObject::kFork, Motion::Anchor2, 100, 121, 80, 1'000, 5'000, 3'000},
        {"anchor 3 snaps price and time", LevelObject::kFork, Motion::Anchor3, 100, 90, 121, 1'000, 2'000, 5'000},
        {"a note's anchor keeps the raw offsets", LevelObject::kNote, Motion::Anchor1, 125, 90, 80, 3'500, 2'000,
         3'000},
    };
    for (const Case& c : cases) {
        // The second drawing has the same kind but other prices and is not selected, so a change
        // to it would mean the drag went by kind instead of by id.
        QList<LevelObject> levels = {drawing(1, c.kind), drawing(2, c.kind, 50, 40)};
        ChartDrawingSelection s;
        s.select(1);
        s.beginDrag(levels[0], false, QPointF(10, 10), 95, 1'500, levels);
        s.applyDrag(c.motion, to, levels);
        const LevelObject& moved = levels[0];
        EXPECT_DOUBLE_EQ(moved.price1, c.price1) << c.name;
        EXPECT_DOUBLE_EQ(moved.price2, c.price2) << c.name;
        EXPECT_DOUBLE_EQ(moved.price3, c.price3) << c.name;
        EXPECT_EQ(moved.t1_ms, c.t1) << c.name;
        EXPECT_EQ(moved.t2_ms, c.t2) << c.name;
        EXPECT_EQ(moved.t3_ms, c.t3) << c.name;
        EXPECT_DOUBLE_EQ(levels[1].price1, 50) << c.name << ": only the primary moves";
        // Stops before the next line reads through the optional, which is empty when the drag
        // changed nothing.
        ASSERT_TRUE(s.dragEdits(levels).single.has_value()) << c.name;
        EXPECT_EQ(s.dragEdits(levels).single->id, 1) << c.name;
    }
}

TEST(ChartDrawingSelectionTest, AnUnreadablePointerLeavesTheDrawingWhereItWas)
{
    // Both the raw and the magnet values are unreadable in each row, so a motion cannot fall back
    // from one to the other.
    const std::vector<std::pair<const char*, Pointer>> pointers = {
        {"not a number", {kNaN, 0, kNaN, 0}},
        {"zero", {0, 0, 0, 0}},
        {"below zero", {-3, -1, -3, -1}},
    };
    for (const auto& [name, pointer] : pointers) {
        for (const Motion motion : {Motion::Level, Motion::ZoneEdge1, Motion::ZoneEdge2, Motion::Body, Motion::Anchor1,
                                    Motion::Anchor2, Motion::Anchor3}) {
            // Built anew for each pairing of pointer and motion, so a drawing damaged by one
            // cannot hide behind the next. An empty single edit then means that nothing moved.
            QList<LevelObject> levels = {drawing(1, LevelObject::kTrend)};
            ChartDrawingSelection s;
            s.select(1);
            s.beginDrag(levels[0], false, QPointF(10, 10), 95, 1'500, levels);
            s.applyDrag(motion, pointer, levels);
            EXPECT_FALSE(s.dragEdits(levels).single.has_value()) << name << " motion " << int(motion);
        }
    }
}

TEST(ChartDrawingSelectionTest, AGroupBodyDragMovesEverySelectedDrawingByItsKind)
{
    QList<LevelObject> levels = {drawing(1, LevelObject::kPlainLevel), drawing(2, LevelObject::kTrend),
                                 drawing(3, LevelObject::kZigZag), drawing(4, LevelObject::kBox)};
    ChartDrawingSelection s;
    s.select(1);
    s.toggle(2);
    s.toggle(3);
    // toggle made 3 the primary; this hands the role back to the drawing that is about to be
    // pressed.
    s.makePrimary(1);
    s.beginDrag(levels[0], true, QPointF(10, 10), 95, 1'500, levels);
    ASSERT_TRUE(s.isGroupDrag());
    // The ZIGZAG counts as part of the drag here although it will not move.
    EXPECT_EQ(s.groupDragSize(), 3) << "the selected drawings, not the unselected box";

    // The raw price gives a delta of 105 - 95 = 10. The magnet's 200 is far off on purpose: had
    // the group snapped, the prices would show it at once. The time of 9'000 must leave no trace
    // either.
    s.applyDrag(Motion::Level, {105, 9'000, 200, 9'000}, levels);
    EXPECT_DOUBLE_EQ(levels[0].price1, 110) << "a level moves price1 by the raw delta";
    EXPECT_DOUBLE_EQ(levels[0].price2, 90);
    EXPECT_DOUBLE_EQ(levels[1].price1, 110) << "a trend line moves both prices";
    EXPECT_DOUBLE_EQ(levels[1].price2, 100);
    EXPECT_EQ(levels[1].t1_ms, 1'000) << "times stay in a group drag";
    EXPECT_DOUBLE_EQ(levels[2].price1, 100) << "a ZIGZAG does not follow";
    EXPECT_DOUBLE_EQ(levels[3].price1, 100) << "an unselected drawing does not follow";

    // before and after run in parallel, so the same index names the same drawing in both. The
    // ZIGZAG is missing because it did not change. The edits are read ahead of endDrag, while the
    // drag is still open.
    const ChartDrawingSelection::Edits edits = s.dragEdits(levels);
    EXPECT_FALSE(edits.single.has_value());
    ASSERT_EQ(edits.before.size(), 2) << "only the moved ones";
    EXPECT_EQ(edits.before[0].id, 1);
    EXPECT_DOUBLE_EQ(edits.before[0].price1, 100);
    EXPECT_DOUBLE_EQ(edits.after[0].price1, 110);
    EXPECT_EQ(edits.after[1].id, 2);

    s.endDrag();
    EXPECT_FALSE(s.isGroupDrag());
    EXPECT_EQ(s.selected(), (QSet<qint64>{1, 2, 3})) << "the selection outlives the drag";
}

TEST(ChartDrawingSelectionTest, OnlyABodyPressOnAMemberOfTheGroupDragsTheGroup)
{
    const QList<LevelObject> levels = {drawing(1, LevelObject::kTrend), drawing(2, LevelObject::kTrend),
                                       drawing(3, LevelObject::kTrend)};
    struct Case {
        const char* name;
        QSet<qint64> selected;
        qint64 pressed;
        bool body;
        bool group;
    };
    // A group drag needs three things together: more than one drawing selected, the pressed one
    // among them, and a press on its body. Each of the last three rows takes away one of them.
    const std::vector<Case> cases = {
        {"body of a member", {1, 2}, 1, true, true},
        {"a handle of a member", {1, 2}, 1, false, false},
        {"a drawing outside the group", {1, 2}, 3, true, false},
        {"a lone selection", {1}, 1, true, false},
    };
    for (const Case& c : cases) {
        ChartDrawingSelection s;
        // A QSet has no fixed order, so either member may end up as the primary. The result must
        // not depend on which.
        for (const qint64 id : c.selected)
            s.toggle(id);
        // The ids run from 1 to 3 in list order, so id - 1 is the index.
        s.beginDrag(levels[int(c.pressed - 1)], c.body, QPointF(10, 10), 95, 1'500, levels);
        EXPECT_EQ(s.isGroupDrag(), c.group) << c.name;
    }
}

TEST(ChartDrawingSelectionTest, DeleteTakesThePrimaryAloneOrTheWholeGroupAndClearsTheSelection)
{
    struct Case {
        const char* name;
        QList<qint64> picked;
        QSet<qint64> taken;
    };
    const std::vector<Case> cases = {
        {"nothing selected", {}, {}},
        {"one drawing", {7}, {7}},
        {"a group", {7, 3, 9}, {3, 7, 9}},
    };
    for (const Case& k : cases) {
        ChartDrawingSelection selection;
        // The picked ids must differ, since toggling one a second time would deselect it.
        for (qint64 id : k.picked)
            selection.toggle(id);
        // One call both returns the ids and empties the selection, so the caller has to keep the
        // list.
        const QList<qint64> ids = selection.takeForDelete();
        // The set comparison below ignores order but would also swallow a duplicate; comparing the
        // sizes first catches that.
        EXPECT_EQ(ids.size(), k.taken.size()) << k.name << ": each id once";
        EXPECT_EQ(QSet<qint64>(ids.cbegin(), ids.cend()), k.taken) << k.name;
        EXPECT_EQ(selection.primary(), 0) << k.name;
        EXPECT_TRUE(selection.selected().isEmpty()) << k.name;
    }
}

} // namespace
} // namespace veltrane
