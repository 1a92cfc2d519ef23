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

} // namespace veltrane
