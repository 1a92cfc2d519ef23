// The month's mirror sentences, the day's spoken line and the debrief's time texts.
#include "journal/DebriefMirror.h"

#include <QDateTime>

#include <algorithm>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A day inside the month; the mirror covers all of May 2030 and gives its month as the 1st.
const QDate kMirrorDay(2030, 5, 14);

// Local time, since sessions are told apart by local calendar day.
int64_t mirrorMs(int dayOfMonth, int hour, int minute = 0)
{
    return QDateTime(QDate(2030, 5, dayOfMonth), QTime(hour, minute)).toMSecsSinceEpoch();
}

// A closed trade opened on that day of May 2030 at 10:00 and held `holdMin` minutes.
JournalTrade mirrorTrade(int dayOfMonth, double net, int direction = 1, int holdMin = 1)
{
    // No tags and no playbook ids are set, so a trade counts as without a setup unless a test adds
    // both ids.
    JournalTrade t;
    t.symbol = QStringLiteral("ES");
    t.direction = direction;
    t.openMs = mirrorMs(dayOfMonth, 10);
    t.closeMs = t.openMs + int64_t(holdMin) * 60'000;
    t.netPnl = net;
    return t;
}

// Winners make 300 and losers lose 100, a fixed ratio of 3.00, so only the numbers of trades and
// the hold times vary. All of them fall on one day.
QList<JournalTrade> mirrorTrades(int winners, int losers, int winHoldMin, int lossHoldMin)
{
    QList<JournalTrade> out;
    for (int i = 0; i < winners; ++i)
        out << mirrorTrade(3, 300.0, 1, winHoldMin);
    for (int i = 0; i < losers; ++i)
        out << mirrorTrade(3, -100.0, 1, lossHoldMin);
    return out;
}

TEST(DebriefMirror, SessionsAndTheirSentences)
{
    JournalTrade open = mirrorTrade(2, 500.0);
    // Added to the first case, where its net of 500 must change neither the counts nor the
    // sentences.
    open.closeMs = 0;
    const struct Case {
        const char* name;
        QList<JournalTrade> trades;
        int sessions;
        int green;
        // The whole list is compared, so order and missing sentences matter too. The day of
        // scratches has no sentence on decided trades, because it has neither a win nor a loss.
        QStringList lines;
    } cases[] = {
        {"one green trade",
         {mirrorTrade(2, 50.0), open},
         1,
         1,
         {"You closed 1 trade across 1 session this month.", "That session finished green.",
          "100% of your entries were long, 0% short.", "1 of 1 decided trade closed green.",
          "0 of 1 trades carry a playbook setup."}},
        {"one red short",
         {mirrorTrade(2, -50.0, -1)},
         1,
         0,
         {"You closed 1 trade across 1 session this month.", "That session finished red.",
          "0% of your entries were long, 100% short.", "0 of 1 decided trade closed green.",
          "0 of 1 trades carry a playbook setup."}},
        {"two days, one green",
         {mirrorTrade(2, 80.0), mirrorTrade(9, -20.0)},
         2,
         1,
         {"You closed 2 trades across 2 sessions this month.", "1 of those 2 sessions finished green.",
          "100% of your entries were long, 0% short.", "1 of 2 decided trades closed green.",
          "0 of 2 trades carry a playbook setup."}},
        {"one flat day of scratches",
         {mirrorTrade(2, 0.0), mirrorTrade(2, 0.0)},
         1,
         0,
         {"You closed 2 trades across 1 session this month.", "That session finished flat.",
          "100% of your entries were long, 0% short.", "0 of 2 trades carry a playbook setup."}},
    };
    for (const Case& c : cases) {
        const MonthMirror m = buildMonthMirror(c.trades, {}, kMirrorDay);
        EXPECT_EQ(m.month, QDate(2030, 5, 1)) << c.name;
        EXPECT_EQ(m.sessionCount, c.sessions) << c.name;
        EXPECT_EQ(m.greenSessionCount, c.green) << c.name;
        EXPECT_EQ(m.lines, c.lines) << c.name;
    }
}

TEST(DebriefMirror, ASameDayWinAndLossIsAFlatSession)
{
    // The session's colour comes from the day's sum, 100 - 100 = 0, and not from its single
    // trades.
    const MonthMirror m = buildMonthMirror({mirrorTrade(4, 100.0), mirrorTrade(4, -100.0)}, {}, kMirrorDay);
    // Guards the access to the second sentence below.
    ASSERT_GE(m.lines.size(), 2);
    EXPECT_EQ(m.sessionCount, 1);
    EXPECT_EQ(m.lines[1], QStringLiteral("That session finished flat."));
}

TEST(DebriefMirror, LongShareRoundsHalfAwayFromZero)
{
    QList<JournalTrade> trades;
    // 3 of 8 long is 37.5%, which rounds to 38. The short share is the rest, 62; rounding 62.5 on
    // its own would give 63 and a sum of 101.
    for (int i = 0; i < 8; ++i)
        trades << mirrorTrade(5, 10.0, i < 3 ? 1 : -1);
    const MonthMirror m = buildMonthMirror(trades, {}, kMirrorDay);
    EXPECT_TRUE(m.lines.contains(QStringLiteral("38% of your entries were long, 62% short."))) << m.lines.join('\n').toStdString();
}

TEST(DebriefMirror, SizeAndHoldSentencesNeedFiveOfEach)
{
    const struct {
        const char* name;
        int winners;
        int losers;
        int winHold;
        int lossHold;
        // A null text means that the sentence must be missing.
        const char* size;
        const char* hold;
    } cases[] = {
        {"four winners", 4, 6, 30, 10, nullptr, nullptr},
        {"five of each", 5, 5, 30, 10, "Your average winner is 3.00x your average loser — 5 winners, 5 losers.",
         "You held your 5 winners 30 min on average, your 5 losers 10 min."},
        {"holds under a minute", 5, 5, 0, 0,
         "Your average winner is 3.00x your average loser — 5 winners, 5 losers.", nullptr},
    };
    for (const auto& c : cases) {
        const MonthMirror m = buildMonthMirror(mirrorTrades(c.winners, c.losers, c.winHold, c.lossHold), {}, kMirrorDay);
        // Looks for the opening words only, so a sentence with any other numbers is found as well
        // when none may appear.
        const auto has = [&](const char* prefix) {
            return std::any_of(m.lines.cbegin(), m.lines.cend(),
                               [&](const QString& l) { return l.startsWith(QString::fromUtf8(prefix)); });
        };
        // Four winners against six losers drops both sentences: ten trades in all do not make up
        // for a side below five. With holds of zero minutes only the hold sentence goes.
        if (c.size)
            EXPECT_TRUE(m.lines.contains(QString::fromUtf8(c.size))) << c.name;
        else
            EXPECT_FALSE(has("Your average winner")) << c.name;
        if (c.hold)
            EXPECT_TRUE(m.lines.contains(QString::fromUtf8(c.hold))) << c.name;
        else
            EXPECT_FALSE(has("You held your")) << c.name;
    }
}

TEST(DebriefMirror, TopTagNamesTheFirstMostUsedKnownTag)
{
    JournalTag breakout;
    breakout.id = 7;
    breakout.name = QStringLiteral("Breakout");
    JournalTag fade;
    fade.id = 8;
    fade.name = QStringLiteral("Fade");
    JournalTrade a = mirrorTrade(6, 40.0);
    // Breakout is used by a and b, Fade by a alone, so Breakout leads with 2 to 1.
    a.tagIds = {7, 8};
    a.playbookSnapshotId = 3;
    a.playbookNodeId = 2;
    JournalTrade b = mirrorTrade(6, -10.0);
    b.tagIds = {7};
    JournalTrade unlinked = mirrorTrade(6, 5.0);
    // Still counts in the total, which gives 1 of 3.
    unlinked.playbookSnapshotId = 3; // a snapshot without a node is not a setup link

    const MonthMirror m = buildMonthMirror({a, b, unlinked}, {breakout, fade}, kMirrorDay);
    EXPECT_TRUE(m.lines.contains(QStringLiteral("1 of 3 trades carry a playbook setup.")));
    EXPECT_EQ(m.lines.last(), QStringLiteral("The tag you reached for most was \"Breakout\" — 2 trades."));

    // Breakout is still used most but is not among the known tags. The mirror then says nothing
    // about tags and does not move on to Fade.
    const MonthMirror gone = buildMonthMirror({a, b}, {fade}, kMirrorDay);
    EXPECT_FALSE(gone.lines.last().startsWith(QStringLiteral("The tag"))) << "the most used tag is no longer known";

    // Leaves both tags with one use, on trade a. The one met first, Breakout, wins the tie, and
    // the noun turns singular.
    b.tagIds.clear();
    const MonthMirror single = buildMonthMirror({a, b}, {breakout, fade}, kMirrorDay);
    EXPECT_EQ(single.lines.last(), QStringLiteral("The tag you reached for most was \"Breakout\" — 1 trade."));
}

TEST(DebriefMirror, ATradeOverMidnightCountsForItsOpeningDay)
{
    // The day given here does not matter, as both times are replaced: opened on 31 May at 23:50,
    // closed on 1 June at 00:20.
    JournalTrade late = mirrorTrade(1, 60.0);
    late.openMs = mirrorMs(31, 23, 50);
    late.closeMs = QDateTime(QDate(2030, 6, 1), QTime(0, 20)).toMSecsSinceEpoch();
    // A loss on the same opening day, which would leave that session red on its own.
    JournalTrade early = mirrorTrade(31, -10.0);
    early.openMs = mirrorMs(31, 9);
    const MonthMirror m = buildMonthMirror({late, early}, {}, kMirrorDay);
    EXPECT_EQ(m.sessionCount, 1);
    // 60 - 10 = +50 makes the day green only if the late trade belongs to 31 May. Counted by its
    // close in June, it would leave one session, but a red one.
    EXPECT_EQ(m.greenSessionCount, 1);
}

TEST(DebriefSpokenLine, TheDaysOutcomePicksAHeldLine)
{
    // The number of trades is looked at before the net: no trades and two trades at zero have the
    // same net, yet only the second gets the flat line. A single cent is enough for green.
    const struct {
        const char* name;
        int trades;
        double net;
        const char* id;
        const char* text;
    } cases[] = {
        {"no closed trade", 0, 0.0, "", ""},
        {"green", 2, 0.01, "mile_green_day", "You're green on the day."},
        {"flat", 2, 0.0, "mile_scratch_day", "Flat day. No harm done."},
        {"red", 1, -250.0, "brief_close_1", "New York's closed. The session's logged."},
    };
    for (const auto& c : cases) {
        // The line is chosen from the trade count and the net alone; the other fields keep their
        // defaults.
        DaySummary s;
        s.tradeCount = c.trades;
        s.net = c.net;
        const DebriefLine line = debriefSpokenLine(s);
        EXPECT_EQ(line.id, QString::fromUtf8(c.id)) << c.name;
        EXPECT_EQ(line.text, QString::fromUtf8(c.text)) << c.name;
    }
}

TEST(DebriefTexts, HoldDurationsAndClockTimes)
{
    // Zero and negative holds show a dash, while 59,999 ms is a real hold and shows 0m. Minutes
    // are cut and not rounded, so 62 min 30 s gives 1h 2m, and hours run past 24 without turning
    // into days.
    const struct {
        int64_t ms;
        const char* text;
    } cases[] = {
        {0, "\u2014"}, {-60'000, "\u2014"}, {59'999, "0m"}, {59 * 60'000, "59m"}, {60 * 60'000, "1h 0m"},
        {62 * 60'000 + 30'000, "1h 2m"}, {(25 * 60 + 5) * 60'000LL, "25h 5m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(holdDurationText(c.ms), QString::fromUtf8(c.text)) << c.ms;
    EXPECT_EQ(clockTimeText(mirrorMs(14, 9, 5)), QStringLiteral("09:05"));
    // One millisecond before 21:46 still reads 21:45: the clock text drops the seconds.
    EXPECT_EQ(clockTimeText(mirrorMs(14, 21, 45) + 59'999), QStringLiteral("21:45"));
}

} // namespace
} // namespace veltrane
