/*
 * Drives the shell window's background requests for charts against a scripted HTTP server, and its
 * order-move habit against a recorded session written to a temporary folder. The request tests
 * ask, wait for the request to arrive, let the answer be handled, and then read the guard
 * properties and data left on the chart or shell. The habit tests start a fit, wait for its
 * running flag to clear, and then report moves and read the counts and the status bar button. Time
 * comes from a replaceable clock on the shell, so buckets and trade days change without waiting.
 * The trade store, toast manager, session recorder and Qt message handler are shared by the whole
 * process, so what a test sets there has to be undone.
 */
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "journal/TradeStore.h"
#include "marketdata/NetworkWorker.h"
#include "marketdata/PanelDataFetcher.h"
#include "panels/gamma/GexProfileWindow.h"
#include "shell/ShellContextState.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellMarketDockState.h"
#include "ui/ToastManager.h"
#include "RecordedSession.h"

#include "ShellTestSupport.h"
#include "services/tests/LogTestSupport.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QNetworkReply>
#include <QThread>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

// A message handler is a plain function and can capture nothing, so it shares its lines with the
// log object through this function's static list.
QStringList& contextRequestQtLines()
{
    static QStringList lines;
    return lines;
}

void captureContextRequestQtLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    contextRequestQtLines().append(text);
}

// The Qt message log's lines while it lives; the failure handlers write there.
class ContextRequestQtLog {
public:
    // The former handler is kept for the destructor to put back. The list outlives any one log
    // object, so it is emptied here, or a line from an earlier test could satisfy said().
    ContextRequestQtLog() : previous_(qInstallMessageHandler(captureContextRequestQtLine))
    {
        contextRequestQtLines().clear();
    }
    ~ContextRequestQtLog() { qInstallMessageHandler(previous_); }
    // Matches the start of a line, so details that a handler appends after the fixed text do not
    // matter.
    bool said(const char* text) const
    {
        for (const QString& line : contextRequestQtLines())
            if (line.startsWith(QLatin1String(text)))
                return true;
        return false;
    }

private:
    QtMessageHandler previous_;
};

// 2026-03-02 15:00 UTC, inside a New York trade day; the buckets are counted from it.
constexpr qint64 kContextTestNowMs = 1'772'463'600'000;

class ContextRequestsTest : public testing_support::ShellFixture {
protected:
    // The order matters: the server listens before its address goes into the environment, and the
    // window is built after that, so it finds the test server from its first request on.
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(backend.listen());
        address.emplace("VELTRANE_BACKEND_URL", backend.baseUrl().toStdString());
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // The clock reads the fixture's `now` at each call, so a test moves the shell's time by
        // changing that field. The fetchers the window already owns are counted next, as the zero
        // point for pendingFetchers().
        shell->contextState->contextClock = [this] { return now; };
        baseFetchers = int(shell->findChildren<PanelDataFetcher*>(QString(), Qt::FindDirectChildrenOnly).size());
    }
    void TearDown() override
    {
        // The window goes first, while the server and the address variable it was built with still
        // exist.
        shell.reset();
        address.reset();
        ShellFixture::TearDown();
    }

    // Counts direct children of the window beyond those it was built with. Fetchers that belong to
    // a chart or panel inside the window are left out.
    int pendingFetchers() const { return int(shell->findChildren<PanelDataFetcher*>(QString(), Qt::FindDirectChildrenOnly).size()) - baseFetchers; }
    // Every fetcher made for a request is gone once its answer was handled.
    bool settles() { return QTest::qWaitFor([this] { return pendingFetchers() == 0; }, 5000); }

    test::TestHttpServer backend;
    std::optional<testing_support::ScopedEnv> address;
    std::unique_ptr<MainShellWindow> shell;
    qint64 now = kContextTestNowMs;
    int baseFetchers = 0;
    // Built with the fixture, before SetUp, and destroyed after TearDown, so it also catches what
    // the window logs while it starts and closes.
    ContextRequestQtLog qtLog;
};

TEST_F(ContextRequestsTest, AFailedPeriodLevelsRequestIsAskedAgainAndASuccessWaitsForTheNextBucket)
{
    // The replies are used in order, first the failure and then the levels. In the second body the
    // zero poc, the text val and the zero weekOpen are no usable prices, so vah alone becomes a
    // level: PW VAH at 5012.5.
    backend.script("/api/chart/levels",
                   {test::replyWithBody("nope", 404),
                    test::replyWithBody(R"({"pw":{"poc":0,"vah":5012.5,"val":"x"},"weekOpen":0})")});
    auto* chart = new ChartCanvasV3(nullptr, shell.get());

    shell->fetchPeriodLevels(chart, QStringLiteral("ES"));
    ASSERT_TRUE(backend.waitForRequests(1));
    EXPECT_EQ(backend.requests().first().target, QByteArray("/api/chart/levels?symbol=ES"));
    ASSERT_TRUE(settles());
    EXPECT_EQ(chart->property("_periodLvlSym").toString(), QString()) << "a failure releases the guard";
    EXPECT_TRUE(qtLog.said("period-levels fetch failed"));

    // Asked again with the clock unmoved. This passes because the failure emptied the chart's
    // _periodLvlSym property; had the guard been kept, the request would wait for the next bucket.
    shell->fetchPeriodLevels(chart, QStringLiteral("ES"));
    ASSERT_TRUE(backend.waitForRequests(2));
    ASSERT_TRUE(settles());
    ASSERT_EQ(chart->parts().overlays.market.periodLevels().size(), 1);
    EXPECT_EQ(chart->parts().overlays.market.periodLevels().first().price, 5012.5);
    EXPECT_EQ(chart->parts().overlays.market.periodLevels().first().label, QByteArray("PW VAH"));
    EXPECT_EQ(chart->parts().overlays.market.periodLevels().first().kind, 0);

    // A refused request leaves nothing to wait for, so the test gives a wrong one 50 ms to show up
    // before it counts.
    shell->fetchPeriodLevels(chart, QStringLiteral("ES"));
    QTest::qWait(50);
    // Only this path: a slow run lets the shell's other context requests in meanwhile.
    EXPECT_EQ(backend.requestsTo("/api/chart/levels").size(), 2) << "same ten-minute bucket";
    // The test's clock starts exactly on a bucket edge: 1772463600000 is 2954106 times 600000.
    // Adding 600000 therefore lands on the first millisecond of bucket 2954107, the earliest time
    // at which a new request is due.
    now += 600000;
    shell->fetchPeriodLevels(chart, QStringLiteral("ES"));
    EXPECT_TRUE(backend.waitForRequests(3)) << "the next bucket asks again";
}

TEST_F(ContextRequestsTest, APeriodLevelsFailureForAClosedChartOnlyLogsAndFreesItsFetcher)
{
    backend.script("/api/chart/levels", {test::HttpReply{404, {}, "gone", 200}});
    QPointer<ChartCanvasV3> chart = new ChartCanvasV3(nullptr, shell.get());
    shell->fetchPeriodLevels(chart, QStringLiteral("NQ"));
    ASSERT_TRUE(backend.waitForRequests(1));
    // The request is already out when the chart is deleted, so the failure handler runs without a
    // chart to release. Deleting a child also takes it off the window's child list, so the window
    // does not delete it a second time.
    delete chart.data();

    ASSERT_TRUE(settles());
    EXPECT_TRUE(qtLog.said("period-levels fetch failed"));
}

TEST_F(ContextRequestsTest, APreloadFailureLetsTheNextRequestFetchAgain)
{
    // The good answer has its bars out of order and mixes in a zero time, a negative close and a
    // text time, so it checks filtering and sorting together.
    backend.script("/api/chart", {test::replyWithBody("down", 404),
                                  test::replyWithBody(R"({"ohlc":[{"time":1772463000,"close":5001.25},)"
                                                      R"({"time":1772462940,"close":5000.5},)"
                                                      R"({"time":0,"close":5000},{"time":1772463060,"close":-1},)"
                                                      R"({"time":"x","close":5002}]})")});
    // Only this road's requests count: a panel of another case may still be finishing one.
    const auto chartRequestsReach = [this](qsizetype count) {
        return QTest::qWaitFor([&] { return backend.requestsTo("/api/chart").size() >= count; }, 5000);
    };
    shell->preloadChartBars(QStringLiteral("ES"));
    ASSERT_TRUE(chartRequestsReach(1));
    ASSERT_TRUE(settles());
    EXPECT_TRUE(qtLog.said("gex session-path fetch failed"));

    shell->preloadChartBars(QStringLiteral("ES"));
    ASSERT_TRUE(chartRequestsReach(2)) << "a failed preload does not hold the root";
    ASSERT_TRUE(settles());
    const QList<QPointF> history = shell->gammaState->gexSpotHistoryByRoot.value(QStringLiteral("ES"));
    ASSERT_EQ(history.size(), 2) << "bars without a positive time and close are left out";
    // The earlier bar comes first although it was sent second, and its time in seconds has become
    // milliseconds: 1772462940 is now 1772462940000.
    EXPECT_EQ(history[0], QPointF(1772462940000.0, 5000.5));
    EXPECT_EQ(history[1], QPointF(1772463000000.0, 5001.25));

    // The successful preload was made at the unmoved clock. At 30 s the root is still held and at
    // 60 s it is free. The refused call in between must not renew the hold, or the last call would
    // come just 30 s into a new one and be refused too.
    now += 30000;
    shell->preloadChartBars(QStringLiteral("ES"));
    QTest::qWait(50);
    EXPECT_EQ(backend.requestsTo("/api/chart").size(), 2) << "one preload per root every 55 s";
    now += 30000;
    shell->preloadChartBars(QStringLiteral("ES"));
    EXPECT_TRUE(chartRequestsReach(3));
}

TEST_F(ContextRequestsTest, APreloadSeedsTheGammaWindowOfItsRoot)
{
    backend.script("/api/chart", {test::replyWithBody(R"({"ohlc":[{"time":1772463000,"close":5001.25}]})")});
    // The window is given its symbol and registered in the dock state before the preload, because
    // the answer is handed on to the gamma window found there for the same root.
    auto* gamma = new GexProfileWindow(nullptr, nullptr, shell.get());
    gamma->onSymbolChanged(QStringLiteral("ES"));
    shell->marketDockState->gexProfileWindow = gamma;

    shell->preloadChartBars(QStringLiteral("ES"));
    ASSERT_TRUE(backend.waitForRequests(1));
    ASSERT_TRUE(settles());
    EXPECT_TRUE(gamma->hasShellHistory);
    // The single bar becomes both the trail's one point and the current spot.
    ASSERT_EQ(gamma->spotTrail.size(), 1);
    EXPECT_EQ(gamma->spotTrail.front().y(), 5001.25);
    EXPECT_EQ(gamma->spot, 5001.25);
}

TEST_F(ContextRequestsTest, HeatHistoryIsGuardedPerBucketAndReleasedOnFailure)
{
    // Three answers in order, one for each outcome of the guard: no episodes, a failure, and one
    // recorded episode.
    backend.script("/replay/depth/episodes",
                   {test::replyWithBody(R"({"episodes":[]})"), test::replyWithBody("no", 404),
                    test::replyWithBody(R"({"episodes":[{"p":5000,"s":12,"t0":1,"t1":2}]})")});
    auto* chart = new ChartCanvasV3(nullptr, shell.get());
    // Only this road's requests count: a panel of another case may still be finishing one.
    const auto heatRequestsReach = [this](qsizetype count) {
        return QTest::qWaitFor([&] { return backend.requestsTo("/replay/depth/episodes").size() >= count; }, 5000);
    };

    chart->setHeatmapEnabled(false);
    shell->fetchDepthHeatHistory(chart, QStringLiteral("ES"));
    QTest::qWait(50);
    EXPECT_TRUE(backend.requestsTo("/replay/depth/episodes").isEmpty()) << "a chart without its heatmap asks for nothing";

    chart->setHeatmapEnabled(true);
    shell->fetchDepthHeatHistory(chart, QStringLiteral("ES"));
    ASSERT_TRUE(heatRequestsReach(1));
    const QUrlQuery query(QString::fromLatin1(backend.requestsTo("/replay/depth/episodes").first().query));
    // The request covers the 24 hours that end at the shell's clock, here from 1772377200000 to
    // 1772463600000.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("to")), QString::number(now));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("from")), QString::number(now - 86400000));
    ASSERT_TRUE(settles());
    // The guard holds the symbol and the number of the five-minute bucket. With this clock that is
    // 1772463600000 / 300000, so the key is ES@5908212 and a second request in the same bucket is
    // refused.
    const QString bucketKey = QStringLiteral("ES@%1").arg(now / 300000);
    EXPECT_EQ(chart->property("_heatSeedSym").toString(), bucketKey) << "no episodes: held for this bucket";
    shell->fetchDepthHeatHistory(chart, QStringLiteral("ES"));
    QTest::qWait(50);
    EXPECT_EQ(backend.requestsTo("/replay/depth/episodes").size(), 1);

    // One bucket later the old key no longer matches and the request goes out. It fails and
    // empties the guard, so the third request below succeeds without the clock moving.
    now += 300000;
    shell->fetchDepthHeatHistory(chart, QStringLiteral("ES"));
    ASSERT_TRUE(heatRequestsReach(2));
    ASSERT_TRUE(settles());
    EXPECT_EQ(chart->property("_heatSeedSym").toString(), QString());
    EXPECT_TRUE(qtLog.said("heat-history fetch failed"));

    shell->fetchDepthHeatHistory(chart, QStringLiteral("ES"));
    ASSERT_TRUE(heatRequestsReach(3));
    ASSERT_TRUE(settles());
    EXPECT_EQ(chart->property("_heatSeedSym").toString(), QStringLiteral("ES@ok"));
    // An hour is twelve buckets. The key ES@ok carries no bucket number, so passing time does not
    // reopen it.
    now += 3600000;
    shell->fetchDepthHeatHistory(chart, QStringLiteral("ES"));
    QTest::qWait(50);
    EXPECT_EQ(backend.requestsTo("/replay/depth/episodes").size(), 3) << "a seeded chart is not asked again";
}

// A desk asks for every chart's recorded heat, levels and spot path at once; their pieces
// are taken on the network thread, not the GUI thread.
TEST_F(ContextRequestsTest, AChartsContextRequestsRunOnTheNetworkThread)
{
    backend.script("/replay/depth/episodes*", {test::replyWithBody(R"({"episodes":[]})")});
    backend.script("/api/chart/levels*", {test::replyWithBody(R"({"pw":{"poc":5000}})")});
    backend.script("/api/chart*", {test::replyWithBody(R"({"ohlc":[]})")});
    // The list is filled on the network thread while this test polls it on the GUI thread, so both
    // sides take the lock.
    QMutex seenLock;
    QStringList seenOffGuiThread;
    const QThread* gui = QThread::currentThread();
    // The direct connection runs the lambda on the thread that emits the signal, which is what the
    // test measures. A queued one would run on the worker's own thread and hide where the reply
    // was started.
    const QMetaObject::Connection watch = QObject::connect(
        panelNetworkWorker(), &NetworkWorker::replyStarted, panelNetworkWorker(),
        [&, gui](QNetworkReply* reply) {
            if (QThread::currentThread() == gui)
                return;
            const QMutexLocker locked(&seenLock);
            seenOffGuiThread.append(reply->url().path());
        },
        Qt::DirectConnection);
    auto* chart = new ChartCanvasV3(nullptr, shell.get());
    chart->setSymbol(QStringLiteral("ES"));
    chart->setHeatmapEnabled(true);
    const struct {
        const char* path;
        std::function<void()> ask;
    } cases[] = {
        {"/replay/depth/episodes", [&] { shell->fetchDepthHeatHistory(chart, QStringLiteral("ES")); }},
        {"/api/chart/levels", [&] { shell->fetchPeriodLevels(chart, QStringLiteral("ES")); }},
        {"/api/chart", [&] { shell->preloadChartBars(QStringLiteral("ES")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        c.ask();
        // Whole paths without their query are compared, so a request for /api/chart/levels does
        // not pass for /api/chart.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QMutexLocker locked(&seenLock);
                return seenOffGuiThread.contains(QLatin1String(c.path));
            },
            5000));
    }
    // The lambda holds references to this test's lock and list, so it is cut off before they go
    // out of scope.
    QObject::disconnect(watch);
    ASSERT_TRUE(settles());
}

TEST_F(ContextRequestsTest, ALateAnswerForTheChartsOldSymbolIsDropped)
{
    // The old symbol's answers come last, after the chart moved on.
    backend.script("/api/chart/levels?symbol=ES", {test::replyWithBody(R"({"pw":{"poc":5000}})", 200, 400)});
    backend.script("/api/chart/levels?symbol=NQ", {test::replyWithBody(R"({"cw":{"poc":18000}})")});
    backend.script("/replay/depth/episodes*", {test::replyWithBody(R"({"episodes":[{"p":5000,"s":12,"t0":1,"t1":2}]})", 200, 400)});
    auto* chart = new ChartCanvasV3(nullptr, shell.get());
    chart->setSymbol(QStringLiteral("ES"));
    shell->fetchPeriodLevels(chart, QStringLiteral("ES"));
    shell->fetchDepthHeatHistory(chart, QStringLiteral("ES"));
    // Both ES requests must have reached the server before the chart changes symbol. Otherwise the
    // test would not have old answers still on their way.
    ASSERT_TRUE(backend.waitForRequests(2));

    chart->setSymbol(QStringLiteral("NQ"));
    shell->fetchPeriodLevels(chart, QStringLiteral("NQ"));
    // Settling also waits for the two delayed ES answers, so the checks below look at the chart
    // after those were handled and not just before they came.
    ASSERT_TRUE(settles());

    // ES's late levels may neither replace nor join those of NQ, so one level is left, and its
    // label CW POC can only come from the NQ answer.
    ASSERT_EQ(chart->parts().overlays.market.periodLevels().size(), 1);
    EXPECT_EQ(chart->parts().overlays.market.periodLevels().first().label, QByteArray("CW POC"));
    EXPECT_EQ(chart->parts().heatLayer.store().size(), 0) << "ES's recorded heat is not NQ's";
    EXPECT_NE(chart->property("_heatSeedSym").toString(), QStringLiteral("ES@ok"));
}

// -- the order-move fit --

class VitalsMoveFitTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(film.isValid());
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // The window starts a recording of its own; the film is read from this folder.
        SessionRecorder::instance().begin(0, film.path());
    }
    void TearDown() override
    {
        // The recorder still points at the film folder, which is removed with the fixture, so the
        // tests' own recording is started again before that happens.
        shell.reset();
        testing_support::restartTestRecording();
        ShellFixture::TearDown();
    }

    // `filmed` trips of ES an hour apart whose entry the film saw, each with `moves` order
    // moves and one trailing-stop move, plus `unfilmed` trips nobody recorded.
    QList<VitalsTrip> writeFilm(int filmed, int unfilmed, int moves)
    {
        // Opening for writing empties the file, so a second film in the same test replaces the
        // first and their trades do not add up.
        QFile file(QDir(film.path()).filePath(QStringLiteral("session-1.jsonl")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QList<VitalsTrip> trips;
        // The film names the symbol in lower case while the trips say ES, so the fit has to match
        // them without regard to case.
        const auto line = [&file](qint64 t, const char* type, const char* detail) {
            file.write(QStringLiteral(R"({"tMs":%1,"type":"%2","sym":"es","detail":"%3"})")
                           .arg(t)
                           .arg(QLatin1String(type), QLatin1String(detail))
                           .toUtf8()
                       + '\n');
        };
        // Entries lie an hour apart and the moves fall within the first two minutes, so no line
        // can belong to two trips. The first opens three days before the trade day; with 35 trips
        // the last opens 34 hours later, still well before it.
        for (int i = 0; i < filmed + unfilmed; ++i) {
            const qint64 open = kDayStart - 3 * 86400000 + i * 3600000;
            trips.append(VitalsTrip{QStringLiteral("ES"), open, open + 600000, 1.0, 0.0, QDate()});
            if (i >= filmed)
                continue;
            // The fill is filmed 3 ms after the trip's opening time, so the fit must accept a
            // small gap between the two.
            line(open + 3, "fill", "BUY 1 @ 5000");
            for (int m = 0; m < moves; ++m)
                line(open + 60000 + m, "order_modify", "move #7 -> 4996.00");
            // This has the same type as an order move and differs in its detail text alone. With
            // one real move per trade the expected percentile is 1; counting this line too would
            // make it 2.
            line(open + 120000, "order_modify", "trail #8 -> 4997.00");
        }
        // A line that is not JSON closes the film, and the fit has to get past it.
        file.write("not json\n");
        return trips;
    }

    bool fitDone()
    {
        // Waiting keeps the event loop running, so a fit that works on another thread can hand its
        // result back to the window.
        return QTest::qWaitFor([this] { return !shell->moveFitRunning; }, 5000);
    }

    // One open trade of the account, an hour into the trade day whose habit is `habit`.
    std::optional<qint64> openTradeOnAFittedDay(const QString& symbol, const QString& account, VitalsMoveBaseline habit)
    {
        TradeStore& store = TradeStore::instance();
        // Trades and counts from an earlier case are removed first, because the helper answers
        // with an id only when the store holds exactly one trade.
        store.clearTradesForTests();
        shell->moveCounts.clear();
        store.recordFill(symbol, QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0, account, 0, QString());
        const qint64 now = kDayStart + 3'600'000;
        shell->contextState->contextClock = [now] { return now; };
        // Dating the baseline to the clock's trade day marks that day as fitted, so noteVitalsMove
        // counts at once and does not start a fit that would overwrite `habit`.
        shell->moveBaselineDate = newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(now, Qt::UTC));
        shell->moveBaseline = habit;
        const QList<JournalTrade> open = store.trades(TradeFilter{});
        if (open.size() != 1)
            return std::nullopt;
        return open.first().id;
    }

    // 2026-03-01 23:00 UTC, which is 18:00 in New York. The tests use it as the start of the trade
    // day dated 2 March.
    static constexpr qint64 kDayStart = 1'772'406'000'000;
    QTemporaryDir film;
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(VitalsMoveFitTest, AFitReadsTheFilmOffTheGuiThreadAndSetsTheBaseline)
{
    struct Case {
        const char* name;
        int filmed;
        int unfilmed;
        int moves;
        int trades;
        int p90;
        const char* logLine;
    };
    // The cases stand on both sides of the minimum of 30 trades. In the first, 35 trips are given
    // but the five without a filmed entry drop out. In the second, 29 trades are still counted,
    // but the percentile is -1, which means that no habit is known.
    const Case cases[] = {
        {"thirty filmed trades", 30, 5, 1, 30, 1,
         "Cockpit vitals order moves: 30 trades the film saw from the entry, 90th percentile 1"},
        {"twenty-nine are too few", 29, 0, 1, 29, -1,
         "Cockpit vitals order moves: 29 trades the film saw from the entry, 90th percentile -1 (not enough: "
         "nothing is stated)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<VitalsTrip> trips = writeFilm(c.filmed, c.unfilmed, c.moves);
        const QDate day(2026, 3, 2);
        shell->scheduleVitalsMoveFit(trips, kDayStart, day);
        EXPECT_TRUE(shell->moveFitRunning);
        ASSERT_TRUE(fitDone());
        EXPECT_EQ(shell->moveBaseline.trades, c.trades);
        EXPECT_EQ(shell->moveBaseline.p90, c.p90);
        EXPECT_EQ(shell->moveBaselineDate, day);
        EXPECT_TRUE(logged(c.logLine)) << c.logLine;
    }
}

TEST_F(VitalsMoveFitTest, AFitAskedWhileOneRunsIsDroppedAndTheBaselineKeepsItsValue)
{
    const QList<VitalsTrip> trips = writeFilm(30, 0, 1);
    shell->scheduleVitalsMoveFit(trips, kDayStart, QDate(2026, 3, 2));
    // Asked before the event loop runs again, while the flag is still set. If this request were
    // queued instead of dropped, its empty trip list would replace the 30 trades and move the date
    // to 3 March.
    shell->scheduleVitalsMoveFit({}, kDayStart, QDate(2026, 3, 3));
    ASSERT_TRUE(fitDone());
    EXPECT_EQ(shell->moveBaselineDate, QDate(2026, 3, 2));
    EXPECT_EQ(shell->moveBaseline.trades, 30);
    // Once it finished, the next request starts a fit of its own.
    shell->scheduleVitalsMoveFit({}, kDayStart, QDate(2026, 3, 3));
    ASSERT_TRUE(fitDone());
    EXPECT_EQ(shell->moveBaselineDate, QDate(2026, 3, 3));
    // A fit without trips still sets its date, so the day counts as fitted although no habit came
    // out of it.
    EXPECT_EQ(shell->moveBaseline.p90, -1);
}

TEST_F(VitalsMoveFitTest, AnOrderMoveFitsTheHabitOnceADayThenCountsTheTradesMoves)
{
    TradeStore& store = TradeStore::instance();
    store.clearTradesForTests();
    store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                     QStringLiteral("PAPER"), 0, QString());
    const qint64 now = kDayStart + 3'600'000;
    shell->contextState->contextClock = [now] { return now; };
    const QDate today = newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(now, Qt::UTC));

    // The day's first move fits the habit and states nothing.
    shell->noteVitalsMove(QStringLiteral("ES"));
    EXPECT_TRUE(shell->moveFitRunning);
    ASSERT_TRUE(fitDone());
    EXPECT_EQ(shell->moveBaselineDate, today);
    EXPECT_TRUE(shell->statusBar()->currentMessage().isEmpty());

    // The real fit had no filmed trades to work with, so a habit is put in by hand. The fitted
    // date stays, and the move that started the fit remains counted, which is why the third call
    // makes the line say 3.
    shell->moveBaseline = VitalsMoveBaseline{30, 1};
    shell->noteVitalsMove(QStringLiteral("ES"));
    EXPECT_TRUE(shell->vitalsButton.isNull()) << "two moves are within the habit";
    // The blanks and lower case must not keep the move from finding the open ES trade.
    shell->noteVitalsMove(QStringLiteral(" es "));
    ASSERT_FALSE(shell->vitalsButton.isNull());
    EXPECT_EQ(shell->vitalsButton->text(),
              QStringLiteral("3 order moves on this ES trade · 9 in 10 of your trades have 1 or fewer"));
    EXPECT_TRUE(shell->statusBar()->currentMessage().isEmpty()) << "the line is on the VITALS button";
    EXPECT_FALSE(shell->moveFitRunning) << "a fitted day fits no more";
    store.clearTradesForTests();
}

TEST_F(VitalsMoveFitTest, OnlyAnOpenTradeOfTheTradersOwnAccountCountsItsMoves)
{
    struct Case {
        const char* name;
        const char* account;
        const char* note;
        bool counted;
    };
    // The last case uses the same account as the first, so the note alone decides that its moves
    // are not counted.
    const Case cases[] = {
        {"a paper account", "PAPER", "", true},
        {"no account", "", "", false},
        {"blank account", "  ", "", false},
        {"a replayed session", "replay-3", "", false},
        {"the automated duza's trade", "PAPER", "Entry at the wall. Tavrin duza, paper.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<qint64> opened = openTradeOnAFittedDay(QStringLiteral("ES"), QLatin1String(c.account), {30, 0});
        ASSERT_TRUE(opened.has_value());
        const qint64 id = *opened;
        if (*c.note) {
            ASSERT_TRUE(testing_support::savedTradeNote(TradeStore::instance(), id, QLatin1String(c.note)));
        }
        for (int i = 0; i < 3; ++i)
            shell->noteVitalsMove(QStringLiteral("ES"));
        // A missing id also reads as 0, so the size is checked as well: an uncounted trade must
        // leave no entry at all.
        EXPECT_EQ(shell->moveCounts.value(id), c.counted ? 3 : 0);
        EXPECT_EQ(shell->moveCounts.size(), c.counted ? 1 : 0);
    }
    TradeStore::instance().clearTradesForTests();
}

TEST_F(VitalsMoveFitTest, AMoveLineShowsOnTheVitalsButtonUntilClickedAndAgainAtTheNextLine)
{
    ASSERT_TRUE(openTradeOnAFittedDay(QStringLiteral("NQ"), QStringLiteral("PAPER"), {30, 0}).has_value());
    // The tooltip takes its figures from this second baseline. 36 trades differ from the 30 of the
    // move habit, so a mix-up would show in the text.
    shell->vitalsBaseline.trades = 36;
    shell->vitalsBaseline.sessions = 6;
    shell->resize(1400, 700);
    // A widget counts as visible only when its ancestors are shown, so the visibility checks on
    // the button need the window on screen.
    shell->show();
    QList<QPair<int, QString>> toasts;
    // The recorder writes into a local list and is taken out again below, before that list goes
    // away.
    ToastManager::instance().setRecorder([&toasts](int level, const QString& text) { toasts.append({level, text}); });
    for (int i = 0; i < 3; ++i)
        shell->noteVitalsMove(QStringLiteral("NQ"));
    ASSERT_FALSE(shell->vitalsButton.isNull());
    QPushButton* button = shell->vitalsButton;
    const QString line = QStringLiteral("3 order moves on this NQ trade · 9 in 10 of your trades have none");
    EXPECT_EQ(button->text(), line);
    EXPECT_EQ(button->toolTip(),
              QStringLiteral("Measured against your own 36 trades over 6 sessions before today. Click to dismiss."));
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->parentWidget(), shell->statusBar()) << "a permanent widget of the status bar";
    ASSERT_FALSE(shell->vitalsHideTimer.isNull());
    EXPECT_TRUE(shell->vitalsHideTimer->isActive());
    EXPECT_TRUE(shell->vitalsHideTimer->isSingleShot());
    EXPECT_EQ(shell->vitalsHideTimer->interval(), 600000);
    ToastManager::instance().setRecorder({});
    // Three moves give one toast, since the first two stay below the point where a line is stated.
    // A habit of 0 is worded as "have none".
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first(), qMakePair(int(ToastManager::Warning), QStringLiteral("VITALS — ") + line));

    // The button paints its line in the warning colour.
    const QImage shot = button->grab().toImage();
    // One pixel in the range is enough. The limits are wide because smoothed text edges blend with
    // the background and few pixels have the exact colour.
    bool orange = false;
    for (int y = 0; y < shot.height() && !orange; ++y)
        for (int x = 0; x < shot.width() && !orange; ++x) {
            const QColor px = shot.pixelColor(x, y);
            orange = px.red() > 200 && px.green() > 70 && px.green() < 160 && px.blue() < 110;
        }
    EXPECT_TRUE(orange);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isVisible()) << "a click dismisses it";
    // The trade's count goes on from 3 to 6. The hidden button is used again, not replaced by a
    // new one.
    for (int i = 0; i < 3; ++i)
        shell->noteVitalsMove(QStringLiteral("NQ"));
    EXPECT_EQ(shell->vitalsButton.data(), button) << "made once";
    EXPECT_TRUE(button->isVisible()) << "the sixth move states it again";
    // Restarting with 0 replaces the ten-minute interval and leaves the timer's connection alone,
    // so the real timeout path hides the button.
    shell->vitalsHideTimer->start(0);  // hurry the ten minutes
    ASSERT_TRUE(QTest::qWaitFor([button] { return !button->isVisible(); }, 2000)) << "the timer hides it";
    TradeStore::instance().clearTradesForTests();
}

} // namespace
} // namespace veltrane
