#include "shell/MainShellWindow.h"
#include "shell/ShellChartState.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "panels/briefings/MorningPacketWindow.h"
#include "shell/WorkspaceCommit.h"
#include "studies/ChartStudyList.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Lists and texts as plain strings, so a failure prints them readably.
std::string joined(const QStringList& list)
{
    return list.join(u',').toStdString();
}

QByteArray studyListJson(const QStringList& types)
{
    QJsonArray studies;
    for (const QString& type : types)
        studies.append(QJsonObject{{QStringLiteral("type"), type}});
    return QJsonDocument(studies).toJson(QJsonDocument::Compact);
}

// The shell of the next start: the saved workspace restored through the shell's own stages.
std::unique_ptr<MainShellWindow> restartedShell()
{
    auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    shell->restoreWorkspace();
    return shell;
}

class WorkspaceChartSettingsTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Neither the morning packet nor an opening layout takes the start over.
        testing_support::TestSettings().setValue(MorningPacketWindow::kLastShownDateKey,
                             QDate::currentDate().toString(Qt::ISODate));
    }

    ScopedEnv opening_{"VELTRANE_OPENING_LAYOUT", "0"};
};

// -- save, restart, restore --

struct SavedGridCell {
    QString symbol;
    QString interval;
    QStringList studies;
};

struct ChartRoundTripCase {
    const char* name;
    QStringList studies;
    int candleStyle;
    int scaleMode;  // 1 is the logarithmic scale
    bool inverted;
    QString compareSymbol;
    bool compareSpread;
    std::vector<SavedGridCell> gridCells;
    QString extraChartSymbol;
};

// The cells the grid shows for the case: its own, or the four a new grid opens with.
std::vector<SavedGridCell> expectedCells(const ChartRoundTripCase& c)
{
    if (!c.gridCells.empty())
        return c.gridCells;
    std::vector<SavedGridCell> opened;
    for (int i = 0; i < 4; ++i)
        opened.push_back({ChartGridPanel::defaultCellSymbol(i), QString(), {}});
    return opened;
}

class ChartWorkspaceRoundTripTest : public WorkspaceChartSettingsTest,
                                    public ::testing::WithParamInterface<ChartRoundTripCase> {};

TEST_P(ChartWorkspaceRoundTripTest, ChartsAndGridCellsComeBackAsSaved)
{
    const ChartRoundTripCase& c = GetParam();
    // What an earlier save left: every value differs from the case's, so a key this save
    // forgets shows up as the stale value.
    {
        testing_support::TestSettings stale;
        stale.setValue(QLatin1String(kChartStudiesKey), studyListJson({QStringLiteral("stale")}));
        stale.setValue(QLatin1String(kChartCandleStyleKey), c.candleStyle == 2 ? 3 : 2);
        stale.setValue(QLatin1String(kChartScaleModeKey), c.scaleMode == 3 ? 2 : 3);
        stale.setValue(QLatin1String(kChartScaleInvertKey), !c.inverted);
        stale.setValue(QLatin1String(kChartCompareSymbolKey), QStringLiteral("ZB"));
        stale.setValue(QLatin1String(kChartCompareSpreadKey), !c.compareSpread);
        stale.setValue(QLatin1String(kChartGridCellsKey), QByteArray(R"([{"symbol":"ZN","timeframe":"1W"}])"));
    }
    {
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->onAddChartCanvasV3Panel();
        ChartCanvasV3* chart = shell->chartCanvas;
        ASSERT_NE(chart, nullptr);
        // The case's studies in place of the seeded ones.
        chart->clearStudies();
        chart->restoreStudiesJson(studyListJson(c.studies));
        chart->setCandleStyle(c.candleStyle);
        chart->setScaleMode(c.scaleMode);
        chart->setScaleInverted(c.inverted);
        chart->setCompareSymbol(c.compareSymbol);
        chart->setCompareSpread(c.compareSpread);

        shell->onAddChartGridPanel();
        ChartGridPanel* grid = shell->chartState->chartGridPanel;
        ASSERT_NE(grid, nullptr);
        // A layout with the case's cells (none: a grid like a new one); what they show is
        // set on the live charts.
        const std::vector<SavedGridCell> cells = expectedCells(c);
        for (int code = 0; code < ChartGridPanel::kLayoutCount; ++code)
            if (ChartGridPanel::cellCountOf(code) == int(cells.size()))
                grid->setGridLayout(code);
        ASSERT_EQ(grid->cells().size(), qsizetype(cells.size()));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            ChartCanvasV3* cell = grid->cells()[qsizetype(i)];
            cell->setSymbol(cells[i].symbol);
            if (!cells[i].interval.isEmpty())
                cell->setTimeframe(cells[i].interval);
            for (const QString& study : cells[i].studies)
                cell->addStudy(study);
        }

        ads::CDockWidget* extra = shell->openExtraChartDock(c.extraChartSymbol, QStringLiteral("chartV3extra#7"));
        shell->dockManager->addDockWidget(ads::RightDockWidgetArea, extra);

        shell->workspaceReady = true;
        ASSERT_TRUE(shell->saveWorkspace(true));
    }

    const auto next = restartedShell();

    ChartCanvasV3* chart = next->chartCanvas;
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(joined(ChartStudyList::typeIdsOf(chart->studyList())), joined(c.studies));
    EXPECT_EQ(chart->parts().seriesPainter.candleStyle(), c.candleStyle);
    EXPECT_EQ(chart->parts().plotGeometry.scaleMode, c.scaleMode);
    EXPECT_EQ(chart->parts().plotGeometry.inverted, c.inverted);
    EXPECT_EQ(chart->parts().compare.symbol().toStdString(), c.compareSymbol.toStdString());
    EXPECT_EQ(chart->parts().compare.isSpread(), c.compareSpread);

    ChartGridPanel* grid = next->chartState->chartGridPanel;
    ASSERT_NE(grid, nullptr) << "the grid is reopened with the saved panels";
    const std::vector<SavedGridCell> cells = expectedCells(c);
    ASSERT_EQ(grid->cells().size(), qsizetype(cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        const ChartCanvasV3* cell = grid->cells()[qsizetype(i)];
        EXPECT_EQ(cell->symbol().toStdString(), cells[i].symbol.toStdString());
        EXPECT_EQ(cell->parts().identity.timeframe.toStdString(), grid->timeframe().toStdString())
            << "the cells share the grid's timeframe";
        EXPECT_EQ(joined(ChartStudyList::typeIdsOf(cell->studyList())), joined(cells[i].studies));
    }

    const ads::CDockWidget* extra = next->dockManager->findDockWidget(QStringLiteral("chartV3extra#7"));
    ASSERT_NE(extra, nullptr);
    const auto* extraChart = qobject_cast<const ChartCanvasV3*>(extra->widget());
    ASSERT_NE(extraChart, nullptr);
    EXPECT_EQ(extraChart->symbol().toStdString(), c.extraChartSymbol.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ChartWorkspaceRoundTripTest,
    ::testing::Values(
        ChartRoundTripCase{"EverySettingAwayFromItsDefault",
                           {"vwap", "trendarchitect", "ema"},
                           3,
                           1,
                           true,
                           "NQ",
                           true,
                           {{"ES", "1m", {"vwap"}}, {"NQ", "5m", {}}, {"CL", "1h", {"ema", "rsi"}}, {"GC", "15m", {}}},
                           "CL"},
        ChartRoundTripCase{"SwitchesTurnedBackOff",
                           {"trendarchitect"},
                           0,
                           0,
                           false,
                           "",
                           false,
                           {{"SI", "1D", {}}},
                           "NQ"},
        ChartRoundTripCase{"PercentScaleAndAnEmptyGrid", {"trendarchitect", "vwap"}, 2, 2, false, "YM", false, {},
                           "ES"}),
    [](const ::testing::TestParamInfo<ChartRoundTripCase>& info) { return std::string(info.param.name); });

// -- what the restore cannot read --

struct UnreadableChartSettingCase {
    const char* name;
    const char* key;
    QVariant value;
    std::function<bool(const MainShellWindow& shell, const ChartCanvasV3& defaults)> keptDefault;
};

class UnreadableChartSettingTest : public WorkspaceChartSettingsTest,
                                   public ::testing::WithParamInterface<UnreadableChartSettingCase> {};

TEST_P(UnreadableChartSettingTest, LeavesTheDefault)
{
    const UnreadableChartSettingCase& c = GetParam();
    {
        testing_support::TestSettings saved;
        saved.setValue(QLatin1String(kWorkspaceVersionKey), 3);
        saved.setValue(QStringLiteral("workspace/open_panels"), QStringList{QStringLiteral("chartGrid")});
        saved.setValue(QLatin1String(c.key), c.value);
    }
    const ChartCanvasV3 defaults(nullptr);

    const auto shell = restartedShell();

    ASSERT_NE(shell->chartCanvas, nullptr);
    ASSERT_NE(shell->chartState->chartGridPanel, nullptr);
    EXPECT_TRUE(c.keptDefault(*shell, defaults));
}

bool onlyTheSeededStudy(const MainShellWindow& shell, const ChartCanvasV3&)
{
    return ChartStudyList::typeIdsOf(shell.chartCanvas->studyList()) == QStringList{QStringLiteral("trendarchitect")};
}

// The four cells a new grid opens with, without studies.
bool gridWithItsOpeningCells(const MainShellWindow& shell, const ChartCanvasV3&)
{
    QStringList symbols;
    for (const ChartCanvasV3* cell : shell.chartState->chartGridPanel->cells()) {
        if (cell->studyCount() != 0)
            return false;
        symbols << cell->symbol();
    }
    return symbols
           == QStringList{QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("AAPL"), QStringLiteral("SPY")};
}

INSTANTIATE_TEST_SUITE_P(
    Garbage, UnreadableChartSettingTest,
    ::testing::Values(
        UnreadableChartSettingCase{"CandleStyleWord", kChartCandleStyleKey, QStringLiteral("hollow"),
                                   [](const MainShellWindow& s, const ChartCanvasV3& d) {
                                       return s.chartCanvas->parts().seriesPainter.candleStyle()
                                           == d.parts().seriesPainter.candleStyle();
                                   }},
        UnreadableChartSettingCase{"ScaleModeFraction", kChartScaleModeKey, QStringLiteral("1.5"),
                                   [](const MainShellWindow& s, const ChartCanvasV3& d) {
                                       return s.chartCanvas->parts().plotGeometry.scaleMode
                                           == d.parts().plotGeometry.scaleMode;
                                   }},
        UnreadableChartSettingCase{"ScaleInvertWord", kChartScaleInvertKey, QStringLiteral("maybe"),
                                   [](const MainShellWindow& s, const ChartCanvasV3& d) {
                                       return s.chartCanvas->parts().plotGeometry.inverted
                                           == d.parts().plotGeometry.inverted;
                                   }},
        UnreadableChartSettingCase{"CompareSpreadWord", kChartCompareSpreadKey, QStringLiteral("sometimes"),
                                   [](const MainShellWindow& s, const ChartCanvasV3& d) {
                                       return s.chartCanvas->parts().compare.isSpread() == d.parts().compare.isSpread();
                                   }},
        UnreadableChartSettingCase{"StudiesNotJson", kChartStudiesKey, QByteArray("[{\"type\":"), &onlyTheSeededStudy},
        // Only the element without a type is skipped; the seed follows the restored study.
        UnreadableChartSettingCase{"StudyWithoutTypeAloneIsSkipped", kChartStudiesKey,
                                   QByteArray(R"([{"pane":0},{"type":"vwap"}])"),
                                   [](const MainShellWindow& s, const ChartCanvasV3&) {
                                       return ChartStudyList::typeIdsOf(s.chartCanvas->studyList())
                                           == QStringList{QStringLiteral("vwap"), QStringLiteral("trendarchitect")};
                                   }},
        UnreadableChartSettingCase{"GridCellsNotJson", kChartGridCellsKey, QByteArray("{]"), &gridWithItsOpeningCells},
        UnreadableChartSettingCase{"GridCellsNotObjects", kChartGridCellsKey, QByteArray(R"([1,"ES",null])"),
                                   &gridWithItsOpeningCells}),
    [](const ::testing::TestParamInfo<UnreadableChartSettingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace veltrane
