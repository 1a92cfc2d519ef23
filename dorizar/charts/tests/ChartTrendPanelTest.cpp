/*
 * Paints the trend panel into off-screen images and compares them pixel for pixel with a blank
 * one, and checks how the hidden flag is remembered and saved. To tell a reused image from a new
 * one, the tests paint first with a ready state and then with one that is not ready. If the panel
 * still appears the second time, it came from the stored image; if the picture is blank, the panel
 * was made again. The last test works on the stored setting instead and paints nothing.
 */
#include "charts/ChartTrendPanel.h"
#include "ChartOwnerFixture.h"

#include "charts/ChartViewport.h"
#include "services/SettingsBehind.h"
#include "studies/TrendPanelState.h"
#include "ui/ChartTheme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace veltrane {
namespace {

// The plot covers x 30 to 630 and y 40 to 440 of a 700 x 500 image, leaving a margin on every side
// where stray drawing would show.
constexpr ChartPlotGeometry kTrendPanelPlot{30, 40, 600, 400, 0, false};

class ChartTrendPanelTest : public testing_support::IsolatedHomeFixture {
protected:
    ChartTrendPanelTest() { testing_support::chartTestApp(); }

    QImage ground(qreal ratio = 1.0) const
    {
        // The pixel size grows with the ratio while the logical size stays: ratio 2 gives 1400 x
        // 1000 pixels that are still painted as 700 x 500.
        QImage image(QSize(700, 500) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        return image;
    }
    // Paints the panel into a fresh image after forgetting where it was, as a chrome paint does.
    QImage paintPanel(const ChartTrendPanel::Shown& shown, const studies::TrendPanelState& state,
                      const ChartPlotGeometry& plot = kTrendPanelPlot, qreal ratio = 1.0)
    {
        QImage image = ground(ratio);
        QPainter painter(&image);
        panel.forgetPlace();
        panel.paint(painter, shown, theme, plot, state);
        return image;
    }

    // The key that the cases below vary one part at a time: study 1, results version 1, theme 7,
    // English.
    const ChartTrendPanel::Shown first{1, 1, 7, QStringLiteral("en")};

    const ChartTheme theme;
    ChartTrendPanel panel;
};

TEST_F(ChartTrendPanelTest, AReadyPanelIsDrawnInsideThePlotFromItsImageUntilTheKeyChanges)
{
    studies::TrendPanelState ready;
    ready.ready = true;
    const QImage drawn = paintPanel(first, ready);
    const QRectF rect = panel.rect();
    ASSERT_FALSE(rect.isEmpty());
    EXPECT_GE(rect.left(), kTrendPanelPlot.left);
    EXPECT_GE(rect.top(), kTrendPanelPlot.top);
    EXPECT_NE(drawn, ground());
    EXPECT_EQ(drawn.copy(0, 0, 700, int(kTrendPanelPlot.top)), ground().copy(0, 0, 700, int(kTrendPanelPlot.top)))
        << "nothing above the plot";

    // Works as a probe: a panel made from this state draws nothing, so a picture equal to the
    // first one can only come from the stored image.
    const studies::TrendPanelState notReady;
    EXPECT_EQ(paintPanel(first, notReady), drawn) << "the same read-out draws the image it made";
    EXPECT_EQ(panel.rect(), rect);
    ChartTrendPanel::Shown newer = first;
    newer.resultsVersion = 2;
    EXPECT_EQ(paintPanel(newer, notReady), ground()) << "new results make it again: nothing before the state is ready";
    // The place is emptied along with the picture, so no rectangle is left where nothing is drawn.
    EXPECT_TRUE(panel.rect().isEmpty());
}

TEST_F(ChartTrendPanelTest, ThePanelIsMadeAgainForAnotherStudyThemeLanguageSizeOrRatio)
{
    studies::TrendPanelState ready;
    ready.ready = true;
    const studies::TrendPanelState notReady;
    struct Case {
        const char* name;
        ChartTrendPanel::Shown shown;
        ChartPlotGeometry plot;
        qreal ratio;
    };
    // Only the height differs, 420 instead of 400, and the plot still ends inside the image at y
    // 460.
    const ChartPlotGeometry taller{30, 40, 600, 420, 0, false};
    const std::vector<Case> cases = {
        {"another study", {2, 1, 7, QStringLiteral("en")}, kTrendPanelPlot, 1.0},
        {"another theme", {1, 1, 8, QStringLiteral("en")}, kTrendPanelPlot, 1.0},
        {"another language", {1, 1, 7, QStringLiteral("de")}, kTrendPanelPlot, 1.0},
        {"a taller plot", first, taller, 1.0},
        {"another pixel ratio", first, kTrendPanelPlot, 2.0},
    };
    for (const Case& k : cases) {
        // Swaps in a panel without a stored image, so that no row can pass or fail on what the row
        // before it painted.
        ChartTrendPanel fresh;
        std::swap(panel, fresh);
        // Without a first picture the blank result below would prove nothing, so the test stops
        // here if the panel did not draw.
        ASSERT_NE(paintPanel(first, ready), ground()) << k.name;
        // The blank image is made at the row's own ratio, because images of different sizes never
        // compare equal.
        EXPECT_EQ(paintPanel(k.shown, notReady, k.plot, k.ratio), ground(k.ratio)) << k.name;
        EXPECT_TRUE(panel.rect().isEmpty()) << k.name;
    }
}

TEST_F(ChartTrendPanelTest, HiddenIsReadOnceAndEveryChangeIsWritten)
{
    // Stored before the panel is first asked, and true so that it differs from what hiddenSoFar
    // reports without reading.
    writeSettingBehind(QLatin1String(kTrendPanelHiddenKey), true);
    EXPECT_FALSE(panel.hiddenSoFar()) << "not read before the first ask";
    EXPECT_TRUE(panel.hidden());
    // Changes the setting behind the panel's back; the panel must keep answering from the value it
    // read.
    writeSettingBehind(QLatin1String(kTrendPanelHiddenKey), false);
    EXPECT_TRUE(panel.hidden()) << "read once per chart";

    // Flips the remembered true, not the stored false: flipping the stored value would return true
    // here.
    EXPECT_FALSE(panel.toggleHidden());
    // The fallback is the opposite of the expected value here and below, so a setting that was
    // never written fails the check.
    EXPECT_FALSE(settingValue(QLatin1String(kTrendPanelHiddenKey), true).toBool());
    EXPECT_TRUE(panel.toggleHidden());
    EXPECT_TRUE(settingValue(QLatin1String(kTrendPanelHiddenKey), false).toBool());

    panel.showForNewStudy();
    EXPECT_FALSE(panel.hidden());
    EXPECT_FALSE(settingValue(QLatin1String(kTrendPanelHiddenKey), true).toBool()) << "a new trend study shows it";
}

} // namespace
} // namespace veltrane
