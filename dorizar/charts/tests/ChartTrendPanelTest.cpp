#include "charts/ChartTrendPanel.h"
#include "ChartOwnerFixture.h"

#include "charts/ChartViewport.h"
#include "services/SettingsBehind.h"
#include "studies/TrendPanelState.h"
#include "ui/ChartTheme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr ChartPlotGeometry kTrendPanelPlot{30, 40, 600, 400, 0, false};

class ChartTrendPanelTest : public testing_support::IsolatedHomeFixture {
protected:
    ChartTrendPanelTest() { testing_support::chartTestApp(); }

    QImage ground() const
    {
        QImage image(700, 500, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        return image;
    }
    // Paints the panel into a fresh image after forgetting where it was, as a chrome paint does.
    QImage paintPanel(uint64_t key, const studies::TrendPanelState& state)
    {
        QImage image = ground();
        QPainter painter(&image);
        panel.forgetPlace();
        panel.paint(painter, key, theme, kTrendPanelPlot, state);
        return image;
    }

    const ChartTheme theme;
    ChartTrendPanel panel;
};

TEST_F(ChartTrendPanelTest, AReadyPanelIsDrawnInsideThePlotFromItsImageUntilTheKeyChanges)
{
    studies::TrendPanelState ready;
    ready.ready = true;
    const QImage drawn = paintPanel(1, ready);
    const QRectF rect = panel.rect();
    ASSERT_FALSE(rect.isEmpty());
    EXPECT_GE(rect.left(), kTrendPanelPlot.left);
    EXPECT_GE(rect.top(), kTrendPanelPlot.top);
    EXPECT_NE(drawn, ground());
    EXPECT_EQ(drawn.copy(0, 0, 700, int(kTrendPanelPlot.top)), ground().copy(0, 0, 700, int(kTrendPanelPlot.top)))
        << "nothing above the plot";

    const studies::TrendPanelState notReady;
    EXPECT_EQ(paintPanel(1, notReady), drawn) << "the same key draws the image it made";
    EXPECT_EQ(panel.rect(), rect);
    EXPECT_EQ(paintPanel(2, notReady), ground()) << "a new key makes it again: nothing before the state is ready";
    EXPECT_TRUE(panel.rect().isEmpty());
}

TEST_F(ChartTrendPanelTest, HiddenIsReadOnceAndEveryChangeIsWritten)
{
    writeSettingBehind(QLatin1String(kTrendPanelHiddenKey), true);
    EXPECT_FALSE(panel.hiddenSoFar()) << "not read before the first ask";
    EXPECT_TRUE(panel.hidden());
    writeSettingBehind(QLatin1String(kTrendPanelHiddenKey), false);
    EXPECT_TRUE(panel.hidden()) << "read once per chart";

    EXPECT_FALSE(panel.toggleHidden());
    EXPECT_FALSE(settingValue(QLatin1String(kTrendPanelHiddenKey), true).toBool());
    EXPECT_TRUE(panel.toggleHidden());
    EXPECT_TRUE(settingValue(QLatin1String(kTrendPanelHiddenKey), false).toBool());

    panel.showForNewStudy();
    EXPECT_FALSE(panel.hidden());
    EXPECT_FALSE(settingValue(QLatin1String(kTrendPanelHiddenKey), true).toBool()) << "a new trend study shows it";
}

} // namespace
} // namespace veltrane
