/*
 * Checks how the study engine orders, computes and blocks studies that read one another or need
 * higher-timeframe bars. Three small studies go into the shared registry once, and most tests name
 * them by type id in a list of specs given to computeStudyOutputs. Closes rise by one per bar, so
 * an expected value follows from the bar's index. Blocked studies run from a table that pairs each
 * list of specs with the reason expected for each result. The last test calls planStudyOrder on
 * bare nodes, with neither registry nor bars, to see the order itself.
 */
#include "studies/StudyEngine.h"

#include "studies/StudyRegistry.h"

#include "StudyPluginTestSupport.h"
#include "TestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace veltrane::studies {
namespace {

using testing_support::intValue;
using testing_support::kNineAm;

InputValue choiceValue(int64_t v)
{
    return InputValue{.kind = InputKind::Choice, .i = v};
}

// The key doubles as the label. studyRef marks an input that picks another study: the status text
// names that study after "of" and leaves the number out of the brackets, as in "Ref(1) of Src(3)".
InputSpec input(const std::string& key, InputValue value, bool studyRef = false)
{
    InputSpec spec;
    spec.key = key;
    spec.label = key;
    spec.defaultValue = value;
    spec.studyRef = studyRef;
    return spec;
}

Subgraph line(const std::string& name)
{
    Subgraph g;
    g.name = name;
    return g;
}

// Draws the bars' closes and twice the closes on the price pane.
class SourceStudy final : public Study {
public:
    // Static because the engine creates its own instance through the factory, where a test cannot
    // reach it. It holds what the latest compute() saw.
    static inline bool sawDerivedInputs = false;

    std::string typeId() const override { return "test.src"; }
    std::string displayName() const override { return "Src"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override { return {input("len", intValue(3))}; }
    void compute(const StudyContext& context, uint64_t, StudyOutput& out) override
    {
        sawDerivedInputs = context.derived != nullptr;
        out.clear();
        Subgraph close = line("close");
        Subgraph twice = line("double");
        for (uint64_t i = 0; i < context.count; ++i) {
            close.values.push_back(context.bars[i].close);
            twice.values.push_back(2 * context.bars[i].close);
        }
        // Readers pick a line by its place here, counted from 0: 0 is the close and 1 is twice the
        // close, so 2 and up do not exist.
        out.subgraphs = {close, twice};
    }
};

// Reads line `line` of the study chosen in `src` and draws it plus one in its own pane.
class ReaderStudy final : public Study {
public:
    std::string typeId() const override { return "test.ref"; }
    std::string displayName() const override { return "Ref"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override
    {
        return {input("src", choiceValue(0), true), input("line", intValue(0))};
    }
    std::vector<SourceRef> sourceRefs() const override
    {
        // Built from the current input values, so changing an input changes which study is read.
        return {{"src", int32_t(inputValue("src").i), int32_t(inputValue("line").i)}};
    }
    void compute(const StudyContext& context, uint64_t, StudyOutput& out) override
    {
        out.clear();
        Subgraph plus = line("plus");
        // NaN marks a bar with no value, so without a usable source the line keeps its full length
        // but stays empty.
        plus.values.assign(context.count, kNaN);
        const DerivedInputs* derived = context.derived;
        // Each test guards the next: the key count is checked before keys[0] is read, and the
        // binding's pointer before it is followed.
        if (derived && derived->keys.size() == 1 && derived->keys[0] == "src" && derived->bindings[0].values) {
            const std::vector<double>& bound = *derived->bindings[0].values;
            for (size_t i = 0; i < bound.size() && i < plus.values.size(); ++i)
                plus.values[i] = bound[i] + 1;
        }
        out.subgraphs = {plus};
    }
};

// The close of each higher-timeframe bucket, shown on the chart bars after it closed.
class HigherStudy final : public Study {
public:
    std::string typeId() const override { return "test.htf"; }
    std::string displayName() const override { return "Htf"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override { return {input("mult", intValue(5))}; }
    int32_t htfMultiple() const override { return int32_t(inputValue("mult").i); }
    void compute(const StudyContext& context, uint64_t, StudyOutput& out) override
    {
        out.clear();
        std::vector<double> closes;
        const HtfSeries* htf = context.derived ? context.derived->htf : nullptr;
        if (htf) {
            for (const Bar& bar : htf->bars)
                closes.push_back(bar.close);
        }
        Subgraph mapped = line("htf");
        // Takes one close per higher-timeframe bucket and gives back one value per chart bar.
        // Without a higher series the line is all NaN at the chart's length.
        mapped.values = htf ? mapHtfValues(*htf, closes) : std::vector<double>(context.count, kNaN);
        out.subgraphs = {mapped};
    }
};

template <typename T>
void registerFixture()
{
    StudyRegistry::Entry entry;
    // A throwaway instance supplies the id and title, so T needs a default constructor and the
    // entry cannot drift from what the study reports.
    entry.id = T().typeId();
    entry.title = T().displayName();
    entry.category = "Test";
    entry.factory = [] { return std::make_unique<T>(); };
    StudyRegistry::instance().registerStudy(std::move(entry), false);
}

class StudyEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static std::once_flag once;
        // StudyEngineBlockTest inherits this set-up, so it runs once for each of the two suites in
        // the same process. The flag keeps the studies from being registered a second time.
        std::call_once(once, [] {
            registerFixture<SourceStudy>();
            registerFixture<ReaderStudy>();
            registerFixture<HigherStudy>();
        });
    }

    // One-minute bars from 09:00, close 10 + i.
    static std::vector<Bar> minuteBars(int count)
    {
        std::vector<Bar> bars;
        for (int i = 0; i < count; ++i)
            bars.push_back(Bar{kNineAm + 60 * i, 10.0 + i, 11.0 + i, 9.0 + i, 10.0 + i, 0, 0, 0, 0, 0});
        return bars;
    }

    static StudyContext contextOver(const std::vector<Bar>& bars, int32_t barSeconds)
    {
        StudyContext context;
        // The context only points into the vector, so the caller's bars must outlive the
        // computation.
        context.bars = bars.data();
        context.count = bars.size();
        context.tickSize = 0.25;
        context.barSeconds = barSeconds;
        return context;
    }
};

// Inputs left out keep the study's defaults: src() passes none and still shows as "Src(3)".
StudySpec spec(int64_t id, const std::string& typeId, std::vector<std::pair<std::string, InputValue>> inputs = {})
{
    StudySpec s;
    s.id = id;
    s.typeId = typeId;
    s.inputs = std::move(inputs);
    return s;
}

StudySpec src(int64_t id)
{
    return spec(id, "test.src");
}

// source is a place in the list of specs counted from 1, not an id, while line counts from 0.
StudySpec reader(int64_t id, int64_t source, int64_t line = 0)
{
    return spec(id, "test.ref", {{"src", choiceValue(source)}, {"line", intValue(line)}});
}

StudySpec higher(int64_t id, int64_t multiple = 5)
{
    return spec(id, "test.htf", {{"mult", intValue(multiple)}});
}

constexpr char kOwnLoop[] = "this study's sources lead back to itself - pick a different source";
constexpr char kReadsLoop[] = "the study it reads is stuck in a loop, so there is nothing to read";
constexpr char kSourceBlocked[] = "the study it reads has nothing to compute";
constexpr char kIrregular[] = "these bars have no fixed time interval, so there is no higher timeframe to build from them";

struct BlockCase {
    const char* name;
    std::vector<StudySpec> specs;
    std::vector<std::string> reasons; // per result, empty = computed
    bool irregularBars = false;
};

class StudyEngineBlockTest : public StudyEngineTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(StudyEngineBlockTest, BlockedStudiesShowOneUnavailableLineAndTheirReason)
{
    const BlockCase& c = GetParam();
    std::vector<Bar> bars = minuteBars(12);
    if (c.irregularBars) {
        // Times rise, but the gaps (7, 93, 30, 270, 1 and so on) share no fixed step. There is one
        // offset for each of the 12 bars made above.
        const int64_t offsets[] = {0, 7, 100, 130, 400, 401, 1000, 1003, 1500, 1720, 2000, 2800};
        for (size_t i = 0; i < bars.size(); ++i)
            bars[i].time = kNineAm + offsets[i];
    }

    // A bar length of 0 states no interval, so the engine has only the bar times to go by.
    const std::vector<StudyResult> results = computeStudyOutputs(c.specs, contextOver(bars, 0));

    ASSERT_EQ(results.size(), c.reasons.size());
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        const StudyResult& r = results[i];
        EXPECT_EQ(r.id, c.specs[i].id);
        EXPECT_EQ(r.blockReason, c.reasons[i]);
        const std::vector<Subgraph>& lines = r.output.subgraphs;
        if (c.reasons[i].empty()) {
            ASSERT_FALSE(lines.empty());
            EXPECT_NE(lines[0].name, "unavailable");
            EXPECT_EQ(r.statusText.find(" - "), std::string::npos);
            continue;
        }
        const std::string tail = " - " + c.reasons[i];
        // Must hold before the substr below, whose start would wrap around if the text were
        // shorter than the tail.
        ASSERT_GE(r.statusText.size(), tail.size());
        EXPECT_EQ(r.statusText.substr(r.statusText.size() - tail.size()), tail);
        EXPECT_EQ(r.output.ownPane, c.specs[i].typeId == "test.ref");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].name, "unavailable");
        EXPECT_EQ(lines[0].style, SubgraphStyle::Line);
        EXPECT_EQ(lines[0].color, 0xFFFF6B35u);
        EXPECT_FLOAT_EQ(lines[0].width, 1.4f);
        // One NaN per bar keeps the line as long as the chart while drawing nothing.
        ASSERT_EQ(lines[0].values.size(), bars.size());
        for (double v : lines[0].values) {
            EXPECT_TRUE(std::isnan(v));
        }
    }
}

// In the first case studies 1 and 2 read each other and are the loop, while study 3 only reads
// into it and gets a different reason. In the last case study 1 has no timeframe to build from,
// which also stops its reader, study 3; study 4 reads study 2 and is computed as usual.
INSTANTIATE_TEST_SUITE_P(
    Cases, StudyEngineBlockTest,
    ::testing::Values(
        BlockCase{"MutualLoopAndItsReader", {reader(1, 2), reader(2, 1), reader(3, 1)}, {kOwnLoop, kOwnLoop, kReadsLoop}},
        BlockCase{"SelfRead", {src(1), reader(2, 2)}, {"", "a study cannot read itself"}},
        BlockCase{"SourceNotOnChart", {src(1), src(2), reader(3, 5)}, {"", "", "study 5 is not on this chart (there are 3)"}},
        BlockCase{"LineOutOfRange", {src(1), src(2), reader(3, 2, 3)}, {"", "", "study 2 has no line 3 to read"}},
        BlockCase{"ReadsABlockedStudy", {reader(1, 1), reader(2, 1), src(3)}, {"a study cannot read itself", kSourceBlocked, ""}},
        BlockCase{"IrregularBarsBlockOnlyHigherTimeframe",
                  {higher(1), src(2), reader(3, 1), reader(4, 2, 1)},
                  {kIrregular, "", kSourceBlocked, ""},
                  true}),
    [](const auto& info) { return info.param.name; });

TEST_F(StudyEngineTest, DerivedStudyListedFirstReadsItsComputedSource)
{
    const auto bars = minuteBars(8);

    // Source 2 is the second entry, the one with id 8. It has to be computed first, yet the
    // results come back in the order listed.
    const std::vector<StudyResult> results = computeStudyOutputs({reader(7, 2, 1), src(8)}, contextOver(bars, 60));

    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].id, 7);
    EXPECT_EQ(results[1].id, 8);
    EXPECT_EQ(results[0].blockReason, "");
    EXPECT_EQ(results[0].statusText, "Ref(1) of Src(3)");
    EXPECT_EQ(results[1].statusText, "Src(3)");
    EXPECT_FALSE(SourceStudy::sawDerivedInputs) << "a study that reads nothing derived gets no derived inputs";
    ASSERT_EQ(results[0].output.subgraphs.size(), 1u);
    const std::vector<double>& plus = results[0].output.subgraphs[0].values;
    ASSERT_EQ(plus.size(), bars.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(plus[i], 2 * bars[i].close + 1) << i;
    }
}

TEST_F(StudyEngineTest, HigherTimeframeStudyNamesItsTimeframeAndSeesClosedBuckets)
{
    const auto bars = minuteBars(180);

    const std::vector<StudyResult> results = computeStudyOutputs({higher(1, 60)}, contextOver(bars, 60));

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].statusText, "Htf(60) 1h derived");
    ASSERT_EQ(results[0].output.subgraphs.size(), 1u);
    const std::vector<double>& values = results[0].output.subgraphs[0].values;
    ASSERT_EQ(values.size(), bars.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        if (i < 60) {
            EXPECT_TRUE(std::isnan(values[i])) << i;
        } else {
            // Bar 130 lies in the third hour and shows the close of bar (130 / 60) * 60 - 1 = 119,
            // the last of the hour before. The first hour has no closed bucket behind it, hence
            // the NaN above.
            EXPECT_EQ(values[i], bars[(i / 60) * 60 - 1].close) << i;
        }
    }
}

TEST_F(StudyEngineTest, UnknownTypeYieldsNoResultAndLeavesOthersComputed)
{
    const auto bars = minuteBars(5);
    const std::vector<StudySpec> specs = {src(1), spec(2, "test.nosuchstudy"), reader(3, 1)};

    const std::vector<StudyResult> results = computeStudyOutputs(specs, contextOver(bars, 60));

    // The unknown study is dropped, not blocked, so results can be shorter than the specs and must
    // be matched by id instead of index.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].id, 1);
    EXPECT_EQ(results[1].id, 3);
    EXPECT_EQ(results[1].blockReason, "");
    EXPECT_EQ(results[1].statusText, "Ref(0) of Src(3)");
    EXPECT_EQ(results[1].output.subgraphs.at(0).values.at(4), bars[4].close + 1);
}

TEST_F(StudyEngineTest, PlanPutsReadyStudiesFirstLowestIndexFirstAndBlockedLast)
{
    std::vector<StudyNode> nodes(5);
    nodes[0].refs = {{"src", 3, 0}}; // reads node 2
    nodes[1].refs = {{"src", 1, 0}}; // reads node 0
    nodes[3].refs = {{"src", 4, 0}}; // reads itself
    // A source of 0 means none is chosen: it resolves to index -1 and is no reason to block.
    // Source 4 is node 3, which is blocked, and that alone blocks this node.
    nodes[4].refs = {{"a", 0, 0}, {"b", 4, 0}};
    HtfCache cache;

    const std::vector<int64_t> order = planStudyOrder(nodes, StudyContext{}, cache);

    // Node 2 reads nothing and goes first, which frees node 0, which in turn frees node 1. The
    // blocked nodes 3 and 4 follow, so the order still lists every node once.
    EXPECT_EQ(order, (std::vector<int64_t>{2, 0, 1, 3, 4}));
    EXPECT_EQ(nodes[4].sourceIndex, (std::vector<int64_t>{-1, 3}));
    EXPECT_EQ(nodes[3].blockReason, "a study cannot read itself");
    EXPECT_EQ(nodes[4].blockReason, kSourceBlocked);
    EXPECT_FALSE(nodes[0].blocked);
}

} // namespace
} // namespace veltrane::studies
