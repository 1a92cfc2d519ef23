/*
 * Covers the life of a chart's workspace build: submit a history, receive the result through the
 * service's built signal, take it by token, install its bars, and later rebuild or drop them. The
 * fixture's service does the work during submit but delivers by a queued call, so a build stays in
 * flight until a test sends posted events and takes the result. Taking and installing are separate
 * steps: taking clears the token, installing replaces the bars and raises the generation. Other
 * tests read what is installed, such as bar times, the option reference price and the last bar's
 * span.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartOptionOverlays.h"
#include "charts/ChartWorkspaceBuild.h"
#include "marketdata/WorkspaceBuildService.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace veltrane {
namespace {

// `count` one-minute bars climbing from 100.
// The tick every build here is submitted at.
constexpr double kWorkspaceBuildTick = 0.25;

// Bar i opens at 100 + i and closes half a point higher, so the last of five closes at 104.5.
// Times are written in seconds, while the installed bars report milliseconds. A count of 0 gives a
// valid document with an empty ohlc array.
QByteArray workspaceBuildHistory(int count)
{
    QJsonArray ohlc;
    for (int i = 0; i < count; ++i) {
        const double open = 100.0 + i;
        ohlc.append(QJsonObject{{"time", qint64(1'700'000'000 + i * 60)},
                                {"open", open},
                                {"high", open + 1.0},
                                {"low", open - 0.5},
                                {"close", open + 0.5},
                                {"volume", 10.0}});
    }
    return QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
}

ChartBuildRequest workspaceBuildRequest(const QByteArray& history)
{
    ChartBuildRequest request;
    request.symbol = QStringLiteral("ES");
    request.history = history;
    request.tickSize = kWorkspaceBuildTick;
    request.timeframeMs = 60000;
    return request;
}

// A service that runs each build on submit; its results are collected as they are delivered.
class ChartWorkspaceBuildTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Results are delivered by a queued call, which needs an application.
        testing_support::chartTestApp();
        // Has to be set before the first submit, or the build would go to the process-wide
        // service.
        build.setServiceForTests(&service);
        QObject::connect(&service, &WorkspaceBuildService::built,
                         [this](qulonglong token, std::shared_ptr<void> result) {
                             delivered.emplace_back(token, std::move(result));
                         });
    }

    // Submits the history and hands back what the service delivered for it.
    std::pair<qulonglong, std::shared_ptr<void>> buildOf(const QByteArray& history)
    {
        build.submit(workspaceBuildRequest(history), 11, 22);
        QCoreApplication::sendPostedEvents();
        // Not an ASSERT, which needs a function returning void. With nothing delivered the caller
        // gets token 0 and a null result.
        EXPECT_FALSE(delivered.empty());
        return delivered.empty() ? std::pair<qulonglong, std::shared_ptr<void>>{} : delivered.back();
    }

    // Declared before the build, so it is destroyed after the object that was given its address.
    WorkspaceBuildService service{true};
    ChartWorkspaceBuild build;
    std::vector<std::pair<qulonglong, std::shared_ptr<void>>> delivered;
};

// Walks one build through its states: in flight with a nonzero token, taken with token 0, then
// installed. A wrong token leaves the build in flight; the right one works a single time, since
// taking the result sets the token to 0.
TEST_F(ChartWorkspaceBuildTest, OnlyTheBuildInFlightIsTakenAndInstalled)
{
    const QByteArray history = workspaceBuildHistory(5);
    const auto [token, result] = buildOf(history);
    ASSERT_NE(token, 0u);
    EXPECT_EQ(build.token(), token);
    EXPECT_EQ(build.buildsSubmitted(), 1);
    EXPECT_EQ(build.tailHashAtSubmit(), 11u);
    EXPECT_EQ(build.studyKeyAtSubmit(), 22u);

    EXPECT_EQ(build.takeResult(token + 1, result), nullptr) << "another chart's token";
    EXPECT_EQ(build.takeResult(0, result), nullptr);
    EXPECT_EQ(build.token(), token) << "still in flight";
    EXPECT_FALSE(build.holds(history, kWorkspaceBuildTick));

    const auto snapshot = build.takeResult(token, result);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(build.token(), 0u);
    EXPECT_EQ(build.takeResult(token, result), nullptr) << "a result is taken once";
    EXPECT_EQ(build.loadedBars(), 0) << "taken is not installed";

    const uint64_t before = build.generation();
    ASSERT_TRUE(build.install(*snapshot));
    EXPECT_EQ(build.generation(), before + 1);
    EXPECT_EQ(build.loadedBars(), 5);
    EXPECT_TRUE(build.holds(history, kWorkspaceBuildTick));
    EXPECT_FALSE(build.holds(workspaceBuildHistory(6), kWorkspaceBuildTick));
    EXPECT_FALSE(build.holds(history, 2 * kWorkspaceBuildTick)) << "built at another tick";
    // Bar 4 opens at 104 and closes at 104.5; an index outside 0 to 4 gives an array of zeros
    // rather than an error.
    EXPECT_DOUBLE_EQ(build.barAt(4)[chart_slot::kSecondaryClose], 104.5);
    EXPECT_EQ(build.barAt(5), (std::array<double, kChartBarSlots>{})) << "past the last bar";
    EXPECT_EQ(build.barAt(-1), (std::array<double, kChartBarSlots>{}));
}

// Tokens 77, 78 and 79 are made up: emitting built by hand shows which service is connected
// without running a build. The handler runs during the emit, so each check can follow at once.
TEST_F(ChartWorkspaceBuildTest, ResultsComeFromTheProcessWideServiceAndTheTestsOwnWhileItIsSet)
{
    ChartWorkspaceBuild delivering;
    QObject context;
    std::vector<qulonglong> tokens;
    delivering.setServiceForTests(&service);
    delivering.deliverTo(&context, [&tokens](qulonglong token, std::shared_ptr<void>) { tokens.push_back(token); });

    delivering.submit(workspaceBuildRequest(workspaceBuildHistory(3)), 0, 0);
    const qulonglong submitted = delivering.token();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(tokens, std::vector<qulonglong>{submitted}) << "the own service set before the delivery";
    emit WorkspaceBuildService::instance().built(77, nullptr);
    EXPECT_EQ(tokens.back(), 77u) << "the process-wide service's results come too";

    delivering.setServiceForTests(nullptr);
    EXPECT_EQ(&delivering.service(), &WorkspaceBuildService::instance());
    tokens.clear();
    emit service.built(78, nullptr);
    EXPECT_TRUE(tokens.empty()) << "the service left delivers no more";

    // Both roles now fall to the same object, and comparing with an exact one-element list would
    // catch a second connection to it.
    delivering.setServiceForTests(&WorkspaceBuildService::instance());
    emit WorkspaceBuildService::instance().built(79, nullptr);
    EXPECT_EQ(tokens, std::vector<qulonglong>{79}) << "the process-wide service set as the own one delivers once";
}

TEST_F(ChartWorkspaceBuildTest, TheBarTimesReadTheInstalledBarsOnly)
{
    EXPECT_EQ(build.barTimes().count(), 0);
    EXPECT_EQ(build.barTimes().lowerBound(1'700'000'000'000), 0) << "no bar without a workspace";
    const auto [token, result] = buildOf(workspaceBuildHistory(5));
    ASSERT_TRUE(build.install(*build.takeResult(token, result)));
    const ChartBarTimes times = build.barTimes();
    EXPECT_EQ(times.count(), 5);
    EXPECT_EQ(times.timeAt(0), 1'700'000'000'000);
    // lowerBound gives the first bar at or after the time: 1 ms past bar 1 yields bar 2, and a
    // time after the last bar yields the count.
    EXPECT_EQ(times.lowerBound(1'700'000'000'000 + 60'000 + 1), 2);
    EXPECT_EQ(times.lowerBound(1'800'000'000'000), 5) << "past the last bar";
}

// The options chain is read around the live last trade, else the last loaded close.
TEST_F(ChartWorkspaceBuildTest, TheOptionsReferencePriceIsTheLastTradeElseTheLastClose)
{
    EXPECT_EQ(ChartOptionOverlays::referencePrice(0, build), 0.0) << "no trade and no bars";
    EXPECT_EQ(ChartOptionOverlays::referencePrice(5001.25, build), 5001.25);
    const auto [token, result] = buildOf(workspaceBuildHistory(5));
    ASSERT_TRUE(build.install(*build.takeResult(token, result)));
    // A trade price of zero or below counts as no trade, so 0 and -1 both fall back to the close.
    EXPECT_EQ(ChartOptionOverlays::referencePrice(0, build), 104.5) << "the last bar's close";
    EXPECT_EQ(ChartOptionOverlays::referencePrice(-1, build), 104.5);
    EXPECT_EQ(ChartOptionOverlays::referencePrice(99.75, build), 99.75);
}

TEST_F(ChartWorkspaceBuildTest, AResultWithoutBarsEndsTheBuildAndInstallsNothing)
{
    struct Case {
        const char* name;
        QByteArray history;
    };
    const Case cases[] = {
        {"unreadable history", QByteArray("not json")},
        {"no bars", workspaceBuildHistory(0)},
    };
    // The result still has to be taken: that returns null but sets the token to 0, so a failed
    // build does not keep a later rebuild waiting.
    for (const Case& c : cases) {
        const auto [token, result] = buildOf(c.history);
        EXPECT_EQ(build.takeResult(token, result), nullptr) << c.name;
        EXPECT_EQ(build.token(), 0u) << c.name;
        EXPECT_FALSE(build.install(ChartComputedSnapshot{})) << c.name;
        EXPECT_EQ(build.generation(), 0u) << c.name << ": nothing installed";
        EXPECT_FALSE(build.holds(c.history, kWorkspaceBuildTick)) << c.name;
    }
}

TEST_F(ChartWorkspaceBuildTest, ARebuildWhileOneRunsWaitsForItUnlessForced)
{
    EXPECT_FALSE(build.deferWhileInFlight(false)) << "nothing in flight";
    // No events are sent after this submit, so the build stays in flight for the checks below
    // although the service has already run it.
    build.submit(workspaceBuildRequest(workspaceBuildHistory(3)), 0, 0);
    // A forced rebuild is not held back and marks nothing pending; the unforced call is what
    // records a rebuild to make later.
    EXPECT_FALSE(build.deferWhileInFlight(true));
    EXPECT_FALSE(build.rebuildPending());
    EXPECT_TRUE(build.deferWhileInFlight(false));
    EXPECT_TRUE(build.rebuildPending());
    EXPECT_TRUE(build.takePendingRebuild());
    EXPECT_FALSE(build.takePendingRebuild()) << "taken once";

    build.deferWhileInFlight(false);
    build.park(std::make_shared<ChartComputedSnapshot>());
    EXPECT_TRUE(build.hasParked());
    // Clears the parked snapshot and the pending flag together; the build in flight is ended
    // separately by forgetInFlight().
    build.forgetPendingWork();
    EXPECT_FALSE(build.hasParked());
    EXPECT_FALSE(build.rebuildPending());
    build.forgetInFlight();
    EXPECT_FALSE(build.deferWhileInFlight(false));
}

TEST_F(ChartWorkspaceBuildTest, ARebuildKeepsTheSameBytesBarsAndDropsThemWhenForcedOrWithoutHistory)
{
    const QByteArray installed = workspaceBuildHistory(4);
    const QByteArray newer = workspaceBuildHistory(5);
    struct Case {
        const char* name;
        QByteArray history;
        double tick;
        bool force;
        bool submit;
        bool dropped;
        bool buildStillTaken;
    };
    // The installed bars come from four-bar bytes at tick 0.25, with a six-bar build in flight.
    // Matching bytes and tick need no new build, and the running one is forgotten, as its bars
    // would replace the wanted ones. A difference in bytes or tick asks for a submit, and force
    // then also drops the old bars. An empty history drops the bars and forgets the running build,
    // forced or not.
    const std::vector<Case> cases = {
        {"the same bytes", installed, kWorkspaceBuildTick, false, false, false, false},
        {"the same bytes, forced", installed, kWorkspaceBuildTick, true, false, false, false},
        {"the same bytes at another tick", installed, 0.5, false, true, false, true},
        {"the same bytes at another tick, forced", installed, 0.5, true, true, true, true},
        {"new bytes", newer, kWorkspaceBuildTick, false, true, false, true},
        {"new bytes, forced", newer, kWorkspaceBuildTick, true, true, true, true},
        {"no history", QByteArray(), kWorkspaceBuildTick, false, false, true, false},
        {"no history, forced", QByteArray(), kWorkspaceBuildTick, true, false, true, false},
    };
    for (const Case& c : cases) {
        ChartWorkspaceBuild rebuilt;
        rebuilt.setServiceForTests(&service);
        rebuilt.submit(workspaceBuildRequest(installed), 0, 0);
        QCoreApplication::sendPostedEvents();
        ASSERT_FALSE(delivered.empty()) << c.name;
        const auto snapshot = rebuilt.takeResult(delivered.back().first, delivered.back().second);
        ASSERT_NE(snapshot, nullptr) << c.name;
        ASSERT_TRUE(rebuilt.install(*snapshot)) << c.name;
        // A build in flight when the rebuild comes.
        rebuilt.submit(workspaceBuildRequest(workspaceBuildHistory(6)), 0, 0);
        const qulonglong inFlight = rebuilt.token();
        ASSERT_NE(inFlight, 0u) << c.name;
        const uint64_t generation = rebuilt.generation();

        // prepareRebuild may change the bars and the token but leaves the submit to its caller, so
        // a kept token is still the six-bar build's.
        const ChartWorkspaceBuild::Rebuild step = rebuilt.prepareRebuild(c.history, c.tick, c.force);
        EXPECT_EQ(step.submit, c.submit) << c.name;
        EXPECT_EQ(step.dropped, c.dropped) << c.name;
        EXPECT_EQ(rebuilt.loadedBars(), c.dropped ? 0 : 4) << c.name;
        EXPECT_EQ(rebuilt.generation(), c.dropped ? generation + 1 : generation) << c.name;
        EXPECT_EQ(rebuilt.holds(installed, kWorkspaceBuildTick), !c.dropped) << c.name;
        EXPECT_EQ(rebuilt.token(), c.buildStillTaken ? inFlight : 0u) << c.name;
        QCoreApplication::sendPostedEvents();
    }
}

// Takes the install route through park() and takeParked(), which hands the snapshot over and
// leaves nothing parked. A drop raises the generation just as an install does, so bars going away
// are noticed by that number as well as bars arriving.
TEST_F(ChartWorkspaceBuildTest, DroppingForgetsTheBarsAndTheirHistory)
{
    const QByteArray history = workspaceBuildHistory(4);
    const auto [token, result] = buildOf(history);
    const auto snapshot = build.takeResult(token, result);
    ASSERT_NE(snapshot, nullptr);
    build.park(snapshot);
    ASSERT_TRUE(build.install(*build.takeParked()));
    EXPECT_FALSE(build.hasParked());
    const uint64_t installed = build.generation();
    EXPECT_NE(build.tailHash(true), 0u);

    build.drop();
    EXPECT_EQ(build.generation(), installed + 1);
    EXPECT_EQ(build.loadedBars(), 0);
    EXPECT_EQ(build.result(), nullptr);
    EXPECT_EQ(build.tailHash(true), 0u);
    EXPECT_FALSE(build.holds(history, kWorkspaceBuildTick));
    int64_t lastBarMs = -1;
    EXPECT_EQ(build.lastBarSpanMs(60000, false, lastBarMs), 0);
    EXPECT_EQ(lastBarMs, -1) << "untouched without bars";
}

TEST_F(ChartWorkspaceBuildTest, TheCurrentBarEndsOneBarAfterTheLastBarOpened)
{
    EXPECT_EQ(build.currentBarEndMs(60000, false), 0) << "no bars, no end";
    const auto [token, result] = buildOf(workspaceBuildHistory(3));
    ASSERT_TRUE(build.install(*build.takeResult(token, result)));
    // The last of three bars opens 120 s after the first. The int64_t factor makes the
    // multiplication 64-bit; the product, about 1.7e12, does not fit a 32-bit int.
    const int64_t lastMs = (1'700'000'000 + 2 * 60) * int64_t(1000);
    EXPECT_EQ(build.currentBarEndMs(60000, false), lastMs + 60000);
    EXPECT_EQ(build.currentBarEndMs(0, false), 0) << "a timeframe without a fixed length has no end";
    EXPECT_EQ(build.currentBarEndMs(-60000, false), 0);
}

TEST_F(ChartWorkspaceBuildTest, TheLastBarSetsItsSpanAndWhetherTheBarsAreLive)
{
    const auto [token, result] = buildOf(workspaceBuildHistory(3));
    ASSERT_TRUE(build.install(*build.takeResult(token, result)));
    int64_t lastBarMs = 0;
    EXPECT_EQ(build.lastBarSpanMs(60000, false, lastBarMs), 60000);
    const int64_t lastMs = (1'700'000'000 + 2 * 60) * int64_t(1000);
    EXPECT_EQ(lastBarMs, lastMs);
    struct Case {
        const char* name;
        int64_t nowMs;
        bool replay;
        bool live;
    };
    // The last bar spans 60 s, so 30 s after its open it is still forming, while a day later it is
    // long over. In replay the same day-long gap still counts as live.
    const Case cases[] = {
        {"inside the forming bar", lastMs + 30000, false, true},
        {"a day later", lastMs + 86400000, false, false},
        {"a day later in replay", lastMs + 86400000, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build.barsLive(60000, false, c.replay, c.nowMs), c.live) << c.name;
}

} // namespace
} // namespace veltrane
