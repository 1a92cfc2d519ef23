#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartLayerCache.h"
#include "charts/ChartLiveBar.h"
#include "charts/SessionTemplates.h"
#include "engine/ChartV2Workspace.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/Symbols.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/Logger.h"
#include "ui/PaintPacer.h"
#include "studies/ChartStudyList.h"
#include "voice/AssistantTime.h"

#include <QCoreApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QThreadPool>
#include <QTimer>

#include <array>
#include <utility>

namespace veltrane {

namespace {

constexpr int64_t kQuickResizeMs = 200;
constexpr int kResizeSettleMs = 90;

// Daily and weekly bars keep their local length across a daylight-saving change.
bool isCalendarTimeframe(const QString& timeframe)
{
    return timeframe.compare(QLatin1String("1d"), Qt::CaseInsensitive) == 0
        || timeframe.compare(QLatin1String("1w"), Qt::CaseInsensitive) == 0;
}

} // namespace

void ChartCanvasV3::onInstrumentRecordSettled(const QString& symbol)
{
    if (identity_.symbol.isEmpty() || !symbolsMatch(identity_.symbol, symbol))
        return;
    const double before = identity_.tickSize;
    identity_.refreshDerived();
    if (identity_.tickSize == before)
        return;
    // Everything built on the old tick (readouts in ticks, footprint and TPO rows, studies,
    // drags) is built again on the new one.
    rebuildWorkspace(true);
    invalidateStudies();
    update();
}

void ChartCanvasV3::rebuildWorkspace(bool force)
{
    if (build_.deferWhileInFlight(force))
        return;
    const QByteArray body = SnapshotStore::instance().historyJson(identity_.symbol, storeTimeframeKey(identity_.timeframe));
    // Same bars: nothing to build (an edited study set is recomputed on its own path).
    if (build_.holds(body)) {
        build_.forgetInFlight();
        reseedLiveBar();
        refreshLiveState();
        return;
    }
    const auto dropWorkspace = [this] {
        build_.drop();
        studyBuild_.forgetInFlight();
    };
    if (force)
        dropWorkspace();
    if (body.isEmpty()) {
        if (!force)
            dropWorkspace();
        build_.forgetInFlight();
        reseedLiveBar();
        refreshLiveState();
        return;
    }
    ChartBuildRequest request;
    request.symbol = identity_.symbol;
    request.history = body;
    request.tickSize = identity_.tickSize;
    if (studyList_ != nullptr)
        request.studySpecs = studyList_->specs();
    request.timeframeMs = identity_.timeframeMs;
    request.submittedAtMs = nowMs();
    request.useSecondaryPrices = series_.usesPlainPrices();
    request.sessionRollHourUtc = identity_.sessionTemplate != nullptr ? identity_.sessionTemplate->rollHour : 0;
    request.replayMode = flags_.replay;
    request.calendarBars = isCalendarTimeframe(identity_.timeframe);
    build_.submit(std::move(request), dataTailHash(), studyLayoutKey());
    if (!build_.workspace()) {
        reseedLiveBar();
        refreshLiveState();
    }
}

void ChartCanvasV3::onWorkspaceBuilt(qulonglong token, std::shared_ptr<void> result)
{
    if (token == 0)
        return;
    if (token == studyBuild_.token()) {
        if (studyBuild_.take(token, result, studyList_.get(), build_.generation(), studyLayoutKey())
            == ChartStudyBuild::Taken::Resubmit)
            rebuildStudiesAsync();
        markFrameDirty();
        return;
    }
    if (token == compare_.token()) {
        installCompareSeries(result);
        return;
    }
    if (token != build_.token())
        return;
    if (auto snapshot = build_.takeResult(token, result)) {
        if (gesture_.panning() || gesture_.priceAxisDragging()) {
            build_.park(std::move(snapshot));
            return;
        }
        installWorkspace(*snapshot);
    } else {
        logFormat(LogLevel::Info, "ChartCanvasV3 off-thread build produced no workspace for {}",
                  identity_.symbol.toStdString());
    }
    finishBuildResult();
}

// What follows every accepted result, installed now or after a drag.
void ChartCanvasV3::finishBuildResult()
{
    reseedLiveBar();
    refreshLiveState();
    if (build_.tailHashAtSubmit() != dataTailHash())
        invalidateStudies();
    if (studyList_ != nullptr && studyLayoutKey() == build_.studyKeyAtSubmit()) {
        studyBuild_.computedWithWorkspace();
    } else if (studyList_ != nullptr) {
        // The study set changed while the build ran: its results stayed out, and the set
        // is computed again over the bars now installed.
        rebuildStudiesAsync();
    }
    markFrameDirty();
    if (build_.takePendingRebuild())
        rebuildWorkspace(false);
}

// Results computed for a study set that has changed since the submit are not installed.
void ChartCanvasV3::installWorkspace(ChartComputedSnapshot& snapshot)
{
    build_.install(snapshot);
    studyBuild_.forgetInFlight();
    if (studyList_ != nullptr && studyLayoutKey() == build_.studyKeyAtSubmit()
        && installComputedStudies(*studyList_, snapshot))
        studyBuild_.resultsInstalled();
    if (history_.hasJump())
        jumpToTime();
}

void ChartCanvasV3::installParkedWorkspace()
{
    const std::shared_ptr<ChartComputedSnapshot> parked = build_.takeParked();
    if (!parked)
        return;
    installWorkspace(*parked);
    finishBuildResult();
}

void ChartCanvasV3::reseedLiveBar()
{
    const int64_t n = loadedBars();
    const std::array<double, kChartBarSlots> lastSlots = barAt(n - 1);
    reseedLiveBarFrom(live_.liveBar, n > 0 ? lastSlots.data() : nullptr, live_.lastPrice, identity_.tickSize, isLive());
}

uint64_t ChartCanvasV3::dataTailHash() const
{
    return build_.tailHash(series_.usesPlainPrices());
}

bool ChartCanvasV3::isLive() const
{
    return build_.barsLive(identity_.timeframeMs, isCalendarTimeframe(identity_.timeframe), flags_.replay, nowMs());
}

int64_t ChartCanvasV3::currentBarEndMs() const
{
    if (identity_.timeframeMs <= 0)
        return 0;
    int64_t lastBarMs = 0;
    const int64_t barMs =
        build_.lastBarSpanMs(identity_.timeframeMs, isCalendarTimeframe(identity_.timeframe), lastBarMs);
    return barMs == 0 ? 0 : lastBarMs + barMs;
}

void ChartCanvasV3::refreshLiveState()
{
    const bool live = isLive();
    if (live == flags_.live)
        return;
    flags_.live = live;
    if (series_.chartType() != 0 || isNakedPocEnabled())
        invalidateLayers();
    markFrameDirty();
}

void ChartCanvasV3::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (width() == surface_.width && height() == surface_.height && !surface_.image.isNull()) {
        if (surface_.resizeTimer != nullptr)
            surface_.resizeTimer->stop();
        if (gl_.canvas() != nullptr)
            gl_.canvas()->setGeometry(0, 0, width(), height());
        return;
    }
    const int64_t now = steadyMs();
    const int64_t dt = now - surface_.lastResizeMs;
    surface_.lastResizeMs = now;
    if (dt < kQuickResizeMs && !surface_.image.isNull() && surface_.presented
        && !gl_.active()) {
        if (surface_.resizeTimer == nullptr) {
            surface_.resizeTimer = new QTimer(this);
            surface_.resizeTimer->setSingleShot(true);
            connect(surface_.resizeTimer, &QTimer::timeout, this, &ChartCanvasV3::rebuildWhenPaced);
        }
        surface_.resizeTimer->start(kResizeSettleMs);
        update();
        return;
    }
    if (surface_.resizeTimer != nullptr)
        surface_.resizeTimer->stop();
    rebuildWhenPaced();
}

void ChartCanvasV3::rebuildWhenPaced()
{
    // A desk's charts resized together would each render whole in one pass of the window:
    // a chart with a frame on screen stretches it until its turn comes, like a live frame.
    const bool stretchable = !surface_.image.isNull() && surface_.presented && !gl_.active();
    if (!stretchable) {
        rebuildRasterSurface();
        return;
    }
    // A new surface renders whole on fresh images: it costs what a first render does.
    const ChartFrameOutlook next = frameOutlook();
    const double firstMs = next.hasBars ? ChartFramePacer::firstBarsRenderEstimateMs(next.megapixels) : 0.0;
    const double costMs = std::max({ChartFramePacer::fullRenderEstimateMs(perf, next),
                                    ChartFramePacer::expectedNextFrameMs(perf, next), firstMs});
    if (!PaintPacer::instance().claim(this, costMs, [this] { rebuildGranted(); })) {
        update();
        return;
    }
    rebuildGranted();
}

void ChartCanvasV3::rebuildGranted()
{
    rebuildRasterSurface();
    pass_.pacedPaintPending = true;
}

void ChartCanvasV3::rebuildRasterSurface()
{
    const qreal dpr = qEnvironmentVariableIsSet("VELTRANE_LOGICAL_RASTER") ? 1.0 : devicePixelRatioF();
    const int w = width();
    const int h = height();
    if (w == surface_.width && h == surface_.height && !surface_.image.isNull() && dpr == surface_.dpr) {
        if (gl_.canvas() != nullptr)
            gl_.canvas()->setGeometry(0, 0, w, h);
        update();
        return;
    }
    surface_.width = w;
    surface_.height = h;
    surface_.dpr = dpr;
    dropAllLayerCaches();
    if (w <= 0 || h <= 0) {
        surface_.image = QImage();
        return;
    }
    // Stretched in its place should the new surface's first render have to wait its turn.
    if (surface_.presented)
        surface_.previous = surface_.image;
    surface_.image = QImage(std::max(1, int(std::lround(w * dpr))), std::max(1, int(std::lround(h * dpr))),
                      QImage::Format_RGB32);
    surface_.image.setDevicePixelRatio(dpr);
    surface_.presented = false;
    pass_.barsRendered = false;
    prefaultSurfaceSpares();
    if (gl_.canvas() != nullptr)
        gl_.canvas()->setGeometry(0, 0, w, h);
    markFrameDirty();
    update();
}

void ChartCanvasV3::prefaultSurfaceSpares()
{
    const uint64_t generation = ++surface_.sparesGeneration;
    surface_.frameSpare = QImage();
    surface_.layerSpare = QImage();
    surface_.sparesPending = !gl_.active() && !surface_.image.isNull() && pacesWholeRenders();
    if (!surface_.sparesPending)
        return;
    const QSize frameSize = surface_.image.size();
    const QImage::Format frameFormat = surface_.image.format();
    const QSize layerSize = layerDeviceSize(surface_.width, surface_.height, surface_.dpr);
    QPointer<ChartCanvasV3> self(this);
    QThreadPool::globalInstance()->start([self, generation, frameSize, frameFormat, layerSize] {
        // Filled here, so every page is touched off the GUI thread.
        const auto touched = [](QSize size, QImage::Format format) {
            QImage image(size, format);
            image.fill(0);
            return image;
        };
        SurfaceSpares spares{touched(frameSize, frameFormat), touched(frameSize, frameFormat),
                             touched(layerSize, QImage::Format_ARGB32_Premultiplied),
                             touched(layerSize, QImage::Format_ARGB32_Premultiplied)};
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr)
            return;
        QMetaObject::invokeMethod(
            app,
            [self, generation, spares = std::move(spares)] {
                if (!self.isNull())
                    self->onSurfaceSparesMade(generation, spares);
            },
            Qt::QueuedConnection);
    });
}

void ChartCanvasV3::onSurfaceSparesMade(uint64_t generation, const SurfaceSpares& spares)
{
    // Made for a surface rebuilt since.
    if (generation != surface_.sparesGeneration || surface_.image.isNull()
        || spares.surface.size() != surface_.image.size())
        return;
    surface_.sparesPending = false;
    // A surface nothing was presented on yet is rendered whole: the touched one takes its place.
    if (!surface_.presented) {
        surface_.image = spares.surface;
        surface_.image.setDevicePixelRatio(surface_.dpr);
    }
    if (layers_.baseFrame.isNull())
        surface_.frameSpare = spares.frame;
    chrome_.cache.offerSpare(spares.chrome);
    surface_.layerSpare = spares.layer;
    markFrameDirty();
}

void ChartCanvasV3::dropAllLayerCaches()
{
    layers_.dropPictures();
    heat_.dropLayer();
    layers_.image = QImage();
    layers_.baseFrame.clear();
    chrome_.cache.dropSpare();
}

} // namespace veltrane
