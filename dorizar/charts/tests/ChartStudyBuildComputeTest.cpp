/*
 * Exercises the rules by which ChartStudyBuild decides whether study outputs are computed on the
 * calling thread, left to a build in flight, or left stale. Each test makes the outputs stale with
 * invalidate() and then drives computeNow() or submitFor() over a fixed bar series. Staleness is
 * read by comparing outputsGeneration() with generation(): equal means current. A token() of zero
 * shows that submitFor() sent no build.
 */
#include "charts/ChartStudyBuild.h"

#include "marketdata/WorkspaceBuildService.h"
#include "studies/ChartStudyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

// Forty one-minute bars closing 100, 101, ...
struct StudyBuildComputeBars {
    StudyBuildComputeBars()
    {
        for (int i = 0; i < 40; ++i) {
            ChartV2Bar bar{};
            bar.time = 1'700'000'000 + i * 60;
            // The ha_ prices equal the plain ones, so expected values don't depend on which set a
            // study reads.
            bar.close = bar.ha_close = 100.0 + i;
            bar.open = bar.ha_open = bar.close;
            bar.high = bar.ha_high = bar.close + 1;
            bar.low = bar.ha_low = bar.close - 1;
            bar.volume = 10;
            bars.push_back(bar);
        }
        // Taken only after the loop, since push_back may reallocate. The result borrows the
        // vector's storage, so a copied struct would still point into the source's bars.
        result.bars = bars.data();
        result.bar_count = bars.size();
    }
    std::vector<ChartV2Bar> bars;
    ChartV2Result result{};
};

ChartStudyBuild::Over studyBuildComputeOver()
{
    return {QStringLiteral("ES"), 0.25, false, 0, 60'000, false};
}

// Reads the newest value of the first subgraph, with NaN meaning no output yet. The id must be in
// the list, as the entry is dereferenced unchecked.
double lastStudyValue(const ChartStudyList& list, quint64 id)
{
    const std::vector<studies::Subgraph>& lines = list.entry(id)->output.subgraphs;
    return lines.empty() || lines.front().values.empty() ? std::nan("") : lines.front().values.back();
}

TEST(ChartStudyBuildCompute, StaleOutputsAreComputedOnTheGuiThreadOnlyWhenNoBuildBringsThem)
{
    const StudyBuildComputeBars series;
    ChartStudyList list;
    const quint64 id = list.add(QStringLiteral("sma"));
    ASSERT_NE(id, 0u);
    ChartStudyBuild build;
    EXPECT_FALSE(build.computeNow(&list, &series.result, studyBuildComputeOver())) << "current from the start";

    build.invalidate();
    build.submitted(7, 1, 2);
    EXPECT_FALSE(build.computeNow(&list, &series.result, studyBuildComputeOver())) << "the build in flight brings them";
    EXPECT_TRUE(std::isnan(lastStudyValue(list, id)));

    // Dropping the pending build leaves the outputs stale with nothing to bring them, so the next
    // computeNow() must do the work itself.
    build.forgetInFlight();
    EXPECT_TRUE(build.computeNow(&list, &series.result, studyBuildComputeOver()));
    EXPECT_EQ(build.syncComputeCount(), 1u);
    EXPECT_EQ(build.outputsGeneration(), build.generation());
    const double last = lastStudyValue(list, id);
    ASSERT_TRUE(std::isfinite(last)) << "one value per bar, the last one computed";
    // Closes run from 100 to 139, so averaging the last ten, for example, gives 134.5. The strict
    // upper bound also rejects a result that merely repeats the last close.
    EXPECT_GT(last, 100.0);
    EXPECT_LT(last, 139.0) << "an average of the closes up to the last";
    EXPECT_FALSE(build.computeNow(&list, &series.result, studyBuildComputeOver())) << "computed once";
    EXPECT_EQ(build.syncComputeCount(), 1u);
}

TEST(ChartStudyBuildCompute, WithoutStudiesNothingIsComputedAndTheWorkWaitsForTheFirst)
{
    const StudyBuildComputeBars series;
    ChartStudyBuild build;
    build.invalidate();
    EXPECT_FALSE(build.computeNow(nullptr, &series.result, studyBuildComputeOver()));
    ChartStudyList list;
    EXPECT_FALSE(build.computeNow(&list, &series.result, studyBuildComputeOver()));
    EXPECT_NE(build.outputsGeneration(), build.generation()) << "still stale";
    // No second invalidate() is needed: the refused calls above left the outputs stale.
    ASSERT_NE(list.add(QStringLiteral("sma")), 0u);
    EXPECT_TRUE(build.computeNow(&list, &series.result, studyBuildComputeOver()));
}

TEST(ChartStudyBuildCompute, ASubmitWithoutStudiesMakesTheOutputsCurrentAndOneWithoutBarsOrOffThreadSendsNothing)
{
    const StudyBuildComputeBars series;
    WorkspaceBuildService inlineService(true);
    ChartStudyList list;
    ChartStudyBuild build;
    build.invalidate();
    build.submitFor(inlineService, &list, &series.result, studyBuildComputeOver(), 3, 9);
    EXPECT_EQ(build.outputsGeneration(), build.generation()) << "no studies: nothing is stale";
    EXPECT_EQ(build.token(), 0u);

    ASSERT_NE(list.add(QStringLiteral("sma")), 0u);
    // The empty-list submit made the outputs current, so they must be made stale again.
    build.invalidate();
    build.submitFor(inlineService, &list, &series.result, studyBuildComputeOver(), 3, 9);
    EXPECT_EQ(build.token(), 0u) << "an inline service computes the studies with the workspace";
    EXPECT_NE(build.outputsGeneration(), build.generation());
    // With a pooled service and a study present, the null result is the remaining reason to send
    // nothing.
    WorkspaceBuildService pooled(false);
    build.submitFor(pooled, &list, nullptr, studyBuildComputeOver(), 3, 9);
    EXPECT_EQ(build.token(), 0u) << "no bars to compute over";
}

} // namespace
} // namespace veltrane
