/*
 * Chooses between a GPU canvas and a CPU image for drawing the map, and falls back to the CPU when
 * the GPU fails. Showing the window starts the adoption checks; if they pass, a crash flag is
 * stored before GL is touched and startGpu puts the canvas over the window. A watchdog then clears
 * the flag once a frame has been presented, or gives the canvas up. While the canvas is active,
 * resizing only moves it and paintEvent does nothing; otherwise paintEvent renders the scene into
 * rasterSurface and copies that to the window.
 */
#include "panels/worldmap/WorldMapWindow.h"

#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "ui/GpuCrashFlag.h"

#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

namespace veltrane {

void WorldMapWindow::requestRepaint()
{
    if (gl_.active())
        gl_.canvas()->update();
    else
        update();
}

void WorldMapWindow::tryGpuAdoption()
{
    // Runs on every show, so it must do nothing once a canvas was taken or while the flag is still
    // being written.
    if (gl_.taken() || gl_.flagPending || !isVisible())
        return;
    const GpuRenderPolicy policy = gl_.hooks.policy ? gl_.hooks.policy() : GpuRenderPolicy{};
    if (!policy.glCandidate) {
        logFormat(LogLevel::Info, "world map: GPU path off ({}) -> CPU raster", policy.summary.toStdString());
        return;
    }
    if (settingValue(QLatin1String(kWorldMapGpuCrashKey), false).toBool()) {
        logFormat(LogLevel::Warn, "world map: prior GL-init crash flag set -> CPU raster");
        return;
    }
    const GpuProbeVerdict verdict = gl_.hooks.persistedVerdict ? gl_.hooks.persistedVerdict() : GpuProbeVerdict{};
    // Only a stored safe verdict lets the GPU in. A pending one schedules the self-test, and this
    // attempt stays on the CPU.
    if (verdict.verdict != kGpuVerdictSafe) {
        if (verdict.verdict == kGpuVerdictPending && gl_.hooks.scheduleSelfTest)
            gl_.hooks.scheduleSelfTest();
        logFormat(LogLevel::Info, "world map: GPU not used -> CPU raster ({})", verdict.detail.toStdString());
        return;
    }
    // If the process dies during GL start-up, the flag remains set and the check above keeps the
    // next run on the CPU.
    adoptGpuOnceCrashFlagLands(
        this, QLatin1String(kWorldMapGpuCrashKey), "world map", gl_.flagPending,
        [this] { return isVisible() && !gl_.taken(); }, [this, policy] { startGpu(policy); });
}

void WorldMapWindow::startGpu(const GpuRenderPolicy& policy)
{
    QWidget* canvas = gl_.hooks.createCanvas ? gl_.hooks.createCanvas(this, this) : nullptr;
    if (canvas == nullptr) {
        // Nothing touched GL, so nothing could have crashed.
        writeSettingBehind(QLatin1String(kWorldMapGpuCrashKey), false);
        return;
    }
    gl_.take(canvas, this, this);
    gl_.activate();
    canvas->setGeometry(rect());
    canvas->show();
    logFormat(LogLevel::Info, "world map: GPU render ON '{}' ({} MB)", policy.adapter.toStdString(),
              policy.vramBytes >> 20);
    QTimer::singleShot(gl_.hooks.firstFrameBudgetMs, this, &WorldMapWindow::onFirstFrameWatchdog);
}

void WorldMapWindow::onFirstFrameWatchdog()
{
    if (gl_.canvas() != nullptr && gl_.hooks.hasPresented && gl_.hooks.hasPresented(gl_.canvas())) {
        writeSettingBehind(QLatin1String(kWorldMapGpuCrashKey), false);
        return;
    }
    // The path was already given up, so there is nothing to revert, and the flag is left as it is.
    if (!gl_.active())
        return;
    logFormat(LogLevel::Warn, "world map: GPU first-frame watchdog fired (no present in 1.5s) -> reverting to CPU raster");
    onGpuPathLost();
}

void WorldMapWindow::onGpuPathLost()
{
    // More than one failure report can arrive; only the first finds a canvas to release.
    if (!gl_.taken())
        return;
    logFormat(LogLevel::Warn, "world map: GPU path unavailable -> reverting to CPU raster");
    if (QWidget* canvas = gl_.release()) {
        canvas->hide();
        // Never inside the canvas's own call stack.
        canvas->deleteLater();
    }
    // Resizing under the GPU path makes no raster image, so one of the current size is needed
    // before the next paint.
    if (viewWidth > 0 && viewHeight > 0)
        makeRasterSurface();
    update();
}

void WorldMapWindow::makeRasterSurface()
{
    // Sized in device pixels, so the chrome's small text is sharp on a high-density screen.
    MapViewport view;
    view.width = viewWidth;
    view.height = viewHeight;
    view.pixelRatio = devicePixelRatioF();
    rasterSurface = viewImage(view);
}

void WorldMapWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    tryGpuAdoption();
}

void WorldMapWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    viewWidth = event->size().width();
    viewHeight = event->size().height();
    if (viewWidth < 1 || viewHeight < 1) {
        rasterSurface = QImage();
        return;
    }
    if (gl_.active()) {
        gl_.canvas()->setGeometry(0, 0, viewWidth, viewHeight);
        viewFitted = false;
        return;
    }
    makeRasterSurface();
    viewFitted = false;
}

void WorldMapWindow::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    if (gl_.active())
        return;
    if (rasterSurface.isNull() || viewWidth <= 0 || viewHeight <= 0)
        return;
    // The window moved to a screen of another density.
    if (rasterSurface.devicePixelRatio() != devicePixelRatioF())
        makeRasterSurface();
    {
        // The inner scope ends this painter before the image is drawn to the window.
        QPainter canvas(&rasterSurface);
        renderScene(canvas);
    }
    QPainter window(this);
    window.drawImage(0, 0, rasterSurface);
}

} // namespace veltrane
