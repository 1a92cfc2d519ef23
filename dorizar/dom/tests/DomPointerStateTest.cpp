/*
 * Drives DomPointerState with made-up wheel, press, drag and hover input and checks what it
 * reports back. One object carries the wheel remainder, the press and the hovered row from call to
 * call, so the order of events within a case matters and unrelated cases start with a fresh
 * object. Row hits combine two column rectangles with a DomRowGrid laid out from y 30 in 10 px
 * rows. The wheel target and the row press are static functions that work from their arguments
 * alone.
 */
#include "dom/DomPointerState.h"
#include "dom/DomBookMemory.h"
#include "dom/DomRowGrid.h"
#include "DomRowGridFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

TEST(DomPointerState, WheelStepsByNotchOrByWholeHundredTwenties)
{
    // One wheel event and the steps expected from it. The time matters because a remainder is
    // dropped after a pause.
    struct Event {
        int delta;
        bool notched;
        int64_t atMs;
        int steps;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
    };
    // A notched event counts as one step in its direction. Fine deltas are summed and pay out a
    // step per 120: 170 gives one step and leaves 50, and 80 more makes 130, so another. After a
    // 200 ms pause the earlier 100 is gone, otherwise the second 100 would complete a step. What a
    // burst has beyond two steps is discarded, not paid out later.
    const std::vector<Case> cases = {
        {"a notch is one step whatever its size", {{240, true, 1000, 1}, {-360, true, 1010, -1}}},
        {"fine deltas add up to a step", {{50, false, 1000, 0}, {50, false, 1010, 0}, {50, false, 1020, 1}}},
        {"the remainder carries", {{170, false, 1000, 1}, {80, false, 1010, 1}}},
        {"a pause forgets the remainder", {{100, false, 1000, 0}, {100, false, 1200, 0}}},
        {"a burst is held to two steps", {{1000, false, 1000, 2}, {0, false, 1010, 0}}},
        {"a notch clears what fine deltas left", {{100, false, 1000, 0}, {120, true, 1010, 1}, {30, false, 1020, 0}}},
    };
    for (const Case& c : cases) {
        DomPointerState pointer;
        for (const Event& e : c.events)
            EXPECT_EQ(pointer.takeWheelSteps(e.delta, e.notched, e.atMs), e.steps) << c.name << " at " << e.atMs;
    }
}

TEST(DomPointerState, WheelStepsScrollThreeRowsEachWithinTheBound)
{
    struct Case {
        const char* name;
        int scrollTicks;
        int steps;
        int expected;
    };
    // The target is scrollTicks + 3 * steps, held to the bound on both sides: 10 - 6 = 4, and one
    // step up from a row below the maximum stops at the maximum instead of two rows past it.
    const Case cases[] = {
        {"one step up shows three rows higher", 0, 1, 3},
        {"two steps down from a scrolled view", 10, -2, 4},
        {"no step stays", 7, 0, 7},
        {"up stops at the bound", DomPointerState::kMaxScrollRows - 1, 1, DomPointerState::kMaxScrollRows},
        {"down stops at the bound", -DomPointerState::kMaxScrollRows + 2, -4, -DomPointerState::kMaxScrollRows},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DomPointerState::wheelScrollTarget(c.scrollTicks, c.steps), c.expected) << c.name;
}

TEST(DomPointerState, ViewDragStartsPastTheThresholdAndStaysInBounds)
{
    DomPointerState pointer;
    // The view starts at 2 + 0.25 = 2.25 rows. A drag adds the distance from the press point
    // divided by the row height, so y 115 gives 2.25 + 15 / 10 = 3.75.
    pointer.pressRows(100, false, 2, 0.25);
    EXPECT_TRUE(pointer.pressedOnRows());
    EXPECT_FALSE(pointer.dragTo(103, 10).has_value()) << "3 px is no drag yet";
    EXPECT_FALSE(pointer.viewDragging());
    ASSERT_TRUE(pointer.dragTo(115, 10).has_value());
    // The same position gives the same answer again, because it is worked out from the press point
    // and not added up from move to move.
    EXPECT_DOUBLE_EQ(*pointer.dragTo(115, 10), 3.75);
    EXPECT_TRUE(pointer.viewDragging());
    EXPECT_DOUBLE_EQ(*pointer.dragTo(101, 10), 2.35) << "once dragging, any move counts";
    EXPECT_DOUBLE_EQ(*pointer.dragTo(100000, 10), DomPointerState::kMaxScrollRows);
    EXPECT_DOUBLE_EQ(*pointer.dragTo(-100000, 10), -DomPointerState::kMaxScrollRows);
    // release() also clears the press and the drag, so the next press starts from nothing.
    EXPECT_FALSE(pointer.release()) << "a drag is no refused click";
    EXPECT_FALSE(pointer.pressedOnRows());
    EXPECT_FALSE(pointer.viewDragging());
}

TEST(DomPointerState, AnUndraggedPressOnThePriceColumnsIsARefusedClick)
{
    struct Case {
        const char* name;
        bool priceColumn;
        float movedTo;
        bool refused;
    };
    // A refused click needs both a press on a price column and no drag since. A wobble of 2 px
    // stays under the drag threshold, while 20 px turns the press into a scroll.
    const std::vector<Case> cases = {
        {"price column, still", true, 100, true},
        {"price column, a wobble", true, 102, true},
        {"price column, dragged", true, 120, false},
        {"elsewhere on the rows", false, 100, false},
    };
    for (const Case& c : cases) {
        DomPointerState pointer;
        pointer.pressRows(100, c.priceColumn, 0, 0);
        pointer.dragTo(c.movedTo, 10);
        EXPECT_EQ(pointer.release(), c.refused) << c.name;
    }
    DomPointerState idle;
    EXPECT_FALSE(idle.release()) << "no press, nothing refused";
}

TEST(DomPointerState, HoverSaysWhenItsRowOrSideChanged)
{
    DomPointerState pointer;
    EXPECT_EQ(pointer.hoverRow(), -1);
    // hover() returns true when the row or the side differs from the last call, which tells the
    // caller whether a redraw is worthwhile.
    EXPECT_TRUE(pointer.hover(5, true));
    EXPECT_FALSE(pointer.hover(5, true));
    EXPECT_TRUE(pointer.hover(5, false));
    EXPECT_TRUE(pointer.hover(-1, false));
    EXPECT_EQ(pointer.hoverRow(), -1);
}

TEST(DomPointerState, HoverMarksTheRowUnderThePriceColumnsOnlyWhileClicksTrade)
{
    // 20 rows of 10 px from y 30; the bid column at x 100..150, the ask at 150..200.
    DomRowGrid grid;
    grid.setVisibleRows(20);
    grid.setRowGeometry(30, 10);
    const DomPressTargets targets{QRectF(100, 30, 50, 200), QRectF(150, 30, 50, 200)};
    struct Case {
        const char* name;
        QPointF at;
        bool clicksTrade;
        int row;
        bool bid;
        bool changed;
    };
    // One pointer runs through the rows in order, since "changed" is relative to the row before. y
    // 55 is row (55 - 30) / 10 = 2 and y 95 is row 6. Losing the row leaves the side as it was, so
    // the fifth case, with no row before or after, reports no change.
    const Case cases[] = {
        {"the bid column's row 2", {120, 55}, true, 2, true, true},
        {"the same row again", {125, 58}, true, 2, true, false},
        {"the ask column's row 2", {170, 55}, true, 2, false, true},
        {"off both columns: none, the side kept", {60, 55}, true, -1, false, true},
        {"the bid column while clicks do not trade", {120, 95}, false, -1, false, false},
        {"the bid column's row 6", {120, 95}, true, 6, true, true},
        {"clicks stop trading under the pointer", {120, 95}, false, -1, true, true},
    };
    DomPointerState pointer;
    for (const Case& c : cases) {
        EXPECT_EQ(pointer.hoverAt(c.at, targets, grid, c.clicksTrade), c.changed) << c.name;
        EXPECT_EQ(pointer.hoverRow(), c.row) << c.name;
        EXPECT_EQ(pointer.hoverIsBid(), c.bid) << c.name;
    }
}

TEST(DomPointerState, ARowPressReadsThePriceTheRowsHoldOnlyWhileTheSurfaceIsInStep)
{
    // 20 ES rows of 10 px from y 30 about 4500; the bid column at x 100..150, the ask at 150..200.
    DomRowGrid grid = esRowGrid(20);
    grid.setRowGeometry(30, 10);
    ASSERT_TRUE(grid.rebuildFromBook(DomBookMemory()));
    const double row2 = grid.rows()[2].price;
    ASSERT_GT(row2, 0);
    // Scrolled since the rows were made: the rows still show the prices they were made at.
    grid.setScrollTicks(4);
    // Makes sure the scroll really moved the computed price away from the stored one. Were they
    // equal, the cases below could not tell which of the two a press reads.
    ASSERT_NE(grid.rowPrice(2), row2);
    const DomPressTargets targets{QRectF(100, 30, 50, 200), QRectF(150, 30, 50, 200)};
    struct Case {
        const char* name;
        QPointF at;
        bool inStep;
        bool inBid;
        bool inAsk;
        bool belowHeader;
        bool inRows;
        double price;
    };
    // The rows span y 30 to 230 and the surface ends at 300. So 245 is below the header but past
    // the rows, and 320 is off the surface altogether. An out-of-step surface still reports the
    // column and the row but gives price 0, so that press carries no price.
    const Case cases[] = {
        {"the bid column's row 2", {120, 55}, true, true, false, true, true, row2},
        {"the ask column's row 2", {170, 55}, true, false, true, true, true, row2},
        {"the surface out of step: no price", {120, 55}, false, true, false, true, true, 0},
        {"the header: no row", {120, 10}, true, false, false, false, false, 0},
        {"past the rows: no row", {120, 245}, true, false, false, true, false, 0},
        {"below the surface", {120, 320}, true, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        const DomRowPress press =
            DomPointerState::rowPressAt(c.at, targets, grid, DomPressFacts{true, 300, c.inStep, true});
        EXPECT_TRUE(press.hasBook) << c.name;
        EXPECT_TRUE(press.bookTooOld) << c.name;
        EXPECT_TRUE(press.rowsLaidOut) << c.name;
        EXPECT_EQ(press.inBid, c.inBid) << c.name;
        EXPECT_EQ(press.inAsk, c.inAsk) << c.name;
        EXPECT_EQ(press.belowHeader, c.belowHeader) << c.name;
        EXPECT_EQ(press.inRows, c.inRows) << c.name;
        EXPECT_DOUBLE_EQ(press.rowPrice, c.price) << c.name;
    }
    // A grid without row geometry has to say so itself, as the column rectangles still contain the
    // point.
    DomRowGrid unlaid;
    EXPECT_FALSE(DomPointerState::rowPressAt({120, 55}, targets, unlaid, DomPressFacts{}).rowsLaidOut);
}

} // namespace
} // namespace veltrane
