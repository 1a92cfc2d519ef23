// The study settings dialog on a real chart: a change reaches the chart's study at once
// and is recomputed on the build pool, not on the GUI thread.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/WorkspaceBuildService.h"
#include "studies/ChartStudyList.h"
#include "studies/StudyConfigDialog.h"
#include "studies/StudyRegistry.h"

#include <QFormLayout>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

constexpr char kStudyConfigLevelType[] = "test.chart.studyconfig.level";

// A flat line at its `level` input.
class StudyConfigLevelStudy final : public studies::Study {
public:
    std::string typeId() const override { return kStudyConfigLevelType; }
    std::string displayName() const override { return "Level"; }
    bool ownPane() const override { return false; }
    std::vector<studies::InputSpec> inputs() const override
    {
        return {{.key = "level", .label = "Level", .defaultValue = {.kind = studies::InputKind::Int, .i = 5000},
                 .min = 0, .max = 10000, .step = 1}};
    }
    // Reads the input at compute time, so the line's height shows which setting a compute ran
    // with: 5000 before the dialog's change, 5006 after it. One value per bar keeps the line as
    // long as the chart's series.
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        // The output is handed in by the caller and may hold an earlier result, so it is emptied
        // before the new line is added.
        out.clear();
        out.ownPane = false;
        studies::Subgraph line{.name = "level"};
        line.values.assign(studies::barCount(context), double(inputValue("level").i));
        out.subgraphs.push_back(std::move(line));
    }
};

class ChartStudyConfigTest : public ChartOwnerFixture {
protected:
    void SetUp() override
    {
        ChartOwnerFixture::SetUp();
        // The registry is one per process while SetUp runs for each test, so a function-local
        // static keeps the type from being registered twice.
        static const bool registered = studies::StudyRegistry::instance().registerStudy(
            {.id = kStudyConfigLevelType, .title = "Level", .category = "Test",
             .factory = [] { return std::make_unique<StudyConfigLevelStudy>(); }},
            false);
        (void)registered;
    }
};

TEST_F(ChartStudyConfigTest, ADialogChangeReachesTheStudyAtOnceAndIsComputedOnThePool)
{
    ChartCanvasV3& c = makeChart();
    c.setTimeframe(QStringLiteral("1m"));
    loadBars(BarSeries{});
    const quint64 id = c.addStudy(QString::fromLatin1(kStudyConfigLevelType));
    ASSERT_NE(id, 0u);
    // Lets the first compute happen before the counters are read, so that later differences come
    // from the dialog alone.
    c.prepareFrame();
    WorkspaceBuildService pool(false);
    // From here the chart's builds go to the local pool, whose jobs the test can wait for.
    c.steer().workspaceBuild.setServiceForTests(&pool);
    const uint64_t syncBefore = c.parts().studyBuild.syncComputeCount();
    const uint64_t generationBefore = c.parts().studyBuild.generation();

    StudyConfigDialog dialog(&c, id);
    // The study has a single whole-number input, so the one spin box found is the level's editor.
    auto* level = dialog.findChild<QSpinBox*>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->value(), 5000);
    // The spin box signals the new value during this call; no button is pressed, and the checks
    // below expect the study to hold it already.
    level->setValue(5006);

    EXPECT_EQ(c.studyList()->entry(id)->study->inputValue("level").i, 5006);
    EXPECT_EQ(c.parts().studyBuild.generation(), generationBefore + 1) << "the study set was invalidated once";
    EXPECT_NE(c.parts().studyBuild.token(), 0u) << "a studies-only build is in flight";
    // A frame over stale outputs would compute them here if no build were in flight.
    c.prepareFrame();
    EXPECT_EQ(c.parts().studyBuild.syncComputeCount(), syncBefore) << "no GUI-thread compute while the build runs";

    // Two steps are needed: the worker has to finish, and then its result has to be delivered on
    // the GUI thread, which is where the token is cleared.
    pool.waitForJobs();
    settle();
    EXPECT_EQ(c.parts().studyBuild.token(), 0u);
    const ChartStudyList::Entry* entry = c.studyList()->entry(id);
    ASSERT_FALSE(entry->output.subgraphs.empty());
    ASSERT_FALSE(entry->output.subgraphs[0].values.empty());
    EXPECT_DOUBLE_EQ(entry->output.subgraphs[0].values.back(), 5006.0);
    EXPECT_EQ(c.parts().studyBuild.syncComputeCount(), syncBefore);
    // The pool is a local of this test, so the chart must let go of the pointer before the pool is
    // destroyed.
    c.steer().workspaceBuild.setServiceForTests(nullptr);
}

} // namespace
} // namespace veltrane
