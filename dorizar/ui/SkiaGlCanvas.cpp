#include "ui/SkiaGlCanvas.h"

#include "services/Logger.h"
#include "ui/GpuGl.h"

#include <QOpenGLContext>
#include <QPainter>
#include <QWindow>
#include <QtOpenGL/QOpenGLPaintDevice>

#include <cmath>

namespace veltrane {

SkiaGlCanvasOwner::~SkiaGlCanvasOwner() = default;

SkiaGlCanvas::SkiaGlCanvas(SkiaGlCanvasOwner* owner, QWidget* parent)
    : QOpenGLWidget(parent)
    , owner_(owner)
    , softwareRenderer_(&isSoftwareRenderer)
{
    // The owner below reads every click, drag and key; the canvas only shows frames.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QOpenGLWidget::frameSwapped, this, &SkiaGlCanvas::onFrameSwapped);
}

SkiaGlCanvas::~SkiaGlCanvas()
{
    // The base destructor destroys the context; this object is gone by then.
    disconnect(teardown_);
    if (!gpu_)
        return;
    makeCurrent();
    gpu_->releaseResourcesAndAbandonContext();
    surface_.reset();
    gpu_.reset();
    doneCurrent();
}

QImage SkiaGlCanvas::grabFramebuffer()
{
    QImage frame = QOpenGLWidget::grabFramebuffer();
    // Without a context Qt never calls initializeGL; it only warns.
    if (!isValid())
        reportLost("skia gl canvas: no current QOpenGLContext -> raster fallback");
    return frame;
}

void SkiaGlCanvas::setResourceCacheLimit(int64_t bytes)
{
    resourceCacheLimit_ = bytes;
    if (gpu_ && bytes > 0)
        gpu_->setResourceCacheLimit(uint64_t(bytes));
}

void SkiaGlCanvas::setSoftwareRendererCheck(std::function<bool(const QString&)> check)
{
    softwareRenderer_ = std::move(check);
}

void SkiaGlCanvas::initializeGL()
{
    // Runs again on every new GL context (re-parenting, a floating dock window).
    disconnect(teardown_);
    dropGpuContext();
    drawn_ = false;
    if (lost_)
        return;
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    if (!gl) {
        reportLost("skia gl canvas: no current QOpenGLContext -> raster fallback");
        return;
    }
    teardown_ = connect(gl, &QOpenGLContext::aboutToBeDestroyed, this, &SkiaGlCanvas::onContextAboutToBeDestroyed);
    renderer_ = glRendererName(*gl);
    // A software rasteriser is slower than our own CPU raster path.
    if (softwareRenderer_(renderer_)) {
        logFormat(LogLevel::Warn, "skia gl canvas: software renderer '{}' -> raster fallback", renderer_.toStdString());
        reportLost(nullptr);
        return;
    }
    gpu_ = makeGlDirectContext();
    if (!gpu_) {
        reportLost("skia gl canvas: GrGLInterface/GrDirectContexts::MakeGL failed -> raster fallback");
        return;
    }
    if (resourceCacheLimit_ > 0)
        gpu_->setResourceCacheLimit(uint64_t(resourceCacheLimit_));
    surface_ = std::make_unique<QOpenGLPaintDevice>();
    active_ = true;
    logFormat(LogLevel::Info, "skia gl canvas: GPU render path ACTIVE on '{}'", renderer_.toStdString());
}

void SkiaGlCanvas::paintGL()
{
    if (!active_ || !gpu_ || !surface_)
        return;
    const qreal ratio = devicePixelRatioF();
    // Half away from zero, as the backing framebuffer is sized.
    const int pixelWidth = int(std::lround(width() * ratio));
    const int pixelHeight = int(std::lround(height() * ratio));
    if (pixelWidth < 1 || pixelHeight < 1)
        return;
    // The paint device draws into the framebuffer Qt has bound for this frame, and Qt's
    // paint engine takes the GL state afresh at each begin().
    surface_->setSize(QSize(pixelWidth, pixelHeight));
    surface_->setDevicePixelRatio(1.0);
    QPainter painter;
    if (!painter.begin(surface_.get()))
        return;
    painter.save();
    painter.scale(ratio, ratio);
    owner_->renderScene(painter);
    painter.restore();
    painter.end();
    gpu_->flushAndSubmit();
    drawn_ = true;
}

void SkiaGlCanvas::onFrameSwapped()
{
    // A grab renders without a swap; only a composed frame on an exposed window counts.
    if (presented_ || !active_ || !drawn_ || !isVisible())
        return;
    const QWindow* shown = window()->windowHandle();
    if (shown && shown->isExposed())
        presented_ = true;
}

void SkiaGlCanvas::onContextAboutToBeDestroyed()
{
    dropGpuContext();
    logFormat(LogLevel::Info, "skia gl canvas: GL context teardown (reparent/close) -> GrDirectContext abandoned");
}

void SkiaGlCanvas::dropGpuContext()
{
    if (gpu_)
        gpu_->releaseResourcesAndAbandonContext();
    surface_.reset();
    gpu_.reset();
    active_ = false;
}

void SkiaGlCanvas::reportLost(const char* why)
{
    if (lost_)
        return;
    lost_ = true;
    active_ = false;
    if (why)
        logFormat(LogLevel::Warn, "{}", why);
    // Synchronous on purpose: the owner checks right after grabFramebuffer whether the
    // canvas survived, and drops it with deleteLater.
    owner_->onGpuPathLost();
}

} // namespace veltrane
