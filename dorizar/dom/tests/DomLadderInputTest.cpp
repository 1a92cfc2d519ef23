// Clicks, drags, the wheel and keys on the painted ladder, and the order and position
// overlays those clicks aim at.
#include "DomTestSupport.h"

#include "audio/SoundEngine.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QWheelEvent>

#include <functional>

namespace veltrane::testing_support {
namespace {

// Drives a real ladder window with synthetic Qt events and checks the outcome three ways: signals
// caught by spies, state read through parts(), and pixels compared between two rendered frames.
// The free helpers turn a point, a wheel delta or a key into one event, and the fixture supplies a
// laid-out ladder and translates prices into points. Badge and chip positions are read after
// painting, so tests render again after changing orders or texts and before aiming at them. Time
// is a shared test clock, so tests that move it set it explicitly before they build the next
// ladder.
constexpr double kTick = 0.25;

// `button` is the one that changed and `held` the buttons still down after the event, as Qt
// defines them: a release therefore passes no held button, and a move names no changed button.
// sendEvent delivers before it returns, so callers can check results on the next line.
void sendMouse(QWidget& w, QEvent::Type type, const QPointF& pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, pos, w.mapToGlobal(pos), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

void press(QWidget& w, const QPointF& pos)
{
    sendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}

// The held left button is what makes this a drag. The hover test sends the same move with no
// button held.
void moveHeld(QWidget& w, const QPointF& pos)
{
    sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}

void release(QWidget& w, const QPointF& pos)
{
    sendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

void click(QWidget& w, const QPointF& pos)
{
    press(w, pos);
    release(w, pos);
}

// A notched wheel reports whole notches and no pixels; a touchpad reports pixels in a scroll phase.
void wheel(QWidget& w, int angleDelta, bool notched)
{
    const QPointF pos(5, 300);
    QWheelEvent event(pos, w.mapToGlobal(pos), notched ? QPoint() : QPoint(0, angleDelta / 2), QPoint(0, angleDelta),
                      Qt::NoButton, Qt::NoModifier, notched ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
    QCoreApplication::sendEvent(&w, &event);
}

// Sends a key press without a matching release, so what the tests see must happen on the press
// itself.
void key(QWidget& w, int k)
{
    QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

class DomLadderInputTest : public DomFixture {
protected:
    void SetUp() override
    {
        // The sound engine is a single instance shared by all tests in the process, so clips
        // requested by an earlier test would otherwise still be listed here.
        DomFixture::SetUp();
        SoundEngine::instance().clearRequestedVoiceClips();
    }

    // A ladder whose surface matches its widget, with a fresh book around 5000.00 / 5000.25
    // and one frame painted, so rows and click areas are laid out.
    std::unique_ptr<DomV2Window> makeLadder(bool withBook = true)
    {
        auto w = makeWindow();
        // Qt does not let resize() go below a widget's minimum size, so the minimum is dropped
        // first to get exactly the size asked for.
        w->setMinimumSize(0, 0);
        w->resize(1200, 700 + DomV2Window::kOrderBarHeight);
        // Has to follow the resize, so that the surface is built for the new size and the frame
        // painted below lays rows out on it.
        w->rebuildSurface();
        if (withBook)
            w->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.0, kTick, 10, 20, 1));
        render(*w);
        return w;
    }

    // Paints the scene into an off-screen image of the surface's size. The black fill gives each
    // frame the same starting pixels, so a difference between two frames comes from what was
    // painted and not from leftover memory. Tests also call it merely to refresh the layout and
    // ignore the image.
    static QImage render(DomV2Window& w)
    {
        QImage image(w.parts().surface.width, w.parts().surface.height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        w.renderScene(painter);
        // The painter is finished before the image is returned, since an image should not be
        // handed on while a painter is still active on it.
        painter.end();
        return image;
    }

    static void arm(DomV2Window& w)
    {
        // The chip only toggles, so calling it on an armed ladder would disarm it. The check makes
        // arm() harmless to repeat.
        if (!w.isArmed())
            w.toggleArmedFromChip();
    }

    // The middle of the row holding `price`, in the bid or the ask column.
    static QPointF cellOf(const DomV2Window& w, double price, bool bidColumn)
    {
        const int row = w.parts().grid.rowForPrice(price);
        // An EXPECT and not an ASSERT, because a gtest ASSERT can only be used in a function
        // returning void. A price without a row is reported, but the test goes on with a point
        // that lies outside the rows.
        EXPECT_GE(row, 0) << price;
        const QRectF column = bidColumn ? w.parts().targets.bidColumn : w.parts().targets.askColumn;
        // The half row moves from the row's top edge to its middle: row 4 gives 4.5 row heights
        // below rowsTop(), well away from the neighbouring rows.
        return {column.center().x(), w.parts().grid.rowsTop() + (row + 0.5) * w.parts().grid.rowHeight()};
    }

    static float rowTop(const DomV2Window& w, int row)
    {
        return w.parts().grid.rowsTop() + float(row) * w.parts().grid.rowHeight();
    }
};

// ---- clicks in the price columns ----

TEST_F(DomLadderInputTest, ArmedClickAsksForALimitAtTheClickedRow)
{
    struct Case {
        const char* name;
        bool bidColumn;
        double price;
    };
    const Case cases[] = {
        {"bid column buys", true, 4999.50},
        {"ask column sells", false, 5001.00},
        {"bid column above the market still buys at that row", true, 5002.00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = makeLadder();
        arm(*w);
        w->cycleBracketPreset(); // SIMPLE: TP 8 / SL 8
        // The spy is attached after arming and choosing the preset, so it counts only what the
        // click emits.
        QSignalSpy limit(w.get(), &DomV2Window::orderClickRequested);

        click(*w, cellOf(*w, c.price, c.bidColumn));

        ASSERT_EQ(limit.count(), 1);
        const QList<QVariant> args = limit.takeFirst();
        // The signal carries, in order: symbol, buy flag, quantity, price, take-profit ticks,
        // stop-loss ticks and tick size. The side comes from the column alone; the third case buys
        // at 5002.00 although the book is around 5000.25.
        EXPECT_EQ(args[0].toString(), QStringLiteral("ES"));
        EXPECT_EQ(args[1].toBool(), c.bidColumn);
        EXPECT_EQ(args[2].toInt(), 1);
        EXPECT_DOUBLE_EQ(args[3].toDouble(), c.price);
        EXPECT_EQ(args[4].toInt(), 8);
        EXPECT_EQ(args[5].toInt(), 8);
        EXPECT_DOUBLE_EQ(args[6].toDouble(), kTick);
        // The click also leaves a flash with its price, side and time. The time equals kDomNowMs
        // because this test never moves the clock.
        EXPECT_DOUBLE_EQ(w->parts().orders.clickFlash().price, c.price);
        EXPECT_EQ(w->parts().orders.clickFlash().buy, c.bidColumn);
        EXPECT_EQ(w->parts().orders.clickFlash().ms, kDomNowMs);
    }
}

TEST_F(DomLadderInputTest, RefusedClicksSendNothingAndSayWhy)
{
    // Each case starts from a fresh ladder and adds one condition. The age limit is inclusive: a
    // book aged exactly kTradingBookMaxAgeMs still trades, and one millisecond more refuses the
    // click.
    struct Case {
        const char* name;
        bool withBook;
        std::function<void(DomV2Window&)> prepare;
        bool sends;
        QString banner;
    };
    const QString safe = QStringLiteral("LADDER IS SAFE — CLICK [ SAFE ] TO ARM ONE-CLICK ZOREVAV");
    const QString locked = QStringLiteral("DAILY LOSS LIMIT HIT — ZOREVAV LOCKED UNTIL NEXT SESSION");
    const Case cases[] = {
        {"not armed", true, [](DomV2Window&) {}, false, safe},
        {"no book", false, [](DomV2Window& w) { arm(w); }, false, QStringLiteral("NO BOOK — LADDER CLICK NOT SENT")},
        {"book older than the trading gate", true,
         [](DomV2Window& w) {
             arm(w);
             setNow(kDomNowMs + DomV2Window::kTradingBookMaxAgeMs + 1);
         },
         false, QStringLiteral("BOOK IS STALE — LADDER CLICK NOT SENT")},
        {"book exactly at the trading gate", true,
         [](DomV2Window& w) {
             arm(w);
             setNow(kDomNowMs + DomV2Window::kTradingBookMaxAgeMs);
         },
         true, QString()},
        {"locked out", true,
         [](DomV2Window& w) {
             arm(w);
             w.setRiskLockout(true);
         },
         false, locked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two age cases leave the clock moved forward, so it is put back before the next
        // ladder and its book are made. Otherwise the next case would start from a later time than
        // the ages above assume.
        setNow(kDomNowMs);
        auto w = makeLadder(c.withBook);
        // Without a book there are no rows yet: any click under the header is a ladder click.
        const QPointF at = c.withBook ? cellOf(*w, 4999.50, true) : QPointF(200, 300);
        c.prepare(*w);
        QSignalSpy limit(w.get(), &DomV2Window::orderClickRequested);
        QSignalSpy market(w.get(), &DomV2Window::marketOrderRequested);

        click(*w, at);

        // Both kinds of order are watched, so a refused limit click cannot pass by turning into a
        // market order. An accepted click must leave the banner empty as well.
        EXPECT_EQ(limit.count(), c.sends ? 1 : 0);
        EXPECT_EQ(market.count(), 0);
        EXPECT_EQ(w->parts().trading.bannerText(depthClockMs()), c.banner);
        if (!c.sends) {
            // The banner text is asked for at a later time without moving the clock: at 1799 ms it
            // is still there, at 1800 ms it is gone.
            EXPECT_TRUE(w->parts().trading.bannerText(depthClockMs() + 1799).size() > 0);
            EXPECT_TRUE(w->parts().trading.bannerText(depthClockMs() + 1800).isEmpty())
                << "the banner fades after 1.8 s";
        }
    }
}

TEST_F(DomLadderInputTest, RefusalBannerIsPaintedOverTheLadder)
{
    auto w = makeLadder();
    const QImage before = render(*w);
    click(*w, cellOf(*w, 4999.50, true)); // not armed
    const QImage after = render(*w);

    // The scan line lies 21 pixels below the top of the rows, 5 above the assumed text baseline,
    // so that it cuts through the letters. It covers 200 pixels around the middle of the surface,
    // and one changed pixel is enough.
    const int baseline = int(w->parts().grid.rowsTop()) + 26;
    const int y = baseline - 5;
    bool changed = false;
    for (int x = w->parts().surface.width / 2 - 100; x < w->parts().surface.width / 2 + 100 && !changed; ++x)
        changed = before.pixel(x, y) != after.pixel(x, y);
    EXPECT_TRUE(changed);
}

TEST_F(DomLadderInputTest, ArmedLadderTracksTheRowUnderThePointer)
{
    auto w = makeLadder();
    const QPointF askCell = cellOf(*w, 5001.00, false);
    // The same move is sent twice, before and after arming, so only the armed state can account
    // for the different result. A hover row of -1 stands for no row, which is also what leaving
    // the widget restores.
    sendMouse(*w, QEvent::MouseMove, askCell, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w->parts().pointer.hoverRow(), -1) << "a safe ladder outlines nothing";

    arm(*w);
    sendMouse(*w, QEvent::MouseMove, askCell, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w->parts().pointer.hoverRow(), w->parts().grid.rowForPrice(5001.00));
    EXPECT_FALSE(w->parts().pointer.hoverIsBid());

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w.get(), &leave);
    EXPECT_EQ(w->parts().pointer.hoverRow(), -1);
}

// ---- working-order badges: click to cancel, drag to move ----

TEST_F(DomLadderInputTest, OrderBadgePressCancelsOrMovesTheOrder)
{
    struct Case {
        const char* name;
        double dropAt; // price of the row released on; 0: a 3-pixel wiggle
        bool escape;
        int cancels;
        int modifies;
        double newPrice;
    };
    const Case cases[] = {
        {"3 pixels is still a click: cancel", 0, false, 1, 0, 0},
        {"dragged to a new row: modify there", 4998.50, false, 0, 1, 4998.50},
        {"dragged back to its own price: nothing", 4999.00, false, 0, 0, 0},
        {"escape abandons the drag", 4998.50, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = makeLadder();
        w->setWorkingOrders({makeWorkingOrder(42, true, 4999.00)});
        // Badge rectangles come from painting, so the order must be drawn once before its marker
        // can be found and pressed.
        render(*w);
        ASSERT_EQ(w->parts().orderDrag.markers().size(), 1u);
        const QPointF start = w->parts().orderDrag.markers().front().rect.center();
        QSignalSpy cancel(w.get(), &DomV2Window::cancelOrderRequested);
        QSignalSpy modify(w.get(), &DomV2Window::modifyOrderRequested);

        press(*w, start);
        // The press alone already picks the order up. Whether that becomes a cancel or a move is
        // decided later, by where the pointer goes before the release.
        ASSERT_EQ(w->parts().orderDrag.orderId(), 42u);
        // Two pixels across and one down, 3 in all, must still count as a click. The case with
        // dropAt 0 keeps this end point and therefore expects a cancel.
        QPointF end = start + QPointF(2, 1);
        if (c.dropAt > 0) {
            // Away first, so a drop on the order's own row is a real round trip.
            moveHeld(*w, QPointF(start.x(), cellOf(*w, 5001.50, true).y()));
            end = QPointF(start.x(), cellOf(*w, c.dropAt, true).y());
        }
        // The move ends on the very point where the button is released. With escape the key comes
        // between the two, so the release finds no drag and must send neither signal.
        moveHeld(*w, end);
        if (c.escape)
            key(*w, Qt::Key_Escape);
        release(*w, end);

        EXPECT_EQ(cancel.count(), c.cancels);
        ASSERT_EQ(modify.count(), c.modifies);
        if (c.cancels == 1) {
            EXPECT_EQ(cancel.first()[0].toLongLong(), 42);
        }
        if (c.modifies == 1) {
            EXPECT_EQ(modify.first()[0].toLongLong(), 42);
            EXPECT_DOUBLE_EQ(modify.first()[1].toDouble(), c.newPrice);
        }
        // An id of 0 means no order is held. It is checked in every case, because a drag left open
        // would catch the next pointer move.
        EXPECT_EQ(w->parts().orderDrag.orderId(), 0u);
    }
}

TEST_F(DomLadderInputTest, BadgesOfOrdersOffScreenStackAtTheEdges)
{
    auto w = makeLadder();
    const int rows = w->parts().grid.visibleRows();
    const double top = w->parts().grid.rowPrice(0);
    const double bottom = w->parts().grid.rowPrice(rows - 1);
    // Row 0 holds the highest price, so orders 1 to 3 lie above the screen and 4 and 5 below it.
    // They stack inwards from their edge in list order, not by distance or side: the sell order 3
    // takes row 2 beneath two buys, and order 5 takes the row above order 4.
    w->setWorkingOrders({makeWorkingOrder(1, true, top + 10 * kTick), makeWorkingOrder(2, true, top + 20 * kTick),
                         makeWorkingOrder(3, false, top + 30 * kTick), makeWorkingOrder(4, true, bottom - 5 * kTick),
                         makeWorkingOrder(5, false, bottom - 9 * kTick)});
    render(*w);

    const auto& markers = w->parts().orderDrag.markers();
    ASSERT_EQ(markers.size(), 5u);
    const int expectedRows[] = {0, 1, 2, rows - 1, rows - 2};
    for (size_t i = 0; i < markers.size(); ++i)
        EXPECT_FLOAT_EQ(float(markers[i].rect.top()), rowTop(*w, expectedRows[i]) + 1) << "order " << markers[i].orderId;
}

TEST_F(DomLadderInputTest, SecondBadgeOnARowMovesAwayFromTheMiddleOnlyOnItsOwnSide)
{
    auto w = makeLadder();
    const int row = w->parts().grid.visibleRows() / 2 + 5; // lower half: the second badge steps down
    const double price = w->parts().grid.rowPrice(row);
    w->setWorkingOrders({makeWorkingOrder(1, true, price), makeWorkingOrder(2, true, price), makeWorkingOrder(3, false, price)});
    render(*w);

    const auto& markers = w->parts().orderDrag.markers();
    ASSERT_EQ(markers.size(), 3u);
    // A badge begins one pixel below its row's top edge, hence the +1 in each expectation. The
    // first buy keeps the row, and only the second buy is moved, to row + 1.
    EXPECT_FLOAT_EQ(float(markers[0].rect.top()), rowTop(*w, row) + 1);
    EXPECT_FLOAT_EQ(float(markers[1].rect.top()), rowTop(*w, row + 1) + 1);
    EXPECT_FLOAT_EQ(float(markers[2].rect.top()), rowTop(*w, row) + 1) << "a sell badge does not collide with buys";
}

// ---- the overlays are drawn where the orders and the position are ----

TEST_F(DomLadderInputTest, WorkingOrderAndPositionAreDrawnOnTheirRows)
{
    auto w = makeLadder();
    const QImage plain = render(*w);
    const double orderPrice = 4998.00;
    const double positionPrice = 5001.50;
    w->setWorkingOrders({makeWorkingOrder(7, true, orderPrice)});
    PaperPosition position;
    position.qty = 2;
    position.avg = positionPrice;
    position.last = 5000.25;
    w->setPaperPosition(position);
    const QImage shown = render(*w);

    // Counts the pixels that differ between the two frames on one horizontal line, from the left
    // of the bid column to the right of the ask column. A dashed line leaves gaps, so the order is
    // held to a lower count than the solid position line.
    const auto differsOnLine = [&](int y) {
        int differing = 0;
        for (int x = int(w->parts().targets.bidColumn.left()); x < int(w->parts().targets.askColumn.right()); ++x)
            differing += plain.pixel(x, y) != shown.pixel(x, y) ? 1 : 0;
        return differing;
    };
    const int orderY = int(rowTop(*w, w->parts().grid.rowForPrice(orderPrice)));
    const int positionY = int(rowTop(*w, w->parts().grid.rowForPrice(positionPrice)));
    EXPECT_GT(differsOnLine(orderY), 20) << "the order's dashed line";
    EXPECT_GT(differsOnLine(positionY), 100) << "the position's solid line";
    // Two pixels into a row that has neither order nor position, so that the row's own border line
    // is not what is measured.
    const int quietY = int(rowTop(*w, w->parts().grid.rowForPrice(4995.00))) + 2;
    EXPECT_EQ(differsOnLine(quietY), 0) << "rows with neither stay as they were";

    ASSERT_EQ(w->parts().orderDrag.markers().size(), 1u);
    const QRect badge = w->parts().orderDrag.markers().front().rect.toRect();
    EXPECT_NE(plain.pixel(badge.left() + 3, badge.center().y()), shown.pixel(badge.left() + 3, badge.center().y()));
}

TEST_F(DomLadderInputTest, BracketLegsAreTiedTogetherThroughThePosition)
{
    auto w = makeLadder();
    PaperPosition position;
    position.qty = 1;
    position.avg = 5000.00;
    w->setPaperPosition(position);
    // Builds the same take-profit and stop each time, differing only in the group id. Group 0
    // leaves them untied, so whatever changes between the two frames is the tie itself.
    const auto legs = [](uint64_t group) {
        PaperOrder target = makeWorkingOrder(1, false, 5003.00, true);
        PaperOrder stop = makeWorkingOrder(2, false, 4997.00, true, QStringLiteral("STP"));
        target.groupId = stop.groupId = group;
        return QList<PaperOrder>{target, stop};
    };
    w->setWorkingOrders(legs(0));
    const QImage loose = render(*w);
    w->setWorkingOrders(legs(9));
    const QImage tied = render(*w);

    const auto& markers = w->parts().orderDrag.markers();
    ASSERT_EQ(markers.size(), 2u);
    // The spine is looked for 5 pixels left of the leftmost badge. The scan leaves out 2 pixels at
    // either end, where the spine meets the legs.
    const int spineX = int(std::min(markers[0].rect.left(), markers[1].rect.left()) - 5);
    const int fromY = int(markers[0].rect.center().y()) + 2;
    const int toY = int(markers[1].rect.center().y()) - 2;
    // Guards the count below: with an empty or reversed range, zero differing pixels would satisfy
    // the three-quarters check. It also requires the take-profit badge to be above the stop.
    ASSERT_LT(fromY, toY);
    int differing = 0;
    for (int y = fromY; y < toY; ++y)
        differing += loose.pixel(spineX, y) != tied.pixel(spineX, y) ? 1 : 0;
    EXPECT_GE(differing, (toY - fromY) * 3 / 4) << "one spine from the take-profit to the stop";
}

TEST_F(DomLadderInputTest, StaleBookDarkensTheRowsOverTwentyFiveSeconds)
{
    // The shade grows in a straight line from 5 to 30 seconds and then stays at 140. At 20
    // seconds, 15 of the 25 seconds have passed, and 140 * 15 / 25 = 84; at 40 seconds the cap
    // applies.
    struct Case {
        const char* name;
        int64_t ageMs;
        int alpha;
    };
    const Case cases[] = {
        {"5 seconds: not yet", 5000, 0},
        {"20 seconds", 20000, 84},
        {"30 seconds and more: full", 40000, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setNow(kDomNowMs);
        auto w = makeLadder();
        const QImage fresh = render(*w);
        setNow(kDomNowMs + c.ageMs);
        const QImage aged = render(*w);

        // Right of the flow column, which is drawn over the shade.
        const QPoint at(int(w->parts().frame.gauge.right()) + 30, int(w->parts().grid.rowsTop()) + 40);
        // One pixel of the fresh frame is shaded by Qt in the same image format as the frame.
        // Rounding in the blend is then the same on both sides, and the colours can be compared
        // exactly.
        QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
        expected.setPixel(0, 0, fresh.pixel(at));
        QPainter shade(&expected);
        shade.fillRect(QRect(0, 0, 1, 1), QColor(0x0A, 0x0A, 0x0C, c.alpha));
        shade.end();
        EXPECT_EQ(aged.pixel(at), expected.pixel(0, 0));
    }
}

// ---- header chips ----

TEST_F(DomLadderInputTest, HeaderChipsStepThroughTheirValues)
{
    struct Case {
        const char* name;
        std::function<void(DomV2Window&)> prepare;
        // A function and not a stored rectangle, because each click changes a text and may shift
        // the chips. It is evaluated again after every render.
        std::function<QRectF(const DomV2Window&)> chip;
        std::function<int(const DomV2Window&)> value;
        std::vector<int> afterEachClick;
    };
    // Folds two flags into one number: 0 locked, 1 following, 2 following and centred.
    // keepCentered counts only while followPrice is on. A new ladder starts at 1, which is why the
    // first click is expected to give 2.
    const auto followState = [](const DomV2Window& w) {
        return w.parts().settings.followPrice ? (w.parts().settings.keepCentered ? 2 : 1) : 0;
    };
    const Case cases[] = {
        {"follow chip: FOLLOW, CENTER, LOCK, FOLLOW", [](DomV2Window&) {},
         [](const DomV2Window& w) { return w.parts().header.rect(ChipFollow); }, followState, {2, 0, 1}},
        {"tick group outside the table goes to 2, then wraps", [](DomV2Window& w) { w.setTickGroup(3); },
         [](const DomV2Window& w) { return w.parts().header.rect(ChipTickGroup); },
         [](const DomV2Window& w) { return w.parts().grid.tickGroup(); }, {2, 4, 8, 1}},
        {"take-profit between steps goes to the next, 40 wraps to 0",
         [](DomV2Window& w) {
             w.cycleBracketPreset();
             w.cycleBracketPreset(); // "1C 25/15": TP 25
         },
         [](const DomV2Window& w) { return w.parts().header.rect(ChipTakeProfit); },
         [](const DomV2Window& w) { return w.parts().trading.tpTicks(); },
         {32, 40, 0, 2}},
        {"quantity under a cap of 4 cycles 1..4", [](DomV2Window&) { store(QStringLiteral("risk/max_order_qty"), 4); },
         [](const DomV2Window& w) { return w.parts().header.rect(ChipQty); },
         [](const DomV2Window& w) { return w.parts().trading.qty(); },
         {2, 3, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = makeLadder();
        c.prepare(*w);
        for (size_t i = 0; i < c.afterEachClick.size(); ++i) {
            render(*w); // chips move as their texts change
            const QRectF chip = c.chip(*w);
            ASSERT_FALSE(chip.isEmpty());
            click(*w, chip.center());
            EXPECT_EQ(c.value(*w), c.afterEachClick[i]) << "after click " << i;
        }
    }
}

// ---- wheel ----

TEST_F(DomLadderInputTest, WheelScrollsThreeRowsPerStep)
{
    // The second "notched" case sends a delta of 240 and still expects 3 rows, not 6, because a
    // notched event counts as one step whatever its size. Fine deltas are summed instead: 60 and
    // 60 within 50 ms make 120 and one step, while 300 ms between them drops the first 60.
    struct Event {
        int delta;
        bool notched;
        int64_t afterMs; // since the previous event
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<int> scrollAfterEach;
    };
    const Case cases[] = {
        {"a notch up shows higher prices", {{120, true, 0}}, {3}},
        {"a notch down", {{-120, true, 0}}, {-3}},
        {"a notched wheel is one step per event", {{240, true, 0}}, {3}},
        {"fine deltas add up to 120 a step", {{60, false, 0}, {60, false, 50}}, {0, 3}},
        {"a pause drops what was left", {{60, false, 0}, {60, false, 300}}, {0, 0}},
        {"a notch drops what fine deltas left", {{60, false, 0}, {120, true, 50}, {60, false, 50}}, {0, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setNow(kDomNowMs);
        auto w = makeLadder();
        int64_t now = kDomNowMs;
        for (size_t i = 0; i < c.events.size(); ++i) {
            now += c.events[i].afterMs;
            setNow(now);
            wheel(*w, c.events[i].delta, c.events[i].notched);
            EXPECT_EQ(w->parts().grid.scrollTicks(), c.scrollAfterEach[i]) << "after event " << i;
        }
        // Turning the wheel ends price following even when nothing has scrolled yet: in the case
        // with the pause the offset stays 0, and following is off all the same.
        EXPECT_FALSE(w->parts().settings.followPrice);
    }
}

TEST_F(DomLadderInputTest, WheelScrollStopsAtFiveHundredRows)
{
    // 200 notches of 3 rows would give 600, so the offset has to stop at 500. 500 is not a
    // multiple of 3, so the last step is cut short: 498 goes to 500. On the way back, 400 notches
    // would reach -700 and must stop at -500.
    auto w = makeLadder();
    for (int i = 0; i < 200; ++i)
        wheel(*w, 120, true);
    EXPECT_EQ(w->parts().grid.scrollTicks(), 500);
    for (int i = 0; i < 400; ++i)
        wheel(*w, -120, true);
    EXPECT_EQ(w->parts().grid.scrollTicks(), -500);
}

// ---- keys ----

TEST_F(DomLadderInputTest, ColumnKeysToggleAndSaveTheColumn)
{
    struct Case {
        const char* name;
        int key;
        QString column;
    };
    const Case cases[] = {
        {"D", Qt::Key_D, QStringLiteral("depthProfile")},
        {"G", Qt::Key_G, QStringLiteral("gexLevels")},
        {"T", Qt::Key_T, QStringLiteral("tapeStrip")},
        {"V", Qt::Key_V, QStringLiteral("volumeBuckets")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = makeLadder();
        const bool before = w->isColumnVisible(c.column);
        key(*w, c.key);
        EXPECT_EQ(w->isColumnVisible(c.column), !before);
        // The saved text is read back through the window's own loader and compared with all its
        // columns, so a toggle that changed the screen but not the settings, or upset another
        // column, would fail.
        EXPECT_EQ(DomV2Window::loadColumns(stored(QStringLiteral("dom/columns")).toString()), w->columns());
    }
}

TEST_F(DomLadderInputTest, FKeyTogglesTheFootprintWithoutSavingColumns)
{
    auto w = makeLadder();
    const bool before = w->parts().switches.footprint;
    key(*w, Qt::Key_F);
    EXPECT_EQ(w->parts().switches.footprint, !before);
    // An invalid value means nothing was written under this key. That relies on the test starting
    // with settings that do not hold it yet.
    EXPECT_FALSE(stored(QStringLiteral("dom/columns")).isValid());
}

struct RowFlashCase {
    const char* name;
    bool buy;
    bool strong;
    double price;
};

// Derives from the input fixture to reuse makeLadder() and render(), and takes its cases as
// parameters, so each flash is reported as a test of its own.
class DomRowFlashPaintTest : public DomLadderInputTest, public ::testing::WithParamInterface<RowFlashCase> {};

// A fill flashes its row filled with a 2-pixel frame; a cancel only outlines it, 1 pixel wide.
TEST_P(DomRowFlashPaintTest, AFlashOutlinesItsRowAndOnlyAFillFillsIt)
{
    const RowFlashCase& c = GetParam();
    auto w = makeLadder();
    const int row = w->parts().grid.rowForPrice(c.price);
    ASSERT_GE(row, 0);
    const QImage before = render(*w);
    w->addRowFlash(c.price, c.buy, c.strong);
    const QImage after = render(*w);

    const int top = int(w->parts().grid.rowsTop() + float(row) * w->parts().grid.rowHeight());
    const int bottom = int(w->parts().grid.rowsTop() + float(row + 1) * w->parts().grid.rowHeight()) - 1;
    const int midY = (top + bottom) / 2;
    // Counts the changed pixels over the whole width of one line, compared with the frame taken
    // before the flash.
    const auto changedAt = [&](int y) {
        int changed = 0;
        for (int x = 0; x < after.width(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        return changed;
    };
    // The row's top was cut to a whole pixel, so the frame may show on either of these two lines.
    // The larger count is used.
    const int frameLine = std::max(changedAt(top + 1), changedAt(top + 2));
    EXPECT_GT(frameLine, after.width() / 3) << "the frame runs along the row";
    // For a cancel, up to 8 changed pixels are allowed here, because the outline's left and right
    // edges cross the middle line too.
    const int middle = changedAt(midY);
    if (c.strong)
        EXPECT_GT(middle, after.width() / 3) << "a fill tints the whole row";
    else
        EXPECT_LE(middle, 8) << "a cancel leaves the row's inside as it was";
    EXPECT_EQ(changedAt(top - 2), 0) << "the row above is untouched";

    // Past its 650 ms the flash is gone.
    setNow(kDomNowMs + 700);
    const QImage later = render(*w);
    setNow(kDomNowMs);
    int stillChanged = 0;
    for (int x = 0; x < later.width(); ++x)
        stillChanged += later.pixel(x, top + 1) != before.pixel(x, top + 1) ? 1 : 0;
    EXPECT_LT(stillChanged, frameLine);
}

// The case names become part of the test names, where gtest accepts only letters, digits and
// underscores, and they must be unique. That is why they have no spaces, unlike the names in the
// loops above.
INSTANTIATE_TEST_SUITE_P(FillsAndCancels, DomRowFlashPaintTest,
                         ::testing::Values(RowFlashCase{"fill_buy", true, true, 4998.0},
                                           RowFlashCase{"fill_sell", false, true, 5002.0},
                                           RowFlashCase{"cancel_buy", true, false, 4998.0},
                                           RowFlashCase{"cancel_sell", false, false, 5002.0}),
                         [](const ::testing::TestParamInfo<RowFlashCase>& info) { return info.param.name; });

} // namespace
} // namespace veltrane::testing_support
