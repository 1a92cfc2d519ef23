// The GPU presentation surface of the painted views: a GL child widget that lets its owner
// draw each frame and hands control back when GL is unusable.
#pragma once

#include "ui/GpuCanvasHooks.h"

#include <QOpenGLWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QOpenGLPaintDevice;
class QPainter;

namespace veltrane {

class GrDirectContext;

class SkiaGlCanvasOwner {
public:
    virtual ~SkiaGlCanvasOwner();
    // Draws one complete frame in logical pixels.
    virtual void renderScene(QPainter& painter) = 0;
    // GL failed or is a software rasteriser: drop the canvas (hide it and deleteLater,
    // never delete it inside this call) and continue on CPU raster.
    virtual void onGpuPathLost() = 0;
};

class SkiaGlCanvas : public QOpenGLWidget {
    Q_OBJECT
public:
    SkiaGlCanvas(SkiaGlCanvasOwner* owner, QWidget* parent);
    ~SkiaGlCanvas() override;

    // Forces GL initialisation. A context that cannot start reports the path lost to the
    // owner before this returns, so the caller can check at once whether the canvas stays.
    // The frame it renders goes to the returned image only: it is never presented.
    QImage grabFramebuffer();

    // True once a frame reached the exposed window (a swap after a drawn frame).
    bool hasPresented() const { return presented_; }
    // True while the GPU path works on the current GL context.
    bool isActive() const { return active_; }
    const QString& renderer() const { return renderer_; }

    // GPU resource cache budget in bytes; 0 leaves the default.
    void setResourceCacheLimit(int64_t bytes);
    int64_t resourceCacheLimit() const { return resourceCacheLimit_; }

    // Tests on a display whose only GL is a software rasteriser accept it here.
    void setSoftwareRendererCheck(std::function<bool(const QString&)> check);

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void onFrameSwapped();
    void onContextAboutToBeDestroyed();
    void dropGpuContext();
    void reportLost(const char* why);

    SkiaGlCanvasOwner* owner_;
    std::shared_ptr<GrDirectContext> gpu_;
    std::unique_ptr<QOpenGLPaintDevice> surface_;
    QMetaObject::Connection teardown_;
    std::function<bool(const QString&)> softwareRenderer_;
    QString renderer_;
    int64_t resourceCacheLimit_ = 0;
    bool active_ = false;
    // A scene was drawn into the framebuffer since the GL context was made.
    bool drawn_ = false;
    bool presented_ = false;
    bool lost_ = false;
};

} // namespace veltrane
