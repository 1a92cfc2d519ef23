#include "selftest/VitalsMode.h"

#include "selftest/CheckReporter.h"
#include "shell/CockpitVitals.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace veltrane {

namespace {

constexpr int64_t kMinuteMs = 60000;

int64_t utcMs(const QDate& date, int hour, int minute)
{
    return QDateTime(date, QTime(hour, minute), QTimeZone::utc()).toMSecsSinceEpoch();
}

// Six sessions from 2026-09-01, six "ES" trips each from 09:30 at 30-minute steps, ten
// minutes long; the first of a day is 2 lots; odd trips lose 50, even ones make 75.
QList<VitalsTrip> historyTrips(double (*pnlOf)(int overall) = nullptr)
{
    QList<VitalsTrip> trips;
    for (int day = 0; day < 6; ++day) {
        const QDate date(2026, 9, 1 + day);
        for (int k = 0; k < 6; ++k) {
            const int overall = day * 6 + k;
            const int64_t open = utcMs(date, 9, 30) + 30 * kMinuteMs * k;
            const double pnl = pnlOf ? pnlOf(overall) : (overall % 2 ? -50.0 : 75.0);
            trips.append({QStringLiteral("ES"), open, open + 10 * kMinuteMs, k == 0 ? 2.0 : 1.0, pnl, date});
        }
    }
    return trips;
}

struct TodayTrips {
    QList<VitalsTrip> trips;
    int64_t t;
    QDate today;

    TodayTrips() : t(utcMs(QDate(2026, 9, 11), 9, 30)), today(2026, 9, 11) {}
    // From t + `openMin`, `lengthMin` long, or open with a length of 0.
    TodayTrips& add(double openMin, double lengthMin, double size, double pnl, const char* symbol = "ES")
    {
        const int64_t open = t + int64_t(std::llround(openMin * kMinuteMs));
        const int64_t close = lengthMin > 0 ? open + int64_t(std::llround(lengthMin * kMinuteMs)) : 0;
        trips.append({QString::fromUtf8(symbol), open, close, size, pnl, today});
        return *this;
    }
};

QStringList linesFor(const VitalsBaseline& baseline, const TodayTrips& today, bool atEntry = true,
                     const VitalsTranslate& translate = {})
{
    return vitalsSizeAndCadenceLines(baseline, today.trips, today.trips.size() - 1, atEntry, translate);
}

TodayTrips threeQuickEntries()
{
    TodayTrips today;
    today.add(0, 2, 1, 20).add(3, 2, 1, 30).add(7, 0, 1, 0);
    return today;
}

TodayTrips twoLotsAfterLoss(double firstPnl)
{
    TodayTrips today;
    today.add(0, 5, 1, firstPnl).add(40, 0, 2, 0);
    return today;
}

// Filmed trips: the film saw each entry 40 ms in; every third of them was moved once,
// three minutes in. `filmedLimit` cuts the film short after that many trips.
OrderMoveIndex filmOf(const QList<VitalsTrip>& trips, bool withMoves, int filmedLimit = -1)
{
    QList<OrderMoveEvent> events;
    int filmed = 0;
    for (const VitalsTrip& trip : trips) {
        if (filmedLimit >= 0 && filmed >= filmedLimit)
            break;
        events.append({trip.openMs + 40, QStringLiteral("fill"), trip.symbol, QStringLiteral("BUY 1 @ 5000")});
        if (withMoves && filmed % 3 == 0)
            events.append({trip.openMs + 180000, QStringLiteral("order_modify"), trip.symbol,
                           QStringLiteral("move #7 -> 4996.00")});
        ++filmed;
    }
    return buildOrderMoveIndex(events);
}

} // namespace

int runVitalsChecks(std::FILE* out)
{
    CheckReporter report(QStringLiteral("vitals"), out);
    const QList<VitalsTrip> history = historyTrips();
    const VitalsBaseline baseline = computeVitalsBaseline(history);
    const VitalsSizeStats es = baseline.bySymbol.value(QStringLiteral("ES"));

    report.check(hasVitalsHistory(baseline) && baseline.sessions == 6 && baseline.trades == 36,
                 QStringLiteral("six sessions, 36 trades: a baseline"));
    report.check(std::abs(baseline.medianGapMin - 30.0) < 1e-9 && baseline.gapCount == 30,
                 QStringLiteral("median gap 30 min over 30 in-day gaps"));
    report.check(es.sizeCount == 36 && es.medianSize == 1.0, QStringLiteral("ES median size 1"));
    report.check(es.afterLossCount == 12 && es.medianSizeAfterLoss == 1.0,
                 QStringLiteral("12 trips opened right after a loss, median 1"));

    const QStringList pace = linesFor(baseline, threeQuickEntries());
    report.check(pace == QStringList{QStringLiteral("3 entries in 7 min · your median gap 30 min")},
                 QStringLiteral("3 entries in 7 min, stated against the median gap"));
    report.check(linesFor(baseline, threeQuickEntries(), false).isEmpty(),
                 QStringLiteral("an add never restates the pace"));
    {
        TodayTrips today;
        today.add(0, 2, 1, 20).add(25, 5, 1, 30).add(50, 0, 1, 0);
        report.check(linesFor(baseline, today).isEmpty(), QStringLiteral("entries at the trader's own pace: nothing"));
    }
    {
        TodayTrips today;
        today.add(0, 1, 1, 20).add(1, 0, 1, 0);
        report.check(linesFor(baseline, today).isEmpty(), QStringLiteral("two quick entries are not a run"));
    }
    report.check(linesFor(baseline, twoLotsAfterLoss(-120))
                     == QStringList{QStringLiteral("ES size 2 right after a loss · your median after a loss 1")},
                 QStringLiteral("2 lots right after a loss, against the size after past losses"));
    report.check(linesFor(baseline, twoLotsAfterLoss(120)).isEmpty(), QStringLiteral("the same size after a win: nothing"));
    {
        TodayTrips today;
        today.add(0, 5, 1, -120).add(5, 0, 3, 0);
        const QStringList lines = linesFor(baseline, today);
        report.check(lines.size() == 1 && lines.front().startsWith(QLatin1String("ES size 3")),
                     QStringLiteral("a stop-and-reverse is right after the loss"));
    }
    {
        TodayTrips today;
        today.trips.append({QStringLiteral("ES"), today.t - 20 * 60 * kMinuteMs, today.t - 19 * 60 * kMinuteMs, 1, -300,
                            today.today.addDays(-1)});
        today.add(0, 0, 3, 0);
        report.check(linesFor(baseline, today).isEmpty(),
                     QStringLiteral("yesterday's loss does not follow today's first trade"));
    }
    {
        TodayTrips today;
        today.add(0, 5, 1, -120, "ES").add(40, 0, 5, 0, "CL");
        report.check(linesFor(baseline, today).isEmpty(),
                     QStringLiteral("a symbol with no history of its own: nothing about size"));
    }
    const VitalsBaseline fewLosses = computeVitalsBaseline(historyTrips([](int overall) {
        return overall == 1 || overall == 7 || overall == 13 ? -40.0 : 40.0;
    }));
    report.check(fewLosses.bySymbol.value(QStringLiteral("ES")).medianSizeAfterLoss == 0.0,
                 QStringLiteral("3 after-loss trips: no after-loss median"));
    report.check(linesFor(fewLosses, twoLotsAfterLoss(-120))
                     == QStringList{QStringLiteral("ES size 2 right after a loss · your median 1")},
                 QStringLiteral("falls back to the plain median and names it"));
    const VitalsBaseline fourSessions = computeVitalsBaseline(history.mid(0, 24));
    report.check(!hasVitalsHistory(fourSessions) && linesFor(fourSessions, threeQuickEntries()).isEmpty(),
                 QStringLiteral("four sessions: no baseline, nothing stated"));
    const VitalsTranslate german = [](const QString& english) {
        if (english == QString::fromUtf8(kVitalsPaceLine))
            return QStringLiteral("%1 Einstiege in %2 Min. · dein Median-Abstand %3 Min.");
        return english;
    };
    report.check(linesFor(baseline, threeQuickEntries(), true, german)
                     == QStringList{QStringLiteral("3 Einstiege in 7 Min. · dein Median-Abstand 30 Min.")},
                 QStringLiteral("translated template, numbers after"));

    // The sixth session was never filmed: its trips are not trades without moves.
    QList<VitalsTrip> filmed;
    for (const VitalsTrip& trip : history) {
        if (trip.tradeDate != QDate(2026, 9, 6))
            filmed.append(trip);
    }
    const VitalsMoveBaseline moves = orderMoveBaseline(history, filmOf(filmed, true));
    report.check(moves.trades == 30 && moves.p90 == 1,
                 QStringLiteral("30 filmed trades (the unfilmed session is not zero moves), p90 1"));
    report.check(vitalsMoveThreshold(moves) == 3, QStringLiteral("never stated under three moves"));
    const auto moveLine = [&](const VitalsMoveBaseline& b, int count) {
        return vitalsMoveLine(b, QStringLiteral("ES"), count, {});
    };
    report.check(moveLine(moves, 2).isEmpty(), QStringLiteral("2 moves: nothing"));
    report.check(moveLine(moves, 3) == QStringLiteral("3 order moves on this ES trade · 9 in 10 of your trades have 1 or fewer"),
                 QStringLiteral("the third move is stated against the trader's own 90th percentile"));
    report.check(moveLine(moves, 4).isEmpty() && !moveLine(moves, 6).isEmpty() && moveLine(moves, 7).isEmpty(),
                 QStringLiteral("stated once, and again at twice that"));
    const VitalsMoveBaseline still = orderMoveBaseline(history, filmOf(filmed, false));
    report.check(moveLine(still, 3) == QStringLiteral("3 order moves on this ES trade · 9 in 10 of your trades have none"),
                 QStringLiteral("a trader who never moves orders: 'have none'"));
    const VitalsMoveBaseline short29 = orderMoveBaseline(history, filmOf(filmed, true, 29));
    report.check(short29.trades == 29 && short29.p90 < 0, QStringLiteral("29 filmed trades: no baseline"));

    std::fprintf(out, "VITALSTEST fails=%d\n", report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
