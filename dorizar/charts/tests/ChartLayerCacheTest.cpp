// The cached layer pictures and their images: what is recorded when, what the pictures
// hold, and how an off-thread rasterisation is kept, repeated or dropped.
#include "charts/ChartLayerCache.h"

#include "ChartOwnerFixture.h"
#include "ThreadNames.h"
#include "services/tests/ChildTestProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QWheelEvent>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::chartTestApp;

// A target of every pixel different, so any pixel a draw touches shows.
QImage noisyTarget(QSize size)
{
    QImage target(size, QImage::Format_RGB32);
    // Neighbouring pixels differ by 7 in red across and by 13 in green down, with wrap-around, so
    // painting over a pixel that should be left alone is unlikely to match by chance.
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            target.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    }
    return target;
}

TEST(SparseLayerImageTest, DrawsTheSamePixelsAsTheWholeImageAndOnlyItsPaintedTiles)
{
    struct Case {
        const char* name;
        qreal ratio;
        std::vector<std::pair<QPoint, QRgb>> pixels; // device pixels, premultiplied
        int paintedTiles;
    };
    // Tiles are 16 device pixels wide whatever the ratio, so x 15 is still in the first tile, and
    // 31 and 32 are in two different ones. A pixel of alpha 0 with colour left in it counts as
    // painted: in premultiplied source-over the source colour is added as it is, so leaving it out
    // would change the result.
    const std::vector<Case> cases = {
        {"nothing painted", 1.0, {}, 0},
        {"one opaque pixel on a tile's last column", 1.0, {{QPoint(15, 3), qRgb(255, 0, 0)}}, 1},
        {"a faint pixel and one of alpha 0 with colour left in it", 1.0,
         {{QPoint(40, 40), qPremultiply(qRgba(0, 255, 0, 3))}, {QPoint(100, 7), qRgba(9, 0, 0, 0)}}, 2},
        {"two tiles side by side at ratio 2", 2.0, {{QPoint(31, 0), qRgb(1, 2, 3)}, {QPoint(32, 0), qRgb(4, 5, 6)}}, 2},
        {"an odd ratio rounds outwards", 1.5, {{QPoint(47, 47), qRgb(200, 100, 50)}}, 1},
    };
    for (const Case& c : cases) {
        const QSize device(160, 96);
        QImage layer(device, QImage::Format_ARGB32_Premultiplied);
        // The colours are then written straight into the scan lines, at device coordinates and
        // already premultiplied, so that faint values and colour under alpha 0 reach the layer
        // exactly as listed.
        layer.fill(Qt::transparent);
        for (const auto& [at, colour] : c.pixels)
            reinterpret_cast<quint32*>(layer.scanLine(at.y()))[at.x()] = colour;
        layer.setDevicePixelRatio(c.ratio);
        const SparseLayerImage sparse(layer);

        QImage whole = noisyTarget(device);
        // Both targets start from the same pixels, so a difference at the end comes from the
        // drawing.
        QImage clipped = whole.copy();
        whole.setDevicePixelRatio(c.ratio);
        clipped.setDevicePixelRatio(c.ratio);
        {
            QPainter painter(&whole);
            painter.drawImage(QPointF(0, 0), layer);
        }
        {
            QPainter painter(&clipped);
            sparse.draw(painter);
        }
        EXPECT_EQ(clipped, whole) << c.name;

        int tiles = 0;
        for (int y = 0; y < device.height(); y += SparseLayerImage::kTilePixels) {
            for (int x = 0; x < device.width(); x += SparseLayerImage::kTilePixels) {
                // Tests each tile by its centre, turned into logical units. The region is in whole
                // logical pixels and may reach a little past a tile, but not as far as the next
                // centre: at ratio 1.5 the tile from 32 to 48 spans 21.3 to 32, and the
                // neighbouring centres are at 16 and 37.3.
                const QPointF centre = QPointF(x + 8, y + 8) / c.ratio;
                tiles += sparse.paintedRegion().contains(centre.toPoint()) ? 1 : 0;
            }
        }
        EXPECT_EQ(tiles, c.paintedTiles) << c.name;
    }
}

// Scattered tiles over a tall layer: its painted region is many rectangles.
QImage scatteredLayer(QSize device, qreal ratio)
{
    QImage layer(device, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    for (int y = 0; y < device.height(); y += 11) {
        // Alpha runs from 40 to 239, so the pixels are partly transparent, and one blended twice
        // where rectangles overlap comes out different from one blended once. The start shifts
        // with each row, which keeps the tiles from lining up in columns.
        for (int x = (y * 3) % 37; x < device.width(); x += 37)
            reinterpret_cast<quint32*>(layer.scanLine(y))[x] = qPremultiply(qRgba(x % 256, y % 256, 90, 40 + (x + y) % 200));
    }
    layer.setDevicePixelRatio(ratio);
    return layer;
}

// The reference is the plain way to do it: clip the painter to the region and draw the whole
// image. The sparse draw gets the region as an argument instead, and has to match it pixel for
// pixel.
TEST(SparseLayerImageTest, DrawnWithinARegionOrUnderTheCallersClipItTouchesWhatTheClippedWholeImageTouches)
{
    struct Case {
        const char* name;
        qreal ratio;
        bool callerClip;
        QPainter::CompositionMode mode;
    };
    const std::vector<Case> cases = {
        {"ratio 1", 1.0, false, QPainter::CompositionMode_SourceOver},
        {"ratio 2", 2.0, false, QPainter::CompositionMode_SourceOver},
        {"ratio 1.5", 1.5, false, QPainter::CompositionMode_SourceOver},
        {"under the caller's own clip", 1.0, true, QPainter::CompositionMode_SourceOver},
        {"another composition", 1.0, false, QPainter::CompositionMode_Plus},
    };
    const QSize device(240, 360);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage layer = scatteredLayer(device, c.ratio);
        const SparseLayerImage sparse(layer);
        const QSize logical = (QSizeF(device) / c.ratio).toSize();
        // A strip along the top, a column at the right and a strip along the bottom, which overlap
        // in the corners. The region is in logical pixels, so at ratio 1.5 the 240 x 360 device
        // image is measured as 160 x 240.
        QRegion within(QRect(QPoint(0, 0), QSize(logical.width(), 30)));
        within += QRect(logical.width() - 50, 0, 50, logical.height());
        within += QRect(0, logical.height() - 20, logical.width(), 20);
        const QRect callerClip(10, 10, logical.width() / 2, logical.height() / 2);

        QImage expected = noisyTarget(device);
        QImage drawn = expected.copy();
        expected.setDevicePixelRatio(c.ratio);
        drawn.setDevicePixelRatio(c.ratio);
        {
            QPainter painter(&expected);
            painter.setCompositionMode(c.mode);
            if (c.callerClip)
                painter.setClipRect(callerClip);
            // Intersects, so that a clip set by the caller keeps its effect; replacing it would
            // let the reference paint outside that clip.
            painter.setClipRegion(within, Qt::IntersectClip);
            painter.drawImage(QPointF(0, 0), layer);
        }
        {
            QPainter painter(&drawn);
            painter.setCompositionMode(c.mode);
            if (c.callerClip)
                painter.setClipRect(callerClip);
            sparse.draw(painter, within);
            // Checked while the painter is still open: the draw may clip for its own use but has
            // to put the caller's state back, including having no clip at all.
            EXPECT_EQ(painter.hasClipping(), c.callerClip) << "the caller's clip is as it was";
        }
        EXPECT_EQ(drawn, expected);
    }
}

constexpr const char* kPaintThreadsChildVar = "VELTRANE_TEST_SPARSE_LAYER_THREADS";

// Qt's raster engine splits a blend of many spans across threads of its own and waits
// for them; on a busy machine the wait is where a frame's time goes. Only a process in
// which nothing has painted yet shows whether the draw started them.
TEST(SparseLayerPaintThreadsChild, ATallLayerIsDrawnOnTheCallingThreadAlone)
{
    // In an ordinary run the variable is missing and the test skips. It would prove nothing there,
    // since earlier tests may have started the threads already.
    if (!qEnvironmentVariableIsSet(kPaintThreadsChildVar))
        GTEST_SKIP() << "runs in the child its parent starts";
    chartTestApp();
    // Counted after the application is up, so threads that starting it may create are not blamed
    // on the draw.
    const int before = testing_support::qtPoolThreads();
    const QSize device(900, 1200);
    const SparseLayerImage sparse(scatteredLayer(device, 1.0));
    QImage target(device, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        QPainter painter(&target);
        sparse.draw(painter);
        // The second draw takes the region path, over a strip along the top and a column at the
        // right that reaches down the whole height, so that both ways of drawing are covered.
        QRegion within(QRect(0, 0, 900, 47));
        within += QRect(764, 0, 136, 1200);
        sparse.draw(painter, within);
    }
    EXPECT_EQ(testing_support::qtPoolThreads(), before);
}

TEST(SparseLayerImageTest, ATallLayerIsDrawnOnTheCallingThreadAlone)
{
    chartTestApp();
    // The string has to match the child test's suite and name, and the variable has to be set, or
    // the child would skip itself.
    testing_support::expectPassesInChild("SparseLayerPaintThreadsChild.ATallLayerIsDrawnOnTheCallingThreadAlone",
                                          {{QString::fromLatin1(kPaintThreadsChildVar), QStringLiteral("1")}});
    testing_support::expectStartsEveryChild("SparseLayerPaintThreadsChild", {"ATallLayerIsDrawnOnTheCallingThreadAlone"});
}

// A 10 x 10 logical square at (10, 10).
QPicture squarePicture()
{
    // A QPicture holds painter commands and no pixels, so the same square can be rasterised at any
    // ratio later.
    QPicture picture;
    QPainter painter(&picture);
    painter.fillRect(QRectF(10, 10, 10, 10), Qt::red);
    return picture;
}

TEST(LayerRasterTest, PictureLandsAtDevicePixelsOfTheRatio)
{
    chartTestApp();
    struct Case {
        const char* name;
        qreal dpr;
    };
    for (const Case& k : {Case{"ratio 1", 1.0}, Case{"ratio 2", 2.0}, Case{"ratio 1.5", 1.5}}) {
        SCOPED_TRACE(k.name);
        const QSize size = layerDeviceSize(100, 50, k.dpr);
        // Each side is scaled and rounded by itself: 100 x 50 at ratio 1.5 is 150 x 75.
        EXPECT_EQ(size, QSize(int(std::lround(100 * k.dpr)), int(std::lround(50 * k.dpr))));
        const QImage image = rasterizeLayerPicture(squarePicture(), size, k.dpr);
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        // The square covers 10 to 20 in logical units, so 15 is inside and 25 and 5 are outside.
        // At ratio 1.5 it covers device pixels 15 to 30, and the probes are at 22, 37 and 7.
        const int inside = int(15 * k.dpr);
        const int outside = int(25 * k.dpr);
        EXPECT_EQ(image.pixelColor(inside, inside), QColor(Qt::red));
        EXPECT_EQ(qAlpha(image.pixel(outside, outside)), 0) << "cleared to transparent";
        EXPECT_EQ(qAlpha(image.pixel(int(5 * k.dpr), inside)), 0);
    }
    // An empty picture gives a null image, not a transparent one, so a caller has to check for it.
    EXPECT_TRUE(rasterizeLayerPicture(QPicture(), QSize(10, 10), 1.0).isNull());
    EXPECT_EQ(layerDeviceSize(0, 0, 2.0), QSize(1, 1)) << "never an empty surface";
}

TEST(LayerRasterTest, ALayerPaintedAgainReusesASpareOnlyWhenItFitsAndNobodyElseHoldsIt)
{
    chartTestApp();
    const QSize size(64, 32);
    const auto painted = [](QSize of, QImage::Format format) {
        QImage image(of, format);
        image.fill(Qt::red);
        return image;
    };
    struct Case {
        const char* name;
        QImage spare;
        bool heldElsewhere;
        QSize asked;
        bool reused;
    };
    const std::vector<Case> cases = {
        {"a spare of the size, held by nobody else", painted(size, QImage::Format_ARGB32_Premultiplied), false, size,
         true},
        {"a spare someone still holds", painted(size, QImage::Format_ARGB32_Premultiplied), true, size, false},
        {"a spare of another size", painted(QSize(32, 32), QImage::Format_ARGB32_Premultiplied), false, size, false},
        {"a spare of another format", painted(size, QImage::Format_RGB32), false, size, false},
        {"no spare", QImage(), false, size, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A deep copy, because the list of cases keeps its own reference to the spare. Passed on
        // as it is, the image would count as shared and even the first case could not reuse it.
        QImage spare = k.spare.copy();
        // Copying a QImage shares its pixels, which is what makes the spare held by somebody else.
        const QImage holder = k.heldElsewhere ? spare : QImage();
        // constBits() reads the address without detaching; bits() would make a shared image copy
        // its pixels first and change what is being tested.
        const uchar* spareBits = spare.constBits();
        // Moved in, so that this test keeps no reference of its own and a spare without a holder
        // has a single owner.
        const QImage image = reusedLayerImage(std::move(spare), k.asked, 2.0);
        ASSERT_EQ(image.size(), k.asked);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image.devicePixelRatio(), 2.0);
        // The same address means that the spare's buffer was taken over, a different one that a
        // new buffer was made.
        EXPECT_EQ(image.constBits() == spareBits, k.reused);
        bool clear = true;
        // A reused buffer arrives full of red, so it has to be cleared before it is handed out;
        // otherwise the old layer would show through the new one.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                clear = clear && image.pixel(x, y) == 0;
        }
        EXPECT_TRUE(clear) << "nothing of the spare's pixels is left";
        if (k.heldElsewhere) {
            EXPECT_EQ(holder.pixelColor(3, 3), QColor(Qt::red)) << "the holder's pixels are untouched";
        }
    }
    EXPECT_TRUE(reusedLayerImage(QImage(), QSize(), 1.0).isNull());
}

// The finished image comes back through the target's event queue, together with the generation and
// key the job was given, so that the receiver can tell which request it answers.
TEST(LayerRasterTest, JobForAGoneTargetDeliversNothing)
{
    chartTestApp();
    int delivered = 0;
    QImage got;
    auto target = std::make_unique<QObject>();
    auto* kept = new LayerRasterJob(QPointer<QObject>(target.get()), squarePicture(), QSize(40, 40), 1.0, 7, 9,
                                    [&](const QImage& image, uint64_t generation, uint64_t key) {
                                        ++delivered;
                                        got = image;
                                        EXPECT_EQ(generation, 7u);
                                        EXPECT_EQ(key, 9u);
                                    });
    QThreadPool::globalInstance()->start(kept);
    QThreadPool::globalInstance()->waitForDone();
    // When the pool is done the image is made but not yet delivered; that happens when the posted
    // events are sent on this thread.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(got.pixelColor(15, 15), QColor(Qt::red));

    auto* orphan = new LayerRasterJob(QPointer<QObject>(target.get()), squarePicture(), QSize(40, 40), 1.0, 8, 9,
                                      [&](const QImage&, uint64_t, uint64_t) { ++delivered; });
    QThreadPool::globalInstance()->start(orphan);
    QThreadPool::globalInstance()->waitForDone();
    // Destroyed after the job has finished and before its result is delivered, the narrowest
    // moment for a chart to close. The callback must not run then, as it could refer to a chart
    // that no longer exists.
    target.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(delivered, 1) << "the chart closed while the job ran";
}

// Base for the tests that need a whole chart on screen. shownChart() returns once the frames have
// settled, so a counter read after it starts from rest.
class ChartLayerCacheTest : public ChartOwnerFixture {
protected:
    // 50 bars on a 572 x 400 raster chart: a 500 px plot, 10 px a bar.
    ChartCanvasV3& shownChart(int bars = testing_support::kFiftyBars)
    {
        ChartCanvasV3& c = makeShownRasterChart();
        // Zero bars is a case of its own: the chart is shown with no history at all.
        if (bars > 0) {
            BarSeries series;
            series.count = bars;
            loadBars(series);
        }
        settleFrames(c);
        return c;
    }

    static void drainPool()
    {
        // The order matters: the pool finishes its jobs first, then settle() processes the events
        // that bring the images to the chart. The other way round a result could still be waiting.
        QThreadPool::globalInstance()->waitForDone();
        settle();
    }

};

TEST_F(ChartLayerCacheTest, WithoutVisibleBarsTheMainPictureIsEmptyAndShared)
{
    ChartCanvasV3& c = shownChart(0);
    ASSERT_TRUE(c.parts().layerPictures.main);
    // With nothing to leave out, the three roles share one picture, so comparing the pointers is
    // enough.
    EXPECT_EQ(c.parts().layerPictures.variant(), c.parts().layerPictures.main);
    EXPECT_EQ(c.parts().layerPictures.lite(), c.parts().layerPictures.variant());
    EXPECT_FALSE(c.parts().heatLayer.hasPicture());
    c.rasterizeMainLayer();
    const QImage& image = c.parts().layerPictures.image;
    ASSERT_FALSE(image.isNull());
    // Samples every fourth pixel in both directions, which keeps the scan short.
    int painted = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            painted += qAlpha(image.pixel(x, y)) != 0;
    EXPECT_EQ(painted, 0) << "nothing recorded without bars";
}

TEST_F(ChartLayerCacheTest, TheLastLoadedBarIsNeverInThePicture)
{
    ChartCanvasV3& c = shownChart();
    // The volume profile's lines cross every column.
    c.setVolumeProfileEnabled(false);
    settleFrames(c);
    ASSERT_EQ(c.visibleBarCount(), 50);
    c.rasterizeMainLayer();
    const QImage& image = c.parts().layerPictures.image;
    ASSERT_FALSE(image.isNull());
    // The probes are placed with the view's fraction taken out and with the price range the
    // picture was recorded at, because they look into the recorded image and not at what the
    // screen shows now.
    ChartViewState whole = c.parts().timeScale.view();
    whole.fraction = 0;
    const ChartViewport vp
        = c.viewport(whole, c.parts().layerPictures.recordedLow, c.parts().layerPictures.recordedHigh);
    // Each bar's body spans its open to close: probe the column at its centre.
    const auto columnPainted = [&](int64_t index) {
        // barToX() gives a logical position, while the image is addressed in device pixels.
        const int x = int(vp.barToX(uint64_t(index)) * image.devicePixelRatio());
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
        }
        return false;
    };
    // With 50 bars loaded, 49 is the last one and may still change, so it is left out; 48 is the
    // newest that goes into the picture.
    EXPECT_TRUE(columnPainted(47));
    EXPECT_TRUE(columnPainted(48)) << "the last completed bar is cached";
    EXPECT_FALSE(columnPainted(49)) << "the forming bar is the live pass's";
}

TEST_F(ChartLayerCacheTest, RecordingFollowsTheLayerKeyNotEveryFrame)
{
    ChartCanvasV3& c = shownChart();
    const uint64_t recorded = c.perf.layerRec;
    c.prepareFrame();
    c.prepareFrame();
    EXPECT_EQ(c.perf.layerRec, recorded) << "an unchanged frame records nothing";

    struct Case {
        const char* name;
        std::function<void(ChartCanvasV3&)> change;
    };
    const std::vector<Case> cases = {
        {"a layer toggle",
         [](ChartCanvasV3& chart) {
             chart.setVolumeProfileEnabled(!chart.parts().overlaySwitches.isVolumeProfileEnabled());
         }},
        {"the candle style",
         [](ChartCanvasV3& chart) { chart.setCandleStyle(chart.parts().seriesPainter.candleStyle() == 1 ? 2 : 1); }},
        {"the scale inversion",
         [](ChartCanvasV3& chart) { chart.setScaleInverted(!chart.parts().plotGeometry.inverted); }},
        {"the chart type",
         [](ChartCanvasV3& chart) { chart.setChartType(chart.parts().seriesPainter.chartType() == 0 ? 1 : 0); }},
    };
    // The changes pile up on one chart. Each reads the current setting and switches to another, so
    // that it is a real change whatever the earlier cases left. The first frame after it has to
    // record exactly once, the second not at all.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const uint64_t before = c.perf.layerRec;
        k.change(c);
        c.prepareFrame();
        EXPECT_EQ(c.perf.layerRec, before + 1);
        c.prepareFrame();
        EXPECT_EQ(c.perf.layerRec, before + 1);
    }
}

TEST_F(ChartLayerCacheTest, VariantAndLitePicturesAreMadeOnlyWhenTheyDiffer)
{
    ChartCanvasV3& c = shownChart();
    // Both are switched off so that nothing separates the roles: main, variant and lite are then
    // the same pointer.
    c.setVolumeProfileEnabled(false);
    c.setAreaFillEnabled(false);
    c.prepareFrame();
    EXPECT_EQ(c.parts().layerPictures.variant(), c.parts().layerPictures.main) << "no study needs a variant";
    EXPECT_EQ(c.parts().layerPictures.lite(), c.parts().layerPictures.variant()) << "no heavy layer is on";

    c.setVolumeProfileEnabled(true);
    c.prepareFrame();
    ASSERT_TRUE(c.parts().layerPictures.lite());
    EXPECT_NE(c.parts().layerPictures.lite(), c.parts().layerPictures.variant())
        << "the profile is left out of the lite picture";
}

// A new result on a settled, still chart records the main picture only; the variant (the
// VWAP bands) and the lite picture (the profile left out) come when a frame first asks,
// the same pictures an eager recording makes.
TEST_F(ChartLayerCacheTest, AStillChartRecordsOnlyTheMainPictureUntilAnotherIsAskedFor)
{
    ChartCanvasV3& c = shownChart();
    // The profile is what the lite picture leaves out. If it were off, lite and variant would be
    // one picture and the count of three below could not be reached.
    ASSERT_TRUE(c.parts().overlaySwitches.isVolumeProfileEnabled());
    c.addStudy(QStringLiteral("vwapbands"));
    settleFrames(c);
    ASSERT_FALSE(c.parts().priceScale.isEasing());
    // Counts single pictures, whereas perf.layerRec elsewhere in these tests counts recordings;
    // the difference shows here, where one recording can lead to three pictures.
    const uint64_t before = c.parts().layerPictures.picturesRecorded;
    c.invalidateLayers();
    c.prepareFrame();
    EXPECT_EQ(c.parts().layerPictures.picturesRecorded, before + 1) << "the main picture alone";

    // Two recordings are separate objects even when they hold the same drawing, so they are
    // compared by the pixels they make at ratio 1.
    const auto pixels = [&c](const QPicture& picture) { return rasterizeLayerPicture(picture, c.size(), 1.0); };
    // The call itself records the picture when it is missing, so these checks are also what raises
    // the count: one for the variant and one for the lite picture, from before + 1 to before + 3.
    ASSERT_TRUE(c.parts().layerPictures.variant());
    EXPECT_NE(c.parts().layerPictures.variant(), c.parts().layerPictures.main) << "the band makes a variant";
    ASSERT_TRUE(c.parts().layerPictures.lite());
    EXPECT_NE(c.parts().layerPictures.lite(), c.parts().layerPictures.variant());
    EXPECT_EQ(c.parts().layerPictures.picturesRecorded, before + 3);
    c.parts().layerPictures.variant();
    c.parts().layerPictures.lite();
    EXPECT_EQ(c.parts().layerPictures.picturesRecorded, before + 3) << "each is made once";
    EXPECT_EQ(pixels(*c.parts().layerPictures.variant()),
              pixels(*c.recordLayerPicture(ChartCanvasV3::LayerRole::Variant)));
    EXPECT_EQ(pixels(*c.parts().layerPictures.lite()), pixels(*c.recordLayerPicture(ChartCanvasV3::LayerRole::Lite)));
}

// A heat picture needs both the switch and some history. Switching off has to drop the image along
// with the picture, or the old heat would stay available to draw.
TEST_F(ChartLayerCacheTest, HeatPictureFollowsTheSwitchAndTheHistory)
{
    ChartCanvasV3& c = shownChart();
    c.setHeatmapEnabled(true);
    c.prepareFrame();
    EXPECT_FALSE(c.parts().heatLayer.hasPicture()) << "no heat history yet";

    // The level's times are taken from the test's own clock, from ten minutes to one minute ago,
    // which places it among the bars on screen.
    const qint64 now = clockMs;
    c.seedHeatHistory(QJsonArray{QJsonObject{{"p", 5005.0}, {"s", 40.0}, {"t0", double(now - 600000)},
                                             {"t1", double(now - 60000)}}});
    c.prepareFrame();
    EXPECT_TRUE(c.parts().heatLayer.hasPicture());

    c.setHeatmapEnabled(false);
    c.prepareFrame();
    EXPECT_FALSE(c.parts().heatLayer.hasPicture());
    EXPECT_TRUE(c.parts().heatLayer.image().isNull());
}

// The fixture pins the depth clock, which alone makes every main-layer image synchronous.
TEST_F(ChartLayerCacheTest, PinnedClockKeepsTheMainLayerImageSynchronous)
{
    ChartCanvasV3& c = shownChart();
    // A line chart's main layer reaches to the last price, so the trade below changes the layer
    // itself.
    c.setChartType(1);
    settleFrames(c);
    ASSERT_FALSE(c.parts().layerPictures.image.isNull());
    // The generation goes up with each pool job, so it shows whether an image was made on the
    // pool, while perf.imgRaster counts finished images from either way.
    const uint64_t generation = c.parts().layerPictures.raster.generation();
    const uint64_t rasters = c.perf.imgRaster;
    const uint64_t recorded = c.perf.layerRec;
    // Only the last price moves; no bar is loaded and no setting is touched.
    c.setLastTrade(c.symbol(), 5012.0, 1.0, true);
    settleFrames(c);
    EXPECT_GT(c.perf.layerRec, recorded) << "a line chart ends at the last print";
    EXPECT_EQ(c.parts().layerPictures.raster.generation(), generation) << "no pool job";
    EXPECT_GT(c.perf.imgRaster, rasters) << "made again within a frame";
    EXPECT_FALSE(c.parts().layerPictures.image.isNull());
}

TEST_F(ChartLayerCacheTest, AnEasingPriceZoomStretchesThePicturesUntilItSettles)
{
    ChartCanvasV3& c = shownChart();
    const uint64_t recorded = c.perf.layerRec;
    const QPointF at(300, 200);
    // One wheel notch, 120 units, with Ctrl held, sent to the chart as a real event so that the
    // zoom starts the way a user would start it.
    QWheelEvent wheel(at, c.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&c, &wheel);
    steadyMs += 5; // a tenth of the way
    c.grab();
    ASSERT_TRUE(c.parts().priceScale.isEasing());
    EXPECT_EQ(c.perf.layerRec, recorded) << "within 6 % of the span the old pictures are stretched";
    // The displayed range has moved on while the recorded one has not; the gap between the two is
    // what the stretching has to bridge.
    EXPECT_NE(c.parts().layerPictures.recordedHigh, c.parts().priceScale.displayHigh());

    settleFrames(c);
    EXPECT_GT(c.perf.layerRec, recorded);
    // Stretched pictures may be shown only while the range is moving. Once it rests, the recorded
    // range has to equal the displayed one, or lines and text would stay distorted.
    EXPECT_DOUBLE_EQ(c.parts().layerPictures.recordedLow, c.parts().priceScale.displayLow())
        << "recorded again at the settled range";
    EXPECT_DOUBLE_EQ(c.parts().layerPictures.recordedHigh, c.parts().priceScale.displayHigh());
    EXPECT_FALSE(c.parts().layerPictures.image.isNull());
}

// Turns on the off-thread path that the pinned clock of the base class keeps shut. Each test then
// drives a chart up to a running job and checks what is on screen before and after the result
// lands.
class ChartAsyncRasterTest : public ChartLayerCacheTest {
protected:
    // Pixel for pixel, whatever else the two images carry.
    static bool samePixels(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size() || a.format() != b.format())
            return false;
        // Counts just the bytes that hold pixels. A scan line may be padded at its end, and those
        // bytes have no defined value.
        const size_t rowBytes = size_t(a.width()) * size_t(a.depth() / 8);
        for (int y = 0; y < a.height(); ++y) {
            if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
                return false;
        }
        return true;
    }

    // With the clock unpinned a content change refreshes the image off the GUI thread.
    ChartCanvasV3& asyncChart()
    {
        ChartCanvasV3& c = shownChart();
        // The first image is made while the clock is still pinned, so it is there at once. Only
        // then is the clock released with 0, so that the next change in content goes to the pool.
        c.grab();
        setDepthClockMs(0);
        return c;
    }
};

TEST_F(ChartAsyncRasterTest, ContentChangeKeepsTheOldImageUntilTheNewOneArrives)
{
    ChartCanvasV3& c = asyncChart();
    ASSERT_FALSE(c.parts().layerPictures.image.isNull());
    // Shares the image's pixels and keeps its cache key, which is how the test tells the old image
    // from the new one.
    const QImage before = c.parts().layerPictures.image;
    const uint64_t generation = c.parts().layerPictures.raster.generation();
    const uint64_t rasters = c.perf.imgRaster;
    // Records by hand, without any change to the chart, so just the path from the picture to its
    // image is under test.
    c.recordLayers();
    EXPECT_TRUE(c.parts().layerPictures.raster.inFlight());
    EXPECT_EQ(c.parts().layerPictures.raster.generation(), generation + 1);
    EXPECT_EQ(c.parts().layerPictures.image.cacheKey(), before.cacheKey()) << "the old image stays on screen";
    drainPool();
    EXPECT_FALSE(c.parts().layerPictures.raster.inFlight());
    // The finished image is counted when it lands, not when the job starts.
    EXPECT_EQ(c.perf.imgRaster, rasters + 1);
    EXPECT_NE(c.parts().layerPictures.image.cacheKey(), before.cacheKey());
}

// Volume on the forming bar moves the VWAP's last point and no price: the layers are
// recorded again and made on the pool, and once the image arrives the chart shows it, as
// a chart drawn anew would.
TEST_F(ChartAsyncRasterTest, TheImageFromThePoolReachesTheScreen)
{
    // Not asyncChart(): the study has to be added and its frames settled while the clock is still
    // pinned, so that the only job is the one the new volume causes.
    ChartCanvasV3& c = shownChart();
    c.addStudy(QStringLiteral("vwap"));
    settleFrames(c);
    setDepthClockMs(0);
    c.grab();
    ASSERT_FALSE(c.parts().layerPictures.image.isNull());
    const BarSeries series;
    QJsonArray bars;
    for (int i = 0; i < series.count; ++i) {
        QJsonObject bar = testing_support::barJson(series, i);
        // Only the last bar differs from the history already loaded, and only in its volume.
        if (i + 1 == series.count)
            bar[QStringLiteral("volume")] = 50000.0;
        bars.append(bar);
    }
    // The bars go in through the shared store, under the chart's own symbol and timeframe, so the
    // chart learns of them the way it learns of any new history.
    SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                            QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), bars}}).toJson());
    settle();
    // Taken while the job is still running, so it shows the old layer image. The result has to be
    // seen replacing it.
    const QImage before = c.grab().toImage();
    ASSERT_TRUE(c.parts().layerPictures.raster.inFlight()) << "the forming bar's study point changed the layer";
    drainPool();
    const QImage shown = c.grab().toImage();
    EXPECT_NE(shown, before);
    // Throws the pool's image away, so that the next grab renders every layer anew and serves as
    // the reference.
    c.invalidateLayers();
    EXPECT_EQ(shown, c.grab().toImage()) << "the same picture as a full render of the new layers";
}

// The minute's new bar reaches every chart at once: its live frames, the range's easing
// after it among them, leave the layer's image to the pool and keep the frame before on
// screen until the image lands, the same image a synchronous frame makes.
TEST_F(ChartAsyncRasterTest, ANewBarsLiveFramesMakeTheLayerImageOnThePool)
{
    ChartCanvasV3& c = asyncChart();
    // repaint() does nothing on a window that is not visible yet, and the frames below would then
    // go uncounted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    ASSERT_FALSE(c.parts().layerPictures.image.isNull());
    BarSeries series;
    series.count = testing_support::kFiftyBars + 1;
    // One bar more and an end one minute later: the earlier bars keep their times and just one is
    // new. The clock moves by the same minute, so that this bar is the current one.
    series.lastMs += 60'000;
    clockMs += 60'000;
    loadBars(series);
    const uint64_t rasters = c.perf.imgRaster;
    QImage before;
    // Plays frames 16 ms apart until one has to wait for its image, and gives up after 60, nearly
    // a second, so that a chart that never waits fails the test instead of hanging it.
    for (int frame = 0; frame < 60 && c.perf.layerWaits == 0; ++frame) {
        steadyMs += 16;
        // A deep copy from before the frame: the surface is painted in place, so a shared one
        // could not be relied on. When the loop ends, it holds what was on screen just before the
        // frame that waited.
        before = c.parts().rasterSurface.image.copy();
        c.frameTick();
        c.repaint();
    }
    EXPECT_EQ(c.perf.imgRaster, rasters) << "no image made on the GUI thread";
    ASSERT_EQ(c.perf.layerWaits, 1u) << "the settled range waits for its image";
    ASSERT_TRUE(c.parts().layerPictures.raster.inFlight());
    EXPECT_TRUE(samePixels(c.parts().rasterSurface.image, before)) << "the frame before stays";

    const uint64_t draws = c.perf.draws;
    drainPool();
    // The landed image renders the scene whole: at the frame the pacer grants it.
    c.frameTick();
    c.repaint();
    EXPECT_EQ(c.perf.imgRaster, rasters + 1) << "the pool's image landed";
    EXPECT_EQ(c.perf.draws, draws + 1);
    const QImage landed = c.parts().layerPictures.image;
    c.invalidateLayers();
    c.grab();
    EXPECT_FALSE(c.parts().layerPictures.raster.inFlight()) << "a grab makes its image synchronously";
    // The two images come from the same content by different ways, so equal pixels mean that the
    // thread they were made on leaves no trace.
    EXPECT_TRUE(samePixels(c.parts().layerPictures.image, landed)) << "the pool's image is the synchronous one";
}

// A hidden chart drawn for a picture: its main layer is made on the pool before the draw,
// at the size the chart was given while hidden, and the draw uses it as it is.
TEST_F(ChartAsyncRasterTest, AHiddenChartsDrawOffScreenWaitsForItsMainLayerFromThePool)
{
    ChartCanvasV3& c = asyncChart();
    c.hide();
    c.resize(c.width() + 40, c.height() + 20);
    // Qt holds back the resize event of a hidden widget until it is shown, so the surface is
    // rebuilt by hand for the new size.
    c.rebuildRasterSurface();
    // The new plot height eases the range, and a draw while it eases replays the pictures
    // instead of an image: the range settles first.
    for (int frame = 0; frame < 30 && (frame == 0 || c.parts().priceScale.isEasing()); ++frame) {
        steadyMs += 1000;
        c.prepareFrame();
    }
    ASSERT_FALSE(c.parts().priceScale.isEasing());
    // Makes the image out of date, so that the call below has something to wait for.
    c.invalidateLayers();
    int readyCalls = 0;
    const uint64_t rasters = c.perf.imgRaster;
    c.prepareOffscreenDraw([&readyCalls] { ++readyCalls; });
    // The callback must not run before the image is there, or the draw would have to make one on
    // the GUI thread.
    EXPECT_EQ(readyCalls, 0) << "waits for the pool";
    ASSERT_TRUE(c.parts().layerPictures.raster.inFlight());
    EXPECT_EQ(c.perf.imgRaster, rasters) << "nothing rasterised on the GUI thread";
    drainPool();
    ASSERT_EQ(readyCalls, 1);
    ASSERT_FALSE(c.parts().layerPictures.image.isNull());
    const qint64 landed = c.parts().layerPictures.image.cacheKey();
    // The grab has to find an image of the right size and content and use it as it is; an
    // unchanged cache key afterwards shows that it made none of its own.
    const QImage shot = c.grab().toImage();
    EXPECT_EQ(shot.size(), c.size());
    EXPECT_EQ(c.parts().layerPictures.image.cacheKey(), landed) << "the draw used the pool's image";
    EXPECT_TRUE(c.parts().layerPictures.baseFrame.image().isNull()) << "no live pass on screen to keep a base for";
    EXPECT_TRUE(samePixels(c.parts().layerPictures.image,
                           rasterizeLayerPicture(*c.parts().layerPictures.main, c.parts().layerPictures.image.size(),
                                                 c.parts().layerPictures.image.devicePixelRatio())));

    // With the image there, or with every image made synchronously, nothing is waited for.
    c.prepareOffscreenDraw([&readyCalls] { ++readyCalls; });
    // No drainPool() in between: with a current image the callback runs inside the call itself.
    EXPECT_EQ(readyCalls, 2);
    c.resize(c.width() - 40, c.height() - 20);
    // Pinning the clock again makes images synchronous. The size has just changed and the old
    // image no longer fits, yet the callback still runs at once and no job is started.
    setDepthClockMs(testing_support::kChartNowMs);
    c.prepareOffscreenDraw([&readyCalls] { ++readyCalls; });
    EXPECT_EQ(readyCalls, 3);
    EXPECT_FALSE(c.parts().layerPictures.raster.inFlight());
}

TEST_F(ChartAsyncRasterTest, ANewerPictureDuringAJobMakesExactlyOneMoreJob)
{
    ChartCanvasV3& c = asyncChart();
    const uint64_t generation = c.parts().layerPictures.raster.generation();
    // The first call starts a job. The other two find it running and only note that a newer image
    // is wanted, so three recordings lead to two jobs, not three.
    c.recordLayers();
    c.recordLayers();
    c.recordLayers();
    EXPECT_EQ(c.parts().layerPictures.raster.generation(), generation + 1) << "one job at a time";
    drainPool();
    // Landing the first result starts the second job, which is why the generation is already two
    // higher here. The next drain lets that one land, and it must not start a third.
    EXPECT_EQ(c.parts().layerPictures.raster.generation(), generation + 2) << "the wanted re-raster";
    drainPool();
    EXPECT_EQ(c.parts().layerPictures.raster.generation(), generation + 2);
    EXPECT_FALSE(c.parts().layerPictures.raster.inFlight());
    EXPECT_FALSE(c.parts().layerPictures.image.isNull());
}

TEST_F(ChartAsyncRasterTest, AViewChangeDuringAJobDiscardsItsResult)
{
    ChartCanvasV3& c = asyncChart();
    const uint64_t rasters = c.perf.imgRaster;
    c.recordLayers();
    ASSERT_TRUE(c.parts().layerPictures.raster.inFlight());
    // Used only for its bar times, which match the bars the chart was loaded with.
    const BarSeries series;
    // The job keeps running, but its picture was recorded for the view before the zoom. Its pixels
    // would put the bars in the wrong places, so the result has to be dropped on arrival, and
    // imgRaster does not count it.
    ASSERT_TRUE(c.zoomToTimeRange(series.timeMsOf(10), series.timeMsOf(20)));
    drainPool();
    EXPECT_TRUE(c.parts().layerPictures.image.isNull()) << "made for the old view";
    EXPECT_EQ(c.perf.imgRaster, rasters);
    // After the drop there is no image at all, so a settled frame has to make a new one itself,
    // although the clock is unpinned.
    settleFrames(c);
    EXPECT_FALSE(c.parts().layerPictures.image.isNull()) << "the settled frame rasterises synchronously";
    EXPECT_GT(c.perf.imgRaster, rasters);
}

} // namespace
} // namespace veltrane
