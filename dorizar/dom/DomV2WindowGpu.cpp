// GPU adoption, the fall-back to CPU raster, and the repaint cadence.
#include "dom/DomV2Window.h"

#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "ui/GpuCrashFlag.h"
#include "ui/PaintPacer.h"

#include <QPushButton>
#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr auto kForceGpuReason = "VELTRANE_GPU=1 force";

constexpr int64_t kActivePrintMs = 30000;
constexpr int64_t kFreshPrintMs = 2000;
constexpr int64_t kClickFlashMs = 1600;
constexpr int64_t kNotArmedFlashMs = 1800;
constexpr int64_t kStaleBookMs = 5000;
constexpr int64_t kVeryStaleBookMs = 32000;

bool within(int64_t stamp, int64_t now, int64_t spanMs)
{
    return stamp > 0 && now - stamp < spanMs;
}

} // namespace

void DomV2Window::setGpuHooks(GpuCanvasHooks hooks)
{
    gl_.hooks = std::move(hooks);
}

void DomV2Window::retryGpuAdoption()
{
    if (gl_.taken() || gl_.flagPending)
        return;
    const GpuRenderPolicy policy = gl_.hooks.policy();
    const GpuProbeVerdict verdict = gl_.hooks.persistedVerdict();
    // Even an invisible window gets the probe going, so the verdict is ready when it shows.
    if (policy.glCandidate && verdict.verdict == kGpuVerdictPending)
        gl_.hooks.scheduleSelfTest();
    if (!isVisible())
        return;

    const bool forced = qgetenv("VELTRANE_GPU") == "1";
    const bool wanted = settingValue(QLatin1String(kGpuSettingKey), verdict.verdict == kGpuVerdictSafe).toBool();
    if (!wanted && !forced)
        return;
    if (wanted && !forced && settingValue(QLatin1String(kGpuInitCrashedKey), false).toBool()) {
        logMessage(LogLevel::Warn, "dom v2: prior GL-init crash flag set -> CPU raster");
        return;
    }

    bool go = false;
    QString reason;
    if (forced) {
        go = policy.glCandidate;
        reason = QString::fromLatin1(kForceGpuReason);
    } else if (!policy.glCandidate) {
        reason = policy.summary;
    } else {
        reason = verdict.detail;
        if (verdict.verdict == kGpuVerdictPending)
            gl_.hooks.scheduleSelfTest();
        go = verdict.verdict == kGpuVerdictSafe;
    }
    if (!go) {
        logFormat(LogLevel::Info, "dom v2 [{}]: GPU not used -> CPU raster ({})", identity_.symbol.toStdString(),
                  reason.toStdString());
        return;
    }

    adoptGpuOnceCrashFlagLands(
        this, QLatin1String(kGpuInitCrashedKey), "dom v2 [" + identity_.symbol.toStdString() + "]", gl_.flagPending,
        [this] { return isVisible() && !gl_.taken(); }, [this, reason] { startGpu(reason); });
}

void DomV2Window::startGpu(const QString& reason)
{
    QWidget* canvas = gl_.hooks.createCanvas(this, this);
    if (!canvas) {
        // Nothing touched GL, so nothing could have crashed.
        writeSettingBehind(QLatin1String(kGpuInitCrashedKey), false);
        return;
    }
    if (auto* gl = qobject_cast<SkiaGlCanvas*>(canvas))
        gl->setResourceCacheLimit(kGpuCacheBytes);
    // The ladder reads clicks, drags and hover itself; the canvas only shows frames.
    canvas->setAttribute(Qt::WA_TransparentForMouseEvents);
    gl_.take(canvas, this, this);
    gl_.activate();
    resizeGlCanvas();
    canvas->show();
    logFormat(LogLevel::Info, "dom v2 [{}]: GPU render ON ({})", identity_.symbol.toStdString(), reason.toStdString());
    QTimer::singleShot(gl_.hooks.firstFrameBudgetMs, this, [this, watched = QPointer<QWidget>(canvas)] {
        gpuFirstFrameWatchdog(watched);
    });
}

void DomV2Window::onGpuVerdictReady(bool safe)
{
    if (safe)
        retryGpuAdoption();
}

void DomV2Window::gpuFirstFrameWatchdog(QPointer<QWidget> canvas)
{
    if (canvas.isNull() || canvas.data() != gl_.canvas())
        return;
    if (gl_.hooks.hasPresented(canvas)) {
        writeSettingBehind(QLatin1String(kGpuInitCrashedKey), false);
        return;
    }
    if (!gl_.active())
        return;
    logFormat(LogLevel::Warn, "dom v2 [{}]: GPU first-frame watchdog fired (no present in 1.5s) -> reverting to CPU raster",
              identity_.symbol.toStdString());
    onGpuPathLost();
}

void DomV2Window::onGpuPathLost()
{
    if (!gl_.taken())
        return;
    logFormat(LogLevel::Warn, "dom v2 [{}]: GPU path unavailable -> reverting to CPU raster", identity_.symbol.toStdString());
    if (QWidget* canvas = gl_.release()) {
        canvas->hide();
        canvas->deleteLater();
    }
    staticLayerValid_ = false;
    if (surface_.width > 0 && surface_.height > 0 && surface_.image.isNull()) {
        surface_.image = QImage(surface_.width, surface_.height, QImage::Format_ARGB32_Premultiplied);
        surface_.image.fill(Qt::transparent);
        surface_.painted = false;
    }
    update();
}

void DomV2Window::resizeGlCanvas()
{
    if (!gl_.canvas())
        return;
    gl_.canvas()->setGeometry(0, 0, width(), surface_.height > 0 ? surface_.height : height());
}

void DomV2Window::onFrameTimer()
{
    paceFrame();
}

int DomV2Window::paceIntervalMs() const
{
    const int64_t now = depthClockMs();
    const bool printRecent = within(prints_.lastTradeMs(), now, kActivePrintMs);
    const bool flashing =
        within(orders_.clickFlash().ms, now, kClickFlashMs) || within(trading_.refusedAtMs(), now, kNotArmedFlashMs);
    const bool active = printRecent || flashing;
    const bool settled = !active && grid_.scrollTicks() == 0 && grid_.rowHeight() > 0
                         && std::abs(grid_.scrollFrac()) * grid_.rowHeight() <= 0.01;

    if (frames_.repaintSoon)
        return (gl_.canvas() || settled) ? 16 : 33;
    if (active)
        return (within(prints_.lastTradeMs(), now, kFreshPrintMs) || flashing) ? 33 : 100;
    if (frames_.animateUntilMs > 0 && now < frames_.animateUntilMs)
        return 33;
    if (prints_.profileDirty() && now / 1000 != paintSnapshot_.second)
        return 100;
    if (quote_.hasBook && guards_.lastBookMs() > 0 && now - guards_.lastBookMs() > kStaleBookMs)
        return now - guards_.lastBookMs() < kVeryStaleBookMs ? 500 : 1000;
    return 0;
}

bool DomV2Window::paceFrame()
{
    const int interval = paceIntervalMs();
    if (interval <= 0)
        return false;
    const int64_t now = depthClockMs();
    if (now - surface_.lastPaintTickMs < interval)
        return false;
    surface_.lastPaintTickMs = now;
    frames_.repaintSoon = false;

    const bool active = within(prints_.lastTradeMs(), now, kActivePrintMs)
                        || within(orders_.clickFlash().ms, now, kClickFlashMs)
                        || within(trading_.refusedAtMs(), now, kNotArmedFlashMs);
    const bool zeroScroll =
        grid_.scrollTicks() == 0 && grid_.rowHeight() > 0 && std::abs(grid_.scrollFrac()) * grid_.rowHeight() <= 0.01;
    if (active || !zeroScroll) {
        // While the view moves the cached rows are rebuilt at a bounded rate, never faster
        // than three times what the last rebuild cost.
        int64_t gap = 50;
        if (pointer_.viewDragging() || within(pointer_.lastScrollMs(), now, 260))
            gap = 80;
        else if (zeroScroll)
            gap = 200;
        gap = std::max(gap, 3 * surface_.lastLayerPaintMs);
        if (now - pacing_.lastRebuildMs >= gap) {
            staticLayerValid_.invalidateContent();
            pacing_.lastRebuildMs = now;
            ++pacing_.rebuilds;
        }
    }
    enforcePriceOnLadder();
    // The charts' paced frames make room for the ladder's, never the reverse: a pass the
    // charts have already filled moves this frame to the pass right after it.
    const bool raster = !(gl_.active());
    if (!raster || PaintPacer::instance().lead(this, surface_.frameCost.claimMs(), [this] { update(liveFrameRegion()); }))
        update(liveFrameRegion());
    return true;
}

QRegion DomV2Window::liveFrameRegion() const
{
    QRegion region(rect());
    for (const QPushButton* button : orderBar_.buttons())
        if (button && button->isVisibleTo(this))
            region -= button->geometry();
    return region;
}

} // namespace veltrane
