#include "journal/HistoricalTickFetcher.h"

#include "JournalTestSupport.h"
#include "StandinBackend.h"
#include "marketdata/NetworkWorker.h"
#include "services/tests/TestHttpServer.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace veltrane {
namespace {

constexpr int64_t kReplayTickMs = 1'700'000'000'000;

TEST(HistoricalTickFetcherTest, ReplayRepliesAreReadByTheirRules)
{
    struct Case {
        const char* name;
        const char* body;
        std::vector<HistoricalTick> ticks;
        bool truncated;
        bool clamped;
    };
    // The unit of a time is judged by its size, so 1700000000, 1700000000005 and 1700000000000000
    // are read as seconds, milliseconds and microseconds. A side other than "s", or none, counts
    // as a buy, and a missing size becomes 0. In the last case the tick at second 1 is dropped
    // because second 2 came before it, while the second tick at second 2 stays.
    const Case cases[] = {
        {"microseconds",
         R"({"ticks":[{"t":1700000000000000,"p":10,"s":2,"side":"b"},{"t":1700000000001000,"p":11,"s":1,"side":"s"}]})",
         {{kReplayTickMs, 10, 2, true}, {kReplayTickMs + 1, 11, 1, false}}, false, false},
        {"seconds", R"({"ticks":[{"t":1700000000,"p":10,"s":2}]})", {{kReplayTickMs, 10, 2, true}}, false, false},
        {"milliseconds", R"({"ticks":[{"t":1700000000005,"p":10,"s":2,"side":"x"}]})",
         {{kReplayTickMs + 5, 10, 2, true}}, false, false},
        {"flags surface with the ticks", R"({"truncated":true,"clamped":true,"ticks":[{"t":1700000000,"p":1,"s":1}]})",
         {{kReplayTickMs, 1, 1, true}}, true, true},
        {"error reply gives nothing", R"({"error":"forbidden","truncated":true,"ticks":[{"t":1700000000,"p":1}]})", {},
         false, false},
        {"not an object", R"([1,2])", {}, false, false},
        {"not JSON", "<html>", {}, false, false},
        {"unusable and older ticks dropped, equal times kept",
         R"({"ticks":[{"t":0,"p":1},{"p":1},{"t":1700000000,"p":0},{"t":1700000000,"p":-2},{"t":1700000002,"p":5},)"
         R"({"t":1700000001,"p":6},{"t":1700000002,"p":7}]})",
         {{kReplayTickMs + 2000, 5, 0, true}, {kReplayTickMs + 2000, 7, 0, true}}, false, false},
    };
    for (const Case& c : cases) {
        // Both flags start as true, so a parser that returned early without writing them would
        // fail the cases that expect false.
        bool truncated = true;
        bool clamped = true;
        const QList<HistoricalTick> ticks = HistoricalTickFetcher::parseTicksJson(c.body, &truncated, &clamped);
        EXPECT_EQ(std::vector<HistoricalTick>(ticks.begin(), ticks.end()), c.ticks) << c.name;
        EXPECT_EQ(truncated, c.truncated) << c.name;
        EXPECT_EQ(clamped, c.clamped) << c.name;
    }
}

TEST(HistoricalTickFetcherTest, InvalidWindowFailsBeforeTheCallReturns)
{
    testing_support::journalApp();
    struct Case {
        const char* name;
        const char* symbol;
        qint64 fromMs;
        qint64 toMs;
    };
    const Case cases[] = {{"empty window", "ES", 1000, 1000},
                          {"reversed", "ES", 2000, 1000},
                          {"no start", "ES", 0, 1000},
                          {"no symbol", "", 1000, 2000},
                          {"control byte in symbol", "ES\n&x=1", 1000, 2000}};
    for (const Case& c : cases) {
        // A fresh fetcher and spy for each case keep the count of one failure tied to that case.
        HistoricalTickFetcher fetcher;
        QSignalSpy failed(&fetcher, &HistoricalTickFetcher::windowFailed);
        fetcher.fetchWindow(QString::fromLatin1(c.symbol), c.fromMs, c.toMs);
        // No event loop has run yet, so the signal must have been sent from within fetchWindow. A
        // caller therefore has to connect before it asks.
        ASSERT_EQ(failed.size(), 1) << c.name;
        // Status 0 says that no server answered; a refusal by the server carries its HTTP status
        // instead.
        EXPECT_EQ(failed[0][3].toInt(), 0) << c.name;
        EXPECT_EQ(failed[0][4].toString(), QLatin1String(HistoricalTickFetcher::kInvalidWindow)) << c.name;
    }
}

TEST(HistoricalTickFetcherTest, TimesNoSixtyFourBitCountHoldsAreDropped)
{
    struct Case {
        const char* name;
        double t;
        int64_t ms;
    };
    // Converting a double outside the 64-bit range to an integer is undefined in C++, so the range
    // has to be checked first. 1e25 microseconds are 1e22 ms, far beyond the limit of about
    // 9.22e18; 9.2e21 microseconds are 9.2e18 ms and just fit. A result of 0 marks a time to drop,
    // as the parse below shows.
    const Case cases[] = {
        {"microseconds past the range", 1e25, 0},
        {"huge", 1e300, 0},
        {"seconds far below zero", -1e300, 0},
        {"largest that fits, in microseconds", 9.2e21, 9'200'000'000'000'000'000},
        {"microseconds", 1.7e15, kReplayTickMs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HistoricalTickFetcher::replayTimeMs(c.t), c.ms) << c.name;
    EXPECT_TRUE(HistoricalTickFetcher::parseTicksJson(R"({"ticks":[{"t":1e25,"p":10}]})").isEmpty());
}

class HistoricalTickFetcherStandinTest : public ::testing::Test {
protected:
    // Longer than any symbol the stand-in trades.
    static QString unknownSymbol() { return QString(40, QLatin1Char('X')); }

    void SetUp() override
    {
        testing_support::journalApp();
        // A fatal failure here makes the framework skip the test body, so no test runs against a
        // backend that did not start.
        ASSERT_TRUE(backend.start());
        // The stand-in's own token: its replay route answers signed-in sessions only.
        sessionToken = backend.signInWithStandinToken();
    }

    // Tuesday 2024-07-02, 11:30 in New York: the quarter hour before it lies in ES's session;
    // at a weekend the tape is shut.
    static constexpr qint64 kNowMs = 1'719'934'200'000;
    static standin::StandinOptions pinnedClock()
    {
        standin::StandinOptions options;
        // The lambda captures nothing, since kNowMs is a static constant, so the clock does not
        // depend on the fixture's lifetime.
        options.clockMs = [] { return kNowMs; };
        return options;
    }

    testing_support::StandinBackend backend{pinnedClock()};
    QString sessionToken;
};

TEST_F(HistoricalTickFetcherStandinTest, AWindowOfTheTapeArrivesInTimeOrderWithTheSessionToken)
{
    HistoricalTickFetcher fetcher;
    QSignalSpy ready(&fetcher, &HistoricalTickFetcher::windowReady);
    const qint64 to = kNowMs;
    const qint64 from = to - 900'000;
    // Asked for in lower case; both the signal and the query sent to the server must carry ES.
    fetcher.fetchWindow(QStringLiteral("es"), from, to);
    ASSERT_TRUE(ready.wait(10'000));

    EXPECT_EQ(ready[0][0].toString(), QStringLiteral("ES"));
    EXPECT_EQ(ready[0][1].toLongLong(), from);
    EXPECT_EQ(ready[0][2].toLongLong(), to);
    const auto ticks = ready[0][3].value<QList<HistoricalTick>>();
    ASSERT_FALSE(ticks.isEmpty());
    for (qsizetype i = 1; i < ticks.size(); ++i)
        ASSERT_LE(ticks[i - 1].tsMs, ticks[i].tsMs);
    const auto requests = backend.standin().recorder().requests(QLatin1String(HistoricalTickFetcher::kTicksPath));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryItem(QStringLiteral("symbol")), QStringLiteral("ES"));
    EXPECT_EQ(requests[0].queryItem(QStringLiteral("from")), QString::number(from));
    EXPECT_EQ(requests[0].bearerToken(), sessionToken.toLatin1());
    EXPECT_EQ(requests[0].header("user-agent"), QByteArray(HistoricalTickFetcher::kUserAgent));
}

TEST_F(HistoricalTickFetcherStandinTest, ARefusedWindowFailsWithItsStatus)
{
    HistoricalTickFetcher fetcher;
    QSignalSpy failed(&fetcher, &HistoricalTickFetcher::windowFailed);
    const qint64 to = QDateTime::currentMSecsSinceEpoch();
    // The symbol is well formed, so it passes the fetcher's own check and the refusal has to come
    // from the server.
    fetcher.fetchWindow(unknownSymbol(), to - 60'000, to);
    ASSERT_TRUE(failed.wait(10'000));
    EXPECT_EQ(failed[0][3].toInt(), 400);
}

TEST_F(HistoricalTickFetcherStandinTest, ASecondRequestSilencesTheFirst)
{
    HistoricalTickFetcher fetcher;
    QSignalSpy ready(&fetcher, &HistoricalTickFetcher::windowReady);
    QSignalSpy failed(&fetcher, &HistoricalTickFetcher::windowFailed);
    const qint64 to = QDateTime::currentMSecsSinceEpoch();
    fetcher.fetchWindow(QStringLiteral("ES"), to - 900'000, to);
    // Sent before the event loop runs again, so the ES request is still open when NQ replaces it.
    fetcher.fetchWindow(QStringLiteral("NQ"), to - 60'000, to);
    ASSERT_TRUE(ready.wait(10'000));
    // A third, failing request behind it: once it reports, the first is long settled.
    fetcher.fetchWindow(unknownSymbol(), to - 60'000, to);
    ASSERT_TRUE(failed.wait(10'000));
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready[0][0].toString(), QStringLiteral("NQ"));
}

// A window runs to megabytes: it is taken on the shared network thread, and a cancel ends
// the request there instead of leaving it to run out.
TEST(HistoricalTickFetcherNetworkTest, AWindowGoesOutOnTheNetworkThreadAndACancelEndsIt)
{
    testing_support::journalApp();
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    const testing_support::ScopedEnv backend("VELTRANE_BACKEND_URL", server.baseUrl().toStdString());
    server.script(HistoricalTickFetcher::kTicksPath, {test::replyWithBody(R"({"ticks":[]})", 200, 5000)});
    // Written on the thread that handles the reply and read on the test's thread, hence atomic.
    std::atomic<bool> startedOffTheGuiThread = false;
    // -1 means not finished yet; it can't be mistaken for a result, as QNetworkReply's error codes
    // start at 0.
    std::atomic<int> endedAs = -1;
    NetworkWorker* worker = panelNetworkWorker();
    ASSERT_NE(worker, nullptr);
    // The direct connection runs the lambda on whichever thread emits the signal, which is what
    // the thread check needs. A queued one would run on the worker's thread wherever the request
    // had started, and could attach to finished too late.
    const QMetaObject::Connection watch = QObject::connect(
        worker, &NetworkWorker::replyStarted, worker,
        [&](QNetworkReply* reply) {
            startedOffTheGuiThread = QThread::currentThread() != QCoreApplication::instance()->thread();
            QObject::connect(reply, &QNetworkReply::finished, reply, [&endedAs, reply] { endedAs = reply->error(); });
        },
        Qt::DirectConnection);

    HistoricalTickFetcher fetcher;
    const qint64 to = QDateTime::currentMSecsSinceEpoch();
    fetcher.fetchWindow(QStringLiteral("ES"), to - 900'000, to);
    // Cancelling before the server has seen the request could end it before it was ever sent, and
    // the test would prove nothing.
    ASSERT_TRUE(server.waitForRequests(1));
    fetcher.cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return endedAs.load() != -1; }, 2000));
    // The lambda refers to locals of this test, while the worker is shared and may start replies
    // for others later.
    QObject::disconnect(watch);
    EXPECT_TRUE(startedOffTheGuiThread.load());
    EXPECT_EQ(endedAs.load(), int(QNetworkReply::OperationCanceledError));
}

} // namespace
} // namespace veltrane
