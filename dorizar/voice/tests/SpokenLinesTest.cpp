// The spoken phase lines, the welcome rotation and the New York wall clock.
#include "voice/AssistantTime.h"
#include "voice/SpokenLines.h"
#include "voice/TradeMilestones.h"

#include "UtcTestTime.h"

#include <QDate>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using testing_support::utcSeconds;

// Keys match exactly: "pre" finds nothing although "PRE" has lines. A key without lines, such as
// RTH, gives an empty list.
TEST(SpokenLinesTest, PhaseTableHoldsItsVariantsInOrder)
{
    int total = 0;
    for (const QString& key : sessionPhaseKeys())
        total += static_cast<int>(spokenLinesFor(key).size());
    EXPECT_EQ(sessionPhaseKeys().size(), 14);
    EXPECT_EQ(total, 31);
    EXPECT_EQ(spokenLinesFor(QStringLiteral("POST")),
              (QStringList{"New York's closed. The session's logged.", "That's the bell. The day is done.",
                           "Books are flat. Go review the film."}));
    EXPECT_EQ(spokenLinesFor(QStringLiteral("HOLIDAY")).size(), 1);
    EXPECT_TRUE(spokenLinesFor(QStringLiteral("RTH")).isEmpty());
    EXPECT_TRUE(spokenLinesFor(QStringLiteral("pre")).isEmpty());
}

TEST(SpokenLinesTest, MilestoneLinesMatchTheirKeyExactly)
{
    // The comparison is case-sensitive, and a key that is not in the table gives an empty text.
    const struct {
        const char* key;
        const char* line;
    } cases[] = {
        {"mile_green_day", "You're green on the day."},
        {"mile_scratch_day", "Flat day. No harm done."},
        {"MILE_GREEN_DAY", ""},
        {"mile_red_day", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(milestoneLine(QString::fromUtf8(c.key)), QString::fromUtf8(c.line)) << c.key;
}

TEST(SpokenLinesTest, RotationTakesTheNextEntryOrTheSeededOne)
{
    const QList<int> pool{9, 0, 1, 2, 3};
    struct Case {
        const char* name;
        QList<int> pool;
        int last;
        int seed;
        int expected;
    };
    // When the last entry is unknown, the seed picks the index modulo the pool size: 7 mod 5 = 2
    // gives pool[2] = 1. For -4 the remainder must be 1, not the -4 of the C++ operator, and
    // pool[1] is 0. A pool of one repeats its entry; an empty pool gives 0.
    const std::vector<Case> cases = {
        {"after the first", pool, 9, 0, 0},      {"wraps after the last", pool, 3, 0, 9},
        {"after a middle one", pool, 0, 0, 1},   {"unknown last, seed 7", pool, -1, 7, 1},
        {"unknown last, seed -4", pool, -1, -4, 0}, {"one entry", {6}, 6, 3, 6},
        {"empty pool", {}, 2, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextInRotation(c.pool, c.last, c.seed), c.expected) << c.name;
}

TEST(SpokenLinesTest, EasternClockFollowsDaylightTimeAndTheFuturesWeekend)
{
    struct Case {
        const char* name;
        const char* utc;
        int minuteOfDay, weekday, year, month, day;
        bool weekendClose;
    };
    // New York is 5 hours behind UTC in winter and 4 in summer. On 2026-03-08, 06:59 UTC is 01:59
    // or minute 119, and one minute later it is 03:00 or minute 180. The weekend close includes
    // Friday 17:00 and is over at Sunday 18:00. Weekday 0 is Sunday.
    const std::vector<Case> cases = {
        {"winter evening across UTC midnight", "2026-01-06T02:30:00Z", 21 * 60 + 30, 1, 2026, 1, 5, false},
        {"summer morning", "2026-07-10T13:30:00Z", 9 * 60 + 30, 5, 2026, 7, 10, false},
        {"last winter minute before the change", "2026-03-08T06:59:00Z", 60 + 59, 0, 2026, 3, 8, true},
        {"first daylight minute", "2026-03-08T07:00:00Z", 3 * 60, 0, 2026, 3, 8, true},
        {"Friday 17:00", "2026-03-13T21:00:00Z", 17 * 60, 5, 2026, 3, 13, true},
        {"Sunday 18:00", "2026-03-15T22:00:00Z", 18 * 60, 0, 2026, 3, 15, false},
        {"New Year's Eve in New York", "2027-01-01T04:59:00Z", 23 * 60 + 59, 4, 2026, 12, 31, false},
    };
    for (const Case& c : cases) {
        const EasternTime clock = easternClock(utcSeconds(c.utc));
        EXPECT_EQ(clock.minuteOfDay, c.minuteOfDay) << c.name;
        EXPECT_EQ(clock.weekday, c.weekday) << c.name;
        EXPECT_EQ(clock.year, c.year) << c.name;
        EXPECT_EQ(clock.month, c.month) << c.name;
        EXPECT_EQ(clock.day, c.day) << c.name;
        EXPECT_EQ(isFuturesWeekendClose(clock), c.weekendClose) << c.name;
    }
}

TEST(SpokenLinesTest, WholeTablesAndTheBootWelcomeClips)
{
    const QStringList phaseLines = allSessionPhaseLines();
    // ASSERT ends the test on a wrong size, because first() and last() must not be called on an
    // empty list.
    ASSERT_EQ(phaseLines.size(), 31);
    EXPECT_EQ(phaseLines.first(), QStringLiteral("Pre-market's breathing. Cash opens soon."));
    EXPECT_EQ(phaseLines.last(), QStringLiteral("US early tape. Europe has been trading for hours, so get your levels set."));
    const QStringList milestones = allMilestoneLines();
    ASSERT_EQ(milestones.size(), 12);
    // The lines must stay in the order of milestoneKeys(), since the two lists are matched by
    // index.
    for (int i = 0; i < milestones.size(); ++i)
        EXPECT_EQ(milestones.at(i), milestoneLine(milestoneKeys().at(i)));

    ASSERT_EQ(bootWelcomeClipKeys().size(), 12);
    ASSERT_EQ(bootGreetingLines().size(), 12);
    // Greetings and clips share one index: 5 is the first weekend line and also the clip
    // brief_weekend_1. List positions count from 0 and clip names from 1. Reordering one table
    // alone would pair a clip with another line's text.
    EXPECT_EQ(bootGreetingLines().at(5), spokenLinesFor(QStringLiteral("WEEKEND")).value(0));
    EXPECT_EQ(bootGreetingLines().at(8), spokenLinesFor(QStringLiteral("PRE")).value(2));
    EXPECT_EQ(bootGreetingLines().at(9), QStringLiteral("Cash is open. Here we go."));
    EXPECT_EQ(bootWelcomeClipPath(5), QStringLiteral("voice/frag/brief_weekend_1.mp3"));
    EXPECT_EQ(bootWelcomeClipPath(11), QStringLiteral("voice/frag/brief_holiday_1.mp3"));
    // Valid indices run from 0 to 11; the neighbours on both sides give an empty path.
    EXPECT_TRUE(bootWelcomeClipPath(-1).isEmpty());
    EXPECT_TRUE(bootWelcomeClipPath(12).isEmpty());
    EXPECT_EQ(drillArmedLine(), QStringLiteral("Drill armed. Simulated session."));
}

TEST(SpokenLinesTest, WelcomeBucketAndItsRotationPool)
{
    struct Case {
        const char* name;
        SessionPhase phase;
        bool weekend, holiday;
        WelcomePhase bucket;
        QList<int> pool;
    };
    // Weekend is decided first, then holiday, then the phase. A pool puts the bucket's own entries
    // before the general welcomes 0 to 3, and weekend and holiday add none. For pre-market, 7 - 4
    // = 3 leaves {6, 7, 8} as the extras.
    const std::vector<Case> cases = {
        {"weekend wins over holiday", SessionRth, true, true, WelcomePhase::WEEKEND, {0, 1, 2, 3}},
        {"holiday", SessionClosed, false, true, WelcomePhase::HOLIDAY, {0, 1, 2, 3}},
        {"globex is generic", SessionGlobex, false, false, WelcomePhase::GENERIC, {0, 1, 2, 3}},
        {"closed is generic", SessionClosed, false, false, WelcomePhase::GENERIC, {0, 1, 2, 3}},
        {"post is the evening", SessionPost, false, false, WelcomePhase::EVENING, {10, 0, 1, 2, 3}},
        {"pre-market", SessionPre, false, false, WelcomePhase::PRE, {6, 7, 8, 0, 1, 2, 3}},
        {"regular hours", SessionRth, false, false, WelcomePhase::RTH, {9, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const WelcomePhase bucket = welcomePhaseBucket(c.phase, c.weekend, c.holiday);
        EXPECT_EQ(bucket, c.bucket) << c.name;
        EXPECT_EQ(bootWelcomeRotation(bucket), c.pool) << c.name;
        // The situational entries alone: what the rotation adds in front of the general welcomes.
        EXPECT_EQ(welcomePhaseExtras(bucket), c.pool.mid(0, c.pool.size() - 4)) << c.name;
    }
    EXPECT_EQ(welcomePhaseName(WelcomePhase::EVENING), QStringLiteral("EVENING"));
}

TEST(SpokenLinesTest, IndexRotationNeverRepeatsAndStaysInRange)
{
    // With a valid last index the result must differ from it whatever the seed is.
    for (int last = 0; last < 4; ++last) {
        for (int seed : {-9, 0, 5, 2461117})
            EXPECT_NE(nextInIndexRotation(last, 4, seed), last) << last;
    }
    // These values lie outside 0..3, so there is no entry to follow and the seed decides. A
    // negative seed must still give a usable index.
    for (int last : {-1, -99, 4, 11}) {
        for (int seed : {-9, -4, 0, 5, 2461117}) {
            const int next = nextInIndexRotation(last, 4, seed);
            EXPECT_TRUE(next >= 0 && next < 4) << last << ' ' << seed;
        }
    }
    // With a count of 0 no index is valid, so a caller has to check for an empty list before using
    // this 0.
    EXPECT_EQ(nextInIndexRotation(3, 0, 7), 0);
    // The seed is a day number: the same for a whole day and one higher on the next, so a seeded
    // pick moves on from day to day.
    EXPECT_EQ(rotationSeedToday(), static_cast<int>(QDate::currentDate().toJulianDay()));
}

} // namespace
} // namespace veltrane
