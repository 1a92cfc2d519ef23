/*
 * Walks through the GL set-up one step at a time and writes a stage line after each step that
 * succeeded, so the last line names the last step that returned. A step that fails prints its
 * reason and ends the process with code 2; reaching the end gives 0. Success and failure both
 * leave through one function that skips destructors and exit handlers, so the surface, context and
 * framebuffer are never torn down.
 */
#include "ui/GpuProbeChild.h"

#include "ui/GpuGl.h"
#include "ui/GpuProbeFiles.h"
#include "services/Logger.h"
#include "services/RunFiles.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPainterPath>
#include <QtOpenGL/QOpenGLFramebufferObject>
#include <QtOpenGL/QOpenGLPaintDevice>

#include <cstdio>
#include <unistd.h>

namespace veltrane {

namespace {

constexpr int kTargetSide = 64;

[[noreturn]] void endProcess(int exitCode)
{
    // No exit handler runs past _exit: the log's queued lines are written first.
    flushLogging();
    // _exit does not flush stdio, so a failure line still buffered for a pipe would be lost.
    std::fflush(stdout);
    ::_exit(exitCode);
}

[[noreturn]] void fail(const char* line)
{
    std::fputs(line, stdout);
    endProcess(2);
}

void stage(const QByteArray& name)
{
    appendGpuProbeStage(name);
}

// Black square, white oval: the clip path goes through the stencil buffer.
void paintStencilOval(QPainter& painter)
{
    const QRectF square(0, 0, kTargetSide, kTargetSide);
    painter.fillRect(square, Qt::black);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath oval;
    oval.addEllipse(square);
    painter.setClipPath(oval);
    painter.fillRect(square, Qt::white);
    painter.restore();
}

} // namespace

void runGpuProbeChild()
{
    stage("probe-enter");

    QOffscreenSurface surface;
    surface.setFormat(QSurfaceFormat::defaultFormat());
    surface.create();
    if (!surface.isValid())
        fail("GPUPROBE_FAIL no-offscreen-surface\n");
    stage("offscreen-surface-ok");

    QOpenGLContext context;
    context.setFormat(QSurfaceFormat::defaultFormat());
    if (!context.create())
        fail("GPUPROBE_FAIL gl-context-create-failed\n");
    stage("gl-context-created");

    if (!context.makeCurrent(&surface))
        fail("GPUPROBE_FAIL gl-makecurrent-failed\n");
    stage("make-current-ok");

    const QByteArray renderer = glRendererName(context).toUtf8();
    if (isSoftwareRenderer(QString::fromUtf8(renderer))) {
        std::printf("GPUPROBE_FAIL software-renderer:%s\n", renderer.constData());
        endProcess(2);
    }
    stage("renderer:" + renderer);

    QOpenGLFunctions* gl = context.functions();
    if (!gl || !QOpenGLFramebufferObject::hasOpenGLFramebufferObjects())
        fail("GPUPROBE_FAIL gl-interface-assemble-failed\n");
    stage("gl-interface-ok");

    QOpenGLPaintDevice device(kTargetSide, kTargetSide);
    if (!device.paintEngine())
        fail("GPUPROBE_FAIL gr-context-create-failed\n");
    stage("ganesh-context-ok");

    QOpenGLFramebufferObject target(kTargetSide, kTargetSide, QOpenGLFramebufferObject::CombinedDepthStencil);
    QPainter painter;
    // The framebuffer is bound before the painter begins, because QOpenGLPaintDevice draws into
    // whichever framebuffer is bound.
    if (!target.isValid() || !target.bind() || !painter.begin(&device))
        fail("GPUPROBE_FAIL gpu-render-target-failed\n");

    paintStencilOval(painter);
    painter.end();
    // Waits until the driver has carried out the drawing: if it hangs here, the trail ends at
    // ganesh-context-ok, not at stencil-render-ok.
    gl->glFinish();
    stage("stencil-render-ok");

    // Written only after the drawing finished, so a run that failed or hung earlier adds no name.
    appendRunFileLine(gpuProbeRendererFilePath(), renderer, true);
    stage("exiting");
    endProcess(0);
}

} // namespace veltrane
