#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"
#include "engine/ChartV2Workspace.h"
#include "services/Logger.h"
#include "studies/ChartStudyList.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPaintEvent>
#include <QSettings>

namespace veltrane {

namespace {

constexpr uint64_t kFnvPrime = 0x100000001b3ull;

uint64_t foldIn(uint64_t hash, uint64_t value)
{
    return (hash ^ value) * kFnvPrime;
}

} // namespace

void ChartCanvasV3::renderScene(QPainter& painter)
{
    painter.fillRect(QRectF(0, 0, width(), height()), background_);
    ++perfDraws_;
}

void ChartCanvasV3::paintEvent(QPaintEvent*)
{
    ++perfPaints_;
    if (glActive_)
        return;
    if (surface_.isNull())
        rebuildRasterSurface();
    if (surface_.isNull())
        return;
    QElapsedTimer took;
    took.start();
    {
        QPainter surfacePainter(&surface_);
        renderScene(surfacePainter);
    }
    QPainter widgetPainter(this);
    widgetPainter.drawImage(QPointF(0, 0), surface_);
    ++perfBlits_;
    surfacePresented_ = true;
    paintMs_[paintMsCount_++ % paintMs_.size()] = float(took.nsecsElapsed()) / 1e6f;
}

void ChartCanvasV3::logPerformance()
{
    const size_t count = std::min<size_t>(paintMsCount_, paintMs_.size());
    std::array<float, 64> sorted = paintMs_;
    std::sort(sorted.begin(), sorted.begin() + count);
    const auto percentile = [&](size_t pct) { return count == 0 ? 0.0 : double(sorted[(count - 1) * pct / 100]); };
    const double last = paintMsCount_ == 0 ? 0.0 : double(paintMs_[(paintMsCount_ - 1) % paintMs_.size()]);
    logFormat(LogLevel::Info,
              "chartv3 perf [{}] {}: paints={} draws={} blits={} layerRec={} imgRaster={} studyCompute={} "
              "updates={} idleTicks={} p50={:.2f}ms p95={:.2f}ms last={:.2f}ms",
              symbol_.toStdString(), timeframe_.toStdString(), perfPaints_, perfDraws_, perfBlits_,
              perfLayerRecordings_, perfImageRasters_, perfStudyComputes_, perfUpdates_, perfIdleTicks_,
              percentile(50), percentile(95), last);
}

void ChartCanvasV3::onGpuPathLost()
{
    logFormat(LogLevel::Warn, "chartv3 [{}]: GPU path lost -> CPU raster", symbol_.toStdString());
    if (glCanvas_ != nullptr) {
        glCanvas_->hide();
        // Never inside the canvas's own call stack.
        glCanvas_->deleteLater();
        glCanvas_ = nullptr;
    }
    glActive_ = false;
    markFrameDirty();
    update();
}

void ChartCanvasV3::firstFrameWatchdog()
{
    if (glCanvas_ != nullptr && gpu_.hasPresented(glCanvas_)) {
        QSettings().setValue(QLatin1String(kRenderGpuInitCrashedKey), false);
        return;
    }
    if (!glActive_)
        return;
    logFormat(LogLevel::Warn,
              "chartv3 [{}]: GPU first-frame watchdog fired (no present in 1.5s) -> reverting to CPU raster",
              symbol_.toStdString());
    onGpuPathLost();
}

int64_t ChartCanvasV3::firstBarTimeMs() const
{
    const ChartV2Result* result = workspace_ ? workspace_->result() : nullptr;
    if (result == nullptr || result->bar_count == 0)
        return 0;
    return barTimeMs(double(result->bars[0].time));
}

int64_t ChartCanvasV3::lowerBoundBarTime(int64_t timeMs) const
{
    const ChartV2Result* result = workspace_ ? workspace_->result() : nullptr;
    if (result == nullptr || result->bar_count == 0)
        return 0;
    const ChartV2Bar* first = result->bars;
    const ChartV2Bar* last = result->bars + result->bar_count;
    const ChartV2Bar* found = std::partition_point(
        first, last, [timeMs](const ChartV2Bar& bar) { return barTimeMs(double(bar.time)) < timeMs; });
    return int64_t(found - first);
}

bool ChartCanvasV3::zoomToTimeRange(qint64 fromMs, qint64 toMs)
{
    const int64_t n = loadedBars();
    if (n == 0 || plot_.width <= 1.0f)
        return false;
    const qint64 lo = std::min(fromMs, toMs);
    const qint64 hi = std::max(fromMs, toMs);
    const ChartV2Result* result = workspace_->result();
    if (lo < firstBarTimeMs() || hi > barTimeMs(double(result->bars[n - 1].time)))
        return false;
    const int64_t i0 = std::min(n - 1, lowerBoundBarTime(lo));
    const int64_t i1 = std::min(n - 1, lowerBoundBarTime(hi));
    const int64_t span = i1 > i0 ? i1 - i0 + 1 : 1;
    const int64_t pad = std::max<int64_t>(8, span * 35 / 100);
    const int64_t count = std::min(n == 1 ? n : n - 1, span + 2 * pad);
    const int64_t maxFirst = count < n ? n - count : 0;
    const int64_t first = pad < i0 ? std::min(maxFirst, i0 - pad) : 0;
    view_.firstBar = uint64_t(first);
    view_.fraction = 0;
    view_.barCount = count;
    view_.barSpacing = clampBarWidth(plot_.width / float(count), plot_.width, n);
    markFrameDirty();
    update();
    return true;
}

uint64_t ChartCanvasV3::studyLayoutKey() const
{
    uint64_t key = foldIn(0xcbf29ce484222325ull, uint64_t(candleGroup(candleStyle_)));
    if (studyList_ == nullptr)
        return key;
    for (const ChartStudyList::Entry& entry : studyList_->entries()) {
        key = foldIn(key, entry.id);
        key = foldIn(key, entry.visible ? 1 : 0);
        key = foldIn(key, uint64_t(int64_t(entry.paneOrder)));
        key = foldIn(key, entry.inputRevision);
    }
    return key;
}

} // namespace veltrane
