/*
 * Pins the generated data behind the journal and playbook pictures: the weekday list, the picture
 * names, the trades, their tags and the split over setups. Trades are computed from their index
 * and a list of weekdays, newest first, so the day list has to be built before any trade is asked
 * for. The expectations repeat the arithmetic with the index already multiplied in, as in 91 for
 * 13 × 7, so changing a table or a formula in the fixtures means working out these numbers again.
 */
#include "selftest/JournalShotFixtures.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace veltrane {
namespace {

struct WeekdayCase {
    QDate from;
    int count;
    QDate newest;
    QDate oldest;
};

TEST(JournalShotFixturesTest, WeekdaysCountBackFromTheDayAndSkipWeekends)
{
    const WeekdayCase cases[] = {
        // A Sunday: the newest day is the Friday before it.
        {QDate(2024, 6, 30), 15, QDate(2024, 6, 28), QDate(2024, 6, 10)},
        // A Monday counts itself; the fifteenth day is three weeks earlier.
        {QDate(2024, 7, 1), 15, QDate(2024, 7, 1), QDate(2024, 6, 11)},
        {QDate(2024, 6, 29), 1, QDate(2024, 6, 28), QDate(2024, 6, 28)},
    };
    for (const WeekdayCase& c : cases) {
        const QList<QDate> days = recentWeekdays(c.from, c.count);
        // Stops the test on a wrong size, because first() and last() need a list that is not
        // empty.
        ASSERT_EQ(days.size(), c.count) << c.from.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(days.first(), c.newest);
        EXPECT_EQ(days.last(), c.oldest);
        // Qt numbers the days from Monday as 1 to Sunday as 7, so anything above 5 is a weekend.
        for (const QDate& day : days)
            EXPECT_LE(day.dayOfWeek(), 5);
    }
    EXPECT_TRUE(recentWeekdays(QDate(), 3).isEmpty());
}

TEST(JournalShotFixturesTest, DerivedPicturesTakeTheirSuffixBeforePng)
{
    EXPECT_EQ(pictureWithSuffix(QStringLiteral("/o/journal.png"), QStringLiteral("_exits")),
              QStringLiteral("/o/journal_exits.png"));
    // A path without the extension gains it after the suffix.
    EXPECT_EQ(pictureWithSuffix(QStringLiteral("/o/journal"), QStringLiteral("_exits")),
              QStringLiteral("/o/journal_exits.png"));
}

TEST(JournalShotFixturesTest, TheBookFollowsItsTables)
{
    const QList<QDate> days = recentWeekdays(QDate(2024, 6, 30), kJournalShotDays);
    // The four unplanned trades lie seven apart; any other index below kJournalShotTrades must be
    // planned.
    for (int i = 0; i < kJournalShotTrades; ++i)
        EXPECT_EQ(journalShotTrade(i, days).planned, i != 5 && i != 12 && i != 19 && i != 26) << i;

    // Trade 7: NQ, short (7 mod 4 = 3), 2 lots, R 3.4, on day 3 at 12:(91 mod 25 + 31).
    const JournalShotTrade t = journalShotTrade(7, days);
    EXPECT_EQ(t.symbol, QStringLiteral("NQ"));
    EXPECT_EQ(t.direction, -1);
    EXPECT_EQ(t.qty, 2);
    // 49 mod 11 is 5, so the offset cancels and the entry is exactly 28800. For this short, the
    // exit is then 28715, the stop 28825 and the target 28750.
    EXPECT_DOUBLE_EQ(t.entry, 28800.0 + double(49 % 11 - 5) * 25.0 * 0.2);
    EXPECT_DOUBLE_EQ(t.exit, t.entry - 3.4 * 25.0);
    EXPECT_DOUBLE_EQ(t.mark, t.entry - 3.4 * 25.0);
    EXPECT_DOUBLE_EQ(t.stop, t.entry + 25.0);
    EXPECT_DOUBLE_EQ(t.target, t.entry - 50.0);
    EXPECT_DOUBLE_EQ(t.fee, 2.2);
    EXPECT_EQ(t.feeSource, 1);
    const QDateTime entry = QDateTime::fromMSecsSinceEpoch(t.entryMs, QTimeZone::utc());
    EXPECT_EQ(entry.date(), days.at(3));
    // 91 mod 25 is 16, which puts the entry at 12:47.
    EXPECT_EQ(entry.time(), QTime(12, 91 % 25 + 31));
    // 77 mod 38 is 1, so the trade is held for 7 minutes, or 420000 ms.
    EXPECT_EQ(t.exitMs - t.entryMs, int64_t(77 % 38 + 6) * 60000);

    // A loser's mark still lies 0.3 steps in its favour.
    const JournalShotTrade loser = journalShotTrade(1, days);
    EXPECT_DOUBLE_EQ(loser.mark, loser.entry + 0.3 * 25.0);
}

TEST(JournalShotFixturesTest, TagsFollowThePositionInTheList)
{
    EXPECT_EQ(journalShotTagsFor(0, false), (QList<QString>{"Breakout", "Trend Day"}));
    EXPECT_EQ(journalShotTagsFor(1, true), (QList<QString>{"Pullback", "Chased"}));
    EXPECT_EQ(journalShotTagsFor(4, true), (QList<QString>{"Pullback", "Late Exit", "Chop"}));
    EXPECT_EQ(journalShotTagsFor(6, false), (QList<QString>{"Pullback"})) << "(1 + 6) mod 3";
    EXPECT_EQ(journalShotTagsFor(2, false), (QList<QString>{"Reversal"}));
    // (1 + 8) mod 3 is 0, the same setup as position 0. Positions 0, 1, 2 and 4 follow the plain
    // remainder, so the shift by one starts later in the list.
    EXPECT_EQ(journalShotTagsFor(8, false), (QList<QString>{"Breakout", "Trend Day"}));
}

TEST(JournalShotFixturesTest, ThePlaybookSeedSplitsEightSixTwo)
{
    // playbookEdgeSetupOf must stay within 0 to 2, since its result indexes this array directly.
    int perSetup[3] = {0, 0, 0};
    for (int i = 0; i < kPlaybookEdgeTrades; ++i)
        ++perSetup[playbookEdgeSetupOf(i)];
    EXPECT_EQ(perSetup[0], 8);
    EXPECT_EQ(perSetup[1], 6);
    EXPECT_EQ(perSetup[2], 2);

    const QList<QDate> days = recentWeekdays(QDate(2024, 7, 3), kPlaybookEdgeDays);
    // Trade 13: long, R -0.4, on day 1 at 09:(91 mod 25 + 31):13.
    const JournalShotTrade t = playbookEdgeTrade(13, days);
    EXPECT_EQ(t.direction, 1);
    // 65 mod 9 is 2, so the entry is 7428 − 2.4 = 7425.6. The exit is then 7423.2, the stop 7419.6
    // and the target 7437.6.
    EXPECT_DOUBLE_EQ(t.entry, 7428.0 + double(65 % 9 - 4) * 1.2);
    EXPECT_DOUBLE_EQ(t.exit, t.entry - 0.4 * 6.0);
    EXPECT_DOUBLE_EQ(t.stop, t.entry - 6.0);
    EXPECT_DOUBLE_EQ(t.target, t.entry + 12.0);
    const QDateTime entry = QDateTime::fromMSecsSinceEpoch(t.entryMs, QTimeZone::utc());
    EXPECT_EQ(entry.date(), days.at(1));
    EXPECT_EQ(entry.time(), QTime(9, 91 % 25 + 31, 13));
    EXPECT_EQ(playbookEdgeTrade(0, days).direction, -1) << "every third trade is short";
}

} // namespace
} // namespace veltrane
