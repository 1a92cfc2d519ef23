// What a chart's paints hand to the next one: whether the coming paint is a frame the data
// moved or one the paint pacer granted, what the last frame drew and for which keys, and
// whether the surface shows this chart's bars whole.
#pragma once

#include <QRectF>
#include <QtGlobal>

#include <cstdint>

class QPaintDevice;

namespace veltrane {

struct ChartPaintPass {
    // Whether a paint reaches the screen: not one run by drawnFrame(), nor a grab() or
    // render() into a pixmap or another painter (`sharedPainter`, `redirected` to another
    // device), which draw synchronously.
    bool paintsOnScreen(bool sharedPainter, const QPaintDevice* redirected) const;

    // The next paint is a frame the data moved, or the range's easing after it, not one of
    // the trader's.
    bool dataFramePending = false;
    // The next paint is a frame the paint pacer granted.
    bool pacedPaintPending = false;
    // The frame tick asked for the next paint without a claim (the trader's frames, the
    // crosshair): that paint never yields, or it would wait for a claim never made.
    bool unpacedTickPaint = false;
    // Set once the surface shows this chart's bars; a new surface renders them anew.
    bool barsRendered = false;
    QRectF plotAsDrawn;
    bool inRasterPaint = false;
    // A paint run by drawnFrame(): the surface is drawn and nothing reaches the widget.
    bool offscreenDraw = false;
    uint64_t lastSceneKey = 0;
    uint64_t lastFrameKey = 0;
    // The last live pass restored the base only where the widget was damaged: elsewhere
    // the surface may hold an older overlay until it is restored in turn.
    bool surfacePatched = false;
};

} // namespace veltrane
