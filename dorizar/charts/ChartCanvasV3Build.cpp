/*
 * Turns stored history into the bars on screen and keeps the raster surface matched to the
 * widget's size. A rebuild submits a request to build_, and the result comes back through
 * installWorkspace, directly or after being parked. Each install reseeds the live bar, settles
 * whether the studies still fit, and then starts a rebuild that was left pending. Resizing either
 * stretches the present frame for a while or rebuilds the surface, which drops the layers cached
 * for the old one.
 */
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartLayerCache.h"
#include "charts/ChartLiveBar.h"
#include "charts/SessionTemplates.h"
#include "engine/ChartV2Workspace.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/Symbols.h"
#include "ui/PaintPacer.h"
#include "studies/ChartStudyList.h"
#include "voice/AssistantTime.h"

#include <QResizeEvent>
#include <QTimer>

#include <array>
#include <utility>

namespace veltrane {

namespace {

// The live bar starts again from the last loaded bar.
void reseedFromLastBar(ChartLiveFeed& live, const ChartWorkspaceBuild& build, double tickSize, bool barsLive)
{
    const int64_t n = build.loadedBars();
    const std::array<double, kChartBarSlots> lastSlots = build.barAt(n - 1);
    // With no bars loaded the feed gets null instead of a bar's slots.
    live.reseed(n > 0 ? lastSlots.data() : nullptr, tickSize, barsLive);
}

} // namespace

void ChartCanvasV3::rebuildWorkspace(bool force)
{
    if (build_.deferWhileInFlight(force))
        return;
    const QByteArray body = SnapshotStore::instance().historyJson(identity_.symbol, storeTimeframeKey(identity_.timeframe));
    // The same bytes keep their bars (an edited study set is recomputed on its own path).
    const ChartWorkspaceBuild::Rebuild step = build_.prepareRebuild(body, identity_.tickSize, force);
    if (step.dropped)
        studyBuild_.forgetInFlight();
    if (step.submit) {
        ChartBuildRequest request;
        request.symbol = identity_.symbol;
        request.history = body;
        request.tickSize = identity_.tickSize;
        if (studyList_ != nullptr)
            request.studySpecs = studyList_->specs();
        request.timeframeMs = identity_.timeframeMs;
        request.submittedAtMs = clocks_.wallMs();
        request.useSecondaryPrices = series_.usesPlainPrices();
        request.sessionRollHourUtc = identity_.sessionTemplate != nullptr ? identity_.sessionTemplate->rollHour : 0;
        request.replayMode = flags_.replay;
        request.calendarBars = identity_.calendarBars();
        build_.submit(std::move(request), build_.tailHash(series_.usesPlainPrices()), studyLayoutKey());
        // With a workspace already in place its bars stay up, and installWorkspace reseeds the
        // live bar when the result arrives. Without one, the live state is reset below at once.
        if (build_.workspace())
            return;
    }
    reseedFromLastBar(live_, build_, identity_.tickSize, isLive());
    refreshLiveState();
}

// Results computed for a study set that has changed since the submit are not installed.
// What follows runs after every accepted result, installed now or after a drag, and after
// a result without bars.
void ChartCanvasV3::installWorkspace(ChartComputedSnapshot* snapshot)
{
    if (snapshot != nullptr) {
        build_.install(*snapshot);
        studyBuild_.forgetInFlight();
        // The key taken at submit must equal the present one. If a study was edited meanwhile, the
        // bars are still installed but the computed studies are not.
        if (studyList_ != nullptr && studyLayoutKey() == build_.studyKeyAtSubmit()
            && installComputedStudies(*studyList_, *snapshot))
            studyBuild_.resultsInstalled();
        if (history_.hasJump())
            jumpToTime();
    }
    reseedFromLastBar(live_, build_, identity_.tickSize, isLive());
    refreshLiveState();
    // A different tail hash means the bars at the end moved on while the build ran, so studies
    // computed from the submitted history are out of date.
    if (build_.tailHashAtSubmit() != build_.tailHash(series_.usesPlainPrices()))
        invalidateStudies();
    if (studyList_ != nullptr && studyLayoutKey() == build_.studyKeyAtSubmit()) {
        studyBuild_.computedWithWorkspace();
    } else if (studyList_ != nullptr) {
        // The study set changed while the build ran: its results stayed out, and the set
        // is computed again over the bars now installed.
        rebuildStudiesAsync();
    }
    markFrameDirty();
    // Comes last so that the next build starts from the state just installed; unforced, it may
    // still find nothing to submit.
    if (build_.takePendingRebuild())
        rebuildWorkspace(false);
}

void ChartCanvasV3::installParkedWorkspace()
{
    // The local pointer keeps the snapshot alive while installWorkspace works on the raw one.
    const std::shared_ptr<ChartComputedSnapshot> parked = build_.takeParked();
    if (!parked)
        return;
    installWorkspace(parked.get());
}

bool ChartCanvasV3::isLive() const
{
    return build_.barsLive(identity_.timeframeMs, identity_.calendarBars(), flags_.replay, clocks_.wallMs());
}

void ChartCanvasV3::refreshLiveState()
{
    const bool live = isLive();
    // Callers may call this as often as they like: work is done only when the live state flips.
    if (live == flags_.live)
        return;
    flags_.live = live;
    // For chart type 0 without nakedPoc the cached layers are kept, and the flip costs just a new
    // frame.
    if (series_.chartType() != 0 || switches_.nakedPoc)
        invalidateLayers();
    markFrameDirty();
}

void ChartCanvasV3::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const ChartRasterSurface::Resize step = surface_.resize(width(), height(), clocks_.steadyMs(), gl_.active());
    // A desk's charts resized together would each render whole in one pass of the window:
    // a chart with a frame on screen stretches it until its turn comes, like a live frame.
    const auto rebuildWhenPaced = [this] {
        // With no frame to stretch there is nothing to show while waiting, so the rebuild skips
        // the pacer.
        if (!surface_.stretchable(gl_.active())) {
            rebuildRasterSurface();
            return;
        }
        const auto granted = [this] {
            rebuildRasterSurface();
            pass_.pacedPaintPending = true;
        };
        // A refused claim leaves the callback with the pacer and repaints the stretched frame; an
        // accepted one runs the same callback right here.
        if (!PaintPacer::instance().claim(this, ChartRasterSurface::rebuildCostMs(perf, frameOutlook()), granted)) {
            update();
            return;
        }
        granted();
    };
    if (step == ChartRasterSurface::Resize::Unchanged) {
        // A timer left from an earlier stretch would otherwise rebuild a surface that already
        // fits.
        if (surface_.resizeTimer != nullptr)
            surface_.resizeTimer->stop();
        if (gl_.canvas() != nullptr)
            gl_.canvas()->setGeometry(0, 0, width(), height());
        return;
    }
    if (step == ChartRasterSurface::Resize::Stretch) {
        if (surface_.resizeTimer == nullptr) {
            surface_.resizeTimer = new QTimer(this);
            surface_.resizeTimer->setSingleShot(true);
            connect(surface_.resizeTimer, &QTimer::timeout, this, rebuildWhenPaced);
        }
        // Starting a running timer restarts it, so during a drag the rebuild waits until
        // kResizeSettleMs have passed without another stretch.
        surface_.resizeTimer->start(ChartRasterSurface::kResizeSettleMs);
        update();
        return;
    }
    if (surface_.resizeTimer != nullptr)
        surface_.resizeTimer->stop();
    rebuildWhenPaced();
}

void ChartCanvasV3::rebuildRasterSurface()
{
    // The variable counts as soon as it is set, even to an empty value. On a screen with ratio 2.0
    // the surface is then built at 1.0.
    const qreal dpr = qEnvironmentVariableIsSet("VELTRANE_LOGICAL_RASTER") ? 1.0 : devicePixelRatioF();
    const ChartRasterSurface::Rebuild rebuilt = surface_.rebuild(width(), height(), dpr);
    // Everything cached was drawn for the previous surface; only a kept surface may go on using
    // it.
    if (rebuilt != ChartRasterSurface::Rebuild::Kept) {
        layers_.dropAll();
        heat_.dropLayer();
        chrome_.cache.dropSpare();
    }
    if (rebuilt == ChartRasterSurface::Rebuild::Emptied)
        return;
    if (rebuilt == ChartRasterSurface::Rebuild::Made) {
        pass_.barsRendered = false;
        // The spares come back through a callback, by which time a base frame may exist; the spare
        // frame is taken only if there is none.
        surface_.prefaultSpares(this, !gl_.active() && !ChartLayerRaster::synchronousForced(), [this](const ChartRasterSurface::Spares& spares) {
            if (layers_.baseFrame.isNull())
                surface_.frameSpare = spares.frame;
            chrome_.cache.offerSpare(spares.chrome);
            markFrameDirty();
        });
    }
    if (gl_.canvas() != nullptr)
        gl_.canvas()->setGeometry(0, 0, width(), height());
    if (rebuilt == ChartRasterSurface::Rebuild::Made)
        markFrameDirty();
    update();
}

} // namespace veltrane
