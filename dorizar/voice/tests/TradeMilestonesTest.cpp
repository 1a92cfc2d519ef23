// The trading day's milestones: which closed trade reaches which, once per day where the
// milestone says so, and the cool-down of each spoken line.
#include "voice/TradeMilestones.h"

#include "IsolatedHomeFixture.h"
#include "SquawkTestVoice.h"
#include "VoiceTestApp.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The R multiple counts only together with a risk above 0; without one, both are stored as 0 and
// hasR is false. milestoneTrade(200, 2, 100) is thus a win of 200 at two R. The default date puts
// the trades of one list on the same day.
MilestoneTrade milestoneTrade(double net, double r = 0, double risk = 0, bool stop = false, QDate date = QDate(2026, 3, 2))
{
    MilestoneTrade trade;
    trade.date = date;
    trade.net = net;
    trade.hasR = risk > 0;
    trade.rMultiple = trade.hasR ? r : 0;
    trade.risk = trade.hasR ? risk : 0;
    trade.hasStop = stop;
    trade.stop = stop ? 4990 : 0;
    trade.direction = 1;
    return trade;
}

// Each list of keys has one entry per trade, with an empty one where the trade reaches nothing.
TEST(TradeMilestonesRulesTest, EachTradeReachesAtMostOneMilestoneAndDailyOnesAreUsedUp)
{
    struct Sequence {
        const char* name;
        QList<MilestoneTrade> trades;
        QStringList keys;
    };
    const QDate nextDay(2026, 3, 3);
    // In the even case the day goes -1000, -20, 480. The second trade is also the day's first
    // winner, yet coming back near zero takes precedence. A two-R trade uses up the first win as
    // well. The streak line comes at the third winner and not again at the fourth, and a trade of
    // 0 in between doesn't restart the count. A rise from 100 to 200 is a new high as the third
    // trade but brings nothing as the second.
    const Sequence sequences[] = {
        {"a plain first winner", {milestoneTrade(500)}, {"mile_first_win"}},
        {"a two-R first winner uses up the first win",
         {milestoneTrade(200, 2, 100), milestoneTrade(50)},
         {"mile_two_r", ""}},
        {"a small planned loss", {milestoneTrade(-100, -1, 100, true)}, {"mile_stopped_small"}},
        {"a large loss is not small", {milestoneTrade(-400, -4, 100, true)}, {""}},
        {"three winners in a row",
         {milestoneTrade(100), milestoneTrade(100), milestoneTrade(100), milestoneTrade(100)},
         {"mile_first_win", "", "mile_streak_three", ""}},
        {"out of the drawdown", {milestoneTrade(1000), milestoneTrade(-600), milestoneTrade(700)},
         {"mile_first_win", "", "mile_recovered"}},
        {"back to even, then green", {milestoneTrade(-1000), milestoneTrade(980), milestoneTrade(500)},
         {"", "mile_back_to_even", "mile_green_day"}},
        {"each date has its own first win",
         {milestoneTrade(100), milestoneTrade(100, 0, 0, false, nextDay)},
         {"mile_first_win", "mile_first_win"}},
        {"a scratch neither wins nor breaks the streak",
         {milestoneTrade(100), milestoneTrade(0), milestoneTrade(100), milestoneTrade(100)},
         {"mile_first_win", "", "mile_new_high", "mile_streak_three"}},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        // evaluate() both reads and updates this record, so it must last for one sequence and
        // start empty for the next. A trade with another date starts the day over inside it, which
        // gives the next day its own first win.
        MilestoneDay day;
        QStringList keys;
        for (const MilestoneTrade& trade : s.trades)
            keys.append(TradeMilestones::evaluate(trade, day));
        EXPECT_EQ(keys, s.keys);
    }
    MilestoneDay day;
    MilestoneTrade undated = milestoneTrade(100);
    undated.date = QDate();
    EXPECT_TRUE(TradeMilestones::evaluate(undated, day).isEmpty());
    EXPECT_EQ(day.trades, 0) << "an invalid date changes nothing";

    MilestoneTrade target = milestoneTrade(300);
    target.hasTarget = true;
    target.target = 5010;
    target.exitPrice = 5010;
    MilestoneDay fresh;
    // This small winner takes the first win, leaving the second trade to be judged by its exit at
    // the target price of 5010.
    TradeMilestones::evaluate(milestoneTrade(10), fresh);
    EXPECT_EQ(TradeMilestones::evaluate(target, fresh), QStringLiteral("mile_target_run"));
}

TEST(TradeMilestonesRulesTest, AScratchDayIsNearFlatAgainstItsGrossAndToldOnce)
{
    struct Case {
        const char* name;
        QList<double> nets;
        bool scratch;
    };
    // 500 - 480 leaves 20 after 980 won and lost, about 2 percent, which counts as flat. -1000 +
    // 1250 leaves 250 after 2250, about 11 percent, which is too far. A day of a single 0 has no
    // gross to compare with and is not a scratch day.
    const Case cases[] = {
        {"a winner given back", {500, -480}, true},
        {"two winners", {500, 400}, false},
        {"one flat trade", {0}, false},
        {"near flat but a tenth of the gross away", {-1000, 1250}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MilestoneDay day;
        for (double net : c.nets)
            TradeMilestones::evaluate(milestoneTrade(net), day);
        EXPECT_EQ(TradeMilestones::scratchDayLine(day), c.scratch ? QStringLiteral("mile_scratch_day") : QString());
        // A successful question uses the line up, so asking the same day again must give nothing.
        EXPECT_TRUE(TradeMilestones::scratchDayLine(day).isEmpty()) << "told at most once a day";
    }
}

TEST(TradeMilestonesRulesTest, EveryKeyHasItsFixedLine)
{
    const QStringList keys = milestoneKeys();
    // Count, first key and last key are fixed here, so adding or moving a milestone means changing
    // this test as well.
    ASSERT_EQ(keys.size(), 12);
    EXPECT_EQ(keys.first(), QStringLiteral("mile_one_r"));
    EXPECT_EQ(keys.last(), QStringLiteral("mile_stopped_small"));
    for (const QString& key : keys)
        EXPECT_FALSE(milestoneLine(key).isEmpty()) << key.toStdString();
    EXPECT_EQ(milestoneLine(QStringLiteral("mile_two_r")), QStringLiteral("Two R on that one."));
    EXPECT_TRUE(milestoneLine(QStringLiteral("MILE_TWO_R")).isEmpty()) << "keys compare exactly";
    // Simulated and imported trades are left out of the milestones, while paper trades and those
    // without an account name count.
    EXPECT_FALSE(TradeMilestones::isCountedAccount(QStringLiteral("sim")));
    EXPECT_FALSE(TradeMilestones::isCountedAccount(QStringLiteral("IMPORT")));
    EXPECT_TRUE(TradeMilestones::isCountedAccount(QStringLiteral("PAPER")));
    EXPECT_TRUE(TradeMilestones::isCountedAccount(QString()));
}

class TradeMilestonesSpeechTest : public testing_support::IsolatedHomeFixture {
protected:
    TradeMilestonesSpeechTest() { testing_support::voiceTestApp(); }
};

TEST_F(TradeMilestonesSpeechTest, ALineIsSpokenOnceInItsCooldownAndAFlatDayAtTheCashClose)
{
    testing_support::SquawkTestRig rig;
    TradeMilestones& milestones = TradeMilestones::instance();
    // The object is shared by the whole process, so its day and cool-downs are cleared at the
    // start and again at the end for the tests that follow.
    milestones.reset();
    milestones.evaluateAndAnnounce(milestoneTrade(200, 2, 100));
    EXPECT_EQ(milestones.lastKey(), QStringLiteral("mile_two_r"));
    EXPECT_EQ(rig.drain(), QStringList{QStringLiteral("Two R on that one.")});
    EXPECT_EQ(rig.voice->lines.last().tier, int(SquawkEngine::P2));

    // The loss says nothing itself but brings the day to 200 - 190 = 10, near flat after 390 won
    // and lost. That prepares the line at the close. The two-R line is then asked for directly, so
    // only its cool-down can keep it silent.
    milestones.evaluateAndAnnounce(milestoneTrade(-190));
    milestones.announce(QStringLiteral("mile_two_r"));
    EXPECT_TRUE(rig.drain().isEmpty()) << "inside the ten-minute cool-down";
    milestones.onSessionMark(QStringLiteral("RTH open"));
    EXPECT_TRUE(rig.drain().isEmpty());
    // Of the two marks used here, "POST" brings the flat-day line and "RTH open" doesn't, although
    // the day was already near flat by then.
    milestones.onSessionMark(QStringLiteral("POST"));
    EXPECT_EQ(milestones.lastKey(), QStringLiteral("mile_scratch_day"));
    EXPECT_EQ(rig.drain(), QStringList{QStringLiteral("Flat day. No harm done.")});
    milestones.onSessionMark(QStringLiteral("POST"));
    EXPECT_TRUE(rig.drain().isEmpty()) << "once a day";

    // The scale is read when a line is announced, so a change works at once on a cool-down that is
    // already running.
    testing_support::TestSettings().setValue(QStringLiteral("squawk/cooldown_scale"), 0);
    milestones.announce(QStringLiteral("mile_two_r"));
    EXPECT_EQ(rig.drain(), QStringList{QStringLiteral("Two R on that one.")}) << "no cool-down at scale 0";
    milestones.reset();
}

} // namespace
} // namespace veltrane
