/*
 * Checks how recorded order moves become a trader's habit, and how that habit becomes a line of
 * text. Invented trips and events go through buildOrderMoveIndex, and orderMoveBaseline turns the
 * index and the trips into a trade count and a 90th-percentile number of moves, with -1 for no
 * habit. vitalsMoveLine is tested on baselines built by hand, so a wrong percentile can't disturb
 * its cases.
 */
#include "voice/OrderMoveVitals.h"

#include <QString>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr int64_t kFirstEntryMs = 1'772'000'000'000;

// `trips` trips of ES, one an hour; trip i had moves[i % moves.size()] order moves and
// its entry fill was recorded unless it is among the last `unrecorded`.
struct FilmFixture {
    QList<VitalsTrip> trips;
    QList<OrderMoveEvent> events;
};

FilmFixture orderMoveFilm(int trips, const QList<int>& moves, int unrecorded = 0)
{
    FilmFixture film;
    for (int i = 0; i < trips; ++i) {
        const int64_t open = kFirstEntryMs + int64_t(i) * 3'600'000;
        film.trips.append(VitalsTrip{QStringLiteral("ES"), open, open + 600'000, 1.0, 0.0, QDate()});
        if (i >= trips - unrecorded)
            continue;
        // The fill is listed before the moves though it is 2 to 3 seconds later, and its symbol is
        // padded and in lower case. A match must therefore not depend on list order or on the
        // exact spelling of the symbol.
        film.events.append(OrderMoveEvent{open + 4000, QStringLiteral("fill"), QStringLiteral(" es "), {}});
        for (int m = 0; m < moves.at(i % moves.size()); ++m)
            film.events.append(
                OrderMoveEvent{open + 1000 + m, QStringLiteral("order_modify"), QStringLiteral("ES"), QStringLiteral("move")});
        film.events.append(
            OrderMoveEvent{open + 2000, QStringLiteral("order_modify"), QStringLiteral("ES"), QStringLiteral("trail #8")});
    }
    return film;
}

TEST(OrderMoveVitalsTest, TheHabitIsTheNinetiethPercentileOfFilmedTrades)
{
    // Nearest rank takes value number ceil(0.9 * n) of the sorted counts. The first row holds 27
    // ones and 3 twos, so the 27th value is 1; the last holds each of 0 to 9 four times, so the
    // 36th is 8.
    const struct {
        const char* name;
        int trips;
        QList<int> moves;
        int unrecorded;
        int trades;
        int p90;
    } cases[] = {
        {"thirty filmed trades, mostly one move", 30, {1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, 0, 30, 1},
        {"twenty-nine give no habit", 29, {1}, 0, 29, -1},
        {"unrecorded sessions never count as zero", 40, {2}, 10, 30, 2},
        {"trailing-stop moves are not the trader's", 30, {0}, 0, 30, 0},
        {"nearest rank of a spread", 40, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 40, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FilmFixture film = orderMoveFilm(c.trips, c.moves, c.unrecorded);
        const VitalsMoveBaseline baseline = orderMoveBaseline(film.trips, buildOrderMoveIndex(film.events));
        EXPECT_EQ(baseline.trades, c.trades);
        EXPECT_EQ(baseline.p90, c.p90);
    }
}

TEST(OrderMoveVitalsTest, TripsWithoutTimesAndFillsOutsideTheEntryWindowAreLeftOut)
{
    FilmFixture film = orderMoveFilm(30, {1});
    // An open time of 0 means the entry time is unknown, so no fill can be matched to it.
    film.trips.append(VitalsTrip{QStringLiteral("ES"), 0, kFirstEntryMs, 1.0, 0.0, QDate()});
    // A fill 5001 ms after the entry is not the entry's.
    film.trips.append(VitalsTrip{QStringLiteral("ES"), kFirstEntryMs - 5001 + 4000, kFirstEntryMs + 1, 1.0, 0.0, QDate()});
    const VitalsMoveBaseline baseline = orderMoveBaseline(film.trips, buildOrderMoveIndex(film.events));
    EXPECT_EQ(baseline.trades, 30);
}

TEST(OrderMoveVitalsTest, TheLineIsStatedAtTheThresholdAndTwiceIt)
{
    const auto identity = [](const QString& text) { return text; };
    // The rows fit a threshold of max(3, p90 + 1): 3 for a habit of 0 or 1, and 5 for a habit of
    // 4. The line comes at exactly that count or its double, so with a habit of 1 the fourth move
    // is silent and the sixth speaks.
    const struct {
        const char* name;
        int p90;
        int moves;
        const char* line;
    } cases[] = {
        {"no habit", -1, 3, ""},
        {"below the threshold", 1, 2, ""},
        {"at the threshold", 1, 3, "3 order moves on this ES trade · 9 in 10 of your trades have 1 or fewer"},
        {"between", 1, 4, ""},
        {"twice the threshold", 1, 6, "6 order moves on this ES trade · 9 in 10 of your trades have 1 or fewer"},
        {"a habit of none", 0, 3, "3 order moves on this ES trade · 9 in 10 of your trades have none"},
        {"a habit of four states at five", 4, 5, "5 order moves on this ES trade · 9 in 10 of your trades have 4 or fewer"},
        {"and at ten", 4, 10, "10 order moves on this ES trade · 9 in 10 of your trades have 4 or fewer"},
        {"but not at three", 4, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vitalsMoveLine(VitalsMoveBaseline{30, c.p90}, QStringLiteral("ES"), c.moves, identity),
                  QString::fromUtf8(c.line));
    }
}

} // namespace
} // namespace veltrane
