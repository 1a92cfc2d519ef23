// GPU adoption, the fall-back to CPU raster, and the repaint cadence.
#include "dom/DomV2Window.h"

#include "dom/DomFramePacing.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "ui/GpuCrashFlag.h"
#include "ui/PaintPacer.h"

#include <QPushButton>
#include <QRegion>
#include <QTimer>

namespace veltrane {
namespace {

// Decides whether this ladder draws through a GL canvas or by CPU raster, and when its next frame
// is due. Adoption weighs policy, probe verdict, user setting and crash flag, then creates the
// canvas and starts a watchdog that falls back to raster if no frame is presented in time. The
// hooks must be set before adoption is tried, as every decision reads them. The frame timer runs
// apart from this and serves both paths, differing only in how the update is requested.
constexpr auto kForceGpuReason = "VELTRANE_GPU=1 force";

} // namespace

void DomV2Window::setGpuHooks(GpuCanvasHooks hooks)
{
    gl_.hooks = std::move(hooks);
}

// Can be called again at will, as showing the window, a safe verdict and the menu all do: a canvas
// already taken or a flag write still pending ends it at once.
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
    // The verdict is only the default here: with no saved choice a safe verdict opts in, while a
    // saved one wins either way.
    const bool wanted = settingValue(QLatin1String(kGpuSettingKey), verdict.verdict == kGpuVerdictSafe).toBool();
    if (!wanted && !forced)
        return;
    // A set crash flag keeps the ladder on raster until something clears it; forcing by the
    // environment skips this test.
    if (wanted && !forced && settingValue(QLatin1String(kGpuInitCrashedKey), false).toBool()) {
        logMessage(LogLevel::Warn, "dom v2: prior GL-init crash flag set -> CPU raster");
        return;
    }

    bool go = false;
    QString reason;
    // Forcing overrides the setting, the crash flag and the verdict, but not a policy that rules
    // GL out.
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

    // The start may come after this method has returned, so the window's visibility and the canvas
    // are tested again and the reason is captured by value.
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
    // The canvas has to be taken before resizeGlCanvas, which does nothing while gl_ holds none.
    gl_.take(canvas, this, this);
    gl_.activate();
    resizeGlCanvas();
    canvas->show();
    logFormat(LogLevel::Info, "dom v2 [{}]: GPU render ON ({})", identity_.symbol.toStdString(), reason.toStdString());
    // With this window as its context the timer dies with it, and the QPointer turns null if the
    // canvas goes first.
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
    // A canvas dropped or replaced since the timer started is not judged; its late timer must not
    // bring down the one in use now.
    if (canvas.isNull() || canvas.data() != gl_.canvas())
        return;
    // A presented frame is the proof that clears the crash flag. The fall-back below leaves the
    // flag alone, so a set one goes on blocking unforced adoption.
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

// Reached from the watchdog and from the menu's switch; without a taken canvas it does nothing, so
// a second call is harmless.
void DomV2Window::onGpuPathLost()
{
    if (!gl_.taken())
        return;
    logFormat(LogLevel::Warn, "dom v2 [{}]: GPU path unavailable -> reverting to CPU raster", identity_.symbol.toStdString());
    if (QWidget* canvas = gl_.release()) {
        canvas->hide();
        // Deletion waits for the event loop, so code of the canvas still on the call stack can
        // return first.
        canvas->deleteLater();
    }
    staticLayerValid_ = false;
    // The surface can have its size but no image yet; raster needs one to draw into, and painted
    // is reset because the new image is blank.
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
    // Before the surface is sized its height is 0, and the window's own height stands in.
    gl_.canvas()->setGeometry(0, 0, width(), surface_.height > 0 ? surface_.height : height());
}

void DomV2Window::onFrameTimer()
{
    paceFrame();
}

int DomV2Window::paceIntervalMs() const
{
    // A changed profile asks for a frame only when the clock's second differs from the last
    // snapshot's: against second 12, a time of 12999 does not, 13000 does.
    const int64_t now = depthClockMs();
    return DomFramePacing::intervalMs({now, prints_.lastTradeMs(), orders_.clickFlash().ms, trading_.refusedAtMs(),
                                       grid_.scrollTicks(), grid_.scrollFrac(), grid_.rowHeight(), frames_.repaintSoon,
                                       gl_.canvas() != nullptr, frames_.animateUntilMs,
                                       prints_.profileDirty() && now / 1000 != paintSnapshot_.second, quote_.hasBook,
                                       guards_.lastBookMs()});
}

// True means a frame was due and has been requested or left to the pacer; false leaves all pacing
// state as it was.
bool DomV2Window::paceFrame()
{
    const int interval = paceIntervalMs();
    if (interval <= 0)
        return false;
    const int64_t now = depthClockMs();
    if (now - surface_.lastPaintTickMs < interval)
        return false;
    surface_.lastPaintTickMs = now;
    // Cleared only after the interval was worked out, since that reads it; any request made from
    // here on counts for the next frame.
    frames_.repaintSoon = false;

    DomFramePacing::State moving;
    moving.nowMs = now;
    moving.lastTradeMs = prints_.lastTradeMs();
    moving.clickFlashMs = orders_.clickFlash().ms;
    moving.refusedAtMs = trading_.refusedAtMs();
    moving.scrollTicks = grid_.scrollTicks();
    moving.scrollFrac = grid_.scrollFrac();
    moving.rowHeight = grid_.rowHeight();
    const bool unscrolled = DomFramePacing::unscrolled(moving);
    if (DomFramePacing::active(moving) || !unscrolled) {
        // While the view moves the cached rows are rebuilt at a bounded rate.
        const bool recentScroll = pointer_.lastScrollMs() > 0 && now - pointer_.lastScrollMs() < 260;
        const int64_t gap =
            DomFramePacing::rebuildGapMs(pointer_.viewDragging(), recentScroll, unscrolled, surface_.lastLayerPaintMs);
        // Only the cached rows are held to this gap; the frame itself goes ahead and may show rows
        // from the last rebuild.
        if (now - pacing_.lastRebuildMs >= gap) {
            staticLayerValid_.invalidateContent();
            pacing_.lastRebuildMs = now;
            ++pacing_.rebuilds;
        }
    }
    // Runs before the update so that a re-centred anchor is already in this frame; it drops the
    // cached rows whatever the gap above says.
    enforcePriceOnLadder();
    // The charts' paced frames make room for the ladder's, never the reverse: a pass the
    // charts have already filled moves this frame to the pass right after it.
    const bool raster = !(gl_.active());
    // The GPU path never asks the pacer. For raster, a lead that returns false leaves the update
    // to the lambda, which works out the region afresh when it runs.
    if (!raster || PaintPacer::instance().lead(this, surface_.frameCost.claimMs(), [this] { update(liveFrameRegion()); }))
        update(liveFrameRegion());
    return true;
}

QRegion DomV2Window::liveFrameRegion() const
{
    // Visible order buttons are cut out so that a ladder frame does not repaint them each time.
    // Their geometry is in their parent's coordinates, so this holds for direct children of the
    // window.
    QRegion region(rect());
    for (const QPushButton* button : orderBar_.buttons())
        if (button && button->isVisibleTo(this))
            region -= button->geometry();
    return region;
}

} // namespace veltrane
