// Cluster bubbles: radius by volume among the clusters in view, the volume label, the
// side colours, and what the layer pictures hold with the switch off.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartClusterBubbles.h"
#include "charts/ChartViewport.h"
#include "marketdata/SnapshotStore.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include "PaintedTextCheck.h"

#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ChartOwnerFixture;

// The radius runs linearly from 5 to 13: 175 between 100 and 400 is 75 / 300 = 0.25 of the way, so
// 5 + 0.25 * 8 = 7. With no spread to divide by, the middle radius 9 is expected. A spread of one
// double epsilon counts as none too, or its lowest volume would come out at 5.
TEST(ClusterBubbleSizeTest, RadiusFollowsTheVolumeBetweenTheSmallestAndLargestInView)
{
    struct Case {
        const char* name;
        double volume;
        double low;
        double high;
        float radius;
    };
    const std::vector<Case> cases = {
        {"the smallest in view", 100, 100, 400, 5.0f},
        {"the largest in view", 400, 100, 400, 13.0f},
        {"a quarter of the way", 175, 100, 400, 7.0f},
        {"all of one volume", 250, 250, 250, 9.0f},
        {"a range of the double epsilon", 1.0, 1.0, std::nextafter(1.0, 2.0), 9.0f},
    };
    for (const Case& k : cases)
        EXPECT_FLOAT_EQ(clusterBubbleRadius(k.volume, k.low, k.high), k.radius) << k.name;
}

// The unit is chosen after rounding, so 999.6 becomes "1.0k" and not "1000". The font is a share
// of the radius that depends on the label's length: 13 * 0.5 = 6.5 for three or more characters, 9
// * 0.72 = 6.48 for two. The floor of 5.5 applies last, since 5 * 0.72 would give 3.6.
TEST(ClusterBubbleSizeTest, LabelIsTheRoundedVolumeOrThousandsWithOneDecimal)
{
    struct Case {
        const char* name;
        double volume;
        const char* label;
        float radius;
        float fontSize;
    };
    const std::vector<Case> cases = {
        {"999.6 rounds to a thousand", 999.6, "1.0k", 13.0f, 6.5f},
        {"999.4 stays in units", 999.4, "999", 13.0f, 6.5f},
        {"two digits take the larger factor", 12, "12", 9.0f, 6.48f},
        {"a small bubble's font stops at 5.5", 12, "12", 5.0f, 5.5f},
        {"12,345", 12345, "12.3k", 13.0f, 6.5f},
    };
    for (const Case& k : cases) {
        const QByteArray label = clusterBubbleLabel(k.volume);
        EXPECT_EQ(label, QByteArray(k.label)) << k.name;
        EXPECT_FLOAT_EQ(clusterBubbleFontSize(label, k.radius), k.fontSize) << k.name;
    }
}

// 80 flat minute bars with three swing highs at bars 20, 36 and 52, each with one heavy
// footprint level at 5003: 100 bought, 400 sold, 250 bought.
constexpr int64_t kBubbleFirstSec = testing_support::kChartNowMs / 1000 - 80 * 60;

// Opening time of a bar in milliseconds, on the same one-minute grid as the history body: bar 40
// opens 2400 seconds after the first.
int64_t bubbleBarMs(int bar)
{
    return (kBubbleFirstSec + 60 * bar) * 1000;
}

// Builds the history as JSON so that it enters through the store's own ingest path. On each swing
// bar one side far outweighs the other, which settles the bubble's colour and the volume it is
// sized by.
QByteArray bubbleHistoryBody()
{
    struct Swing {
        int bar;
        double buy;
        double sell;
    };
    const Swing swings[] = {{20, 100, 5}, {36, 10, 400}, {52, 250, 30}};
    QJsonArray bars;
    for (int i = 0; i < 80; ++i) {
        QJsonObject bar{{"time", double(kBubbleFirstSec + 60 * i)}, {"open", 5000.0}, {"high", 5000.5},
                        {"low", 4999.5}, {"close", 5000.25}, {"volume", 100.0}};
        for (const Swing& s : swings) {
            if (s.bar != i)
                continue;
            // Inserting an existing key replaces its value. The new high of 5004 lifts the bar
            // above its neighbours at 5000.5 and keeps the 5003 level inside the bar's range.
            bar.insert("high", 5004.0);
            bar.insert("levels", QJsonArray{QJsonObject{{"p", 5003.0}, {"bv", s.buy}, {"sv", s.sell}, {"tc", 9}}});
        }
        bars.append(bar);
    }
    return QJsonDocument(QJsonObject{{"ohlc", bars}}).toJson(QJsonDocument::Compact);
}

// Loads the three-cluster history into a shown chart and probes single pixels beside a cluster, so
// bubble sizes are judged from the finished picture and not from the layer's internals.
class ChartClusterBubblesTest : public ChartOwnerFixture {
protected:
    // Bars 10 px apart on an 800 px plot.
    ChartCanvasV3& bubbleChart()
    {
        ChartCanvasV3& c = makeShownRasterChart(QSize(872, 500));
        // The history is filed under the chart's own symbol and timeframe key. Under another key
        // it would not be this chart's data.
        SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                                bubbleHistoryBody());
        settle();
        settleFrames(c);
        return c;
    }

    // The surface `dx` px right of the cluster of `bar` at 5003.
    static QRgb besideCluster(const ChartCanvasV3& c, const QImage& surface, int bar, float dx)
    {
        // Uses the view and price range on display, so the pixel belongs to the frame now on the
        // surface. Both coordinates are cut to whole pixels, so a probe can be off by up to one;
        // keep `dx` well away from a bubble's rim.
        const ChartViewport vp = c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(),
                                            c.parts().priceScale.displayHigh());
        return surface.pixel(int(vp.barToX(uint64_t(bar)) + dx), int(vp.priceToY(5003.0)));
    }

    // Whether the bubbles reach `dx` px right of the cluster: the surface with them against
    // the same frame without them.
    bool reaches(ChartCanvasV3& c, int bar, float dx)
    {
        // A deep copy, because the frames settled below redraw the surface. Bubbles must be on
        // when this is called, and they are on again when it returns, so calls can follow one
        // another and the surface can be read afterwards. Both copies are probed at one position,
        // which holds as long as the switch leaves the view alone.
        const QImage with = c.parts().rasterSurface.image.copy();
        c.setClusterBubblesEnabled(false);
        settleFrames(c);
        const QImage without = c.parts().rasterSurface.image.copy();
        c.setClusterBubblesEnabled(true);
        settleFrames(c);
        return besideCluster(c, with, bar, dx) != besideCluster(c, without, bar, dx);
    }
};

TEST_F(ChartClusterBubblesTest, BubblesAreSizedByVolumeAndColouredBySide)
{
    ChartCanvasV3& c = bubbleChart();
    // With all 80 bars visible the three clusters share one range, 100 to 400, which the radii
    // below rest on.
    ASSERT_EQ(c.visibleBarCount(), 80);
    // With their outer halo (2.2 px): 400 reaches 15.2 px, 250 11.2 px and 100 7.2 px.
    EXPECT_TRUE(reaches(c, 36, 12.5f)) << "the largest: radius 13";
    EXPECT_FALSE(reaches(c, 52, 12.5f)) << "half way between: radius 9";
    EXPECT_TRUE(reaches(c, 52, 8.0f));
    EXPECT_FALSE(reaches(c, 20, 8.0f)) << "the smallest: radius 5";

    // The last probe left the bubbles switched on, so the surface still shows them. The margin of
    // 20 tests the hue without fixing the theme's exact shade.
    const QRgb sell = besideCluster(c, c.parts().rasterSurface.image, 36, 8.0f);
    EXPECT_GT(qRed(sell), qBlue(sell) + 20) << "a sell cluster in the sell colours";
    const QRgb buy = besideCluster(c, c.parts().rasterSurface.image, 20, 0.0f);
    EXPECT_GT(qBlue(buy), qRed(buy) + 20) << "a buy cluster in the buy colours";
}

TEST_F(ChartClusterBubblesTest, OnlyClustersInViewAreSizedAgainstEachOther)
{
    ChartCanvasV3& c = bubbleChart();
    ASSERT_TRUE(reaches(c, 52, 8.0f)) << "250 between 100 and 400: radius 9";
    ASSERT_TRUE(c.zoomToTimeRange(bubbleBarMs(40), bubbleBarMs(60)));
    settleFrames(c);
    // The zoom may show bars before 40, so the first visible bar is pinned to 21 to 36: past the
    // 100 cluster, not past the 400. If 400 left as well, 250 would stand alone with radius 9 and
    // the check below would fail.
    ASSERT_GT(c.parts().frameLayout.firstVisibleBar, 20u) << "the 100 cluster left the view";
    ASSERT_LE(c.parts().frameLayout.firstVisibleBar, 36u);
    EXPECT_FALSE(reaches(c, 52, 8.0f)) << "250 is now the smallest in view: radius 5";
    EXPECT_TRUE(reaches(c, 36, 12.5f)) << "400 still the largest";
}

TEST_F(ChartClusterBubblesTest, EachBubbleCarriesItsVolumeCentredInWhite)
{
    ChartCanvasV3& c = bubbleChart();
    ChartViewState whole = c.parts().timeScale.view();
    // Without the scroll fraction a bar's centre is a plain multiple of the bar width, which the
    // label position below counts on.
    whole.fraction = 0;
    const ChartViewport vp
        = c.viewport(whole, c.parts().layerPictures.recordedLow, c.parts().layerPictures.recordedHigh);
    QImage shot(c.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(QColor::fromRgba(c.parts().look.theme.bg));
    {
        // The scope ends the painter before the image is read.
        QPainter painter(&shot);
        c.paintClusterBubbles(painter, vp);
    }
    struct Case {
        int bar;
        const char* label;
        float radius;
    };
    // The smallest bubble's label spills over its rim, so no plain ground to match it on.
    const Case cases[] = {{36, "400", 13.0f}, {52, "250", 9.0f}};
    for (const Case& k : cases) {
        SkFont font;
        font.typeface = monoTypeface();
        // "400" at radius 13 gets 6.5; "250" at radius 9 would get 4.5 and is raised to 5.5.
        font.size = clusterBubbleFontSize(QByteArray(k.label), k.radius);
        font.edging = SkFontEdging::AntiAlias;
        const QString label = QString::fromLatin1(k.label);
        const float x = float((k.bar - int(c.parts().frameLayout.firstVisibleBar) + 0.5) * vp.barWidth + vp.left);
        const float y = vp.priceToY(5003.0);
        const QFontMetricsF metrics(toQFont(font));
        // Centres the text on the price: with an ascent of 6 and a descent of 2 the baseline lies
        // 2 px below, and the text spans 4 px either way.
        const float baseline = y + float(metrics.ascent() - metrics.descent()) * 0.5f;
        const float width = testing_support::paintedTextWidth(font, label);
        // The core disc under the label, beside it.
        const QColor core = shot.pixelColor(int(x), int(y + k.radius * 0.4f) + 1);
        QColor white(Qt::white);
        white.setAlpha(c.parts().look.theme.bubbleLabelA);
        EXPECT_TRUE(testing_support::matchPaintedText(shot, label, x - width * 0.5f, baseline, font, white, core)
                        .found())
            << k.label;
    }
}

// Ten bars 10 px wide over 90..110 on a 100 px plot, drawn on an image twice its height.
bool bubbleDrawn(const ChartV2SwingLevel& cluster, int64_t firstBar, int64_t visibleBars)
{
    // The result only points at the bars and the cluster, so both must outlive the paint call.
    std::vector<ChartV2Bar> bars(10);
    ChartV2Result result{};
    result.bars = bars.data();
    result.bar_count = bars.size();
    result.swing_levels = &cluster;
    result.swing_level_count = 1;
    ChartViewport viewport;
    viewport.height = 100;
    viewport.priceTop = 110;
    viewport.priceRange = 20;
    viewport.barWidth = 10;
    // Price 100 falls at y 50 and price 80 at y 150. The extra height keeps the second inside the
    // image, so a bubble painted below the plot would be noticed and not simply cut off.
    QImage image(100, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const ChartClusterBubbleView view{&result, int64_t(bars.size()), firstBar, visibleBars, 0, 100};
    paintClusterBubbles(painter, viewport, view, ChartTheme{});
    painter.end();
    // The image started fully transparent, so one pixel with any alpha proves that something was
    // painted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

TEST_F(ChartClusterBubblesTest, OnlyClustersOfSettledBarsInViewOnThePlotAreDrawn)
{
    struct Case {
        const char* name;
        ChartV2SwingLevel cluster;
        int64_t firstBar;
        int64_t visibleBars;
        bool drawn;
    };
    const double nan = std::nan("");
    // The first case is the one that draws; the others vary it. Bar 9 is the last of ten and
    // counts as forming. The view ends before firstBar + visibleBars, so 0 and 5 cover bars 0 to 4
    // and leave out bar 7. NaN needs its own case because ordered comparisons with it are false,
    // so a plain "outside the range" test would let it through.
    const std::vector<Case> cases = {
        {"a settled bar in view", {3, 100, 50, 10, 0}, 0, 10, true},
        {"the forming bar", {9, 100, 50, 10, 0}, 0, 10, false},
        {"left of the view", {1, 100, 50, 10, 0}, 2, 8, false},
        {"right of the view", {7, 100, 50, 10, 0}, 0, 5, false},
        {"no volume", {3, 100, 0, 0, 0}, 0, 10, false},
        {"an unreadable price", {3, nan, 50, 10, 0}, 0, 10, false},
        {"below the plot", {3, 80, 50, 10, 0}, 0, 10, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(bubbleDrawn(k.cluster, k.firstBar, k.visibleBars), k.drawn) << k.name;
}

} // namespace
} // namespace veltrane
