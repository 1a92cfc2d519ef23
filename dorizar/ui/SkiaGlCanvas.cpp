#include "ui/SkiaGlCanvas.h"

#include "services/Logger.h"
#include "ui/GpuGl.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

namespace veltrane {
namespace {

QString glString(QOpenGLContext& context, GLenum name)
{
    const GLubyte* text = context.functions()->glGetString(name);
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

} // namespace

SkiaGlCanvasOwner::~SkiaGlCanvasOwner() = default;

SkiaGlCanvas::SkiaGlCanvas(SkiaGlCanvasOwner* owner, QWidget* parent)
    : QOpenGLWidget(parent)
    , owner_(owner)
{
}

QImage SkiaGlCanvas::grabFramebuffer()
{
    QImage frame = QOpenGLWidget::grabFramebuffer();
    // Qt only warns when the context cannot be created or made current.
    if (!isValid())
        reportLost(QStringLiteral("no GL context"));
    return frame;
}

void SkiaGlCanvas::initializeGL()
{
    QOpenGLContext* gl = context();
    if (!gl || !gl->isValid()) {
        reportLost(QStringLiteral("no GL context"));
        return;
    }
    const QString renderer = glString(*gl, GL_RENDERER);
    const QString vendor = glString(*gl, GL_VENDOR);
    logFormat(LogLevel::Info, "GL canvas: renderer \"{}\", vendor \"{}\"", renderer.toStdString(),
              vendor.toStdString());
    // A software rasteriser is slower than our own CPU raster path.
    if (isSoftwareRenderer(renderer))
        reportLost(QStringLiteral("software renderer ") + renderer);
}

void SkiaGlCanvas::paintGL()
{
    if (lost_)
        return;
    QPainter painter(this);
    owner_->renderScene(painter);
    painter.end();
    presented_ = true;
}

void SkiaGlCanvas::reportLost(const QString& why)
{
    if (lost_)
        return;
    lost_ = true;
    logFormat(LogLevel::Warn, "GL canvas: GPU path lost ({})", why.toStdString());
    // Synchronous on purpose: the owner checks right after grabFramebuffer whether the
    // canvas survived, and drops it with deleteLater.
    owner_->onGpuPathLost();
}

} // namespace veltrane
