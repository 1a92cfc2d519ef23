#include "app/DeskSoak.h"

#include "AppTestSupport.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"
#include "studies/ChartStudyList.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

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
    const QStringList opening = ChartStudyList::typeIdsOf(window.chartCanvas->studyList());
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

// One frame a chart of the desk painted, as its paint records it.
void recordFrame(ChartCanvasV3& chart, double ms)
{
    chart.perf.recordFrame(ms, 0);
}

// The desk settling is what a trader sees too: a frame painted right after the start is in
// the report, not dropped with the first second.
TEST_F(DeskSoakDeskTest, FramesCountFromTheStartOn)
{
    MainShellWindow window(nullptr, nullptr, nullptr, false);
    const QTemporaryDir folder;
    DeskSoak soak(window, folder.filePath(QStringLiteral("desk.txt")), DeskSoak::kDefaultSeconds);
    soak.layOut();
    ASSERT_FALSE(soak.charts().empty());
    ChartCanvasV3* first = soak.charts().front();
    ASSERT_NE(first, nullptr);

    soak.start();
    recordFrame(*first, 3.25);

    // The window is never shown: no chart paints a frame of its own.
    const QRegularExpression counted(QStringLiteral("^chart \\S+ frames=1 p50=3.25ms"), QRegularExpression::MultilineOption);
    EXPECT_TRUE(QTest::qWaitFor([&] { return soak.reportText().contains(counted); }, 5000)) << soak.reportText().toStdString();
}

} // namespace
} // namespace veltrane
