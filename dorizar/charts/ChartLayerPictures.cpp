/*
 * Decides when the chart's recorded pictures can be used again, which of them or the rasterised
 * image a frame shows, and how it is stretched to the displayed prices. Before a frame,
 * needsRecording() drops pictures the range has left behind; a new one comes in through
 * installMain() or installOnly(), and compose() then paints. Images made on the pool take a second
 * path: waitForImage() tells a frame to draw or wait, and landImage() takes the answer and wakes
 * the waiting draws. Both paths share the main picture, the image and its raster key.
 */
#include "charts/ChartLayerPictures.h"

#include "charts/ChartRasterSurface.h"
#include "charts/ChartViewport.h"

#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane {

namespace {

constexpr double kRangeMoveEpsilon = 1e-9;
constexpr double kMinSpan = 1e-9;
// While the range eases, pictures within this share of the span are stretched.
constexpr double kStretchTolerance = 0.06;

} // namespace

// Nothing is recorded here: the two flags are kept until variant() or lite() is first called.
void ChartLayerPictures::installMain(Picture picture, bool variantDiffers, bool liteDiffers)
{
    main = std::move(picture);
    variant_.reset();
    lite_.reset();
    variantDiffers_ = variantDiffers;
    liteDiffers_ = liteDiffers;
}

void ChartLayerPictures::installOnly(const Picture& picture)
{
    // Filling all three slots keeps variant() and lite() from calling the recorder, whatever the
    // flags say.
    main = picture;
    variant_ = picture;
    lite_ = picture;
}

const ChartLayerPictures::Picture& ChartLayerPictures::variant() const
{
    if (!variant_ && main)
        variant_ = variantDiffers_ && record_ ? record_(ChartLayerRole::Variant) : main;
    return variant_;
}

const ChartLayerPictures::Picture& ChartLayerPictures::lite() const
{
    // Falling back to variant() can itself record the variant picture.
    if (!lite_ && main)
        lite_ = liteDiffers_ && record_ ? record_(ChartLayerRole::Lite) : variant();
    return lite_;
}

const ChartLayerPictures::Picture& ChartLayerPictures::pictureToDraw(bool interacting, bool settled) const
{
    // Interaction is tested before the settled range, so it wins when both hold. The lazy getters
    // run only on the branch that needs them, so a settled frame without interaction records
    // nothing extra.
    if (interacting && lite())
        return lite();
    if (settled && main)
        return main;
    if (variant())
        return variant();
    return main;
}

void ChartLayerPictures::dropPictures()
{
    main.reset();
    variant_.reset();
    lite_.reset();
}

void ChartLayerPictures::invalidatePictures()
{
    dropPictures();
    ++invalidations;
}

void ChartLayerPictures::invalidateAll()
{
    dropAll();
    ++invalidations;
}

void ChartLayerPictures::dropAll()
{
    dropPictures();
    image = QImage();
    baseFrame.clear();
}

double ChartLayerPictures::stretchCoordinate(double price, bool logMode)
{
    // The floor keeps the logarithm finite for zero and negative prices.
    return logMode ? std::log(std::max(price, kChartMinLogPrice)) : price;
}

ChartLayerPictures::Stretch ChartLayerPictures::stretchTo(double lo, double hi, bool logScale, double top,
                                                          double height, bool inverted) const
{
    // Both lows must be positive for logs; otherwise both ranges are measured linearly, so their
    // spans stay comparable.
    const bool logMode = logScale && lo > 0 && recordedLow > 0;
    const auto stretch = [logMode](double price) { return stretchCoordinate(price, logMode); };
    const double span = std::max(stretch(hi) - stretch(lo), kMinSpan);
    const double recordedSpan = std::max(stretch(recordedHigh) - stretch(recordedLow), kMinSpan);
    Stretch out;
    // Recorded 0..100 shown as 0..125 on a linear plot with top 0 and height 500 gives ratio 0.8
    // and shift 25 * 500 / 125 = 100. Price 100 moves from y 0 to 100, and price 0 stays at 500 *
    // 0.8 + 100 = 500.
    out.ratio = recordedSpan / span;
    const double hiShift = stretch(hi) - stretch(recordedHigh);
    // Scaling is about y 0, so the edge holding the high price has to be put back: the bottom when
    // inverted, else the top.
    out.shiftY = inverted ? -hiShift * height / span + (top + height) * (1 - out.ratio)
                          : hiShift * height / span + top * (1 - out.ratio);
    return out;
}

bool ChartLayerPictures::drawsImage(bool gpuDraw, bool easing, bool interacting)
{
    return !gpuDraw && !easing && !interacting;
}

void ChartLayerPictures::compose(QPainter& painter, const ChartRasterSurface& surface, const Composition& in)
{
    const Stretch stretch = stretchTo(in.displayLow, in.displayHigh, in.logScale, in.plot.top(), in.plot.height(), in.inverted);
    painter.save();
    // The clip is set before any translation, so it stays on the plot while the layers move under
    // it.
    painter.setClipRect(in.plot);
    if (in.shiftX != 0)
        painter.translate(in.shiftX, 0);
    painter.save();
    painter.translate(0, stretch.shiftY);
    painter.scale(1, stretch.ratio);

    if (in.paintHeat)
        in.paintHeat(painter);

    bool drawn = false;
    if (in.drawsImage) {
        if (image.isNull() && main && in.rasterize)
            in.rasterize();
        // Tested again because rasterize may have left no image; the picture is then drawn
        // instead.
        if (!image.isNull()) {
            surface.drawLayerImage(painter, image, in.shiftX);
            drawn = true;
        }
    }
    if (!drawn) {
        if (const Picture& picture = pictureToDraw(in.interacting, in.settled))
            painter.drawPicture(QPointF(0, 0), *picture);
    }
    painter.restore();
    painter.restore();
}

bool ChartLayerPictures::rangeStillFits(double lo, double hi, bool easing, bool logScale) const
{
    const bool moved =
        std::abs(recordedLow - lo) > kRangeMoveEpsilon || std::abs(recordedHigh - hi) > kRangeMoveEpsilon;
    if (!moved)
        return true;
    if (!easing)
        return false;
    const bool logMode = logScale && lo > 0 && recordedLow > 0;
    const double span = stretchCoordinate(hi, logMode) - stretchCoordinate(lo, logMode);
    const double recordedSpan = stretchCoordinate(recordedHigh, logMode) - stretchCoordinate(recordedLow, logMode);
    if (!(span > 0))
        return false;
    // Only the spans are compared, not the positions. A recorded span of 100 fits a displayed 95
    // (off by about 0.053) but not 94 (about 0.064).
    return std::abs(recordedSpan / span - 1.0) <= kStretchTolerance;
}

ChartViewport ChartLayerPictures::viewport(const ChartViewState& view, const ChartPlotGeometry& plot) const
{
    ChartViewState whole = view;
    // compose() applies the sub-bar scroll as shiftX, so leaving the fraction in would count it
    // twice.
    whole.fraction = 0;
    return makeViewport(whole, plot, recordedLow, recordedHigh);
}

bool ChartLayerPictures::needsRecording(double lo, double hi, bool easing, bool logScale, uint64_t layerKey)
{
    if (main && !rangeStillFits(lo, hi, easing, logScale))
        dropPictures();
    if (!outdatedFor(layerKey))
        return false;
    // The key is stored before anything is recorded, so a caller told true must record: with an
    // old main picture still held, the next call would answer false.
    key_ = layerKey;
    return true;
}

bool ChartLayerPictures::imageOffThread(const ImageRoad& road) const
{
    return !ChartLayerRaster::synchronousForced() && !road.gpu && !image.isNull() && !road.clockPinned
        && road.rasterKey == rasterKey;
}

ChartLayerPictures::ImageWait ChartLayerPictures::waitForImage(const ImageRoad& road, bool barsRendered,
                                                               bool frameShown, bool drawsImage)
{
    const bool imageKept = !image.isNull() && (barsRendered || rasterKey == road.rasterKey);
    if (ChartLayerRaster::synchronousForced() || road.gpu || road.clockPinned || !frameShown || !main || imageKept
        || !drawsImage)
        return ImageWait::DrawNow;
    // want() is true only when no job is in flight; otherwise it notes the picture for the running
    // job's landing.
    return raster.want(main) ? ImageWait::WaitAndStart : ImageWait::Wait;
}

ChartLayerPictures::ImageLanding ChartLayerPictures::landImage(const QImage& made, uint64_t generation,
                                                               uint64_t madeKey, bool keyHolds)
{
    ImageLanding landing = ImageLanding::Changed;
    switch (raster.land(generation, keyHolds, !image.isNull(), made.isNull())) {
    case ChartLayerRaster::Landing::Outdated:
        raster.runReady();
        return ImageLanding::Outdated;
    case ChartLayerRaster::Landing::Again:
        // Returns without runReady(): land() has already cleared the in-flight mark, so calling it
        // would release the waiting draws before the next job's image exists.
        return ImageLanding::Again;
    case ChartLayerRaster::Landing::Drop:
        image = QImage();
        break;
    case ChartLayerRaster::Landing::Install:
        image = made;
        rasterKey = madeKey;
        landing = ImageLanding::Installed;
        break;
    case ChartLayerRaster::Landing::Keep:
        break;
    }
    // The base snapshot still holds the image before: the next frame is a full render.
    imageChanged = true;
    // Runs last, so a waiting draw called from here sees the new image, its key and the changed
    // flag.
    raster.runReady();
    return landing;
}

} // namespace veltrane
