/*
 * Checks how pane weights are read, written and reset over a study list, and which studies reach
 * the layout as pane requests. A small fake study, registered under two type ids, plays both a
 * study with its own pane and an overlay. The fixture fills a list with pane, overlay, pane, and
 * the tests build their weights object over a pointer to that list. Weights are read back through
 * that object and, in the first test, from the list entry as well.
 */
#include "charts/ChartPaneWeights.h"

#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

constexpr auto kPaneWeightsPaneType = "test.chart.paneweights.pane";
constexpr auto kPaneWeightsOverlayType = "test.chart.paneweights.overlay";

class PaneWeightsStudy final : public studies::Study {
public:
    explicit PaneWeightsStudy(std::string id) : id_(std::move(id)) {}
    std::string typeId() const override { return id_; }
    std::string displayName() const override { return "Weights"; }
    // The id alone decides the role, so one class serves both registered types.
    bool ownPane() const override { return id_ == kPaneWeightsPaneType; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }

private:
    std::string id_;
};

class ChartPaneWeightsTest : public ::testing::Test {
protected:
    ChartPaneWeightsTest()
    {
        // GoogleTest builds a fixture object for each test while the registry is one shared
        // instance, so the static initialiser registers the two types once per process. It has to
        // run before the first add below, which looks studies up by type id.
        static const bool registered = [] {
            for (const char* id : {kPaneWeightsPaneType, kPaneWeightsOverlayType}) {
                studies::StudyRegistry::instance().registerStudy(
                    {.id = id,
                     .title = id,
                     .category = "Test",
                     .factory = [id] { return std::make_unique<PaneWeightsStudy>(id); }},
                    false);
            }
            return true;
        }();
        (void)registered;
        // The overlay sits between the two pane studies, so a request list that failed to skip it
        // would be wrong in both size and order.
        first = list.add(QString::fromLatin1(kPaneWeightsPaneType));
        overlay = list.add(QString::fromLatin1(kPaneWeightsOverlayType));
        second = list.add(QString::fromLatin1(kPaneWeightsPaneType));
    }

    ChartStudyList list;
    quint64 first = 0;
    quint64 overlay = 0;
    quint64 second = 0;
};

TEST_F(ChartPaneWeightsTest, AWrittenWeightStaysWithinTheBoundsAndANonNumberIsRefused)
{
    ASSERT_NE(first, 0u);
    struct Case {
        const char* name;
        double weight;
        bool changed;
        double kept;
    };
    // The rows run in order on one weights object and one entry, so each starts from the weight
    // the row before left. The NaN and infinite rows keep the minimum because the 0.1 row was
    // clamped to it.
    const std::vector<Case> cases = {
        {"inside the bounds", 2.5, true, 2.5},
        {"the same again", 2.5, false, 2.5},
        {"above the top", 9.0, true, kMaxStudyPaneWeight},
        {"below the bottom", 0.1, true, kMinStudyPaneWeight},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), false, kMinStudyPaneWeight},
        {"infinite", std::numeric_limits<double>::infinity(), false, kMinStudyPaneWeight},
    };
    ChartPaneWeights weights(&list);
    for (const Case& k : cases) {
        EXPECT_EQ(weights.setWeightOf(first, k.weight), k.changed) << k.name;
        EXPECT_DOUBLE_EQ(weights.weightOf(first), k.kept) << k.name;
        EXPECT_DOUBLE_EQ(list.entry(first)->paneWeight, k.kept) << k.name << ": the list holds it";
    }
}

TEST_F(ChartPaneWeightsTest, TheLayoutAsksForThePaneStudiesInOrderWithTheirWeights)
{
    ChartPaneWeights weights(&list);
    weights.setWeightOf(second, 3.0);
    const QList<StudyPaneRequest> requests = weights.requests();
    ASSERT_EQ(requests.size(), 2) << "the overlay study has no pane";
    EXPECT_EQ(requests[0].studyId, first);
    EXPECT_DOUBLE_EQ(requests[0].weight, 1.0);
    EXPECT_EQ(requests[1].studyId, second);
    EXPECT_DOUBLE_EQ(requests[1].weight, 3.0);
}

TEST_F(ChartPaneWeightsTest, ResetEvensTheLaidOutPanesAndSaysWhetherAnyChanged)
{
    ChartPaneWeights weights(&list);
    StudyPaneLayout layout;
    layout.rects = {{first, 100, 40}, {second, 150, 40}};
    EXPECT_FALSE(weights.resetAll(layout)) << "already even";
    weights.setWeightOf(second, 0.5);
    // Only the second pane is off 1.0 here; one changed pane is enough for true.
    EXPECT_TRUE(weights.resetAll(layout));
    EXPECT_DOUBLE_EQ(weights.weightOf(first), 1.0);
    EXPECT_DOUBLE_EQ(weights.weightOf(second), 1.0);
    EXPECT_FALSE(weights.resetAll(layout)) << "nothing left to reset";
}

TEST_F(ChartPaneWeightsTest, WithoutAListOrAnEntryEveryPaneWeighsOneAndNothingIsWritten)
{
    ChartPaneWeights none(nullptr);
    EXPECT_DOUBLE_EQ(none.weightOf(first), 1.0);
    EXPECT_FALSE(none.setWeightOf(first, 2.0));
    EXPECT_TRUE(none.requests().isEmpty());
    ChartPaneWeights weights(&list);
    EXPECT_DOUBLE_EQ(weights.weightOf(999), 1.0) << "not on the list";
    EXPECT_FALSE(weights.setWeightOf(999, 2.0));
}

} // namespace
} // namespace veltrane
