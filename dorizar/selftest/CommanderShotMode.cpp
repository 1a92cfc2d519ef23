#include "selftest/CommanderShotMode.h"

#include "journal/TradeScorecard.h"
#include "panels/duzatools/CommanderProfileWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/JournalShotFixtures.h"
#include "selftest/ShotImageCheck.h"
#include "ui/UiPalette.h"

#include <QApplication>
#include <QDateTime>
#include <QTimeZone>

namespace veltrane {

namespace {

constexpr QSize kCommanderShotSize(360, 440);
constexpr int kCommanderShowPasses = 12;
constexpr int kCommanderFillPasses = 8;

int64_t utcMs(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 7, day), QTime(hour, minute), QTimeZone::utc()).toMSecsSinceEpoch();
}

struct FixtureTrip {
    int day, openHour, openMinute, closeHour, closeMinute;
    const char* setup; // empty: not linked to the playbook, no planned stop
    const char* note;
    int rating;
    QList<int32_t> marks;
};

bool sameScorecard(const TradeScorecard& a, const TradeScorecard& b)
{
    return a.roundTrips == b.roundTrips && a.daysOnTape == b.daysOnTape && a.hoursOnTape == b.hoursOnTape &&
           a.firstDay == b.firstDay && a.lastDay == b.lastDay && a.playbookLinked == b.playbookLinked &&
           a.playbookStreak == b.playbookStreak && a.topSetup == b.topSetup && a.topSetupCount == b.topSetupCount &&
           a.plannedStop == b.plannedStop && a.riskStreak == b.riskStreak && a.journaled == b.journaled &&
           a.disciplineScore == b.disciplineScore && a.patientMarks == b.patientMarks &&
           a.mistakeMarks == b.mistakeMarks && a.avgHoldMs == b.avgHoldMs;
}

double share(int part, int whole)
{
    return whole > 0 ? double(part) / double(whole) : 0.0;
}

void checkScorecard(CheckReporter& check, const TradeScorecard& card)
{
    check.check(card.roundTrips == 5, QStringLiteral("round trips = 5"));
    check.check(card.daysOnTape == 3, QStringLiteral("days on tape = 3 distinct ET dates"));
    check.check(card.playbookLinked == 4, QStringLiteral("playbook-linked = 4"));
    check.check(card.plannedStop == 4, QStringLiteral("planned-stop = 4"));
    check.check(card.journaled == 4, QStringLiteral("journaled = 4 (note OR rating)"));
    check.check(card.disciplineScore == 2, QStringLiteral("discipline score = +1-1+2 = +2"));
    check.check(card.patientMarks == 3, QStringLiteral("patient marks = 3"));
    check.check(card.mistakeMarks == 1, QStringLiteral("mistake marks = 1"));
    check.check(card.topSetup == QLatin1String("ORB Long") && card.topSetupCount == 3,
                QStringLiteral("top setup = ORB Long x3"));
    check.check(card.playbookStreak == 2, QStringLiteral("playbook streak = 2 (newest back)"));
    check.check(card.riskStreak == 2, QStringLiteral("risk streak = 2 (newest back)"));
    check.check(nearlyEqual(card.avgHoldMs, 1380000.0, 1e-6), QStringLiteral("avg hold = 23m"));
    check.check(nearlyEqual(card.hoursOnTape, 4.83333, 0.01), QStringLiteral("hours on tape = 4.83 (per-day spans)"));
    check.check(card.firstDay == QDate(2026, 7, 6), QStringLiteral("first day = Jul 6"));
    check.check(card.lastDay == QDate(2026, 7, 8), QStringLiteral("last day = Jul 8"));
    check.check(nearlyEqual(share(card.playbookLinked, card.roundTrips), 0.8), QStringLiteral("playbook rate 80%"));
    check.check(nearlyEqual(share(card.plannedStop, card.roundTrips), 0.8), QStringLiteral("risk rate 80%"));
    check.check(nearlyEqual(share(card.journaled, card.roundTrips), 0.8), QStringLiteral("journaled rate 80%"));
}

void checkCallsign(CheckReporter& check)
{
    setCommanderCallsign(QStringLiteral("phantom duza"));
    check.check(commanderCallsign() == QLatin1String("PHANTOM DUZA"), QStringLiteral("callsign upper-cased"));
    setCommanderCallsign(QStringLiteral("  a!!b@@c  "));
    check.check(commanderCallsign() == QLatin1String("ABC"), QStringLiteral("callsign strips punctuation + trims"));
    setCommanderCallsign(QStringLiteral("way too long callsign here 12345"));
    check.check(commanderCallsign().size() == 16, QStringLiteral("callsign clamped to 16 chars"));
}

// The card's round trips, and whether it shows them or its empty state.
void reportCommanderContent(const CommanderProfileWindow& window, const QString& path, std::FILE* out)
{
    reportShotContent(path, {{QStringLiteral("state"), window.hasTrades() ? QStringLiteral("trades") : QStringLiteral("empty")},
                             {QStringLiteral("trips"), QString::number(window.scorecard().roundTrips)}}, out);
}

} // namespace

QList<JournalTrade> commanderFixtureTrades()
{
    const FixtureTrip trips[] = {
        {6, 14, 30, 14, 45, "ORB Long", "clean", 2, {1}},
        {6, 15, 0, 15, 30, "ORB Long", "", 0, {}},
        {7, 14, 0, 14, 10, "", "revenge trade", 1, {9}},
        {8, 13, 0, 13, 20, "VWAP Fade", "", 1, {1, 2}},
        {8, 16, 0, 16, 40, "ORB Long", "good", 3, {}},
    };
    QList<JournalTrade> trades;
    int64_t id = 1;
    for (const FixtureTrip& trip : trips) {
        JournalTrade trade;
        trade.id = id++;
        trade.account = QStringLiteral("LIVE1");
        trade.symbol = QStringLiteral("ES");
        trade.direction = 1;
        trade.openMs = utcMs(trip.day, trip.openHour, trip.openMinute);
        trade.closeMs = utcMs(trip.day, trip.closeHour, trip.closeMinute);
        trade.netPnl = 12345.67;
        trade.grossPnl = 12345.67;
        if (*trip.setup) {
            trade.playbookSnapshotId = 1;
            trade.playbookNodeId = 1;
            trade.playbookLabel = QString::fromUtf8(trip.setup);
            trade.plannedStop = 5000.0;
        }
        trade.note = QString::fromUtf8(trip.note);
        trade.rating = trip.rating;
        trade.tagIds = trip.marks;
        trades.append(trade);
    }
    return trades;
}

QHash<int, int> commanderFixtureMarks()
{
    return {{1, 1}, {2, 1}, {9, -1}};
}

int runCommanderShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    // The card reads the journal and the callsign: both come from a sandbox of their own.
    enterHarnessSandbox(app, QStringLiteral("commandershot"));
    const TemporarySettingsSandbox settings;
    CheckReporter check(QStringLiteral("commandershot"), out);
    const QList<JournalTrade> trades = commanderFixtureTrades();
    const TradeScorecard card = buildTradeScorecard(trades, commanderFixtureMarks());
    checkScorecard(check, card);

    QList<JournalTrade> blind = trades;
    for (JournalTrade& trade : blind) {
        trade.netPnl = 0.0;
        trade.grossPnl = 0.0;
        trade.fees = 0.0;
    }
    check.check(sameScorecard(buildTradeScorecard(blind, commanderFixtureMarks()), card),
                QStringLiteral("P&L-blind: zeroing netPnl changes NOTHING"));
    const TradeScorecard none = buildTradeScorecard({}, commanderFixtureMarks());
    check.check(none.roundTrips == 0 && none.daysOnTape == 0 && !none.firstDay.isValid() && none.hoursOnTape == 0.0,
                QStringLiteral("empty journal = honest zeros, no fabrication"));
    checkCallsign(check);

    app->setStyleSheet(tableStyleSheet());
    setCommanderCallsign(QStringLiteral("PHANTOM"));
    const QString emptyPath = derivedShotPath(path, QStringLiteral("_empty"));
    {
        CommanderProfileWindow window;
        window.resize(kCommanderShotSize);
        window.show();
        runEventPasses(kCommanderShowPasses);
        // The empty book gives the populated card a journal with no trades.
        window.setScorecard(shotBookLeftEmpty() ? none : card);
        runEventPasses(kCommanderFillPasses);
        check.check(!path.isEmpty() && grabShot(&window).save(path), QStringLiteral("populated render saved"));
        reportCommanderContent(window, path, out);
        setCommanderCallsign(QString());
        window.setScorecard(TradeScorecard{});
        runEventPasses(kCommanderShowPasses);
        check.check(!path.isEmpty() && grabShot(&window).save(emptyPath), QStringLiteral("empty-state render saved"));
        reportCommanderContent(window, emptyPath, out);
    }
    std::fprintf(out, "commandershot: %d failure(s); renders: %s , %s\n", check.failures(), path.toUtf8().constData(),
                 emptyPath.toUtf8().constData());
    std::fflush(out);
    return check.failures();
}

} // namespace veltrane
