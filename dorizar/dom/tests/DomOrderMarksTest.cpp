/*
 * Feeds successive order lists to the marks and checks what is derived from them: price moves,
 * flashes, the order a cancel would take and what a new symbol clears. Moves come from comparing a
 * new list with the one held before, so the order of the setWorkingOrders calls matters. Times are
 * passed in by the tests, which makes ages exact to the millisecond.
 */
#include "dom/DomOrderMarks.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

PaperOrder markOrder(uint64_t id, bool buy, double price, bool child = false)
{
    PaperOrder o;
    o.id = id;
    o.buy = buy;
    o.price = price;
    o.child = child;
    return o;
}

TEST(DomOrderMarks, MoveRecordedOnlyForAHeldOrderAtAnotherPrice)
{
    DomOrderMarks marks;
    marks.setWorkingOrders({markOrder(1, true, 4500)}, 1000);
    EXPECT_TRUE(marks.moves().empty()) << "a new order has no move";

    marks.setWorkingOrders({markOrder(1, true, 4500), markOrder(2, false, 4510)}, 2000);
    EXPECT_TRUE(marks.moves().empty()) << "an order at its own price has no move";

    // Orders are matched by id between the lists: only order 1 has another price, so order 2 adds
    // no move.
    marks.setWorkingOrders({markOrder(1, true, 4498.5), markOrder(2, false, 4510)}, 3000);
    ASSERT_EQ(marks.moves().size(), 1u);
    EXPECT_EQ(marks.moves().back().fromPrice, 4500);
    EXPECT_EQ(marks.moves().back().toPrice, 4498.5);
    EXPECT_TRUE(marks.moves().back().buy);
    EXPECT_EQ(marks.moves().back().startMs, 3000);
    EXPECT_EQ(marks.clickFlash().ms, 3000) << "a move keeps the frames coming";
    EXPECT_EQ(marks.workingOrders().size(), 2);
}

TEST(DomOrderMarks, MovesAndFlashesKeepTheNewestWithinTheirBound)
{
    DomOrderMarks marks;
    double price = 4500;
    marks.setWorkingOrders({markOrder(1, true, price)}, 0);
    // The first list gives no move, so the loop makes 20, stamped 1 to 20. With 5 as the oldest
    // left, 16 are kept (5 to 20) and the older ones were dropped from the front.
    for (int i = 1; i <= 20; ++i) {
        price += 0.25;
        marks.setWorkingOrders({markOrder(1, true, price)}, i);
        marks.addRowFlash(price, true, true, i);
    }
    ASSERT_EQ(marks.moves().size(), DomOrderMarks::kMaxMoves);
    ASSERT_EQ(marks.rowFlashes().size(), DomOrderMarks::kMaxRowFlashes);
    EXPECT_EQ(marks.moves().back().startMs, 20);
    EXPECT_EQ(marks.moves().front().startMs, 5);
    EXPECT_EQ(marks.rowFlashes().front().timeMs, 5);
}

TEST(DomOrderMarks, FinishedMovesAndFlashesDrop)
{
    DomOrderMarks marks;
    marks.setWorkingOrders({markOrder(1, true, 4500)}, 0);
    marks.setWorkingOrders({markOrder(1, true, 4501)}, 100);
    marks.addRowFlash(4501, true, false, 400);
    // The move began at 100 and is 651 ms old, so it goes; the flash from 400 is only 351 ms old
    // and stays.
    marks.dropFinished(751, 650);
    EXPECT_TRUE(marks.moves().empty());
    ASSERT_EQ(marks.rowFlashes().size(), 1u);
    marks.dropFinished(1050, 650);
    EXPECT_EQ(marks.rowFlashes().size(), 1u) << "exactly its span old is still shown";
    // The flash is now 651 ms old, one past the span of 650.
    marks.dropFinished(1051, 650);
    EXPECT_TRUE(marks.rowFlashes().empty());
}

// Newest means the highest id, not the last place in the list: 9 is skipped as a child, and 7 wins
// although 2 comes after it. An empty list gives a null pointer.
TEST(DomOrderMarks, CancelLastTakesTheNewestOrderThatIsNoBracketChild)
{
    DomOrderMarks marks;
    EXPECT_EQ(marks.newestCancellable(), nullptr);
    marks.setWorkingOrders({markOrder(4, true, 4500), markOrder(9, false, 4520, true), markOrder(7, false, 4510),
                            markOrder(2, true, 4490)},
                           0);
    ASSERT_NE(marks.newestCancellable(), nullptr);
    EXPECT_EQ(marks.newestCancellable()->id, 7u);
    // Looking up by id does find the child that the cancel passes over.
    EXPECT_EQ(marks.find(9)->price, 4520);
    EXPECT_EQ(marks.find(5), nullptr);
}

TEST(DomOrderMarks, NewSymbolClearsItsOrdersPositionAndClickEcho)
{
    DomOrderMarks marks;
    // A sell of 3 at 4500, so each flash field checked for 0 below starts out with another value.
    marks.recordClick(false, 3, 4500, 1000);
    marks.setWorkingOrders({markOrder(1, true, 4500)}, 1000);
    PaperPosition position;
    position.qty = 2;
    marks.setPosition(position);
    marks.clearForNewSymbol();
    EXPECT_TRUE(marks.workingOrders().isEmpty());
    EXPECT_EQ(marks.position().qty, 0);
    EXPECT_EQ(marks.clickFlash().price, 0);
    EXPECT_EQ(marks.clickFlash().qty, 0);
    EXPECT_EQ(marks.clickFlash().ms, 0);
}

} // namespace
} // namespace veltrane
