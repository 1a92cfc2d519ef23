// The depth heat built on the build pool: the pixels of the synchronous recording, a
// result for an outdated memory or view left unused, a closed chart taking nothing, and
// live books still reaching the screen at the heat's cadence.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartHeatImage.h"
#include "marketdata/DepthBook.h"
#include "marketdata/WorkspaceBuildService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::gpuHooksThatNeverPresent;

// A bound on waiting for a delivered layer, never a pause: the wait ends when it is in.
constexpr int kHeatWaitMs = 10000;

QJsonArray heatEpisodes(const std::vector<std::pair<double, double>>& levels, int64_t fromMs, int64_t toMs)
{
    QJsonArray out;
    for (const auto& [price, size] : levels)
        out.append(QJsonObject{{"p", price}, {"s", size}, {"t0", double(fromMs)}, {"t1", double(toMs)}});
    return out;
}

std::shared_ptr<const DepthBook> bookWithBid(double price, double size)
{
    auto book = std::make_shared<DepthBook>();
    book->bids.push_back(DepthLevel{price, int32_t(size)});
    return book;
}

class ChartHeatImageTest : public ChartOwnerFixture {
protected:
    void TearDown() override
    {
        if (chart)
            chart->steer().workspaceBuild.setServiceForTests(nullptr);
        ChartOwnerFixture::TearDown();
    }

    // 50 bars closing 5000 to 5012.25 on a 572 x 400 raster chart, heat seeded on bars
    // 5 to 20, settled on the pinned clock: the synchronous recording is on screen.
    ChartCanvasV3& seededChart()
    {
        ChartCanvasV3& c = makeShownRasterChart();
        loadBars(series);
        settleFrames(c);
        c.seedHeatHistory(heatEpisodes({{5010.0, 184}, {5008.0, 40}, {5006.5, 90}, {5003.0, 12}},
                                       series.timeMsOf(5), series.timeMsOf(20)));
        settleFrames(c);
        return c;
    }

    // From here on the chart builds its heat on `service`.
    void buildHeatOn(ChartCanvasV3& c, WorkspaceBuildService& service)
    {
        c.steer().workspaceBuild.setServiceForTests(&service);
        setDepthClockMs(0);
    }

    // Drops the heat on screen; the next frame asks for a new layer of the same memory.
    static void askForHeatAgain(ChartCanvasV3& c)
    {
        c.setHeatmapEnabled(false);
        c.setHeatmapEnabled(true);
        c.grab();
    }

    // Until the pool's layer is in the chart's caches.
    static bool heatLayerArrives(const ChartCanvasV3& c)
    {
        return QTest::qWaitFor([&] { return !c.parts().heatLayer.building() && !c.parts().heatLayer.image().isNull(); },
                               kHeatWaitMs);
    }

    BarSeries series;
    WorkspaceBuildService pool{false};
    WorkspaceBuildService inlineService{true};
};

TEST_F(ChartHeatImageTest, TheLayerFromThePoolHasThePixelsOfTheSynchronousRecording)
{
    struct Case {
        const char* name;
        int scaleMode;
        bool inverted;
    };
    const std::vector<Case> cases = {
        {"linear", 0, false},
        {"logarithmic", 1, false},
        {"inverted", 0, true},
    };
    for (const Case& k : cases) {
        setDepthClockMs(testing_support::kChartNowMs);
        ChartCanvasV3& c = seededChart();
        c.setScaleMode(k.scaleMode);
        c.setScaleInverted(k.inverted);
        settleFrames(c);
        ASSERT_FALSE(c.parts().heatLayer.image().isNull()) << k.name;
        const QImage synchronous = c.parts().heatLayer.image().copy();
        const QImage screen = c.parts().rasterSurface.image.copy();

        buildHeatOn(c, pool);
        askForHeatAgain(c);
        ASSERT_TRUE(c.parts().heatLayer.building()) << k.name;
        EXPECT_FALSE(c.parts().heatLayer.hasPicture()) << k.name << ": nothing recorded on the GUI thread";
        ASSERT_TRUE(heatLayerArrives(c));
        EXPECT_EQ(c.parts().heatLayer.image(), synchronous) << k.name;
        c.grab();
        EXPECT_EQ(c.parts().rasterSurface.image, screen) << k.name << ": the blit paints what the recording painted";
        c.steer().workspaceBuild.setServiceForTests(nullptr);
    }
}

TEST_F(ChartHeatImageTest, AResultForAnOutdatedMemoryIsLeftAndTheNewestArrives)
{
    ChartCanvasV3& c = seededChart();
    // The outcome the newest memory must show, recorded synchronously.
    c.seedHeatHistory(heatEpisodes({{5001.0, 400}}, series.timeMsOf(25), series.timeMsOf(40)));
    settleFrames(c);
    const QImage newest = c.parts().heatLayer.image().copy();
    c.steer().liveFeed.clear();
    c.steer().heatLayer.clear();
    c.seedHeatHistory(heatEpisodes({{5010.0, 184}, {5008.0, 40}, {5006.5, 90}, {5003.0, 12}},
                                   series.timeMsOf(5), series.timeMsOf(20)));
    settleFrames(c);

    // Inline: each job is done at submit, its result waits in the queue.
    buildHeatOn(c, inlineService);
    QSignalSpy built(&inlineService, &WorkspaceBuildService::built);
    askForHeatAgain(c);
    ASSERT_TRUE(c.parts().heatLayer.building());
    const uint64_t installs = c.parts().heatLayer.installed();
    c.seedHeatHistory(heatEpisodes({{5001.0, 400}}, series.timeMsOf(25), series.timeMsOf(40)));
    c.grab();

    ASSERT_TRUE(QTest::qWaitFor([&] { return built.count() == 2; }, kHeatWaitMs));
    ASSERT_TRUE(heatLayerArrives(c));
    EXPECT_EQ(c.parts().heatLayer.installed(), installs + 1) << "the first build's memory was outdated when it came";
    EXPECT_EQ(c.parts().heatLayer.image(), newest);
}

TEST_F(ChartHeatImageTest, HeatBuiltForAnotherViewIsNotDrawnWhileTheNewViewsBuildRuns)
{
    ChartCanvasV3& c = seededChart();
    // The most opaque pixel of the old view's heat: drawn, it would change the screen there.
    const QImage old = c.parts().heatLayer.image().copy();
    QPoint strongest;
    for (int y = 0; y < old.height(); ++y)
        for (int x = 0; x < old.width(); ++x)
            if (old.pixelColor(x, y).alpha() > old.pixelColor(strongest).alpha())
                strongest = QPoint(x, y);
    ASSERT_GE(old.pixelColor(strongest).alpha(), 200);

    buildHeatOn(c, inlineService);
    const ChartViewState before = c.parts().timeScale.view();
    ASSERT_TRUE(c.zoomToTimeRange(series.timeMsOf(30), series.timeMsOf(45)));
    c.grab();
    ASSERT_NE(c.parts().timeScale.view().firstBar, before.firstBar);
    ASSERT_TRUE(c.parts().heatLayer.building());
    ASSERT_TRUE(c.parts().heatLayer.hasPicture()) << "the old view's layer is still held";
    const QRgb shown = c.parts().rasterSurface.image.pixel(strongest);
    c.setHeatmapEnabled(false);
    c.grab();
    EXPECT_EQ(c.parts().rasterSurface.image.pixel(strongest), shown) << "the old view's heat stayed off the screen";

    c.setHeatmapEnabled(true);
    c.grab();
    ASSERT_TRUE(heatLayerArrives(c));
    EXPECT_NE(c.parts().heatLayer.image(), old) << "the new view's own layer";
}

TEST_F(ChartHeatImageTest, AChartClosedWhileItsHeatIsBuiltTakesNothing)
{
    ChartCanvasV3& c = seededChart();
    buildHeatOn(c, pool);
    QSignalSpy built(&pool, &WorkspaceBuildService::built);
    askForHeatAgain(c);
    ASSERT_TRUE(c.parts().heatLayer.building());
    owner.reset();
    chart.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return built.count() == 1; }, kHeatWaitMs));
    settle();
    EXPECT_EQ(built.count(), 1) << "the layer was built and left where nobody holds it";
}

TEST_F(ChartHeatImageTest, LiveBooksReachTheScreenThroughThePoolAtTheHeatCadence)
{
    ChartCanvasV3& c = seededChart();
    buildHeatOn(c, pool);
    const ChartViewport vp = [&] {
        ChartViewState whole = c.parts().timeScale.view();
        whole.fraction = 0;
        return c.viewport(whole, c.parts().layerPictures.recordedLow, c.parts().layerPictures.recordedHigh);
    }();
    const auto heatAt = [&](double price, int64_t atMs) {
        const QImage& image = c.parts().heatLayer.image();
        return image.isNull() ? 0
                              : image.pixelColor(int(c.heatTimeToX(atMs, vp)), int(std::floor(vp.priceToY(price))))
                                    .alpha();
    };
    const uint64_t generation = c.parts().heatLayer.generation();
    // The memory's last repaint was the seed; the book comes after the 5 s gap.
    clockMs = series.timeMsOf(44);
    c.ingestDepthBook(c.symbol(), bookWithBid(5002.0, 300));
    clockMs = series.timeMsOf(48);
    c.ingestDepthBook(c.symbol(), bookWithBid(5002.0, 300));
    EXPECT_GT(c.parts().heatLayer.generation(), generation) << "the book counts toward a new layer";
    c.grab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heatAt(5002.0, series.timeMsOf(46)) > 0; }, kHeatWaitMs));
    EXPECT_FALSE(c.parts().heatLayer.building());
}

// A live book asks for a new layer every five seconds: the old heat stays in the base while
// the pool builds, and only the new layer's arrival renders the chart whole.
TEST_F(ChartHeatImageTest, ABookRendersTheChartWholeOnlyWhenItsLayerArrives)
{
    ChartCanvasV3& c = seededChart();
    c.setLastTrade(c.symbol(), 5006.0, 1.0, true);
    buildHeatOn(c, pool);
    settleFrames(c);
    ASSERT_FALSE(c.parts().layerPictures.baseFrame.image().isNull());
    const uint64_t draws = c.perf.draws;
    const uint64_t installs = c.parts().heatLayer.installed();
    clockMs = series.timeMsOf(44);
    c.ingestDepthBook(c.symbol(), bookWithBid(5002.0, 300));
    c.grab();
    ASSERT_TRUE(c.parts().heatLayer.building());
    EXPECT_EQ(c.perf.draws, draws) << "the request alone";
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.parts().heatLayer.installed() == installs + 1; }, kHeatWaitMs));
    c.grab();
    EXPECT_EQ(c.perf.draws, draws + 1) << "the new layer";
}


// The frame as the raster surface or, on the GPU, as the GL canvas would paint it.
QImage drawnFrameOf(ChartCanvasV3& c)
{
    if (!c.parts().gpu.active()) {
        c.grab();
        return c.parts().rasterSurface.image.copy();
    }
    QImage frame(c.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&frame);
    static_cast<SkiaGlCanvasOwner&>(c).renderScene(painter);
    return frame;
}

TEST_F(ChartHeatImageTest, TheGuiThreadNeverRastersTheHeatAndTheLastImageStaysUntilThePoolsLands)
{
    struct Case {
        const char* name;
        std::function<void(ChartCanvasV3&, qint64& steadyMs)> enter;
        bool lastImageShown;
    };
    const std::vector<Case> cases = {
        {"a picture without its image",
         [](ChartCanvasV3& c, qint64&) {
             QPicture picture;
             {
                 QPainter painter(&picture);
                 painter.fillRect(QRect(0, 0, 572, 400), Qt::magenta);
             }
             c.steer().heatLayer.setLayerForTest(QImage(), picture);
             // A whole render, not the base kept from the frame before.
             c.invalidateLayers();
         },
         false},
        {"an easing price range",
         [](ChartCanvasV3& c, qint64& steadyMs) {
             const QPointF at(300, 200);
             QWheelEvent wheel(at, c.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                               Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(&c, &wheel);
             steadyMs += 5;
         },
         true},
        {"the GPU path",
         [](ChartCanvasV3& c, qint64&) {
             testing_support::TestSettings().setValue(QLatin1String(kRenderGpuModeKey), 2);
             c.steer().gpu.hooks = gpuHooksThatNeverPresent();
             c.chooseRenderBackend();
             settle();
             EXPECT_TRUE(c.parts().gpu.active());
             c.markFrameDirty();
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        setDepthClockMs(testing_support::kChartNowMs);
        ChartCanvasV3& c = seededChart();
        ASSERT_FALSE(c.parts().heatLayer.image().isNull());
        buildHeatOn(c, pool);
        const uint64_t rasters = c.perf.heatGuiRasters;
        k.enter(c, steadyMs);
        // Where the strongest level rests, in the range the frame shows.
        const auto heatPixel = [&c, this](const QImage& frame) {
            ChartViewState whole = c.parts().timeScale.view();
            whole.fraction = 0;
            const ChartViewport vp
                = c.viewport(whole, c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh());
            return frame.pixel(int(c.heatTimeToX(series.timeMsOf(12), vp)), int(std::floor(vp.priceToY(5010.0))));
        };

        const QRgb meanwhile = heatPixel(drawnFrameOf(c));
        EXPECT_EQ(c.perf.heatGuiRasters, rasters);
        const bool rebuilding = c.parts().heatLayer.building();
        c.setHeatmapEnabled(false);
        const QRgb withoutHeat = heatPixel(drawnFrameOf(c));
        EXPECT_EQ(meanwhile != withoutHeat, k.lastImageShown) << "the last image drawn meanwhile";

        c.setHeatmapEnabled(true);
        drawnFrameOf(c);
        ASSERT_TRUE(rebuilding || c.parts().heatLayer.building()) << "the pool makes the image";
        ASSERT_TRUE(heatLayerArrives(c));
        EXPECT_NE(heatPixel(drawnFrameOf(c)), withoutHeat) << "the pool's image drawn";
        EXPECT_EQ(c.perf.heatGuiRasters, rasters);
        c.steer().workspaceBuild.setServiceForTests(nullptr);
    }
}

} // namespace
} // namespace veltrane
