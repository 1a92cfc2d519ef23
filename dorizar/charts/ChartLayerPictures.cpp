#include "charts/ChartLayerPictures.h"

#include "charts/ChartViewport.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane {

namespace {

constexpr double kRangeMoveEpsilon = 1e-9;
// While the range eases, pictures within this share of the span are stretched.
constexpr double kStretchTolerance = 0.06;

} // namespace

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
    main = picture;
    variant_ = picture;
    lite_ = picture;
}

const ChartLayerPictures::Picture& ChartLayerPictures::variant(const Recorder& record)
{
    if (!variant_ && main)
        variant_ = variantDiffers_ ? record(ChartLayerRole::Variant) : main;
    return variant_;
}

const ChartLayerPictures::Picture& ChartLayerPictures::lite(const Recorder& record)
{
    if (!lite_ && main)
        lite_ = liteDiffers_ ? record(ChartLayerRole::Lite) : variant(record);
    return lite_;
}

void ChartLayerPictures::dropPictures()
{
    main.reset();
    variant_.reset();
    lite_.reset();
}

double ChartLayerPictures::stretchCoordinate(double price, bool logMode)
{
    return logMode ? std::log(std::max(price, kChartMinLogPrice)) : price;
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
    return std::abs(recordedSpan / span - 1.0) <= kStretchTolerance;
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
    raster.runReady();
    return landing;
}

} // namespace veltrane
