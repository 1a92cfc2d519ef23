// A chart's studies: adding, removing, reloading and editing them, their outputs kept
// current inline and on a real build pool, stale results dropped, pane moves, and the
// studies' lines painted on the chart.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/WorkspaceBuildService.h"
#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"
#include "studies/TrendArchitectStudy.h"
#include "services/SettingsBehind.h"
#include "services/tests/GuiThreadWorkRecorder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

namespace veltrane {
namespace {

using testing_support::chartShownViewport;
using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

// These ids go into the same registry as real types such as "ema", and the prefix keeps them from
// clashing with those.
constexpr char kOffsetStudyType[] = "test.chart.studies.offset";
constexpr char kPaneStudyType[] = "test.chart.studies.pane";
constexpr char kMemberStudyType[] = "test.chart.studies.members";
// Written as alpha, red, green, blue, the layout that QImage::pixel returns, so the paint tests
// can compare pixels with it directly. This one is opaque magenta and the pane colour is opaque
// cyan.
constexpr uint32_t kOverlayColor = 0xffff00ff;
constexpr uint32_t kPaneColor = 0xff00ffff;
// The fixture's 50 bars close from 5000 up by 0.25 a bar.
constexpr double kLastClose = 5000.0 + 0.25 * 49;

// The close plus an `offset` input, or a flat line at `price` when that input is set.
class OffsetStudy final : public studies::Study {
public:
    std::string typeId() const override { return kOffsetStudyType; }
    std::string displayName() const override { return "Offset"; }
    bool ownPane() const override { return false; }
    std::vector<studies::InputSpec> inputs() const override
    {
        studies::InputSpec offset{.key = "offset", .label = "Offset"};
        offset.defaultValue = {.kind = studies::InputKind::Real, .d = 0.0};
        studies::InputSpec price{.key = "price", .label = "Price"};
        price.defaultValue = {.kind = studies::InputKind::Real, .d = 0.0};
        return {offset, price};
    }
    // The inputs come from this object and the bars from the context. With the fixture's 50 bars
    // the last close is 5012.25, so an offset of 10 ends the line at 5022.25.
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        out.clear();
        // The output has a pane flag of its own beside the study's ownPane(); here the two agree.
        out.ownPane = false;
        const double offset = inputValue("offset").d;
        // Zero, the default, means that no flat line is wanted. The test below is for a value
        // above 0, so a negative price also falls back to the close plus the offset.
        const double flat = inputValue("price").d;
        studies::Subgraph line{.name = "line", .color = kOverlayColor, .width = 3.0f};
        for (uint64_t i = 0; i < studies::barCount(context); ++i)
            line.values.push_back(flat > 0 ? flat : context.bars[i].close + offset);
        out.subgraphs.push_back(std::move(line));
    }
};

// A pane study whose line zig-zags, so it spans its pane.
class PaneStudy final : public studies::Study {
public:
    std::string typeId() const override { return kPaneStudyType; }
    std::string displayName() const override { return "Pane"; }
    bool ownPane() const override { return true; }
    std::vector<studies::InputSpec> inputs() const override
    {
        studies::InputSpec length{.key = "length", .label = "Length"};
        length.defaultValue = {.kind = studies::InputKind::Int, .i = 14};
        return {length};
    }
    // Does not read "length". That input is there so that the reload test can set it to 30 and
    // find it again, and changing it leaves the line as it was.
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        out.clear();
        studies::Subgraph line{.name = "zigzag", .color = kPaneColor, .width = 3.0f};
        for (uint64_t i = 0; i < studies::barCount(context); ++i)
            line.values.push_back(i % 2 == 0 ? 0.0 : 1.0);
        out.subgraphs.push_back(std::move(line));
    }
};

// Keeps the last close in a member, as the structure studies keep theirs, and counts
// where it was computed.
class MemberCountingStudy final : public studies::Study {
public:
    std::string typeId() const override { return kMemberStudyType; }
    std::string displayName() const override { return "Members"; }
    bool ownPane() const override { return false; }
    bool hasMembers() const override { return true; }
    // Ready once a compute has seen a last bar with a close above 0. With no bars lastClose goes
    // back to 0 and the members count as not ready.
    bool membersReady() const override { return lastClose > 0; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        out.clear();
        out.ownPane = false;
        // The application object lives on the GUI thread, so comparing with its thread tells a
        // compute done in a frame from one done by a pool worker. It needs a running
        // QCoreApplication.
        const bool onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        ++(onGuiThread ? guiComputes : workerComputes);
        const uint64_t n = studies::barCount(context);
        lastClose = n > 0 ? context.bars[n - 1].close : 0;
    }

    // Not part of the output, so the outputs alone do not bring it to the chart: a value computed
    // by the pool shows up here when the computed object itself takes the place of the chart's.
    double lastClose = 0;
    // Static because the pool may compute on a different object than the one the chart holds, and
    // atomic because workers count while the GUI thread may read. The counts run on across tests,
    // so a test sets them to 0 first.
    static inline std::atomic<int> guiComputes{0};
    static inline std::atomic<int> workerComputes{0};
};

// SetUp calls this before each test, but the registry lives as long as the process. The static
// local limits the registration to the first call.
void registerChartTestStudies()
{
    static const bool registered = [] {
        auto& registry = studies::StudyRegistry::instance();
        registry.registerStudy(
            {kOffsetStudyType, "Offset", "Test", [] { return std::make_unique<OffsetStudy>(); }, true}, false);
        registry.registerStudy({kPaneStudyType, "Pane", "Test", [] { return std::make_unique<PaneStudy>(); }, true},
                               false);
        registry.registerStudy(
            {kMemberStudyType, "Members", "Test", [] { return std::make_unique<MemberCountingStudy>(); }, true},
            false);
        return true;
    }();
    (void)registered;
}

// Kind and field belong together: OffsetStudy reads .d, so a value put in .i would go unseen.
studies::InputValue real(double d)
{
    return {.kind = studies::InputKind::Real, .d = d};
}

class ChartStudiesTest : public ChartOwnerFixture {
protected:
    void SetUp() override
    {
        ChartOwnerFixture::SetUp();
        registerChartTestStudies();
    }

    // The timeframe is set before the load, so the bars arrive for the timeframe the chart shows.
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one.
    ChartCanvasV3& chartWithBars()
    {
        ChartCanvasV3& c = makeChart();
        c.setTimeframe(QStringLiteral("1m"));
        loadBars(BarSeries{});
        EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), 50);
        return c;
    }

    // One offset study at `offset`, computed inline at a frame; its id.
    static quint64 addComputedOffsetStudy(ChartCanvasV3& c, double offset)
    {
        const quint64 id = c.addStudy(QString::fromLatin1(kOffsetStudyType));
        // Set before the first frame, so the one compute at that frame already uses the offset.
        c.setStudyInput(id, "offset", real(offset));
        c.prepareFrame();
        return id;
    }

    // NaN stands for an unknown id, for a study with no output yet and for an empty line.
    // EXPECT_DOUBLE_EQ fails on NaN, but EXPECT_NE and ASSERT_NE pass on it, so a check for a
    // changed value has to rule NaN out separately.
    static double lastValue(ChartCanvasV3& c, quint64 id)
    {
        const ChartStudyList::Entry* entry = c.studyList()->entry(id);
        if (entry == nullptr || entry->output.subgraphs.empty() || entry->output.subgraphs[0].values.empty())
            return std::nan("");
        return entry->output.subgraphs[0].values.back();
    }
};

// An edit just marks the outputs as stale, and the compute waits for the next frame. generation()
// moves with the edit, outputsGeneration() follows when the outputs are made, and the two are
// equal once the outputs are current.
TEST_F(ChartStudiesTest, EditsRecomputeInlineAtTheNextFrame)
{
    ChartCanvasV3& c = chartWithBars();
    const quint64 id = c.addStudy(QString::fromLatin1(kOffsetStudyType));
    ASSERT_NE(id, 0u);
    // Read after the add, so the single compute counted below belongs to the frame and not to
    // addStudy.
    const uint64_t syncBefore = c.parts().studyBuild.syncComputeCount();
    c.prepareFrame();
    EXPECT_DOUBLE_EQ(lastValue(c, id), kLastClose);
    EXPECT_EQ(c.parts().studyBuild.syncComputeCount(), syncBefore + 1) << "inline builds compute at the frame";

    struct Case {
        const char* name;
        double offset;
        double expected;
    };
    const Case cases[] = {
        {"a raised offset", 10.0, kLastClose + 10.0},
        {"a negative offset", -2.5, kLastClose - 2.5},
        {"back to the default", 0.0, kLastClose},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Compared with its value just before this edit. The last case returns to offset 0, and
        // nothing here asks whether that brings the first signature back.
        const uint64_t revision = c.studyList()->entry(id)->signature;
        c.setStudyInput(id, "offset", real(k.offset));
        EXPECT_NE(c.studyList()->entry(id)->signature, revision);
        EXPECT_NE(c.parts().studyBuild.outputsGeneration(), c.parts().studyBuild.generation())
            << "stale until the frame";
        c.prepareFrame();
        EXPECT_EQ(c.parts().studyBuild.outputsGeneration(), c.parts().studyBuild.generation());
        EXPECT_DOUBLE_EQ(lastValue(c, id), k.expected);
    }

    const uint64_t computes = c.parts().studyBuild.syncComputeCount();
    c.prepareFrame();
    EXPECT_EQ(c.parts().studyBuild.syncComputeCount(), computes) << "current outputs are not computed again";
}

// With a real pool the edit is computed on a worker, and the chart holds a token while that build
// is out; 0 means that none is pending. A frame drawn in the meantime must not compute by itself,
// or the work would be done twice and on the GUI thread.
TEST_F(ChartStudiesTest, AnEditIsComputedOnTheBuildPoolAndInstalledByToken)
{
    ChartCanvasV3& c = chartWithBars();
    const quint64 id = c.addStudy(QString::fromLatin1(kOffsetStudyType));
    c.prepareFrame();
    WorkspaceBuildService pool(false);
    ASSERT_FALSE(pool.runsInline());
    // The pool is local to the test, so nullptr is put back at the end, before the pool goes out
    // of scope.
    c.steer().workspaceBuild.setServiceForTests(&pool);

    const uint64_t syncBefore = c.parts().studyBuild.syncComputeCount();
    const uint64_t versionBefore = c.parts().studyBuild.resultsVersion();
    const int buildsBefore = c.parts().workspaceBuild.buildsSubmitted();
    c.setStudyInput(id, "offset", real(4.0));
    EXPECT_NE(c.parts().studyBuild.token(), 0u) << "a studies-only build is in flight";
    EXPECT_EQ(c.parts().workspaceBuild.buildsSubmitted(), buildsBefore) << "the workspace is not rebuilt";
    c.prepareFrame();
    EXPECT_EQ(c.parts().studyBuild.syncComputeCount(), syncBefore) << "no GUI-thread compute while the build runs";

    // Waiting ends the work on the pool, but the result still has to be delivered on the GUI
    // thread, and settle() does that. In the other order the result could still be waiting when
    // the checks run.
    pool.waitForJobs();
    settle();
    EXPECT_EQ(c.parts().studyBuild.token(), 0u);
    EXPECT_EQ(c.parts().studyBuild.resultsVersion(), versionBefore + 1);
    EXPECT_EQ(c.parts().studyBuild.outputsGeneration(), c.parts().studyBuild.generation());
    EXPECT_DOUBLE_EQ(lastValue(c, id), kLastClose + 4.0);
    c.prepareFrame();
    EXPECT_EQ(c.parts().studyBuild.syncComputeCount(), syncBefore) << "the pool's outputs are current";
    c.steer().workspaceBuild.setServiceForTests(nullptr);
}

// Three results that must not be used: one made for bars that have since been replaced, one whose
// token a newer edit has taken, and one from a job that failed. After the new bars the last close
// is 5000 + 0.25 * 50 = 5012.5, so offset 9 ends at 5021.5.
TEST_F(ChartStudiesTest, AResultForAnOlderWorkspaceIsDroppedAndTheFrameComputes)
{
    ChartCanvasV3& c = chartWithBars();
    const quint64 id = c.addStudy(QString::fromLatin1(kOffsetStudyType));
    c.prepareFrame();
    WorkspaceBuildService pool(false);
    c.steer().workspaceBuild.setServiceForTests(&pool);
    c.setStudyInput(id, "offset", real(7.0));
    ASSERT_NE(c.parts().studyBuild.token(), 0u);
    // Newer bars arrive and install before the studies-only result is delivered.
    owner->series.insert(c.symbol().toUpper(), BarSeries{.count = 51});
    loadBars(BarSeries{.count = 51});
    pool.waitForJobs();
    settle();
    EXPECT_EQ(c.parts().studyBuild.token(), 0u);

    const uint64_t versionBefore = c.parts().studyBuild.resultsVersion();
    const uint64_t syncBefore = c.parts().studyBuild.syncComputeCount();
    c.setStudyInput(id, "offset", real(8.0));
    const qulonglong first = c.parts().studyBuild.token();
    // No events are handled between the two edits, so the result for offset 8 cannot be installed
    // before this edit takes its token away.
    c.setStudyInput(id, "offset", real(9.0));
    ASSERT_NE(c.parts().studyBuild.token(), first) << "a newer submit replaces the token";
    // The older result arrives alone: it is no longer the chart's.
    emit pool.built(first, std::make_shared<ChartComputedSnapshot>());
    // The snapshot sent by hand carries the replaced token. Had the chart taken it, the version
    // would have moved and an empty result would have replaced the outputs.
    EXPECT_EQ(c.parts().studyBuild.resultsVersion(), versionBefore);
    pool.waitForJobs();
    settle();
    EXPECT_DOUBLE_EQ(lastValue(c, id), 5000.0 + 0.25 * 50 + 9.0);
    EXPECT_EQ(c.parts().studyBuild.syncComputeCount(), syncBefore);

    // A failed job clears the token and the next frame computes on the GUI thread.
    c.setStudyInput(id, "offset", real(1.0));
    const qulonglong failing = c.parts().studyBuild.token();
    pool.waitForJobs();
    // Leaves the frame pump clean, so that a dirty pump further down can be put down to the failed
    // result and not to the edit.
    c.frameTick();
    ASSERT_FALSE(c.parts().framePump.dirty());
    // A null snapshot is how a failed job reports. It is sent by hand before settle() runs, so the
    // chart meets the failure while it still holds this token.
    emit pool.built(failing, nullptr);
    EXPECT_EQ(c.parts().studyBuild.token(), 0u);
    EXPECT_TRUE(c.parts().framePump.dirty()) << "the next frame computes";
    settle();
    c.steer().workspaceBuild.setServiceForTests(nullptr);
    // With the pool taken out, this frame computes the studies itself: offset 1 over the 51 bars
    // gives 5013.5.
    c.prepareFrame();
    EXPECT_EQ(c.parts().studyBuild.outputsGeneration(), c.parts().studyBuild.generation());
    EXPECT_DOUBLE_EQ(lastValue(c, id), 5000.0 + 0.25 * 50 + 1.0);
}

// A workspace build carries the outputs of the studies it was submitted with; a study set
// cleared and made again meanwhile has new ids, so those outputs land nowhere.
TEST_F(ChartStudiesTest, OutputsOfABuildSubmittedBeforeAClearLandOnNoLaterStudy)
{
    struct Case {
        const char* name;
        bool restore; // the new study comes back through the studies JSON, else addStudy
    };
    const Case cases[] = {{"cleared and added", false}, {"cleared and restored", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = chartWithBars();
        // The old study is computed at offset 4, so its outputs over the new bars would end at
        // 5016.5. The new study, at offset 0, ends at 5012.5, and the two cannot be mistaken for
        // each other.
        const quint64 old = addComputedOffsetStudy(c, 4.0);
        // Newer bars: the build runs with the edited study and its result waits in the queue.
        owner->series.insert(c.symbol().toUpper(), BarSeries{.count = 51});
        SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                                testing_support::historyBody(BarSeries{.count = 51}));
        // A build is pending from here on. The clear and the add that follow take place while it
        // still carries the old study's id.
        ASSERT_NE(c.parts().workspaceBuild.token(), 0u);
        c.clearStudies();
        if (k.restore)
            c.restoreStudiesJson(QByteArray("[{\"type\":\"") + kOffsetStudyType + "\"}]");
        else
            c.addStudy(QString::fromLatin1(kOffsetStudyType));
        ASSERT_EQ(c.studyCount(), 1);
        const quint64 fresh = c.studyList()->entries().front().id;
        EXPECT_NE(fresh, old) << "ids are not handed out twice";

        // Delivers the pending build. Its 51 bars are installed, but its study outputs find no
        // entry with their id, so the new study stays empty until the next frame.
        settle();
        ASSERT_EQ(c.parts().workspaceBuild.loadedBars(), 51);
        EXPECT_TRUE(c.studyList()->entry(fresh)->output.subgraphs.empty()) << "the old study's outputs stay out";
        c.prepareFrame();
        EXPECT_DOUBLE_EQ(lastValue(c, fresh), 5000.0 + 0.25 * 50) << "computed for the new study, offset 0";
    }
}

// addOrReloadStudy on a type that is already there takes both of its entries out and puts them
// back at the end with new ids, keeping inputs, weight, visibility and pane order. The list a, b,
// d becomes b, a, d. The last id handed out is returned.
TEST_F(ChartStudiesTest, AddRemoveAndReloadKeepWhatTheUserSet)
{
    ChartCanvasV3& c = chartWithBars();
    QSignalSpy removed(&c, &ChartCanvasV3::studyRemoved);
    EXPECT_EQ(c.addStudy(QStringLiteral("no.such.study")), 0u);
    EXPECT_EQ(c.studyCount(), 0);

    const quint64 a = c.addStudy(QString::fromLatin1(kPaneStudyType));
    const quint64 b = c.addStudy(QString::fromLatin1(kOffsetStudyType));
    const quint64 d = c.addStudy(QString::fromLatin1(kPaneStudyType));
    ASSERT_TRUE(a && b && d);
    c.setStudyInput(a, "length", {.kind = studies::InputKind::Int, .i = 30});
    // The two pane studies are given different settings, so the checks would notice settings that
    // were swapped as well as settings that were lost.
    c.studyList()->entry(a)->paneWeight = 2.5;
    c.studyList()->entry(d)->visible = false;
    c.studyList()->entry(d)->paneOrder = 7;

    const quint64 last = c.addOrReloadStudy(QString::fromLatin1(kPaneStudyType));
    const std::vector<ChartStudyList::Entry>& entries = c.studyList()->entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, b);
    const ChartStudyList::Entry& first = entries[1];
    const ChartStudyList::Entry& second = entries[2];
    EXPECT_GT(first.id, d) << "reloaded entries get new ids";
    EXPECT_EQ(first.study->inputValue("length").i, 30);
    EXPECT_DOUBLE_EQ(first.paneWeight, 2.5);
    EXPECT_TRUE(first.visible);
    EXPECT_EQ(second.study->inputValue("length").i, 14);
    EXPECT_FALSE(second.visible);
    EXPECT_EQ(second.paneOrder, 7);
    EXPECT_EQ(last, second.id) << "the last new id";
    EXPECT_EQ(removed.count(), 0) << "a reload removes nothing the user sees";
    EXPECT_EQ(ChartStudyList::typeIdsOf(c.studyList()), (QStringList{QString::fromLatin1(kOffsetStudyType), QString::fromLatin1(kPaneStudyType),
                                           QString::fromLatin1(kPaneStudyType)}))
        << "an unknown type is not listed";

    // entries, first and second refer to the chart's own list and are not copies. The id is copied
    // out here because the removal below changes that list, after which these references must not
    // be used.
    const quint64 gone = second.id;
    // No study has this id. A removal that finds nothing returns false and sends no signal.
    EXPECT_FALSE(c.removeStudy(9999));
    EXPECT_EQ(removed.count(), 0);
    EXPECT_TRUE(c.removeStudy(gone));
    ASSERT_EQ(removed.count(), 1);
    // The signal carries the study's type and not its id, because by then the entry is gone from
    // the list.
    EXPECT_EQ(removed.takeFirst().at(0).toString(), QString::fromLatin1(kPaneStudyType));
    EXPECT_EQ(c.studyCount(), 2);
    EXPECT_EQ(ChartStudyList::typeIdsOf(c.studyList()), (QStringList{QString::fromLatin1(kOffsetStudyType), QString::fromLatin1(kPaneStudyType)}));

    const QList<ChartCanvasV3::ActiveStudy> active = c.activeStudies();
    ASSERT_EQ(active.size(), 2);
    EXPECT_EQ(active[0].id, b);
    EXPECT_EQ(active[0].label, QStringLiteral("Offset"));
}

// Orders start as 0, 1, 2, 3. Moving study 1 down by one visible pane also passes the hidden study
// 2, so from top to bottom the panes are now studies 0, 2, 3, 1. The expected array is indexed by
// study: study 1 has order 3, study 2 has 1 and study 3 has 2, which gives {0, 3, 1, 2}.
TEST_F(ChartStudiesTest, MovingAPaneStepsOverHiddenOnesAndStopsAtTheEnds)
{
    struct Case {
        const char* name;
        int moving; // index into the four pane studies
        int delta;
        std::array<int, 4> orders; // pane order of each study afterwards
    };
    // Study 2 is hidden.
    const Case cases[] = {
        {"down past the hidden one", 1, 1, {0, 3, 1, 2}},
        {"the last one down stays", 3, 1, {0, 1, 2, 3}},
        {"the first one up stays", 0, -1, {0, 1, 2, 3}},
        {"far up stops at the top", 3, -9, {1, 2, 3, 0}},
        {"a hidden one still moves", 2, -1, {0, 2, 1, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = makeChart();
        std::array<quint64, 4> ids{};
        for (quint64& id : ids)
            id = c.addStudy(QString::fromLatin1(kPaneStudyType));
        c.studyList()->entry(ids[2])->visible = false;
        // Read after the adds, so that a difference at the end could come from the move alone.
        const uint64_t generation = c.parts().studyBuild.generation();
        c.moveStudyPane(ids[size_t(k.moving)], k.delta);
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(c.studyList()->entry(ids[i])->paneOrder, k.orders[i]) << "study " << i;
        EXPECT_EQ(c.parts().studyBuild.generation(), generation) << "a move does not recompute";
    }
}

TEST_F(ChartStudiesTest, TheTrendStudyShowsItsPanelAndContextListsTheOutputs)
{
    ChartCanvasV3& c = chartWithBars();
    // The panel starts out hidden by the setting, so the add has something to undo.
    writeSettingBehind(QStringLiteral("chart/trend_panel_hidden"), true);
    ASSERT_NE(c.addStudy(QStringLiteral("trendarchitect")), 0u);
    // The chart answers from memory right after the add, while the stored setting is written
    // later. That is why the store is read after waitForSettingsBehind and not here.
    EXPECT_FALSE(c.parts().trendPanel.hiddenSoFar());
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QStringLiteral("chart/trend_panel_hidden")).toBool());
    EXPECT_TRUE(c.hasStudy(QStringLiteral("trendarchitect")));
    EXPECT_FALSE(c.hasStudy(QStringLiteral("TRENDARCHITECT")));

    const quint64 id = c.addStudy(QString::fromLatin1(kOffsetStudyType));
    c.prepareFrame();
    // The lists in the context run in parallel: index 1 is the offset study, the second one added,
    // in specs, seriesNames, notFaulted and onPricePane alike. The frame before this fills the
    // outputs that the series names come from.
    const ChartCanvasV3::StudyContext context = c.studyContext();
    ASSERT_EQ(context.specs.size(), 2u);
    EXPECT_EQ(quint64(context.specs[1].id), id);
    EXPECT_EQ(context.seriesNames[1], QStringList{QStringLiteral("line")});
    EXPECT_TRUE(context.notFaulted[1]);
    EXPECT_TRUE(context.useSecondaryPrices) << "the default candle style draws plain prices";
    EXPECT_EQ(context.onPricePane, (QList<bool>{true, true})) << "both are drawn over price";
    const quint64 pane = c.addStudy(QString::fromLatin1(kPaneStudyType));
    // Asks for a new context, because the one taken above was made before the pane study was
    // added.
    EXPECT_FALSE(c.studyContext().onPricePane.back()) << "the pane study " << pane << " has its own pane";
}

TEST_F(ChartStudiesTest, TheTrendStudyOnAChartWhosePanelIsShownWritesNoSetting)
{
    ChartCanvasV3& c = chartWithBars();
    writeSettingBehind(QStringLiteral("chart/trend_panel_hidden"), false);
    waitForSettingsBehind();
    const QByteArray store = QFileInfo(testing_support::TestSettings().fileName()).absolutePath().toUtf8();
    // Starts after the wait above, so the write that prepared the setting is not counted. With the
    // setting already false, the add has nothing to change and must not touch the store.
    testing_support::FileCallRecorder recorder;
    ASSERT_NE(c.addStudy(QStringLiteral("trendarchitect")), 0u);
    EXPECT_EQ(recorder.callsOn(store), 0) << "a desk of twenty charts rewrote the settings twenty times";
    EXPECT_FALSE(c.parts().trendPanel.hiddenSoFar());
}

// A worker fills a study object of its own, and on delivery that object replaces the one in the
// chart's entry. The panel's state and the outputs therefore arrive together and count as one new
// version.
TEST_F(ChartStudiesTest, ThePoolsResultBringsTheTrendStudysFilledState)
{
    ChartCanvasV3& c = chartWithBars();
    c.prepareFrame();
    WorkspaceBuildService pool(false);
    c.steer().workspaceBuild.setServiceForTests(&pool);
    const uint64_t versionBefore = c.parts().studyBuild.resultsVersion();
    const quint64 id = c.addStudy(QStringLiteral("trendarchitect"));
    ASSERT_NE(c.parts().studyBuild.token(), 0u);
    pool.waitForJobs();
    settle();
    // Fetched after settle(), because delivery replaces the object in the entry. A pointer taken
    // before it would belong to the earlier object.
    const auto* trend = dynamic_cast<const studies::TrendArchitectStudy*>(c.studyList()->entry(id)->study.get());
    ASSERT_NE(trend, nullptr);
    EXPECT_TRUE(trend->membersReady()) << "the pool's own object took the chart's place";
    EXPECT_EQ(trend->panelState().scaledBase, 55) << "one-minute bars stretch the lengths";
    EXPECT_EQ(c.parts().studyBuild.resultsVersion(), versionBefore + 1)
        << "one new version for outputs and state together";

    const uint64_t syncBefore = c.parts().studyBuild.syncComputeCount();
    c.prepareFrame();
    EXPECT_EQ(c.parts().studyBuild.resultsVersion(), versionBefore + 1) << "the frame has nothing more to fill";
    EXPECT_EQ(c.parts().studyBuild.syncComputeCount(), syncBefore);
    c.steer().workspaceBuild.setServiceForTests(nullptr);
}

// The history body of `series` with the forming bar's close (and range) moved by `delta`.
QByteArray bodyWithFormingClose(const BarSeries& series, double delta)
{
    QJsonObject document = QJsonDocument::fromJson(testing_support::historyBody(series)).object();
    QJsonArray bars = document.value(QStringLiteral("ohlc")).toArray();
    QJsonObject last = bars.last().toObject();
    last.insert(QStringLiteral("close"), last.value(QStringLiteral("close")).toDouble() + delta);
    // The high follows a rise and the low follows a fall, so the close stays between them. A delta
    // of 3 lifts close and high by 3, and a delta of -1.5 lowers close and low by 1.5.
    last.insert(QStringLiteral("high"), last.value(QStringLiteral("high")).toDouble() + std::max(delta, 0.0));
    last.insert(QStringLiteral("low"), last.value(QStringLiteral("low")).toDouble() + std::min(delta, 0.0));
    // The Qt JSON classes hand out copies, so the changed bar has to go back into the array and
    // the array back into the document. Without both steps the body would still hold the old
    // close.
    bars.replace(bars.size() - 1, last);
    document.insert(QStringLiteral("ohlc"), bars);
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// Follows a chart through the kinds of change a live feed brings, a new bar and a forming bar that
// moves, and checks that workers do the computing for each one. Two counters witness it: the
// study's own count by thread and the chart's count of inline computes.
TEST_F(ChartStudiesTest, TheGuiThreadComputesNoStudyOfThePoolsBuilds)
{
    ChartCanvasV3& c = chartWithBars();
    c.prepareFrame();
    WorkspaceBuildService pool(false);
    c.steer().workspaceBuild.setServiceForTests(&pool);
    // Before the adds: their builds may start computing at once.
    MemberCountingStudy::guiComputes = 0;
    // Reset together with the GUI count and ahead of addStudy, so that no compute started by an
    // add is lost or left over from another test.
    MemberCountingStudy::workerComputes = 0;
    const quint64 members = c.addStudy(QString::fromLatin1(kMemberStudyType));
    const quint64 trend = c.addStudy(QStringLiteral("trendarchitect"));
    ASSERT_TRUE(members && trend);
    const uint64_t syncBefore = c.parts().studyBuild.syncComputeCount();

    struct Step {
        const char* name;
        BarSeries series;
        double formingDelta;
    };
    const Step steps[] = {
        {"the studies added", BarSeries{}, 0.0},
        {"a new bar", BarSeries{.count = 51}, 0.0},
        {"the forming bar rises", BarSeries{.count = 51}, 3.0},
        {"the forming bar falls back", BarSeries{.count = 51}, -1.5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        owner->series.insert(c.symbol().toUpper(), step.series);
        SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                                bodyWithFormingClose(step.series, step.formingDelta));
        // The result has to be finished and delivered before the frame. A frame drawn earlier
        // would not compute, but it would still show the members of the step before.
        pool.waitForJobs();
        settle();
        c.prepareFrame();
        ASSERT_EQ(c.parts().workspaceBuild.loadedBars(), step.series.count);
        // Looked up again in each step, since a delivered result may put another object into the
        // entry.
        const auto* shown = dynamic_cast<const MemberCountingStudy*>(c.studyList()->entry(members)->study.get());
        ASSERT_NE(shown, nullptr);
        // Each body starts from the unmoved series, so the deltas do not add up. With 51 bars the
        // close is 5012.5, then 5015.5 after the rise of 3, and 5011 after the fall of 1.5.
        const double formingClose = 5000.0 + 0.25 * (step.series.count - 1) + step.formingDelta;
        EXPECT_DOUBLE_EQ(shown->lastClose, formingClose) << "the member state follows the forming bar";
        EXPECT_TRUE(c.studyList()->entry(trend)->study->membersReady());
    }
    EXPECT_EQ(MemberCountingStudy::guiComputes.load(), 0) << "no study computed on the GUI thread";
    // A lower bound of one worker compute per step. More are allowed, because the two adds submit
    // builds of their own.
    EXPECT_GE(MemberCountingStudy::workerComputes.load(), int(std::size(steps)));
    EXPECT_EQ(c.parts().studyBuild.syncComputeCount(), syncBefore);
    c.steer().workspaceBuild.setServiceForTests(nullptr);
}

// A build submitted before a study edit comes back with the old definitions' outputs: they
// never reach the chart, the edit's own compute does, and nothing is computed on the GUI thread.
TEST_F(ChartStudiesTest, AnEditDuringABuildNeverShowsTheOldStudysValues)
{
    struct Case {
        const char* name;
        bool addAnother; // the edit adds a study rather than changing an input
    };
    const Case cases[] = {{"an input changed", false}, {"a study added", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = chartWithBars();
        // Computed inline before the pool is set, so the chart starts out with good outputs for
        // offset 4.
        const quint64 id = addComputedOffsetStudy(c, 4.0);
        WorkspaceBuildService pool(false);
        c.steer().workspaceBuild.setServiceForTests(&pool);
        // What each delivered result leaves for the next paint.
        std::vector<double> shown;
        std::vector<double> shownAdded;
        quint64 added = 0;
        // The context object for the connection: the lambda runs on its thread, the GUI thread,
        // and the connection ends with it. It is declared after the vectors and the id that the
        // lambda refers to, so it is destroyed before them.
        QObject watcher;
        QObject::connect(&pool, &WorkspaceBuildService::built, &watcher, [&] {
            // Draws a frame at each delivery, so the values noted are those a paint at that moment
            // would show. Checking the final value alone would miss wrong numbers that appear for
            // one frame.
            c.prepareFrame();
            shown.push_back(lastValue(c, id));
            if (added != 0)
                shownAdded.push_back(lastValue(c, added));
        });
        const uint64_t syncBefore = c.parts().studyBuild.syncComputeCount();

        owner->series.insert(c.symbol().toUpper(), BarSeries{.count = 51});
        SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                                testing_support::historyBody(BarSeries{.count = 51}));
        // The edit below must come while this build is still pending, otherwise its result would
        // not hold the old definitions.
        ASSERT_NE(c.parts().workspaceBuild.token(), 0u) << "the build runs with the offset of 4";
        if (k.addAnother) {
            added = c.addStudy(QString::fromLatin1(kOffsetStudyType));
            c.setStudyInput(added, "offset", real(-3.0));
        } else {
            c.setStudyInput(id, "offset", real(9.0));
        }
        // A delivered result may be followed by another build, so waiting and settling repeat
        // until neither token is set. The limit of five rounds lets the asserts below report a
        // chart that does not come to rest, where an open loop would hang.
        for (int round = 0; round < 5 && (c.parts().workspaceBuild.token() != 0 || c.parts().studyBuild.token() != 0);
             ++round) {
            pool.waitForJobs();
            settle();
        }
        ASSERT_EQ(c.parts().workspaceBuild.token(), 0u);
        ASSERT_EQ(c.parts().studyBuild.token(), 0u);
        ASSERT_EQ(c.parts().workspaceBuild.loadedBars(), 51);

        const double newClose = 5000.0 + 0.25 * 50;
        if (k.addAnother) {
            EXPECT_DOUBLE_EQ(lastValue(c, id), newClose + 4.0);
            EXPECT_DOUBLE_EQ(lastValue(c, added), newClose - 3.0);
            // newClose is 5012.5, so the study's own value over 51 bars is 5009.5. 5009.25,
            // written as newClose - 3.25, is the same offset of -3 over the earlier 50 bars, whose
            // last close was 5012.25. NaN means that no output had arrived yet.
            for (const double value : shownAdded)
                EXPECT_TRUE(std::isnan(value) || value == newClose - 3.0 || value == newClose - 3.25)
                    << "the added study shows only its own values, got " << value;
        } else {
            EXPECT_DOUBLE_EQ(lastValue(c, id), newClose + 9.0);
            // The forbidden value is 5016.5, the old offset of 4 over the new bars. The old offset
            // over the old bars, 5016.25, is not refused, since the chart showed it before the
            // edit.
            for (const double value : shown)
                EXPECT_NE(value, newClose + 4.0) << "the old offset's outputs over the new bars stayed out";
        }
        EXPECT_EQ(c.parts().studyBuild.syncComputeCount(), syncBefore) << "no GUI-thread compute fell back in";
        EXPECT_EQ(c.parts().studyBuild.outputsGeneration(), c.parts().studyBuild.generation());
        c.steer().workspaceBuild.setServiceForTests(nullptr);
    }
}

// Edits that leave every study's inputs alone still change what the studies show: the
// other price set of the candles, or a pane moved while an edit's build ran. Both are
// computed on the pool, to the values the GUI thread's own pass finds for them.
TEST_F(ChartStudiesTest, EditsBesideTheInputsAreComputedOnThePoolToo)
{
    struct Case {
        const char* name;
        std::function<void(ChartCanvasV3&, quint64 offsetId, quint64 paneId)> edit;
        // Takes the edit back, so the same edit can be made a second time with the pool in place
        // and compared with the inline result.
        std::function<void(ChartCanvasV3&, quint64 offsetId, quint64 paneId)> undo;
    };
    const Case cases[] = {
        {"the candles read the other price set",
         [](ChartCanvasV3& c, quint64, quint64) { c.setCandleStyle(0); },
         [](ChartCanvasV3& c, quint64, quint64) { c.setCandleStyle(1); }},
        {"a pane moved while the edit's build ran",
         [](ChartCanvasV3& c, quint64 offsetId, quint64 paneId) {
             // The order matters: changing the input starts the build, and the move then changes
             // the pane order while that build is out. A move alone starts no compute, so the
             // result of the pending build has to remain usable.
             c.setStudyInput(offsetId, "offset", real(9.0));
             c.moveStudyPane(paneId, 1);
         },
         [](ChartCanvasV3& c, quint64 offsetId, quint64 paneId) {
             c.setStudyInput(offsetId, "offset", real(4.0));
             c.moveStudyPane(paneId, -1);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = chartWithBars();
        // The first case switches to style 0 and back to 1, so it would test nothing if the chart
        // did not begin at 1.
        ASSERT_EQ(c.parts().seriesPainter.candleStyle(), 1);
        const quint64 offsetId = addComputedOffsetStudy(c, 4.0);
        const quint64 paneId = c.addStudy(QString::fromLatin1(kPaneStudyType));
        // A second pane study gives the first one a place to move to. A lone pane would stay where
        // it is.
        ASSERT_NE(c.addStudy(QString::fromLatin1(kPaneStudyType)), 0u);
        c.prepareFrame();
        const double before = lastValue(c, offsetId);
        // The reference: the edit computed inline at a frame, then undone.
        k.edit(c, offsetId, paneId);
        c.prepareFrame();
        const double expected = lastValue(c, offsetId);
        // NaN is unequal to any number, so it has to be ruled out before the comparison that
        // follows can mean anything.
        ASSERT_FALSE(std::isnan(expected));
        // If the two values were equal, the check of the pool's result would pass with stale
        // outputs as well.
        ASSERT_NE(expected, before) << "the edit changes the study's values";
        k.undo(c, offsetId, paneId);
        c.prepareFrame();
        // Being back at the starting value matters, because the pool then has to bring about the
        // whole change by itself.
        ASSERT_DOUBLE_EQ(lastValue(c, offsetId), before);

        WorkspaceBuildService pool(false);
        c.steer().workspaceBuild.setServiceForTests(&pool);
        const uint64_t syncBefore = c.parts().studyBuild.syncComputeCount();
        k.edit(c, offsetId, paneId);
        ASSERT_NE(c.parts().studyBuild.token(), 0u) << "the edit started a build";
        for (int round = 0; round < 5 && c.parts().studyBuild.token() != 0; ++round) {
            pool.waitForJobs();
            settle();
        }
        ASSERT_EQ(c.parts().studyBuild.token(), 0u);
        c.prepareFrame();
        EXPECT_DOUBLE_EQ(lastValue(c, offsetId), expected);
        EXPECT_EQ(c.parts().studyBuild.outputsGeneration(), c.parts().studyBuild.generation());
        EXPECT_EQ(c.parts().studyBuild.syncComputeCount(), syncBefore) << "no GUI-thread compute fell back in";
        c.steer().workspaceBuild.setServiceForTests(nullptr);
    }
}

// Two limits hold panes back. More than six sets limitReached, as with seven studies at height
// 1000, where six are shown and one is held back. Too little height does not set it, as with four
// studies at height 300, where three fit. The hidden count covers panes held back and not studies
// switched off, so it is 0 in the second case.
TEST_F(ChartStudiesTest, TheFramePlacesTheVisiblePaneStudiesBelowTheCandles)
{
    struct Case {
        const char* name;
        int height;
        int paneStudies;
        bool hideFirst;
        int shown;
        int hidden;
        bool limit;
    };
    const Case cases[] = {
        {"one pane", 600, 1, false, 1, 0, false},
        {"a hidden study takes no pane", 600, 2, true, 1, 0, false},
        {"a seventh pane is held back", 1000, 7, false, 6, 1, true},
        {"a short chart has room for fewer", 300, 4, false, 3, 1, false},
        {"the smallest chart has room for two", 200, 3, false, 2, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = chartWithBars();
        c.resize(800, k.height);
        c.addStudy(QString::fromLatin1(kOffsetStudyType)); // price pane: no pane of its own
        QList<quint64> ids;
        for (int i = 0; i < k.paneStudies; ++i)
            ids.append(c.addStudy(QString::fromLatin1(kPaneStudyType)));
        if (k.hideFirst)
            c.studyList()->entry(ids.first())->visible = false;
        // Works out the layout without painting, which is all that the checks read.
        ASSERT_TRUE(c.layoutFrame());
        const StudyPaneLayout& panes = c.parts().frameLayout.studyPanes;
        ASSERT_EQ(panes.rects.size(), k.shown);
        EXPECT_EQ(panes.hiddenCount, k.hidden);
        EXPECT_EQ(panes.limitReached, k.limit);
        const float available = float(k.height) - c.parts().plotGeometry.top - 22;
        // The block of panes is taken off the height of the price plot, so a taller block means
        // shorter candles and the two together always fill the available height.
        EXPECT_FLOAT_EQ(c.parts().plotGeometry.height, available - panes.blockHeight);
        // y is the lower edge of what has been placed so far. It starts at the bottom of the
        // candles and moves on to the bottom of each pane, so a gap of another size or an overlap
        // at any pane fails.
        float y = c.parts().plotGeometry.top + c.parts().plotGeometry.height;
        for (const StudyPaneRect& pane : panes.rects) {
            EXPECT_FLOAT_EQ(pane.top, y + 4) << "panes stack under the candles with 4 px gaps";
            EXPECT_GE(pane.height, 28.0f);
            y = pane.top + pane.height;
        }
        ASSERT_FALSE(panes.rects.isEmpty());
        // Panes follow the order in which the studies were added, so with the first study hidden
        // the top pane belongs to the second.
        EXPECT_EQ(panes.rects.first().studyId, k.hideFirst ? ids[1] : ids[0]);
    }
}

// The refresh depends on the whole list and not on the study just added or removed: it runs while
// at least one option study is visible. Removing greeks keeps it running because payoff is still
// shown.
TEST_F(ChartStudiesTest, OptionStudiesRunTheChainRefreshOnlyWhileOneIsVisible)
{
    ChartCanvasV3& c = makeChart();
    EXPECT_EQ(c.addStudy(QStringLiteral("GREEKS")), 0u) << "type ids are exact";
    EXPECT_FALSE(c.parts().optionsChain.refreshActive());
    const quint64 greeks = c.addStudy(QStringLiteral("greeks"));
    ASSERT_NE(greeks, 0u);
    EXPECT_TRUE(c.parts().optionsChain.refreshActive());
    const quint64 payoff = c.addStudy(QStringLiteral("payoff"));
    const quint64 other = c.addStudy(QString::fromLatin1(kOffsetStudyType));
    c.removeStudy(greeks);
    EXPECT_TRUE(c.parts().optionsChain.refreshActive()) << "the payoff study still needs the chain";

    // Set on the entry itself, which does not pass through the chart. The removal of an unrelated
    // study that follows makes the chart look through its list again and find no visible option
    // study.
    c.studyList()->entry(payoff)->visible = false;
    c.removeStudy(other);
    EXPECT_FALSE(c.parts().optionsChain.refreshActive()) << "a hidden option study does not keep it running";

    c.addStudy(QStringLiteral("deltacone"));
    ASSERT_TRUE(c.parts().optionsChain.refreshActive());
    c.clearStudies();
    EXPECT_FALSE(c.parts().optionsChain.refreshActive());
}

// -- painting --

class ChartStudiesPaintTest : public ChartStudiesTest {
protected:
    // A raster chart paints into an image in memory, which the helpers below read pixel by pixel.
    ChartCanvasV3& shownChart()
    {
        ChartCanvasV3& c = makeShownRasterChart();
        c.setTimeframe(QStringLiteral("1m"));
        loadBars(BarSeries{});
        return c;
    }

    // Paints until the picture holds still, with at most 30 frames. steadyMs moves on by a second
    // before each grab(), so easing and recent interaction die down without real waiting. Pixels
    // read earlier could come from a picture still in motion.
    void frames(ChartCanvasV3& c)
    {
        for (int i = 0; i < 30; ++i) {
            steadyMs += 1000;
            c.grab();
            if (!c.parts().priceScale.isEasing() && !c.parts().motion.recentInteraction)
                return;
        }
    }

    // Pixels of exactly `argb` in the rows [top, bottom) of the plot.
    static int countColour(const ChartCanvasV3& c, uint32_t argb, float top, float bottom)
    {
        const QImage& surface = c.parts().rasterSurface.image;
        // The rows are given in logical pixels and the image is in device pixels. At a ratio of 2
        // the rows [10, 20) become 20 to 39, and the count doubles in both directions, so the
        // tests use wide lower bounds.
        const qreal dpr = surface.devicePixelRatio();
        int count = 0;
        for (int y = int(top * dpr); y < int(bottom * dpr) && y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x) {
                // An exact match misses the smoothed edges of a line and any part drawn with
                // transparency; countBlended is there for lines that are drawn translucent.
                if (surface.pixel(x, y) == argb)
                    ++count;
            }
        }
        return count;
    }

    // Pixels within 6 of `argb` drawn at `alpha` over the background, in the rows [top, bottom).
    static int countBlended(const ChartCanvasV3& c, uint32_t argb, int alpha, float top, float bottom)
    {
        const QColor over = QColor::fromRgba(argb);
        const QColor under = QColor::fromRgba(c.parts().look.theme.bg);
        // Mixes one channel the way a translucent colour lies over an opaque background. At alpha
        // 200, 255 over 0 gives 255 * 200 / 255 = 200.
        const auto mix = [alpha](int a, int b) { return (a * alpha + b * (255 - alpha)) / 255; };
        const QColor want(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
        // The differences of the three channels are added up, so 6 is the allowance for the whole
        // pixel: 2 + 2 + 2 still counts, and 3 + 3 + 1 does not. This takes in rounding by the
        // painter.
        return countWhere(c, top, bottom, [&want](const QColor& got) {
            return std::abs(got.red() - want.red()) + std::abs(got.green() - want.green())
                       + std::abs(got.blue() - want.blue())
                   <= 6;
        });
    }

    // Pixels in the rows [top, bottom) whose colour passes `test`.
    template <typename Test>
    static int countWhere(const ChartCanvasV3& c, float top, float bottom, Test test)
    {
        const QImage& surface = c.parts().rasterSurface.image;
        const qreal dpr = surface.devicePixelRatio();
        int count = 0;
        for (int y = int(top * dpr); y < int(bottom * dpr) && y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x)
                count += test(surface.pixelColor(x, y)) ? 1 : 0;
        }
        return count;
    }

    // Pixels of exactly `argb` inside `area` (logical pixels).
    static int countColourIn(const ChartCanvasV3& c, uint32_t argb, QRect area)
    {
        const QImage& surface = c.parts().rasterSurface.image;
        const qreal dpr = surface.devicePixelRatio();
        // Scaled to device pixels first and then cut to the image, so that no pixel outside the
        // image is asked for.
        const QRect device = QRect(int(area.left() * dpr), int(area.top() * dpr), int(area.width() * dpr),
                                   int(area.height() * dpr))
                                 .intersected(surface.rect());
        int count = 0;
        // right() and bottom() of a QRect are the last column and row inside it, hence the <= here
        // where the row helpers above use <.
        for (int y = device.top(); y <= device.bottom(); ++y) {
            for (int x = device.left(); x <= device.right(); ++x)
                count += surface.pixel(x, y) == argb ? 1 : 0;
        }
        return count;
    }
};

TEST_F(ChartStudiesPaintTest, PriceAndPaneStudiesDrawTheirLines)
{
    ChartCanvasV3& c = shownChart();
    frames(c);
    const float plotTop = c.parts().plotGeometry.top;
    // Shows that nothing else on the chart has this colour, so what is counted later comes from
    // the study.
    EXPECT_EQ(countColour(c, kOverlayColor, 0, float(c.height())), 0);

    const quint64 overlay = c.addStudy(QString::fromLatin1(kOffsetStudyType));
    // 5006 lies between the first close of 5000 and the last of 5012.25, so the line falls inside
    // the plot. A level line also covers whole rows of pixels, which keeps the blended colour easy
    // to count.
    c.setStudyInput(overlay, "price", real(5006.0));
    c.addStudy(QString::fromLatin1(kPaneStudyType));
    frames(c);

    ASSERT_EQ(c.parts().frameLayout.studyPanes.rects.size(), 1);
    const StudyPaneRect pane = c.parts().frameLayout.studyPanes.rects.first();
    const float priceBottom = plotTop + c.parts().plotGeometry.height;
    // Price-pane series are drawn at an alpha of at most 200.
    EXPECT_GT(countBlended(c, kOverlayColor, 200, plotTop, priceBottom), 100) << "the flat line crosses the plot";
    EXPECT_EQ(countColour(c, kPaneColor, plotTop, priceBottom), 0) << "a pane study stays out of the price plot";
    EXPECT_GT(countColour(c, kPaneColor, pane.top, pane.top + pane.height), 100);
}

// Fifty bars whose highs and lows all span 4900..5100, so a close that moves never moves
// the price range; the last one, still forming, closes at `lastClose`.
QByteArray wideBarsBody(double lastClose)
{
    // Starts from the fixture's own bars and overwrites the high and the low of each one, so two
    // bodies made here differ in the last close and in nothing else.
    const BarSeries series;
    QJsonArray bars;
    for (int i = 0; i < series.count; ++i) {
        QJsonObject bar = testing_support::barJson(series, i);
        bar.insert(QStringLiteral("high"), 5100.0);
        bar.insert(QStringLiteral("low"), 4900.0);
        if (i == series.count - 1)
            bar.insert(QStringLiteral("close"), lastClose);
        bars.append(bar);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), bars}}).toJson(QJsonDocument::Compact);
}

// Watches for a line that is kept from an earlier paint. The price range does not change here, so
// the changed outputs of the study have to be reason enough to draw its line again.
TEST_F(ChartStudiesPaintTest, APriceStudyLineIsDrawnAnewWhenTheFormingBarMoves)
{
    ChartCanvasV3& c = makeShownRasterChart();
    c.setTimeframe(QStringLiteral("1m"));
    // Their boxes would tint the line near the last bar.
    c.setVolumeProfileEnabled(false);
    c.setSessionStatsEnabled(false);
    // Takes one step of a live bar as far as the screen: the store receives the bars, settle()
    // delivers the build, and frames() paints until the picture is still.
    const auto formingBarCloses = [&](double close) {
        SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                                wideBarsBody(close));
        settle();
        frames(c);
    };
    formingBarCloses(kLastClose);
    const quint64 id = c.addStudy(QString::fromLatin1(kOffsetStudyType));
    frames(c);
    // Only the segment up to a raised forming close crosses these rows; being steep, it
    // is drawn in smoothed shades of the study's magenta.
    const float top = chartShownViewport(c).priceToY(5035.0);
    const float bottom = chartShownViewport(c).priceToY(5022.0);
    // y grows downward, so the higher price of 5035 gives the smaller y. The line first ends at
    // 5012.25, below these rows, and later at 5080, above them, so its last segment has to cross
    // them.
    ASSERT_LT(top, bottom);
    const auto magentaPixels = [&c, top, bottom] {
        return countWhere(c, top, bottom, [](const QColor& got) {
            // Red and blue must both exceed twice the green by more than 60, and lie within 40 of
            // each other. A shade of (200, 20, 200) passes, as 200 is above 100, while a grey of
            // (128, 128, 128) fails against 316.
            const int floor = 2 * got.green() + 60;
            return got.red() > floor && got.blue() > floor && std::abs(got.red() - got.blue()) < 40;
        });
    };
    EXPECT_EQ(magentaPixels(), 0);

    formingBarCloses(5080.0);
    ASSERT_DOUBLE_EQ(lastValue(c, id), 5080.0) << "the outputs follow the forming bar";
    // If the range had moved, the rows measured before would belong to other prices and the count
    // below would prove nothing.
    ASSERT_FLOAT_EQ(chartShownViewport(c).priceToY(5035.0), top) << "the price range stayed";
    EXPECT_GT(magentaPixels(), 3) << "and so does the line drawn on the prices";
}

TEST_F(ChartStudiesPaintTest, TheTrendStudyDrawsItsPanelInTheTopLeftOfThePlot)
{
    ChartCanvasV3& c = shownChart();
    // The volume profile's accent lines would cross the corner.
    c.setVolumeProfileEnabled(false);
    frames(c);
    const uint32_t title = c.parts().look.theme.accent;
    const QRect corner(int(c.parts().plotGeometry.left), int(c.parts().plotGeometry.top), 200, 120);
    // The accent colour may already appear in this corner, so the test asks for an increase and
    // not for a bare count.
    const int before = countColourIn(c, title, corner);
    EXPECT_TRUE(c.parts().trendPanel.rect().isNull());

    const quint64 id = c.addStudy(QStringLiteral("trendarchitect"));
    frames(c);
    const QRectF panel = c.parts().trendPanel.rect();
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(panel.topLeft(), QPointF(c.parts().plotGeometry.left + 6, c.parts().plotGeometry.top + 6));
    EXPECT_LE(panel.bottom(), c.parts().plotGeometry.top + c.parts().plotGeometry.height);
    EXPECT_GT(countColourIn(c, title, corner), before + 10) << "the section titles are drawn";
    // The theme colour is made opaque before the comparison, because pixel() reports full alpha
    // for a filled background. More than half of the panel must show it, the rest being text and
    // lines.
    EXPECT_GT(countColourIn(c, 0xFF000000u | c.parts().look.theme.bgPanel, panel.toRect()),
              int(panel.width() * panel.height() / 2));

    // A changed read-out is drawn anew; only the panel's own text changes.
    const QImage shown = c.parts().rasterSurface.image.copy();
    // The copy above is taken first, since the next frames paint the chart's surface anew and the
    // earlier pixels would be gone.
    c.setStudyInput(id, "auto_opt", studies::InputValue{.kind = studies::InputKind::Bool, .b = false});
    frames(c);
    // The pixels are compared place by place, so the panel must not have moved or changed its
    // size.
    ASSERT_EQ(c.parts().trendPanel.rect(), panel);
    const qreal dpr = c.parts().rasterSurface.image.devicePixelRatio();
    const QRect devicePanel(int(panel.left() * dpr), int(panel.top() * dpr), int(panel.width() * dpr),
                            int(panel.height() * dpr));
    int changedInside = 0;
    for (int y = devicePanel.top(); y <= devicePanel.bottom(); ++y) {
        for (int x = devicePanel.left(); x <= devicePanel.right(); ++x)
            changedInside += c.parts().rasterSurface.image.pixel(x, y) != shown.pixel(x, y) ? 1 : 0;
    }
    EXPECT_GT(changedInside, 10) << "the status reads Disabled now";
}

// On a chart too narrow for rows beside the trend panel, the study rows start below it
// and the session statistics box moves below it too: nothing is drawn over its titles.
TEST_F(ChartStudiesPaintTest, ANarrowChartKeepsTheLegendAndTheStatsBoxClearOfTheTrendPanel)
{
    ChartCanvasV3& c = shownChart();
    c.resize(400, 700);
    c.setSessionStatsEnabled(true);
    c.addStudy(QStringLiteral("trendarchitect"));
    c.addStudy(QStringLiteral("ema"));
    frames(c);
    // The chrome lays the panel out after the live pass: the box follows it a frame later.
    c.grab();
    const QRectF panel = c.parts().trendPanel.rect();
    ASSERT_FALSE(panel.isNull());
    ASSERT_FALSE(c.sessionStatsRect.isNull()) << "the box has room below the panel";
    // Both rectangles have been checked for null before this, as a null one intersects nothing and
    // would let the test pass without a box or a panel.
    EXPECT_FALSE(c.sessionStatsRect.intersects(panel));

    // The legend's first row answers a hover just below the panel, where it now is.
    const QPointF below(c.parts().plotGeometry.left + 20, float(panel.bottom()) + 12);
    // Sent straight to the chart, so no real pointer is needed. The global position is derived
    // from the local one so that the two agree.
    QMouseEvent move(QEvent::MouseMove, below, c.mapToGlobal(below), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&c, &move);
    frames(c);
    ASSERT_EQ(c.parts().studyLegend.rowHits().size(), 1);
    EXPECT_GE(c.parts().studyLegend.rowHits().first().top, panel.bottom());
}

TEST_F(ChartStudiesPaintTest, TheHiddenSettingKeepsThePanelOff)
{
    writeSettingBehind(QStringLiteral("chart/trend_panel_hidden"), true);
    // The setting is written before the chart is made, so the chart does not start out with the
    // panel shown.
    ChartCanvasV3& c = shownChart();
    // The study comes in through a restore on purpose: addStudy would turn the setting off and
    // show the panel, as an earlier test checks. A restore has to leave the saved choice alone.
    c.restoreStudiesJson(QByteArray(R"([{"type":"trendarchitect","pane":0,"vis":true}])"));
    ASSERT_TRUE(c.hasStudy(QStringLiteral("trendarchitect")));
    frames(c);
    const ChartStudyList::Entry& entry = c.studyList()->entries().front();
    ASSERT_NE(entry.study, nullptr);
    EXPECT_TRUE(entry.study->membersReady()) << "computed, so only the setting keeps it off";
    EXPECT_TRUE(c.parts().trendPanel.hiddenSoFar());
    EXPECT_TRUE(c.parts().trendPanel.rect().isNull());
}

} // namespace
} // namespace veltrane
