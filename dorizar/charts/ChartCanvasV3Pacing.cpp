#include "charts/ChartCanvasV3.h"

// How a chart paints: on the GPU or in raster, and when a frame is due and what it claims of
// the window's paint budget.
#include "charts/ChartCrosshairDamage.h"
#include "charts/ChartNavigationDrags.h"
#include "marketdata/SnapshotStore.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "ui/GpuCrashFlag.h"
#include "ui/PaintPacer.h"

#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cmath>

namespace veltrane {

namespace {

constexpr int64_t kPerfLogMs = 2000;
constexpr int64_t kLastIntradayBarMs = 86'399'999;

// Environment switches read once per process.
bool envIsOne(const char* name)
{
    return qEnvironmentVariable(name) == QLatin1String("1");
}
bool fullPresentForced()
{
    static const bool on = qEnvironmentVariableIsSet("VELTRANE_FULL_PRESENT");
    return on;
}

// Starts the GPU path on a canvas the GPU side makes over `view`; `watchdog` runs once the
// first frame's budget has passed, unless the view is gone.
void startChartGpu(GpuCanvasPath& gl, QWidget* view, SkiaGlCanvasOwner* owner, const QString& symbol,
                   const QString& reason, const std::function<void()>& watchdog)
{
    QWidget* canvas = gl.hooks.createCanvas ? gl.hooks.createCanvas(owner, view) : nullptr;
    if (canvas == nullptr) {
        // No canvas, no GL start: nothing risked the process, so the flag goes again.
        writeSettingBehind(QLatin1String(kRenderGpuInitCrashedKey), false);
        logFormat(LogLevel::Warn, "chartv3 [{}]: no GL canvas -> CPU raster", symbol.toStdString());
        return;
    }
    gl.take(canvas, view, owner);
    canvas->setGeometry(view->rect());
    gl.hooks.startGl(canvas);
    // A failed GL start has dropped the canvas through onGpuPathLost.
    if (!gl.activate())
        return;
    canvas->show();
    logFormat(LogLevel::Info, "chartv3 [{}]: GPU render ON ({})", symbol.toStdString(), reason.toStdString());
    gl.armWatchdog(view, watchdog);
}

} // namespace

void ChartCanvasV3::chooseRenderBackend()
{
    if (gl_.taken() || gl_.flagPending || !isVisible())
        return;
    const int mode = settingValue(QLatin1String(kRenderGpuModeKey), 2).toInt();
    const bool forced = envIsOne("VELTRANE_GPU");
    if (!forced && mode == 0)
        return;
    if (!forced && settingValue(QLatin1String(kRenderGpuInitCrashedKey), false).toBool()) {
        logFormat(LogLevel::Warn, "chartv3: prior GL-init crash flag set -> CPU raster");
        return;
    }
    const GpuRenderPolicy policy = gl_.hooks.policy();
    QString reason;
    bool use = false;
    if (forced) {
        use = policy.glCandidate;
        reason = QStringLiteral("VELTRANE_GPU=1 force");
    } else if (!policy.glCandidate) {
        reason = policy.summary;
    } else {
        const GpuProbeVerdict verdict = gl_.hooks.persistedVerdict();
        use = verdict.verdict == kGpuVerdictSafe;
        reason = verdict.detail;
        // The self-test's verdictReady runs this decision again.
        if (verdict.verdict == kGpuVerdictPending)
            gl_.hooks.scheduleSelfTest();
    }
    if (use) {
        const auto firstFrameWatchdog = [this] {
            switch (gl_.firstFrame()) {
            case GpuCanvasPath::FirstFrame::Gone:
                return;
            case GpuCanvasPath::FirstFrame::Presented:
                writeSettingBehind(QLatin1String(kRenderGpuInitCrashedKey), false);
                return;
            case GpuCanvasPath::FirstFrame::Missed:
                // The crash flag stays set: the next start goes straight to raster.
                logFormat(LogLevel::Warn,
                          "chartv3 [{}]: GPU first-frame watchdog fired (no present in 1.5s) -> reverting to CPU raster",
                          identity_.symbol.toStdString());
                onGpuPathLost();
                return;
            }
        };
        adoptGpuOnceCrashFlagLands(
            this, QLatin1String(kRenderGpuInitCrashedKey), "chartv3 [" + identity_.symbol.toStdString() + "]",
            gl_.flagPending, [this] { return isVisible() && !gl_.taken(); }, [this, reason, firstFrameWatchdog] {
                startChartGpu(gl_, this, this, identity_.symbol, reason, firstFrameWatchdog);
            });
        return;
    }
    logFormat(LogLevel::Info, "chartv3 [{}]: GPU not used -> CPU raster ({})", identity_.symbol.toStdString(),
              reason.toStdString());
}

void ChartCanvasV3::frameTick()
{
    const int64_t now = clocks_.wallMs();
    if (pump_.liveCheckDue(now)) {
        refreshLiveState();
        SnapshotStore::HistoryStatus status;
        if (SnapshotStore::instance().historyStatus(identity_.symbol, storeTimeframeKey(identity_.timeframe), status)) {
            statusFlags_.stale = status.stale;
        }
        // The running bar's clock advances.
        if (!flags_.replay && flags_.live && identity_.timeframeMs >= 1 && identity_.timeframeMs <= kLastIntradayBarMs)
            markFrameDirty();
        if (ChartEconMarkerPainter(market_.econEvents(), depthClockMs()).countdownDue())
            markFrameDirty();
    }
    if (pump_.minuteTurned(now))
        markFrameDirty();
    if (ChartPerfCounters::hudEnabled() && now - lastPerfLogMs >= kPerfLogMs) {
        lastPerfLogMs = now;
        perf.log(identity_.symbol);
    }
    if (!pump_.dirty() && !hover_.repaintPending() && !pump_.animating()) {
        ++perf.idleTicks;
        return;
    }
    const bool dragging = ChartNavigationDrags::viewInMotion(gesture_, time_);
    if (dragging && pump_.throttles(now))
        return;
    const bool partial = hover_.repaintPending() && !pump_.dirty() && !pump_.animating() && !dragging
        && !gl_.active() && !fullPresentForced() && !layers_.baseFrame.isNull();
    // Frames the data moved share the window's paint budget with the other live charts,
    // and so does the range easing after them: a new bar eases every chart of a desk at
    // once. What the trader is doing on this chart paints at once.
    const bool dataEasing =
        price_.isEasing() && !motion_.recentInteraction && !time_.isMoving();
    const bool paced = (pump_.dirty() || pump_.animating()) && (!pump_.animating() || dataEasing)
                       && !hover_.repaintPending() && !dragging && !motion_.recentInteraction && isVisible();
    // The data moved this frame, or the range still eases after it did.
    pass_.dataFramePending = !hover_.repaintPending() && !dragging && !motion_.recentInteraction && isVisible();
    pump_.takeDirty();
    hover_.takeRepaint();
    // The repaint of a frame the pacer holds back, when its turn comes.
    const auto presentHeldFrame = [this] {
        pass_.dataFramePending = true;
        pass_.pacedPaintPending = true;
        ++perf.updates;
        update();
    };
    if (paced && !PaintPacer::instance().claim(this, ChartFramePacer::expectedNextFrameMs(perf, frameOutlook()), presentHeldFrame)) {
        ++perf.pacedWaits;
        return;
    }
    ++perf.updates;
    pass_.pacedPaintPending = paced;
    pass_.unpacedTickPaint = !paced;
    if (partial) {
        const auto [now, last] = hover_.takeDamage();
        update(ChartCrosshairDamage::region(size(), barWidthOf(time_.view(), plot_.width), now, last));
    } else {
        update();
    }
}

ChartFrameOutlook ChartCanvasV3::frameOutlook() const
{
    ChartFrameOutlook next;
    next.wholeScene = sceneKey() != pass_.lastSceneKey || layers_.imageChanged || !surface_.presented;
    next.recordsLayers = visibleBarCount() > 0 && layers_.outdatedFor(ChartFrameKeys::layer(layerKeyInputs()));
    next.barsRendered = pass_.barsRendered;
    next.hasBars = visibleBarCount() > 0 || build_.loadedBars() > 0;
    next.megapixels = surface_.megapixels(size(), devicePixelRatioF());
    return next;
}

} // namespace veltrane
