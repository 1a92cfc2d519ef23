/*
 * Drives ChartStudyBuild::take through the answers a finished build can get: installed into the
 * list, dropped, or sent back to be submitted again. Each case sets up a fresh list and a fresh
 * build, with token 5 in flight over workspace generation 3 and layout key 9, and changes at most
 * one argument of take from the case that installs. The list, the versions and the token in flight
 * are read afterwards.
 */
#include "charts/ChartStudyBuild.h"

#include "charts/ChartBuildJob.h"
#include "studies/ChartStudyList.h"

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

// A result for the list's one study: a single line of three values.
std::shared_ptr<void> studyBuildTakeResult(quint64 id)
{
    auto snapshot = std::make_shared<ChartComputedSnapshot>();
    studies::StudyResult result;
    // The id is what ties a result to its study, so it has to be the one the list gave out.
    result.id = int64_t(id);
    studies::Subgraph line;
    line.name = "take";
    line.values = {1.0, 2.0, 3.0};
    result.output.subgraphs.push_back(line);
    snapshot->studyResults.push_back(result);
    return snapshot;
}

TEST(ChartStudyBuildTake, OnlyTheBuildInFlightOverItsWorkspaceAndLayoutGoesIntoTheList)
{
    using Taken = ChartStudyBuild::Taken;
    struct Case {
        const char* name;
        qulonglong token;
        bool result;
        bool list;
        uint64_t workspaceGeneration;
        uint64_t layoutKey;
        Taken taken;
    };
    const Case cases[] = {
        {"the build in flight", 5, true, true, 3, 9, Taken::Installed},
        {"another build", 6, true, true, 3, 9, Taken::Dropped},
        {"a build that failed", 5, false, true, 3, 9, Taken::Dropped},
        {"no list to take it", 5, true, false, 3, 9, Taken::Dropped},
        {"a new workspace since", 5, true, true, 4, 9, Taken::Dropped},
        {"a new layout since: submitted again", 5, true, true, 3, 10, Taken::Resubmit},
    };
    for (const Case& c : cases) {
        ChartStudyList list;
        const quint64 id = list.add(QStringLiteral("sma"));
        ASSERT_NE(id, 0u);
        ChartStudyBuild build;
        // Makes the outputs stale first: a new build starts out current, and the generation check
        // below could not tell an install from a drop.
        build.invalidate();
        build.submitted(5, 3, 9);
        const Taken taken = build.take(c.token, c.result ? studyBuildTakeResult(id) : nullptr, c.list ? &list : nullptr,
                                       c.workspaceGeneration, c.layoutKey);
        EXPECT_EQ(taken, c.taken) << c.name;
        const bool installed = c.taken == Taken::Installed;
        ASSERT_EQ(list.entry(id)->output.subgraphs.size(), installed ? 1u : 0u) << c.name;
        if (installed)
            EXPECT_EQ(list.entry(id)->output.subgraphs.front().values.back(), 3.0);
        EXPECT_EQ(build.resultsVersion(), installed ? 1u : 0u) << c.name;
        EXPECT_EQ(build.outputsGeneration() == build.generation(), installed) << c.name;
        // Token 5 ends the flight even when its result is dropped or has to be submitted again;
        // token 6 leaves 5 waiting.
        EXPECT_EQ(build.token(), c.token == 5 ? 0u : 5u) << c.name << ": the build in flight ends once it arrives";
    }
}

} // namespace
} // namespace veltrane
