/*
 * Drives a trading layer the way a pointer would and checks the ask that comes back from each
 * step, then paints it and checks what can be hit. The layer keeps the orders, alert lines,
 * position, trade overlay and at most one drag; the ask tells the chart what to do about the
 * cursor, a signal or a repaint. Orders are listed before a tag is pressed, because the press
 * takes its starting price from that list. Hit lists are read only after a paint, which fills
 * them. Counters and a drag key show when something drawn has changed.
 */
#include "charts/ChartTradingLayer.h"
#include "ChartOwnerFixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using Signal = ChartTradingAsk::Signal;

// A layer listing order 7 resting at 5000.
ChartTradingLayer tradingLayerWithOrderSeven()
{
    // The order has to be in the list before its tag is pressed, or the drag would start from a
    // price of 0.
    PaperOrder order;
    order.id = 7;
    order.price = 5000;
    ChartTradingLayer layer;
    layer.setWorkingOrders({order});
    return layer;
}

TEST(ChartTradingLayerTest, AnOrderTagStartsPastFourPixelsAndAsksForWhatTheDragDid)
{
    // One pointer move: where the pointer is, and the price at that place. A price of 0 or below
    // stands for a place with no readable price.
    struct Move {
        QPoint at;
        double price;
    };
    // The distance is the x and y offsets added. From (100, 50), a move to (102, 51) is 2 + 1 = 3
    // and still a click, while (102, 52) is 2 + 2 = 4 and starts the drag. The price given with a
    // move too short to start is ignored, so that release cancels.
    struct Case {
        const char* name;
        std::vector<Move> moves;
        bool started;
        Signal signal;
        double price;
    };
    // Pressed at (100, 50) on an order resting at 5000.
    const std::vector<Case> cases = {
        {"a click cancels", {}, false, Signal::CancelOrder, 0},
        {"under 4 px (x and y added) is still a click", {{{102, 51}, 5010}}, false, Signal::CancelOrder, 0},
        {"4 px starts it and the price follows", {{{102, 52}, 5010}}, true, Signal::ModifyOrder, 5010},
        {"an unreadable price keeps the last readable one", {{{100, 60}, 5010}, {{100, 500}, 0}, {{100, 501}, -1}},
         true, Signal::ModifyOrder, 5010},
        {"back where it rests asks nothing", {{{100, 60}, 5010}, {{100, 50}, 5000}}, true, Signal::None, 0},
    };
    for (const Case& c : cases) {
        ChartTradingLayer layer = tradingLayerWithOrderSeven();
        layer.pressOrderTag(7, QPoint(100, 50));
        ASSERT_TRUE(layer.holdsOrder()) << c.name;
        for (const Move& move : c.moves)
            layer.dragOrderTo(move.at, move.price);
        // Read before the release, which ends the drag and its state.
        EXPECT_EQ(layer.orderDrag().started, c.started) << c.name;
        // The release picks one of three outcomes: a press that never became a drag cancels, a
        // drag ending at another price modifies, and a drag ending at the starting price asks for
        // nothing.
        const ChartTradingAsk release = layer.releaseOrder();
        EXPECT_EQ(release.signal, c.signal) << c.name;
        // An ask without a signal carries order id 0, so the id means something only together with
        // a signal.
        EXPECT_EQ(release.orderId, c.signal == Signal::None ? 0u : 7u) << c.name;
        EXPECT_DOUBLE_EQ(release.price, c.price) << c.name;
        EXPECT_FALSE(layer.holdsOrder()) << c.name << ": the release ends the drag";
    }
}

TEST(ChartTradingLayerTest, TheMoveThatStartsAnOrderDragSaysSo)
{
    ChartTradingLayer layer = tradingLayerWithOrderSeven();
    // A move with nothing held must be harmless, since it returns an ask with nothing set.
    EXPECT_FALSE(layer.dragOrderTo(QPoint(0, 90), 5010).stale) << "nothing held";
    layer.pressOrderTag(7, QPoint(100, 50));
    // Ten pixels down passes the threshold in one step, so the same ask both sets the cursor and
    // marks the frame stale.
    const ChartTradingAsk first = layer.dragOrderTo(QPoint(100, 60), 5010);
    EXPECT_EQ(first.cursor, ChartTradingAsk::Cursor::Resize) << "started";
    EXPECT_TRUE(first.stale) << "moved";
    // The drag goes on with its last price, so there is nothing new to draw, and the cursor was
    // already set by the move before.
    const ChartTradingAsk second = layer.dragOrderTo(QPoint(100, 70), 0);
    EXPECT_EQ(second.cursor, ChartTradingAsk::Cursor::Keep) << "only once";
    EXPECT_FALSE(second.stale) << "no readable price";
}

// Alert lines have no pixel threshold: the drag counts as moved once it reaches a readable price
// other than the starting one. Unlike an order, an alert brought back to its start still asks for
// the move, here to 5000.
TEST(ChartTradingLayerTest, AnAlertLineOnceMovedAsksForTheMoveEvenBackAtItsStart)
{
    ChartTradingLayer layer;
    EXPECT_FALSE(layer.dragAlertTo(5010).stale) << "nothing held";
    layer.pressAlertLine(QStringLiteral("a1"), 5000);
    // The held price stays at 5000 and moved stays false, so a pointer that leaves the readable
    // prices cannot turn a press into a move.
    EXPECT_FALSE(layer.dragAlertTo(0).stale) << "an unreadable price changes nothing";
    EXPECT_DOUBLE_EQ(layer.alertDrag().price, 5000);
    EXPECT_FALSE(layer.alertDrag().moved);
    EXPECT_TRUE(layer.dragAlertTo(5010).stale);
    EXPECT_TRUE(layer.dragAlertTo(5000).stale);
    // The price is 5000 already, yet the frame is marked stale again: once moved, a readable price
    // is reported without being compared with the last one.
    EXPECT_TRUE(layer.dragAlertTo(5000).stale) << "resting back at the start keeps it moved";
    const ChartTradingAsk moved = layer.releaseAlert();
    ASSERT_EQ(moved.signal, Signal::MoveAlert);
    EXPECT_EQ(moved.alertId, QStringLiteral("a1"));
    EXPECT_DOUBLE_EQ(moved.price, 5000);
    EXPECT_FALSE(layer.holdsAlert());

    // A second press starts over with moved unset. Dragging to the very price it was pressed at
    // does not set it, so the release has no signal.
    layer.pressAlertLine(QStringLiteral("a2"), 5000);
    layer.dragAlertTo(5000);
    EXPECT_EQ(layer.releaseAlert().signal, Signal::None) << "never moved";
}

TEST(ChartTradingLayerTest, AtMostOneDragIsHeld)
{
    ChartTradingLayer layer = tradingLayerWithOrderSeven();
    // Dropping nothing must leave the cursor as it is, because another part of the chart may have
    // set it.
    EXPECT_EQ(layer.dropOrder().cursor, ChartTradingAsk::Cursor::Keep) << "nothing to cancel";
    layer.pressOrderTag(7, QPoint(1, 1));
    // No release comes between the presses: pressing one kind of line lets go of the other by
    // itself, in both directions.
    layer.pressAlertLine(QStringLiteral("a1"), 5000);
    EXPECT_FALSE(layer.holdsOrder()) << "the alert took the pointer";
    EXPECT_TRUE(layer.holdsAlert());
    layer.pressOrderTag(7, QPoint(1, 1));
    EXPECT_FALSE(layer.holdsAlert());
    EXPECT_EQ(layer.dropOrder().cursor, ChartTradingAsk::Cursor::Unset);
    EXPECT_FALSE(layer.holdsOrder());
    layer.pressAlertLine(QStringLiteral("a1"), 5000);
    // Drops a held alert as well as a held order, for a drag whose release never arrived.
    layer.dropLostDrags();
    EXPECT_FALSE(layer.holdsAlert());
}

// What each pointer step asks of the chart, from a layer listing order 7 at 5000.
TEST(ChartTradingLayerTest, EachDragStepSaysWhatTheChartMustDo)
{
    using Cursor = ChartTradingAsk::Cursor;
    using Signal = ChartTradingAsk::Signal;
    using Step = std::function<ChartTradingAsk(ChartTradingLayer&)>;
    // The steps in before only bring the layer into the right state, and their asks are ignored.
    // The ask returned by step is the one compared with want.
    struct Case {
        const char* name;
        std::vector<Step> before;
        Step step;
        // A field not named in a row keeps its default, so {} means that nothing is asked, and a
        // row lists just what differs from that.
        ChartTradingAsk want;
    };
    const auto pressOrder = [](ChartTradingLayer& l) { return l.pressOrderTag(7, QPoint(100, 50)); };
    const auto pressAlert = [](ChartTradingLayer& l) { return l.pressAlertLine(QStringLiteral("a1"), 5000); };
    // Builds a step to be run later, so y and price are captured by value. The x stays at the
    // pressed 100, which leaves the y offset as the whole distance: 60 is 10 px from the press and
    // starts the drag, 52 is 2 px and does not.
    const auto dragOrder = [](int y, double price) {
        return [y, price](ChartTradingLayer& l) { return l.dragOrderTo(QPoint(100, y), price); };
    };
    const auto dragAlert = [](double price) { return [price](ChartTradingLayer& l) { return l.dragAlertTo(price); }; };
    // The rows show how the endings differ. A release unsets the cursor, marks the frame and
    // repaints at once, with or without a signal. Escape on a held order does the same without the
    // immediate repaint, and dropping a lost alert drag only unsets the cursor. Presses differ
    // too: a tag asks for nothing, as it may still be a click, while an alert line stops the
    // motion and sets the cursor right away.
    const std::vector<Case> cases = {
        {"pressing a tag asks nothing yet", {}, pressOrder, {}},
        {"the move that starts the drag sets the cursor", {pressOrder}, dragOrder(60, 5010),
         {.cursor = Cursor::Resize, .stale = true}},
        {"under 4 px nothing is asked", {pressOrder}, dragOrder(52, 5001), {}},
        {"a later move only marks the frame", {pressOrder, dragOrder(60, 5010)}, dragOrder(70, 5020),
         {.stale = true}},
        {"off the plot, the held price stays and nothing is drawn anew", {pressOrder, dragOrder(60, 5010)},
         dragOrder(700, 0), {}},
        {"a click cancels the order",
         {pressOrder},
         [](ChartTradingLayer& l) { return l.releaseOrder(); },
         {.cursor = Cursor::Unset, .signal = Signal::CancelOrder, .orderId = 7, .stale = true, .repaintNow = true}},
        {"a moved tag modifies it",
         {pressOrder, dragOrder(60, 5010)},
         [](ChartTradingLayer& l) { return l.releaseOrder(); },
         {.cursor = Cursor::Unset,
          .signal = Signal::ModifyOrder,
          .orderId = 7,
          .price = 5010,
          .stale = true,
          .repaintNow = true}},
        {"back where it rests, the release only repaints",
         {pressOrder, dragOrder(60, 5010), dragOrder(50, 5000)},
         [](ChartTradingLayer& l) { return l.releaseOrder(); },
         {.cursor = Cursor::Unset, .stale = true, .repaintNow = true}},
        {"escape lets the held order go quietly",
         {pressOrder, dragOrder(60, 5010)},
         [](ChartTradingLayer& l) { return l.dropOrder(); },
         {.cursor = Cursor::Unset, .stale = true}},
        {"escape with nothing held asks nothing", {}, [](ChartTradingLayer& l) { return l.dropOrder(); }, {}},
        {"pressing an alert line stops the view and sets the cursor", {}, pressAlert,
         {.stopMotion = true, .cursor = Cursor::Resize, .stale = true}},
        {"an alert moved to an unreadable price asks nothing", {pressAlert}, dragAlert(0), {}},
        {"a moved alert asks for its move",
         {pressAlert, dragAlert(5010)},
         [](ChartTradingLayer& l) { return l.releaseAlert(); },
         {.cursor = Cursor::Unset,
          .signal = Signal::MoveAlert,
          .alertId = QStringLiteral("a1"),
          .price = 5010,
          .stale = true,
          .repaintNow = true}},
        {"an alert never moved only repaints",
         {pressAlert},
         [](ChartTradingLayer& l) { return l.releaseAlert(); },
         {.cursor = Cursor::Unset, .stale = true, .repaintNow = true}},
        {"a drag whose release was lost goes without a signal", {pressAlert},
         [](ChartTradingLayer& l) { return l.dropLostDrags(); }, {.cursor = Cursor::Unset}},
        {"no drag held, a press finds nothing lost", {}, [](ChartTradingLayer& l) { return l.dropLostDrags(); }, {}},
        {"other lines changing mark the frame", {}, [](ChartTradingLayer& l) { return l.noteChanged(); },
         {.stale = true}},
    };
    PaperOrder order;
    order.id = 7;
    order.price = 5000;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A new layer for each case, so a drag left held by one row cannot reach the next.
        ChartTradingLayer layer;
        layer.setWorkingOrders({order});
        for (const Step& step : tc.before)
            step(layer);
        const ChartTradingAsk got = tc.step(layer);
        // Each field is compared, including those a row leaves out, so an ask that does more than
        // expected fails as well.
        EXPECT_EQ(got.stopMotion, tc.want.stopMotion);
        EXPECT_EQ(got.cursor, tc.want.cursor);
        EXPECT_EQ(got.signal, tc.want.signal);
        EXPECT_EQ(got.orderId, tc.want.orderId);
        EXPECT_EQ(got.alertId, tc.want.alertId);
        EXPECT_DOUBLE_EQ(got.price, tc.want.price);
        EXPECT_EQ(got.stale, tc.want.stale);
        EXPECT_EQ(got.repaintNow, tc.want.repaintNow);
    }
}

TEST(ChartTradingLayerTest, APressedTagHoldsItsOrderAtTheListedPrice)
{
    PaperOrder order;
    order.id = 7;
    order.price = 5000;
    ChartTradingLayer layer;
    layer.setWorkingOrders({order});
    // The press copies the listed price and the pointer's place. They are what the distance, and
    // the check for being back at rest, are measured from.
    layer.pressOrderTag(7, QPoint(100, 50));
    EXPECT_DOUBLE_EQ(layer.orderDrag().startPrice, 5000);
    EXPECT_EQ(layer.orderDrag().press, QPoint(100, 50));
    // Pressing another tag replaces the held order without a release. Order 8 is not in the list,
    // and the press is still accepted, with 0 as its starting price.
    layer.pressOrderTag(8, QPoint(100, 50));
    EXPECT_EQ(layer.orderDrag().orderId, 8u);
    EXPECT_DOUBLE_EQ(layer.orderDrag().startPrice, 0) << "an order no longer listed has no price to rest at";
}

TEST(ChartTradingLayerTest, EveryTradeOverlayWriteMovesItsRevisionAndStalesTheFrame)
{
    ChartTradingLayer layer;
    // The generation is compared with its value at the start, so the test does not depend on where
    // the count begins. The overlay's revision is expected to count from 0.
    const uint64_t start = layer.generation();
    ChartTradeOverlay trade;
    trade.tradeId = 42;
    trade.shown = true;
    const ChartTradingAsk first = layer.setTradeOverlay(trade);
    EXPECT_TRUE(first.stale);
    EXPECT_EQ(layer.tradeOverlay().tradeId, 42);
    EXPECT_TRUE(layer.tradeOverlay().shown);
    EXPECT_EQ(layer.tradeOverlayRevision(), 1);
    EXPECT_EQ(layer.generation(), start + 1);

    // The record is not compared with the one already held: writing equal data counts as a change
    // too.
    layer.setTradeOverlay(trade);
    EXPECT_EQ(layer.tradeOverlayRevision(), 2) << "the same trade again still moves it";
    // There is no separate call to clear the overlay; a default record does it, as its shown flag
    // is off, and it counts as a write like the others.
    layer.setTradeOverlay({});
    EXPECT_FALSE(layer.tradeOverlay().shown) << "the empty record clears the overlay";
    EXPECT_EQ(layer.tradeOverlayRevision(), 3);
    EXPECT_EQ(layer.generation(), start + 3);
    EXPECT_EQ(layer.alertLineRevision(), 0) << "the alerts' revision is their own";
}

TEST(ChartTradingLayerTest, TheDragKeySeesAStartedOrderDragAndAHeldAlertByTheirPrices)
{
    ChartTradingLayer layer = tradingLayerWithOrderSeven();
    // The key with nothing held, which the key must return to whenever a drag ends.
    const uint64_t idle = layer.dragKey();
    layer.pressOrderTag(7, QPoint(100, 50));
    // One pixel each way is 2 px, under the 4 px that start a drag. The key must not move yet,
    // since the order is still drawn where it rests.
    layer.dragOrderTo(QPoint(101, 51), 5005);
    EXPECT_EQ(layer.dragKey(), idle) << "a press not yet a drag draws nothing new";
    layer.dragOrderTo(QPoint(100, 60), 5010);
    const uint64_t order = layer.dragKey();
    EXPECT_NE(order, idle);
    layer.dragOrderTo(QPoint(100, 70), 5020);
    EXPECT_NE(layer.dragKey(), order) << "the dragged price";
    layer.dropOrder();
    // The key follows from what is held now, not from how many drags there have been, so it is
    // equal to the idle one again.
    EXPECT_EQ(layer.dragKey(), idle);

    layer.pressAlertLine(QStringLiteral("a1"), 5000);
    // An alert counts from the press on, before it has moved, unlike an order tag.
    const uint64_t alert = layer.dragKey();
    EXPECT_NE(alert, idle);
    layer.dragAlertTo(5010);
    EXPECT_NE(layer.dragKey(), alert) << "the held price";
    layer.pressAlertLine(QStringLiteral("a2"), 5010);
    EXPECT_NE(layer.dragKey(), alert) << "another alert";
    layer.dropLostDrags();
    EXPECT_EQ(layer.dragKey(), idle);
}

TEST(ChartTradingLayerTest, AnUnreadablePriceIsDroppedAndEveryWriteMovesTheGeneration)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    PaperOrder readable;
    readable.id = 1;
    readable.price = 5000;
    // Both bad orders are copies of the readable one and differ from it in id and price alone, so
    // the price is what gets them dropped.
    PaperOrder unreadable = readable;
    unreadable.id = 2;
    unreadable.price = nan;
    PaperOrder infinite = readable;
    infinite.id = 3;
    infinite.price = inf;

    ChartTradingLayer layer;
    const uint64_t start = layer.generation();
    // The readable order is put between the two bad ones, so it must survive whatever is dropped
    // before and after it. The write moves the generation by one, however many orders are dropped.
    layer.setWorkingOrders({unreadable, readable, infinite});
    ASSERT_EQ(layer.workingOrders().size(), 1);
    EXPECT_EQ(layer.workingOrders().front().id, 1u);
    EXPECT_EQ(layer.generation(), start + 1);

    // Alert prices go through the same filter, here with negative infinity as well. This write
    // moves two counters: the alerts' own revision and the shared generation.
    layer.setAlertLines({{QStringLiteral("a1"), nan}, {QStringLiteral("a2"), 4990}, {QStringLiteral("a3"), -inf}});
    ASSERT_EQ(layer.alertLines().size(), 1);
    EXPECT_EQ(layer.alertLines().front().id, QStringLiteral("a2"));
    EXPECT_EQ(layer.alertLineRevision(), 1);
    EXPECT_EQ(layer.generation(), start + 2);

    PaperPosition position;
    position.qty = 2;
    position.avg = 5001;
    layer.setPosition(position);
    EXPECT_EQ(layer.position().qty, 2);
    EXPECT_EQ(layer.generation(), start + 3);
    // Announces a change to lines the layer does not hold itself: the generation moves, while the
    // alerts' revision stays at 1.
    layer.noteChanged();
    EXPECT_EQ(layer.generation(), start + 4);
    EXPECT_EQ(layer.alertLineRevision(), 1) << "only a write of the alerts moves their revision";

    // An empty list is therefore the way to remove the orders.
    layer.setWorkingOrders({});
    EXPECT_TRUE(layer.workingOrders().isEmpty()) << "a write replaces the orders, it does not add to them";
}

class ChartTradingLayerPaintTest : public ::testing::Test {
protected:
    // The plot needs its size before the viewport is built from it. Prices 4990 to 5010 are the
    // visible range that the tests place their lines inside or outside of.
    ChartTradingLayerPaintTest()
    {
        testing_support::chartTestApp();
        plot.left = 0;
        plot.top = 0;
        plot.width = 400;
        plot.height = 200;
        ChartViewState view;
        view.barCount = 40;
        viewport = makeViewport(view, plot, 4990, 5010);
    }

    // Writes the lists and then paints, so each call shows exactly the orders and alerts passed
    // in. The layer belongs to the caller, and a drag it holds survives these writes. The price
    // range is passed apart from the viewport so that a test can give an empty one.
    void paint(ChartTradingLayer& layer, const QList<PaperOrder>& orders, const QList<ChartAlertLine>& alerts,
               double low = 4990, double high = 5010)
    {
        QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(theme.bg);
        QPainter painter(&image);
        layer.setWorkingOrders(orders);
        // An empty position keeps a position line out of the picture, leaving the orders and
        // alerts under test.
        layer.setPosition(PaperPosition{});
        layer.setAlertLines(alerts);
        layer.paint(painter, {viewport, plot, low, high, 2, theme, 5000});
    }

    static PaperOrder order(uint64_t id, double price)
    {
        PaperOrder o;
        o.id = id;
        o.buy = true;
        o.qty = 1;
        o.price = price;
        o.kind = QStringLiteral("LMT");
        return o;
    }

    ChartPlotGeometry plot;
    ChartViewport viewport;
    ChartTheme theme;
};

TEST_F(ChartTradingLayerPaintTest, TheHitListsHoldExactlyWhatThePaintDrew)
{
    ChartTradingLayer layer;
    // One order and one alert lie in the range of 4990 to 5010 and one of each outside it, at 5020
    // and 4980, so the size of each list shows whether lines out of view were skipped.
    paint(layer, {order(1, 5002), order(2, 5020)}, {{QStringLiteral("a1"), 4995}, {QStringLiteral("a2"), 4980}});
    ASSERT_EQ(layer.orderTagHits().size(), 1) << "the order above the range is not drawn";
    EXPECT_EQ(layer.orderTagHits().front().orderId, 1u);
    ASSERT_EQ(layer.alertLineHits().size(), 1);
    EXPECT_EQ(layer.alertLineHits().front().alertId, QStringLiteral("a1"));
    ASSERT_EQ(layer.alertDisarmHits().size(), 1);

    const QRectF tag = layer.orderTagHits().front().rect;
    EXPECT_EQ(layer.orderTagAt(tag.center()), 1u);
    // Five pixels to the right of the tag is a miss, and an order id of 0 is the answer for "no
    // order here".
    EXPECT_EQ(layer.orderTagAt(tag.topRight() + QPointF(5, 0)), 0u);
    EXPECT_EQ(layer.alertButtonAt(layer.alertDisarmHits().front().rect.center()), QStringLiteral("a1"));
    const float lineY = layer.alertLineHits().front().y;
    // The line's y is rounded to a whole pixel and moved down by half: a price at y 149.6 is drawn
    // at 150.5.
    EXPECT_FLOAT_EQ(lineY, std::round(viewport.priceToY(4995)) + 0.5f) << "centred on its pixel row";
    // The reach includes its end: with 4 px allowed, a pointer 4 px away finds the line and one
    // 4.5 px away does not.
    EXPECT_EQ(layer.alertLineNear(lineY + 4, 4), QStringLiteral("a1"));
    EXPECT_TRUE(layer.alertLineNear(lineY + 4.5f, 4).isEmpty());

    paint(layer, {}, {});
    EXPECT_TRUE(layer.orderTagHits().isEmpty()) << "a paint with nothing to draw leaves no stale hits";
    EXPECT_TRUE(layer.alertLineHits().isEmpty());
    EXPECT_TRUE(layer.alertDisarmHits().isEmpty());

    paint(layer, {order(1, 5002)}, {});
    ASSERT_EQ(layer.orderTagHits().size(), 1);
    // Low and high are equal here. The order was hit a moment ago, so the paint has to empty the
    // lists even when it has no range to draw in.
    paint(layer, {order(1, 5002)}, {}, 5010, 5010);
    EXPECT_TRUE(layer.orderTagHits().isEmpty()) << "no price range, nothing drawn";
}

TEST_F(ChartTradingLayerPaintTest, AHeldLineIsDrawnWhereItIsHeld)
{
    ChartTradingLayer layer;
    // Needed before the first paint, since the tag is pressed below and looks up its starting
    // price in the list.
    layer.setWorkingOrders({order(1, 5002)});
    layer.pressAlertLine(QStringLiteral("a1"), 4995);
    layer.dragAlertTo(5005);
    // Taking the tag lets go of the alert that was being dragged to 5005, and that price is
    // forgotten with it.
    layer.pressOrderTag(1, QPoint(0, 0));
    paint(layer, {order(1, 5002)}, {{QStringLiteral("a1"), 4995}});
    ASSERT_EQ(layer.alertLineHits().size(), 1);
    EXPECT_FLOAT_EQ(layer.alertLineHits().front().y, std::round(viewport.priceToY(4995)) + 0.5f)
        << "holding the order dropped the alert: its line is back where it rests";

    // The pointer has moved 40 px from the press at (0, 0), so the drag has started. The order is
    // still listed at 5002, and the held price of 4993 must win over it when painting.
    layer.dragOrderTo(QPoint(0, 40), 4993);
    paint(layer, {order(1, 5002)}, {});
    ASSERT_EQ(layer.orderTagHits().size(), 1);
    EXPECT_NEAR(layer.orderTagHits().front().rect.center().y(), std::round(viewport.priceToY(4993)) + 0.5f, 0.01)
        << "the tag follows the drag";

    // Ends the order drag, so that the alert is the only thing held in the last part.
    layer.dropLostDrags();
    layer.pressAlertLine(QStringLiteral("a1"), 4995);
    layer.dragAlertTo(5005);
    // The list still says 4995 for the alert. Its line, and with it the place where it can be hit,
    // must be at the held price of 5005.
    paint(layer, {}, {{QStringLiteral("a1"), 4995}});
    ASSERT_EQ(layer.alertLineHits().size(), 1);
    EXPECT_FLOAT_EQ(layer.alertLineHits().front().y, std::round(viewport.priceToY(5005)) + 0.5f);
}

} // namespace
} // namespace veltrane
