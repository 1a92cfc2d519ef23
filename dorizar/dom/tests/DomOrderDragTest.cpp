/*
 * Takes an order's badge through press, move and release, and checks what the release asks for.
 * The markers stand in the order they were drawn, and a press looks up the order behind the badge
 * it hits in the list passed along. Later moves change the shown price, and a release or a drop
 * ends the drag.
 */
#include "dom/DomOrderDrag.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

PaperOrder badgeOrder(uint64_t id, bool buy, double price)
{
    PaperOrder o;
    o.id = id;
    o.buy = buy;
    o.price = price;
    return o;
}

// Two badges overlapping at x 40..60; order 8's was drawn last.
class DomOrderDragTest : public ::testing::Test {
protected:
    // Both badges span y 100 to 112, so the presses at 105 differ only in x.
    void SetUp() override
    {
        drag.markers() = {{QRectF(0, 100, 60, 12), 5}, {QRectF(40, 100, 60, 12), 8}};
        orders = {badgeOrder(5, true, 4500), badgeOrder(8, false, 4510)};
    }
    DomOrderDrag drag;
    QList<PaperOrder> orders;
};

TEST_F(DomOrderDragTest, PressTakesTheBadgeOnTop)
{
    EXPECT_FALSE(drag.press(QPointF(200, 105), orders));
    EXPECT_FALSE(drag.active());
    // x 50 lies inside both badges, and order 8 wins as the later marker. x 10 further down lies
    // only in order 5's, and that press replaces the drag still in progress.
    ASSERT_TRUE(drag.press(QPointF(50, 105), orders));
    EXPECT_EQ(drag.orderId(), 8u);
    EXPECT_EQ(drag.price(), 4510);
    EXPECT_FALSE(drag.isBuy());
    ASSERT_TRUE(drag.press(QPointF(10, 105), orders));
    EXPECT_EQ(drag.orderId(), 5u);
    EXPECT_TRUE(drag.isBuy());
}

TEST_F(DomOrderDragTest, LettingGoAsksForWhatTheDragCameTo)
{
    struct Case {
        const char* name;
        // A row price of 0 stands for a pointer that is over no row.
        std::vector<std::pair<QPointF, double>> moves; // pointer, row price under it
        DomOrderDragEnd::Kind kind;
        double price = 0;
    };
    const std::vector<Case> cases = {
        {"a press alone cancels", {}, DomOrderDragEnd::Cancel},
        {"a wobble under the threshold still cancels", {{QPointF(12, 106), 4499}}, DomOrderDragEnd::Cancel},
        {"a drag to another row modifies", {{QPointF(10, 130), 4498.5}}, DomOrderDragEnd::Modify, 4498.5},
        {"the last row let go over wins", {{QPointF(10, 130), 4498.5}, {QPointF(10, 150), 4497}},
         DomOrderDragEnd::Modify, 4497},
        {"off the rows the last row's price stands", {{QPointF(10, 130), 4498.5}, {QPointF(10, 900), 0}},
         DomOrderDragEnd::Modify, 4498.5},
        {"back at its own price sends nothing", {{QPointF(10, 130), 4498.5}, {QPointF(10, 104), 4500}},
         DomOrderDragEnd::None},
        {"moved but over no row sends nothing", {{QPointF(10, 900), 0}}, DomOrderDragEnd::None},
    };
    for (const Case& c : cases) {
        // A new drag for each case, pressed on order 5 at 4500, so the threshold starts uncrossed.
        DomOrderDrag d;
        d.markers() = drag.markers();
        ASSERT_TRUE(d.press(QPointF(10, 105), orders)) << c.name;
        for (const auto& [pos, price] : c.moves)
            d.moveTo(pos, price);
        // Whether the drag ever passed the threshold decides between Cancel and the rest. The case
        // that returns to (10, 104) ends one pixel from its press, yet gives None and not Cancel,
        // so coming back does not turn a drag into a click.
        const DomOrderDragEnd end = d.release();
        EXPECT_EQ(end.kind, c.kind) << c.name;
        EXPECT_EQ(end.orderId, 5u) << c.name;
        if (c.kind == DomOrderDragEnd::Modify) {
            EXPECT_EQ(end.price, c.price) << c.name;
        }
        EXPECT_FALSE(d.active()) << c.name;
    }
}

TEST_F(DomOrderDragTest, MoveReportsOnlyAChangeOfShownPrice)
{
    ASSERT_TRUE(drag.press(QPointF(10, 105), orders));
    EXPECT_FALSE(drag.moveTo(QPointF(11, 106), 4499)) << "under the threshold";
    // The row price of 4499 was ignored along with the wobble.
    EXPECT_EQ(drag.price(), 4500);
    EXPECT_TRUE(drag.moveTo(QPointF(10, 130), 4498.5));
    // The pointer moved a pixel but the price stayed 4498.5, so there is no change to report,
    // though the drag still counts as moved.
    EXPECT_FALSE(drag.moveTo(QPointF(10, 131), 4498.5));
    EXPECT_TRUE(drag.moved());
}

TEST_F(DomOrderDragTest, EscapeDropsTheDrag)
{
    // The answer tells whether there was a drag to drop, so it is false before the press.
    EXPECT_FALSE(drag.drop());
    ASSERT_TRUE(drag.press(QPointF(10, 105), orders));
    drag.moveTo(QPointF(10, 130), 4498.5);
    EXPECT_TRUE(drag.drop());
    EXPECT_FALSE(drag.active());
    EXPECT_FALSE(drag.moved());
}

} // namespace
} // namespace veltrane
