/*
 * Loads real plug-in libraries built for the tests and runs them as studies, either through the
 * engine or on instances taken from the registry. The health record ties the tests together: each
 * load has its own, its instances share it, and once it is marked faulted they draw nothing more.
 * Most tests load a library, compute over made-up bars and then compare both the output and the
 * record found by pluginHealthOf. Loads go to the process-wide registry and so outlast the test
 * that made them.
 */
#include "studies/PluginHealth.h"
#include "studies/StudyEngine.h"
#include "studies/StudyPluginLoader.h"
#include "studies/StudyRegistry.h"
#include "studies/ThreadStudyNote.h"
#include "veltrane_study_sdk.h"
#include "voice/StudyMarketFeed.h"

#include "marketdata/DepthBook.h"
#include "marketdata/TradeTick.h"

#include "StudyPluginTestSupport.h"

#include <QDateTime>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

using studies::LoadedPlugin;
using studies::StudyRegistry;
using studies::StudyResult;
using studies::StudySpec;

// Bars are a minute apart with all four prices at 100 plus the index, so an expected value can be
// read off the index.
std::vector<studies::Bar> pluginTestBars(int count)
{
    std::vector<studies::Bar> bars(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        studies::Bar& bar = bars[std::size_t(i)];
        bar.time = testing_support::kNineAm + 60 * i;
        bar.open = bar.high = bar.low = bar.close = 100.0 + i;
        bar.flag = uint8_t(i % 3);
    }
    return bars;
}

std::shared_ptr<studies::PluginHealth> pluginHealthOf(const std::string& typeId)
{
    std::shared_ptr<studies::PluginHealth> found;
    // The loop goes on after a match on purpose: the snapshot is in creation order, so after a
    // reload this ends with the newest record of that type. Without any match the result is null.
    for (const auto& health : studies::pluginHealthSnapshot())
        if (health->typeId == typeId)
            found = health;
    return found;
}

class PluginStudyTest : public testing_support::StudyPluginFixture {
protected:
    // Registers the library in the process-wide registry, which the study engine uses.
    static LoadedPlugin load(const char* library)
    {
        return studies::loadOneStudyDll(StudyRegistry::instance(), testing_support::besideTestProgram(library), true);
    }
    // Runs one study with no settings of its own, so the plug-in sees its declared defaults. Each
    // call replaces bars_, so two of them must not overlap.
    std::vector<StudyResult> compute(const std::string& typeId, int bars = 5)
    {
        bars_ = pluginTestBars(bars);
        studies::StudyContext context;
        context.bars = bars_.data();
        context.count = bars_.size();
        context.tickSize = 0.25;
        return studies::computeStudyOutputs({StudySpec{.id = 7, .typeId = typeId}}, context);
    }

    // A member because the context holds just a pointer to the bars, which must stay alive for as
    // long as a compute may read them.
    std::vector<studies::Bar> bars_;
};

TEST_F(PluginStudyTest, WritingEveryBarGivesOneLineThroughTheEngine)
{
    const LoadedPlugin loaded = load(testing_support::kGoodPlugin);
    // Stops here when the load failed, since the checks below index into results and use a record
    // that would not exist.
    ASSERT_TRUE(loaded.registered) << loaded.error.toStdString();

    const auto results = compute("test.good");

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].id, 7);
    const studies::StudyOutput& output = results[0].output;
    ASSERT_EQ(output.subgraphs.size(), 1u);
    EXPECT_EQ(output.subgraphs[0].name, "value");
    // The declared default of "offset" (1) reaches the plug-in; the guard words are cut off.
    EXPECT_EQ(output.subgraphs[0].values, (std::vector<double>{101, 102, 103, 104, 105}));
    ASSERT_EQ(output.levels.size(), 1u);
    EXPECT_EQ(output.levels[0].label, "first close");
    EXPECT_TRUE(output.ownPane);
    EXPECT_EQ(pluginHealthOf("test.good")->faulted.load(), 0);
    // Back to zero once the call has returned; a value left behind would make the watchdog take an
    // idle study for a wedged one.
    EXPECT_EQ(pluginHealthOf("test.good")->busySince.load(), 0);
}

TEST_F(PluginStudyTest, UserSettingReachesThePlugin)
{
    ASSERT_TRUE(load(testing_support::kGoodPlugin).registered);
    bars_ = pluginTestBars(3);
    studies::StudyContext context;
    context.bars = bars_.data();
    context.count = bars_.size();
    // The setting replaces the declared default of 1, so the first close of 100 gives 110 instead
    // of 101.
    const StudySpec spec{.id = 1, .typeId = "test.good", .inputs = {{"offset", testing_support::intValue(10)}}};

    const auto results = studies::computeStudyOutputs({spec}, context);

    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].output.subgraphs.size(), 1u);
    EXPECT_EQ(results[0].output.subgraphs[0].values, (std::vector<double>{110, 111, 112}));
}

struct FaultCase {
    const char* name;
    const char* library;
    const char* typeId;
};

class PluginStudyFaultTest : public PluginStudyTest, public ::testing::WithParamInterface<FaultCase> {};

// The process lives on through each of these, and the plug-in draws nothing from then on.
TEST_P(PluginStudyFaultTest, FaultTurnsThePluginOffForGood)
{
    const FaultCase& c = GetParam();
    const LoadedPlugin loaded = load(c.library);
    ASSERT_TRUE(loaded.registered) << loaded.error.toStdString();

    const auto first = compute(c.typeId);
    // The second run tells a lasting switch-off from the loss of a single result.
    const auto later = compute(c.typeId);

    // The engine still returns one result for the study, and it is empty. The overrun case must
    // have opened a series before it went wrong, so partial output is thrown away too.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].output.subgraphs.empty());
    EXPECT_TRUE(first[0].output.levels.empty());
    ASSERT_EQ(later.size(), 1u);
    EXPECT_TRUE(later[0].output.subgraphs.empty());
    const auto health = pluginHealthOf(c.typeId);
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->faulted.load(), 1);
    // The mark of a running compute is cleared on the failing path as well.
    EXPECT_EQ(health->busySince.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, PluginStudyFaultTest,
    ::testing::Values(FaultCase{"WritesPastItsBuffer", testing_support::kOverrunPlugin, "test.overrun"},
                      FaultCase{"CreateGivesNull", testing_support::kNullCreatePlugin, "test.null_create"},
                      FaultCase{"SegfaultInCompute", testing_support::kSegvPlugin, "test.segv"},
                      FaultCase{"ThrowsFromCompute", testing_support::kThrowsPlugin, "test.throws"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(PluginStudyTest, SecondInstanceOfAFaultedLoadDrawsNothing)
{
    ASSERT_TRUE(load(testing_support::kNullCreatePlugin).registered);
    auto first = StudyRegistry::instance().create("test.null_create");
    auto second = StudyRegistry::instance().create("test.null_create");
    // The registry gives back an object even though the plug-in's own create yields null, so the
    // failure is looked for after compute.
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    bars_ = pluginTestBars(4);
    studies::StudyContext context;
    context.bars = bars_.data();
    context.count = bars_.size();
    studies::StudyOutput out;

    first->compute(context, 0, out);
    // This instance had no failure of its own; it stays silent because both share the record of
    // one load.
    second->compute(context, 0, out);

    EXPECT_TRUE(out.subgraphs.empty());
    EXPECT_EQ(pluginHealthOf("test.null_create")->faulted.load(), 1);
}

TEST_F(PluginStudyTest, RebuiltLibraryOfAFaultedPluginStartsHealthy)
{
    ASSERT_TRUE(load(testing_support::kOverrunPlugin).registered);
    // Taken before the fault and kept across the reload, so that it still belongs to the first
    // load.
    auto old = StudyRegistry::instance().create("test.overrun");
    // Another instance of the same load trips the fault here, and that turns off the old one as
    // well.
    ASSERT_TRUE(compute("test.overrun")[0].output.subgraphs.empty());

    ASSERT_TRUE(load(testing_support::kOverrunPlugin).registered);

    // The lookup finds the record of the second load, which starts clean; the first load's record
    // stays faulted.
    EXPECT_EQ(pluginHealthOf("test.overrun")->faulted.load(), 0);
    bars_ = pluginTestBars(2);
    studies::StudyContext context;
    context.bars = bars_.data();
    context.count = bars_.size();
    studies::StudyOutput out;
    old->compute(context, 0, out);
    EXPECT_TRUE(out.subgraphs.empty()) << "an instance of the faulted load stays off";
}

// A faulted plug-in gets no further call, its destroy included.
TEST_F(PluginStudyTest, OnlyHealthyInstancesAreDestroyedByThePlugin)
{
    const QString marker = work_.filePath(QStringLiteral("destroyed"));
    // Names the file in which a plug-in's destroy leaves its type id, and is set before anything
    // could be destroyed.
    testing_support::ScopedEnv markerEnv("VELTRANE_TEST_PLUGIN_DESTROYED", marker.toStdString());
    ASSERT_TRUE(load(testing_support::kGoodPlugin).registered);
    ASSERT_TRUE(load(testing_support::kOverrunPlugin).registered);
    auto healthy = StudyRegistry::instance().create("test.good");
    auto faulted = StudyRegistry::instance().create("test.overrun");
    auto neverComputed = StudyRegistry::instance().create("test.good");
    bars_ = pluginTestBars(2);
    studies::StudyContext context;
    context.bars = bars_.data();
    context.count = bars_.size();
    studies::StudyOutput out;
    healthy->compute(context, 0, out);
    faulted->compute(context, 0, out);

    // Destroyed here rather than at the end of the scope, so that the marker is complete when it
    // is read.
    healthy.reset();
    faulted.reset();
    neverComputed.reset();

    // One line for three instances: the faulted one is left alone, and the one that never computed
    // had nothing in the plug-in to destroy.
    EXPECT_EQ(testing_support::fileBytes(marker), "test.good\n");
}

TEST_F(PluginStudyTest, PluginWithoutDestroyComputesAndIsDestroyedQuietly)
{
    ASSERT_TRUE(load(testing_support::kNoDestroyPlugin).registered);
    auto study = StudyRegistry::instance().create("test.no_destroy");
    bars_ = pluginTestBars(2);
    studies::StudyContext context;
    context.bars = bars_.data();
    context.count = bars_.size();
    studies::StudyOutput out;

    study->compute(context, 0, out);
    // Destroying the study must not call through the missing function.
    study.reset();

    ASSERT_EQ(out.subgraphs.size(), 1u);
    // Two values for two bars, although no engine was involved: the guard words are already cut
    // off when the study's own compute returns.
    EXPECT_EQ(out.subgraphs[0].values.size(), 2u);
}

// The watchdog's pass runs while the compute is still in the plug-in; the clock it is
// handed is past the ten seconds, so nothing here waits that long.
TEST_F(PluginStudyTest, WedgedComputeKeepsItsLateResultAndThenStops)
{
    ASSERT_TRUE(load(testing_support::kSlowPlugin).registered);
    const auto health = pluginHealthOf("test.slow");
    ASSERT_NE(health, nullptr);
    std::vector<StudyResult> late;
    // The worker fills bars_ and late, so neither may be touched here until it has been joined.
    std::thread worker([&] { late = compute("test.slow", 3); });
    int64_t started = 0;
    // Waits until the compute has really begun and keeps its start time. The slow plug-in has to
    // stay busy long enough for this loop to see it.
    while ((started = health->busySince.load()) == 0)
        std::this_thread::yield();

    // One millisecond past the limit, counted from the real start, is the earliest moment at which
    // a study is disabled.
    const auto disabled = studies::faultWedgedStudies({health}, started + studies::kWedgedComputeMs + 1);
    worker.join();
    const auto after = compute("test.slow", 3);

    EXPECT_EQ(disabled, std::vector<std::string>{"test.slow"});
    ASSERT_EQ(late.size(), 1u);
    ASSERT_EQ(late[0].output.subgraphs.size(), 1u);
    // Being disabled in mid-run doesn't discard the result of that run; only the next compute
    // comes out empty.
    EXPECT_EQ(late[0].output.subgraphs[0].values.size(), 3u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0].output.subgraphs.empty());
    EXPECT_EQ(health->busySince.load(), 0);
}

TEST_F(PluginStudyTest, ComputeReadsTheMarketOfTheThreadsSymbol)
{
    studies::StudyMarketFeed& feed = studies::StudyMarketFeed::instance();
    // Clears whatever earlier tests left, so that the statuses below depend on this test's data
    // alone.
    feed.reset();
    ASSERT_TRUE(load(testing_support::kMarketPlugin).registered);
    ASSERT_TRUE(feed.isEnabled()) << "a registered plug-in opens the feed";
    // Two bids, one ask and a single print, published under ESM6 while the study asks for ES, so
    // the counts also prove the lookup by contract month.
    auto book = std::make_shared<DepthBook>();
    book->bids = {{5000.0, 3}, {4999.75, 4}};
    book->asks = {{5000.25, 5}};
    book->bestBid = 5000.0;
    book->bestAsk = 5000.25;
    feed.publishDepth(QStringLiteral("ESM6"), book, QDateTime::currentMSecsSinceEpoch());
    feed.publishTrades({TradeTick{QStringLiteral("ESM6"), 5000, 1, true, 0}}, QDateTime::currentMSecsSinceEpoch());

    const QString saved = swapThreadStudyNote(QStringLiteral("ES"));
    // The plug-in writes a status and a count for each of depth, tape and gamma, which takes six
    // bars. Gamma was never published and so reports VT_ERR_NO_DATA.
    const auto bound = compute("test.market", 6);
    // The feed still holds the same data; taking away the symbol alone turns all three answers
    // into VT_ERR_UNBOUND.
    swapThreadStudyNote(QString());
    const auto unbound = compute("test.market", 6);
    // The symbol and the feed are put back before the checks, because a failed assertion leaves
    // the test at once.
    restoreThreadStudyNote(saved);
    feed.reset();

    ASSERT_EQ(bound.size(), 1u);
    ASSERT_EQ(bound[0].output.subgraphs.size(), 1u);
    EXPECT_EQ(bound[0].output.subgraphs[0].values,
              (std::vector<double>{VT_OK, 2, VT_OK, 1, VT_ERR_NO_DATA, 0}));
    ASSERT_EQ(unbound[0].output.subgraphs.size(), 1u);
    EXPECT_EQ(unbound[0].output.subgraphs[0].values,
              (std::vector<double>{VT_ERR_UNBOUND, 0, VT_ERR_UNBOUND, 0, VT_ERR_UNBOUND, 0}));
}

} // namespace
} // namespace veltrane
