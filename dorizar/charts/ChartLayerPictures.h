// The chart's cached layer pictures: the main one with every layer, the variant without the
// translucent fills, the lite one shown while the trader interacts, the price range they
// were recorded for, the main layer's image as the pool rasterises it and the frame drawn
// from them before its live pass.
#pragma once

#include "charts/ChartBaseFrame.h"
#include "charts/ChartLayerRaster.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPicture;

namespace veltrane {

enum class ChartLayerRole { Main, Variant, Lite };

// The variant and lite pictures are made from the main one they go with: never without it,
// recorded when first asked for where they differ from it, else the picture they fall back
// to (the lite one to the variant, the variant to the main one).
struct ChartLayerPictures {
    using Picture = std::shared_ptr<const QPicture>;
    using Recorder = std::function<Picture(ChartLayerRole)>;

    Picture main;

    // A new main picture; the others are made again from it when asked for.
    void installMain(Picture picture, bool variantDiffers, bool liteDiffers);
    // One picture for every role.
    void installOnly(const Picture& picture);
    const Picture& variant(const Recorder& record);
    const Picture& lite(const Recorder& record);
    // Drops the main picture and the ones made from it.
    void dropPictures();

    // Where a price sits on the axis the pictures are stretched along: its log on a log scale.
    static double stretchCoordinate(double price, bool logMode);
    // The pictures still serve the display range lo..hi: the range they were recorded for,
    // or, while it eases, one they reach stretched by a few percent of the span.
    bool rangeStillFits(double lo, double hi, bool easing, bool logScale) const;

    // -- the main layer's image --
    // What the image is made under: a GL chart draws pictures, a pinned depth clock and the
    // harness modes want each image made at once.
    struct ImageRoad {
        bool gpu = false;
        bool clockPinned = false;
        // The key the image made now would carry.
        uint64_t rasterKey = 0;
    };
    // A newly recorded main picture is made on the pool: an image is on screen and still
    // fits the view, so it stays there until the new one lands.
    bool imageOffThread(const ImageRoad& road) const;
    // What a frame that would draw the image does about it.
    enum class ImageWait { DrawNow, Wait, WaitAndStart };
    // A frame the data moved, on screen, whose picture has no image of its own: it waits
    // with the frame before on screen (`frameShown`) while the pool makes it, and starts
    // that job unless one making this picture runs. The image a chart made before its first
    // bars is of no use to them (`barsRendered`). `drawsImage`: the frame draws the image
    // rather than a picture at all.
    ImageWait waitForImage(const ImageRoad& road, bool barsRendered, bool frameShown, bool drawsImage);
    // What becomes of a pool answer that lands: nothing (made for a picture rasterised
    // since), a job for the picture wanted since, or a changed image (the one on screen
    // dropped or kept, or the answer installed), which the next frame renders whole.
    enum class ImageLanding { Outdated, Again, Changed, Installed };
    // The pool's image for job `generation`, made for key `madeKey`: installed when it is
    // still the one wanted (the view `keyHolds`), the one on screen dropped when the view
    // left it behind. The waiting draws are told unless another job starts.
    ImageLanding landImage(const QImage& made, uint64_t generation, uint64_t madeKey, bool keyHolds);

    // Layer pictures recorded, of any role.
    uint64_t picturesRecorded = 0;
    // The pool's answer changed the main-layer image since the last full render.
    bool imageChanged = false;
    double recordedLow = 0.0;
    double recordedHigh = 0.0;
    uint64_t key = 0;
    bool recordingVariant = false;

    // The main layer's image on the pool.
    uint64_t rasterKey = 0;
    ChartLayerRaster raster;
    // The main layer rasterised, and the frame before its live pass (no crosshair).
    QImage image;
    ChartBaseFrame baseFrame;
    // Times the pictures were dropped to be recorded again.
    int invalidations = 0;

private:
    Picture variant_;
    Picture lite_;
    // What the main picture's recording asked of the others until they are made.
    bool variantDiffers_ = false;
    bool liteDiffers_ = false;
};

} // namespace veltrane
