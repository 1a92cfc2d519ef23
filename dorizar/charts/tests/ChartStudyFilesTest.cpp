/*
 * Checks how a chart's studies are written to JSON and read back, both as the plain saved array
 * and wrapped in a template with a symbol and a timeframe. chartStudiesJson turns a list into
 * bytes and restoreChartStudies appends what it can read to a list, which may already hold
 * studies. An input that refers to another study stores a 1-based place, so restoring has to map
 * the saved places to new ones. readChartStudyTemplate checks the wrapper and hands back the inner
 * array, in the same form chartStudiesJson writes.
 */
#include "charts/ChartStudyFiles.h"

#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

constexpr char kStudyFilesPlainType[] = "test.chart.studyfiles.plain";
constexpr char kStudyFilesBoundType[] = "test.chart.studyfiles.bound";

// A pane study with one whole-number input, and a price-pane one whose "src" names the
// 1-based place of another study in the list.
class StudyFilesPlainStudy final : public studies::Study {
public:
    std::string typeId() const override { return kStudyFilesPlainType; }
    std::string displayName() const override { return "Plain"; }
    bool ownPane() const override { return true; }
    std::vector<studies::InputSpec> inputs() const override
    {
        studies::InputSpec period{.key = "period", .label = "Period"};
        // The default differs from the 30 the round trip sets, so a lost input would show up as
        // 14.
        period.defaultValue = {.kind = studies::InputKind::Int, .i = 14};
        return {period};
    }
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }
};

class StudyFilesBoundStudy final : public studies::Study {
public:
    std::string typeId() const override { return kStudyFilesBoundType; }
    std::string displayName() const override { return "Bound"; }
    bool ownPane() const override { return false; }
    std::vector<studies::InputSpec> inputs() const override
    {
        // studyRef marks the number as a place in the list rather than a plain choice, which is
        // what makes restoring renumber it. Place 0 stands for no study.
        return {{.key = "src",
                 .label = "Source",
                 .defaultValue = {.kind = studies::InputKind::Choice},
                 .studyRef = true}};
    }
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }
};

void registerStudyFilesStudies()
{
    // Both types go into the process-wide registry once, on the first call; later fixtures find
    // the static already set.
    static const bool registered = [] {
        auto& registry = studies::StudyRegistry::instance();
        registry.registerStudy(
            {kStudyFilesPlainType, "Plain", "Test", [] { return std::make_unique<StudyFilesPlainStudy>(); }, true},
            false);
        registry.registerStudy(
            {kStudyFilesBoundType, "Bound", "Test", [] { return std::make_unique<StudyFilesBoundStudy>(); }, true},
            false);
        return true;
    }();
    (void)registered;
}

class ChartStudyFilesTest : public testing::Test {
protected:
    // Types must be known before a list can add or restore them, so registration comes ahead of
    // each test's body.
    ChartStudyFilesTest() { registerStudyFilesStudies(); }
};

TEST_F(ChartStudyFilesTest, TheSavedArrayBringsBackTypesInputsPanesVisibilityAndWeights)
{
    ChartStudyList list;
    const quint64 plain = list.add(QLatin1String(kStudyFilesPlainType));
    list.setInput(plain, "period", {.kind = studies::InputKind::Int, .i = 30});
    // These fields are set to values unlike one another, so that one saved in place of another
    // would be noticed.
    list.entry(plain)->paneOrder = 2;
    list.entry(plain)->visible = false;
    list.entry(plain)->paneWeight = 2.5;
    list.add(QLatin1String(kStudyFilesBoundType));

    ChartStudyList restored;
    ASSERT_TRUE(restoreChartStudies(restored, chartStudiesJson(list)));
    ASSERT_EQ(restored.entries().size(), 2u);
    const ChartStudyList::Entry& first = restored.entries().front();
    EXPECT_EQ(first.typeId, QLatin1String(kStudyFilesPlainType));
    EXPECT_EQ(first.study->inputValue("period").i, 30);
    EXPECT_EQ(first.paneOrder, 2);
    EXPECT_FALSE(first.visible);
    EXPECT_DOUBLE_EQ(first.paneWeight, 2.5);
    EXPECT_EQ(restored.entries().back().typeId, QLatin1String(kStudyFilesBoundType));
    // Writing the restored list again must give the same bytes, which also covers the second study
    // and saved fields not checked one by one above.
    EXPECT_EQ(chartStudiesJson(restored), chartStudiesJson(list));
    EXPECT_EQ(chartStudiesJson(ChartStudyList{}), QByteArray("[]"));
}

TEST_F(ChartStudyFilesTest, AppendedStudiesKeepTheirBindingsAtTheirNewPlaces)
{
    // Saved: [unknown, plain, bound -> 2]; appended after one study already on the list,
    // the plain study stands at place 2 and the unknown one at none.
    const QJsonArray saved{QJsonObject{{"type", "no.such.study"}},
                           QJsonObject{{"type", kStudyFilesPlainType}},
                           QJsonObject{{"type", kStudyFilesBoundType}, {"inputs", QJsonObject{{"src", 2}}}}};
    ChartStudyList list;
    list.add(QLatin1String(kStudyFilesPlainType));
    // An unknown type is skipped and the restore still succeeds, so three saved studies add two to
    // the one already there.
    ASSERT_TRUE(restoreChartStudies(list, QJsonDocument(saved).toJson(QJsonDocument::Compact)));
    ASSERT_EQ(list.entries().size(), 3u);
    // The saved 2 named the plain study, which now stands at place 2 because the unknown one took
    // no place. Shifting by the one study already listed would give 3, the bound study's own
    // place.
    EXPECT_EQ(list.entries().back().study->inputValue("src").i, 2);

    const QJsonArray toUnknown{QJsonObject{{"type", "no.such.study"}},
                               QJsonObject{{"type", kStudyFilesBoundType}, {"inputs", QJsonObject{{"src", 1}}}}};
    ASSERT_TRUE(restoreChartStudies(list, QJsonDocument(toUnknown).toJson(QJsonDocument::Compact)));
    // Keeping the saved 1 would silently bind the study to the plain one at the head of the list,
    // which it was not saved with.
    EXPECT_EQ(list.entries().back().study->inputValue("src").i, 0) << "bound to a study that was not added";
}

TEST_F(ChartStudyFilesTest, UnreadableBytesLeaveTheListAsItWas)
{
    // Nothing at all, valid JSON that is an object instead of an array, and an array cut short:
    // all three are refused before the list is touched.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("{\"type\":1}"), QByteArray("[")}) {
        ChartStudyList list;
        list.add(QLatin1String(kStudyFilesPlainType));
        EXPECT_FALSE(restoreChartStudies(list, bytes)) << bytes.constData();
        EXPECT_EQ(list.entries().size(), 1u) << bytes.constData();
    }
}

TEST_F(ChartStudyFilesTest, ATemplateIsReadOnlyWhenItIsOneThisBuildReads)
{
    ChartStudyList list;
    list.add(QLatin1String(kStudyFilesPlainType));
    // A good template, used both as the base of the damaged ones and for the successful read at
    // the end.
    const QByteArray written = chartStudyTemplate(list, QStringLiteral("ES"), QStringLiteral("5m"));
    const QJsonObject object = QJsonDocument::fromJson(written).object();
    EXPECT_EQ(object.value("symbol").toString(), QStringLiteral("ES"));
    EXPECT_EQ(object.value("timeframe").toString(), QStringLiteral("5m"));
    // A list without studies gives no template at all, whereas the plain array for it is \"[]\".
    EXPECT_TRUE(chartStudyTemplate(ChartStudyList{}, QStringLiteral("ES"), QStringLiteral("5m")).isEmpty());

    // Replaces one field of the good template and leaves the others valid, so a refusal can be put
    // down to that field.
    const auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject changed = object;
        changed.insert(QLatin1String(key), value);
        return QJsonDocument(changed).toJson();
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* errorStart;
    };
    const Case cases[] = {
        {"not JSON", QByteArray("{"), "That file isn't a study template ("},
        {"an array", QByteArray("[]"), "That file isn't a study template (not a JSON object)."},
        {"another format", with("format", "other"), "That JSON file isn't a Veltrane study template."},
        {"a newer version", with("version", 2),
         "This template was written by a newer build (format v2; this build reads v1). Update and try again."},
        {"no studies", with("studies", QJsonArray()), "That template has no studies in it."},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(readChartStudyTemplate(c.bytes, error).has_value()) << c.name;
        // Compared by its start because the parser's own wording follows the bracket in the first
        // case.
        EXPECT_TRUE(error.startsWith(QLatin1String(c.errorStart))) << c.name << ": " << error.toStdString();
    }
    QString error;
    const std::optional<QByteArray> studies = readChartStudyTemplate(written, error);
    ASSERT_TRUE(studies.has_value());
    EXPECT_TRUE(error.isEmpty());
    // The bytes handed back can go straight into restoreChartStudies.
    EXPECT_EQ(*studies, chartStudiesJson(list));
}

} // namespace
} // namespace veltrane
