// A fill the book reports reaches the duza's model as what it is: the fill of a resting
// entry, the open trade's exit, or someone else's fill on the same symbol.
#include "paper/AutoDuzaModel.h"

#include "AutoDuzaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

// Feeds single fills to manageOpenTrade and checks both its answer and the trade list it leaves
// behind. restingModel builds the common start from the levels here: the entries rest on either
// side of a price of 6520, and no trade is open. The first suite sends one fill to that model and
// expects a trade or nothing. The second opens the buy at 6501 first and then sends another fill,
// which must either close that trade or leave it open.
DaySnapshot cashDay()
{
    DaySnapshot set;
    set.date = QStringLiteral("2026-09-08");
    set.regime = QStringLiteral("positive");
    set.levels = {{QStringLiteral("put_wall"), QStringLiteral("the put wall"), 6500, true},
                  {QStringLiteral("on_high"), QStringLiteral("the overnight high"), 6530, false}};
    set.rangeHigh = 6530;
    set.rangeLow = 6490;
    return set;
}

// The put-wall buy rests at 6501 and the overnight-high sell at 6529; with `answered`
// both carry a broker id.
AutoDuzaModel restingModel(bool answered = true)
{
    // The steps depend on each other: the session index is looked up once the rules are set, and
    // the levels must be published before the price that makes the model place its orders.
    AutoDuzaModel model;
    model.setRules({});
    model.armed = true;
    const int cash = model.rules.sessionIndex(QStringLiteral("cash"));
    model.publishLevels(cash, cashDay());
    int64_t id = 100;
    // Ids start at 100 and rise by one for each Place action. With `answered` false the actions
    // are dropped, so the model has asked for orders but heard nothing back.
    for (const DuzaAction& a : model.onPrice(6520, 581)) {
        if (answered && a.kind == DuzaAction::Place)
            model.onOrderResult(a.sessionIndex, a.stateIndex, id++);
    }
    return model;
}

// The defaults describe a fill that is not an exit leg and leaves the book flat, so a case spells
// out just what differs from that.
DuzaFill fillOf(bool buy, double price, const char* type, bool exitLeg = false, int netAfter = 0)
{
    DuzaFill f;
    f.buy = buy;
    f.price = price;
    f.orderType = QString::fromLatin1(type);
    f.exitLeg = exitLeg;
    f.netAfter = netAfter;
    f.atMs = 5000;
    return f;
}

struct EntryCase {
    const char* name;
    DuzaFill fill;
    // `answered` picks the starting model; `taken` is the expected return value and also decides
    // whether a trade must exist.
    bool answered;
    bool taken;
};

class AutoDuzaEntryFillTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(AutoDuzaEntryFillTest, OnlyALimitFillOfARestingEntryOpensATrade)
{
    const EntryCase& c = GetParam();
    AutoDuzaModel model = restingModel(c.answered);
    EXPECT_EQ(model.manageOpenTrade(c.fill), c.taken);
    EXPECT_EQ(model.trades.size(), c.taken ? 1 : 0);
    if (c.taken) {
        // The trade records the price of the fill and not the limit: the buy filled at 6500.5
        // enters at 6500.5, though its order rested at 6501.
        EXPECT_EQ(model.trades.first().entryPx, c.fill.price);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoDuzaEntryFillTest,
    ::testing::Values(EntryCase{"buy_at_the_limit", fillOf(true, 6501, "LMT"), true, true},
                      EntryCase{"buy_better_than_the_limit", fillOf(true, 6500.5, "LMT"), true, true},
                      EntryCase{"sell_at_the_limit", fillOf(false, 6529, "LMT"), true, true},
                      EntryCase{"buy_above_every_resting_limit", fillOf(true, 6503, "LMT"), true, false},
                      EntryCase{"a_stop_fill_is_no_entry", fillOf(true, 6501, "STP"), true, false},
                      EntryCase{"a_market_fill_is_no_entry", fillOf(true, 6501, "MKT"), true, false},
                      EntryCase{"an_entry_the_book_never_answered", fillOf(true, 6501, "LMT"), false, false},
                      EntryCase{"no_price", fillOf(true, 0, "LMT"), true, false},
                      EntryCase{"not_a_number", fillOf(true, std::numeric_limits<double>::quiet_NaN(), "LMT"), true, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExitRouteCase {
    const char* name;
    DuzaFill fill;
    // One field sets every expectation: a text means the fill is taken and closes the trade with
    // that result, null that it is refused and the trade stays open.
    const char* result;  // null: not the duza's
};

class AutoDuzaExitRouteTest : public ::testing::TestWithParam<ExitRouteCase> {};

TEST_P(AutoDuzaExitRouteTest, OnlyTheTradesOwnExitClosesIt)
{
    const ExitRouteCase& c = GetParam();
    AutoDuzaModel model = restingModel();
    // Without an open trade the second fill would be judged as an entry, so the case stops here if
    // the first one is not taken.
    ASSERT_TRUE(model.manageOpenTrade(fillOf(true, 6501, "LMT")));
    EXPECT_EQ(model.manageOpenTrade(c.fill), c.result != nullptr);
    // A closed trade stays in the list, so the count is 1 either way; the assertion also guards
    // the first() below.
    ASSERT_EQ(model.trades.size(), 1) << "no fill opens a second trade while one is open";
    const DuzaTrade& t = model.trades.first();
    if (c.result) {
        EXPECT_EQ(t.result, QString::fromLatin1(c.result));
        EXPECT_EQ(t.exitPx, c.fill.price);
    } else {
        EXPECT_TRUE(t.isOpen());
    }
}

// The open trade is a buy, so its exits are sells. The plain stop at 6487 leaves the book flat and
// closes it, while the one at 6490 leaves a position of 1 and does not. A sell limit counts when
// marked as an exit leg, as at 6507; unmarked at 6503 it is refused even when the book ends flat.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoDuzaExitRouteTest,
    ::testing::Values(ExitRouteCase{"target_leg", fillOf(false, 6507, "LMT", true), "target"},
                      ExitRouteCase{"stop_leg", fillOf(false, 6487, "STP", true), "stop"},
                      ExitRouteCase{"stop_that_leaves_the_book_flat", fillOf(false, 6487, "STP"), "stop"},
                      ExitRouteCase{"market_close", fillOf(false, 6495, "MKT"), "flat"},
                      ExitRouteCase{"a_plain_limit_that_leaves_a_position", fillOf(false, 6503, "LMT", false, 1), nullptr},
                      ExitRouteCase{"a_plain_limit_even_when_flat", fillOf(false, 6503, "LMT"), nullptr},
                      ExitRouteCase{"the_users_stop_that_leaves_a_position", fillOf(false, 6490, "STP", false, 1), nullptr},
                      ExitRouteCase{"a_fill_on_the_trades_own_side", fillOf(true, 6501, "LMT", false, 2), nullptr},
                      ExitRouteCase{"a_market_fill_on_the_trades_own_side", fillOf(true, 6505, "MKT"), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace veltrane
