// The panel-shot harness staging a real chart from its VELTRANE_PANELSHOT_CHART_*
// variables: the view and the lines it asked for, and the same picture every time.
#include "selftest/PanelShotMode.h"

#include "SelftestTestApp.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"

#include "IsolatedHomeFixture.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// 2026-03-05 14:30:00 UTC; the stand-in bars end a minute before.
constexpr int64_t kStagingNowMs = 1772721000000;
// More bars than the 40 the test asks to see, so the view has to leave some out and its first bar
// can be checked.
constexpr int kStagingBars = 60;

QByteArray stagingHistory()
{
    QJsonArray bars;
    for (int i = 0; i < kStagingBars; ++i) {
        // Bar 0 starts 60 minutes before the fixed time and bar 59 one minute before it. The time
        // is written in seconds, hence the division by 1000 below.
        const int64_t ms = kStagingNowMs - int64_t(kStagingBars - i) * 60000;
        // Closes climb from 5000 to 5014.75 in steps of 0.25, with no random part, so each call
        // gives the same history. High and low enclose open and close: bar 0 opens at 4999.75,
        // closes at 5000 and ranges from 4999.25 to 5000.5.
        const double close = 5000.0 + 0.25 * i;
        bars.append(QJsonObject{{QStringLiteral("time"), double(ms / 1000)},
                                {QStringLiteral("open"), close - 0.25},
                                {QStringLiteral("high"), close + 0.5},
                                {QStringLiteral("low"), close - 0.75},
                                {QStringLiteral("close"), close},
                                {QStringLiteral("volume"), 100.0 + i}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), bars}}).toJson(QJsonDocument::Compact);
}

class PanelShotChartStagingTest : public testing_support::IsolatedHomeFixture {
protected:
    // Widgets need an application object, and the constructor runs before any test body can create
    // one.
    PanelShotChartStagingTest() { testing_support::selftestTestApp(); }

    static void pump()
    {
        // Handling an event can post further ones, so a single round might leave some waiting.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // A panel holding a raster chart of the stand-in bars, staged by the harness.
    QImage stagedShot(ChartCanvasV3*& chartOut)
    {
        testing_support::TestSettings().setValue(QLatin1String(kRenderGpuModeKey), 0);
        // The store is a single shared object that outlives the panel. Without this, the second
        // staging would start with the bars of the first.
        SnapshotStore::instance().clear();
        panel = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(panel.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* chart = new ChartCanvasV3;
        // The wall clock stands still, so nothing drawn from the current time can differ between
        // two stagings.
        chart->steer().clocks.setWall([] { return kStagingNowMs; });
        qint64 steady = 1'000'000;
        // The steady clock moves by 1000 at each reading and not with real time. Every new chart
        // starts again from the same value, so equal work sees equal times however fast the
        // machine is.
        chart->steer().clocks.setSteady([steady]() mutable { return steady += 1000; });
        layout->addWidget(chart);
        panel->resize(640, 420);
        panel->show();
        // The history is stored under the chart's own symbol and timeframe, which is why the chart
        // has to exist first. Under another key it would not be the chart's data.
        SnapshotStore::instance().ingestHistory(chart->symbol(), storeTimeframeKey(chart->parts().identity.timeframe),
                                                stagingHistory());
        pump();
        // Repeated paints let the chart settle before the variables are applied, and the loop
        // after the staging does the same for the new view. Time passes for the chart through its
        // clock readings, so no real waiting is needed.
        for (int i = 0; i < 20; ++i)
            chart->grab();
        panelshotSetupChart(panel.get(), QString());
        for (int i = 0; i < 20; ++i)
            chart->grab();
        // The panel owns the chart, so this pointer is good until the next call replaces the panel
        // or TearDown removes it.
        chartOut = chart;
        return chart->grab().toImage();
    }

    void TearDown() override
    {
        // The panel goes first, then the events it left behind are handled, and then the store is
        // emptied, so no chart is there to react to the emptying.
        panel.reset();
        pump();
        SnapshotStore::instance().clear();
        IsolatedHomeFixture::TearDown();
    }

    std::unique_ptr<QWidget> panel;
};

TEST_F(PanelShotChartStagingTest, TheChartVariablesStageTheSamePictureEveryTime)
{
    ScopedEnv gex("VELTRANE_PANELSHOT_CHART_GEX", "0");
    ScopedEnv bars("VELTRANE_PANELSHOT_CHART_BARS", "40");
    // Ten minutes before the fixed time is the start of bar 50, which lies inside the 40 bars
    // shown.
    ScopedEnv crosshair("VELTRANE_PANELSHOT_CHART_CROSSHAIR_MS", std::to_string(kStagingNowMs - 10 * 60000));
    ScopedEnv lines("VELTRANE_PANELSHOT_CHART_LINES", "Call wall=5012;Put wall=5006");

    std::vector<QImage> shots;
    // The checks stand inside the loop because the chart of the first run is gone once the second
    // run begins. The pictures are kept by value and outlive both.
    for (int run = 0; run < 2; ++run) {
        ChartCanvasV3* chart = nullptr;
        shots.push_back(stagedShot(chart));
        ASSERT_NE(chart, nullptr);
        EXPECT_FALSE(chart->parts().overlaySwitches.isGexEnabled());
        EXPECT_EQ(chart->parts().timeScale.view().barCount, 40);
        // With 60 bars stored and 40 shown, the view starts at bar 20 and so ends with the newest.
        EXPECT_EQ(chart->parts().timeScale.view().firstBar, uint64_t(kStagingBars - 40));
        EXPECT_EQ(chart->parts().hover.externalTime(), kStagingNowMs - 10 * 60000);
        // Two entries give four levels, so index 2 is the first one of the second entry. The
        // assertion ends the test before that index could be out of range.
        ASSERT_EQ(chart->parts().ownerInputs.levels.size(), 4) << "a line and its text per entry";
        EXPECT_EQ(chart->parts().ownerInputs.levels[2].note, QStringLiteral("Put wall"));
        EXPECT_EQ(chart->parts().ownerInputs.levels[2].color_index, 4);
    }
    // Two null images compare equal, so the comparison below would mean nothing without this
    // check.
    ASSERT_FALSE(shots[0].isNull());
    EXPECT_TRUE(shots[0] == shots[1]) << "two stagings of the same data give the same picture";
}

} // namespace
} // namespace veltrane
