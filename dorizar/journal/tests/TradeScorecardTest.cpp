// The money-blind scorecard of a list of round trips.
#include "journal/TradeScorecard.h"

#include "LogTestSupport.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

int64_t newYork(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone("America/New_York")).toMSecsSinceEpoch();
}

JournalTrade trip(int64_t id, int64_t openMs, int64_t closeMs)
{
    JournalTrade trade;
    trade.id = id;
    trade.openMs = openMs;
    trade.closeMs = closeMs;
    trade.netPnl = 100.0 * double(id % 3) - 120.0;
    return trade;
}

JournalTrade linked(JournalTrade trade, const char* label)
{
    trade.playbookSnapshotId = 3;
    trade.playbookNodeId = 9;
    trade.playbookLabel = QString::fromUtf8(label);
    return trade;
}

// Five trips over three New York dates in July 2026, given out of order.
QList<JournalTrade> fiveTrips()
{
    JournalTrade a = linked(trip(1, newYork(2026, 7, 6, 9, 30), newYork(2026, 7, 6, 9, 50)), "ORB Long");
    a.plannedStop = 4990;
    a.note = QStringLiteral("clean");
    a.tagIds = {1};
    JournalTrade b = linked(trip(2, newYork(2026, 7, 6, 14, 0), newYork(2026, 7, 6, 14, 25)), "VWAP Fade");
    b.plannedStop = 5010;
    b.rating = 2;
    b.tagIds = {2, 99};
    // Neither linked, nor stopped, nor written up.
    JournalTrade c = trip(3, newYork(2026, 7, 7, 10, 0), newYork(2026, 7, 7, 10, 30));
    JournalTrade d = linked(trip(4, newYork(2026, 7, 8, 9, 35), newYork(2026, 7, 8, 9, 55)), "ORB Long");
    d.plannedStop = 4985;
    d.rating = 1;
    d.tagIds = {3};
    JournalTrade e = linked(trip(5, newYork(2026, 7, 8, 11, 0), newYork(2026, 7, 8, 11, 20)), "ORB Long");
    e.plannedStop = 4980;
    e.note = QStringLiteral("held to target");
    e.tagIds = {1};
    return {e, c, a, d, b};
}

const QHash<int, int> kScores{{1, 1}, {2, -1}, {3, 2}};

TEST(TradeScorecardTest, EmptyListIsTheZeroRecord)
{
    const TradeScorecard card = buildTradeScorecard({}, kScores);
    EXPECT_EQ(card.roundTrips, 0);
    EXPECT_EQ(card.daysOnTape, 0);
    EXPECT_FALSE(card.firstDay.isValid());
    EXPECT_FALSE(card.lastDay.isValid());
    EXPECT_TRUE(card.topSetup.isEmpty());
    EXPECT_EQ(card.avgHoldMs, 0.0);
}

TEST(TradeScorecardTest, FiveTripsOverThreeDays)
{
    const QList<JournalTrade> trips = fiveTrips();
    const TradeScorecard card = buildTradeScorecard(trips, kScores);
    EXPECT_EQ(card.roundTrips, 5);
    EXPECT_EQ(card.daysOnTape, 3);
    EXPECT_EQ(card.playbookLinked, 4);
    EXPECT_EQ(card.plannedStop, 4);
    EXPECT_EQ(card.journaled, 4);
    EXPECT_EQ(card.disciplineScore, 3) << "+1 -1 +2 +1; tag 99 is not scored";
    EXPECT_EQ(card.patientMarks, 3);
    EXPECT_EQ(card.mistakeMarks, 1);
    EXPECT_EQ(card.topSetup, QStringLiteral("ORB Long"));
    EXPECT_EQ(card.topSetupCount, 3);
    EXPECT_EQ(card.playbookStreak, 2);
    EXPECT_EQ(card.riskStreak, 2);
    EXPECT_DOUBLE_EQ(card.avgHoldMs, (20 + 25 + 30 + 20 + 20) * 60'000.0 / 5);
    // 9:30-14:25, 10:00-10:30, 9:35-11:20.
    EXPECT_NEAR(card.hoursOnTape, (295 + 30 + 105) / 60.0, 1e-9);
    EXPECT_EQ(card.firstDay, QDate(2026, 7, 6));
    EXPECT_EQ(card.lastDay, QDate(2026, 7, 8));
    EXPECT_EQ(trips.first().id, 5) << "the caller's list keeps its order";

    QList<JournalTrade> blind = trips;
    for (JournalTrade& trade : blind)
        trade.netPnl = 0;
    const TradeScorecard same = buildTradeScorecard(blind, kScores);
    EXPECT_EQ(same.disciplineScore, card.disciplineScore);
    EXPECT_EQ(same.topSetup, card.topSetup);
    EXPECT_EQ(same.riskStreak, card.riskStreak);
    EXPECT_EQ(same.hoursOnTape, card.hoursOnTape);
}

TEST(TradeScorecardTest, DaysAreNewYorkDatesAndEndAtItsMidnight)
{
    ScopedEnv zone("TZ", "Asia/Tokyo");
    const struct {
        const char* name;
        QList<JournalTrade> trips;
        int days;
        double hours;
        double avgHoldMs;
        QDate firstDay;
    } cases[] = {
        {"a trip past midnight counts to midnight on its start date",
         {trip(1, newYork(2026, 3, 2, 23, 30), newYork(2026, 3, 3, 0, 45))}, 1, 0.5, 75 * 60'000.0, {2026, 3, 2}},
        {"two trips on a date span from first start to last end",
         {trip(1, newYork(2026, 3, 2, 9, 30), newYork(2026, 3, 2, 9, 40)),
          trip(2, newYork(2026, 3, 2, 14, 0), newYork(2026, 3, 2, 14, 10))},
         1, 4 + 40 / 60.0, 10 * 60'000.0, {2026, 3, 2}},
        {"02:00 UTC in winter is the previous New York date",
         {trip(1, QDateTime(QDate(2026, 1, 15), QTime(2, 0), QTimeZone::utc()).toMSecsSinceEpoch(),
               QDateTime(QDate(2026, 1, 15), QTime(2, 30), QTimeZone::utc()).toMSecsSinceEpoch())},
         1, 0.5, 30 * 60'000.0, {2026, 1, 14}},
        {"an open trip ends at its start; a missing time divides still",
         {trip(1, newYork(2026, 3, 2, 9, 30), 0), trip(2, 0, newYork(2026, 3, 2, 10, 0))}, 1, 0.5, 0.0, {2026, 3, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TradeScorecard card = buildTradeScorecard(c.trips, {});
        EXPECT_EQ(card.daysOnTape, c.days);
        EXPECT_NEAR(card.hoursOnTape, c.hours, 1e-9);
        EXPECT_DOUBLE_EQ(card.avgHoldMs, c.avgHoldMs);
        EXPECT_EQ(card.firstDay, c.firstDay);
    }
}

TEST(TradeScorecardTest, TopSetupStreaksAndWriteUps)
{
    const int64_t t = newYork(2026, 3, 2, 9, 30);
    const auto at = [t](int64_t id) { return trip(id, t + id * 60'000, t + id * 60'000 + 30'000); };
    const struct {
        const char* name;
        QList<JournalTrade> trips;
        const char* topSetup;
        int topCount;
    } cases[] = {
        {"equal counts take the label first in code-unit order",
         {linked(at(1), "alpha"), linked(at(2), "Alpha")}, "Alpha", 1},
        {"the higher count wins over the earlier label", {linked(at(1), "B"), linked(at(2), "A"), linked(at(3), "B")},
         "B", 2},
        {"a linked trip without a label never becomes the top setup", {linked(at(1), "")}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TradeScorecard card = buildTradeScorecard(c.trips, {});
        EXPECT_EQ(card.topSetup, QString::fromUtf8(c.topSetup));
        EXPECT_EQ(card.topSetupCount, c.topCount);
        EXPECT_EQ(card.playbookLinked, c.trips.size());
    }

    JournalTrade rated = at(1);
    rated.rating = 1;
    rated.note = QStringLiteral("   ");
    rated.plannedStop = 10;
    JournalTrade blank = at(2);
    blank.note = QStringLiteral(" \n");
    const TradeScorecard card = buildTradeScorecard({blank, rated}, {});
    EXPECT_EQ(card.journaled, 1);
    EXPECT_EQ(card.riskStreak, 0) << "the newest trip has no stop";
    EXPECT_EQ(card.plannedStop, 1);

    JournalTrade sameClose = at(3);
    sameClose.closeMs = blank.closeMs;
    sameClose.id = 1;
    sameClose.plannedStop = 7;
    EXPECT_EQ(buildTradeScorecard({blank, sameClose}, {}).riskStreak, 0) << "equal closes: the larger id is newer";
}

} // namespace
} // namespace veltrane
