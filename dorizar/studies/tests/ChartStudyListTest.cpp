/*
 * Exercises a chart's list of studies: adding and removing entries, editing inputs, turning
 * entries into specs, installing results and computing the list in place. The first and second
 * groups use small study classes defined here, whose register functions put them into the
 * process-wide registry before a list can create them by type id; the last group uses built-in
 * types such as "sma" and "rsi". An entry is reached by the id that add returned, while a
 * reference from one study to another is stored as a one-based place in the list. The expected
 * numbers are small enough to work out by hand.
 */
#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"

#include "StudyPluginTestSupport.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using studies::InputKind;
using studies::InputSpec;
using studies::InputValue;
using testing_support::intValue;

// Both ids are served by the same class below; comparing against this one is what makes a study
// claim its own pane.
constexpr auto kPaneType = "test.chartlist.pane";
constexpr auto kOverlayType = "test.chartlist.overlay";

InputValue boolValue(bool b)
{
    return {.kind = InputKind::Bool, .b = b};
}

// Leaves the output and block reason at their defaults, so a test sets just the parts it wants to
// see installed.
studies::StudyResult result(int64_t id, std::string statusText)
{
    studies::StudyResult made;
    made.id = id;
    made.statusText = std::move(statusText);
    return made;
}

class TypedStudy final : public studies::Study {
public:
    explicit TypedStudy(std::string id) : id_(std::move(id)) {}
    std::string typeId() const override { return id_; }
    std::string displayName() const override { return "Typed"; }
    bool ownPane() const override { return id_ == kPaneType; }
    // The order matters: the specs test expects source, period, fill in this sequence. The
    // defaults matter too, since the period of 9 shows up in the label as "Typed(9)" and fill is
    // read back from here once its stored value has been erased.
    std::vector<InputSpec> inputs() const override
    {
        return {studies::makeSourceInput(),
                {.key = "period", .label = "Period", .defaultValue = intValue(9)},
                {.key = "fill", .label = "Fill", .defaultValue = boolValue(true)}};
    }
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }

private:
    std::string id_;
};

// Can be called from any number of tests. The registry is one shared instance, so the
// function-local static makes the registration run on the first call and be skipped afterwards.
void registerTestStudies()
{
    static const bool registered = [] {
        // The factory captures id by value. That copies a pointer to a string literal, which lives
        // as long as the program, so the factory stays valid after this loop and function have
        // ended.
        for (const char* id : {kPaneType, kOverlayType}) {
            studies::StudyRegistry::instance().registerStudy(
                {.id = id, .title = id, .category = "Test", .factory = [id] { return std::make_unique<TypedStudy>(id); }},
                false);
        }
        return true;
    }();
    (void)registered;
}

class ChartStudyListTest : public ::testing::Test {
protected:
    // Registration has to come before the first add in a test body, because add looks the type up
    // and gives 0 for an id it does not know.
    ChartStudyListTest() { registerTestStudies(); }
    ChartStudyList list;
};

TEST_F(ChartStudyListTest, AddCreatesKnownTypesWithRunningIdsAndPaneOrder)
{
    // Zero means that nothing was added, so it can't be the id of an entry. The two failed calls
    // also use up no id: the first successful add below still gets 1.
    EXPECT_EQ(list.add("no.such.study"), 0u);
    EXPECT_EQ(list.add(QString(kPaneType).toUpper()), 0u) << "type ids are exact";
    ASSERT_EQ(list.add(kPaneType), 1u);
    ASSERT_EQ(list.add(kOverlayType), 2u);
    ASSERT_EQ(list.add("sma"), 3u);

    // Pane orders run 0, 1, 2 over the three adds, and the overlays take a number as well although
    // they have no pane of their own.
    const struct {
        quint64 id;
        const char* typeId;
        int paneOrder;
        bool ownPane;
    } expected[] = {{1, kPaneType, 0, true}, {2, kOverlayType, 1, false}, {3, "sma", 2, false}};
    ASSERT_EQ(list.entries().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].typeId);
        const ChartStudyList::Entry& entry = list.entries()[i];
        EXPECT_EQ(entry.id, expected[i].id);
        EXPECT_TRUE(entry.visible);
        EXPECT_EQ(entry.paneOrder, expected[i].paneOrder);
        EXPECT_EQ(entry.paneWeight, 1.0);
        // True even for the overlays, because this is the default of an output that has not been
        // computed yet. The study's own answer comes from entry.ownPane(), checked below, and the
        // two differ until a result arrives.
        EXPECT_TRUE(entry.output.ownPane) << "a fresh output";
        ASSERT_NE(entry.study, nullptr);
        EXPECT_EQ(entry.study->typeId(), expected[i].typeId);
        EXPECT_EQ(entry.ownPane(), expected[i].ownPane);
        EXPECT_EQ(entry.legend, entry.study->label());
    }
    // The label joins the display name and the period default of 9; neither the source input nor
    // fill appears in it.
    EXPECT_EQ(list.entries()[0].legend, "Typed(9)");
}

TEST_F(ChartStudyListTest, TypeIdsFollowTheListOrderAndNoListHasNone)
{
    // A null list is accepted and treated like an empty one, so a caller without a list needs no
    // check of its own.
    EXPECT_TRUE(ChartStudyList::typeIdsOf(nullptr).isEmpty());
    EXPECT_TRUE(ChartStudyList::typeIdsOf(&list).isEmpty());
    ASSERT_EQ(list.add(kPaneType), 1u);
    ASSERT_EQ(list.add("sma"), 2u);
    ASSERT_EQ(list.add(kOverlayType), 3u);
    // The same type may be added twice. The entries differ by id, 1 and 4, and the type id is then
    // listed twice, in list order.
    ASSERT_EQ(list.add(kPaneType), 4u);
    EXPECT_EQ(ChartStudyList::typeIdsOf(&list), (QStringList{kPaneType, "sma", kOverlayType, kPaneType}));
    ASSERT_TRUE(list.remove(2));
    EXPECT_EQ(ChartStudyList::typeIdsOf(&list), (QStringList{kPaneType, kOverlayType, kPaneType}))
        << "a removed entry leaves";
}

TEST_F(ChartStudyListTest, SpecsCarryEveryDeclaredInputAtItsCurrentValue)
{
    ASSERT_EQ(list.add(kPaneType), 1u);
    ASSERT_EQ(list.add(kOverlayType), 2u);
    // Writes into the study's value map directly instead of going through setInput. That is the
    // way to reach a state in which a declared input has no stored value at all, as the erase on
    // the next line does for fill.
    list.entry(2)->study->values["period"] = intValue(30);
    list.entry(2)->study->values.erase("fill");
    list.entry(2)->visible = false;

    // The hidden second study is still part of the specs, with visible 0, rather than being left
    // out.
    const std::vector<studies::StudySpec> specs = list.specs();

    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].id, 1);
    EXPECT_EQ(specs[0].typeId, kPaneType);
    EXPECT_EQ(specs[0].visible, 1);
    EXPECT_EQ(specs[1].id, 2);
    EXPECT_EQ(specs[1].visible, 0);
    EXPECT_EQ(specs[1].paneOrder, 1);
    // Source is expected with nothing but its kind set, and fill comes back as true from the
    // declared default. Comparing the whole vector pins the order as well as the values, and the
    // order is that of inputs(), not the alphabetical fill, period, source.
    const std::vector<std::pair<std::string, InputValue>> expected = {
        {"source", {.kind = InputKind::Source}}, {"period", intValue(30)}, {"fill", boolValue(true)}};
    EXPECT_EQ(specs[1].inputs, expected) << "declaration order, a missing value read from its default";
}

TEST_F(ChartStudyListTest, InstallResultsMatchesResultsByIdAndDropsUnknownOnes)
{
    ASSERT_EQ(list.add(kPaneType), 1u);
    ASSERT_EQ(list.add(kOverlayType), 2u);

    // Differs from a fresh output in ownPane and has one line, so the checks below can tell that
    // the whole output was taken over.
    studies::StudyResult second = result(2, "Typed(9)");
    second.output.ownPane = false;
    second.output.subgraphs.push_back({.name = "line", .values = {1.0, 2.0}});
    studies::StudyResult first = result(1, "unavailable");
    first.blockReason = "too few bars";
    // No entry has id 9. The result has to be ignored without shifting the ones around it or
    // creating an entry.
    studies::StudyResult stranger = result(9, "ghost");
    stranger.output.subgraphs.push_back({.name = "ghost"});

    // Passed as 2, 9, 1 while the list holds 1, 2. Matching by position would give entry 1 the
    // "line" subgraph, so the order here is what proves the match by id.
    list.installResults({second, stranger, first});

    const ChartStudyList::Entry& one = list.entries()[0];
    const ChartStudyList::Entry& two = list.entries()[1];
    EXPECT_TRUE(one.output.subgraphs.empty());
    // The status text of the result replaces the legend, which was "Typed(9)" after add.
    EXPECT_EQ(one.legend, "unavailable");
    EXPECT_EQ(one.blockReason, "too few bars");
    // Installing a result clears the dirty flag, also for a study that came back blocked and
    // without any line.
    EXPECT_FALSE(one.study->dirty);
    ASSERT_EQ(two.output.subgraphs.size(), 1u);
    EXPECT_EQ(two.output.subgraphs[0].name, "line");
    EXPECT_EQ(two.output.subgraphs[0].values, std::vector<double>({1.0, 2.0}));
    EXPECT_FALSE(two.output.ownPane);
    EXPECT_TRUE(two.blockReason.empty());
    EXPECT_FALSE(two.study->dirty);
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

constexpr auto kCloseType = "test.chartlist.close";
constexpr auto kReaderType = "test.chartlist.reader";

// The bars' closes on the price pane.
class CloseLineStudy final : public studies::Study {
public:
    std::string typeId() const override { return kCloseType; }
    std::string displayName() const override { return "Close"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override { return {}; }
    // Emits one line with a value per bar, so a study reading it gets a line as long as the bar
    // array.
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        out.clear();
        studies::Subgraph close{.name = "close"};
        for (uint64_t i = 0; i < studies::barCount(context); ++i)
            close.values.push_back(context.bars[i].close);
        out.subgraphs.push_back(std::move(close));
    }
};

// Line 0 of the study chosen in `src`, plus one.
class ReaderLineStudy final : public studies::Study {
public:
    std::string typeId() const override { return kReaderType; }
    std::string displayName() const override { return "Reader"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override
    {
        // The default value has index 0, which stands for "None" in the rows offered for a study
        // reference. The studyRef mark is what makes the list fill in the choices, as none are
        // declared here.
        return {{.key = "src", .label = "Source", .defaultValue = {.kind = InputKind::Choice}, .studyRef = true}};
    }
    std::vector<studies::SourceRef> sourceRefs() const override { return {{"src", int32_t(inputValue("src").i), 0}}; }
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        out.clear();
        studies::Subgraph plus{.name = "plus"};
        const studies::DerivedInputs* derived = context.derived;
        // Values are there to read only if the source was resolved: derived may be null, and a
        // binding may carry no values. In those cases the line "plus" is still emitted, but empty.
        if (derived != nullptr && derived->bindings.size() == 1 && derived->bindings[0].values != nullptr) {
            for (double v : *derived->bindings[0].values)
                plus.values.push_back(v + 1);
        }
        out.subgraphs.push_back(std::move(plus));
    }
};

void registerSourceStudies()
{
    static const bool registered = [] {
        auto& registry = studies::StudyRegistry::instance();
        registry.registerStudy({.id = kCloseType, .title = "Close", .category = "Test",
                                .factory = [] { return std::make_unique<CloseLineStudy>(); }},
                               false);
        registry.registerStudy({.id = kReaderType, .title = "Reader", .category = "Test",
                                .factory = [] { return std::make_unique<ReaderLineStudy>(); }},
                               false);
        return true;
    }();
    (void)registered;
}

// The reader is added first and its source second, so computing in plain list order would run the
// reader before its source has values. The expected numbers can come out only if the source goes
// first.
TEST(ChartStudyListSourcesTest, AStudyReadingALaterOneIsComputedAfterItOnTheCallingThread)
{
    registerSourceStudies();
    ChartStudyList list;
    const quint64 reader = list.add(QString::fromLatin1(kReaderType));
    const quint64 close = list.add(QString::fromLatin1(kCloseType));
    ASSERT_TRUE(reader && close);
    // The 2 is the second place in the list, where the close study stands. The id happens to be 2
    // as well, but the row numbers after a removal, tested further down, show that places are
    // counted.
    list.setInput(reader, "src", {.kind = InputKind::Choice, .i = 2});

    const std::vector<ChartStudyList::SourceChoice> choices = list.sourceChoices(reader);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].spec.key, "src");
    EXPECT_EQ(choices[0].value.i, 2);
    // Two studies are in the list but one choice is offered, so the reader itself is left out
    // here. inputRows differs: it keeps the study and marks it.
    EXPECT_EQ(choices[0].choices, std::vector<std::string>{"Close"});
    EXPECT_TRUE(list.sourceChoices(999).empty());

    // The closes are 10, 11 and 12. The close study repeats them and the reader adds one, which
    // gives the 11, 12 and 13 expected below.
    std::vector<studies::Bar> bars(3);
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i] = {.time = int64_t(1700000000 + 60 * i), .open = 10, .high = 12, .low = 9, .close = 10.0 + double(i)};
    const studies::StudyContext context{.bars = bars.data(), .count = bars.size(), .tickSize = 0.25};
    list.computeAll(context);

    const ChartStudyList::Entry* read = list.entry(reader);
    ASSERT_EQ(read->output.subgraphs.size(), 1u);
    EXPECT_EQ(read->output.subgraphs[0].values, (std::vector<double>{11, 12, 13}));
    EXPECT_TRUE(read->blockReason.empty());
    EXPECT_EQ(list.entry(close)->output.subgraphs[0].values, (std::vector<double>{10, 11, 12}));

    // A binding to no study at all blocks the reader with a reason instead of computing it.
    list.setInput(reader, "src", {.kind = InputKind::Choice, .i = 7});
    list.computeAll(context);
    EXPECT_FALSE(list.entry(reader)->blockReason.empty());
}

TEST(ChartStudyListSourcesTest, InputRowsNumberEveryStudyForAReferenceAndMarkTheEditedOne)
{
    registerTestStudies();
    registerSourceStudies();
    ChartStudyList list;
    const quint64 typed = list.add(QString::fromLatin1(kPaneType));
    const quint64 reader = list.add(QString::fromLatin1(kReaderType));
    ASSERT_TRUE(typed && reader);
    list.setInput(typed, "period", intValue(20));
    list.setInput(reader, "src", {.kind = InputKind::Choice, .i = 1});

    const std::vector<ChartStudyList::InputRow> rows = list.inputRows(reader);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].spec.key, "src");
    EXPECT_EQ(rows[0].value.i, 1);
    // The stored index picks straight from this vector: 0 is "None", and the 1 set above is "1
    // Typed(20)". The label carries the edited period 20, not the default 9, so the rows have to
    // be built from current values.
    EXPECT_EQ(rows[0].spec.choices, (std::vector<std::string>{"None", "1 Typed(20)", "2 Reader (this study)"}));

    // Other inputs keep their declared choices and show their current values.
    const std::vector<ChartStudyList::InputRow> typedRows = list.inputRows(typed);
    ASSERT_EQ(typedRows.size(), 3u);
    EXPECT_EQ(typedRows[0].spec.choices, studies::makeSourceInput().choices);
    EXPECT_EQ(typedRows[1].value, intValue(20));
    EXPECT_EQ(typedRows[2].value, boolValue(true));

    ASSERT_TRUE(list.remove(typed));
    EXPECT_TRUE(list.inputRows(typed).empty()) << "a removed study has no rows";
    // The reader keeps its id, but its printed number drops from 2 to 1 because the numbers are
    // places in the list.
    EXPECT_EQ(list.inputRows(reader)[0].spec.choices, (std::vector<std::string>{"None", "1 Reader (this study)"}));
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

using testing_support::intValue;

// A removed id is not handed out again, so an id kept elsewhere can't come to mean another study.
// With 1 removed, the next add returns 3 although just one entry is left.
TEST(ChartStudyListBuiltinsTest, IdsKeepGrowingPastRemovedStudies)
{
    ChartStudyList list;
    EXPECT_EQ(list.add("sma"), 1u);
    EXPECT_EQ(list.add("rsi"), 2u);
    EXPECT_TRUE(list.remove(1));
    EXPECT_FALSE(list.remove(1));
    EXPECT_EQ(list.add("ema"), 3u);
    ASSERT_EQ(list.entries().size(), 2u);
    EXPECT_EQ(list.entries()[0].id, 2u);
    EXPECT_EQ(list.entries()[0].paneOrder, 1) << "pane orders are not renumbered";
    // The new entry gets the list length at the time of the add, which is 1 after the removal. It
    // ties with the other entry, so pane orders need not be unique.
    EXPECT_EQ(list.entries()[1].paneOrder, 1);
}

TEST(ChartStudyListBuiltinsTest, PaneEntriesFollowPaneOrderAndOverlaysListOrder)
{
    ChartStudyList list;
    const quint64 sma = list.add("sma");
    const quint64 rsi = list.add("rsi");
    const quint64 macd = list.add("macd");
    const auto ids = [](const std::vector<const ChartStudyList::Entry*>& entries) {
        std::vector<quint64> out;
        for (const ChartStudyList::Entry* entry : entries)
            out.push_back(entry->id);
        return out;
    };
    EXPECT_EQ(ids(list.paneEntries()), (std::vector<quint64>{rsi, macd}));
    EXPECT_EQ(ids(list.overlayEntries()), (std::vector<quint64>{sma}));

    // Swaps the panes by hand: 2 sorts before 5, so macd now leads although it was added later.
    // Gaps between the numbers do no harm.
    list.entry(rsi)->paneOrder = 5;
    list.entry(macd)->paneOrder = 2;
    EXPECT_EQ(ids(list.paneEntries()), (std::vector<quint64>{macd, rsi}));

    // Hidden entries drop out of both views but remain in the list and keep their pane order.
    list.entry(sma)->visible = false;
    list.entry(macd)->visible = false;
    EXPECT_TRUE(list.overlayEntries().empty());
    EXPECT_EQ(ids(list.paneEntries()), (std::vector<quint64>{rsi}));
}

TEST(ChartStudyListBuiltinsTest, SignatureFollowsTheInputValuesAndSpecsCarryThem)
{
    ChartStudyList list;
    const quint64 sma = list.add("sma");
    // The signature is stored on the entry when it is added and again on setInput. Comparing it
    // with a fresh inputSignature call shows that the stored one is up to date.
    const uint64_t initial = list.entry(sma)->signature;
    EXPECT_EQ(initial, inputSignature(*list.entry(sma)->study));

    list.setInput(sma, "period", intValue(50));
    EXPECT_NE(list.entry(sma)->signature, initial);
    EXPECT_EQ(list.entry(sma)->legend, "SMA(50)");
    const std::vector<studies::StudySpec> specs = list.specs();
    ASSERT_EQ(specs.size(), 1u);
    ASSERT_EQ(specs[0].inputs.size(), 2u);
    EXPECT_EQ(specs[0].inputs[0].first, "period");
    EXPECT_EQ(specs[0].inputs[0].second, intValue(50));

    // Going back to 20 restores the first signature, so it depends on the values alone and not on
    // how often they were edited.
    list.setInput(sma, "period", intValue(20));
    EXPECT_EQ(list.entry(sma)->signature, initial) << "the old values give the old signature";

    // Every field of a value counts, not only the one its kind names.
    studies::InputValue odd = intValue(20);
    odd.d = 1.0;
    list.setInput(sma, "period", odd);
    EXPECT_NE(list.entry(sma)->signature, initial);
}

TEST(ChartStudyListBuiltinsTest, ComputeAllRecordsTheGraphReasonOfABlockedStudy)
{
    ChartStudyList list;
    const quint64 sma = list.add("sma");
    const quint64 reader = list.add("studyma");
    // The reader stands in second place, so 2 makes it point at itself.
    list.setInput(reader, "src", {.kind = InputKind::Choice, .i = 2});
    const std::vector<studies::Bar> bars(30, studies::Bar{.time = 1'700'000'000, .close = 5});
    list.computeAll({.bars = bars.data(), .count = bars.size()});

    const ChartStudyList::Entry* blocked = list.entry(reader);
    EXPECT_EQ(blocked->graphReason, "a study cannot read itself");
    EXPECT_EQ(blocked->blockReason, "a study cannot read itself");
    EXPECT_EQ(blocked->legend, "SMA(20) - a study cannot read itself");
    // A blocked study still gets an output, a single subgraph named "unavailable", so code that
    // reads the first subgraph finds one.
    ASSERT_EQ(blocked->output.subgraphs.size(), 1u);
    EXPECT_EQ(blocked->output.subgraphs[0].name, "unavailable");
    EXPECT_TRUE(list.entry(sma)->graphReason.empty());
    ASSERT_EQ(list.entry(sma)->output.subgraphs.size(), 1u);
    // The plain study beside the blocked one is computed as usual. Its default period is 20, which
    // the 30 bars cover, and the mean of closes that are all 5 is 5.
    EXPECT_EQ(list.entry(sma)->output.subgraphs[0].values.back(), 5);
}

TEST(ChartStudyListBuiltinsTest, ComputeMemberStudiesLeavesPlainStudiesAlone)
{
    ChartStudyList list;
    const quint64 sma = list.add("sma");
    const std::vector<studies::Bar> bars(30, studies::Bar{.time = 1'700'000'000, .close = 5});
    // The return of 0 together with the empty output shows that the sma was not computed at all,
    // unlike with computeAll above. Its legend stays the plain label.
    EXPECT_EQ(list.computeMemberStudies({.bars = bars.data(), .count = bars.size()}), 0);
    EXPECT_TRUE(list.entry(sma)->output.subgraphs.empty());
    EXPECT_EQ(list.entry(sma)->legend, "SMA(20)");
}

} // namespace
} // namespace veltrane
