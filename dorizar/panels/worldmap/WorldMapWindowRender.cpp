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
    if (glCanvas != nullptr && gpuActive)
        glCanvas->update();
    else
        update();
}

void WorldMapWindow::tryGpuAdoption()
{
    if (glCanvas != nullptr || gpuActive || gpuFlagPending_ || !isVisible())
        return;
    const GpuRenderPolicy policy = gpuHooks_.policy ? gpuHooks_.policy() : GpuRenderPolicy{};
    if (!policy.glCandidate) {
        logFormat(LogLevel::Info, "world map: GPU path off ({}) -> CPU raster", policy.summary.toStdString());
        return;
    }
    if (settingValue(QLatin1String(kWorldMapGpuCrashKey), false).toBool()) {
        logFormat(LogLevel::Warn, "world map: prior GL-init crash flag set -> CPU raster");
        return;
    }
    const GpuProbeVerdict verdict = gpuHooks_.persistedVerdict ? gpuHooks_.persistedVerdict() : GpuProbeVerdict{};
    if (verdict.verdict != kGpuVerdictSafe) {
        if (verdict.verdict == kGpuVerdictPending && gpuHooks_.scheduleSelfTest)
            gpuHooks_.scheduleSelfTest();
        logFormat(LogLevel::Info, "world map: GPU not used -> CPU raster ({})", verdict.detail.toStdString());
        return;
    }
    adoptGpuOnceCrashFlagLands(
        this, QLatin1String(kWorldMapGpuCrashKey), "world map", gpuFlagPending_,
        [this] { return isVisible() && glCanvas == nullptr && !gpuActive; }, [this, policy] { startGpu(policy); });
}

void WorldMapWindow::startGpu(const GpuRenderPolicy& policy)
{
    glCanvas = gpuHooks_.createCanvas ? gpuHooks_.createCanvas(this, this) : nullptr;
    if (glCanvas == nullptr) {
        // Nothing touched GL, so nothing could have crashed.
        writeSettingBehind(QLatin1String(kWorldMapGpuCrashKey), false);
        return;
    }
    gpuActive = true;
    glCanvas->setGeometry(rect());
    glCanvas->show();
    logFormat(LogLevel::Info, "world map: GPU render ON '{}' ({} MB)", policy.adapter.toStdString(),
              policy.vramBytes >> 20);
    QTimer::singleShot(gpuHooks_.firstFrameBudgetMs, this, &WorldMapWindow::onFirstFrameWatchdog);
}

void WorldMapWindow::onFirstFrameWatchdog()
{
    if (glCanvas != nullptr && gpuHooks_.hasPresented && gpuHooks_.hasPresented(glCanvas)) {
        writeSettingBehind(QLatin1String(kWorldMapGpuCrashKey), false);
        return;
    }
    if (!gpuActive)
        return;
    logFormat(LogLevel::Warn, "world map: GPU first-frame watchdog fired (no present in 1.5s) -> reverting to CPU raster");
    onGpuPathLost();
}

void WorldMapWindow::onGpuPathLost()
{
    if (!gpuActive)
        return;
    logFormat(LogLevel::Warn, "world map: GPU path unavailable -> reverting to CPU raster");
    gpuActive = false;
    if (glCanvas != nullptr) {
        glCanvas->hide();
        // Never inside the canvas's own call stack.
        glCanvas->deleteLater();
        glCanvas = nullptr;
    }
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
    if (glCanvas != nullptr && gpuActive) {
        glCanvas->setGeometry(0, 0, viewWidth, viewHeight);
        viewFitted = false;
        return;
    }
    makeRasterSurface();
    viewFitted = false;
}

void WorldMapWindow::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    if (glCanvas != nullptr && gpuActive)
        return;
    if (rasterSurface.isNull() || viewWidth <= 0 || viewHeight <= 0)
        return;
    // The window moved to a screen of another density.
    if (rasterSurface.devicePixelRatio() != devicePixelRatioF())
        makeRasterSurface();
    {
        QPainter canvas(&rasterSurface);
        renderScene(canvas);
    }
    QPainter window(this);
    window.drawImage(0, 0, rasterSurface);
}

} // namespace veltrane
