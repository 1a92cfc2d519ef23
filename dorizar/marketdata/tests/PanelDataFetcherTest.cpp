/*
 * Runs PanelDataFetcher against a scripted local HTTP server and checks what comes back through
 * its fetched and failed signals. The fixture points the backend variable at the server and
 * supplies a session token; a test then scripts the replies for a path, calls fetch and turns the
 * event loop until a signal arrives. Several checks are run both on the GUI thread and on the
 * shared network thread. Others follow the network managers, which outlive their fetcher and pass
 * to the next one, and the fixture folder, which can replace the network or record it.
 */
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/NetworkWorker.h"

#include "CoreApp.h"
#include "services/tests/ChildTestProcess.h"
#include "services/tests/TestHttpServer.h"

#include "LiveRunSwitches.h"

#include "services/BackendAddress.h"
#include "services/ReplyBodyCap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using test::HttpReply;
using test::TestHttpServer;

// The server is scripted for the path without the query, so "/api/panels/board" answers this
// request too.
constexpr char kBoardPath[] = "/api/panels/board?preset=us";

class PanelDataFetcherTest : public test::QtFixture {
protected:
    void SetUp() override
    {
        // The server has to listen first, because its address is only known after that and goes
        // into the variable on the next line.
        ASSERT_TRUE(server.listen());
        backend.emplace("VELTRANE_BACKEND_URL", server.baseUrl().toStdString());
        // The token source is shared by the whole process, so TearDown takes it away again.
        setSessionTokenSource([] { return QStringLiteral("tok-123"); });
    }
    void TearDown() override { setSessionTokenSource({}); }

    // Retries fire on the next event-loop turn; the delays asked for are kept.
    void recordRetries(PanelDataFetcher& fetcher)
    {
        // The fetcher is the timer's context object, so a retry still waiting is dropped when the
        // fetcher is deleted.
        fetcher.setRetryScheduler([this, &fetcher](int delayMs, std::function<void()> action) {
            retryDelays.push_back(delayMs);
            QTimer::singleShot(0, &fetcher, std::move(action));
        });
    }

    // Waits for either signal, so an unexpected outcome ends the wait at once and shows up in the
    // counts, not as a timeout.
    static bool waitForAnswer(QSignalSpy& fetched, QSignalSpy& failed, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return fetched.count() + failed.count() > 0; }, timeoutMs);
    }

    TestHttpServer server;
    // Optional because the server's address is not known when the fixture is constructed. Being
    // declared after the server, it is also destroyed before it.
    std::optional<testing_support::ScopedEnv> backend;
    testing_support::LiveRunSwitches liveRun;
    // The delays the fetcher asked for in milliseconds, not the time that really passed.
    std::vector<int> retryDelays;
};

// An answer sent without delay. Tests that need a slow one fill in HttpReply themselves, with the
// delay in milliseconds as the last value.
HttpReply status(int code, QByteArray body = "{}")
{
    return HttpReply{code, {}, std::move(body), 0};
}

struct RetryCase {
    const char* name;
    QList<HttpReply> replies;
    // Gives the number of requests as well: one for the fetch itself and one more per delay.
    std::vector<int> expectedDelays;
    bool expectFetched;
    int expectedStatus;
    const char* reason = nullptr; // the failure's text, when the case names one
};

// Two retry schedules meet in this table. A 503 is retried up to three times, after 900, 1350 and
// 1800 ms, while a 401 or 403 is retried once after 3200 ms. They are counted apart: a 503
// followed by a 401 waits 900 and then 3200. Other failures, such as a 404 or a 200 without a
// body, end at once.
std::vector<RetryCase> retryCases()
{
    return {
        {"503 then 200", {status(503), status(200, "{\"rows\":[]}")}, {900}, true, 200},
        {"four 503s", {status(503), status(503), status(503), status(503)}, {900, 1350, 1800}, false, 503},
        {"401 then 200", {status(401), status(200, "{\"ok\":1}")}, {3200}, true, 200},
        {"403 twice", {status(403), status(403)}, {3200}, false, 403},
        {"503 then 401 then 200", {status(503), status(401), status(200, "{}")}, {900, 3200}, true, 200},
        {"404 fails at once", {status(404, "no such panel")}, {}, false, 404},
        {"200 with empty body", {status(200, "")}, {}, false, 200, "empty body"},
        // A refusal for size is no transient failure: not retried.
        {"200 past the document cap", {status(200, QByteArray("{}") + QByteArray(kDocumentReplyCap, ' '))}, {}, false,
         200, "reply larger than 64 MiB"},
    };
}

// Each case on its own path; `onNetworkThread` runs the fetcher's requests there.
void checkRetryCases(TestHttpServer& server, std::vector<int>& retryDelays,
                     bool onNetworkThread, const std::function<void(PanelDataFetcher&)>& recordRetries)
{
    const std::vector<RetryCase> cases = retryCases();
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The index is taken from the address of c inside the vector, so c must stay a reference
        // and not become a copy.
        const QByteArray path = QByteArray(onNetworkThread ? "/api/panels/threaded-" : "/api/panels/case-")
                                + QByteArray::number(&c - cases.data());
        server.script(path, c.replies);
        // The vector belongs to the fixture and would otherwise still hold the delays of the
        // previous case.
        retryDelays.clear();
        PanelDataFetcher fetcher;
        if (onNetworkThread)
            fetcher.runOnNetworkThread();
        recordRetries(fetcher);
        QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);

        fetcher.fetch(QString::fromLatin1(path), 9000);

        // A failed ASSERT leaves this helper, so the cases after it are not run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fetched.count() + failed.count() > 0; }, 5000));
        // Recorded retries fire without delay, so 50 ms is enough for a surplus request or a
        // second signal to show.
        QTest::qWait(50); // nothing more may follow
        EXPECT_EQ(fetched.count(), c.expectFetched ? 1 : 0);
        EXPECT_EQ(failed.count(), c.expectFetched ? 0 : 1);
        EXPECT_EQ(retryDelays, c.expectedDelays);
        // Holds only because the path is unique to this case; on a shared path the earlier cases
        // would be counted too.
        EXPECT_EQ(server.requestsTo(path).size(), static_cast<qsizetype>(c.expectedDelays.size() + 1));
        EXPECT_EQ(fetcher.lastStatus(), c.expectedStatus);
        if (c.reason) {
            ASSERT_EQ(failed.count(), 1);
            EXPECT_EQ(failed.at(0).at(0).toString(), QString::fromUtf8(c.reason));
        }
    }
}

void checkOnlyTheSecondOfTwoQuickFetchesIsDelivered(TestHttpServer& server, bool onNetworkThread)
{
    // The first reply is held back for 300 ms, so it is still outstanding when the second fetch
    // starts.
    server.script("/api/panels/slow", {HttpReply{200, {}, "first", 300}});
    server.script("/api/panels/fast", {status(200, "second")});
    PanelDataFetcher fetcher;
    if (onNetworkThread)
        fetcher.runOnNetworkThread();
    QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
    QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);

    fetcher.fetch(QStringLiteral("/api/panels/slow"), 9000);
    fetcher.fetch(QStringLiteral("/api/panels/fast"), 9000);

    // Both requests must have reached the server, otherwise the first one could be missing simply
    // because it was not sent.
    ASSERT_TRUE(server.waitForRequests(2));
    QTest::qWait(600); // past the slow reply
    ASSERT_EQ(fetched.count(), 1);
    EXPECT_EQ(fetched.at(0).at(0).toByteArray(), "second");
    // A fetch that is overtaken ends silently: it reports neither an answer nor a failure.
    EXPECT_EQ(failed.count(), 0);
}

TEST_F(PanelDataFetcherTest, RetriesFollowTheScheduleForEachFailureKind)
{
    checkRetryCases(server, retryDelays, false, [this](PanelDataFetcher& f) { recordRetries(f); });
}

// On the shared network thread the answers, retries and statuses are the same, and none
// of the replies is the GUI thread's.
TEST_F(PanelDataFetcherTest, OnTheNetworkThreadRetriesAndAnswersAreTheSame)
{
    // Atomic because the lambda below runs on the network thread while the test reads the counts
    // here.
    std::atomic<int> repliesOffGuiThread{0};
    std::atomic<int> replies{0};
    const QThread* gui = QThread::currentThread();
    // A direct connection runs the lambda on the emitting thread. A queued one would say nothing
    // about where the reply was started.
    const QMetaObject::Connection watch = QObject::connect(
        panelNetworkWorker(), &NetworkWorker::replyStarted, panelNetworkWorker(),
        [&, gui](QNetworkReply* reply) {
            ++replies;
            // Checks both the thread the reply belongs to and the thread this code runs on; either
            // one being the GUI thread leaves the count short.
            repliesOffGuiThread += reply->thread() != gui && QThread::currentThread() != gui ? 1 : 0;
        },
        Qt::DirectConnection);
    checkRetryCases(server, retryDelays, true, [this](PanelDataFetcher& f) { recordRetries(f); });
    // The worker is shared and outlives this test, so the watch has to go before the counters it
    // captures by reference.
    QObject::disconnect(watch);
    // The requests of the eight cases added up: 2 + 4 + 2 + 2 + 3 + 1 + 1 + 1.
    EXPECT_EQ(replies.load(), 16);
    EXPECT_EQ(repliesOffGuiThread.load(), replies.load());
}

TEST_F(PanelDataFetcherTest, OnTheNetworkThreadOnlyTheSecondOfTwoQuickFetchesIsDelivered)
{
    checkOnlyTheSecondOfTwoQuickFetchesIsDelivered(server, true);
}

TEST_F(PanelDataFetcherTest, OnTheNetworkThreadARequestStillRunningEndsWithItsFetcher)
{
    // The server would answer after 5 seconds and the wait below lasts 2, so an end within that
    // time cannot be the normal reply.
    server.script("/api/panels/hang-threaded", {HttpReply{200, {}, "late", 5000}});
    // -1 stands for still running, since 0 is already QNetworkReply::NoError.
    std::atomic<int> endedAs{-1};
    const QMetaObject::Connection watch = QObject::connect(
        panelNetworkWorker(), &NetworkWorker::replyStarted, panelNetworkWorker(),
        [&endedAs](QNetworkReply* reply) {
            QObject::connect(reply, &QNetworkReply::finished, reply, [&endedAs, reply] { endedAs = reply->error(); });
        },
        Qt::DirectConnection);
    auto* fetcher = new PanelDataFetcher;
    fetcher->runOnNetworkThread();
    fetcher->fetch(QStringLiteral("/api/panels/hang-threaded"), 9000);
    ASSERT_TRUE(server.waitForRequests(1));

    delete fetcher;
    // The reply lives on the other thread, so its end is waited for and not expected directly
    // after the delete.
    EXPECT_TRUE(QTest::qWaitFor([&] { return endedAs.load() != -1; }, 2000));
    QObject::disconnect(watch);
    EXPECT_EQ(endedAs.load(), int(QNetworkReply::OperationCanceledError))
        << "the request does not outlive the fetcher that asked";
}

TEST_F(PanelDataFetcherTest, EmptyBodyFailsWithItsOwnReason)
{
    // The status alone does not make a success: a 200 without a body is reported through failed,
    // with the reason as the signal's first argument.
    server.script("/api/panels/empty", {status(200, "")});
    PanelDataFetcher fetcher;
    QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
    QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);

    fetcher.fetch(QStringLiteral("/api/panels/empty"), 9000);

    ASSERT_TRUE(waitForAnswer(fetched, failed));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("empty body"));
}

TEST_F(PanelDataFetcherTest, FailedReplyKeepsTheFirst16KiBOfItsBodyUntilASuccess)
{
    // Longer than the 16384 bytes that are kept, so the cut is visible.
    const QByteArray big(20000, 'x');
    server.script("/api/panels/big", {status(404, big), status(200, "{}")});
    PanelDataFetcher fetcher;
    QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
    QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);

    fetcher.fetch(QStringLiteral("/api/panels/big"), 9000);
    ASSERT_TRUE(waitForAnswer(fetched, failed));
    EXPECT_EQ(fetcher.lastErrorBody(), big.left(16384));

    // The same fetcher is used again, because what is checked is that its own earlier error body
    // is cleared by the success.
    fetcher.fetch(QStringLiteral("/api/panels/big"), 9000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetched.count() == 1; }, 5000));
    EXPECT_TRUE(fetcher.lastErrorBody().isEmpty());
}

// A body that comes in pieces is taken as each arrives, none of it left waiting in the
// reply for the end; a good one is handed over whole, a failed one keeps its first 16 KiB.
TEST_F(PanelDataFetcherTest, ABodyInPiecesIsTakenAsItArrives)
{
    // Running numbers make the parts of the body differ, so a piece that is lost, doubled or out
    // of order changes the result. A row of equal bytes would hide a swap.
    QByteArray big;
    for (int i = 0; big.size() < 300000; ++i)
        big += QByteArray::number(i) + ',';
    for (const int code : {200, 404}) {
        SCOPED_TRACE(code);
        HttpReply pieces = status(code, big);
        // Half of the body is sent, then the server pauses for 300 ms, which forces a read while
        // the request is still running.
        pieces.pauseAfter = big.size() / 2;
        pieces.pauseMs = 300;
        server.script("/api/panels/pieces", {pieces});
        PanelDataFetcher fetcher;
        QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);
        fetcher.fetch(QStringLiteral("/api/panels/pieces"), 9000);
        // Looked up right after fetch, before the event loop turns, so the observer is attached
        // before the first byte can be handled.
        const QList<QNetworkReply*> replies = fetcher.findChildren<QNetworkReply*>();
        ASSERT_EQ(replies.size(), 1);
        const test::ReplyPieces seen(replies.first());

        ASSERT_TRUE(waitForAnswer(fetched, failed));
        EXPECT_GE(seen.whileRunning, 1);
        // Shows that the fetcher empties the reply at each arrival. The size limits depend on
        // this, as bytes left in the reply would pile up uncounted.
        EXPECT_EQ(seen.mostLeftUnread, 0);
        if (code == 200) {
            ASSERT_EQ(fetched.count(), 1);
            EXPECT_EQ(fetched.at(0).at(0).toByteArray(), big);
        } else {
            ASSERT_EQ(failed.count(), 1);
            EXPECT_EQ(fetcher.lastErrorBody(), big.left(16384));
        }
    }
}

TEST_F(PanelDataFetcherTest, RequestCarriesTokenAgentAndThePathAsGiven)
{
    server.script("/api/panels/board", {status(200, "{\"rows\":[]}")});
    PanelDataFetcher fetcher;
    QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
    QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);

    fetcher.fetch(QString::fromLatin1(kBoardPath), 9000);

    ASSERT_TRUE(waitForAnswer(fetched, failed));
    ASSERT_EQ(server.requests().size(), 1);
    const test::HttpRequestRecord& request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/panels/board?preset=us");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-123");
    EXPECT_EQ(request.header("User-Agent"), "veltrane-desktop");
    EXPECT_EQ(request.header("Accept"), "application/json");
    ASSERT_EQ(fetched.count(), 1);
    EXPECT_EQ(fetched.at(0).at(0).toByteArray(), "{\"rows\":[]}");
}

TEST_F(PanelDataFetcherTest, SignedOutRequestHasNoAuthorization)
{
    // An empty token means signed out. The header is then left out altogether, not sent as
    // "Bearer" with nothing behind it.
    setSessionTokenSource([] { return QString(); });
    server.script("/api/panels/board", {status(200)});
    PanelDataFetcher fetcher;
    QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
    QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);

    fetcher.fetch(QString::fromLatin1(kBoardPath), 9000);

    ASSERT_TRUE(waitForAnswer(fetched, failed));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(server.requests().first().hasHeader("Authorization"));
}

TEST_F(PanelDataFetcherTest, QueryValuesCannotAddItemsOrEndTheUrl)
{
    server.script("/api/panels/fundamentals", {status(200)});
    PanelDataFetcher fetcher;
    QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
    QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);

    fetcher.fetch(QStringLiteral("/api/panels/fundamentals?symbol=BRK+B#x@y"), 9000);

    ASSERT_TRUE(waitForAnswer(fetched, failed));
    ASSERT_EQ(server.requests().size(), 1);
    // Left as they are, '+' could be read as a blank and '#' would start the fragment and cut off
    // the rest of the query. The separators '?' and '=' stay.
    EXPECT_EQ(server.requests().first().target, "/api/panels/fundamentals?symbol=BRK%2BB%23x%40y");
}

TEST_F(PanelDataFetcherTest, InvalidPathFailsWithoutARequest)
{
    // No leading slash, a line break inside, and an empty path.
    for (const QString& path : {QStringLiteral("api/panels/board"), QStringLiteral("/api/panels/x\ny"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        PanelDataFetcher fetcher;
        QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);

        fetcher.fetch(path, 9000);
        // The failure comes through the event loop, so a caller can still connect or store state
        // after fetch returns.
        EXPECT_EQ(failed.count(), 0); // never from inside fetch

        ASSERT_TRUE(waitForAnswer(fetched, failed));
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("invalid path"));
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PanelDataFetcherTest, OnlyTheSecondOfTwoQuickFetchesIsDelivered)
{
    checkOnlyTheSecondOfTwoQuickFetchesIsDelivered(server, false);
}

TEST_F(PanelDataFetcherTest, TransportFailuresAreRetriedAsTransient)
{
    struct Case {
        const char* name;
        QString base;
        int timeoutMs;
    };
    // Bound, never listening: a connection is refused, and while the test holds the port no
    // server of a test running beside it can take it (a closed listener's port could be).
    QTcpSocket reserved;
    ASSERT_TRUE(reserved.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    const QString refusedBase = QStringLiteral("http://127.0.0.1:%1").arg(reserved.localPort());
    // The 3000 ms delay is far beyond the 100 ms allowed in the timeout case. The refused case
    // does not reach this server.
    server.script("/api/panels/hang", {HttpReply{200, {}, "late", 3000}});
    const std::vector<Case> cases = {
        {"timeout", server.baseUrl(), 100},
        {"connection refused", refusedBase, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Covers the fixture's own value for one pass and puts it back at the end of it.
        const testing_support::ScopedEnv base("VELTRANE_BACKEND_URL", c.base.toStdString());
        retryDelays.clear();
        PanelDataFetcher fetcher;
        recordRetries(fetcher);
        QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);

        fetcher.fetch(QStringLiteral("/api/panels/hang"), c.timeoutMs);

        ASSERT_TRUE(waitForAnswer(fetched, failed, 8000));
        EXPECT_EQ(failed.count(), 1);
        // The same schedule as for a 503: four attempts in all, and a single failure reported
        // after the last.
        EXPECT_EQ(retryDelays, (std::vector<int>{900, 1350, 1800}));
    }
}

// The one test on the real clock: the built-in retry timer waits 900 ms.
TEST_F(PanelDataFetcherTest, ServerErrorIsRetriedAfter900Ms)
{
    server.script("/api/panels/board", {status(503), status(200, "{\"rows\":[]}")});
    // No retry scheduler is set here, which leaves the fetcher's own timer in charge.
    PanelDataFetcher fetcher;
    QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);

    fetcher.fetch(QString::fromLatin1(kBoardPath), 9000);

    ASSERT_TRUE(fetched.wait(5000));
    const QList<test::HttpRequestRecord> requests = server.requestsTo("/api/panels/board");
    ASSERT_EQ(requests.size(), 2);
    // The lower bound leaves 20 ms for timer and clock rounding; the upper one is twice the delay,
    // to allow for a busy machine.
    EXPECT_GE(requests[1].atMs - requests[0].atMs, 880);
    EXPECT_LT(requests[1].atMs - requests[0].atMs, 1800);
}

TEST_F(PanelDataFetcherTest, ScreenshotModesRequestNothing)
{
    for (const char* variable : {"VELTRANE_SHOT_NO_NET", "VELTRANE_DIALOGSHOT"}) {
        SCOPED_TRACE(variable);
        const testing_support::ScopedEnv noNet(variable, "1");
        PanelDataFetcher fetcher;
        QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);

        fetcher.fetch(QString::fromLatin1(kBoardPath), 9000);
        QTest::qWait(100);

        // Neither signal comes in these modes, so a caller cannot count on an answer to every
        // fetch.
        EXPECT_EQ(fetched.count() + failed.count(), 0);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PanelDataFetcherTest, ApplicationQuitAbortsRunningRequests)
{
    server.script("/api/panels/hang", {HttpReply{200, {}, "late", 5000}});
    PanelDataFetcher fetcher;
    // Records the delay and drops the action, so the aborted request is not sent again. The
    // recorded delay is the sign that the request has ended.
    fetcher.setRetryScheduler([this](int delayMs, std::function<void()>) { retryDelays.push_back(delayMs); });

    fetcher.fetch(QStringLiteral("/api/panels/hang"), 9000);
    ASSERT_TRUE(server.waitForRequests(1));
    // The signal is private to QCoreApplication, so it is raised by name. The application itself
    // keeps running for the tests that follow.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");

    // The aborted request ends at once, long before the server would answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !retryDelays.empty(); }, 1000));
}

// A network manager joins its HTTP thread when deleted; a fetcher's goes on to the next one.
TEST_F(PanelDataFetcherTest, ADeletedFetcherHandsItsNetworkToTheNextOne)
{
    server.script("/api/panels/first", {status(200, "first")});
    server.script("/api/panels/second", {status(200, "second")});
    auto* first = new PanelDataFetcher;
    QSignalSpy firstFetched(first, &PanelDataFetcher::fetched);
    QSignalSpy firstFailed(first, &PanelDataFetcher::failed);
    first->fetch(QStringLiteral("/api/panels/first"), 9000);
    ASSERT_TRUE(waitForAnswer(firstFetched, firstFailed));
    // A manager is a child of the fetcher that uses it at the moment, which is how the tests get
    // hold of it.
    auto* network = first->findChild<QNetworkAccessManager*>();
    ASSERT_NE(network, nullptr);
    QSignalSpy destroyed(network, &QObject::destroyed);

    delete first;
    PanelDataFetcher second;
    // Checked before the pointers are compared: a new manager could be created at the address of a
    // deleted one and look like the same object.
    EXPECT_EQ(destroyed.count(), 0);
    EXPECT_EQ(second.findChild<QNetworkAccessManager*>(), network);

    QSignalSpy fetched(&second, &PanelDataFetcher::fetched);
    QSignalSpy failed(&second, &PanelDataFetcher::failed);
    // Shows that the manager still works after changing its owner, not merely that it exists.
    second.fetch(QStringLiteral("/api/panels/second"), 9000);
    ASSERT_TRUE(waitForAnswer(fetched, failed));
    ASSERT_EQ(fetched.count(), 1);
    EXPECT_EQ(fetched.at(0).at(0).toByteArray(), "second");
}

// A desk's one-shot requests end together: the managers past those kept are let go one at a
// time, not all inside the deletes, and the kept ones serve the next fetchers.
TEST_F(PanelDataFetcherTest, ABurstOfDeletedFetchersLetsItsSurplusManagersGoOneAtATime)
{
    constexpr int kSurplus = 8;
    // More fetchers than managers can be kept, so those left over by earlier tests are taken up
    // here too and exactly kSurplus must end.
    constexpr int kBurst = PanelDataFetcher::kKeptNetworks + kSurplus;
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> endedAt;
    std::vector<PanelDataFetcher*> burst;
    QSet<QNetworkAccessManager*> managers;
    // Atomic because the direct connection below writes it on whichever thread deletes the
    // manager.
    std::atomic<int> endedHere{0};
    QObject watching; // kept managers outlive the test: its watch ends with it
    for (int i = 0; i < kBurst; ++i) {
        auto* fetcher = new PanelDataFetcher;
        auto* network = fetcher->findChild<QNetworkAccessManager*>();
        ASSERT_NE(network, nullptr);
        managers.insert(network);
        // For a manager deleted on another thread this call is queued to the test's thread, so the
        // set, the list and the clock are touched by one thread alone.
        QObject::connect(network, &QObject::destroyed, &watching, [&endedAt, &managers, &clock, network] {
            managers.remove(network);
            endedAt.push_back(clock.elapsed());
        });
        // Deleting a manager waits for its HTTP thread: not on this one.
        QObject::connect(
            network, &QObject::destroyed, &watching,
            [&endedHere, here = QThread::currentThread()] { endedHere += QThread::currentThread() == here; },
            Qt::DirectConnection);
        // The fetchers are all held until the loop is done; deleting one earlier would let the
        // next take over its manager.
        burst.push_back(fetcher);
    }
    for (PanelDataFetcher* fetcher : burst)
        delete fetcher;
    // A manager deleted on this thread would have called the first watch directly, before the
    // event loop turned, and left an entry here.
    EXPECT_TRUE(endedAt.empty()) << "a manager ended inside the deletes";

    ASSERT_TRUE(QTest::qWaitFor([&] { return int(endedAt.size()) == kSurplus; }, 10000)) << endedAt.size();
    for (size_t i = 1; i < endedAt.size(); ++i)
        EXPECT_GE(endedAt[i] - endedAt[i - 1], 50) << "two managers ended in one turn";
    EXPECT_EQ(endedHere.load(), 0) << "a surplus manager was deleted on the GUI thread";

    std::vector<std::unique_ptr<PanelDataFetcher>> next;
    // The new fetchers stay alive together, so each one has to take a different kept manager.
    for (int i = 0; i < PanelDataFetcher::kKeptNetworks; ++i) {
        next.push_back(std::make_unique<PanelDataFetcher>());
        // Ended managers were removed from the set, so membership means a manager of the burst
        // that is still alive.
        EXPECT_TRUE(managers.contains(next.back()->findChild<QNetworkAccessManager*>())) << i;
    }
}

TEST_F(PanelDataFetcherTest, RequestStillRunningEndsWithItsFetcher)
{
    server.script("/api/panels/hang", {HttpReply{200, {}, "late", 5000}});
    auto* fetcher = new PanelDataFetcher;
    fetcher->fetch(QStringLiteral("/api/panels/hang"), 9000);
    ASSERT_TRUE(server.waitForRequests(1));
    // The QPointer turns null when the reply is destroyed, so it can be asked safely after the
    // delete.
    QPointer<QNetworkReply> running = fetcher->findChild<QNetworkReply*>();
    ASSERT_FALSE(running.isNull());

    delete fetcher;
    // No event loop turns in between: on the GUI thread the reply goes together with the fetcher,
    // without a deferred delete.
    EXPECT_TRUE(running.isNull()) << "the request does not outlive the fetcher that asked";
}

// The child's side: its application is never destroyed, as in the test programs, and the
// kept manager's end is written out where the parent reads it.
using PanelDataFetcherExitChild = PanelDataFetcherTest;

// The alias gives this test a suite name of its own over the same fixture, and the parent test
// selects it by that name.
TEST_F(PanelDataFetcherExitChild, KeepsANetworkWithARequestInFlight)
{
    if (!qEnvironmentVariableIsSet("VELTRANE_TEST_FETCHER_EXIT"))
        GTEST_SKIP() << "runs only as the child of PanelDataFetcherExit";
    server.script("/api/panels/hang", {HttpReply{200, {}, "late", 5000}});
    auto* fetcher = new PanelDataFetcher;
    fetcher->fetch(QStringLiteral("/api/panels/hang"), 9000);
    ASSERT_TRUE(server.waitForRequests(1));
    auto* network = fetcher->findChild<QNetworkAccessManager*>();
    ASSERT_NE(network, nullptr);
    // No context object is given, so the connection lasts as long as the manager, beyond the end
    // of this test.
    QObject::connect(network, &QObject::destroyed, [] {
        std::fputs("kept network ended\n", stdout);
        // Flushed at once, so the line reaches the parent even if the process ends badly
        // afterwards.
        std::fflush(stdout);
    });
    delete fetcher;
    // Takes over the kept manager and puts a new request on it, so the HTTP thread has work when
    // the test returns and the process goes on to exit.
    PanelDataFetcher next;
    next.fetch(QStringLiteral("/api/panels/hang"), 9000);
    ASSERT_TRUE(server.waitForRequests(2));
}

// A kept manager's HTTP thread, still connecting, crashed the exit of a program that never
// destroys its application; the kept managers now end before the process does.
TEST(PanelDataFetcherExit, TheKeptNetworksEndBeforeTheProcessExits)
{
    test::coreApp();
    // The variable is what lets the child's test run; started without it, that test skips itself.
    const std::string output = testing_support::expectPassesInChild(
        "PanelDataFetcherExitChild.KeepsANetworkWithARequestInFlight",
        {{QStringLiteral("VELTRANE_TEST_FETCHER_EXIT"), QStringLiteral("1")}});
    const size_t passed = output.find("[  PASSED  ] 1 test");
    ASSERT_NE(passed, std::string::npos) << output;
    // The search begins at the summary line, so the manager must have ended after the tests were
    // over, during the exit of the process.
    EXPECT_NE(output.find("kept network ended", passed), std::string::npos) << output;
}

// Adds a temporary folder and names the files in it with the fetcher's own naming function, so
// replay finds what a test has written.
class PanelDataFetcherFixtureTest : public PanelDataFetcherTest {
protected:
    QString fixturePath(const QString& path) const
    {
        return QDir(folder.path()).filePath(PanelDataFetcher::fixtureFileNameForPath(path));
    }
    void writeFile(const QString& file, const QByteArray& content) const
    {
        QFile out(file);
        // ASSERT needs a function that returns void. The file is closed when the function returns,
        // so its content is complete before a fetch reads it.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }

    QTemporaryDir folder;
};

TEST_F(PanelDataFetcherFixtureTest, ReplayEmitsTheFileLaterAndNeverTouchesTheNetwork)
{
    struct Case {
        const char* name;
        // Tells an empty file from a missing one, which replay treats differently.
        std::optional<QByteArray> content; // none: no file
    };
    const std::vector<Case> cases = {
        {"file with body", QByteArray("{\"rows\":[1]}")},
        {"empty file", QByteArray()},
        {"missing file", std::nullopt},
    };
    // With the folder variable alone the fetcher replays; recording needs the second variable as
    // well.
    const testing_support::ScopedEnv replay("VELTRANE_PANEL_FIXTURES", folder.path().toStdString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the previous case's file, which would otherwise answer the missing-file case.
        QFile::remove(fixturePath(QString::fromLatin1(kBoardPath)));
        if (c.content)
            writeFile(fixturePath(QString::fromLatin1(kBoardPath)), *c.content);
        PanelDataFetcher fetcher;
        QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failed(&fetcher, &PanelDataFetcher::failed);

        fetcher.fetch(QString::fromLatin1(kBoardPath), 9000);
        EXPECT_EQ(fetched.count(), 0); // never from inside fetch
        QTest::qWait(50);

        EXPECT_EQ(failed.count(), 0);
        // An empty file is delivered as an empty body, although an empty live reply is a failure.
        // A missing file gives no signal at all.
        ASSERT_EQ(fetched.count(), c.content ? 1 : 0);
        if (c.content) {
            EXPECT_EQ(fetched.at(0).at(0).toByteArray(), *c.content);
        }
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PanelDataFetcherFixtureTest, RecordingWritesTheLiveAnswerUnderTheFixtureName)
{
    // This subfolder does not exist yet, so recording has to create it.
    const QString recordFolder = QDir(folder.path()).filePath(QStringLiteral("new"));
    const testing_support::ScopedEnv into("VELTRANE_PANEL_FIXTURES", recordFolder.toStdString());
    const testing_support::ScopedEnv recording("VELTRANE_PANEL_FIXTURES_RECORD", "1");
    server.script("/api/panels/board", {status(200, "{\"rows\":[2]}")});
    PanelDataFetcher fetcher;
    QSignalSpy fetched(&fetcher, &PanelDataFetcher::fetched);

    fetcher.fetch(QString::fromLatin1(kBoardPath), 9000);

    ASSERT_TRUE(fetched.wait(5000));
    // The name is spelled out and not computed, so a change in the naming rule is noticed here.
    // Fixtures recorded earlier would no longer be found.
    QFile written(QDir(recordFolder).filePath(QStringLiteral("panels_board_preset_us.json")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "{\"rows\":[2]}");
    EXPECT_EQ(fetched.at(0).at(0).toByteArray(), "{\"rows\":[2]}");
}

TEST(PanelFixtureNameTest, NamesFollowTheFixtureRule)
{
    struct Case {
        const char* name;
        QString path;
        QString expected;
    };
    // A leading "/api/" is cut, then characters other than letters, digits and dashes become
    // underscores and ".json" is added. The dot in "fabs.json" is replaced as well, which gives
    // "fabs_json.json".
    const std::vector<Case> cases = {
        {"board preset", QStringLiteral("/api/panels/board?preset=us"), QStringLiteral("panels_board_preset_us.json")},
        {"prefix is case-sensitive", QStringLiteral("/API/x"), QStringLiteral("_API_x.json")},
        {"dash and unicode letters kept", QStringLiteral("/api/a-b/\u00e9\u0663"), QStringLiteral("a-b_\u00e9\u0663.json")},
        {"outside the api folder", QStringLiteral("/map-data/fabs.json"), QStringLiteral("_map-data_fabs_json.json")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PanelDataFetcher::fixtureFileNameForPath(c.path), c.expected);
    }
}

TEST(PanelFixtureNameTest, LongPathsAreCutAndTellApartByHash)
{
    // 12 characters of prefix and 188 letters make a path of 200.
    const QString stem = QStringLiteral("/api/panels/") + QString(188, QLatin1Char('a'));
    const QString first = PanelDataFetcher::fixtureFileNameForPath(stem);
    // Differs from the first path in the last character alone, far behind the point where names
    // are cut.
    const QString second = PanelDataFetcher::fixtureFileNameForPath(stem.left(199) + QLatin1Char('b'));

    ASSERT_EQ(stem.size(), 200);
    // 70 characters of the path, an underscore and 10 characters of hash make 81, and ".json" adds
    // 5.
    EXPECT_EQ(first.size(), 81 + 5);
    EXPECT_TRUE(first.startsWith(stem.mid(5, 70).replace(QLatin1Char('/'), QLatin1Char('_')) + QLatin1Char('_')));
    EXPECT_TRUE(first.endsWith(QLatin1String(".json")));
    EXPECT_NE(first, second);
    // The readable parts are equal, so the hash is what keeps the two files from overwriting each
    // other.
    EXPECT_EQ(first.left(70), second.left(70));
}

TEST(PanelAgeTextTest, AgeTextSwitchesUnitsAtTheBoundaries)
{
    struct Case {
        qint64 ms;
        const char* expected;
    };
    // Seconds are used below 120 s, minutes below 120 min and hours from there on, without a unit
    // for days: 90000000 ms is 25h. Values are cut, not rounded, so 119999 ms reads 119s.
    const std::vector<Case> cases = {
        {0, "0s"}, {119999, "119s"}, {120000, "2m"}, {7199999, "119m"}, {7200000, "2h"}, {90000000, "25h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(PanelDataFetcher::formatAgeShort(c.ms), QString::fromLatin1(c.expected));
    }
}

} // namespace
} // namespace veltrane
