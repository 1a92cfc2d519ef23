/*
 * Checks which practice windows are suggested for a given moment and how the age of a window maps
 * to a coverage class. Each case fixes the current time, through an argument or the depth clock,
 * and compares the start times with New York wall-clock times converted by one helper. Opens come
 * first in the list and statement windows follow, so the tests index by position. A window counts
 * as available only once its end has been reached.
 */
#include "replay/DrillSuggestions.h"

#include "marketdata/DepthBook.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The zone applies the daylight saving rule for the date, so 09:30 becomes 13:30 UTC in June and
// 14:30 UTC in January.
int64_t newYorkMs(int y, int m, int d, int hh, int mm)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm), QTimeZone(QByteArrayLiteral("America/New_York"))).toMSecsSinceEpoch();
}

TEST(DrillSuggestionsTest, CoverageClassesTurnAtTheirExactAges)
{
    constexpr int64_t now = 1'800'000'000'000;
    const struct {
        int64_t age;
        ReplayCoverage expected;
    } cases[] = {{2'419'199'999, ReplayCoverage::TapeOk},     {2'419'200'000, ReplayCoverage::DepthGone},
                 {31'535'999'999, ReplayCoverage::DepthGone}, {31'536'000'000, ReplayCoverage::TapeGone},
                 {-60'000, ReplayCoverage::TapeOk},           {0, ReplayCoverage::TapeOk}};
    // The limits are 28 days (2419200000 ms) and 365 days (31536000000 ms). An age equal to a
    // limit already belongs to the next class, one millisecond less does not, and a start in the
    // future counts as TapeOk.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        EXPECT_EQ(replayCoverage(now - c.age, now), c.expected);
    }
    EXPECT_TRUE(replayCoverageNote(ReplayCoverage::DepthGone).startsWith(QStringLiteral("Past the conservative")));
    EXPECT_TRUE(replayCoverageNote(ReplayCoverage::TapeGone).contains(QStringLiteral("365-day tape retention")));
    EXPECT_TRUE(replayCoverageNote(static_cast<ReplayCoverage>(3)).isEmpty());
}

TEST(DrillSuggestionsTest, ASaturdayEveningOffersThreeOpensAndNoFomcWindow)
{
    // This is midnight UTC on Sunday, but 20:00 on Saturday 29 June in New York, so the latest
    // open is Friday's.
    constexpr int64_t now = 1719705600000;
    setDepthClockMs(now);
    const QVector<DrillScenario> list = suggestedDrills();
    // There is no fixture here to reset the clock, so it is done before the first ASSERT, which
    // could leave the function early and keep the time pinned for later tests.
    setDepthClockMs(0);
    ASSERT_EQ(list.size(), 3);
    const char* names[] = {"ES cash open · Fri Jun 28", "NQ cash open · Fri Jun 28", "ES cash open · Thu Jun 27"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].name, QString::fromUtf8(names[i]));
        EXPECT_TRUE(list[i].isValid());
        EXPECT_LE(list[i].toMs, now);
        // 900000 ms are 15 minutes, so an open's window runs from 09:30 to 09:45.
        EXPECT_EQ(list[i].toMs - list[i].fromMs, 900'000);
        EXPECT_EQ(replayCoverage(list[i].fromMs, now), ReplayCoverage::TapeOk);
        EXPECT_TRUE(list[i].id.isEmpty());
        EXPECT_EQ(list[i].createdMs, 0);
        EXPECT_EQ(list[i].tags, QStringList{QStringLiteral("suggested")});
    }
    EXPECT_EQ(list[0].fromMs, newYorkMs(2024, 6, 28, 9, 30));
    EXPECT_EQ(list[2].fromMs, newYorkMs(2024, 6, 27, 9, 30));
}

// A cash open is offered only for a day the exchanges opened: New Year's Day, Good Friday and
// Thanksgiving are passed over like a weekend, a half day keeps its open.
TEST(DrillSuggestionsTest, AnOpenIsOfferedOnlyForADayTheExchangesOpened)
{
    // The three days belong to ES and NQ on the latest open, then ES on the one before. At 09:00
    // on Monday 4 January 2027 that day has not opened, so the search goes back over the weekend
    // and the Friday holiday to 31 December.
    const struct {
        const char* when;
        int64_t nowMs;
        QDate days[3];
    } cases[] = {
        {"the Monday after New Year's Day", newYorkMs(2027, 1, 4, 9, 0), {QDate(2026, 12, 31), QDate(2026, 12, 31), QDate(2026, 12, 30)}},
        {"the Monday after Good Friday", newYorkMs(2027, 3, 29, 9, 0), {QDate(2027, 3, 25), QDate(2027, 3, 25), QDate(2027, 3, 24)}},
        {"the Friday after Thanksgiving", newYorkMs(2026, 11, 27, 12, 0), {QDate(2026, 11, 27), QDate(2026, 11, 27), QDate(2026, 11, 25)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        const QVector<DrillScenario> list = suggestedDrills(c.nowMs);
        // Statement windows may follow the opens, so the list can be longer than three.
        ASSERT_GE(list.size(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list[i].fromMs, newYorkMs(c.days[i].year(), c.days[i].month(), c.days[i].day(), 9, 30));
        }
    }
}

TEST(DrillSuggestionsTest, NoonAfterAStatementDayOffersItsWindowAndStopsAtTheFirstTape)
{
    // 6 May is a Wednesday and its open is over by noon, giving two entries for that day and one
    // for Tuesday. The fourth is the statement window of 29 April, which runs 30 minutes from
    // 13:55.
    const QVector<DrillScenario> list = suggestedDrills(newYorkMs(2026, 5, 6, 12, 0));
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].symbol, QStringLiteral("ES"));
    EXPECT_EQ(list[1].symbol, QStringLiteral("NQ"));
    EXPECT_EQ(list[1].fromMs, newYorkMs(2026, 5, 6, 9, 30));
    EXPECT_EQ(list[2].fromMs, newYorkMs(2026, 5, 5, 9, 30));
    EXPECT_EQ(list[3].name, QStringLiteral("ES FOMC statement · Apr 29 2026"));
    EXPECT_EQ(list[3].fromMs, newYorkMs(2026, 4, 29, 13, 55));
    EXPECT_EQ(list[3].toMs, newYorkMs(2026, 4, 29, 14, 25));
    EXPECT_EQ(list[3].tags, (QStringList{QStringLiteral("suggested"), QStringLiteral("event")}));
    EXPECT_TRUE(list[3].note.startsWith(QStringLiteral("Real FOMC statement window")));
}

TEST(DrillSuggestionsTest, TodaysOpenAndAStatementWindowAppearOnlyOnceTheyHaveRun)
{
    // Thursday 2026-06-18: 09:44 still offers Wednesday's open first, 09:45 offers today's.
    EXPECT_EQ(suggestedDrills(newYorkMs(2026, 6, 18, 9, 44)).first().fromMs, newYorkMs(2026, 6, 17, 9, 30));
    // The window ends at 09:45 and that exact minute already counts as finished.
    EXPECT_EQ(suggestedDrills(newYorkMs(2026, 6, 18, 9, 45)).first().fromMs, newYorkMs(2026, 6, 18, 9, 30));

    const auto fomcStarts = [](int64_t now) {
        QVector<int64_t> starts;
        for (const DrillScenario& s : suggestedDrills(now))
            if (s.tags.contains(QStringLiteral("event")))
                starts.append(s.fromMs);
        return starts;
    };
    const int64_t statementStart = newYorkMs(2026, 6, 17, 13, 55);
    // The same rule applies to the statement window, which ends at 14:25: it is absent one minute
    // earlier and then comes first, ahead of the April one.
    EXPECT_FALSE(fomcStarts(newYorkMs(2026, 6, 17, 14, 24)).contains(statementStart));
    const QVector<int64_t> after = fomcStarts(newYorkMs(2026, 6, 17, 14, 25));
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0], statementStart);
    EXPECT_EQ(after[1], newYorkMs(2026, 4, 29, 13, 55));
}

TEST(DrillSuggestionsTest, WithoutTheExchangeZoneOpensAreLocalAndSaySo)
{
    // An unknown zone name forces the fallback. Statement windows are left out because their times
    // are tied to the exchange zone, and 09:30 is checked in the machine's own zone, so the result
    // holds wherever the test runs.
    const QVector<DrillScenario> list = suggestedDrillsInZone(newYorkMs(2026, 5, 6, 23, 0), "Nowhere/Missing");
    ASSERT_EQ(list.size(), 3);
    for (const DrillScenario& s : list) {
        EXPECT_TRUE(s.note.endsWith(
            QStringLiteral(" (exchange timezone unavailable on this machine — 09:30 LOCAL was used)")));
        EXPECT_FALSE(s.tags.contains(QStringLiteral("event")));
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(s.fromMs, QTimeZone::systemTimeZone()).time(), QTime(9, 30));
    }
}

} // namespace
} // namespace veltrane
