#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

constexpr char kInputsStudyType[] = "test.chart.inputs";

// A study with one input of each plain kind, so saved inputs have somewhere to land.
class ChartJsonInputsStudy final : public studies::Study {
public:
    std::string typeId() const override { return kInputsStudyType; }
    std::string displayName() const override { return "Inputs"; }
    bool ownPane() const override { return true; }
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
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        out.clear();
        out.subgraphs.push_back({.name = "line", .values = std::vector<double>(studies::barCount(context), 1.0)});
    }
};

void registerChartJsonInputsStudy()
{
    static const bool registered = studies::StudyRegistry::instance().registerStudy(
        {kInputsStudyType, "Inputs", "Test", [] { return std::make_unique<ChartJsonInputsStudy>(); }, true}, false);
    (void)registered;
}

class ChartStudiesJsonTest : public ChartOwnerFixture {
protected:
    void SetUp() override
    {
        ChartOwnerFixture::SetUp();
        registerChartJsonInputsStudy();
    }

    static studies::InputValue inputOf(ChartCanvasV3& chart, quint64 id, const char* key)
    {
        ChartStudyList::Entry* entry = chart.studyList()->entry(id);
        return entry != nullptr ? entry->study->inputValue(key) : studies::InputValue{};
    }
};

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
    // The unknown type keeps its place for a later run that has it.
    EXPECT_EQ(chart.studyTypes(), (QStringList{QStringLiteral("ema"), QStringLiteral("no.such.study")}));

    chart.clearStudies();
    EXPECT_EQ(chart.studyCount(), 0);
    EXPECT_TRUE(chart.studyList()->entries().empty());
    EXPECT_EQ(chart.studiesJson(), QByteArray("[]"));
}

TEST_F(ChartStudiesJsonTest, InputsAndPaneSurviveTheJsonRoundTrip)
{
    ChartCanvasV3& source = makeChart();
    const quint64 id = source.addStudy(QString::fromLatin1(kInputsStudyType));
    source.addStudy(QStringLiteral("gone.plugin"));
    source.studyList()->setInput(id, "period", {.kind = studies::InputKind::Int, .i = 50});
    source.studyList()->setInput(id, "mult", {.kind = studies::InputKind::Real, .d = 1.5});
    source.studyList()->setInput(id, "fill", {.kind = studies::InputKind::Bool, .b = false});
    const QByteArray json = source.studiesJson();
    const QStringList types = source.studyTypes();
    const QJsonArray saved = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.at(0).toObject().value("inputs").toObject().value("period").toInt(), 50);
    EXPECT_EQ(saved.at(1).toObject(), (QJsonObject{{"type", "gone.plugin"}}));

    ChartCanvasV3& target = makeChart();
    target.restoreStudiesJson(json);
    EXPECT_EQ(target.studyTypes(), types);
    ASSERT_EQ(target.studyList()->entries().size(), 1u);
    const quint64 restored = target.studyList()->entries().front().id;
    EXPECT_EQ(inputOf(target, restored, "period").i, 50);
    EXPECT_DOUBLE_EQ(inputOf(target, restored, "mult").d, 1.5);
    EXPECT_FALSE(inputOf(target, restored, "fill").b);
    EXPECT_EQ(target.studiesJson(), json);
}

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
        const QJsonArray saved{QJsonObject{{"type", kInputsStudyType},
                                           {"pane", 3},
                                           {"inputs", QJsonObject{{"period", c.period}, {"mult", "x"}}}}};
        chart.restoreStudiesJson(QJsonDocument(saved).toJson(QJsonDocument::Compact));
        ASSERT_EQ(chart.studyList()->entries().size(), 1u);
        const quint64 id = chart.studyList()->entries().front().id;
        EXPECT_EQ(inputOf(chart, id, "period").i, c.expected);
        EXPECT_DOUBLE_EQ(inputOf(chart, id, "mult").d, 2.0);
        EXPECT_EQ(chart.studyList()->entries().front().paneOrder, 3);
    }
}

TEST_F(ChartStudiesJsonTest, AnInputChangeRecomputesTheStudiesOffThread)
{
    ChartCanvasV3& chart = makeChart();
    chart.setTimeframe(QStringLiteral("1m"));
    loadBars(BarSeries{});
    ASSERT_GT(chart.loadedBars(), 0);
    const quint64 id = chart.addStudy(QString::fromLatin1(kInputsStudyType));
    settle();
    const int before = chart.buildsSubmitted();
    chart.setStudyInput(id, "period", {.kind = studies::InputKind::Int, .i = 5});
    EXPECT_EQ(chart.buildsSubmitted(), before) << "an edit recomputes the studies, not the workspace";
    settle();
    chart.prepareFrame();
    EXPECT_FALSE(chart.studyList()->entry(id)->output.subgraphs.empty());
    EXPECT_EQ(chart.studyOutputsGeneration(), chart.studyGeneration());
}

} // namespace
} // namespace veltrane
