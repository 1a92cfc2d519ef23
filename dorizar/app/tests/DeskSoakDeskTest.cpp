#include "app/DeskSoak.h"

#include "AppTestSupport.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using DeskSoakDeskTest = testing_support::AppFixture;

// The desk the soak measures is the one a trader opens, twenty times over: every chart with
// the studies the opening desk gives its chart, the trend study among them, and the heat layer.
TEST_F(DeskSoakDeskTest, TheDeskIsTwentyChartsWithTheLadderTheHeatLayerAndTheOpeningStudies)
{
    // Built as the terminal starts it: the opening desk first.
    MainShellWindow window(nullptr, nullptr, nullptr, false);
    window.resize(2560, 1440);
    ASSERT_TRUE(window.chartCanvas);
    const QStringList opening = window.chartCanvas->studyTypes();
    ASSERT_TRUE(opening.contains(QStringLiteral("trendarchitect"))) << opening.join(' ').toStdString();
    const QTemporaryDir folder;
    DeskSoak soak(window, folder.filePath(QStringLiteral("desk.txt")), 1);

    soak.layOut();

    EXPECT_EQ(soak.studies(), DeskSoak::deskStudies(opening));
    for (const QString& study : {QStringLiteral("trendarchitect"), QStringLiteral("ema"), QStringLiteral("vwap")})
        EXPECT_TRUE(soak.studies().contains(study)) << study.toStdString();
    ASSERT_EQ(soak.chartCount(), 20);
    for (ChartCanvasV3* chart : soak.charts()) {
        ASSERT_NE(chart, nullptr);
        SCOPED_TRACE(chart->symbol().toStdString());
        EXPECT_TRUE(chart->isHeatmapEnabled());
        for (const QString& study : soak.studies())
            EXPECT_TRUE(chart->hasStudy(study)) << study.toStdString();
    }
    ASSERT_NE(window.tradeDockState->domV2Window, nullptr);
    EXPECT_EQ(window.tradeDockState->domV2Window->symbol(), QStringLiteral("ES"));
}

} // namespace
} // namespace veltrane
