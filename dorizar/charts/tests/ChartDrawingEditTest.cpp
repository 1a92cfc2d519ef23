/*
 * Drives a chart with synthetic mouse events and checks how its drawings are selected, dragged and
 * edited. Levels go in through setLevels, and a paint then builds the regions a press is tested
 * against, so a press needs a painted chart. The press picks a gesture mode, moves change the
 * chart's own copy of the drawing, and the release reports the result in a single-edit or a batch
 * signal. Two signal spies record those reports, while the tests read the mode, the selection and
 * the chart's copy directly.
 */
#include "DrawingTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace veltrane {
namespace {

using testing_support::DrawingChartFixture;
using testing_support::swingingBars;
using Gesture = ChartCanvasV3::GestureMode;

// Adds mouse input, lookups and signal recording to the drawing fixture. The helpers turn prices
// and bars into pixels, so a test can say where it presses in terms of the drawing.
class ChartDrawingEditTest : public DrawingChartFixture {
protected:
    // The base set-up comes first and the chart is built before the spies, because a spy connects
    // to an existing object. The bars swing so that their highs and lows differ from bar to bar
    // and can serve as snap targets.
    void SetUp() override
    {
        DrawingChartFixture::SetUp();
        ChartCanvasV3& c = chartOver(swingingBars());
        edits = std::make_unique<QSignalSpy>(&c, &ChartCanvasV3::levelEditRequested);
        batches = std::make_unique<QSignalSpy>(&c, &ChartCanvasV3::levelEditBatchRequested);
    }

    // The chart holding `levels`, painted once so their hit regions are there.
    ChartCanvasV3& editChart(const QList<LevelObject>& levels)
    {
        chart->setLevels(levels);
        paintDrawings();
        return *chart;
    }

    // sendEvent calls the handler before it returns, so the state can be checked on the next line
    // without running an event loop. The button is the one that changed and held is what remains
    // down afterwards: a move has no changed button, and a release has none held.
    void mouse(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent event(type, at, chart->mapToGlobal(at), button, held, mods);
        QCoreApplication::sendEvent(chart.get(), &event);
    }
    void press(const QPointF& at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
    }
    void dragTo(const QPointF& at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void release(const QPointF& at) { mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    // The closing paint rebuilds the hit regions for the new selection, so a following press meets
    // the drawing as selected. A bare press, drag or release leaves the regions as they were last
    // painted.
    void click(const QPointF& at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(at, mods);
        release(at);
        paintDrawings();
    }

    // Reads the chart's working copy, which follows a drag before anything is sent. An unknown id
    // gives a default level that lives for the whole program, so the returned reference stays
    // valid.
    const LevelObject& shownLevel(int64_t id) const
    {
        for (const LevelObject& level : chart->parts().ownerInputs.levels) {
            if (level.id == id)
                return level;
        }
        static const LevelObject none;
        return none;
    }

    // A level at a tick-rounded price this share up the displayed range.
    LevelObject levelAt(int64_t id, double share) const
    {
        LevelObject obj = drawing(id, LevelObject::kPlainLevel);
        // Multiplying by 4, rounding and dividing again lands on quarter points: 5003.10 becomes
        // 20012.4, then 20012, then 5003.00.
        obj.price1 = std::round(priceAt(share) * 4) / 4;
        return obj;
    }
    // A level's line is centred on a pixel row, half a pixel past the rounded position, so the
    // press lands in the middle of the line.
    double levelY(const LevelObject& obj) const { return std::round(yOf(obj.price1)) + 0.5; }

    // A pixel row whose price is exactly `price`; nullopt when none.
    std::optional<double> rowOfPrice(double price) const
    {
        const QRectF plot = plotRect();
        // Walks down the plot in eighths of a pixel and takes the first row that reads the wanted
        // price. Group drags use this to move by an exact amount; a row picked by eye would give
        // an amount that depends on the scale.
        for (double y = plot.top() + 1; y < plot.bottom(); y += 0.125) {
            if (std::abs(chart->priceAtY(float(y)) - price) < 1e-9)
                return y;
        }
        return std::nullopt;
    }

    // Single edits and group edits are recorded apart, so a test can also show that the other
    // signal stayed silent.
    std::unique_ptr<QSignalSpy> edits;
    std::unique_ptr<QSignalSpy> batches;
};

TEST_F(ChartDrawingEditTest, SelectionCallsKeepThePrimaryInTheSet)
{
    ChartCanvasV3& c = editChart({});
    struct Step {
        const char* name;
        std::function<void()> act;
        qint64 primary;
        QSet<qint64> set;
    };
    // The steps run in order and build on each other: the second starts with 5 selected, and the
    // fourth hands the primary back to 5 because 6 was the primary. The ids need no drawings
    // behind them, since these calls work on the selection alone.
    const std::vector<Step> steps{
        {"select", [&] { c.selectDrawing(5); }, 5, {5}},
        {"toggle adds and becomes primary", [&] { c.toggleDrawingSelection(6); }, 6, {5, 6}},
        {"toggle 0 does nothing", [&] { c.toggleDrawingSelection(0); }, 6, {5, 6}},
        {"toggling the primary off passes it on", [&] { c.toggleDrawingSelection(6); }, 5, {5}},
        {"toggling the last off leaves none", [&] { c.toggleDrawingSelection(5); }, 0, {}},
        {"select 0 drops everything", [&] { c.selectDrawing(7); c.selectDrawing(0); }, 0, {}},
        {"clear", [&] { c.selectDrawing(8); c.toggleDrawingSelection(9); c.clearDrawingSelection(); }, 0, {}},
    };
    for (const Step& step : steps) {
        // The counter is read before the step so that a rise can be put down to it. A selection
        // change must raise it, and the step that toggles 0 is left out of that check because it
        // changes nothing.
        const uint64_t generation = c.drawingGeneration;
        step.act();
        EXPECT_EQ(c.parts().drawingSelection.primary(), step.primary) << step.name;
        EXPECT_EQ(c.parts().drawingSelection.selected(), step.set) << step.name;
        if (std::string(step.name) != "toggle 0 does nothing") {
            EXPECT_GT(c.drawingGeneration, generation) << step.name;
        }
    }
    const uint64_t generation = c.drawingGeneration;
    c.clearDrawingSelection();
    EXPECT_EQ(c.drawingGeneration, generation) << "clearing nothing changes nothing";
}

TEST_F(ChartDrawingEditTest, AFirstPressOnlySelectsAndDraggingOnMovesNothing)
{
    const LevelObject level = levelAt(1, 0.5);
    ChartCanvasV3& c = editChart({level});
    const double y = levelY(level);
    const double x = plotRect().left() + 300;
    // The level was not selected before this press, so the press is used up by selecting it. No
    // drag is armed, and the 40 px pull that follows neither moves the level nor pans the chart.
    press(QPointF(x, y));
    EXPECT_EQ(c.parts().drawingSelection.primary(), 1);
    EXPECT_EQ(c.parts().drawingGesture.mode(), Gesture::None);
    dragTo(QPointF(x, y + 40));
    release(QPointF(x, y + 40));
    EXPECT_EQ(edits->count(), 0);
    EXPECT_DOUBLE_EQ(shownLevel(1).price1, level.price1);
    EXPECT_FALSE(c.parts().gestures.panning());
}

TEST_F(ChartDrawingEditTest, APressOffEveryDrawingClearsTheSelectionAndPans)
{
    const LevelObject level = levelAt(1, 0.5);
    ChartCanvasV3& c = editChart({level});
    c.selectDrawing(1);
    // Sixty pixels above the only level is clear of its hit region, so the press counts as one on
    // empty chart.
    press(QPointF(plotRect().left() + 300, levelY(level) - 60));
    EXPECT_EQ(c.parts().drawingSelection.primary(), 0);
    EXPECT_TRUE(c.parts().drawingSelection.selected().isEmpty());
    EXPECT_TRUE(c.parts().gestures.panning()) << "the press goes on to the pan";
}

TEST_F(ChartDrawingEditTest, DraggingASelectedLevelMovesItByThePriceUnderThePointer)
{
    const LevelObject level = levelAt(1, 0.5);
    ChartCanvasV3& c = editChart({level});
    const double y = levelY(level);
    const double x = plotRect().left() + 300;
    // This click selects the level; a press can arm a drag only on a drawing that is already
    // selected.
    click(QPointF(x, y));
    press(QPointF(x, y + 2));
    EXPECT_EQ(c.parts().drawingGesture.mode(), Gesture::LevelArmed);
    // The grab is 2 px off the line, and that price difference is kept through the drag so the
    // level does not jump to the pointer. Were the level at 5000.00 and the pointer reading
    // 4999.75, the offset would be 0.25, and a pointer moved to 4990.00 would put the level at
    // 4990.25.
    const double offset = level.price1 - c.priceAtY(float(y + 2));
    dragTo(QPointF(x + 1, y + 30));
    // The pull is 28 px down and 1 px sideways, past the drag threshold and mainly vertical, so
    // the armed press turns into a move.
    EXPECT_EQ(c.parts().drawingGesture.mode(), Gesture::LevelMove);
    const double expected = c.priceAtY(float(y + 30)) + offset;
    EXPECT_DOUBLE_EQ(shownLevel(1).price1, expected) << "the chart's copy follows the pointer";
    EXPECT_EQ(edits->count(), 0) << "nothing is sent before the release";
    release(QPointF(x + 1, y + 30));
    ASSERT_EQ(edits->count(), 1);
    const auto sent = edits->first().first().value<LevelObject>();
    EXPECT_EQ(sent.id, 1);
    EXPECT_DOUBLE_EQ(sent.price1, expected);
    EXPECT_EQ(c.parts().drawingGesture.mode(), Gesture::None);
    EXPECT_FALSE(c.parts().gestures.moved());
}

struct ArmedReleaseCase {
    const char* name;
    QPointF move;
    bool pans;
};

TEST_F(ChartDrawingEditTest, AnArmedLevelPansOnASidewaysPullAndSendsNothingWithoutADrag)
{
    // A pull of (2, 2) is 2.8 px long and stays under the threshold, so the level remains armed. A
    // pull of (4, 0) is past it and sideways; a level has no time to change, so the pull goes to
    // the chart's pan.
    const std::vector<ArmedReleaseCase> cases{
        {"released within 3 px", QPointF(2, 2), false},
        {"4 px sideways pans", QPointF(4, 0), true},
    };
    for (const ArmedReleaseCase& k : cases) {
        const LevelObject level = levelAt(1, 0.5);
        ChartCanvasV3& c = editChart({level});
        // Both cases use the same chart, so the level may still be selected from the one before.
        // Dropping the selection makes the next click a selecting one and the press after it an
        // arming one in both rounds.
        c.clearDrawingSelection();
        const QPointF at(plotRect().left() + 300, levelY(level));
        click(at);
        press(at);
        ASSERT_EQ(c.parts().drawingGesture.mode(), Gesture::LevelArmed) << k.name;
        dragTo(at + k.move);
        EXPECT_EQ(c.parts().gestures.panning(), k.pans) << k.name;
        EXPECT_EQ(c.parts().drawingGesture.mode(), k.pans ? Gesture::None : Gesture::LevelArmed) << k.name;
        release(at + k.move);
        EXPECT_EQ(edits->count(), 0) << k.name;
        EXPECT_EQ(batches->count(), 0) << k.name;
        // Neither outcome may leave a trace in the chart's copy, even though a press had already
        // armed the level.
        EXPECT_DOUBLE_EQ(shownLevel(1).price1, level.price1) << k.name;
    }
}

TEST_F(ChartDrawingEditTest, AZoneEdgeSnapsToABarHighAndItsBodyKeepsItsHeight)
{
    LevelObject zone = drawing(2, LevelObject::kZone);
    zone.price1 = std::round(priceAt(0.3) * 4) / 4;
    zone.price2 = std::round(priceAt(0.7) * 4) / 4;
    ChartCanvasV3& c = editChart({zone});
    const double x = xOfBar(20);
    const QPointF edge(x, yOf(zone.price1));
    click(edge);
    // The second press lands on the row of price1 and takes that edge alone. An edge goes straight
    // into its own mode, while the body waits in an armed one first.
    press(edge);
    ASSERT_EQ(c.parts().drawingGesture.mode(), Gesture::ZoneEdge1);
    const double high = c.barAt(20)[chart_slot::kHigh];
    // The pointer goes to the pixel row of the high at the same bar. A pixel row alone gives just
    // a price near the high, so exact equality shows that the bar's own value was taken.
    const QPointF nearHigh(x, yOf(high));
    dragTo(nearHigh);
    release(nearHigh);
    ASSERT_EQ(edits->count(), 1);
    auto sent = edits->takeFirst().first().value<LevelObject>();
    EXPECT_DOUBLE_EQ(sent.price1, high) << "the edge takes the bar's high exactly";
    EXPECT_DOUBLE_EQ(sent.price2, zone.price2) << "the other edge stays";

    // Putting the original zone back undoes the first drag in the chart's copy, so the new press
    // can be measured from known edges. The paint then moves the hit regions back with it.
    c.setLevels({zone});
    paintDrawings();
    const QPointF body(x, yOf((zone.price1 + zone.price2) / 2));
    press(body);
    ASSERT_EQ(c.parts().drawingGesture.mode(), Gesture::ZoneArmed);
    dragTo(body + QPointF(0, 25));
    EXPECT_EQ(c.parts().drawingGesture.mode(), Gesture::ZoneMove);
    release(body + QPointF(0, 25));
    ASSERT_EQ(edits->count(), 1);
    // takeFirst emptied the spy after the first drag, so a count of one refers to this drag. Both
    // edges shift by the same amount, and the tolerance covers the rounding of the two sums.
    sent = edits->takeFirst().first().value<LevelObject>();
    EXPECT_NE(sent.price1, zone.price1);
    EXPECT_NEAR(sent.price2 - sent.price1, zone.price2 - zone.price1, 1e-9);
}

TEST_F(ChartDrawingEditTest, TrendAnchorsSnapNearBarValuesAndTakeTheTickPriceElsewhere)
{
    LevelObject trend = drawing(3, LevelObject::kTrend);
    trend.price1 = priceAt(0.4);
    trend.t1_ms = barMs(10);
    trend.price2 = priceAt(0.6);
    trend.t2_ms = barMs(30);
    ChartCanvasV3& c = editChart({trend});
    const QPointF b = pointOf(30, trend.price2);
    click(b);
    press(b);
    ASSERT_EQ(c.parts().drawingGesture.mode(), Gesture::Anchor2Move);
    // Far above bar 0 and its neighbour, so no bar value lies within 12 px.
    const QPointF far(xOfBar(0), yOf(priceAt(0.97)));
    // Bar 0 lies before the first anchor at bar 10, so this drag carries the second anchor past
    // the first. The anchors keep their places in the record: t2_ms becomes the earlier time and
    // t1_ms is untouched.
    dragTo(far);
    release(far);
    ASSERT_EQ(edits->count(), 1);
    const auto sent = edits->first().first().value<LevelObject>();
    EXPECT_DOUBLE_EQ(sent.price2, c.priceAtY(float(far.y())));
    EXPECT_EQ(sent.t2_ms, barMs(0));
    EXPECT_DOUBLE_EQ(sent.price1, trend.price1);
    EXPECT_EQ(sent.t1_ms, trend.t1_ms);
}

TEST_F(ChartDrawingEditTest, ANoteMovesAsAWholeKeepingWhereItWasGrabbed)
{
    LevelObject note = drawing(4, LevelObject::kNote);
    note.price1 = std::round(priceAt(0.8) * 4) / 4;
    note.t1_ms = barMs(20);
    note.note = QStringLiteral("breakout");
    ChartCanvasV3& c = editChart({note});
    // The grab point is 12 px to the right of the anchor, on the note's text and not on the anchor
    // itself.
    const QPointF grab = pointOf(20, note.price1) + QPointF(12, 0);
    click(grab);
    press(grab);
    ASSERT_EQ(c.parts().drawingGesture.mode(), Gesture::Anchor1Move);
    const double step = xOfBar(23) - xOfBar(20);
    // Moving by the width of three bars takes the time from bar 20 to bar 23, although the pointer
    // stays 12 px to the right of that bar. The price keeps its grab offset in the same way, so
    // the note does not jump under the pointer.
    const QPointF to = grab + QPointF(step, 20);
    dragTo(to);
    release(to);
    ASSERT_EQ(edits->count(), 1);
    const auto sent = edits->first().first().value<LevelObject>();
    EXPECT_EQ(sent.t1_ms, barMs(23));
    EXPECT_DOUBLE_EQ(sent.price1, c.priceAtY(float(to.y())) + note.price1 - c.priceAtY(float(grab.y())));
}

TEST_F(ChartDrawingEditTest, AGroupDragMovesEveryPriceButTheThirdAndSendsOneBatch)
{
    const LevelObject level = levelAt(1, 0.5);
    LevelObject fork = drawing(2, LevelObject::kFork);
    // The fork's first price equals the level's, and its other two lie 4 above and 2 below, so a
    // shift of 2 can be told apart from any of them.
    fork.price1 = level.price1;
    fork.t1_ms = barMs(10);
    fork.price2 = level.price1 + 4;
    fork.t2_ms = barMs(20);
    fork.price3 = level.price1 - 2;
    fork.t3_ms = barMs(30);
    ChartCanvasV3& c = editChart({level, fork});
    const QPointF onLevel(plotRect().left() + 40, levelY(level));
    // The Ctrl-clicks build the group one drawing at a time, and the one added last becomes the
    // primary.
    click(onLevel, Qt::ControlModifier);
    click(pointOf(20, fork.price2), Qt::ControlModifier);
    ASSERT_EQ(c.parts().drawingSelection.selected(), (QSet<qint64>{1, 2}));
    EXPECT_EQ(c.parts().drawingSelection.primary(), 2);

    // A plain press on a member of the group would normally select just that drawing. Here it must
    // keep the others, or a group could not be dragged at all.
    press(onLevel);
    EXPECT_EQ(c.parts().drawingSelection.primary(), 1) << "the pressed drawing becomes the primary";
    EXPECT_EQ(c.parts().drawingSelection.selected().size(), 2) << "the group stays selected";
    ASSERT_EQ(c.parts().drawingSelection.groupDragSize(), 2);
    const double anchor = c.priceAtY(float(onLevel.y()));
    // The group moves by the price under the pointer less the price at the press, so a row reading
    // 2 above the press shifts the members by 2. The column is left unchanged, so the pull is
    // purely vertical.
    const std::optional<double> row = rowOfPrice(anchor + 2);
    ASSERT_TRUE(row.has_value());
    dragTo(QPointF(onLevel.x(), *row));
    release(QPointF(onLevel.x(), *row));

    EXPECT_EQ(edits->count(), 0);
    ASSERT_EQ(batches->count(), 1);
    // The signal carries the drawings as they were and as they are now, in the same order, so
    // entries can be compared by index: the level first, the fork second.
    const auto before = batches->first().at(0).value<QList<LevelObject>>();
    const auto after = batches->first().at(1).value<QList<LevelObject>>();
    ASSERT_EQ(before.size(), 2);
    ASSERT_EQ(after.size(), 2);
    EXPECT_DOUBLE_EQ(before[0].price1, level.price1);
    EXPECT_DOUBLE_EQ(after[0].price1, level.price1 + 2);
    EXPECT_DOUBLE_EQ(after[1].price1, fork.price1 + 2);
    EXPECT_DOUBLE_EQ(after[1].price2, fork.price2 + 2);
    EXPECT_DOUBLE_EQ(after[1].price3, fork.price3) << "the third price never moves with a group";
    EXPECT_EQ(after[1].t2_ms, fork.t2_ms);
    EXPECT_FALSE(c.parts().drawingSelection.isGroupDrag());
}

TEST_F(ChartDrawingEditTest, GroupDragsMoveEachKindsPricesAndLeaveComputedKinds)
{
    // Says for one kind whether a group drag shifts its first and its second price. The third has
    // no flag because it stays put for all of them.
    struct KindCase {
        int32_t kind;
        bool first;
        bool second;
    };
    const std::vector<KindCase> cases{
        {LevelObject::kPlainLevel, true, false}, {LevelObject::kZone, true, true},
        {LevelObject::kTrend, true, true},       {LevelObject::kFib, true, true},
        {LevelObject::kBox, true, true},         {LevelObject::kAvwap, false, false},
        {LevelObject::kFork, true, true},        {LevelObject::kChannel, true, true},
        {LevelObject::kGann, true, false},       {LevelObject::kRiskReward, true, true},
        {LevelObject::kVpvr, true, true},        {LevelObject::kZigZag, false, false},
        {LevelObject::kNote, true, false},       {LevelObject::kVertical, false, false},
        {LevelObject::kArrow, true, true},
    };
    const LevelObject level = levelAt(1, 0.5);
    QList<LevelObject> levels{level};
    for (const KindCase& k : cases) {
        // Offsetting the id by the kind keeps it clear of the dragged level's id 1 and lets the
        // checks find the drawing by kind. The prices are the same for all kinds, so the expected
        // results are too.
        LevelObject obj = drawing(100 + k.kind, k.kind);
        obj.price1 = 4960;
        obj.price2 = 4970;
        obj.price3 = 4950;
        obj.t1_ms = barMs(5);
        obj.t2_ms = barMs(15);
        levels.append(obj);
    }
    ChartCanvasV3& c = editChart(levels);
    for (const LevelObject& obj : levels)
        c.toggleDrawingSelection(obj.id);
    const QPointF onLevel(plotRect().left() + 300, levelY(level));
    // The toggles left the last drawing added as the primary. Naming the level puts it back in
    // charge, so the press on its line starts a level drag that the rest of the group follows.
    c.steer().drawingSelection.makePrimary(1);
    press(onLevel);
    ASSERT_EQ(c.parts().drawingGesture.mode(), Gesture::LevelArmed);
    const double anchor = c.priceAtY(float(onLevel.y()));
    const std::optional<double> row = rowOfPrice(anchor + 3);
    ASSERT_TRUE(row.has_value());
    dragTo(QPointF(onLevel.x(), *row));
    release(QPointF(onLevel.x(), *row));
    // With a shift of 3, a moving first price goes from 4960 to 4963 and a moving second one from
    // 4970 to 4973. A kind that uses a single price must leave the stored second one at 4970.
    for (const KindCase& k : cases) {
        const LevelObject& moved = shownLevel(100 + k.kind);
        EXPECT_DOUBLE_EQ(moved.price1, k.first ? 4963.0 : 4960.0) << "kind " << k.kind;
        EXPECT_DOUBLE_EQ(moved.price2, k.second ? 4973.0 : 4970.0) << "kind " << k.kind;
        EXPECT_DOUBLE_EQ(moved.price3, 4950.0) << "kind " << k.kind;
    }
    ASSERT_EQ(batches->count(), 1);
    const auto after = batches->first().at(1).value<QList<LevelObject>>();
    // Of the 15 kinds, three take no part: the anchored line, the zigzag and the vertical keep
    // both prices. The other 12 and the dragged level itself make 13 entries.
    EXPECT_EQ(after.size(), 1 + 12) << "only the drawings whose prices changed are sent";
}

TEST_F(ChartDrawingEditTest, CtrlBoxesSelectWhatTheyCrossAndACtrlClickKeepsTheSelection)
{
    const LevelObject first = levelAt(1, 0.3);
    const LevelObject second = levelAt(2, 0.4);
    const LevelObject third = levelAt(3, 0.8);
    ChartCanvasV3& c = editChart({first, second, third});
    c.selectDrawing(3);
    const double x = plotRect().left() + 200;
    // Half way between the second and the third level no line is near, so a Ctrl-press there
    // begins a box instead of toggling a drawing.
    const QPointF empty(x, (levelY(second) + levelY(third)) / 2);

    press(empty, Qt::ControlModifier);
    EXPECT_EQ(c.parts().drawingGesture.mode(), Gesture::BoxArmed);
    // The box was armed but never begun, so the release must not treat it as an empty box, which
    // would clear the selection.
    release(empty);
    EXPECT_EQ(c.parts().drawingSelection.selected(), (QSet<qint64>{3}))
        << "a Ctrl-click without moving keeps the selection";
    EXPECT_EQ(c.parts().drawingSelection.primary(), 3);

    press(empty, Qt::ControlModifier);
    dragTo(QPointF(x + 2, empty.y() + 2));
    EXPECT_EQ(c.parts().drawingGesture.mode(), Gesture::BoxArmed) << "within 3 px the box is not begun";
    // Straight down: a box 0 px wide still crosses the lines.
    const QPointF end(x, levelY(first) + 10);
    // The pull ends 10 px below the lowest level. It crosses the second and then the first, while
    // the third lies above the starting point.
    dragTo(end);
    EXPECT_EQ(c.parts().drawingGesture.mode(), Gesture::BoxSelecting);
    EXPECT_EQ(c.parts().drawingSelection.boxPoint(), QPointF(int(end.x()), int(end.y()))) << "truncated";
    release(end);
    EXPECT_EQ(c.parts().drawingSelection.selected(), (QSet<qint64>{1, 2}))
        << "exactly the two crossed, the earlier one dropped";
    // The pointer met level 1 last, yet 2 is the primary: the order of the drawings decides, not
    // the order in which the box reached them.
    EXPECT_EQ(c.parts().drawingSelection.primary(), 2) << "the last crossed region in list order";

    // This box spans 5 to 15 px below the top of the plot, above all three levels. Unlike the
    // Ctrl-click, it was really dragged, so its empty result replaces the selection.
    press(QPointF(x, plotRect().top() + 5), Qt::ControlModifier);
    dragTo(QPointF(x + 30, plotRect().top() + 15));
    release(QPointF(x + 30, plotRect().top() + 15));
    EXPECT_TRUE(c.parts().drawingSelection.selected().isEmpty()) << "a box over nothing selects nothing";
    EXPECT_EQ(c.parts().drawingSelection.primary(), 0);
}

TEST_F(ChartDrawingEditTest, TheSelectionRectangleIsShadedOnlyWhileItIsDragged)
{
    ChartCanvasV3& c = editChart({});
    const QPointF from(plotRect().left() + 100, plotRect().top() + 100);
    const QPointF to = from + QPointF(120, 80);
    // Paints the box alone onto a plain background, without bars or grid, so a pixel that differs
    // from the background can come from nothing else.
    const auto paintBox = [&c] {
        QImage image(c.width(), c.height(), QImage::Format_RGB32);
        image.fill(QColor::fromRgba(c.parts().look.theme.bg));
        QPainter painter(&image);
        c.parts().drawingGesture.paintBox(painter, c.parts().drawingSelection, c.parts().look.theme);
        return image;
    };
    press(from, Qt::ControlModifier);
    EXPECT_EQ(paintBox().pixel(int(from.x()) + 40, int(from.y()) + 40), bg()) << "armed, not yet a box";
    dragTo(to);
    ASSERT_EQ(c.parts().drawingGesture.mode(), Gesture::BoxSelecting);
    const QImage image = paintBox();
    // The box is 120 x 80 px, so this point is well inside it and away from the edge line.
    const QPointF inside = from + QPointF(40, 40);
    EXPECT_NE(image.pixel(int(inside.x()), int(inside.y())), bg()) << "the faint fill";
    EXPECT_FALSE(testing_support::inkedWith(image, inside, c.parts().look.theme.accent, bg(), 0.3)) << "only faint";
    // This samples the top edge half way along, at the centre of its pixel row, where a one-pixel
    // line has its full colour. The higher ink threshold tells it from the fill.
    EXPECT_TRUE(testing_support::inkedWith(image, QPointF(from.x() + 60, from.y() + 0.5), c.parts().look.theme.accent,
                                           bg(), 0.8))
        << "the edge in the accent";
    EXPECT_EQ(image.pixel(int(to.x()) + 10, int(to.y()) + 10), bg());
    release(to);
    EXPECT_EQ(paintBox().pixel(int(inside.x()), int(inside.y())), bg()) << "gone with the release";
}

TEST_F(ChartDrawingEditTest, ModifierClicksToggleAndTheOnlySelectedOneLeavesNoPrimary)
{
    const LevelObject first = levelAt(1, 0.3);
    const LevelObject second = levelAt(2, 0.6);
    ChartCanvasV3& c = editChart({first, second});
    const double x = plotRect().left() + 200;
    click(QPointF(x, levelY(first)));
    ASSERT_EQ(c.parts().drawingSelection.primary(), 1);
    // Shift and Ctrl are used in turn because both must toggle: Shift adds the second level here
    // and Ctrl takes it off again.
    click(QPointF(x, levelY(second)), Qt::ShiftModifier);
    EXPECT_EQ(c.parts().drawingSelection.selected(), (QSet<qint64>{1, 2}));
    EXPECT_EQ(c.parts().drawingSelection.primary(), 2);
    click(QPointF(x, levelY(second)), Qt::ControlModifier);
    EXPECT_EQ(c.parts().drawingSelection.selected(), (QSet<qint64>{1}));
    EXPECT_EQ(c.parts().drawingSelection.primary(), 1);
    // With one drawing left there is nothing to pass the primary to, so it falls back to 0
    // together with the emptied set.
    click(QPointF(x, levelY(first)), Qt::ShiftModifier);
    EXPECT_TRUE(c.parts().drawingSelection.selected().isEmpty());
    EXPECT_EQ(c.parts().drawingSelection.primary(), 0);
    EXPECT_FALSE(c.parts().gestures.moved());
}

TEST_F(ChartDrawingEditTest, LeavingOrLosingTheDrawingEndsTheDragWithoutASignal)
{
    const LevelObject level = levelAt(1, 0.5);
    const LevelObject other = levelAt(2, 0.2);
    ChartCanvasV3& c = editChart({level, other});
    const QPointF at(plotRect().left() + 300, levelY(level));
    // Two drawings are selected so that the first drag is a group drag; leaving the chart must
    // then drop the group's state as well as the mode.
    c.selectDrawing(1);
    c.toggleDrawingSelection(2);
    c.steer().drawingSelection.makePrimary(1);
    press(at);
    dragTo(at + QPointF(0, 30));
    ASSERT_EQ(c.parts().drawingGesture.mode(), Gesture::LevelMove);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&c, &leave);
    EXPECT_EQ(c.parts().drawingGesture.mode(), Gesture::None);
    EXPECT_FALSE(c.parts().drawingSelection.isGroupDrag());
    // The button comes up after the gesture has already ended, so this release has nothing to
    // commit and must not send the half-finished move.
    release(at + QPointF(0, 30));
    EXPECT_EQ(edits->count() + batches->count(), 0);

    // The dragged drawing leaves the owner's list mid-drag.
    c.setLevels({level});
    paintDrawings();
    // Selecting the level alone drops the other one, which makes the second drag a single-drawing
    // drag. Setting the levels before it replaced the copy the aborted drag had moved, so the
    // press point fits the line again.
    c.selectDrawing(1);
    press(at);
    dragTo(at + QPointF(0, 30));
    c.setLevels({other});
    // The dragged id is gone by now, and the one drawing in the list is another. The move must
    // look its target up by id and do nothing, or it would shift a level the user never touched.
    dragTo(at + QPointF(0, 40));
    release(at + QPointF(0, 40));
    EXPECT_EQ(edits->count() + batches->count(), 0);
    EXPECT_DOUBLE_EQ(shownLevel(2).price1, other.price1);
}

TEST_F(ChartDrawingEditTest, APressWithoutTheLeftButtonEndsTheGesture)
{
    const LevelObject level = levelAt(1, 0.5);
    ChartCanvasV3& c = editChart({level});
    const QPointF at(plotRect().left() + 300, levelY(level));
    c.selectDrawing(1);
    press(at);
    ASSERT_NE(c.parts().drawingGesture.mode(), Gesture::None);
    // The left button's gesture is still armed when the right one goes down. Ending it here keeps
    // a later move from dragging the level behind another action.
    mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(c.parts().drawingGesture.mode(), Gesture::None);
}

TEST_F(ChartDrawingEditTest, ADoubleClickSelectsAndOpensTheEditorOfTheKind)
{
    LevelObject note = drawing(4, LevelObject::kNote);
    note.price1 = std::round(priceAt(0.8) * 4) / 4;
    note.t1_ms = barMs(20);
    note.note = QStringLiteral("hi");
    LevelObject fib = drawing(5, LevelObject::kFib);
    fib.price1 = priceAt(0.1);
    fib.t1_ms = barMs(5);
    fib.price2 = priceAt(0.3);
    fib.t2_ms = barMs(12);
    const LevelObject level = levelAt(6, 0.5);
    LevelObject trend = drawing(7, LevelObject::kTrend);
    trend.price1 = priceAt(0.6);
    trend.t1_ms = barMs(30);
    trend.price2 = priceAt(0.7);
    trend.t2_ms = barMs(45);
    ChartCanvasV3& c = editChart({note, fib, level, trend});
    QStringList asked;
    // These replace the text and the number prompt, so no dialog waits for input. They note the
    // title they were asked with and set ok to false, as a cancelled dialog would, so no edit may
    // follow.
    c.steer().drawingStyleMenu.setPrompts(
        {[&asked](const QString& title, const QString&, const QString&, bool* ok) {
             asked.append(title);
             *ok = false;
             return QString();
         },
         [&asked](const QString& title, const QString&, double value, bool* ok) {
             asked.append(title);
             *ok = false;
             return value;
         }});
    const auto doubleClick = [&](const QPointF& at) {
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    };
    doubleClick(pointOf(20, note.price1) + QPointF(12, 0));
    EXPECT_EQ(c.parts().drawingSelection.primary(), 4);
    doubleClick(pointOf(12, fib.price2));
    EXPECT_EQ(c.parts().drawingSelection.primary(), 5);
    doubleClick(QPointF(plotRect().left() + 300, levelY(level)));
    EXPECT_EQ(c.parts().drawingSelection.primary(), 6);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Chart Note"), QStringLiteral("Fib Ratios"),
                                  QStringLiteral("Edit Level Price")}));

    // Any other kind opens its menu; it is closed again unchosen.
    bool menuShown = false;
    // The timer is set before the double click because the menu runs its own event loop, and the
    // double click does not return until the menu closes. The timer fires inside that loop and can
    // close the menu from there.
    QTimer::singleShot(0, [&menuShown] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    doubleClick(pointOf(45, trend.price2));
    EXPECT_EQ(c.parts().drawingSelection.primary(), 7);
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(edits->count(), 0);
    // Still three titles, so the trend line was given the menu and no prompt.
    EXPECT_EQ(asked.size(), 3);

    // An entry chosen in the running menu is carried out once the menu closes.
    QSignalSpy mutes(&c, &ChartCanvasV3::levelMuteToggleRequested);
    QTimer::singleShot(0, [] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (popup == nullptr)
            return;
        // The entry is found by its text, made the active one and chosen with Return, the way a
        // user would do it from the keyboard. If no menu is open the callback returns early, and
        // the missing signal then fails the test.
        for (QAction* action : popup->actions()) {
            if (action->text() == QStringLiteral("Mute Alert"))
                popup->setActiveAction(action);
        }
        QTest::keyClick(popup, Qt::Key_Return);
    });
    doubleClick(pointOf(45, trend.price2));
    // The mute request arrives once, after the menu has closed, and names the drawing that was
    // double-clicked along with the flag true.
    ASSERT_EQ(mutes.count(), 1);
    EXPECT_EQ(mutes.first().at(0).toLongLong(), 7);
    EXPECT_TRUE(mutes.first().at(1).toBool());
}

} // namespace
} // namespace veltrane
