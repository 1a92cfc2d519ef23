// The delta profile's baseline on its own: what each reset takes, the resets refused, the
// profile shown counted off it, and earlier ticks read back into it.
#include "dom/DomDeltaBaseline.h"
#include "dom/LadderPriceKey.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace veltrane {
namespace {

// The moment of every reset in these tests. The baseline is handed the time rather than reading a
// clock, so the ticks can be placed exactly before it or at it.
constexpr int64_t kBaselineNow = 5'000'000;

// Three prices with their buy and sell volumes, in that order. With 4500.0 as the last price, one
// price lies on each side and one exactly on it, which shows that a one-sided reset leaves the
// price itself out.
DomProfile baselineSession()
{
    DomProfile session;
    session.insert(ladderPriceKey(4499.0), {4, 6});
    session.insert(ladderPriceKey(4500.0), {10, 10});
    session.insert(ladderPriceKey(4501.0), {3, 1});
    return session;
}

TEST(DomDeltaBaselineTest, EachResetTakesItsPricesAndTheRestAreRefused)
{
    struct Case {
        const char* name;
        int mode;
        double lastPrice;
        bool taken;
        std::vector<double> prices; // the prices the baseline then holds
    };
    // A last price of 0 stands for none: all prices can be reset without it, one side cannot.
    // Returning to the whole session counts as taken, yet leaves no baseline behind.
    const Case cases[] = {
        {"all prices", DomDeltaBaseline::AllPrices, 0, true, {4499.0, 4500.0, 4501.0}},
        {"above the last price", DomDeltaBaseline::AbovePrice, 4500.0, true, {4501.0}},
        {"below it", DomDeltaBaseline::BelowPrice, 4500.0, true, {4499.0}},
        {"a side without a last price", DomDeltaBaseline::AbovePrice, 0, false, {}},
        {"an unknown mode", 7, 4500.0, false, {}},
        {"a negative one", -1, 4500.0, false, {}},
        {"the whole session", DomDeltaBaseline::WholeSession, 4500.0, true, {}},
    };
    for (const Case& c : cases) {
        DomDeltaBaseline baseline;
        EXPECT_EQ(baseline.reset(c.mode, c.lastPrice, baselineSession(), kBaselineNow), c.taken) << c.name;
        // Being taken and being active are different answers, and the whole session is the case
        // that separates them.
        const bool active = c.taken && c.mode != DomDeltaBaseline::WholeSession;
        EXPECT_EQ(baseline.active(), active) << c.name;
        EXPECT_EQ(baseline.ms(), active ? kBaselineNow : 0) << c.name;
        // The size together with the lookups below pins the exact set: no price missing and none
        // extra.
        EXPECT_EQ(baseline.profile().size(), qsizetype(c.prices.size())) << c.name;
        for (const double price : c.prices)
            EXPECT_TRUE(baseline.profile().contains(ladderPriceKey(price))) << c.name << " " << price;
    }
}

TEST(DomDeltaBaselineTest, TheShownProfileCountsFromTheBaselineAndNeverBelowNothing)
{
    DomDeltaBaseline baseline;
    EXPECT_EQ(baseline.shown(baselineSession()), baselineSession()) << "without a baseline the session shows";

    ASSERT_TRUE(baseline.reset(DomDeltaBaseline::AllPrices, 0, baselineSession(), kBaselineNow));
    DomProfile later = baselineSession();
    later[ladderPriceKey(4500.0)] = {15, 12}; // traded since
    later[ladderPriceKey(4502.0)] = {2, 0};   // a new price
    later[ladderPriceKey(4499.0)] = {3, 6};   // less than at the reset: a session started afresh
    // Each side is the later volume less the baseline's. At 4500.0 that is 15 - 10 = 5 bought and
    // 12 - 10 = 2 sold. At 4499.0 buying would give 3 - 4 = -1, which counts as nothing, and
    // selling 6 - 6 = 0, so the price is left out.
    const DomProfile shown = baseline.shown(later);
    struct Expected {
        double price;
        std::optional<DomBuySell> left;
    };
    const Expected expected[] = {
        {4500.0, DomBuySell{5, 2}},
        {4502.0, DomBuySell{2, 0}},
        {4501.0, std::nullopt}, // nothing since the reset
        {4499.0, std::nullopt}, // never less than nothing
    };
    EXPECT_EQ(shown.size(), 2);
    for (const Expected& e : expected) {
        EXPECT_EQ(shown.contains(ladderPriceKey(e.price)), e.left.has_value()) << e.price;
        if (e.left) {
            EXPECT_EQ(shown.value(ladderPriceKey(e.price)).buy, e.left->buy) << e.price;
            EXPECT_EQ(shown.value(ladderPriceKey(e.price)).sell, e.left->sell) << e.price;
        }
    }
}

TEST(DomDeltaBaselineTest, OnlyTicksFromBeforeTheResetCountInIt)
{
    DomDeltaBaseline baseline;
    const int64_t key = ladderPriceKey(4500.0);
    baseline.addEarlierTick(key, 5, true, kBaselineNow - 1);
    EXPECT_TRUE(baseline.profile().isEmpty()) << "no baseline, nothing to count in";

    // Resetting on an empty session still makes a baseline: active, with its time set and no
    // volumes, ready for earlier ticks to be added.
    ASSERT_TRUE(baseline.reset(DomDeltaBaseline::AllPrices, 0, {}, kBaselineNow));
    baseline.addEarlierTick(key, 5, true, kBaselineNow - 1);
    baseline.addEarlierTick(key, 2, false, kBaselineNow - 1);
    // A tick at the very moment of the reset belongs to what came after it, so the buy volume
    // stays 5 rather than becoming 14.
    baseline.addEarlierTick(key, 9, true, kBaselineNow);
    EXPECT_EQ(baseline.profile().value(key).buy, 5);
    EXPECT_EQ(baseline.profile().value(key).sell, 2);

    baseline.clear();
    EXPECT_FALSE(baseline.active());
    EXPECT_TRUE(baseline.profile().isEmpty());
    EXPECT_EQ(baseline.ms(), 0);
}

} // namespace
} // namespace veltrane
