// The chart's raster surface: its damaged part copied to the widget at the device ratio,
// layer images drawn with the view's shift, and pictures rasterised into the spare.
#include "charts/ChartRasterSurface.h"

#include "charts/ChartFramePacer.h"
#include "charts/ChartLayerCache.h"
#include "charts/ChartPerfCounters.h"
#include "charts/tests/ChartOwnerFixture.h"
#include "ui/PaintPacer.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QRegion>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// Builds raster surfaces in chosen states and checks what they hand out, paint, keep and ask for,
// by comparing pixels, cache keys and returned enums. This helper sets the public fields itself
// instead of going through rebuild, so a test can start from any mix of image, size and presented
// flag. The rebuild tests follow the surface's own cycle: rebuild, presented, then rebuild again
// with the presented image held as the frame before. Spares are tested twice, first handed
// straight to takeSpares, then made on the thread pool and delivered through posted events. The
// cost test changes first-render figures held by ChartFramePacer outside any chart, so it clears
// them at both ends.
ChartRasterSurface rasterSurfaceOf(int width, int height, qreal dpr, QColor colour)
{
    ChartRasterSurface surface;
    surface.width = width;
    surface.height = height;
    surface.dpr = dpr;
    // int() cuts where rebuild rounds, so callers pass sizes whose product with the ratio is
    // whole, such as 60 by 40 at 1.5, giving 90 by 60.
    surface.image = QImage(int(width * dpr), int(height * dpr), QImage::Format_RGB32);
    // With the ratio on the image, a QPainter opened on it works in logical coordinates: at 2.0 a
    // logical pixel covers two by two device pixels.
    surface.image.setDevicePixelRatio(dpr);
    surface.image.fill(colour);
    return surface;
}

// The frame on screen is handed out only when it is what the view shows: a raster view,
// shown, presented on, at the view's size; whether one is coming needs only a shown raster
// view of some size.
TEST(ChartRasterSurface, HandsOutThePresentedFrameOnlyWhileItIsWhatTheViewShows)
{
    struct Case {
        const char* name;
        bool gpu;
        bool visible;
        bool presented;
        QSize widget;
        bool handedOut;
        bool presents;
    };
    // Every row after the first changes one condition of the first, so a failing row names the
    // check that broke. The surface stays 40 by 30. In the mid-resize rows the old frame no longer
    // fits and is refused, yet a new one is still to be expected.
    const std::vector<Case> cases = {
        {"shown raster frame", false, true, true, QSize(40, 30), true, true},
        {"drawn through GL", true, true, true, QSize(40, 30), false, false},
        {"hidden", false, false, true, QSize(40, 30), false, false},
        {"nothing presented yet", false, true, false, QSize(40, 30), false, true},
        {"mid-resize, wider", false, true, true, QSize(41, 30), false, true},
        {"mid-resize, taller", false, true, true, QSize(40, 31), false, true},
        {"no size", false, true, true, QSize(0, 30), false, false},
    };
    for (const Case& k : cases) {
        ChartRasterSurface surface = rasterSurfaceOf(40, 30, 1.0, Qt::blue);
        surface.presented = k.presented;
        const QImage frame = surface.presentedFrame(k.gpu, k.visible, k.widget);
        EXPECT_EQ(!frame.isNull(), k.handedOut) << k.name;
        // QImage copies keep one cacheKey until one of them is written to, so equal keys show that
        // no pixels were copied.
        if (k.handedOut)
            EXPECT_EQ(frame.cacheKey(), surface.image.cacheKey()) << k.name << ": shared, not copied";
        EXPECT_EQ(ChartRasterSurface::presentsFrames(k.gpu, k.visible, k.widget), k.presents) << k.name;
    }
    EXPECT_TRUE(ChartRasterSurface().presentedFrame(false, true, QSize(0, 0)).isNull()) << "no surface made";
}

TEST(ChartRasterSurface, BlitsOnlyTheDamagedPartFromDevicePixels)
{
    // Left half red, right half green in device pixels: a blit that read logical
    // coordinates as device ones would take red for the right half.
    ChartRasterSurface surface = rasterSurfaceOf(100, 80, 2.0, Qt::red);
    {
        QPainter painter(&surface.image);
        // The logical rectangle from 50 to 100 fills device columns 100 to 199.
        painter.fillRect(QRectF(50, 0, 50, 80), Qt::green);
    }
    // The widget has ratio 1, so its pixel 70 must come from device column 140, which is green.
    // Device column 70 is red.
    QImage widget(100, 80, QImage::Format_RGB32);
    widget.fill(Qt::black);
    QPainter painter(&widget);
    // Taller than one band of rows.
    surface.blit(painter, QRegion(60, 5, 30, 70));
    painter.end();
    EXPECT_EQ(widget.pixelColor(70, 40), QColor(Qt::green));
    EXPECT_EQ(widget.pixelColor(60, 74), QColor(Qt::green)) << "the last band reaches the region's bottom";
    EXPECT_EQ(widget.pixelColor(59, 40), QColor(Qt::black)) << "outside the damage";
    EXPECT_EQ(widget.pixelColor(70, 75), QColor(Qt::black));
}

// A yielding paint shows, in the damaged part only, the presented frame, else the frame before
// the rebuild stretched over the widget, else the background.
TEST(ChartRasterSurface, AYieldingPaintShowsTheFrameItHasInTheDamageOnly)
{
    // `previous` is the presented flag before the rebuild, `presented` the one after it.
    struct Case {
        const char* name;
        bool presented;
        bool previous;
        QColor shown;
    };
    const std::vector<Case> cases = {
        {"presented", true, true, Qt::green},
        {"the frame before, stretched", false, true, Qt::blue},
        {"nothing yet", false, false, Qt::darkGray},
    };
    for (const Case& c : cases) {
        // The frame before a rebuild at half the widget's size: it is stretched over the widget.
        ChartRasterSurface surface = rasterSurfaceOf(50, 40, 1.0, Qt::blue);
        // rebuild keeps the old image as the frame before only when that image had been presented,
        // so this flag has to be set first.
        surface.presented = c.previous;
        ASSERT_EQ(surface.rebuild(100, 80, 2.0), ChartRasterSurface::Rebuild::Made);
        ASSERT_EQ(surface.hasFrameBefore(), c.previous) << c.name;
        // Green goes into the new image in every row, so green in an unpresented row would mean
        // that an unfinished image was shown.
        surface.image.fill(Qt::green);
        surface.presented = c.presented;
        QImage widget(100, 80, QImage::Format_RGB32);
        widget.fill(Qt::black);
        QPainter painter(&widget);
        // The damage covers columns 10 to 69 and rows 10 to 59. The pixel (65, 55) lies beyond the
        // old frame's own 50 by 40, so blue there can come only from stretching.
        surface.showFrameBefore(painter, QRegion(10, 10, 60, 50), QRectF(0, 0, 100, 80), Qt::darkGray);
        painter.end();
        EXPECT_EQ(widget.pixelColor(65, 55), c.shown) << c.name;
        EXPECT_EQ(widget.pixelColor(12, 12), c.shown) << c.name;
        EXPECT_EQ(widget.pixelColor(75, 40), QColor(Qt::black)) << c.name << ": outside the damage";
        EXPECT_EQ(widget.pixelColor(40, 65), QColor(Qt::black)) << c.name << ": outside the damage";
    }
}

// The frame before a rebuild is shown only until the new surface is presented.
TEST(ChartRasterSurface, APresentedFrameLetsTheFrameBeforeGo)
{
    ChartRasterSurface surface = rasterSurfaceOf(50, 40, 1.0, Qt::blue);
    surface.presented = true;
    ASSERT_EQ(surface.rebuild(100, 80, 1.0), ChartRasterSurface::Rebuild::Made);
    ASSERT_TRUE(surface.hasFrameBefore());
    EXPECT_EQ(surface.frameBefore().pixelColor(10, 10), QColor(Qt::blue));
    surface.markPresented();
    EXPECT_TRUE(surface.presented);
    EXPECT_FALSE(surface.hasFrameBefore());
    // The size is the same and just the ratio differs. The image marked presented above now
    // becomes the frame before in its turn.
    ASSERT_EQ(surface.rebuild(100, 80, 2.0), ChartRasterSurface::Rebuild::Made);
    EXPECT_TRUE(surface.hasFrameBefore()) << "the presented frame is the one shown before the next";
}

TEST(ChartRasterSurface, DrawsALayerImageAtLogicalSizeWithTheShift)
{
    const ChartRasterSurface surface = rasterSurfaceOf(100, 80, 2.0, Qt::black);
    QImage layer(200, 160, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(2.0);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.fillRect(QRectF(10, 10, 10, 10), Qt::red);
    }
    // The copy shares its pixels with the surface until the painter writes, when it detaches. It
    // keeps the ratio of 2.0, so the shift of 5 is in logical pixels.
    QImage target = surface.image;
    QPainter painter(&target);
    surface.drawLayerImage(painter, layer, 5);
    painter.end();
    // Logical (15..25) after the shift, two device pixels each.
    EXPECT_EQ(target.pixelColor(31, 22), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(29, 22), QColor(Qt::black)) << "the shift moved the layer right";
    EXPECT_EQ(target.pixelColor(49, 22), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(51, 22), QColor(Qt::black));
}

TEST(ChartRasterSurface, RasterisesIntoTheSpareOfItsDeviceSizeOnly)
{
    ChartRasterSurface surface = rasterSurfaceOf(60, 40, 1.5, Qt::black);
    QPicture picture;
    {
        QPainter painter(&picture);
        painter.fillRect(QRectF(0, 0, 20, 20), Qt::red);
    }
    const QSize deviceSize = layerDeviceSize(60, 40, 1.5);
    surface.layerSpare = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
    // Blue marks the old contents, so leftovers would show where the picture paints nothing. The
    // picture covers 30 by 30 device pixels, and (50, 50) lies outside it.
    surface.layerSpare.fill(Qt::blue);
    // constBits is used because bits() would detach a shared image and so change the address being
    // compared.
    const uchar* spareMemory = surface.layerSpare.constBits();

    // The spare has to be moved out of the surface before it is painted. A second reference left
    // behind would make the painter detach, and the address would no longer match.
    const QImage made = surface.rasterize(picture);
    EXPECT_EQ(made.constBits(), spareMemory) << "the spare's pages were touched on the pool";
    EXPECT_TRUE(surface.layerSpare.isNull());
    EXPECT_EQ(made.size(), deviceSize);
    EXPECT_EQ(made.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(made.pixelColor(50, 50).alpha(), 0) << "the spare's old pixels are gone";

    surface.layerSpare = QImage(10, 10, QImage::Format_ARGB32_Premultiplied);
    const QImage fresh = surface.rasterize(picture);
    EXPECT_EQ(fresh.size(), deviceSize);
    EXPECT_FALSE(surface.layerSpare.isNull()) << "a spare of another size stays";
}

TEST(ChartRasterSurface, RebuildsOnlyForANewSizeOrRatioAndKeepsThePresentedFrame)
{
    ChartRasterSurface surface;
    ASSERT_EQ(surface.rebuild(101, 51, 1.5), ChartRasterSurface::Rebuild::Made);
    // 101 times 1.5 is 151.5 and 51 times 1.5 is 76.5, and both halves go up.
    EXPECT_EQ(surface.image.size(), QSize(152, 77)) << "device pixels, rounded";
    EXPECT_EQ(surface.image.devicePixelRatio(), 1.5);
    EXPECT_FALSE(surface.hasFrameBefore()) << "nothing was presented before";
    EXPECT_EQ(surface.rebuild(101, 51, 1.5), ChartRasterSurface::Rebuild::Kept);

    surface.presented = true;
    // This copy keeps the old pixels alive, so the address compared below cannot have been reused
    // by a new image.
    const QImage shown = surface.image;
    ASSERT_EQ(surface.rebuild(101, 51, 2.0), ChartRasterSurface::Rebuild::Made) << "a new ratio";
    EXPECT_EQ(surface.frameBefore().constBits(), shown.constBits()) << "the frame shown stays until the new one is";
    EXPECT_FALSE(surface.presented);
    EXPECT_EQ(surface.image.size(), QSize(202, 102));

    EXPECT_EQ(surface.rebuild(0, 40, 2.0), ChartRasterSurface::Rebuild::Emptied);
    EXPECT_TRUE(surface.image.isNull());
    // Asking again for the same empty size must not count as unchanged and answer Kept, since
    // there is no image to keep.
    EXPECT_EQ(surface.rebuild(0, 40, 2.0), ChartRasterSurface::Rebuild::Emptied) << "never kept without an image";
}

TEST(ChartRasterSurface, QuickResizesOfAShownFrameStretchItUntilTheySettle)
{
    using Resize = ChartRasterSurface::Resize;
    ChartRasterSurface surface;
    // The third argument is the time in milliseconds and the fourth says whether the GPU draws.
    // resize only gives a verdict; rebuilding is left to the caller, which is why rebuild is
    // called separately below.
    EXPECT_EQ(surface.resize(100, 80, 0, false), Resize::Rebuild) << "the first resize is never a quick one";
    surface.rebuild(100, 80, 1.0);
    EXPECT_EQ(surface.resize(100, 80, 10, false), Resize::Unchanged);
    EXPECT_EQ(surface.resize(120, 80, 20, false), Resize::Rebuild) << "nothing presented to stretch";
    surface.presented = true;
    EXPECT_EQ(surface.resize(130, 80, 20 + ChartRasterSurface::kQuickResizeMs - 1, false), Resize::Stretch);
    // 380 ms have passed since the resize at 20, but the gap is measured from the stretch just
    // before this one, so a steady drag goes on stretching.
    EXPECT_EQ(surface.resize(140, 80, 400, false), Resize::Stretch) << "counted from the resize before";
    // A gap of exactly kQuickResizeMs is no longer quick, while one millisecond less, tested
    // above, still was.
    EXPECT_EQ(surface.resize(150, 80, 400 + ChartRasterSurface::kQuickResizeMs, false), Resize::Rebuild)
        << "the gap has passed";
    EXPECT_EQ(surface.resize(160, 80, 610, true), Resize::Rebuild) << "the GPU path never stretches";
}

TEST(ChartRasterSurface, OnlyARasterFrameOnScreenLetsTheRebuildWaitItsTurn)
{
    ChartRasterSurface shown = rasterSurfaceOf(20, 10, 1.0, Qt::black);
    shown.presented = true;
    EXPECT_TRUE(shown.stretchable(false));
    EXPECT_FALSE(shown.stretchable(true)) << "the GPU path has no frame to stretch";
    ChartRasterSurface unpresented = rasterSurfaceOf(20, 10, 1.0, Qt::black);
    EXPECT_FALSE(unpresented.stretchable(false)) << "nothing on screen yet";
    ChartRasterSurface empty;
    // The flag is set by hand on a surface without an image, to show that presented alone is not
    // enough.
    empty.presented = true;
    EXPECT_FALSE(empty.stretchable(false));
}

TEST(ChartRasterSurface, ARebuildClaimsAFirstRenderAndNeverLessThanTheNextFrame)
{
    // The measured first renders outlive a single chart, so figures from tests run earlier would
    // otherwise replace the unmeasured case below.
    ChartFramePacer::forgetFirstBarsRenders();
    ChartPerfCounters rasterSurfacePerf;
    rasterSurfacePerf.expectedFrameMs = 3.0;
    rasterSurfacePerf.frameSpreadMs = 1.0;
    ChartFrameOutlook noBars;
    // barsRendered stays true in both outlooks, so a first render is claimed even for a chart
    // whose bars were rendered before.
    noBars.barsRendered = true;
    EXPECT_DOUBLE_EQ(ChartRasterSurface::rebuildCostMs(rasterSurfacePerf, noBars), 4.0) << "no bars: a usual frame";

    ChartFrameOutlook bars = noBars;
    bars.hasBars = true;
    bars.megapixels = 4.0;
    EXPECT_DOUBLE_EQ(ChartRasterSurface::rebuildCostMs(rasterSurfacePerf, bars), PaintPacer::kBudgetMs)
        << "before any first render was measured, the whole budget";

    ChartFramePacer::noteFirstBarsRender(2.0, 6.0); // 3 ms per megapixel
    rasterSurfacePerf.expectedFullRenderMs = 5.0;
    // 3 ms per megapixel times 4 megapixels gives 12, which beats the usual frame of 3 + 1 = 4.
    // The 5 ms set just above must not be used.
    EXPECT_DOUBLE_EQ(ChartRasterSurface::rebuildCostMs(rasterSurfacePerf, bars), 12.0)
        << "fresh images render whole, however cheap this chart's whole renders were";
    rasterSurfacePerf.expectedFrameMs = 20.0;
    // Now the usual frame, 20 + 1, is dearer than the 12 of a first render, and the larger of the
    // two is taken.
    EXPECT_DOUBLE_EQ(ChartRasterSurface::rebuildCostMs(rasterSurfacePerf, bars), 21.0);
    ChartFramePacer::forgetFirstBarsRenders();
}

TEST(ChartRasterSurface, CountsMegapixelsOfTheImageElseOfTheWidget)
{
    ChartRasterSurface surface;
    // Without an image the widget counts: 1000 times 500 logical pixels, times the ratio squared,
    // is 2,000,000. Once an image exists both arguments are ignored, and 100 by 100 gives 0.01.
    EXPECT_DOUBLE_EQ(surface.megapixels(QSize(1000, 500), 2.0), 2.0);
    surface.rebuild(100, 100, 1.0);
    EXPECT_DOUBLE_EQ(surface.megapixels(QSize(1000, 500), 2.0), 0.01) << "the surface as made";
}

ChartRasterSurface::Spares rasterSurfaceSparesOf(QSize frame, QColor colour)
{
    // QImage leaves new pixels undefined, so the one image whose colour is read back gets filled.
    // The 8 by 8 layer image need only be non-null here.
    ChartRasterSurface::Spares spares{QImage(frame, QImage::Format_RGB32), QImage(frame, QImage::Format_RGB32),
                                      QImage(), QImage(8, 8, QImage::Format_ARGB32_Premultiplied)};
    spares.surface.fill(colour);
    return spares;
}

TEST(ChartRasterSurface, TakesOnlyTheSparesOfItsOwnRebuild)
{
    struct Case {
        const char* what;
        bool presented;
        int generationOffset;
        QSize frame;
        bool taken;
        bool surfaceReplaced;
    };
    // The surface is 40 by 30 at ratio 2.0, so 80 by 60 fits and 81 by 60 is one column too wide.
    // An offset of -1 answers for generation 6 while the surface is at 7.
    const Case cases[] = {
        {"unpresented: the touched image takes its place", false, 0, QSize(80, 60), true, true},
        {"presented: its image stays", true, 0, QSize(80, 60), true, false},
        {"made for a surface rebuilt since", false, -1, QSize(80, 60), false, false},
        {"of another size", false, 0, QSize(81, 60), false, false},
    };
    for (const Case& c : cases) {
        ChartRasterSurface surface;
        surface.rebuild(40, 30, 2.0);
        surface.presented = c.presented;
        // Both fields are set after rebuild, so that nothing rebuild does to them can reach the
        // checks.
        surface.sparesGeneration = 7;
        surface.sparesPending = true;
        surface.image.fill(Qt::black);
        const ChartRasterSurface::Spares spares = rasterSurfaceSparesOf(c.frame, Qt::green);
        EXPECT_EQ(surface.takeSpares(7 + c.generationOffset, spares), c.taken) << c.what;
        // A refused delivery leaves the surface waiting, because the spares it asked for may still
        // arrive.
        EXPECT_EQ(surface.sparesPending, !c.taken) << c.what;
        EXPECT_EQ(surface.layerSpare.isNull(), !c.taken) << c.what;
        EXPECT_EQ(surface.image.pixelColor(5, 5), c.surfaceReplaced ? QColor(Qt::green) : QColor(Qt::black)) << c.what;
        // The spares were made without a ratio, so a replacing image must be given the surface's
        // 2.0, or it would paint at twice its size.
        EXPECT_EQ(surface.image.devicePixelRatio(), 2.0) << c.what;
    }
}

TEST(ChartRasterSurface, SparesMadeOnThePoolLandForTheSurfaceTheyWereMadeFor)
{
    testing_support::chartTestApp();
    QObject receiver;
    ChartRasterSurface surface;
    surface.rebuild(40, 30, 2.0);
    int landed = 0;
    QSize landedFrame;
    surface.prefaultSpares(&receiver, true, [&](const ChartRasterSurface::Spares& spares) {
        ++landed;
        landedFrame = spares.frame.size();
    });
    EXPECT_TRUE(surface.sparesPending);
    // Rebuilt before the first ones land: only the second ones are taken.
    surface.prefaultSpares(&receiver, true, [&](const ChartRasterSurface::Spares& spares) {
        // Adding 10 instead of 1 tells the outcomes apart: 1 would mean that the first delivery
        // landed, 11 that both did.
        landed += 10;
        landedFrame = spares.frame.size();
    });
    // The pool must finish first, since its results reach this thread as posted events. Sending
    // the events before that could find none to deliver.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(landed, 10);
    EXPECT_EQ(landedFrame, QSize(80, 60));
    EXPECT_FALSE(surface.sparesPending);
    EXPECT_EQ(surface.layerSpare.size(), layerDeviceSize(40, 30, 2.0));

    // Unwanted spares cancel the wait and also drop the layer spare that has already landed.
    surface.prefaultSpares(&receiver, false, {});
    EXPECT_FALSE(surface.sparesPending) << "not wanted";
    EXPECT_TRUE(surface.layerSpare.isNull()) << "the spares of the surface before are dropped";
}

} // namespace
} // namespace veltrane
