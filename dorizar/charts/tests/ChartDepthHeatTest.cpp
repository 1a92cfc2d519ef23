// The depth heat: episode bars coloured and made opaque by size, the reference lines of
// the three largest levels in range, and a new recording reaching the screen.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartHeatImage.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

struct HeatSeed {
    double price;
    double size;
    int64_t startMs;
    int64_t endMs;
};

// The times go in as doubles, which hold whole milliseconds exactly up to 2^53, far beyond any
// present-day timestamp, so the bar edges survive the trip through JSON.
QJsonArray heatSeedJson(const std::vector<HeatSeed>& seeds)
{
    QJsonArray out;
    for (const HeatSeed& s : seeds)
        out.append(QJsonObject{{"p", s.price}, {"s", s.size}, {"t0", double(s.startMs)}, {"t1", double(s.endMs)}});
    return out;
}

// Builds a raster chart, seeds the heat and then reads single pixels of the heat image or the
// surface. A seed shows in those images after frames have run, so a test settles or grabs the
// chart before it reads a pixel.
class ChartDepthHeatTest : public ChartOwnerFixture {
protected:
    // 50 bars closing 5000 to 5012.25 on a 572 x 400 raster chart: a 500 px plot.
    ChartCanvasV3& heatChart(const BarSeries& bars = BarSeries{})
    {
        // The bars are kept in the fixture because the tests derive episode times from them with
        // timeMsOf; those times fit the chart only while both use the same series.
        series = bars;
        ChartCanvasV3& c = makeShownRasterChart();
        loadBars(series);
        settleFrames(c);
        return c;
    }

    // The viewport the heat picture is recorded with.
    static ChartViewport heatViewport(const ChartCanvasV3& c)
    {
        // The picture is drawn at whole bars and with the price range it was recorded with, which
        // need not be the current scroll position or range. Mapping through the live viewport
        // instead could point at a neighbouring pixel.
        ChartViewState whole = c.parts().timeScale.view();
        whole.fraction = 0;
        return c.viewport(whole, c.parts().layerPictures.recordedLow, c.parts().layerPictures.recordedHigh);
    }

    // The heat image the last frame blitted, at the middle of the episode's bar and a row
    // dy from the level's centre.
    static QColor heatPixel(const ChartCanvasV3& c, double price, int64_t fromMs, int64_t toMs, double dy)
    {
        // The column lies half way between the episode's ends, clear of its edges. Image rows
        // count downwards, so a positive dy is below the level and a negative one above it.
        const ChartViewport vp = heatViewport(c);
        const float x = (c.heatTimeToX(fromMs, vp) + c.heatTimeToX(toMs, vp)) / 2;
        const QImage& image = c.parts().heatLayer.image();
        return image.pixelColor(int(x), int(std::floor(vp.priceToY(price) + dy)));
    }

    BarSeries series;
};

// Rows at dy 3.4 lie in the outer bar only (2.3 to 4.5 px from the level); rows at -1.2
// in the inner bar, clear of a reference line through the level.
constexpr double kHeatOuterRow = 3.4;
constexpr double kHeatInnerRow = -1.2;

TEST_F(ChartDepthHeatTest, EpisodeAlphaAndColourFollowTheSizeAgainstTheLargest)
{
    // The alphas fit 64 + 180 * share of the largest size: 184 of 184 gives 244, and 1 of 184
    // gives 64.98, rounded to 65. The outer bar takes a third of that, cut to a whole number: 81
    // and 21. The colour moves along the ramp by the same share, which lifts the foot's green from
    // 46 to 47.
    struct Case {
        const char* name;
        double size;
        int innerAlpha;
        int outerAlpha;
        QRgb colour;
    };
    // The largest level is 184; the ramp's top is (120, 255, 150), its foot (10, 46, 24).
    const std::vector<Case> cases = {
        {"the largest draws at 244, outer 81, top of the ramp", 184, 244, 81, qRgb(120, 255, 150)},
        {"1/184 of it draws at 65, outer 21, foot of the ramp", 1, 65, 21, qRgb(10, 47, 24)},
    };
    ChartCanvasV3& c = heatChart();
    const int64_t from = series.timeMsOf(5);
    const int64_t to = series.timeMsOf(20);
    // Above the candles of those bars (their highs stay below 5005.5).
    c.seedHeatHistory(heatSeedJson({{5010.0, 184, from, to}, {5008.0, 1, from, to}}));
    settleFrames(c);
    // The pixel reads below need an image to read from, so a missing one ends the test here.
    ASSERT_FALSE(c.parts().heatLayer.image().isNull()) << "the raster path blits the heat image";
    const double prices[] = {5010.0, 5008.0};
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        const QColor outer = heatPixel(c, prices[i], from, to, kHeatOuterRow);
        EXPECT_NEAR(outer.alpha(), k.outerAlpha, 1) << k.name;
        // The inner row is covered by both bars, so its alpha is a source-over sum: 244 + 81 * 11
        // / 255 = 247 for the largest level and 65 + 21 * 190 / 255 = 80 for the smallest.
        const QColor centre = heatPixel(c, prices[i], from, to, kHeatInnerRow);
        EXPECT_NEAR(centre.alpha(), k.innerAlpha + k.outerAlpha * (255 - k.innerAlpha) / 255, 1)
            << k.name << ": inner over outer";
        // Premultiplied storage loses a little colour at low alpha.
        const int slack = k.outerAlpha < 40 ? 12 : 2;
        EXPECT_NEAR(centre.red(), qRed(k.colour), slack) << k.name;
        EXPECT_NEAR(centre.green(), qGreen(k.colour), slack) << k.name;
        EXPECT_NEAR(centre.blue(), qBlue(k.colour), slack) << k.name;
    }
    EXPECT_EQ(heatPixel(c, 5010.0, from, to, 6).alpha(), 0) << "nothing beyond the outer bar";
}

TEST_F(ChartDepthHeatTest, ARampPositionBetweenStopsIsInterpolatedAndAboveTheLastIsTheLastColour)
{
    const ChartTheme theme;
    struct Case {
        const char* name;
        double h;
        QRgb colour;
    };
    // Each channel is interpolated on its own. A quarter is half way between the stops at 0 and
    // 0.5, so red is (10 + 24) / 2 = 17, green (46 + 120) / 2 = 83 and blue (24 + 58) / 2 = 41.
    const std::vector<Case> cases = {
        {"at the first stop", 0.0, qRgb(10, 46, 24)},
        {"half way to the second stop", 0.25, qRgb(17, 83, 41)},
        {"at the second stop", 0.5, qRgb(24, 120, 58)},
        {"between the third and the top", 0.9, qRgb(83, 223, 121)},
        {"above the last stop", 1.5, qRgb(120, 255, 150)},
    };
    for (const Case& k : cases)
        EXPECT_EQ(heatRampColour(theme, k.h), k.colour) << k.name;

    ChartTheme flat = theme;
    // With both stops at the same position the span between them is zero, and an unguarded
    // interpolation would divide 0 by 0. The later of the two stops decides the colour.
    flat.heatRamp[1].p = flat.heatRamp[0].p;
    EXPECT_EQ(heatRampColour(flat, 0.0), qRgb(24, 120, 58)) << "two stops at one place, no NaN";
}

TEST_F(ChartDepthHeatTest, ARecordedReseedChangesTheScreen)
{
    ChartCanvasV3& c = heatChart();
    const int64_t from = series.timeMsOf(5);
    const int64_t to = series.timeMsOf(20);
    c.seedHeatHistory(heatSeedJson({{5010.0, 100, from, to}}));
    settleFrames(c);
    const ChartViewport vp = heatViewport(c);
    const int x = int((c.heatTimeToX(from, vp) + c.heatTimeToX(to, vp)) / 2);
    const int y = int(std::floor(vp.priceToY(5007.0)));
    // The sample point lies on 5007, where the first seed has no level, so this is the colour
    // without heat. The same pixel is read again after the second seed.
    const QRgb before = c.parts().rasterSurface.image.pixel(x, y);

    c.seedHeatHistory(heatSeedJson({{5007.0, 100, from, to}}));
    // A single grab, without settling, is all the chart gets: the reseed itself must make the next
    // paint use the new recording, or the old picture would still be on the surface.
    c.grab();
    const QRgb after = c.parts().rasterSurface.image.pixel(x, y);
    EXPECT_NE(after, before) << "the new level reaches the surface";
    EXPECT_GT(qGreen(after), qGreen(before) + 40) << "in the ramp's green";
}

TEST_F(ChartDepthHeatTest, AnOpenEpisodeRunsToTheRecordingOnlyWhileItWasSeenWithinFiveSeconds)
{
    struct Case {
        const char* name;
        int64_t lastSeenAgoMs;
        bool reachesNow;
    };
    const std::vector<Case> cases = {
        {"seen 3 s ago: still resting", 3000, true},
        {"seen 6 s ago: ends where it was last seen", 6000, false},
    };
    // One-second bars, so seconds are bars.
    BarSeries seconds;
    seconds.stepMs = 1000;
    seconds.lastMs = testing_support::kChartNowMs;
    for (const Case& k : cases) {
        // A fresh chart is built for each case, so no heat from the case before can reach the
        // pixels read here.
        ChartCanvasV3& c = heatChart(seconds);
        const int64_t now = clockMs;
        // The episode begins 30 bars before now. Its stored end is 3 or 6 bars before now, so the
        // probe two bars before now lies past the stored end in both cases and can have heat there
        // only if the episode was prolonged.
        c.seedHeatHistory(heatSeedJson({{5010.0, 50, now - 30000, now - k.lastSeenAgoMs}}));
        settleFrames(c);
        const ChartViewport vp = heatViewport(c);
        const float y = std::floor(vp.priceToY(5010.0) + kHeatInnerRow);
        // Two seconds before now: after a 6 s old sighting, before now.
        const float x = c.heatTimeToX(now - 2000, vp);
        EXPECT_EQ(c.parts().heatLayer.image().pixelColor(int(x), int(y)).alpha() > 0, k.reachesNow) << k.name;
        // The second probe, 20 bars before now, is inside the stored episode. It shows that an
        // empty first probe means a shortened episode and not a missing one.
        EXPECT_GT(c.parts().heatLayer.image().pixelColor(int(c.heatTimeToX(now - 20000, vp)), int(y)).alpha(), 0)
            << k.name << ": the episode itself";
    }
}

TEST_F(ChartDepthHeatTest, LevelsOutsideTheRangeSetTheLargestButDrawNothingAndTakeNoReferenceLine)
{
    ChartCanvasV3& c = heatChart();
    const int64_t from = series.timeMsOf(5);
    const int64_t to = series.timeMsOf(20);
    // The sizes rank 1000, 100, 90, 50, 40, 30. The first is out of range and takes no line, which
    // leaves the three lines to 5010, 5011 and 5009.
    c.seedHeatHistory(heatSeedJson({
        {6000.0, 1000, from, to},  // out of range, the largest of the memory
        {5010.0, 100, from, to},
        {5009.0, 50, from, to},
        {5008.0, 40, from, to},
        {5007.0, 30, from, to},
        // Wholly before the first bar: collapses onto the plot's left edge.
        {5011.0, 90, series.firstMs() - 600000, series.firstMs() - 300000},
    }));
    settleFrames(c);
    ASSERT_FALSE(c.parts().heatLayer.image().isNull());
    const ChartViewport vp = heatViewport(c);
    const QImage& image = c.parts().heatLayer.image();

    // 100 of 1000: alpha 82, outer 27.
    EXPECT_NEAR(heatPixel(c, 5010.0, from, to, kHeatOuterRow).alpha(), 27, 1) << "the largest is taken over all";

    // Right of every episode, only the reference lines remain.
    const int x = int(c.heatTimeToX(series.timeMsOf(40), vp));
    // The line is looked up at the rounded row, while the bar samples use the floored one. To the
    // right of the episodes nothing lies under the line, so its alpha must equal the theme's
    // exactly.
    const auto lineAt = [&](double price) {
        return image.pixelColor(x, int(std::round(vp.priceToY(price)))).alpha();
    };
    const int lineAlpha = qAlpha(c.parts().look.theme.heatRefLine);
    EXPECT_EQ(lineAt(5010.0), lineAlpha);
    EXPECT_EQ(lineAt(5011.0), lineAlpha) << "a level in range competes whether or not its bars show";
    EXPECT_EQ(lineAt(5009.0), lineAlpha);
    EXPECT_EQ(lineAt(5008.0), 0) << "three lines only, at the largest levels in range";
    EXPECT_EQ(lineAt(5007.0), 0);

    int leftEdge = 0;
    const int y = int(std::floor(vp.priceToY(5011.0) + kHeatOuterRow));
    // The scan starts two pixels outside the plot and covers its first 40 pixels, where a
    // collapsed episode would show. It runs in the outer bar's row, away from the level's own
    // reference line, which would otherwise be counted.
    for (int px = int(c.parts().plotGeometry.left) - 2; px < int(c.parts().plotGeometry.left) + 40; ++px)
        leftEdge += image.pixelColor(px, y).alpha() > 0 ? 1 : 0;
    EXPECT_EQ(leftEdge, 0) << "an episode collapsed onto the plot's edge is skipped";
}

TEST_F(ChartDepthHeatTest, HeatOffOrUnreadableBooksDrawNothing)
{
    ChartCanvasV3& c = heatChart();
    // A deep copy is taken before any heat is seeded; later frames change the surface, and both
    // halves of the test compare against this picture pixel by pixel.
    const QImage bare = c.parts().rasterSurface.image.copy();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int64_t from = series.timeMsOf(5);
    const int64_t to = series.timeMsOf(20);
    // Each seed has a single NaN or infinite number, either as price or as size, so each field is
    // tested on its own. One bad value must drop the whole episode, since it would otherwise spoil
    // the largest size or the pixel positions.
    c.seedHeatHistory(heatSeedJson({{nan, 100, from, to}, {inf, 100, from, to}, {5010.0, nan, from, to},
                                    {5010.0, inf, from, to}}));
    c.ingestDepthSnapshot(c.symbol(), QJsonObject{{"bids", QJsonArray{QJsonObject{{"price", inf}, {"size", 5.0}}}}});
    settleFrames(c);
    EXPECT_EQ(c.parts().heatLayer.store().size(), 0);
    EXPECT_FALSE(c.parts().heatLayer.hasPicture());
    EXPECT_EQ(c.parts().rasterSurface.image, bare) << "nothing drawn";

    c.seedHeatHistory(heatSeedJson({{5010.0, 100, from, to}}));
    settleFrames(c);
    // Heat has to be present before it is switched off; otherwise the checks that follow would
    // pass without the switch doing anything.
    ASSERT_TRUE(c.parts().heatLayer.hasPicture());
    c.setHeatmapEnabled(false);
    settleFrames(c);
    EXPECT_FALSE(c.parts().heatLayer.hasPicture());
    EXPECT_TRUE(c.parts().heatLayer.image().isNull());
    EXPECT_EQ(c.parts().rasterSurface.image, bare) << "the switch takes the heat off the screen";
}

} // namespace
} // namespace veltrane
