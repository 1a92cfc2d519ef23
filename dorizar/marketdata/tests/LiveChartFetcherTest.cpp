/*
 * Runs a LiveChartFetcher against a local HTTP server and checks the request each symbol and
 * timeframe becomes, what then lies in the SnapshotStore and the cache file, and the signal that
 * reports the outcome. Replies are read on the network worker's thread and ingested away from the
 * GUI thread, so the tests wait for historyArrived, historyFailed or olderHistoryDone before they
 * look at the results. The store is shared by the process and cache files outlast a test, so the
 * fixture clears both first. Address, token and clock are passed in through providers, except
 * where the defaults themselves are tested.
 */
#include "ChartTestSupport.h"
#include "services/tests/TestHttpServer.h"

#include "marketdata/LiveChartFetcher.h"
#include "marketdata/NetworkWorker.h"
#include "marketdata/SnapshotStore.h"
#include "services/SessionToken.h"
#include "services/tests/LogTestSupport.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

using test::BarSpec;
using test::chartBody;
using test::HttpReply;

using test::replyWithBody;

class LiveChartFetcherConcurrencyTest : public ::testing::Test {
protected:
    LiveChartFetcherConcurrencyTest()
    {
        test::chartTestEnvironment();
        store.clear();
        EXPECT_TRUE(server.listen());
        // A cache file left by an earlier test would seed the store before the reply comes and
        // raise an extra historyArrived, which would upset the tests that count arrivals.
        for (const char* tf : {"5m", "T500", "1D"})
            test::removeCacheFile("ES", tf);
    }
    ~LiveChartFetcherConcurrencyTest() override { store.clear(); }

    std::unique_ptr<LiveChartFetcher> makeFetcher()
    {
        auto fetcher = std::make_unique<LiveChartFetcher>();
        // The providers hold the fixture's this pointer, so a fetcher must not outlive the test;
        // each test keeps it in a local.
        fetcher->setBaseUrlProvider([this] { return QUrl(server.baseUrl()); });
        fetcher->setTokenProvider([] { return QStringLiteral("tok-123"); });
        // The clock reads nowMs at each call, so a test moves time forward by assigning to it,
        // without waiting.
        fetcher->setClock([this] { return nowMs; });
        return fetcher;
    }

    SnapshotStore& store = SnapshotStore::instance();
    test::TestHttpServer server;
    int64_t nowMs = 1'800'000'000'000;
};

TEST_F(LiveChartFetcherConcurrencyTest, TimeframeIdsBecomeTheirRequests)
{
    // An id that reads as a bar type within its limits is split into bar parameters; T0, S4000,
    // K1001, PF2x11, PF2x0 and PF2X3 with its capital X are not, and go out whole as a resolution.
    // A size below the instrument's tick is raised to it: K0.001 on ES becomes 0.25 and PF0.001 on
    // ZN becomes 0.015625. A missing reversal is 3, and an empty id means the same as VOL.
    const struct {
        const char* symbol;
        const char* tf;
        const char* query;
    } cases[] = {
        {"ES", "5m", "symbol=ES&resolution=5m&days=15"},
        {"AAPL", "5m", "symbol=AAPL&resolution=5m&days=30"},
        {"BTC-PERP", "5m", "symbol=BTC-USD&resolution=5m&days=15"},
        {"ESZ5", "1h", "symbol=ESZ5&resolution=1h&days=130"},
        {"SPY", "4h", "symbol=SPY&resolution=4h&days=730"},
        {"ES", "1D", "symbol=ES&resolution=1D"},
        {"ES", "2m", "symbol=ES&resolution=2m"},
        {"ES", "T0", "symbol=ES&resolution=T0"},
        {"ES", "S4000", "symbol=ES&resolution=S4000"},
        {"ES", "K1001", "symbol=ES&resolution=K1001"},
        {"ES", "PF2x11", "symbol=ES&resolution=PF2x11"},
        {"ES", "PF2X3", "symbol=ES&resolution=PF2X3"},
        {"ES", "PF2x0", "symbol=ES&resolution=PF2x0"},
        {"ES", "T500", "symbol=ES&bar=tick&count=500&days=2"},
        {"ES", "S30", "symbol=ES&bar=second&secs=30&days=2"},
        {"ES", "K0.001", "symbol=ES&bar=renko&brick=0.25&days=2"},
        {"6J", "K0.0000001", "symbol=6J&bar=renko&brick=5e-07&days=2"},
        {"6E", "PF0.00005x3", "symbol=6E&bar=pnf&box=5e-05&reversal=3&days=2"},
        {"ZN", "PF0.001", "symbol=ZN&bar=pnf&box=0.015625&reversal=3&days=2"},
        {"ES", "PF2x3", "symbol=ES&bar=pnf&box=2&reversal=3&days=2"},
        {"ES", "PF2", "symbol=ES&bar=pnf&box=2&reversal=3&days=2"},
        {"ES", "PF2.5x4", "symbol=ES&bar=pnf&box=2.5&reversal=4&days=2"},
        {"ES", "R2.5", "symbol=ES&bar=range&range=2.5&days=2"},
        {"ES", "VOL", "symbol=ES&bar=volume&n=500&days=5"},
        {"NQ", "", "symbol=NQ&bar=volume&n=500&days=5"},
        {"A+B&C#D", "1D", "symbol=A%2BB%26C%23D&resolution=1D"},
    };
    const auto fetcher = makeFetcher();
    for (const auto& c : cases)
        fetcher->fetchHistory(c.symbol, c.tf);
    ASSERT_TRUE(server.waitForRequests(std::size(cases)));
    QList<QByteArray> queries;
    for (const auto& request : server.requestsTo("/api/chart"))
        queries << request.query;
    // Each query is looked for anywhere in the list, so the order in which the requests arrive
    // does not matter.
    for (const auto& c : cases)
        EXPECT_TRUE(queries.contains(QByteArray(c.query))) << c.symbol << " " << c.tf;
    // The total shows that no row sent a second request. It also needs each pair of symbol and
    // timeframe to be unique in the table, as a repeated key would be held back while the first is
    // in flight.
    EXPECT_EQ(server.requests().size(), qsizetype(std::size(cases)));

    const auto& first = server.requests().first();
    EXPECT_EQ(first.header("User-Agent"), "veltrane-dorizar/phase-b");
    EXPECT_EQ(first.header("Accept"), "application/json");
    EXPECT_EQ(first.header("Authorization"), "Bearer tok-123");
}

// Without providers the fetcher reads the signed-in token and the configured backend.
TEST_F(LiveChartFetcherConcurrencyTest, DefaultsAreTheSessionTokenAndTheBackendAddress)
{
    const testing_support::ScopedEnv backend("VELTRANE_BACKEND_URL", server.baseUrl().toStdString());
    setSessionToken(QStringLiteral("signed-in-1"));
    LiveChartFetcher fetcher;
    fetcher.fetchHistory("ES", "1D");
    ASSERT_TRUE(server.waitForRequests(1));
    // The token is shared by the whole process, so it is cleared once the request carrying it has
    // arrived; later tests must not start out signed in.
    setSessionToken({});
    EXPECT_EQ(server.requests().first().path, "/api/chart");
    EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer signed-in-1");
}

TEST_F(LiveChartFetcherConcurrencyTest, LongReplyIsTrimmedStoredCachedAndSeedsTheNextStart)
{
    // 2000 bars are more than the 1500 that are kept, so this reply has to be trimmed.
    server.script("/api/chart", {replyWithBody(chartBody(BarSpec{.count = 2000}))});
    {
        // This scope ends the first fetcher before the store is cleared, so that only the cache
        // file is carried over to the second start.
        const auto fetcher = makeFetcher();
        QSignalSpy arrived(fetcher.get(), &LiveChartFetcher::historyArrived);
        fetcher->fetchHistory("ES", "5m");
        ASSERT_TRUE(arrived.wait(5000));
        EXPECT_EQ(arrived.count(), 1);
        EXPECT_EQ(arrived.at(0).at(0).toString(), "ES");
        EXPECT_EQ(test::storedBars("ES", "5m").size(), 1500);
        // The file holds the trimmed document just as the store does, so a later start shows what
        // this one ended with.
        EXPECT_EQ(test::readCacheFile("ES", "5m"), store.historyJson("ES", "5m"));
        EXPECT_TRUE(test::logRingContains("chart ingest [ok]: ES|5m"));
        EXPECT_TRUE(test::logRingContains("ms off-thread (chart-ingest)"));
    }

    // The next start: an empty store, the cache on disk, the reply still on its way.
    store.clear();
    // The delay of 400 ms lets the disk cache arrive first. These 1600 bars are trimmed to 1500
    // too, so the count cannot tell the two sources apart; the log line and the second signal do.
    server.script("/api/chart", {replyWithBody(chartBody(BarSpec{.count = 1600}), 200, 400)});
    const auto fetcher = makeFetcher();
    QSignalSpy arrived(fetcher.get(), &LiveChartFetcher::historyArrived);
    fetcher->fetchHistory("ES", "5m");
    ASSERT_TRUE(arrived.wait(5000));
    EXPECT_EQ(test::storedBars("ES", "5m").size(), 1500);
    EXPECT_TRUE(test::logRingContains("chart instant-on: seeded ES|5m from disk cache ("));
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.count() == 2; }, 5000)) << "then the network reply";
}

// A long document that comes in pieces is taken piece by piece as it arrives, none of it
// left waiting in the reply for the end, and stored whole.
TEST_F(LiveChartFetcherConcurrencyTest, ALongReplyIsTakenAsItArrivesAndStoredWhole)
{
    const QByteArray body = chartBody(BarSpec{.count = 2000});
    HttpReply pieces = replyWithBody(body);
    // Half the body is sent and the rest held back for 400 ms, which leaves time for the first
    // part to be read while the reply is still running.
    pieces.pauseAfter = body.size() / 2;
    pieces.pauseMs = 400;
    server.script("/api/chart", {pieces});
    const auto fetcher = makeFetcher();
    QSignalSpy arrived(fetcher.get(), &LiveChartFetcher::historyArrived);
    // Watched on the requests' own thread, from before any of the reply is read.
    std::vector<std::unique_ptr<test::ReplyPieces>> seen;
    // The direct connection runs the lambda inside the emit, on the thread that raised it, so the
    // list is filled over there; this thread reads it only after historyArrived has come.
    QObject::connect(fetcher->networkWorker(), &NetworkWorker::replyStarted, fetcher->networkWorker(),
                     [&seen](QNetworkReply* reply) { seen.push_back(std::make_unique<test::ReplyPieces>(reply)); },
                     Qt::DirectConnection);
    fetcher->fetchHistory("ES", "5m");

    ASSERT_TRUE(arrived.wait(5000));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(fetcher->networkWorker()->thread(), QThread::currentThread()) << "the pieces are not the GUI thread's";
    // The pause in the middle guarantees a piece before the end, so a count of zero here would
    // mean the reply was only read once it had finished.
    EXPECT_GE(seen.front()->whileRunning, 1);
    EXPECT_EQ(seen.front()->mostLeftUnread, 0);
    EXPECT_EQ(test::storedBars("ES", "5m").size(), 1500);
    EXPECT_EQ(test::readCacheFile("ES", "5m"), store.historyJson("ES", "5m"));
}

TEST_F(LiveChartFetcherConcurrencyTest, FailuresAreReportedAndTheStoredHistoryStays)
{
    // Each case starts with these three bars in the store and must end with the same bytes: a
    // failure of any sort may not empty or replace what the chart already shows.
    const QByteArray stored = chartBody(BarSpec{.count = 3});
    const struct {
        const char* name;
        const char* tf;
        HttpReply reply;
        bool expectLive;
        QString reason; // empty: any network error text
        // Only the 401 and the delayed payload on the live tier point to a stale sign-in and raise
        // authStale; a 404 or an unusable body is reported as a plain failure.
        int authStale;
    } cases[] = {
        {"empty body", "5m", replyWithBody({}), false, "empty body", 0},
        {"delayed on the live tier", "5m", replyWithBody(R"({"delayed":true,"ohlc":[{"time":1800000000}]})"), true,
         "delayed payload on live tier (auth degraded) - dropped, refreshing", 1},
        {"bar mode missing", "T500", replyWithBody(R"({"ohlc":[{"time":1800000000}]})"), false,
         "server does not serve T500 bars (stale API) - dropped", 0},
        {"not JSON", "5m", replyWithBody("<html>busy</html>"), false, "ingest parse failed", 0},
        {"no bars", "1D", replyWithBody(R"({"ohlc":[]})"), false, "ingest parse failed", 0},
        {"not found", "5m", replyWithBody("gone", 404), false, {}, 0},
        {"unauthorised", "5m", replyWithBody("no", 401), false, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.clear();
        ASSERT_TRUE(store.ingestHistory("ES", c.tf, stored));
        server.script("/api/chart", {c.reply});
        const auto fetcher = makeFetcher();
        fetcher->expectLive = c.expectLive;
        QSignalSpy failed(fetcher.get(), &LiveChartFetcher::historyFailed);
        QSignalSpy stale(fetcher.get(), &LiveChartFetcher::authStale);
        // Asked for in lower case, while the store and the signal use ES: the symbol is put in
        // capitals before it serves as a key.
        fetcher->fetchHistory("es", c.tf);
        ASSERT_TRUE(failed.wait(5000));
        EXPECT_EQ(failed.at(0).at(0).toString(), "ES");
        const QString reason = failed.at(0).at(1).toString();
        // The wording of a network error comes from Qt, so the test asks only that there is one.
        if (c.reason.isEmpty())
            EXPECT_FALSE(reason.isEmpty());
        else
            EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(stale.count(), c.authStale);
        EXPECT_EQ(store.historyJson("ES", c.tf), stored);
    }
}

TEST_F(LiveChartFetcherConcurrencyTest, AuthStaleAtMostOncePerThirtySeconds)
{
    server.script("/api/chart", {replyWithBody({}, 401)});
    const auto fetcher = makeFetcher();
    QSignalSpy failed(fetcher.get(), &LiveChartFetcher::historyFailed);
    QSignalSpy stale(fetcher.get(), &LiveChartFetcher::authStale);
    // The times count from the start, not from the step before. The first 401 is told at once, the
    // one at 10 000 ms falls within the thirty seconds and is kept quiet, and the one at 31 000 ms
    // is told again.
    const struct {
        int64_t atMs;
        int staleSoFar;
    } steps[] = {{0, 1}, {10'000, 1}, {31'000, 2}};
    const int64_t start = nowMs;
    for (const auto& step : steps) {
        nowMs = start + step.atMs;
        fetcher->fetchHistory("ES", "5m");
        ASSERT_TRUE(failed.wait(5000)) << "the key is idle again, so the next fetch is sent";
        EXPECT_EQ(stale.count(), step.staleSoFar) << step.atMs;
    }
}

TEST_F(LiveChartFetcherConcurrencyTest, OneRequestPerKeyInFlight)
{
    // The reply is held back for 200 ms, so the second call surely finds the first still in
    // flight; es and ES are one key and share that request.
    server.script("/api/chart", {replyWithBody(chartBody(BarSpec{.count = 5}), 200, 200)});
    const auto fetcher = makeFetcher();
    QSignalSpy arrived(fetcher.get(), &LiveChartFetcher::historyArrived);
    fetcher->fetchHistory("es", "5m");
    fetcher->fetchHistory("ES", "5m");
    ASSERT_TRUE(arrived.wait(5000));
    EXPECT_EQ(server.requests().size(), 1);
    // The arrival has freed the key, so this call is sent and brings the total to two.
    fetcher->fetchHistory("ES", "5m");
    ASSERT_TRUE(server.waitForRequests(2));
}

TEST_F(LiveChartFetcherConcurrencyTest, OlderPagesAskForFifteenHundredBarsBefore)
{
    const int64_t beforeSec = 1'700'000'000;
    // The page starts 8 times 300 s, or 2400 s, before the edge asked for, so its bars are all
    // older than those already held.
    server.script("/api/chart", {replyWithBody(chartBody(BarSpec{.count = 8, .firstTime = beforeSec - 8 * 300}))});
    const auto fetcher = makeFetcher();
    QSignalSpy done(fetcher.get(), &LiveChartFetcher::olderHistoryDone);
    // Neither a tick timeframe nor an edge of 0 can be paged, and both calls send nothing. They
    // raise no olderHistoryDone either, as the first signal seen is the one with the eight bars.
    fetcher->fetchOlderPage("ES", "T500", beforeSec);
    fetcher->fetchOlderPage("ES", "5m", 0);
    fetcher->fetchOlderPage("ES", "5m", beforeSec);
    ASSERT_TRUE(done.wait(5000));
    ASSERT_EQ(server.requests().size(), 1);
    // 1500 bars of 300 s are 450 000 s, which taken from 1 700 000 000 gives the from value of 1
    // 699 550 000.
    EXPECT_EQ(server.requests().first().query, "symbol=ES&resolution=5m&from=1699550000&to=1700000000");
    EXPECT_EQ(done.at(0).at(2).toInt(), 8);

    server.script("/api/chart", {replyWithBody({}, 503)});
    // The next page is asked for from the oldest bar of the last one. A failure still raises
    // olderHistoryDone, with -1 in place of the bar count, so that a caller can tell it from a
    // page with no bars.
    fetcher->fetchOlderPage("ES", "5m", beforeSec - 8 * 300);
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(done.at(1).at(2).toInt(), -1);
}

TEST_F(LiveChartFetcherConcurrencyTest, ControlCharactersNeverReachTheUrl)
{
    const auto fetcher = makeFetcher();
    QSignalSpy failed(fetcher.get(), &LiveChartFetcher::historyFailed);
    fetcher->fetchHistory(QStringLiteral("ES\r\nX: y"), "5m");
    fetcher->fetchHistory("ES", QStringLiteral("5m\n"));
    // Counted without a wait, so the refusal has to be signalled inside fetchHistory itself,
    // before anything is handed to the network thread.
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(failed.at(0).at(1).toString(), "invalid symbol");
    // A good fetch on the same fetcher gives the server something to wait for; being the only
    // request there, it shows that the two refused calls sent nothing and left the key for ES and
    // 5m free.
    fetcher->fetchHistory("ES", "5m");
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().query, "symbol=ES&resolution=5m&days=15");
}

} // namespace
} // namespace veltrane
