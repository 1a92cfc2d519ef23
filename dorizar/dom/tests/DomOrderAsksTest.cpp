/*
 * Drives the asks through a rig that owns a ticket and marks and gives the asks a sink made of
 * recorders, so a press is judged by the strings, cancelled ids and counts it leaves behind. The
 * table tests build a new rig for each case, so nothing armed, flashed or refused carries over to
 * the next. Reasons for a refusal are read back from the ticket and click flashes from the marks,
 * both of which the asks share with the rig. The sink's clock is a plain field, so a test chooses
 * the time that a refusal or a flash is stamped with.
 */
#include "dom/DomOrderAsks.h"
#include "dom/DomOrderMarks.h"
#include "dom/DomPointerState.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace veltrane {
namespace {

// The asks over a ticket and marks of their own, the sink writing down what it was asked.
struct DomOrderAsksRig {
    // Declared before the asks that are built over them, so the ticket and the marks are
    // constructed first and destroyed last.
    DomClickTrading ticket;
    DomOrderMarks marks;
    DomOrderAsks asks{ticket, marks};
    QStringList said;
    std::vector<qint64> cancelled;
    int refusals = 0;
    int flashes = 0;
    int64_t now = 5000;

    // The recorders capture this, so a rig has to stay where it was built; a copied or moved one
    // would still write to the old object.
    DomOrderAsksRig()
    {
        DomOrderAsks::Sink sink;
        // A side is written as 1 for a buy and 0 for a sell, and a whole price prints without
        // decimals: a buy stop at 4501 reads "stop 1 4501".
        sink.limit = [this](const DomOrderAsk& o) { said << QStringLiteral("limit %1 %2").arg(o.buy).arg(o.price); };
        sink.market = [this](const DomOrderAsk& o) { said << QStringLiteral("market %1 %2").arg(o.buy).arg(o.qty); };
        sink.stop = [this](const DomOrderAsk& o) { said << QStringLiteral("stop %1 %2").arg(o.buy).arg(o.price); };
        // Cancels get a list of their own instead of a line in said, so that a test can compare
        // the ids and their order.
        sink.cancel = [this](qint64 id) { cancelled.push_back(id); };
        // Writes the enum's number, so the expected "position 5" and "position 7" change if the
        // buttons are reordered.
        sink.position = [this](DomBarButton b) { said << QStringLiteral("position %1").arg(int(b)); };
        sink.refused = [this] { ++refusals; };
        sink.flashed = [this] { ++flashes; };
        sink.nowMs = [this] { return now; };
        sink.qtyChanged = [this](int qty) { said << QStringLiteral("qty %1").arg(qty); };
        sink.armedChanged = [this](bool armed) { said << QStringLiteral("armed %1").arg(armed); };
        asks.setSink(std::move(sink));
    }

    // Toggles the ticket directly and not through the asks, so no "armed 1" lands in said and the
    // cases can expect the order's line alone. The check matters because a second toggle would
    // disarm.
    void arm()
    {
        if (!ticket.armed())
            ticket.toggleArmed();
    }
};

// The orders differ by id alone, which is enough for the cancel tests.
QList<PaperOrder> domOrderAsksOrders(std::initializer_list<uint64_t> ids)
{
    QList<PaperOrder> orders;
    for (uint64_t id : ids) {
        PaperOrder order;
        order.id = id;
        order.symbol = QStringLiteral("ES");
        order.qty = 1;
        order.price = 5000;
        order.kind = QStringLiteral("LMT");
        orders.append(order);
    }
    return orders;
}

TEST(DomOrderAsks, EachGateOpensRefusesWithItsReasonOrStaysSilent)
{
    DomOrderAsksRig rig;
    EXPECT_TRUE(rig.asks.passGate(DomGate::Open));
    EXPECT_EQ(rig.refusals, 0);

    EXPECT_FALSE(rig.asks.passGate(DomGate::Silent));
    EXPECT_EQ(rig.refusals, 0) << "a silent gate shows nothing";

    // Moved off the rig's starting 5000, so the 7000 below can only come from reading the clock at
    // the refusal.
    rig.now = 7000;
    EXPECT_FALSE(rig.asks.passGate(DomGate::Refused));
    EXPECT_EQ(rig.refusals, 1);
    EXPECT_EQ(rig.ticket.refusal(), DomClickRefusal::NotArmed);
    EXPECT_EQ(rig.ticket.refusedAtMs(), 7000) << "the banner fades from the sink's clock";
}

TEST(DomOrderAsks, AnAnswerIsAskedFlashedRefusedOrLeft)
{
    struct Case {
        const char* name;
        DomClickAnswer::Kind kind;
        bool sent;
        int refusals;
        int flashes;
        QStringList said;
    };
    const Case cases[] = {
        {"an order flashes and asks at its price", DomClickAnswer::Order, true, 0, 1, {QStringLiteral("limit 0 4999.5")}},
        {"a refusal shows its reason", DomClickAnswer::Refuse, false, 1, 0, {}},
        {"an ignored press does nothing", DomClickAnswer::Ignore, false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        DomOrderAsksRig rig;
        DomClickAnswer answer;
        answer.kind = c.kind;
        // The refusal and the order are both filled in whatever the kind, so the kind alone has to
        // decide which of them is used.
        answer.refusal = DomClickRefusal::StaleBook;
        // A sell of 3 at 4999.5; the flash checks below read the same price and size back.
        answer.order = DomOrderAsk{false, 3, 4999.5, 8, 4, 1};
        EXPECT_EQ(rig.asks.send(answer), c.sent) << c.name;
        EXPECT_EQ(rig.refusals, c.refusals) << c.name;
        EXPECT_EQ(rig.flashes, c.flashes) << c.name;
        EXPECT_EQ(rig.said, c.said) << c.name;
        if (c.refusals > 0)
            EXPECT_EQ(rig.ticket.refusal(), DomClickRefusal::StaleBook) << c.name;
        if (c.flashes > 0) {
            EXPECT_EQ(rig.marks.clickFlash().price, 4999.5) << c.name;
            EXPECT_EQ(rig.marks.clickFlash().qty, 3) << c.name;
            EXPECT_EQ(rig.marks.clickFlash().ms, 5000) << c.name;
        }
    }
}

// A press over the bid or ask column's row at `price`, the book fresh unless said.
DomRowPress domOrderAsksPress(bool bid, double price, bool tooOld = false)
{
    DomRowPress press;
    press.hasBook = true;
    press.belowHeader = true;
    press.inBid = bid;
    // A press made here is always in exactly one price column; a test that wants neither clears
    // the flag itself.
    press.inAsk = !bid;
    press.rowsLaidOut = true;
    press.inRows = true;
    press.bookTooOld = tooOld;
    press.rowPrice = price;
    return press;
}

// Being taken and asking an order are separate results: a refused press and one held for a drag
// are both taken, though neither adds a line to said.
TEST(DomOrderAsks, ARowPressAsksAnOrderOrHoldsTheDrag)
{
    struct Case {
        const char* name;
        bool armed;
        DomRowPress press;
        bool taken;
        QStringList said;
        bool held;
        int refusals;
    };
    DomRowPress offColumns = domOrderAsksPress(true, 4500);
    // The press was built on the bid, so inAsk is already false and clearing inBid leaves it in
    // neither column.
    offColumns.inBid = false;
    DomRowPress header = offColumns;
    // Differs from offColumns in inRows alone, so that flag is what turns the answer from taken to
    // not taken.
    header.inRows = false;
    const Case cases[] = {
        {"armed on the bid: a limit buy there", true, domOrderAsksPress(true, 4499.75), true,
         {QStringLiteral("limit 1 4499.75")}, false, 0},
        {"safe on the bid: held for a drag", false, domOrderAsksPress(true, 4499.75), true, {}, true, 0},
        {"armed off a stale book: refused", true, domOrderAsksPress(false, 4500.5, true), true, {}, false, 1},
        {"off the price columns: the view's drag", true, offColumns, true, {}, true, 0},
        {"off the rows: not the ladder's", true, header, false, {}, false, 0},
    };
    for (const Case& c : cases) {
        DomOrderAsksRig rig;
        if (c.armed)
            rig.arm();
        DomPointerState pointer;
        EXPECT_EQ(rig.asks.pressRows(c.press, 120, pointer, 3, 0.5), c.taken) << c.name;
        EXPECT_EQ(rig.said, c.said) << c.name;
        EXPECT_EQ(pointer.pressedOnRows(), c.held) << c.name;
        EXPECT_EQ(rig.refusals, c.refusals) << c.name;
    }
    // A held press drags from the scroll it was pressed at.
    DomOrderAsksRig rig;
    // The case used here is off the price columns, and the rig is unarmed, so the press can only
    // be held.
    DomPointerState pointer;
    ASSERT_TRUE(rig.asks.pressRows(offColumns, 120, pointer, 3, 0.5));
    // The press was at 120, so 140 is 20 pixels further, which is 2 rows at a row height of 10.
    // Added to the 3 and the 0.5 the press was given, that makes 5.5.
    const std::optional<double> scrolled = pointer.dragTo(140, 10);
    ASSERT_TRUE(scrolled.has_value());
    EXPECT_DOUBLE_EQ(*scrolled, 3.5 + 2);
}

// False leaves the press to the menu, true means it was dealt with. A bid press counts as a stop
// only above the ask (4501 over 4500.25) and an ask press only below the bid (4499 under 4500). A
// stale book returns true without asking anything, so the refusal shows and no menu opens over it.
TEST(DomOrderAsks, AnArmedRightPressBeyondTheMarketAsksAStopFlashedAtItsPrice)
{
    struct Case {
        const char* name;
        bool armed;
        DomRowPress press;
        bool taken;
        QStringList said;
        int refusals;
        int flashes;
    };
    // Book 4500 / 4500.25.
    const Case cases[] = {
        {"bid column above the ask: a buy stop", true, domOrderAsksPress(true, 4501), true,
         {QStringLiteral("stop 1 4501")}, 0, 1},
        {"ask column below the bid: a sell stop", true, domOrderAsksPress(false, 4499), true,
         {QStringLiteral("stop 0 4499")}, 0, 1},
        {"inside the market: the menu", true, domOrderAsksPress(true, 4500), false, {}, 0, 0},
        {"safe: the menu", false, domOrderAsksPress(true, 4501), false, {}, 0, 0},
        {"a stale book: refused, no menu", true, domOrderAsksPress(true, 4501, true), true, {}, 1, 0},
        {"no row price: the menu", true, domOrderAsksPress(false, 0), false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        DomOrderAsksRig rig;
        if (c.armed)
            rig.arm();
        EXPECT_EQ(rig.asks.stopAt(c.press, 4500, 4500.25), c.taken) << c.name;
        EXPECT_EQ(rig.said, c.said) << c.name;
        EXPECT_EQ(rig.refusals, c.refusals) << c.name;
        EXPECT_EQ(rig.flashes, c.flashes) << c.name;
        if (c.flashes > 0)
            EXPECT_EQ(rig.marks.clickFlash().price, c.press.rowPrice) << c.name;
        if (c.refusals > 0)
            EXPECT_EQ(rig.ticket.refusal(), DomClickRefusal::StaleBook) << c.name;
    }
}

TEST(DomOrderAsks, TheTicketsSizeIsToldOnlyWhenItChanged)
{
    DomOrderAsksRig rig;
    // 50 is over the limit of 10 passed with it, so the size becomes 10 and that is what the sink
    // hears.
    rig.asks.setQty(50, 10);
    EXPECT_EQ(rig.said, QStringList{QStringLiteral("qty 10")}) << "capped";
    rig.asks.setQty(10, 10);
    EXPECT_FALSE(rig.asks.takeQtyPreset(0, 10)) << "no such preset";
    EXPECT_EQ(rig.said.size(), 1) << "the same size, and no preset, say nothing";
    EXPECT_TRUE(rig.asks.takeQtyPreset(1, 10));
    // Taking the preset that is already set still returns true but says nothing: the result tells
    // that the preset was found, not that the size changed.
    EXPECT_TRUE(rig.asks.takeQtyPreset(1, 10));
    rig.asks.setQty(3, 10);
    // Steps from 3 to 5, within the limit of 10.
    rig.asks.stepQty(10);
    EXPECT_EQ(rig.said, (QStringList{QStringLiteral("qty 10"), QStringLiteral("qty 1"), QStringLiteral("qty 3"),
                                     QStringLiteral("qty 5")}));
    EXPECT_EQ(rig.ticket.qty(), 5);
}

TEST(DomOrderAsks, ArmingFlipsAndIsToldUnlessTheLockoutForbidsIt)
{
    DomOrderAsksRig rig;
    rig.asks.toggleArmed();
    rig.asks.toggleArmed();
    // The odd number of toggles leaves the ticket armed, so that the lockout below has something
    // to disarm.
    rig.asks.toggleArmed();
    EXPECT_EQ(rig.said, (QStringList{QStringLiteral("armed 1"), QStringLiteral("armed 0"), QStringLiteral("armed 1")}));
    EXPECT_EQ(rig.asks.setRiskLockout(true), DomTicketChange::Disarmed);
    EXPECT_EQ(rig.said.last(), QStringLiteral("armed 0")) << "the lockout disarms";
    EXPECT_FALSE(rig.ticket.armed());
    // Emptied here so the later checks cover only what is said under the lockout and after it is
    // lifted.
    rig.said.clear();
    rig.now = 9000;
    rig.asks.toggleArmed();
    EXPECT_TRUE(rig.said.isEmpty()) << "no arming under the lockout";
    EXPECT_FALSE(rig.ticket.armed());
    EXPECT_EQ(rig.refusals, 1);
    EXPECT_EQ(rig.ticket.refusedAtMs(), 9000);
    // Three answers are told apart: Disarmed when the lockout also took the arming away, Same when
    // it was already on, and Changed when it flips with nothing armed.
    EXPECT_EQ(rig.asks.setRiskLockout(true), DomTicketChange::Same);
    EXPECT_EQ(rig.asks.setRiskLockout(false), DomTicketChange::Changed);
    EXPECT_TRUE(rig.said.isEmpty()) << "lifting the lockout arms nothing";
}

TEST(DomOrderAsks, CancelAllWalksTheListAsItStoodWhenAsked)
{
    DomOrderAsksRig rig;
    rig.marks.setWorkingOrders(domOrderAsksOrders({11, 12, 13}), rig.now);
    // The shell answers the first cancel with a shorter list.
    DomOrderAsks::Sink sink;
    // The list is replaced inside each call, while cancelAll is still walking. A walk over the
    // live list would lose its place after 11 and could miss 12, so all three ids are expected, in
    // list order and once each.
    sink.cancel = [&rig](qint64 id) {
        rig.cancelled.push_back(id);
        rig.marks.setWorkingOrders(domOrderAsksOrders({13}), rig.now);
    };
    sink.nowMs = [&rig] { return rig.now; };
    // Takes the place of the rig's own recorders, so only cancels are recorded from here on.
    rig.asks.setSink(std::move(sink));
    rig.asks.cancelAll();
    EXPECT_EQ(rig.cancelled, (std::vector<qint64>{11, 12, 13}));
}

// Buy, Sell and Reverse need arming, while Hedge goes through without it. Flatten and Reverse
// share the position callback with Hedge, and the market lines end in 1 because the ticket's size
// is left untouched.
TEST(DomOrderAsks, TheBarsButtonsAskThroughTheirGates)
{
    struct Case {
        const char* name;
        DomBarButton button;
        bool armed;
        QStringList said;
        size_t cancels;
        int refusals;
    };
    const Case cases[] = {
        {"BUY at the market, flashed at the flash price", DomBarButton::Buy, true, {QStringLiteral("market 1 1")}, 0, 0},
        {"SELL at the market", DomBarButton::Sell, true, {QStringLiteral("market 0 1")}, 0, 0},
        {"BUY unarmed is refused", DomBarButton::Buy, false, {}, 0, 1},
        {"Cancel takes every working order", DomBarButton::Cancel, true, {}, 2, 0},
        {"Flatten is the shell's", DomBarButton::Flatten, true, {QStringLiteral("position 5")}, 0, 0},
        {"Reverse unarmed is refused", DomBarButton::Reverse, false, {}, 0, 1},
        {"Hedge needs no arming", DomBarButton::Hedge, false, {QStringLiteral("position 7")}, 0, 0},
        {"Mkt asks nothing", DomBarButton::Mkt, true, {}, 0, 0},
    };
    for (const Case& c : cases) {
        DomOrderAsksRig rig;
        if (c.armed)
            rig.arm();
        // Set for each case, so the cancel count also shows that the other buttons leave both
        // working orders alone.
        rig.marks.setWorkingOrders(domOrderAsksOrders({21, 22}), rig.now);
        // A market order has no price of its own, so the bar passes 5001.25 just for the flash to
        // be drawn at.
        rig.asks.pressBar(c.button, 5001.25);
        EXPECT_EQ(rig.said, c.said) << c.name;
        EXPECT_EQ(rig.cancelled.size(), c.cancels) << c.name;
        EXPECT_EQ(rig.refusals, c.refusals) << c.name;
        if (c.button == DomBarButton::Buy && c.armed)
            EXPECT_EQ(rig.marks.clickFlash().price, 5001.25) << c.name;
    }
}

} // namespace
} // namespace veltrane
