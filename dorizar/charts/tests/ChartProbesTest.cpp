/*
 * Drives one chart through its setters, its placement and gesture objects and a real mouse press,
 * and checks the answers of its probes and the signals it emits. Each test takes its chart from
 * the fixture; those that depend on a drawn frame use the shown raster chart and grab it before
 * they read the view or object rectangles. Signal spies are attached before the action they watch,
 * so their counts cover that action alone.
 */
#include "charts/ChartCanvasV3.h"

#include "ChartOwnerFixture.h"

#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using ChartProbesTest = testing_support::ChartOwnerFixture;
using testing_support::BarSeries;
using testing_support::kFiftyBars;

TEST_F(ChartProbesTest, AuthoringOffDisablesTheToolAndDropsThePlacement)
{
    ChartCanvasV3& chart = makeChart();
    chart.setDrawTool(ChartCanvasV3::Trendline);
    // One click of a two-click placement leaves a single anchor waiting, which is the state that
    // switching authoring off has to drop.
    chart.steer().drawingPlacement.clickTwo({5000.0, 1000});
    EXPECT_EQ(chart.anchorCount(), 1);
    EXPECT_TRUE(chart.hasDrawingResidue());
    const uint64_t generation = chart.drawingGeneration;
    QSignalSpy tools(&chart, &ChartCanvasV3::drawToolChanged);
    chart.setDrawingAuthoring(false);
    EXPECT_EQ(chart.drawTool(), ChartCanvasV3::kDisabledTool);
    // Pins the number behind the enumerator, so reordering the tools fails here even though the
    // comparison by name would still pass.
    EXPECT_EQ(int(chart.drawTool()), 8);
    EXPECT_EQ(chart.anchorCount(), 0);
    EXPECT_FALSE(chart.hasDrawingResidue());
    EXPECT_GT(chart.drawingGeneration, generation);
    EXPECT_EQ(tools.size(), 1);

    // The placement is called directly and collects anchors although the chart's tool is disabled.
    // Two of these clicks leave the placement unfinished with two anchors, which clear() then
    // drops.
    chart.steer().drawingPlacement.clickThree({5000.0, 1000});
    chart.steer().drawingPlacement.clickThree({5001.0, 2000});
    EXPECT_EQ(chart.anchorCount(), 2);
    chart.steer().drawingPlacement.clear();
    chart.setDrawTool(ChartCanvasV3::Select);
    EXPECT_FALSE(chart.hasDrawingResidue());
    // A pan in progress counts as residue too, even with the Select tool and no anchors.
    chart.steer().gestures.beginPan(0, 0, 0, {});
    EXPECT_TRUE(chart.gestureInProgress());
    EXPECT_TRUE(chart.hasDrawingResidue());
}

TEST_F(ChartProbesTest, DelayedFeedAndEmptyProbes)
{
    ChartCanvasV3& chart = makeChart();
    chart.setDelayedFeed(true, 15);
    EXPECT_TRUE(chart.parts().identity.delayedFeed);
    EXPECT_EQ(chart.parts().identity.delayedFeedMinutes, 15);
    EXPECT_EQ(chart.alertObjectCount(), 0);
    // With no objects on the chart, index 0 is already out of range and -1 is below it. Both give
    // an empty rectangle, and an unknown alert id gives -1 as its y.
    EXPECT_TRUE(chart.alertObjectRect(0).isEmpty());
    EXPECT_TRUE(chart.orderObjectRect(-1).isEmpty());
    EXPECT_EQ(chart.alertLabelY(QStringLiteral("none")), -1);
    EXPECT_FALSE(chart.zoomGlideActive());
    EXPECT_FALSE(chart.tradeOverlayEnabled());
}


LevelObject drawnLevel(qint64 id, double price)
{
    LevelObject level;
    level.id = id;
    level.symbol = QStringLiteral("ES");
    level.price1 = price;
    return level;
}

TEST_F(ChartProbesTest, ClearAllAsksOnlyAnAuthoringUnlockedChart)
{
    ChartCanvasV3& chart = makeChart();
    QSignalSpy single(&chart, &ChartCanvasV3::levelDeleteRequested);
    QSignalSpy batch(&chart, &ChartCanvasV3::levelDeleteBatchRequested);
    chart.setLevels({drawnLevel(31, 5040), drawnLevel(32, 5050)});

    chart.setDrawingAuthoring(false);
    EXPECT_EQ(chart.requestDeleteAllLevels(), 0) << "authoring off";
    chart.setDrawingAuthoring(true);
    // Authoring was switched back on just before, so the lock is the only thing left that can make
    // the request return 0.
    chart.setChromeLocked(true);
    EXPECT_TRUE(chart.parts().roles.film);
    EXPECT_EQ(chart.requestDeleteAllLevels(), 0) << "chrome locked";
    EXPECT_EQ(single.size() + batch.size(), 0);

    chart.setChromeLocked(false);
    EXPECT_EQ(chart.requestDeleteAllLevels(), 2);
    ASSERT_EQ(batch.size(), 1);
    EXPECT_EQ(batch.at(0).at(0).value<QList<qint64>>(), (QList<qint64>{31, 32}));
    // Setting levels replaces the earlier two, so the next request counts one drawing and uses the
    // single signal, not the batch.
    chart.setLevels({drawnLevel(21, 5030)});
    EXPECT_EQ(chart.requestDeleteAllLevels(), 1);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single.at(0).at(0).toLongLong(), 21);
    EXPECT_EQ(batch.size(), 1) << "one drawing is never a batch of one";
}

TEST_F(ChartProbesTest, ViewAndReadoutProbesFollowTheFrame)
{
    ChartCanvasV3& chart = makeShownRasterChart();
    EXPECT_FALSE(chart.liveEdgeVisible()) << "no bars";
    EXPECT_FALSE(chart.magnetProbe(0).has_value());
    loadBars(BarSeries{});
    chart.grab();
    ASSERT_EQ(chart.barCount(), kFiftyBars);
    EXPECT_EQ(chart.viewFrom(), chart.parts().frameLayout.firstVisibleBar);
    EXPECT_GT(chart.visibleBars(), 0);
    EXPECT_EQ(chart.visibleBars(), chart.visibleBarCount());
    EXPECT_TRUE(chart.liveEdgeVisible());

    const int64_t last = chart.barCount() - 1;
    // Bar i of the default series closes at 5000 + 0.25 i, so bar 4 closes at 5001. One index past
    // the last bar reads as 0 rather than repeating the last close.
    EXPECT_DOUBLE_EQ(chart.readoutValues(last).close, 5000.0 + 0.25 * last);
    EXPECT_DOUBLE_EQ(chart.readoutValues(last + 1).close, 0.0);
    chart.setLastTrade(QStringLiteral("ES"), 5020.0, 1, true);
    EXPECT_DOUBLE_EQ(chart.readoutValues(last).close, 5020.0) << "the forming bar as the print moved it";

    const auto probe = chart.magnetProbe(last);
    ASSERT_TRUE(probe.has_value());
    EXPECT_TRUE(probe->snapped);
    // With the magnet off the probe still returns a value for an existing bar; only its snapped
    // flag changes. An empty probe means there was no bar.
    chart.setMagnetEnabled(false);
    const auto off = chart.magnetProbe(last);
    ASSERT_TRUE(off.has_value());
    EXPECT_FALSE(off->snapped);
}


TEST_F(ChartProbesTest, AClickOnAnAlertObjectDisarmsThatAlert)
{
    ChartCanvasV3& chart = makeShownRasterChart();
    loadBars(BarSeries{});
    chart.grab();
    const double lo = chart.priceLow();
    const double hi = chart.priceHigh();
    // Both prices are taken from the visible range, at 70 % and 30 % of it, so both objects are on
    // screen and far enough apart to be clicked separately.
    chart.setAlertLines({{QStringLiteral("alert-hi"), lo + (hi - lo) * 0.7}, {QStringLiteral("alert-lo"), lo + (hi - lo) * 0.3}});
    chart.grab();
    ASSERT_EQ(chart.alertObjectCount(), 2);
    QSignalSpy disarmed(&chart, &ChartCanvasV3::alertDisarmRequested);
    const QPoint centre = chart.alertObjectRect(1).center();
    // sendEvent delivers the press before it returns, so the spy can be read at once. Object 1 is
    // expected to be alert-lo, the second line given and the lower one.
    QMouseEvent press(QEvent::MouseButtonPress, centre, chart.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &press);
    ASSERT_EQ(disarmed.size(), 1);
    EXPECT_EQ(disarmed.at(0).at(0).toString(), QStringLiteral("alert-lo"));
    EXPECT_TRUE(chart.alertObjectRect(2).isEmpty());
}

} // namespace
} // namespace veltrane
