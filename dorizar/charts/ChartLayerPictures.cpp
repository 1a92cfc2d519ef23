#include "charts/ChartLayerPictures.h"

#include <utility>

namespace veltrane {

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

} // namespace veltrane
