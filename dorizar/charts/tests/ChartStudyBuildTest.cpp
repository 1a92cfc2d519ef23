/*
 * Checks the bookkeeping that decides who computes the studies: a build in flight or the GUI
 * thread. An invalidate moves the generation ahead of the outputs' generation, and takeSyncWork
 * then hands out a full compute unless a submitted build is still expected. Installed or computed
 * results bring the two generations together again and raise the results version. The last test
 * runs a real request through WorkspaceBuildService and takes the delivered snapshot by its token.
 */
#include "charts/ChartStudyBuild.h"
#include "ChartOwnerFixture.h"

#include "charts/ChartBuildJob.h"
#include "marketdata/WorkspaceBuildService.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

using StudyBuildWork = ChartStudyBuild::Work;

TEST(ChartStudyBuild, StaleOutputsAreComputedOnceOnTheGuiThreadWhenNoBuildRuns)
{
    ChartStudyBuild build;
    EXPECT_EQ(build.takeSyncWork(), StudyBuildWork::None) << "current from the start";
    build.invalidate();
    EXPECT_NE(build.outputsGeneration(), build.generation());

    build.submitted(7, 1, 2);
    EXPECT_EQ(build.takeSyncWork(), StudyBuildWork::None) << "the build in flight brings them";
    build.forgetInFlight();
    // With the flight forgotten nobody else will bring the outputs, so the work falls to the
    // caller. Taking it already marks the outputs current, before fullComputed reports the result,
    // which is why a second call gets None.
    EXPECT_EQ(build.takeSyncWork(), StudyBuildWork::Full);
    EXPECT_EQ(build.outputsGeneration(), build.generation());
    EXPECT_EQ(build.takeSyncWork(), StudyBuildWork::None) << "computed once";
    build.fullComputed();
    EXPECT_EQ(build.syncComputeCount(), 1u);
    EXPECT_EQ(build.resultsVersion(), 1u);

    build.computedWithWorkspace();
    EXPECT_EQ(build.takeSyncWork(), StudyBuildWork::Tail) << "the forming bar is folded in";
    EXPECT_EQ(build.takeSyncWork(), StudyBuildWork::None);
    build.tailComputed(0);
    EXPECT_EQ(build.resultsVersion(), 1u) << "a tail that changed nothing is no new result";
    // The argument tells whether something changed, not how far to count: 2 moves the version by
    // one step, from 1 to 2.
    build.tailComputed(2);
    EXPECT_EQ(build.resultsVersion(), 2u);
}

TEST(ChartStudyBuild, OnlyTheBuildInFlightOverItsWorkspaceAndLayoutIsTaken)
{
    struct Case {
        const char* name;
        qulonglong token;
        uint64_t workspaceGeneration;
        uint64_t layoutKey;
        bool taken;
        bool fits;
    };
    const Case cases[] = {
        {"the build in flight", 5, 3, 9, true, true},
        {"another token", 6, 3, 9, false, true},
        {"no token", 0, 3, 9, false, true},
        {"a new workspace since", 5, 4, 9, true, false},
        {"a new layout since", 5, 3, 10, true, false},
    };
    for (const Case& c : cases) {
        ChartStudyBuild build;
        build.invalidate();
        build.submitted(5, 3, 9);
        // The token alone decides whether a result is taken. A build over an old workspace or
        // layout is still taken, and the fit is asked separately afterwards, so the generation and
        // key submitted must outlast the token.
        EXPECT_EQ(build.takeToken(c.token), c.taken) << c.name;
        EXPECT_EQ(build.token(), c.taken ? 0u : 5u) << c.name;
        EXPECT_EQ(build.fitsWorkspace(c.workspaceGeneration) && build.fitsLayout(c.layoutKey), c.fits) << c.name;
        // Matters for the cases that took token 5 above: a second take of it has to fail.
        EXPECT_FALSE(build.takeToken(5) && c.taken) << c.name << ": taken once";
    }
}

TEST(ChartStudyBuild, AnInstalledResultMakesTheOutputsCurrentWithTheTailPending)
{
    ChartStudyBuild build;
    build.invalidate();
    // Two invalidations put the generation at 2, so an install that merely added one to the
    // outputs' generation would leave them stale at 1.
    build.invalidate();
    build.installedResult();
    EXPECT_EQ(build.outputsGeneration(), 2u);
    EXPECT_EQ(build.resultsVersion(), 1u);
    EXPECT_EQ(build.takeSyncWork(), StudyBuildWork::Tail);

    build.invalidate();
    // Clears the staleness without a result, so unlike an install it leaves no tail to fold in.
    build.outputsCurrent();
    EXPECT_EQ(build.outputsGeneration(), build.generation()) << "no studies: nothing is stale";
    EXPECT_EQ(build.takeSyncWork(), StudyBuildWork::None);
}

TEST(ChartStudyBuild, ASubmittedBuildComputesTheRequestedStudiesOverItsOwnBars)
{
    // Results are delivered by a queued call, which needs an application.
    testing_support::chartTestApp();
    // Nothing below waits for a worker: the test relies on the result being posted by the time
    // submit returns.
    WorkspaceBuildService service(true);
    std::vector<std::pair<qulonglong, std::shared_ptr<void>>> delivered;
    QObject::connect(&service, &WorkspaceBuildService::built,
                     [&](qulonglong token, std::shared_ptr<void> result) { delivered.emplace_back(token, result); });
    ChartStudyBuild::Request request;
    request.symbol = QStringLiteral("ES");
    request.specs = {studies::StudySpec{.id = 4, .typeId = "sma"}};
    request.tickSize = 0.25;
    // Forty one-minute bars whose closes rise by one from 100 to 139, so an average that reaches
    // back over earlier bars ends below 139.
    for (int i = 0; i < 40; ++i) {
        const double close = 100.0 + i;
        request.bars.push_back({.time = 1'700'000'000 + i * 60, .open = close, .high = close + 1, .low = close - 1,
                                .close = close, .volume = 10});
    }
    ChartStudyBuild build;
    build.submit(service, std::move(request), 3, 9);
    ASSERT_NE(build.token(), 0u);
    EXPECT_TRUE(build.fitsWorkspace(3) && build.fitsLayout(9));
    // Delivers the queued result without running an event loop; until then `delivered` stays
    // empty.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(build.takeToken(delivered.front().first)) << "the delivered result is the build in flight";

    // The result travels as a void pointer, so the cast has to name the very type the build job
    // made.
    const auto snapshot = std::static_pointer_cast<ChartComputedSnapshot>(delivered.front().second);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->workspace, nullptr) << "the studies alone";
    ASSERT_EQ(snapshot->studyResults.size(), 1u);
    EXPECT_EQ(snapshot->studyResults.front().id, 4);
    const std::vector<studies::Subgraph>& lines = snapshot->studyResults.front().output.subgraphs;
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.front().values.size(), 40u) << "one value per bar of the request";
    EXPECT_TRUE(std::isfinite(lines.front().values.back()));
    EXPECT_LT(lines.front().values.back(), 139.0) << "an average of the closes up to the last";
}

} // namespace
} // namespace veltrane
