/*
 * Checks how a chart writes its list of studies as JSON, reads it back, and wraps it in a template
 * file. Two small studies, registered once per process, serve as material: one has plain inputs,
 * the other points at another study by its 1-based place in the list. A typical test feeds a chart
 * JSON or edits its entries, then reads the list again through the chart. Because a binding is
 * saved as a place and not as an id, some tests put other studies ahead of the restored ones and
 * check the renumbering. In the last group an import either replaces the chart's studies or leaves
 * them alone and hands back an error sentence.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

// The registry finds a study by this text, and the same text stands in the "type" field of the
// saved JSON, so addStudy and a restore reach the same class.
constexpr char kInputsStudyType[] = "test.chart.inputs";
constexpr char kBoundStudyType[] = "test.chart.bound";

// A study with one input of each plain kind, so saved inputs have somewhere to land.
class ChartJsonInputsStudy final : public studies::Study {
public:
    std::string typeId() const override { return kInputsStudyType; }
    std::string displayName() const override { return "Inputs"; }
    bool ownPane() const override { return true; }
    // Each default sits in the field that fits its kind: .i for Int, .d for Real, .b for Bool. The
    // malformed-input test falls back to the 14 and the 2.0, so a change here changes what that
    // test must expect.
    std::vector<studies::InputSpec> inputs() const override
    {
        studies::InputSpec period{.key = "period", .label = "Period"};
        period.defaultValue = {.kind = studies::InputKind::Int, .i = 14};
        studies::InputSpec mult{.key = "mult", .label = "Mult"};
        mult.defaultValue = {.kind = studies::InputKind::Real, .d = 2.0};
        studies::InputSpec fill{.key = "fill", .label = "Fill"};
        fill.defaultValue = {.kind = studies::InputKind::Bool, .b = true};
        return {period, mult, fill};
    }
    // One value per bar, all 1.0 and independent of the inputs. The tests look at whether a
    // subgraph exists, not at its numbers.
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        out.clear();
        out.subgraphs.push_back({.name = "line", .values = std::vector<double>(studies::barCount(context), 1.0)});
    }
};

// A study that reads another one: its "src" input is a 1-based place in the chart's list.
class ChartJsonBoundStudy final : public studies::Study {
public:
    std::string typeId() const override { return kBoundStudyType; }
    std::string displayName() const override { return "Bound"; }
    bool ownPane() const override { return false; }
    // The value is a place in the list, kept in .i of a Choice. studyRef marks it as a reference
    // to another study, and the restore tests below see it renumbered when places shift.
    std::vector<studies::InputSpec> inputs() const override
    {
        return {{.key = "src", .label = "Source", .defaultValue = {.kind = studies::InputKind::Choice}, .studyRef = true}};
    }
    // Draws nothing, since the tests read the binding itself and not a result computed from it.
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }
};

// The registry is one object for the whole process, while SetUp runs before each test. The static
// local runs its lambda on the first call, and later calls find it done, so a type is not
// registered twice.
void registerChartJsonInputsStudy()
{
    static const bool registered = [] {
        auto& registry = studies::StudyRegistry::instance();
        registry.registerStudy(
            {kInputsStudyType, "Inputs", "Test", [] { return std::make_unique<ChartJsonInputsStudy>(); }, true}, false);
        registry.registerStudy(
            {kBoundStudyType, "Bound", "Test", [] { return std::make_unique<ChartJsonBoundStudy>(); }, true}, false);
        return true;
    }();
    (void)registered;
}

// Gives bytes, the form that restoreStudiesJson and importStudyTemplate both take.
QByteArray compact(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// One saved study that reads the study at place source. boundElement(2) gives
// {"inputs":{"src":2},"type":"test.chart.bound"}.
QJsonObject boundElement(int source)
{
    return QJsonObject{{"type", kBoundStudyType}, {"inputs", QJsonObject{{"src", source}}}};
}

class ChartStudiesJsonTest : public ChartOwnerFixture {
protected:
    // The types have to be registered before a test body runs: adding an unknown type gives id 0
    // and no entry, and a restore skips it.
    void SetUp() override
    {
        ChartOwnerFixture::SetUp();
        registerChartJsonInputsStudy();
    }

    // An id that is not in the list gives a default InputValue, so a failed lookup ends as a
    // failed expectation. The list itself must exist, and it does not on a chart that has had no
    // study yet.
    static studies::InputValue inputOf(ChartCanvasV3& chart, quint64 id, const char* key)
    {
        ChartStudyList::Entry* entry = chart.studyList()->entry(id);
        return entry != nullptr ? entry->study->inputValue(key) : studies::InputValue{};
    }

    // The "src" of the study at the 1-based place in the chart's list.
    static int64_t sourceAt(ChartCanvasV3& chart, size_t place)
    {
        // Places count from 1 and the vector from 0, so place 4 reads index 3. at() throws for a
        // place past the end rather than reading beyond the list.
        return chart.studyList()->entries().at(place - 1).study->inputValue("src").i;
    }
};

// The list is made on demand: studyList() is null on a new chart, exists once a study is added,
// and stays as an empty list after clearStudies. Code that reads it has to cope with null and with
// empty.
TEST_F(ChartStudiesJsonTest, AddStudyGivesAnIdOnlyForAKnownType)
{
    ChartCanvasV3& chart = makeChart();
    EXPECT_EQ(chart.studyList(), nullptr);
    const quint64 known = chart.addStudy(QStringLiteral("ema"));
    const quint64 unknown = chart.addStudy(QStringLiteral("no.such.study"));
    EXPECT_NE(known, 0u);
    EXPECT_EQ(unknown, 0u);
    ASSERT_NE(chart.studyList(), nullptr);
    EXPECT_EQ(chart.studyList()->entries().size(), 1u);
    EXPECT_EQ(ChartStudyList::typeIdsOf(chart.studyList()), QStringList{QStringLiteral("ema")}) << "an unknown type changes nothing";

    chart.clearStudies();
    EXPECT_EQ(chart.studyCount(), 0);
    EXPECT_TRUE(chart.studyList()->entries().empty());
    // A cleared chart is written as an empty array, not as empty bytes.
    EXPECT_EQ(chart.studiesJson(), QByteArray("[]"));
}

// The inputs are moved away from their defaults (50 for 14, 1.5 for 2.0, false for true), so a
// restore that dropped them would show.
TEST_F(ChartStudiesJsonTest, InputsAndPaneSurviveTheJsonRoundTrip)
{
    ChartCanvasV3& source = makeChart();
    const quint64 id = source.addStudy(QString::fromLatin1(kInputsStudyType));
    source.addStudy(QStringLiteral("ema"));
    source.studyList()->setInput(id, "period", {.kind = studies::InputKind::Int, .i = 50});
    source.studyList()->setInput(id, "mult", {.kind = studies::InputKind::Real, .d = 1.5});
    source.studyList()->setInput(id, "fill", {.kind = studies::InputKind::Bool, .b = false});
    const QByteArray json = source.studiesJson();
    const QStringList types = ChartStudyList::typeIdsOf(source.studyList());
    const QJsonArray saved = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.at(0).toObject().value("inputs").toObject().value("period").toInt(), 50);
    EXPECT_EQ(saved.at(1).toObject().value("type").toString(), QStringLiteral("ema"));

    ChartCanvasV3& target = makeChart();
    target.restoreStudiesJson(json);
    EXPECT_EQ(ChartStudyList::typeIdsOf(target.studyList()), types);
    ASSERT_EQ(target.studyList()->entries().size(), 2u);
    // The restored study is looked up by its place at the front, since the id handed out by the
    // source chart means nothing on the target.
    const quint64 restored = target.studyList()->entries().front().id;
    EXPECT_EQ(inputOf(target, restored, "period").i, 50);
    EXPECT_DOUBLE_EQ(inputOf(target, restored, "mult").d, 1.5);
    EXPECT_FALSE(inputOf(target, restored, "fill").b);
    // Writing the restored chart again must give the same bytes, which also covers saved fields
    // that the checks above do not name.
    EXPECT_EQ(target.studiesJson(), json);
}

// A value of the wrong JSON type leaves the default of 14 in place, while a number is made to fit
// an integer: 20.6 rounds to 21, and 1e300 is held at 9.0e18, a little below the largest int64_t
// of about 9.22e18.
TEST_F(ChartStudiesJsonTest, MalformedSavedInputsKeepTheirDefaults)
{
    struct Case {
        const char* name;
        QJsonValue period;
        int64_t expected;
    };
    const Case cases[] = {
        {"text", QJsonValue(QStringLiteral("fifty")), 14},
        {"bool", QJsonValue(true), 14},
        {"null", QJsonValue(), 14},
        {"rounded", QJsonValue(20.6), 21},
        {"huge saturates", QJsonValue(1.0e300), int64_t(9.0e18)},
    };
    ChartCanvasV3& chart = makeChart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "mult" is text in each case and "pane" is valid, so the checks also show that a bad
        // input costs just its own value and the rest of the element is still read.
        const QJsonArray saved{QJsonObject{{"type", kInputsStudyType},
                                           {"pane", 3},
                                           {"inputs", QJsonObject{{"period", c.period}, {"mult", "x"}}}}};
        // The cases share one chart and a restore appends, so without the clear the second case
        // would find two entries.
        chart.clearStudies();
        chart.restoreStudiesJson(QJsonDocument(saved).toJson(QJsonDocument::Compact));
        ASSERT_EQ(chart.studyList()->entries().size(), 1u);
        const quint64 id = chart.studyList()->entries().front().id;
        EXPECT_EQ(inputOf(chart, id, "period").i, c.expected);
        EXPECT_DOUBLE_EQ(inputOf(chart, id, "mult").d, 2.0);
        EXPECT_EQ(chart.studyList()->entries().front().paneOrder, 3);
    }
}

// An edit to an input must leave the count of workspace builds alone, because the bars have not
// changed. The outputs are current again once their generation has caught up with the one the edit
// moved on.
TEST_F(ChartStudiesJsonTest, AnInputChangeRecomputesTheStudiesOffThread)
{
    ChartCanvasV3& chart = makeChart();
    chart.setTimeframe(QStringLiteral("1m"));
    loadBars(BarSeries{});
    ASSERT_GT(chart.parts().workspaceBuild.loadedBars(), 0);
    const quint64 id = chart.addStudy(QString::fromLatin1(kInputsStudyType));
    settle();
    const int before = chart.parts().workspaceBuild.buildsSubmitted();
    chart.setStudyInput(id, "period", {.kind = studies::InputKind::Int, .i = 5});
    EXPECT_EQ(chart.parts().workspaceBuild.buildsSubmitted(), before)
        << "an edit recomputes the studies, not the workspace";
    settle();
    // The frame has to come before the checks: where builds run inline, stale studies are computed
    // at the frame and not earlier.
    chart.prepareFrame();
    EXPECT_FALSE(chart.studyList()->entry(id)->output.subgraphs.empty());
    EXPECT_EQ(chart.parts().studyBuild.outputsGeneration(), chart.parts().studyBuild.generation());
}

// "vis" is saved for shown and hidden studies alike. "pw" is left out at a weight of 1, the value
// a restore assumes when the key is missing.
TEST_F(ChartStudiesJsonTest, VisIsAlwaysWrittenAndPwOnlyAwayFromOne)
{
    struct Case {
        const char* name;
        bool visible;
        double weight;
        bool weightWritten;
    };
    const Case cases[] = {
        {"visible at the default weight", true, 1.0, false},
        {"hidden at the default weight", false, 1.0, false},
        {"visible and taller", true, 2.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartCanvasV3& chart = makeChart();
        const quint64 id = chart.addStudy(QString::fromLatin1(kInputsStudyType));
        // The fields are set on the entry itself. studiesJson reads the list when it is called, so
        // no frame is needed in between.
        chart.studyList()->entry(id)->visible = c.visible;
        chart.studyList()->entry(id)->paneWeight = c.weight;
        const QJsonObject saved = QJsonDocument::fromJson(chart.studiesJson()).array().at(0).toObject();
        // toBool() gives false for a missing key as well as for a saved false, so without this
        // check the hidden case could pass with no "vis" written at all.
        ASSERT_TRUE(saved.value("vis").isBool());
        EXPECT_EQ(saved.value("vis").toBool(), c.visible);
        EXPECT_EQ(saved.contains("pw"), c.weightWritten);
        if (c.weightWritten) {
            EXPECT_DOUBLE_EQ(saved.value("pw").toDouble(), c.weight);
        }
    }
}

// A restored weight is held between 0.35 and 5: 9 becomes 5, 0.1 becomes 0.35 and 2.0 passes as it
// is. A missing weight gives 1, and a missing "vis" gives a visible study.
TEST_F(ChartStudiesJsonTest, RestoredPaneWeightsAndVisibilityFollowTheirRules)
{
    struct Case {
        const char* name;
        QJsonObject extra;
        double weight;
        bool visible;
    };
    const Case cases[] = {
        {"a weight of 9 is held at 5", {{"pw", 9}}, 5.0, true},
        {"a weight of 0.1 is held at 0.35", {{"pw", 0.1}}, 0.35, true},
        {"no weight is 1", {}, 1.0, true},
        {"a weight inside the range is kept", {{"pw", 2.0}}, 2.0, true},
        {"vis false hides it", {{"vis", false}}, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartCanvasV3& chart = makeChart();
        QJsonObject element = c.extra;
        element.insert("type", kInputsStudyType);
        chart.restoreStudiesJson(compact({element}));
        ASSERT_EQ(chart.studyCount(), 1);
        EXPECT_DOUBLE_EQ(chart.studyList()->entries().front().paneWeight, c.weight);
        EXPECT_EQ(chart.studyList()->entries().front().visible, c.visible);
    }
}

// Two studies are there first, so saved places 1 to 4 become places 3 to 6. The study saved second
// reads saved place 1, now 3, and the one saved third reads saved place 2, now 4. Place 7 does not
// exist in an array of four, so that binding becomes 0.
TEST_F(ChartStudiesJsonTest, RestoreAppendsAndRenumbersBindingsToTheNewPlaces)
{
    ChartCanvasV3& chart = makeChart();
    const quint64 first = chart.addStudy(QStringLiteral("ema"));
    const quint64 second = chart.addStudy(QString::fromLatin1(kInputsStudyType));
    // Saved: 1 inputs study, 2 reads 1, 3 reads 2, 4 reads a place the array does not have.
    const QJsonArray saved{QJsonObject{{"type", kInputsStudyType}}, boundElement(1), boundElement(2), boundElement(7)};
    chart.restoreStudiesJson(compact(saved));

    ASSERT_EQ(chart.studyCount(), 6);
    EXPECT_EQ(chart.studyList()->entries()[0].id, first) << "the studies already there stay, first";
    EXPECT_EQ(chart.studyList()->entries()[1].id, second);
    EXPECT_EQ(sourceAt(chart, 4), 3) << "saved place 1 is now place 3";
    EXPECT_EQ(sourceAt(chart, 5), 4);
    EXPECT_EQ(sourceAt(chart, 6), 0) << "a place outside the array reads nothing";
    // A set drops equal ids, so it reaches six only if the new ids clash neither with each other
    // nor with the two that were there.
    std::set<quint64> ids;
    for (const ChartStudyList::Entry& entry : chart.studyList()->entries())
        ids.insert(entry.id);
    EXPECT_EQ(ids.size(), 6u) << "every entry has its own id";
}

// Saved places count each element of the array, also one that cannot be added. With element 1
// skipped, saved places 2, 3 and 4 become 1, 2 and 3, so the last study's saved source 3 turns
// into 2. Counting just the added studies would leave it at 3, its own place.
TEST_F(ChartStudiesJsonTest, ElementsThatCannotBeAddedKeepTheirPlaceInTheNumbering)
{
    struct Case {
        const char* name;
        QJsonValue first;
    };
    const Case cases[] = {
        {"a type the registry does not know", QJsonObject{{"type", "gone.plugin"}}},
        {"an element without a type", QJsonObject{{"pane", 0}}},
        {"an element that is no object", QJsonValue(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartCanvasV3& chart = makeChart();
        chart.restoreStudiesJson(compact({c.first, boundElement(1), QJsonObject{{"type", kInputsStudyType}}, boundElement(3)}));
        EXPECT_EQ(ChartStudyList::typeIdsOf(chart.studyList()), (QStringList{kBoundStudyType, kInputsStudyType, kBoundStudyType}));
        EXPECT_EQ(sourceAt(chart, 1), 0) << "its source was not added";
        EXPECT_EQ(sourceAt(chart, 3), 2) << "saved place 3 is now place 2";
    }
}

// One case breaks off in the middle; an object and a bare number are well formed but are not the
// array a restore needs. The chart holds a study beforehand, because on an empty chart an unwanted
// clear would go unnoticed.
TEST_F(ChartStudiesJsonTest, UnreadableStudiesJsonChangesNothing)
{
    const QByteArray cases[] = {QByteArray(), QByteArray("[{"), QByteArray("{\"type\":\"ema\"}"), QByteArray("7")};
    ChartCanvasV3& chart = makeChart();
    chart.addStudy(QString::fromLatin1(kInputsStudyType));
    const QByteArray before = chart.studiesJson();
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        chart.restoreStudiesJson(bytes);
        EXPECT_EQ(chart.studiesJson(), before);
    }
}

// A restore has to switch the refresh just as addStudy does. Both the type and the visibility
// decide: greeks shown starts it, payoff restored hidden does not, and ema never needs the chain.
TEST_F(ChartStudiesJsonTest, AVisibleOptionStudyRestoredStartsTheChainRefresh)
{
    struct Case {
        const char* name;
        QJsonObject element;
        bool refreshing;
    };
    const Case cases[] = {
        {"visible greeks", {{"type", "greeks"}}, true},
        {"hidden payoff", {{"type", "payoff"}, {"vis", false}}, false},
        {"no option study", {{"type", "ema"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartCanvasV3& chart = makeChart();
        chart.restoreStudiesJson(compact({c.element}));
        ASSERT_EQ(chart.studyCount(), 1);
        EXPECT_EQ(chart.parts().optionsChain.refreshActive(), c.refreshing);
    }
}

// -- the template file --

TEST_F(ChartStudiesJsonTest, ExportIsEmptyWithoutStudies)
{
    // Empty bytes mean that there is nothing to write. This differs from studiesJson, which gives
    // "[]" for a cleared chart.
    ChartCanvasV3& chart = makeChart();
    EXPECT_TRUE(chart.exportStudyTemplate().isEmpty()) << "no list yet";
    chart.addStudy(QStringLiteral("gone.plugin"));
    EXPECT_TRUE(chart.exportStudyTemplate().isEmpty()) << "an unknown type adds nothing to export";
    chart.addStudy(QStringLiteral("ema"));
    EXPECT_FALSE(chart.exportStudyTemplate().isEmpty());
    chart.clearStudies();
    EXPECT_TRUE(chart.exportStudyTemplate().isEmpty()) << "cleared";
}

// The template wraps the array that studiesJson gives in an object with a format name, a version,
// the symbol and the timeframe. Unlike a restore, an import replaces: the two ema studies on the
// target are gone afterwards.
TEST_F(ChartStudiesJsonTest, ATemplateRoundTripReplacesTheStudiesOfTheOtherChart)
{
    ChartCanvasV3& source = makeChart();
    source.setSymbol(QStringLiteral("NQ"));
    source.setTimeframe(QStringLiteral("1h"));
    const quint64 inputs = source.addStudy(QString::fromLatin1(kInputsStudyType));
    const quint64 bound = source.addStudy(QString::fromLatin1(kBoundStudyType));
    source.setStudyInput(inputs, "period", {.kind = studies::InputKind::Int, .i = 33});
    // The source is place 1, the inputs study. As the import replaces the list, place 1 stays
    // place 1, and the two charts' JSON can be compared byte for byte.
    source.setStudyInput(bound, "src", {.kind = studies::InputKind::Choice, .i = 1});
    source.studyList()->entry(inputs)->paneWeight = 1.5;
    const QByteArray bytes = source.exportStudyTemplate();
    const QByteArray studies = source.studiesJson();

    const QJsonObject file = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(file.value("format").toString(), QStringLiteral("veltrane.studies"));
    EXPECT_EQ(file.value("version").toInt(), 1);
    EXPECT_EQ(file.value("symbol").toString(), QStringLiteral("NQ"));
    EXPECT_EQ(file.value("timeframe").toString(), QStringLiteral("1h"));
    EXPECT_EQ(file.value("studies").toArray(), QJsonDocument::fromJson(studies).array());
    EXPECT_TRUE(bytes.contains("\n    \"format\"")) << "written indented";

    // setSymbol is not called on this chart, so its "ES" would turn into "NQ" if the import took
    // over the template's symbol.
    auto target = std::make_unique<ChartCanvasV3>();
    target->addStudy(QStringLiteral("ema"));
    target->addStudy(QStringLiteral("ema"));
    QString error;
    ASSERT_TRUE(target->importStudyTemplate(bytes, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(target->studiesJson(), studies) << "the template's studies replace the chart's";
    EXPECT_EQ(target->symbol(), QStringLiteral("ES")) << "symbol and timeframe are informational";
}

// The first check that fails picks the sentence: parsing, being an object, the exact format name,
// version 1, then a non-empty array of studies. Two cases break two rules at once to pin that
// order: format "other" with version 2 gets the format sentence, and version 3 with empty studies
// gets the version sentence.
TEST_F(ChartStudiesJsonTest, ImportRefusesInOrderWithItsSentenceAndLeavesTheChart)
{
    const QByteArray unparsable("{\"format\": \"veltrane.studies\",");
    // The parser's own words are part of the expected sentence, so they are asked from Qt here and
    // not written out.
    QJsonParseError parserError;
    QJsonDocument::fromJson(unparsable, &parserError);
    const QJsonArray one{QJsonObject{{"type", kInputsStudyType}}};
    const auto file = [](const QJsonObject& object) { return QJsonDocument(object).toJson(); };
    struct Case {
        const char* name;
        QByteArray bytes;
        QString error;
    };
    const QString notTemplate = QStringLiteral("That file isn't a study template (%1).");
    const QString foreign = QStringLiteral("That JSON file isn't a Veltrane study template.");
    // A version that is missing or is text reads as 0, so those files are refused with "v0" in
    // this same sentence.
    const QString newer = QStringLiteral(
        "This template was written by a newer build (format v%1; this build reads v1). Update and try again.");
    const QString empty = QStringLiteral("That template has no studies in it.");
    const Case cases[] = {
        {"bytes that do not parse", unparsable, notTemplate.arg(parserError.errorString())},
        {"an array, not an object", compact(one), notTemplate.arg(QStringLiteral("not a JSON object"))},
        {"no format", file({{"version", 1}, {"studies", one}}), foreign},
        {"the format in other letter case", file({{"format", "Veltrane.Studies"}, {"version", 1}, {"studies", one}}),
         foreign},
        {"a foreign format before a newer version", file({{"format", "other"}, {"version", 2}, {"studies", one}}),
         foreign},
        {"version 2", file({{"format", "veltrane.studies"}, {"version", 2}, {"studies", one}}), newer.arg(2)},
        {"no version", file({{"format", "veltrane.studies"}, {"studies", one}}), newer.arg(0)},
        {"a version that is text", file({{"format", "veltrane.studies"}, {"version", "1"}, {"studies", one}}),
         newer.arg(0)},
        {"a newer version before empty studies", file({{"format", "veltrane.studies"}, {"version", 3}, {"studies", QJsonArray()}}),
         newer.arg(3)},
        {"studies []", file({{"format", "veltrane.studies"}, {"version", 1}, {"studies", QJsonArray()}}), empty},
        {"no studies", file({{"format", "veltrane.studies"}, {"version", 1}}), empty},
        {"studies that are no array", file({{"format", "veltrane.studies"}, {"version", 1}, {"studies", "ema"}}), empty},
    };
    ChartCanvasV3& chart = makeChart();
    chart.addStudy(QStringLiteral("ema"));
    const QByteArray before = chart.studiesJson();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made new in each pass, so a sentence left by the case before cannot satisfy the check.
        QString error;
        EXPECT_FALSE(chart.importStudyTemplate(c.bytes, error));
        EXPECT_EQ(error.toStdString(), c.error.toStdString());
        EXPECT_EQ(chart.studiesJson(), before) << "the chart is unchanged";
    }
}

} // namespace
} // namespace veltrane
