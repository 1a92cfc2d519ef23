#include "charts/ChartStudyBuild.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(build.takeToken(c.token), c.taken) << c.name;
        EXPECT_EQ(build.token(), c.taken ? 0u : 5u) << c.name;
        EXPECT_EQ(build.fitsWorkspace(c.workspaceGeneration) && build.fitsLayout(c.layoutKey), c.fits) << c.name;
        EXPECT_FALSE(build.takeToken(5) && c.taken) << c.name << ": taken once";
    }
}

TEST(ChartStudyBuild, AnInstalledResultMakesTheOutputsCurrentWithTheTailPending)
{
    ChartStudyBuild build;
    build.invalidate();
    build.invalidate();
    build.installedResult();
    EXPECT_EQ(build.outputsGeneration(), 2u);
    EXPECT_EQ(build.resultsVersion(), 1u);
    EXPECT_EQ(build.takeSyncWork(), StudyBuildWork::Tail);

    build.invalidate();
    build.outputsCurrent();
    EXPECT_EQ(build.outputsGeneration(), build.generation()) << "no studies: nothing is stale";
    EXPECT_EQ(build.takeSyncWork(), StudyBuildWork::None);
}

} // namespace
} // namespace veltrane
