// The chart's cached layer pictures: the main one with every layer, the variant without the
// translucent fills, the lite one shown while the trader interacts, the price range they
// were recorded for, the main layer's image as the pool rasterises it and the frame drawn
// from them before its live pass.
#pragma once

#include "charts/ChartBaseFrame.h"
#include "charts/ChartLayerRaster.h"
#include "charts/ChartViewport.h"

#include <QImage>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPicture;

namespace veltrane {

struct ChartRasterSurface;

enum class ChartLayerRole { Main, Variant, Lite };

// The variant and lite pictures are made from the main one they go with: never without it,
// recorded when first asked for where they differ from it, else the picture they fall back
// to (the lite one to the variant, the variant to the main one).
struct ChartLayerPictures {
    using Picture = std::shared_ptr<const QPicture>;
    using Recorder = std::function<Picture(ChartLayerRole)>;

    Picture main;

    // What records the variant and lite pictures when they are first asked for.
    void setRecorder(Recorder record) { record_ = std::move(record); }
    // A new main picture; the others are made again from it when asked for.
    void installMain(Picture picture, bool variantDiffers, bool liteDiffers);
    // One picture for every role.
    void installOnly(const Picture& picture);
    const Picture& variant() const;
    const Picture& lite() const;
    // The picture a frame draws when it draws no image: the lite one while the trader
    // interacts, the main one once the range settled, else the variant.
    const Picture& pictureToDraw(bool interacting, bool settled) const;
    // Drops the main picture and the ones made from it.
    void dropPictures();
    // The pictures are recorded again; the image and the base stay on screen until the new
    // image comes, as for a new study result.
    void invalidatePictures();
    // The pictures, the image and the base are all made again.
    void invalidateAll();
    // As invalidateAll(), for a surface made again rather than new content: not counted.
    void dropAll();

    // Where a price sits on the axis the pictures are stretched along: its log on a log scale.
    static double stretchCoordinate(double price, bool logMode);
    // How pictures recorded for recordedLow..recordedHigh are scaled (`ratio`) and moved
    // (`shiftY`) along y so their prices land where the display range lo..hi puts them on a
    // plot `top` and `height` tall, upside down when `inverted`.
    struct Stretch {
        double ratio = 1.0;
        double shiftY = 0.0;
    };
    Stretch stretchTo(double lo, double hi, bool logScale, double top, double height, bool inverted) const;
    // A frame draws the main layer's image rather than a picture: never while the range eases
    // or the trader interacts, nor for a GL frame (`gpuDraw`).
    static bool drawsImage(bool gpuDraw, bool easing, bool interacting);

    // What a frame composes the cached layers from and into.
    struct Composition {
        double displayLow = 0.0;
        double displayHigh = 0.0;
        bool logScale = false;
        bool inverted = false;
        QRectF plot;
        // The sub-bar shift of the view, in pixels.
        int shiftX = 0;
        bool drawsImage = false;
        bool interacting = false;
        bool settled = true;
        // Paints the heat layer under the others; empty when the heat layer is not shown.
        std::function<void(QPainter&)> paintHeat;
        // Makes the main layer's image at once, for a frame that draws it and has none.
        std::function<void()> rasterize;
    };
    // The cached layers drawn into the plot of `painter`, stretched from the range they were
    // recorded for to the one displayed: the image when the frame draws it and one is there,
    // else the picture the frame's state calls for.
    void compose(QPainter& painter, const ChartRasterSurface& surface, const Composition& in);
    // The pictures still serve the display range lo..hi: the range they were recorded for,
    // or, while it eases, one they reach stretched by a few percent of the span.
    bool rangeStillFits(double lo, double hi, bool easing, bool logScale) const;
    // What the pictures are drawn in: the bars of `view` on whole slots (the sub-bar scroll
    // is a shift of the whole picture), the prices of the range they were recorded for.
    ChartViewport viewport(const ChartViewState& view, const ChartPlotGeometry& plot) const;
    // There is no main picture, or it was recorded for another layer key than `layerKey`.
    bool outdatedFor(uint64_t layerKey) const { return !main || layerKey != key_; }
    // Before a frame: drops the pictures the display range lo..hi has left behind and says
    // whether they are to be recorded for `layerKey`, which they are taken to hold from now.
    bool needsRecording(double lo, double hi, bool easing, bool logScale, uint64_t layerKey);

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
    // The layer key the pictures were last recorded for: it moves only when they are.
    uint64_t key_ = 0;
    Recorder record_;
    // Made when first asked for: a cache of what the main picture implies.
    mutable Picture variant_;
    mutable Picture lite_;
    // What the main picture's recording asked of the others until they are made.
    bool variantDiffers_ = false;
    bool liteDiffers_ = false;
};

} // namespace veltrane
