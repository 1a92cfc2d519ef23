/*
 * Fills a sandboxed journal with known trades and checks two boards of JournalAnalyticsView: how
 * well fills were priced against the book, and what a trade would have made if held to its plan.
 * Fetching is turned off, and the test hands the view JSON bodies built by the fillBoard
 * functions, timed from the view's own job times. The session log and the fills must be stored
 * before the view is set up, and the logged events must arrive before the queue position can be
 * checked. The fill board is checked and pictured first, then the plan board.
 */
#include "selftest/FillBoardMode.h"

#include "journal/JournalAnalyticsView.h"
#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "replay/SessionOrderEvents.h"
#include "replay/SessionRecorder.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/JournalShotFixtures.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <QTimeZone>

#include <array>

namespace veltrane {

namespace {

// One price level of a book, price under "p" and size under "s"; both book bodies are built from
// these.
QJsonObject bookSide(double price, double size)
{
    return QJsonObject{{QStringLiteral("p"), price}, {QStringLiteral("s"), size}};
}

QByteArray snapshotsJson(const QJsonArray& snapshots)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("snapshots"), snapshots}}).toJson(QJsonDocument::Indented);
}

// The session the fill grading reads its order placements from: one limit order, logged
// 45 s before the first fill.
void recordFillBoardSession(int64_t t)
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/sessions");
    // The recursive delete runs only inside the sandbox, so real session recordings are never
    // removed.
    if (isInsideHarnessSandbox(folder))
        QDir(folder).removeRecursively();
    SessionRecorder& recorder = SessionRecorder::instance();
    // The recording starts an hour before the first fill, so the order placed 45 s before it falls
    // inside the session.
    recorder.begin(t - 3600000, folder);
    SessionEvent placed;
    placed.tMs = t - 45000;
    placed.type = SessionEventType::order_submit;
    placed.symbol = QStringLiteral("ES");
    // Side, size and price match the first live fill, which is how one fill alone ends up with a
    // logged limit.
    placed.detail = QStringLiteral("BUY 1 @ 5000.25");
    recorder.append(placed);
}

// Eight fills: a live ES, MES and AAPL round trip, plus an ES one on the sim account. The sim
// trade runs from 60 to 90 s, inside the live ES trade, so mixing up the accounts would change
// both.
void recordFillBoardFills(TradeStore& store, int64_t t)
{
    const QString live = QStringLiteral("APEX-1");
    const QString sim = QStringLiteral("SIM");
    const QString es = QStringLiteral("ES");
    const QString buy = QStringLiteral("BUY");
    const QString sell = QStringLiteral("SELL");
    recordFillFixture(store, es, buy, 1, 5000.25, live, t);
    // Set between entry and exit, while the live trade is open, and for that account only; it is
    // the single bracket the plan board finds.
    store.setPlannedStopTarget(es, 4998.0, 5004.0, live, QString());
    recordFillFixture(store, es, sell, 1, 5002.0, live, t + 120000);
    recordFillFixture(store, QStringLiteral("MESZ6"), sell, 2, 5010.0, live, t + 3600000);
    recordFillFixture(store, QStringLiteral("MESZ6"), buy, 2, 5008.5, live, t + 3720000);
    recordFillFixture(store, es, buy, 1, 5000.0, sim, t + 60000);
    recordFillFixture(store, es, sell, 1, 5001.0, sim, t + 90000);
    recordFillFixture(store, QStringLiteral("AAPL"), buy, 10, 230.1, live, t + 7200000);
    recordFillFixture(store, QStringLiteral("AAPL"), sell, 10, 231.0, live, t + 7260000);
}

void saveFillBoard(JournalAnalyticsView& view, const QString& path)
{
    // Lets pending layout and paint events run, so the picture shows the current board.
    runEventPasses(10);
    view.grab().save(path);
}

} // namespace

QByteArray fillBoardTopOfBook(int64_t fillMs, int index)
{
    // The bid depends on whether the job index is even or odd, giving two different fixed books,
    // each one tick wide.
    const double bid = index % 2 == 0 ? 5000.0 : 5008.25;
    QJsonArray snapshots;
    // One snapshot a second from 3 s before the fill to 61 s after it, 65 in all, so there is a
    // book on both sides of the fill and for a full minute beyond.
    for (int64_t ms = fillMs - 3000; ms <= fillMs + 61000; ms += 1000)
        snapshots.append(QJsonObject{{QStringLiteral("t"), double(ms)},
                                     {QStringLiteral("bids"), QJsonArray{bookSide(bid, 5)}},
                                     {QStringLiteral("asks"), QJsonArray{bookSide(bid + 0.25, 5)}}});
    return snapshotsJson(snapshots);
}

QByteArray fillBoardQueueBook(int64_t placedMs)
{
    // The snapshot is 400 ms older than the order, so it shows the queue as the order found it.
    // Seven contracts rest at its price of 5000.25; the 30 one tick lower must not be counted, or
    // the answer would be 37.
    return snapshotsJson(QJsonArray{QJsonObject{
        {QStringLiteral("t"), double(placedMs - 400)},
        {QStringLiteral("bids"), QJsonArray{bookSide(5000.25, 7), bookSide(5000.0, 30)}},
        {QStringLiteral("asks"), QJsonArray{bookSide(5000.5, 9)}},
    }});
}

QByteArray fillBoardPlanBars(int64_t planMs)
{
    // The highs climb past the 5004 target, touching it in the third bar and passing it in the
    // fourth, while the low of 4999.75 stays above the 4998 stop in every bar.
    static constexpr std::array<double, 4> kHighs{5000.5, 5003.0, 5004.0, 5004.5};
    // Rounds down to the start of the minute, since bars begin on whole minutes; bar times are
    // then written in seconds, not milliseconds.
    const int64_t minute = planMs - planMs % 60000;
    QJsonArray bars;
    for (size_t i = 0; i < kHighs.size(); ++i)
        bars.append(QJsonObject{{QStringLiteral("time"), double((minute + int64_t(i) * 60000) / 1000)},
                                {QStringLiteral("open"), 5000.25},
                                {QStringLiteral("high"), kHighs[i]},
                                {QStringLiteral("low"), 4999.75},
                                {QStringLiteral("close"), kHighs[i] - 0.25}});
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), bars}}).toJson(QJsonDocument::Indented);
}

int runFillBoardTest(QApplication* app, const QString& value, std::FILE* out)
{
    const TemporarySettingsSandbox settings;
    const QString dbPath = enterSeededJournalSandbox(app, QStringLiteral("fillboard"), settings);
    // Nothing may be recorded until the path is known to be the sandbox, because the fixtures
    // below write trades into the store.
    if (!dbPath.contains(QLatin1String("harness/fillboard"))) {
        std::fprintf(out, "fillboard: FAIL journal is not sandboxed\n");
        std::fflush(out);
        return 1;
    }
    CheckReporter report(QStringLiteral("fillboard"), out);
    TradeStore& store = TradeStore::instance();
    const int64_t t =
        QDateTime(QDate(2026, 9, 21), QTime(10, 5), QTimeZone("America/New_York")).toMSecsSinceEpoch();
    recordFillBoardSession(t);
    // With the book left empty there are no jobs, and the checks below are then meant to fail.
    if (!shotBookLeftEmpty())
        recordFillBoardFills(store, t);

    JournalAnalyticsView view;
    view.setSessionEventsLoader(recordedSessionEventsLoader());
    // Comes before the boards are chosen, so that the only market data the view sees is what this
    // test hands it.
    view.disableFetching();
    view.resize(1100, 520);
    view.setFilter(TradeFilter{}, QStringLiteral("ALL"));
    view.setBoard(5);
    const int jobs = view.bookItemCount();
    report.check(jobs == 6, QStringLiteral("six live fills are jobs, the two sim fills are not (got %1)").arg(jobs));

    // The session files are read on the pool; their events come back through the loop.
    QElapsedTimer waited;
    waited.start();
    // Gives up after five seconds; the logged limit is then not found and its check fails, instead
    // of the test hanging.
    while (!view.bookEventsApplied && waited.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }

    int booksHanded = 0;
    for (int i = 0; i < jobs; ++i) {
        // A fill with no book key has no recorded book to read. That is the case for both AAPL
        // fills, so four of the six get a body.
        if (view.fillJobBookKey(i).isEmpty())
            continue;
        view.ingestTopOfBookNow(i, fillBoardTopOfBook(view.fillJobTime(i), i));
        ++booksHanded;
    }
    int logged = 0;
    for (int i = 0; i < jobs; ++i) {
        // Reads what the session events brought in, so this loop has to follow the wait above.
        if (!view.fillJobHasLoggedLimit(i))
            continue;
        ++logged;
        view.ingestBookWindowNow(i, fillBoardQueueBook(view.fillJobPlacedTime(i)));
    }
    // A reference into the view, so it shows the totals after all the books handed over above.
    const FillQualitySummary& fills = view.bookSummary;
    report.check(logged == 1 && fills.queueSamples == 1 && nearlyEqual(fills.queueAheadMedian, 7.0),
                 QStringLiteral("the logged limit joined behind 7 contracts; unlogged fills stay unknown "
                                "(placed %1 n %2 median %3)")
                     .arg(QString::number(logged), QString::number(fills.queueSamples),
                          QString::number(fills.queueAheadMedian)));
    report.check(booksHanded == 4 && fills.fillCount == 6 && fills.graded == 4 && fills.noRecordedBook == 2,
                 QStringLiteral("four fills graded on recorded books, two on AAPL counted as no book "
                                "(fills %1 graded %2 noBook %3)")
                     .arg(QString::number(fills.fillCount), QString::number(fills.graded),
                          QString::number(fills.noRecordedBook)));
    report.check(!fills.costliest.isEmpty() && fills.costliest.first().bookSymbol == QLatin1String("ES"),
                 QStringLiteral("every grade names the book it read (MES on ES)"));

    const bool pictures = value.endsWith(QLatin1String(".png"));
    if (pictures) {
        applyApplicationStyle(app);
        view.show();
        saveFillBoard(view, value);
        reportShotContent(value, {{QStringLiteral("fills"), QString::number(fills.fillCount)},
                                  {QStringLiteral("graded"), QString::number(fills.graded)}}, out);
    }

    // Switched only after the first picture is saved, since both pictures are taken of the same
    // view.
    view.setBoard(6);
    const int plans = view.barItemCount();
    report.check(plans == 1, QStringLiteral("one trade had a bracket, one plan to replay (got %1)").arg(plans));
    // The suffix is added to the whole name, so "a.png" is joined by "a.png.plan.png".
    const QString planPicture = value + QStringLiteral(".plan.png");
    if (plans == 1) {
        view.ingestBarsNow(0, fillBoardPlanBars(view.planTime(0)));
        const PlanReplaySummary& plan = view.planSummary;
        // From an entry at 5000.25, the target at 5004 is 3.75 points, 3.75 x 50 = $187.50. The
        // real exit at 5002 made 1.75 points, or $87.50, so the plan did better.
        report.check(plan.considered == 1 && plan.replayed == 1 && plan.planBetter == 1 &&
                         nearlyEqual(plan.planSum, 187.5, 1e-6) && nearlyEqual(plan.actualSum, 87.5, 1e-6),
                     QStringLiteral("held to plan: target a tick through, $187.50 against $87.50 (plan %1 actual %2)")
                         .arg(QString::number(plan.planSum), QString::number(plan.actualSum)));
    }
    // Drawn whatever the plans: an empty board must be seen failing its content.
    if (pictures) {
        saveFillBoard(view, planPicture);
        reportShotContent(planPicture, {{QStringLiteral("plans"), QString::number(plans)},
                                        {QStringLiteral("replayed"), QString::number(view.planSummary.replayed)}},
                          out);
    }

    std::fprintf(out, "fillboard: %s (%d failure(s))\n", report.failures() == 0 ? "PASSED" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
