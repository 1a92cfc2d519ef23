/*
 * Drives an EvalRun by hand through sessions, fills and prices, and checks the money, the limits
 * and the verdict it reports. Many tests begin with a helper that opens a first session, then pass
 * fills and prices whose last argument climbs from call to call. A fill books realized money into
 * the balance, a price moves the open profit, and either can stop the day or fail the run. Ending
 * a session settles the day and decides whether the run has passed or has used up its sessions.
 * The expected values are plain arithmetic on the point value below.
 */
#include "replay/EvalRun.h"

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

// Dollars for one point on one contract: 2 contracts that gain 4 points make 2 x 4 x 50 = 400.
constexpr double kEsPointValue = 50.0;

// Left out, the rules are the 50K defaults, so the tests count on a 50,000 start, a 1,000 daily
// limit, a 2,000 trailing drawdown and a cap of 5 contracts. The session is open on return because
// orders are refused between sessions.
EvalRun esRunInSession(const EvalAccountRules& rules = EvalAccountRules{})
{
    EvalRun run(rules, kEsPointValue);
    run.beginSession(QStringLiteral("2026-09-14"), 1);
    return run;
}

TEST(EvalRunTest, PresetsComeInOrderWithTheirLimits)
{
    const QList<EvalAccountRules> presets = evalAccountPresets();
    ASSERT_EQ(presets.size(), 3);
    const struct {
        const char* name;
        double balance, target, dailyLoss, trailing;
        int maxContracts;
    } expected[] = {{"50K", 50000, 3000, 1000, 2000, 5},
                    {"100K", 100000, 6000, 2000, 3000, 10},
                    {"150K", 150000, 9000, 3000, 4500, 15}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        const EvalAccountRules& r = presets[i];
        EXPECT_EQ(r.name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(r.startingBalance, expected[i].balance);
        EXPECT_EQ(r.profitTarget, expected[i].target);
        EXPECT_EQ(r.dailyLossLimit, expected[i].dailyLoss);
        EXPECT_EQ(r.trailingDrawdown, expected[i].trailing);
        EXPECT_EQ(r.maxContracts, expected[i].maxContracts);
        EXPECT_FALSE(r.dailyLossFailsRun);
        EXPECT_TRUE(r.trailingIntraday);
        EXPECT_EQ(r.minZorevavDays, 2);
        EXPECT_EQ(r.sessions, 5);
    }
    // Tests that change one field of a default-built rules object get the other limits from here.
    EXPECT_EQ(EvalAccountRules{}.name, QStringLiteral("50K"));
}

TEST(EvalRunTest, MoneyTextsRoundToWholeDollarsWithGroups)
{
    // Rounding comes before the sign is chosen for tiny losses: -0.4 becomes $0, not -$0. NaN also
    // reads $0, so a bad number never reaches the text.
    const struct {
        double value;
        const char* plain;
        const char* signedText;
    } cases[] = {
        {-0.4, "$0", "$0"},           {1234.5, "$1,235", "+$1,235"}, {-1000, "-$1,000", "-$1,000"},
        {3000, "$3,000", "+$3,000"},  {999, "$999", "+$999"},         {1234567.0, "$1,234,567", "+$1,234,567"},
        {-800, "-$800", "-$800"},     {0.5, "$1", "$1"},              {std::numeric_limits<double>::quiet_NaN(), "$0", "$0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatEvalMoney(c.value), QString::fromLatin1(c.plain));
        EXPECT_EQ(formatEvalSignedMoney(c.value), QString::fromLatin1(c.signedText));
    }
}

TEST(EvalRunTest, FillsBookOpenAndRealizedMoneyAndTheFloorTrails)
{
    EvalRun run = esRunInSession();
    run.onFill(true, 2, 7000, 2);
    // The peak equity is now 50,400, which puts the trailing floor at 48,400 until the next fill
    // lifts it.
    run.onPrice(7004, 3);
    EXPECT_DOUBLE_EQ(run.openPnl(), 400);
    EXPECT_DOUBLE_EQ(run.equity(), 50400);
    // Selling 3 against 2 long closes both for 2 x 5 x 50 = 500 and opens 1 short at 7005, so the
    // average price restarts at the fill. Equity of 50,500 less 2,000 gives the 48,500 floor. The
    // reversal counts as one fill, not two.
    run.onFill(false, 3, 7005, 4);
    EXPECT_DOUBLE_EQ(run.balance(), 50500);
    EXPECT_EQ(run.position(), -1);
    EXPECT_DOUBLE_EQ(run.avgPrice(), 7005);
    EXPECT_DOUBLE_EQ(run.drawdownFloor(), 48500);
    EXPECT_EQ(run.currentDay().fills, 2);
}

TEST(EvalRunTest, UnusableFillsAndPricesChangeNothing)
{
    const struct {
        const char* name;
        int qty;
        double price;
    } cases[] = {{"zero qty", 0, 7000},
                 {"negative qty", -2, 7000},
                 {"zero price", 1, 0},
                 {"negative price", 1, -7000},
                 {"NaN price", 1, std::numeric_limits<double>::quiet_NaN()},
                 {"infinite price", 1, std::numeric_limits<double>::infinity()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EvalRun run = esRunInSession();
        // One good long comes first, so a bad value that slipped through would show as a changed
        // position, average, open profit or fill count.
        run.onFill(true, 1, 7000, 1);
        run.onFill(true, c.qty, c.price, 2);
        run.onPrice(c.price, 3);
        EXPECT_EQ(run.position(), 1);
        EXPECT_DOUBLE_EQ(run.avgPrice(), 7000);
        EXPECT_DOUBLE_EQ(run.openPnl(), 0);
        EXPECT_EQ(run.currentDay().fills, 1);
    }
}

TEST(EvalRunTest, OrdersAreGatedByPhaseAndContractCap)
{
    // No session has begun on this run, so even a single contract is refused, with a reason that
    // speaks of being between sessions.
    EvalRun idle(EvalAccountRules{}, kEsPointValue);
    QString reason;
    EXPECT_FALSE(idle.allowsOrder(true, 1, 0, 0, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("Between")));

    EvalRun run = esRunInSession();
    // The run is flat, so just the order and the working orders on its own side count toward the
    // cap: buying 4 with 2 working buys could reach 6, while selling 3 against those buys can
    // reach no more than 3 short.
    const struct {
        const char* name;
        bool buy;
        int qty, workingBuys, workingSells;
        bool allowed;
    } cases[] = {{"five at the cap", true, 5, 0, 0, true},
                 {"four with two working buys", true, 4, 2, 0, false},
                 {"a sell against working buys", false, 3, 2, 0, true},
                 {"sells add to working sells", false, 3, 0, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reason.clear();
        EXPECT_EQ(run.allowsOrder(c.buy, c.qty, c.workingBuys, c.workingSells, &reason), c.allowed);
        EXPECT_EQ(reason.contains(QStringLiteral("Max 5")), !c.allowed) << reason.toStdString();
    }
    EXPECT_FALSE(run.allowsOrder(true, 6, 0, 0)) << "no out-parameter is needed";
}

TEST(EvalRunTest, DailyLimitStopsTheDayAndTrailingFloorFailsTheRun)
{
    EvalRun run = esRunInSession();
    run.onFill(true, 2, 7000, 1);
    run.onFill(false, 3, 7005, 2);  // short 1 at 7005, +500 booked
    // Short 1 from 7005, a price of 7031 loses 26 x 50 = 1,300; with the 500 booked the day stands
    // at -800.
    run.onPrice(7031, 3);           // day -800
    EXPECT_FALSE(run.dayStopped());
    EXPECT_EQ(run.status(), EvalStatus::Running);
    // Equity is 49,000 here, still above the 48,500 floor, so the day stops while the run goes on.
    run.onPrice(7035, 4);  // day -1000: reaching the limit exactly trips it
    EXPECT_TRUE(run.dayStopped());
    EXPECT_TRUE(run.flattenRequested());
    EXPECT_EQ(run.status(), EvalStatus::Running);
    // The closing fill has to be booked before the request is cleared, as a fill on a stopped day
    // raises the request again.
    run.onFill(true, 1, 7035, 5);
    run.clearFlattenRequest();
    QString reason;
    EXPECT_FALSE(run.allowsOrder(true, 1, 0, 0, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("Daily loss")));
    run.endSession(6);
    ASSERT_EQ(run.days().size(), 1);
    EXPECT_DOUBLE_EQ(run.days()[0].dayPnl, -1000);
    EXPECT_TRUE(run.days()[0].hitDailyLimit);

    run.beginSession(QStringLiteral("2026-09-15"), 7);
    // The daily stop belongs to its session: a new one takes orders again, while the floor of
    // 48,500 carries over.
    EXPECT_TRUE(run.allowsOrder(true, 1, 0, 0));
    run.onFill(true, 1, 7000, 8);
    // The day is down 1,500 as well, past its daily limit, yet the run fails and the text names
    // the trailing drawdown.
    run.onPrice(6970, 9);  // equity 47500 under the 48500 floor
    EXPECT_EQ(run.status(), EvalStatus::Failed);
    EXPECT_TRUE(run.resultText().contains(QStringLiteral("Trailing drawdown")));
    EXPECT_TRUE(run.flattenRequested());
    EXPECT_EQ(run.log().last().kind, 1);
    EXPECT_FALSE(run.allowsOrder(true, 1, 0, 0, &reason));
    EXPECT_EQ(reason, QStringLiteral("The evaluation is over"));
    run.beginSession(QStringLiteral("2026-09-16"), 10);
    EXPECT_EQ(run.sessionNumber(), 2) << "a decided run begins no session";
}

TEST(EvalRunTest, DailyLimitThatFailsTheRun)
{
    EvalAccountRules rules;
    rules.dailyLossFailsRun = true;
    EvalRun run = esRunInSession(rules);
    run.onFill(true, 2, 7000, 1);
    // Two contracts losing 10 points make exactly -1,000, and with this rule set the same loss
    // that would stop the day fails the whole run.
    run.onFill(false, 2, 6990, 2);
    EXPECT_EQ(run.status(), EvalStatus::Failed);
    EXPECT_EQ(run.resultText(), QStringLiteral("Daily loss limit: -$1,000 on the day"));
}

TEST(EvalRunTest, TargetPassesOnlyWithTheMinimumDaysTraded)
{
    EvalRun run = esRunInSession();
    run.onFill(true, 5, 7000, 1);
    run.onPrice(7030, 2);
    EXPECT_DOUBLE_EQ(run.equity(), 57500);
    // Trailing from 57,500 would give 55,500, but the floor never rises above the 50,000 the
    // account began with.
    EXPECT_DOUBLE_EQ(run.drawdownFloor(), 50000) << "the floor stops at the starting balance";
    run.onFill(false, 5, 7030, 3);
    run.endSession(4);
    // The 7,500 profit is past the 3,000 target, but one day traded is short of the required two,
    // so the run stays open.
    EXPECT_EQ(run.status(), EvalStatus::Running);
    EXPECT_TRUE(run.targetReached());
    EXPECT_EQ(run.daysTraded(), 1);
    run.beginSession(QStringLiteral("2026-09-15"), 5);
    EXPECT_TRUE(run.log().last().sessionHeader);
    EXPECT_EQ(run.log().last().text, QStringLiteral("Session 2 of 5 · 2026-09-15"));
    // A round trip of one point is enough to make this a traded day, and its 50 dollars bring the
    // balance to 57,550.
    run.onFill(true, 1, 7000, 6);
    run.onFill(false, 1, 7001, 7);
    run.endSession(8);
    EXPECT_EQ(run.status(), EvalStatus::Passed);
    EXPECT_EQ(run.daysTraded(), 2);
    EXPECT_EQ(run.resultText(), QStringLiteral("Target reached: balance $57,550 on day 2, 2 days traded"));
    EXPECT_EQ(run.log().last().text, run.resultText());
}

TEST(EvalRunTest, EndOfDayTrailingAndTheSessionLimit)
{
    EvalAccountRules rules;
    rules.trailingIntraday = false;
    rules.sessions = 2;
    EvalRun run = esRunInSession(rules);
    run.onFill(true, 1, 7000, 1);
    run.onPrice(7030, 2);
    // Equity has peaked at 51,500, but with intraday trailing off the floor stays at 50,000 -
    // 2,000 until the session ends.
    EXPECT_DOUBLE_EQ(run.drawdownFloor(), 48000);
    run.onFill(false, 1, 7020, 3);
    // The close at 7020 left a balance of 51,000, so the floor moves to 49,000; the open peak of
    // 51,500 is not used.
    run.endSession(4);
    EXPECT_DOUBLE_EQ(run.drawdownFloor(), 49000);
    EXPECT_DOUBLE_EQ(run.days()[0].floor, 49000);
    run.beginSession(QStringLiteral("2026-09-15"), 5);
    // No trade is made in the second session, yet it uses up the last of the two allowed.
    run.endSession(6);
    EXPECT_EQ(run.status(), EvalStatus::Ended);
    EXPECT_EQ(run.resultText(), QStringLiteral("Target not reached in 2 sessions: +$1,000 of +$3,000"));

    rules.sessions = 1;
    EvalRun single = esRunInSession(rules);
    single.endSession(2);
    EXPECT_EQ(single.resultText(), QStringLiteral("Target not reached in 1 session: $0 of +$3,000"));
}

TEST(EvalRunTest, AFillAfterTheDayStopAsksForAnotherFlatten)
{
    EvalRun run = esRunInSession();
    run.onFill(true, 2, 7000, 1);
    run.onFill(false, 2, 6990, 2);
    EXPECT_TRUE(run.dayStopped());
    EXPECT_EQ(run.position(), 0);
    // The request stands even though the position is already flat.
    EXPECT_TRUE(run.flattenRequested());
    run.clearFlattenRequest();
    run.onFill(true, 1, 6995, 3);
    EXPECT_TRUE(run.flattenRequested());
}

TEST(EvalRunTest, NoTrailingDrawdownMeansNoFloor)
{
    EvalAccountRules rules;
    rules.trailingDrawdown = 0;
    EvalRun run = esRunInSession(rules);
    EXPECT_FALSE(run.hasTrailingDrawdown());
    run.onFill(true, 1, 7000, 1);
    // Zero switches the rule off. Read as a distance it would put the floor at 50,000, and this
    // 500 loss would fail the run.
    run.onPrice(6990, 2);
    EXPECT_EQ(run.status(), EvalStatus::Running);
}

TEST(EvalRunTest, EndRunEndsOnlyARunningRun)
{
    // A point value of 0 would make each profit zero, so the run uses 1 instead.
    EvalRun run(EvalAccountRules{}, 0);
    EXPECT_DOUBLE_EQ(run.pointValue(), 1.0);
    run.endRun(QStringLiteral("No recorded session left"), 5);
    EXPECT_EQ(run.status(), EvalStatus::Ended);
    EXPECT_EQ(run.resultText(), QStringLiteral("No recorded session left"));
    // The first reason stands: a second call changes neither the text nor the log.
    run.endRun(QStringLiteral("again"), 6);
    EXPECT_EQ(run.resultText(), QStringLiteral("No recorded session left"));
    EXPECT_EQ(run.log().size(), 1);
}

} // namespace
} // namespace veltrane
