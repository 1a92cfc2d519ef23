/*
 * Drives the ladder's one-click ticket through its states and checks what it answers to presses,
 * stop and limit requests, order bar buttons and changes of size or bracket. Most tests are
 * tables: a helper brings a new ticket into one of four states, a press is built from a common
 * good one, and the answer's kind decides which further fields are compared. No order is sent
 * anywhere; the answer only describes it. The later tests cover the limits on size and bracket
 * ticks and how long a refusal stays on the banner.
 */
#include "dom/DomClickTrading.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// Safe is a new ticket as it comes, enabled but not armed. Locked is one that was armed when the
// risk lockout fell on it.
enum class Ticket { Off, Safe, Armed, Locked };

// The order matters: arming has to come before the lockout, because toggleArmed fails while the
// lockout is on. The lockout then disarms the ticket, so a locked one is not armed either.
DomClickTrading ticketIn(Ticket state)
{
    DomClickTrading t;
    if (state == Ticket::Armed || state == Ticket::Locked) {
        EXPECT_TRUE(t.toggleArmed());
    }
    if (state == Ticket::Locked)
        t.setRiskLockout(true);
    if (state == Ticket::Off)
        t.setZorevavEnabled(false);
    return t;
}

// A press on a live book in the bid column, on the row at 4500.
DomRowPress bidPress()
{
    // A press that an armed ticket turns into an order. The tests change only the fields they are
    // about; inAsk and bookTooOld are left at their defaults.
    DomRowPress p;
    p.hasBook = true;
    p.belowHeader = true;
    p.inBid = true;
    p.rowsLaidOut = true;
    p.inRows = true;
    p.rowPrice = 4500;
    return p;
}

TEST(DomClickTrading, PressOnTheLadderGivesItsOrderOrItsRefusal)
{
    // The shape function edits the good press in place. The refusal is compared only for Refuse,
    // and the side and price only for Order, so the values given there for other kinds have no
    // effect.
    struct Case {
        const char* name;
        Ticket ticket;
        void (*shape)(DomRowPress&);
        DomClickAnswer::Kind kind;
        DomClickRefusal refusal = DomClickRefusal::NotArmed;
        bool buy = false;
        double price = 0;
    };
    const std::vector<Case> cases = {
        {"armed bid column buys at the row", Ticket::Armed, [](DomRowPress&) {}, DomClickAnswer::Order, {}, true, 4500},
        {"armed ask column sells at the row", Ticket::Armed,
         [](DomRowPress& p) {
             p.inBid = false;
             p.inAsk = true;
             p.rowPrice = 4502.5;
         },
         DomClickAnswer::Order, {}, false, 4502.5},
        {"safe ladder holds the press for a drag", Ticket::Safe, [](DomRowPress&) {}, DomClickAnswer::HoldForDrag},
        {"locked ladder holds the press for a drag", Ticket::Locked, [](DomRowPress&) {}, DomClickAnswer::HoldForDrag},
        {"stale book is refused", Ticket::Armed, [](DomRowPress& p) { p.bookTooOld = true; }, DomClickAnswer::Refuse,
         DomClickRefusal::StaleBook},
        {"no book under the header is refused", Ticket::Armed, [](DomRowPress& p) { p.hasBook = false; },
         DomClickAnswer::Refuse, DomClickRefusal::NoBook},
        {"no book on a safe ladder is refused too", Ticket::Safe, [](DomRowPress& p) { p.hasBook = false; },
         DomClickAnswer::Refuse, DomClickRefusal::NoBook},
        {"no book over the header passes on", Ticket::Armed,
         [](DomRowPress& p) {
             // Only the header flag separates this case from the refused one: without a book, a
             // press below the header is refused and one above it passes on.
             p.hasBook = false;
             p.belowHeader = false;
         },
         DomClickAnswer::PassOn},
        {"a row without a price sends nothing", Ticket::Armed, [](DomRowPress& p) { p.rowPrice = 0; },
         DomClickAnswer::Ignore},
        {"outside the price columns drags the view", Ticket::Armed, [](DomRowPress& p) { p.inBid = false; },
         DomClickAnswer::ViewDrag},
        {"ticket off drags the view from the columns", Ticket::Off, [](DomRowPress&) {}, DomClickAnswer::ViewDrag},
        {"ticket off without a book passes on", Ticket::Off, [](DomRowPress& p) { p.hasBook = false; },
         DomClickAnswer::PassOn},
        {"rows not laid out pass on", Ticket::Armed,
         [](DomRowPress& p) {
             // The press is still in the bid column, yet without laid out rows there is no row to
             // act on.
             p.rowsLaidOut = false;
             p.inRows = false;
         },
         DomClickAnswer::PassOn},
        {"beyond the rows and the columns passes on", Ticket::Armed,
         [](DomRowPress& p) {
             // Compare the case outside the price columns, which stays within the rows and drags
             // the view. Once the press is outside the rows too, there is nothing to drag.
             p.inBid = false;
             p.inRows = false;
         },
         DomClickAnswer::PassOn},
    };
    for (const Case& c : cases) {
        // Each case gets its own ticket and press, so no state leaks from one to the next.
        DomClickTrading t = ticketIn(c.ticket);
        DomRowPress press = bidPress();
        c.shape(press);
        const DomClickAnswer a = t.pressRow(press);
        EXPECT_EQ(a.kind, c.kind) << c.name;
        if (a.kind == DomClickAnswer::Refuse) {
            EXPECT_EQ(a.refusal, c.refusal) << c.name;
        }
        if (a.kind == DomClickAnswer::Order) {
            EXPECT_EQ(a.order.buy, c.buy) << c.name;
            EXPECT_EQ(a.order.price, c.price) << c.name;
        }
    }
}

TEST(DomClickTrading, OrderCarriesTheTicketsSizeAndBracket)
{
    DomClickTrading t = ticketIn(Ticket::Armed);
    // The size is set apart from the bracket. Applying the preset must leave it at 3, which the
    // order then shows.
    t.setQty(3, 10);
    ASSERT_TRUE(t.applyBracketPreset(7)); // 2C 25/50: TP 25, SL 15, mode 2
    const DomClickAnswer a = t.pressRow(bidPress());
    ASSERT_EQ(a.kind, DomClickAnswer::Order);
    EXPECT_EQ(a.order.qty, 3);
    EXPECT_EQ(a.order.tpTicks, 25);
    EXPECT_EQ(a.order.slTicks, 15);
    EXPECT_EQ(a.order.bracketMode, 2);
}

TEST(DomClickTrading, NeverArmedUnderTheLockoutOrWithTheTicketOff)
{
    DomClickTrading t;
    // The three results tell the caller what happened: Same for no change, Changed for a change on
    // a ticket that was not armed, and Disarmed where the change also took the arming away.
    EXPECT_EQ(t.setRiskLockout(true), DomTicketChange::Changed);
    EXPECT_FALSE(t.toggleArmed());
    EXPECT_FALSE(t.armed());
    EXPECT_EQ(t.setRiskLockout(true), DomTicketChange::Same);
    EXPECT_EQ(t.setRiskLockout(false), DomTicketChange::Changed);

    ASSERT_TRUE(t.toggleArmed());
    EXPECT_EQ(t.setRiskLockout(true), DomTicketChange::Disarmed);
    EXPECT_FALSE(t.armed());

    // Needs a new ticket, as the first one is still under the lockout and could not be armed.
    DomClickTrading off;
    ASSERT_TRUE(off.toggleArmed());
    EXPECT_EQ(off.setZorevavEnabled(false), DomTicketChange::Disarmed);
    EXPECT_FALSE(off.armed());
    EXPECT_EQ(off.setZorevavEnabled(false), DomTicketChange::Same);
}

TEST(DomClickTrading, GatesOpenByTicketState)
{
    // Three separate checks, since the same state can answer them differently. An exit stays open
    // under the lockout while an entry is refused, and with the ticket off both are silent but the
    // bar check refuses.
    struct Case {
        const char* name;
        Ticket ticket;
        DomGate entry;
        DomGate exit;
        DomGate bar;
    };
    const std::vector<Case> cases = {
        {"off", Ticket::Off, DomGate::Silent, DomGate::Silent, DomGate::Refused},
        {"safe", Ticket::Safe, DomGate::Refused, DomGate::Refused, DomGate::Refused},
        {"armed", Ticket::Armed, DomGate::Open, DomGate::Open, DomGate::Open},
        // Under the lockout the user can still get out.
        {"locked", Ticket::Locked, DomGate::Refused, DomGate::Open, DomGate::Refused},
    };
    for (const Case& c : cases) {
        const DomClickTrading t = ticketIn(c.ticket);
        EXPECT_EQ(t.entryCheck(), c.entry) << c.name;
        EXPECT_EQ(t.exitCheck(), c.exit) << c.name;
        EXPECT_EQ(t.barCheck(), c.bar) << c.name;
    }
}

TEST(DomClickTrading, EachOrderBarButtonPassesItsOwnGate)
{
    using B = DomBarButton;
    // The gates are looked up by the button's enum value, so each list must follow the enum's
    // order and have an entry for each button up to Hedge.
    struct Case {
        const char* name;
        Ticket ticket;
        std::vector<DomGate> gates; // Buy, Sell, Mkt, Lmt, Cancel, Flatten, Reverse, Hedge
    };
    const DomGate O = DomGate::Open;
    const DomGate R = DomGate::Refused;
    const DomGate S = DomGate::Silent;
    // The lists tie in with the checks tested above. Buy, Sell and Reverse follow the bar check in
    // all four states, and Cancel and Flatten follow the exit check. Mkt and Lmt are silent and
    // Hedge is open whatever the state.
    const std::vector<Case> cases = {
        {"armed", Ticket::Armed, {O, O, S, S, O, O, O, O}},
        {"safe", Ticket::Safe, {R, R, S, S, R, R, R, O}},
        {"locked: only the way out", Ticket::Locked, {R, R, S, S, O, O, R, O}},
        {"off", Ticket::Off, {R, R, S, S, S, S, R, O}},
    };
    for (const Case& c : cases) {
        const DomClickTrading t = ticketIn(c.ticket);
        for (int i = 0; i <= int(B::Hedge); ++i)
            EXPECT_EQ(t.barGate(B(i)), c.gates[size_t(i)]) << c.name << " button " << i;
    }
}

TEST(DomClickTrading, LimitAtBestTakesTheNearSideOrNothing)
{
    // The ask is fixed at 4500.25 and only the bid varies. A buy is priced at the bid and a sell
    // at the ask, so the order joins its own side of the book and does not cross the spread.
    struct Case {
        const char* name;
        Ticket ticket;
        bool buy;
        bool hasBook;
        double bid;
        bool stale;
        DomClickAnswer::Kind kind;
        double price = 0;
    };
    // A stale book gives Ignore here, where a press on a row gives Refuse. Only the safe ticket is
    // refused.
    const std::vector<Case> cases = {
        {"buy at the bid", Ticket::Armed, true, true, 4500, false, DomClickAnswer::Order, 4500},
        {"sell at the ask", Ticket::Armed, false, true, 4500, false, DomClickAnswer::Order, 4500.25},
        {"safe is refused", Ticket::Safe, true, true, 4500, false, DomClickAnswer::Refuse},
        {"off does nothing", Ticket::Off, true, true, 4500, false, DomClickAnswer::Ignore},
        {"no book does nothing", Ticket::Armed, true, false, 4500, false, DomClickAnswer::Ignore},
        {"no bid does nothing", Ticket::Armed, true, true, 0, false, DomClickAnswer::Ignore},
        {"stale book does nothing", Ticket::Armed, true, true, 4500, true, DomClickAnswer::Ignore},
    };
    for (const Case& c : cases) {
        const DomClickTrading t = ticketIn(c.ticket);
        const DomClickAnswer a = t.limitAtBest(c.buy, c.hasBook, c.bid, 4500.25, c.stale);
        EXPECT_EQ(a.kind, c.kind) << c.name;
        if (a.kind == DomClickAnswer::Order) {
            EXPECT_EQ(a.order.buy, c.buy) << c.name;
            EXPECT_EQ(a.order.price, c.price) << c.name;
        }
    }
}

TEST(DomClickTrading, StopOnlyBeyondTheFarSideWhileArmed)
{
    // A buy stop has to lie above the ask and a sell stop below the bid. On the book 4500 /
    // 4500.25, a price of 4501 in the bid column qualifies and 4499 does not. Whatever does not
    // qualify passes on, so the same click can still be used for something else.
    struct Case {
        const char* name;
        Ticket ticket;
        bool inBid;
        double price;
        bool rowsReady;
        DomClickAnswer::Kind kind;
        bool buy = false;
    };
    // Book 4500 / 4500.25.
    const std::vector<Case> cases = {
        {"bid column above the ask buys a stop", Ticket::Armed, true, 4501, true, DomClickAnswer::Order, true},
        {"ask column below the bid sells a stop", Ticket::Armed, false, 4499, true, DomClickAnswer::Order, false},
        {"bid column below the ask is no stop", Ticket::Armed, true, 4499, true, DomClickAnswer::PassOn},
        {"ask column above the bid is no stop", Ticket::Armed, false, 4501, true, DomClickAnswer::PassOn},
        {"safe ladder places no stop", Ticket::Safe, true, 4501, true, DomClickAnswer::PassOn},
        {"rows out of step place no stop", Ticket::Armed, true, 4501, false, DomClickAnswer::PassOn},
        {"a row without a price places no stop", Ticket::Armed, true, 0, true, DomClickAnswer::PassOn},
    };
    for (const Case& c : cases) {
        const DomClickTrading t = ticketIn(c.ticket);
        DomRowPress p = bidPress();
        p.inBid = c.inBid;
        // The press is always in exactly one of the two price columns.
        p.inAsk = !c.inBid;
        p.rowPrice = c.price;
        p.rowsLaidOut = c.rowsReady;
        const DomClickAnswer a = t.stopAt(p, 4500, 4500.25);
        EXPECT_EQ(a.kind, c.kind) << c.name;
        if (a.kind == DomClickAnswer::Order) {
            EXPECT_EQ(a.order.buy, c.buy) << c.name;
            EXPECT_EQ(a.order.price, c.price) << c.name;
        }
    }
}

TEST(DomClickTrading, AStopOffAStaleBookIsRefused)
{
    const DomClickTrading t = ticketIn(Ticket::Armed);
    DomRowPress p = bidPress();
    // 4501 is above the ask and would be a buy stop on a fresh book, so staleness is the only
    // reason for the refusal.
    p.rowPrice = 4501;
    p.bookTooOld = true;
    const DomClickAnswer a = t.stopAt(p, 4500, 4500.25);
    EXPECT_EQ(a.kind, DomClickAnswer::Refuse);
    EXPECT_EQ(a.refusal, DomClickRefusal::StaleBook);
    // The price is looked at before the age of the book: a price that makes no stop passes on even
    // when the book is stale.
    p.rowPrice = 4499;
    EXPECT_EQ(t.stopAt(p, 4500, 4500.25).kind, DomClickAnswer::PassOn) << "inside the market: the menu";
}

TEST(DomClickTrading, SizeStaysBetweenOneAndTheCap)
{
    DomClickTrading t;
    // The result says whether the size changed, not whether the request was taken. 0 is raised to
    // 1, which the ticket already had, so the answer is false.
    EXPECT_FALSE(t.setQty(0, 10));
    EXPECT_EQ(t.qty(), 1);
    EXPECT_TRUE(t.setQty(50, 10));
    EXPECT_EQ(t.qty(), 10);
    // A cap of 0 still leaves room for one contract, so 5 comes down to 1.
    EXPECT_TRUE(t.setQty(5, 0));
    EXPECT_EQ(t.qty(), 1);

    // The chip walks the presets under the cap, then the cap, then starts again.
    std::vector<int> walked;
    for (int i = 0; i < 5; ++i) {
        t.stepQtyChip(4);
        walked.push_back(t.qty());
    }
    // Starts from 1 under a cap of 4: up to 2, 3 and 4, then back to 1 and on to 2.
    EXPECT_EQ(walked, (std::vector<int>{2, 3, 4, 1, 2}));
    // With the cap out of the way at 10, the step up from 4 goes to 5.
    t.setQty(4, 10);
    t.stepQtyChip(10);
    EXPECT_EQ(t.qty(), 5);

    bool changed = false;
    // Presets are numbered from 1 to 5, so 0 and 6 are turned down.
    EXPECT_FALSE(t.takeQtyPreset(0, 10, changed));
    EXPECT_FALSE(t.takeQtyPreset(6, 10, changed));
    // The cap applies to presets as well: the fifth one ends at 8 here, and the flag reports the
    // move from 5 to 8.
    EXPECT_TRUE(t.takeQtyPreset(5, 8, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(t.qty(), 8);
    // With the ticket off, even a valid preset is turned down and the size stays as it was.
    t.setZorevavEnabled(false);
    EXPECT_FALSE(t.takeQtyPreset(1, 8, changed));
    EXPECT_EQ(t.qty(), 8);
}

TEST(DomClickTrading, BracketPresetIndexStaysInTheTableOrCustom)
{
    DomClickTrading t;
    // An index outside the table is rejected and the preset in force stays.
    EXPECT_FALSE(t.applyBracketPreset(-1));
    EXPECT_FALSE(t.applyBracketPreset(DomClickTrading::kBracketPresetCount));
    EXPECT_EQ(t.bracketPresetIndex(), 0);

    // Cycling on from 9 wraps round to the first preset.
    ASSERT_TRUE(t.applyBracketPreset(9));
    ASSERT_TRUE(t.cycleBracketPreset());
    EXPECT_EQ(t.bracketPresetIndex(), 0);

    // Ticks set by hand are held at the maximum, and they no longer match a preset, so the index
    // becomes -1 for custom.
    t.stepBracketTicks(true, 100);
    EXPECT_EQ(t.tpTicks(), DomClickTrading::kMaxBracketTicks);
    EXPECT_EQ(t.bracketPresetIndex(), -1);
    // The lower bound is 0, so a step down can never leave a negative stop distance.
    t.stepBracketTicks(false, -3);
    EXPECT_EQ(t.slTicks(), 0);
    // Cycling from custom enters the table at its first preset.
    ASSERT_TRUE(t.cycleBracketPreset());
    EXPECT_EQ(t.bracketPresetIndex(), 0);

    // A step on the chip is a change by hand too, so it leaves the preset for custom again.
    t.stepChipTicks(false);
    EXPECT_EQ(t.slTicks(), 2);
    EXPECT_EQ(t.bracketPresetIndex(), -1);
    EXPECT_EQ(DomClickTrading::bracketPresetChipText(-1), QStringLiteral("CUSTOM"));
}

TEST(DomClickTrading, BannerSaysTheLastRefusalForItsTime)
{
    // Each refusal is made at 1000 and the banner is read at the given time. It shows from 1000 up
    // to and including 2799 and is gone at 2800, so it lasts 1800 ms. A time before the refusal
    // shows nothing.
    struct Case {
        const char* name;
        DomClickRefusal reason;
        bool locked;
        int64_t at;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"safe", DomClickRefusal::NotArmed, false, 1000, "LADDER IS SAFE — CLICK [ SAFE ] TO ARM ONE-CLICK ZOREVAV"},
        {"no book", DomClickRefusal::NoBook, false, 2799, "NO BOOK — LADDER CLICK NOT SENT"},
        {"stale", DomClickRefusal::StaleBook, false, 1000, "BOOK IS STALE — LADDER CLICK NOT SENT"},
        {"locked stands for any", DomClickRefusal::NoBook, true, 1000,
         "DAILY LOSS LIMIT HIT — ZOREVAV LOCKED UNTIL NEXT SESSION"},
        {"faded", DomClickRefusal::NotArmed, false, 2800, ""},
        {"before the refusal", DomClickRefusal::NotArmed, false, 999, ""},
    };
    for (const Case& c : cases) {
        DomClickTrading t;
        // The lockout text replaces the text of the reason, here NoBook, for as long as the ticket
        // is locked.
        t.setRiskLockout(c.locked);
        t.refuse(c.reason, 1000);
        // The texts contain a long dash, so they have to be decoded as UTF-8 before comparing.
        EXPECT_EQ(t.bannerText(c.at), QString::fromUtf8(c.text)) << c.name;
    }
    EXPECT_EQ(DomClickTrading().bannerText(1000), QString()) << "nothing refused yet";
}

} // namespace
} // namespace veltrane
