#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr auto kPaneType = "test.chartlist.pane";
constexpr auto kOverlayType = "test.chartlist.overlay";

class TypedStudy final : public studies::Study {
public:
    explicit TypedStudy(std::string id) : id_(std::move(id)) {}
    std::string typeId() const override { return id_; }
    std::string displayName() const override { return id_; }

private:
    std::string id_;
};

void registerTestStudies()
{
    static const bool registered = [] {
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
    ChartStudyListTest() { registerTestStudies(); }
    ChartStudyList list;
};

TEST_F(ChartStudyListTest, AddCreatesKnownTypesWithRunningIdsAndPaneOrder)
{
    EXPECT_EQ(list.add("no.such.study"), 0u);
    EXPECT_EQ(list.add(QString(kPaneType).toUpper()), 0u) << "type ids are exact";
    ASSERT_EQ(list.add(kPaneType), 1u);
    ASSERT_EQ(list.add(kOverlayType), 2u);
    ASSERT_EQ(list.add(kPaneType), 3u);

    const QList<StudySpec> specs = list.specs();
    ASSERT_EQ(specs.size(), 3);
    const struct {
        quint64 id;
        const char* typeId;
        int paneOrder;
    } expected[] = {{1, kPaneType, 0}, {2, kOverlayType, 1}, {3, kPaneType, 2}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(specs[i].id, expected[i].id);
        EXPECT_EQ(specs[i].typeId, QString(expected[i].typeId));
        EXPECT_TRUE(specs[i].visible);
        EXPECT_EQ(specs[i].paneOrder, expected[i].paneOrder);
        EXPECT_EQ(list.entries()[i].paneWeight, 1.0);
        ASSERT_NE(list.entries()[i].study, nullptr);
        EXPECT_EQ(list.entries()[i].study->typeId(), expected[i].typeId);
    }
}

TEST_F(ChartStudyListTest, InstallResultsMatchesOutputsByIdAndDropsUnknownOnes)
{
    ASSERT_EQ(list.add(kPaneType), 1u);
    ASSERT_EQ(list.add(kOverlayType), 2u);

    studies::StudyOutput second{.id = 2, .typeId = kOverlayType};
    second.series.insert("line", {1.0, 2.0});
    studies::StudyOutput first{.id = 1, .typeId = kPaneType, .faulted = true};
    studies::StudyOutput stranger{.id = 9, .typeId = kPaneType};
    stranger.series.insert("ghost", {3.0});
    list.installResults({second, stranger, first});

    EXPECT_TRUE(list.entries()[0].output.faulted);
    EXPECT_TRUE(list.entries()[0].output.series.isEmpty());
    EXPECT_FALSE(list.entries()[1].output.faulted);
    EXPECT_EQ(list.entries()[1].output.series.value("line"), QVector<double>({1.0, 2.0}));
}

TEST(ComputeStudyOutputs, GivesOneEmptyOutputPerSpecInSpecOrder)
{
    const studies::Bar bars[2] = {};
    const StudyBarContext context{.bars = bars, .count = 2, .tickSize = 0.25, .timeframeSec = 60};
    const struct {
        const char* name;
        QList<StudySpec> specs;
    } cases[] = {
        {"no specs", {}},
        {"one spec", {{.id = 4, .typeId = "rsi"}}},
        {"unknown types keep their place", {{.id = 7, .typeId = "macd"}, {.id = 2, .typeId = "nope"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<studies::StudyOutput> outputs = computeStudyOutputs(c.specs, context);
        ASSERT_EQ(outputs.size(), c.specs.size());
        for (qsizetype i = 0; i < outputs.size(); ++i) {
            EXPECT_EQ(outputs[i].id, c.specs[i].id);
            EXPECT_EQ(outputs[i].typeId, c.specs[i].typeId);
            EXPECT_TRUE(outputs[i].series.isEmpty());
            EXPECT_TRUE(outputs[i].levels.isEmpty());
            EXPECT_FALSE(outputs[i].faulted);
        }
    }
}

} // namespace
} // namespace veltrane
