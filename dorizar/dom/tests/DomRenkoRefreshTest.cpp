// The renko bricks' fetch on its own, against a scripted backend on a real socket: it
// runs only for a symbol and a brick, asks for that symbol's bricks with the symbol
// encoded, hands the answer on, and tells a brick too small from any other failure.
#include "dom/DomRenkoRefresh.h"

#include "DomTestSupport.h"
#include "LogTestSupport.h"
#include "TestHttpServer.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace veltrane {
namespace {

using test::HttpReply;
using test::TestHttpServer;

// Records what the refresh hands to its sink, with the backend's address pointed at a local
// scripted server. The owner is declared before the refresh, whose initializer takes its address.
class DomRenkoRefreshTest : public ::testing::Test {
protected:
    DomRenkoRefreshTest()
    {
        testing_support::domTestApp();
        EXPECT_TRUE(server.listen());
        // The environment override is optional so that it can be built here, once the server is
        // listening and its address can be read.
        backend.emplace("VELTRANE_BACKEND_URL", server.baseUrl().toStdString());
        DomRenkoRefresh::Sink sink;
        // The flag is read at each call, so a test can forbid fetching after the sink is set.
        sink.mayFetch = [this] { return allowed; };
        sink.fetched = [this](const QByteArray& body) { answers.push_back(body); };
        sink.failed = [this](bool brickTooSmall) { failures.push_back(brickTooSmall); };
        refresh.setSink(std::move(sink));
    }

    // Runs the event loop until a first answer or failure, or gives up with false after five
    // seconds. An outcome left from an earlier run would end the wait at once, so a test that runs
    // twice must empty both lists first.
    bool waitForOutcome()
    {
        return QTest::qWaitFor([this] { return !answers.empty() || !failures.empty(); }, 5000);
    }

    TestHttpServer server;
    std::optional<testing_support::ScopedEnv> backend;
    QObject owner;
    DomRenkoRefresh refresh{&owner};
    bool allowed = true;
    std::vector<QByteArray> answers;
    std::vector<bool> failures;
};

TEST_F(DomRenkoRefreshTest, RunsOnlyForASymbolAndABrickOfMoreThanNothing)
{
    struct Case {
        const char* name;
        QString symbol;
        double brick;
        bool runs;
    };
    // NaN needs its own case: it compares false with everything, so a test for "zero or less"
    // would let it through.
    const Case cases[] = {
        {"symbol and brick", QStringLiteral("ES"), 1, true},
        {"no symbol", QString(), 1, false},
        {"no brick", QStringLiteral("ES"), 0, false},
        {"negative brick", QStringLiteral("ES"), -2, false},
        {"unreadable brick", QStringLiteral("ES"), std::nan(""), false},
    };
    // With fetching forbidden the refresh still counts as running, so the cases need no server
    // reply.
    allowed = false;
    for (const Case& c : cases) {
        // Every case starts from a running refresh for another symbol. A refused run must
        // therefore stop the old one, not merely fail to start.
        refresh.run(QStringLiteral("NQ"), 2);
        ASSERT_TRUE(refresh.running()) << c.name;
        refresh.run(c.symbol, c.brick);
        EXPECT_EQ(refresh.running(), c.runs) << c.name;
    }
    refresh.stop();
    EXPECT_FALSE(refresh.running());
}

TEST_F(DomRenkoRefreshTest, AsksForItsSymbolsBricksAndHandsTheAnswerOn)
{
    // The slash, ampersand and equals sign are all escaped; left bare, "&x=1" would become a query
    // parameter of its own.
    const QByteArray path = "/api/chart?symbol=BTC%2FUSD%26x%3D1&bar=renko&brick=2&days=1";
    EXPECT_EQ(DomRenkoRefresh::requestPath(QStringLiteral("BTC/USD&x=1"), 2), QString::fromLatin1(path));
    server.script(path, {HttpReply{200, {}, "{\"bar_brick\":2}", 0}});

    refresh.run(QStringLiteral("BTC/USD&x=1"), 2);

    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.front(), QByteArray("{\"bar_brick\":2}"));
    EXPECT_TRUE(failures.empty());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().target, path);
    EXPECT_TRUE(refresh.running()) << "the refresh goes on after its first answer";
}

TEST_F(DomRenkoRefreshTest, ABrickTooSmallReadsApartFromOtherFailures)
{
    struct Case {
        const char* name;
        int status;
        bool brickTooSmall;
    };
    const Case cases[] = {{"refused brick", 400, true}, {"no such symbol", 404, false}};
    for (const Case& c : cases) {
        answers.clear();
        failures.clear();
        // Each status gets its own symbol, F400 or F404, and so its own scripted path.
        const QString symbol = QStringLiteral("F%1").arg(c.status);
        server.script(DomRenkoRefresh::requestPath(symbol, 4).toLatin1(), {HttpReply{c.status, {}, "{}", 0}});

        refresh.run(symbol, 4);

        ASSERT_TRUE(waitForOutcome()) << c.name;
        EXPECT_TRUE(answers.empty()) << c.name;
        ASSERT_EQ(failures.size(), 1u) << c.name;
        EXPECT_EQ(failures.front(), c.brickTooSmall) << c.name;
    }
}

TEST_F(DomRenkoRefreshTest, ADeliveredBodyReachesTheSinkAsAnAnswer)
{
    // Fetching is forbidden and no event loop runs here, so the answer can only come from the
    // direct call, which hands it on before returning.
    allowed = false;
    refresh.deliver("{\"bar_brick\":1}");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.front(), QByteArray("{\"bar_brick\":1}"));
}

} // namespace
} // namespace veltrane
