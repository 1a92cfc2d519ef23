/*
 * Plays a made-up ES tape through a real GameFilmWindow that carries an evaluation run, then
 * checks the run and the window against each other. The run is shared between the test and the
 * window, so fills made by the window show up in the test's own pointer. Order matters: sandbox
 * first, then the evaluation, then the tape that opens the session, then the orders, and only then
 * playback to the end. A second window with its own run covers a load that fails. The picture,
 * when asked for, shows the finished first window.
 */
#include "selftest/EvalWindowMode.h"

#include "journal/JournalDb.h"
#include "replay/EvalRun.h"
#include "replay/GameFilmWindow.h"
#include "replay/ReplayFeed.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>
#include <memory>

namespace veltrane {

namespace {

constexpr int kEvalWindowTicks = 600;
// Wall-clock limit for playback, so a tape that never finishes turns into a failed check and not a
// hang.
constexpr int kEvalWindowPlayLimitMs = 30000;

// Tightens the first preset so that one short tape reaches every rule: at $50 a point, a single
// contract hits the $100 daily limit after 2 points, and one session makes the first day the last.
std::shared_ptr<EvalRun> evalWindowRun()
{
    const QList<EvalAccountRules> presets = evalAccountPresets();
    EvalAccountRules rules = presets.isEmpty() ? EvalAccountRules{} : presets.first();
    rules.maxContracts = 2;
    rules.dailyLossLimit = 100;
    rules.sessions = 1;
    return std::make_shared<EvalRun>(rules, 50.0);
}

double evalWindowQuarter(double value)
{
    // Rounds to the ES tick of 0.25: 7000.14 x 4 = 28000.56 rounds to 28001, which gives 7000.25.
    return std::round(value * 4.0) / 4.0;
}

// Several passes, because handling one event can queue another that a single pass may leave
// waiting.
void evalWindowPump(int times)
{
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

void evalWindowPlayToEnd(GameFilmWindow& window)
{
    ReplayFeed* feed = window.feed();
    feed->setSpeed(16);
    feed->play();
    QElapsedTimer wall;
    wall.start();
    // The feed advances through the event loop, so the loop has to be run here for playback to
    // progress at all. Leaving on the time limit is not reported here; the first check of
    // evalWindowCheckRun catches it.
    while (feed->state() != ReplayFeed::State::Finished && wall.elapsed() < kEvalWindowPlayLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Lets work queued by the last prints, such as the end of the run, reach the window before
    // anything is read.
    evalWindowPump(20);
}

void evalWindowCheckRun(CheckReporter& report, GameFilmWindow& window, const EvalRun& run)
{
    report.check(window.feed()->state() == ReplayFeed::State::Finished, QStringLiteral("the tape played to its end"));
    const QList<EvalDaySummary>& days = run.days();
    // At least two fills are expected, the entry and the flattening. The size test comes first, so
    // first() is not called on an empty list.
    report.check(days.size() == 1 && days.first().hitDailyLimit && days.first().fills >= 2,
                 QStringLiteral("the $100 daily limit ended the day (days %1)").arg(days.size()));
    report.check(run.position() == 0, QStringLiteral("the day ended flat"));
    const double dayPnl = days.isEmpty() ? 0.0 : days.first().dayPnl;
    // The flattening fills at the market and may overshoot the limit, so the loss is given a band:
    // from about $100 to under $200, which leaves one contract up to 2 points of slack.
    report.check(days.size() == 1 && dayPnl < -99.0 && dayPnl > -200.0,
                 QStringLiteral("the lockout flattened near the limit (day %1)").arg(dayPnl));
    report.check(run.status() == EvalStatus::Ended && window.evalReportVisible() && !window.nextSessionButtonVisible(),
                 QStringLiteral("one session short of the target ends the run and opens the report"));
    const QString line = window.evalBannerText();
    report.check(line.startsWith(QLatin1String("ENDED")), QStringLiteral("the eval line says so (got '%1')").arg(line));
}

// Uses a fresh run and window, since the first run has ended and could not show that a failed load
// leaves a run waiting at session zero.
void evalWindowCheckRetry(CheckReporter& report)
{
    const std::shared_ptr<EvalRun> run = evalWindowRun();
    GameFilmWindow window(nullptr, true);
    window.resize(1400, 820);
    // Two days are queued so that a wrong step forward to 2026-09-22 would show in the button text
    // and the session index.
    window.beginEvaluationWithRun(run, {QStringLiteral("2026-09-21"), QStringLiteral("2026-09-22")});
    // The error is delivered by a direct call, so no network or timeout is involved.
    window.onFeedError(QStringLiteral("replay fetch failed: timeout"));
    const QString retry = window.nextSessionButtonText();
    report.check(window.nextSessionButtonVisible() && retry.startsWith(QLatin1String("RETRY"))
                     && retry.contains(QLatin1String("2026-09-21")),
                 QStringLiteral("a failed load offers the same day again (got '%1')").arg(retry));
    report.check(!window.evalActive() && window.evalSessionIndex() == 0 && window.nextEvalSessionIndex() == 0
                     && run->status() == EvalStatus::Running && run->sessionNumber() == 0,
                 QStringLiteral("and neither counts it nor moves past it"));
}

} // namespace

QByteArray evalWindowTestTape()
{
    const qint64 base = QDateTime(QDate(2026, 9, 21), QTime(13, 30), QTimeZone::utc()).toMSecsSinceEpoch();
    QJsonArray ticks;
    for (int i = 0; i < kEvalWindowTicks; ++i) {
        const bool rising = i < 200;
        // The rise goes from 7000 to 7004 over 200 prints. The fall starts again from 7004 at
        // print 200 and ends at 7004 - 0.0225 x 399 = 6995.02, rounded to 6995. A long from 7000
        // is thus down 2 points about five seconds into the fall.
        const double raw = rising ? 7000.0 + 0.02 * i : 7004.0 - 0.0225 * (i - 200);
        ticks.append(QJsonObject{
            {QStringLiteral("t"), double((base + 20LL * i) * 1000)},
            {QStringLiteral("p"), evalWindowQuarter(raw)},
            {QStringLiteral("s"), 5},
            {QStringLiteral("side"), rising ? QStringLiteral("b") : QStringLiteral("s")},
        });
    }
    // The window is given in milliseconds while the ticks are in microseconds. It runs from 50 ms
    // before the first print to 70 ms after the last one, at base + 11,980.
    const QJsonObject tape{
        {QStringLiteral("symbol"), QStringLiteral("ES")},
        {QStringLiteral("from"), double(base - 50)},
        {QStringLiteral("to"), double(base + 12050)},
        {QStringLiteral("ticks"), ticks},
        {QStringLiteral("count"), kEvalWindowTicks},
        {QStringLiteral("truncated"), false},
        {QStringLiteral("clamped"), false},
    };
    return QJsonDocument(tape).toJson(QJsonDocument::Compact);
}

int runEvalWindowChecks(QApplication* app, const QString& selectorValue, std::FILE* out)
{
    // The film window plays cues and speaks at a drill's end: silent before any sound exists.
    qputenv("VELTRANE_SILENT", "1");
    const TemporarySettingsSandbox settings;
    enterHarnessSandbox(app, QStringLiteral("evalwindow"));
    // A journal opened before the sandbox is the user's own: never deleted.
    const QString dbPath = liveJournalDbPath();
    // Must come before the removal below: once the file is deleted, a wrong path could not be
    // undone.
    if (!isInsideHarnessSandbox(dbPath)) {
        std::fprintf(out, "evalwindow: FAIL journal is not sandboxed\n");
        std::fflush(out);
        return 1;
    }
    // A journal left by an earlier run would mix its trades with this one's.
    QFile::remove(dbPath);
    applyApplicationStyle(app);
    CheckReporter report(QStringLiteral("evalwindow"), out);

    const std::shared_ptr<EvalRun> run = evalWindowRun();
    auto window = std::make_unique<GameFilmWindow>(nullptr, true);
    window->resize(1400, 820);
    window->beginEvaluationWithRun(run, {QStringLiteral("2026-09-21")});
    // The empty history is a session tape with no prints.
    window->loadSessionJson(QStringLiteral("ES"), shotHistoryLeftEmpty() ? QByteArrayLiteral("{\"symbol\":\"ES\",\"ticks\":[],\"count\":0}")
                                                                          : evalWindowTestTape());
    report.check(run->inSession() && run->sessionNumber() == 1, QStringLiteral("the session begins when its tape loads"));

    // Placed before playback, and refused on size alone: 3 against the cap of 2 set in
    // evalWindowRun.
    window->placeTestOrder(true, 3);
    report.check(window->lastOrderMessage().contains(QLatin1String("Max 2")),
                 QStringLiteral("a 3-lot is refused at the 2-contract cap (got '%1')").arg(window->lastOrderMessage()));
    // This order is the position the falling tape later locks out. An empty message also shows
    // that the earlier refusal text was cleared.
    window->placeTestOrder(true, 1);
    report.check(window->lastOrderMessage().isEmpty(), QStringLiteral("a 1-lot goes through"));

    window->show();
    evalWindowPump(10);
    evalWindowPlayToEnd(*window);
    evalWindowCheckRun(report, *window, *run);
    evalWindowCheckRetry(report);

    // The picture comes after the checks, and its content report is not added to the failure
    // count.
    if (selectorValue.endsWith(QLatin1String(".png"))) {
        evalWindowPump(10);
        window->grab().toImage().save(selectorValue);
        reportShotContent(selectorValue,
                          {{QStringLiteral("days"), QString::number(run->days().size())},
                           {QStringLiteral("traded"), QString::number(run->daysTraded())}},
                          out);
    }
    std::fprintf(out, "evalwindow: %s (%d failure(s))\n", report.failures() ? "FAILED" : "PASSED", report.failures());
    std::fflush(out);
    window.reset();
    return report.failures();
}

} // namespace veltrane
