// The chart's GPU path: a GL child widget that lets its owner paint each frame and hands
// control back when GL is unusable.
#pragma once

#include "ui/GpuCanvasHooks.h"

#include <QOpenGLWidget>

#include <cstdint>

class QPainter;

namespace veltrane {

class SkiaGlCanvasOwner {
public:
    virtual ~SkiaGlCanvasOwner();
    // Draws one complete frame.
    virtual void renderScene(QPainter& painter) = 0;
    // GL failed or is a software rasteriser: drop the canvas (hide it and deleteLater,
    // never delete it inside this call) and continue on CPU raster.
    virtual void onGpuPathLost() = 0;
};

class SkiaGlCanvas : public QOpenGLWidget {
    Q_OBJECT
public:
    SkiaGlCanvas(SkiaGlCanvasOwner* owner, QWidget* parent);

    // Forces GL initialisation. A context that cannot start reports the path lost to the
    // owner before this returns, so the caller can check at once whether the canvas stays.
    QImage grabFramebuffer();

    // True once a frame has been painted.
    bool hasPresented() const { return presented_; }

    // GPU resource cache budget in bytes. QPainter keeps no GPU cache of its own, so the
    // value is only stored for the views that size it.
    void setResourceCacheLimit(int64_t bytes) { resourceCacheLimit_ = bytes; }
    int64_t resourceCacheLimit() const { return resourceCacheLimit_; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void reportLost(const QString& why);

    SkiaGlCanvasOwner* owner_;
    bool presented_ = false;
    bool lost_ = false;
    int64_t resourceCacheLimit_ = 0;
};

} // namespace veltrane
