/*
 * Turns remembered order book depth into a layer image on a pool thread. A snapshot gathers
 * everything the painter reads, so the job can record a picture from it and rasterise that picture
 * without touching the chart. Levels become horizontal bars whose colour and opacity follow their
 * size relative to the largest peak, with reference lines drawn over them. ChartHeatLayerBuilds
 * ties this to the chart: it keeps one job running and one request waiting, recognises its own
 * result by token, and passes the layer on with its key.
 */
#include "charts/ChartHeatImage.h"

#include "charts/ChartCanvasParts.h"
#include "charts/ChartCanvasV3.h"
#include "charts/ChartClocks.h"
#include "charts/ChartHeatLayerState.h"
#include "charts/ChartLayerCache.h"
#include "charts/ChartLook.h"
#include "charts/ChartRasterSurface.h"
#include "charts/ChartWorkspaceBuild.h"
#include "marketdata/WorkspaceBuildService.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace veltrane {

namespace {

// A share of 0.5 gives 0.5 * 184 + 64 = 156. A full share would give 248, so the ceiling of 244
// takes over from a share of about 0.98.
constexpr double kHeatAlphaSpan = 184.0;
constexpr int kHeatAlphaFloor = 64;
constexpr int kHeatAlphaCeiling = 244;

// The difference is signed, so a channel may fall between stops: 200 to 100 at t = 0.25 gives 175.
// The clamp matters when h lies below the first stop, where t is negative and the line runs on
// past the lower colour.
int heatRampChannel(uint8_t lower, uint8_t upper, double t)
{
    const long channel = std::lroundf(float(lower + (double(upper) - lower) * t));
    return int(std::clamp(channel, 0L, 255L));
}

// Level keys are prices in millionths: 1,250,000 stands for 1.25.
constexpr double kHeatKeyScale = 1'000'000.0;
// A level seen this recently still rests, so its episode runs to the recording's time.
constexpr int64_t kHeatStillRestingMs = 5000;
constexpr float kHeatOuterHalf = 4.5f;
constexpr float kHeatInnerHalf = 2.3f;
constexpr float kHeatMinWidth = 0.5f;
constexpr int kHeatReferenceLines = 3;

// The three largest peaks seen so far, largest first; a later equal peak stays behind.
struct HeatTopLevels {
    std::array<uint32_t, kHeatReferenceLines> peak{};
    std::array<double, kHeatReferenceLines> price{};
    int count = 0;

    // An insertion into a short sorted list. With peaks 50 and 30 held, offering 40 walks back
    // past 30, moves it down a place and leaves 50, 40, 30.
    void offer(uint32_t size, double p)
    {
        int at = count;
        while (at > 0 && peak[size_t(at - 1)] < size)
            --at;
        if (at >= kHeatReferenceLines)
            return;
        // Starts at the last valid slot when the list is full, so the smallest entry is
        // overwritten and nothing is written past the arrays.
        for (int i = std::min(count, kHeatReferenceLines - 1); i > at; --i) {
            peak[size_t(i)] = peak[size_t(i - 1)];
            price[size_t(i)] = price[size_t(i - 1)];
        }
        peak[size_t(at)] = size;
        price[size_t(at)] = p;
        count = std::min(count + 1, kHeatReferenceLines);
    }
};

int64_t heatBarMs(const ChartV2Result* bars, int64_t index)
{
    return barTimeMs(double(bars->bars[index].time));
}

// Index of the first bar at or after the time, or bar_count when there is none. The binary search
// needs the bars in ascending time order.
int64_t heatLowerBoundBar(const ChartV2Result* bars, int64_t timeMs)
{
    const ChartV2Bar* first = bars->bars;
    const ChartV2Bar* last = bars->bars + bars->bar_count;
    const ChartV2Bar* found = std::partition_point(
        first, last, [timeMs](const ChartV2Bar& bar) { return barTimeMs(double(bar.time)) < timeMs; });
    return int64_t(found - first);
}

void paintHeatEpisode(QPainter& painter, const ChartHeatSnapshot& snapshot, const ChartV2Result* bars,
                      int64_t startMs, uint32_t size, float y, int64_t endMs, uint32_t largest)
{
    const float x0 = heatTimeToPlotX(bars, startMs, snapshot.viewport, snapshot.plotLeft, snapshot.plotWidth);
    const float x1 = heatTimeToPlotX(bars, endMs, snapshot.viewport, snapshot.plotLeft, snapshot.plotWidth);
    // Ends that snap to the same bar, or are clamped to the same plot edge, give zero width and
    // draw nothing. The negated test also rejects NaN.
    if (!(x1 - x0 >= kHeatMinWidth))
        return;
    // The caller starts `largest` at 1, so this never divides by zero.
    const double share = double(size) / double(largest);
    const int alpha = heatEpisodeAlpha(share);
    QColor colour = QColor::fromRgb(heatRampColour(snapshot.theme, std::clamp(share, 0.0, 1.0)));
    // The caller set no pen: a brush change and a rectangle are all a picture records.
    colour.setAlpha(alpha / 3);
    painter.setBrush(colour);
    painter.drawRect(QRectF(QPointF(x0, y - kHeatOuterHalf), QPointF(x1, y + kHeatOuterHalf)));
    // The narrow core goes on after the wide, fainter band so that it lies on top. For an alpha of
    // 156 the band is painted at 52.
    colour.setAlpha(alpha);
    painter.setBrush(colour);
    painter.drawRect(QRectF(QPointF(x0, y - kHeatInnerHalf), QPointF(x1, y + kHeatInnerHalf)));
}

} // namespace

std::shared_ptr<ChartHeatSnapshot> ChartHeatSnapshot::of(const ChartCanvasParts& parts, const ChartViewport& viewport,
                                                         double low, double high, QSize logicalSize)
{
    const ChartRasterSurface& surface = parts.rasterSurface;
    auto snapshot = std::make_shared<ChartHeatSnapshot>();
    snapshot->store = parts.heatLayer.store();
    snapshot->workspace = parts.workspaceBuild.workspace();
    snapshot->theme = parts.look.theme;
    snapshot->viewport = viewport;
    snapshot->low = low;
    snapshot->high = high;
    // The clock is read once here, so every level in the recording is judged against the same
    // time.
    snapshot->nowMs = parts.clocks.wallMs();
    snapshot->plotLeft = parts.plotGeometry.left;
    snapshot->plotWidth = parts.plotGeometry.width;
    snapshot->logicalSize = logicalSize;
    snapshot->deviceSize = layerDeviceSize(surface.width, surface.height, surface.dpr);
    snapshot->dpr = surface.dpr;
    return snapshot;
}

// Uses the first pair of stops whose upper end reaches h, which relies on ascending positions.
// With stops at 0, 0.5 and 1, an h of 0.75 skips the first pair and mixes the second halfway. Past
// the last stop its colour is used unchanged.
QRgb heatRampColour(const ChartTheme& theme, double h)
{
    const auto& ramp = theme.heatRamp;
    for (size_t i = 0; i + 1 < ramp.size(); ++i) {
        const HeatRampStop& lower = ramp[i];
        const HeatRampStop& upper = ramp[i + 1];
        if (double(upper.p) < h)
            continue;
        const double span = double(upper.p) - double(lower.p);
        // Two stops at one position (a hand-made theme) take the upper colour.
        const double t = span > 0 ? (h - double(lower.p)) / span : 1.0;
        return qRgb(heatRampChannel(lower.r, upper.r, t), heatRampChannel(lower.g, upper.g, t),
                    heatRampChannel(lower.b, upper.b, t));
    }
    const HeatRampStop& last = ramp.back();
    return qRgb(last.r, last.g, last.b);
}

int heatEpisodeAlpha(double share)
{
    const double raw = share * kHeatAlphaSpan + kHeatAlphaFloor;
    // Written as a negation so that NaN also lands on the floor and never reaches the integer
    // conversion.
    if (!(raw > kHeatAlphaFloor))
        return kHeatAlphaFloor;
    if (raw >= kHeatAlphaCeiling)
        return kHeatAlphaCeiling;
    return int(raw);
}

float heatTimeToPlotX(const ChartV2Result* bars, int64_t timeMs, const ChartViewport& viewport, float plotLeft,
                      float plotWidth)
{
    if (bars == nullptr || bars->bar_count == 0 || timeMs <= heatBarMs(bars, 0))
        return plotLeft;
    const int64_t n = int64_t(bars->bar_count);
    int64_t index = n - 1;
    // Times at or after the last bar keep the last index. For the rest, the search is sure to find
    // a bar inside the array.
    if (timeMs < heatBarMs(bars, n - 1)) {
        index = heatLowerBoundBar(bars, timeMs);
        // The earlier bar wins a tie.
        if (index > 0 && timeMs - heatBarMs(bars, index - 1) <= heatBarMs(bars, index) - timeMs)
            --index;
    }
    // The half bar moves from the bar's left edge to its centre: index 12 with firstBar 10,
    // barWidth 8 and left 0 gives 20.
    const float x = float((double(index) - viewport.firstBar + 0.5) * viewport.barWidth + viewport.left);
    // A negative width is raised to 0 because std::clamp needs its lower bound not to exceed the
    // upper.
    return std::clamp(x, plotLeft, plotLeft + std::max(plotWidth, 0.0f));
}

void paintDepthHeatSnapshot(QPainter& painter, const ChartHeatSnapshot& snapshot)
{
    const auto& levels = snapshot.store.levels();
    const ChartV2Result* bars = chartBarsOf(snapshot.workspace.get());
    const double low = snapshot.low;
    const double high = snapshot.high;
    if (levels.isEmpty() || !(high - low > 0) || bars == nullptr)
        return;
    // Over the whole memory, so a level keeps its colour as the view moves.
    uint32_t largest = 1;
    for (const HeatLevel& level : levels)
        largest = std::max(largest, level.peakSize);
    const int64_t now = snapshot.nowMs;
    const ChartViewport& viewport = snapshot.viewport;

    painter.save();
    painter.setPen(Qt::NoPen);
    HeatTopLevels top;
    for (const HeatLevel& level : levels) {
        const double p = double(level.key) / kHeatKeyScale;
        // Levels outside the range are neither drawn nor offered for a reference line, though they
        // still counted towards `largest`.
        if (!(low <= p && p <= high))
            continue;
        const float y = viewport.priceToY(p);
        for (int i = 0; i < level.pastCount; ++i) {
            const HeatEpisode& episode = level.past[size_t(i)];
            paintHeatEpisode(painter, snapshot, bars, episode.startMs, episode.size, y, episode.endMs, largest);
        }
        if (level.currentStartMs != 0) {
            // With now at 100,000, a level last seen at 96,000 is drawn up to now, while one last
            // seen at 94,000 ends there.
            const int64_t end = now - level.currentLastMs <= kHeatStillRestingMs ? now : level.currentLastMs;
            paintHeatEpisode(painter, snapshot, bars, level.currentStartMs, level.currentSize, y, end, largest);
        }
        top.offer(level.peakSize, p);
    }

    painter.setBrush(Qt::NoBrush);
    QPen line(QColor::fromRgba(snapshot.theme.heatRefLine), 1);
    // A cosmetic pen keeps its width whatever scale the picture is replayed at.
    line.setCosmetic(true);
    painter.setPen(line);
    const qreal left = snapshot.plotLeft;
    const qreal right = snapshot.plotLeft + snapshot.plotWidth;
    for (int i = 0; i < top.count; ++i) {
        // Centres the line on a pixel row at scale 1: a y of 100.3 becomes 100.5.
        const qreal y = std::round(viewport.priceToY(top.price[size_t(i)])) + 0.5;
        painter.drawLine(QPointF(left, y), QPointF(right, y));
    }
    painter.restore();
}

QPicture recordHeatPicture(const ChartHeatSnapshot& snapshot)
{
    QPicture picture;
    QPainter painter(&picture);
    painter.setClipRect(QRect(QPoint(0, 0), snapshot.logicalSize));
    paintDepthHeatSnapshot(painter, snapshot);
    // The recording must be finished before the picture is returned and replayed.
    painter.end();
    return picture;
}

std::shared_ptr<ChartHeatLayer> buildHeatLayer(const ChartHeatSnapshot& snapshot)
{
    auto layer = std::make_shared<ChartHeatLayer>();
    layer->picture = recordHeatPicture(snapshot);
    layer->image = rasterizeLayerPicture(layer->picture, snapshot.deviceSize, snapshot.dpr);
    return layer;
}

ChartHeatLayerBuilds::ChartHeatLayerBuilds(Delivery deliver, QObject* parent)
    : QObject(parent), deliver_(std::move(deliver))
{
}

// Submits at once when idle. Otherwise the request replaces the waiting one, and a replaced
// request is never built or delivered.
void ChartHeatLayerBuilds::start(WorkspaceBuildService& service, std::shared_ptr<const ChartHeatSnapshot> snapshot,
                                 uint64_t key)
{
    if (busy()) {
        // Only the newest view and memory matter once the running build is done.
        waitingService_ = &service;
        waiting_ = std::move(snapshot);
        waitingKey_ = key;
        return;
    }
    submit(service, std::move(snapshot), key);
}

// Runs once per build, so the connection is unique: a repeated one would call onBuilt several
// times for one result.
void ChartHeatLayerBuilds::submit(WorkspaceBuildService& service, std::shared_ptr<const ChartHeatSnapshot> snapshot,
                                  uint64_t key)
{
    // The chart's service can be swapped; every result comes back through `built`.
    connect(&service, &WorkspaceBuildService::built, this, &ChartHeatLayerBuilds::onBuilt, Qt::UniqueConnection);
    key_ = key;
    // The job owns a share of the snapshot, which keeps it alive until the painting ends.
    token_ = service.submit([snapshot = std::move(snapshot)]() -> std::shared_ptr<void> {
        return buildHeatLayer(*snapshot);
    });
}

void ChartHeatLayerBuilds::onBuilt(qulonglong token, std::shared_ptr<void> result)
{
    // The service announces other jobs' results too. Zero marks the idle state, so it must not
    // match.
    if (token == 0 || token != token_)
        return;
    token_ = 0;
    // Saved first, because submitting the waiting request overwrites key_.
    const uint64_t key = key_;
    if (waiting_) {
        const QPointer<WorkspaceBuildService> service = std::exchange(waitingService_, nullptr);
        std::shared_ptr<const ChartHeatSnapshot> next = std::exchange(waiting_, nullptr);
        // If the service was destroyed meanwhile, the waiting request is dropped.
        if (!service.isNull())
            submit(*service, std::move(next), waitingKey_);
    }
    // Comes after the next submit: if key 5 finishes while 7 waits, 7 is already submitted when 5
    // is delivered.
    deliver_(key, std::static_pointer_cast<const ChartHeatLayer>(result));
}

} // namespace veltrane
