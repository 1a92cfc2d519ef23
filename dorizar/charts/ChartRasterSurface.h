// The raster surface a chart paints into and presents: its size and ratio, the frame shown
// while a rebuilt surface waits for its first render, the resize's timing and the spare
// images the pool makes for a new surface.
#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <limits>

class QColor;
class QObject;
class QPainter;
class QPicture;
class QRectF;
class QRegion;
class QTimer;
class QTransform;

namespace veltrane {

struct ChartFrameOutlook;
class ChartPerfCounters;

struct ChartRasterSurface {
    // What a rebuild did: nothing to make, a surface too small to hold pixels, or a new
    // image that nothing was presented on yet.
    enum class Rebuild { Kept, Emptied, Made };
    // The images the pool makes and touches for one rebuilt surface.
    struct Spares {
        QImage surface;
        QImage frame;
        QImage chrome;
        QImage layer;
    };

    // The surface for a widget of `logicalWidth` x `logicalHeight` at ratio `ratio`. A new
    // image keeps the one presented before as the frame shown until it is presented itself.
    Rebuild rebuild(int logicalWidth, int logicalHeight, qreal ratio);
    // What a resize of the widget to `logicalWidth` x `logicalHeight` at `nowMs` (steady
    // clock) does: nothing when the surface already has that size; the last frame stretched
    // until the resizes settle when this one follows the last within the quick-resize gap
    // and a frame is on screen (never on the GPU path); else a rebuild now.
    enum class Resize { Unchanged, Stretch, Rebuild };
    Resize resize(int logicalWidth, int logicalHeight, int64_t nowMs, bool gpu);
    static constexpr int64_t kQuickResizeMs = 200;
    // The pause after which stretched resizes rebuild.
    static constexpr int kResizeSettleMs = 90;
    // Of the surface as made, or as a widget of `logicalSize` at `ratio` would make it.
    double megapixels(QSize logicalSize, qreal ratio) const;
    // Whether a rebuild may wait its turn in the paint pacer: a raster frame is on screen
    // to stretch meanwhile.
    bool stretchable(bool gpu) const { return !image.isNull() && presented && !gpu; }
    // What the rebuild claims on the pacer: a new surface renders whole on fresh images, so
    // it costs what a first render does, and never less than the next frame would.
    static double rebuildCostMs(const ChartPerfCounters& perf, const ChartFrameOutlook& next);
    // Drops the spares of the surface before and, when `wanted` and there is an image,
    // has the pool make this one's. Those that land while `receiver` lives and the surface
    // is still the one they were made for are taken, and `landed` hears of them on the
    // GUI thread. The surface lives as long as `receiver`.
    void prefaultSpares(QObject* receiver, bool wanted, std::function<void(const Spares&)> landed);
    // Takes the spares made for generation `generation`: false when made for a surface
    // rebuilt since. A surface nothing was presented on yet takes the touched image.
    bool takeSpares(uint64_t generation, const Spares& spares);

    // Copies the surface's `damaged` part (logical pixels) onto the widget.
    void blit(QPainter& widgetPainter, const QRegion& damaged) const;
    // For a paint that yields, the `damaged` part of a widget `widgetRect` shows the frame it
    // has: the surface's once presented, else the one before a rebuild stretched over the
    // widget, else the `background`.
    void showFrameBefore(QPainter& widgetPainter, const QRegion& damaged, const QRectF& widgetRect,
                         const QColor& background) const;
    // Scales what `painter` paints on to the logical size the surface was made for.
    QTransform logicalTransform(const QPainter& painter) const;
    // A layer image made for this surface, unshifted and at the recorded range: drawn in
    // the plot clip with the sub-bar shift `shiftX`, cached candles stay in step with the
    // live one.
    void drawLayerImage(QPainter& painter, const QImage& layer, int shiftX) const;
    // A layer picture as an image of the surface's device size, into the layer spare
    // when it has that size.
    QImage rasterize(const QPicture& picture) const;

    // A frame went on screen: the frame shown before the last rebuild is of no more use.
    void markPresented()
    {
        presented = true;
        previous_ = QImage();
    }
    // The frame shown before the surface was last rebuilt, until the new one is presented.
    const QImage& frameBefore() const { return previous_; }
    bool hasFrameBefore() const { return !previous_.isNull(); }

    // The frame last put on screen by a view of size `widget`, shared rather than copied:
    // a picture of the view without drawing it again. Null while the view draws through GL
    // (`gpu`), while it is hidden, before its first frame and in the middle of a resize.
    QImage presentedFrame(bool gpu, bool visible, QSize widget) const;
    // Whether a shown raster view of size `widget` puts a frame on screen when it next paints.
    static bool presentsFrames(bool gpu, bool visible, QSize widget)
    {
        return !gpu && visible && widget.width() > 0 && widget.height() > 0;
    }

    QImage image;
    int width = 0;
    int height = 0;
    qreal dpr = 0;
    bool presented = false;
    QTimer* resizeTimer = nullptr;

    // Images of the surface's size made and touched on the pool after each rebuild, so the
    // first render on a new surface takes no page faults for its base snapshot and layer
    // images on the GUI thread.
    QImage frameSpare;
    // Taken by the const rasteriser of a picture.
    mutable QImage layerSpare;
    uint64_t sparesGeneration = 0;
    // Until they land, a rebuilt surface shows the frame before it, stretched.
    bool sparesPending = false;

private:
    QImage previous_;
    // On the steady clock; the first resize is never a quick one.
    int64_t lastResizeMs_ = std::numeric_limits<int64_t>::min() / 2;
};

} // namespace veltrane
