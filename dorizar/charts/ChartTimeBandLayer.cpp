/*
 * Stores the bands of each source and flattens them into one list, which is what painting walks.
 * Each change rebuilds that list and raises a counter that callers can compare. Painting locates a
 * band's bars by binary search, so the bars must be in ascending time order. Spans and single
 * dates then take separate rows measured from the top of the plot.
 */
#include "charts/ChartTimeBandLayer.h"

#include "charts/ChartBuildJob.h"

#include "ui/ArgbColor.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace veltrane {

namespace {

constexpr float kBandPointRow = 24.0f;
constexpr float kBandBuybackRow = 33.0f;
constexpr float kBandSpanRow = 39.0f;
constexpr int kBandFillAlpha = 0x40;
constexpr int kBandTickAlpha = 0x99;
constexpr int kBandStemAlpha = 0x55;
constexpr int kBandMarkerAlpha = 0xCC;

// Decides both the colour and the way a single date's triangle points: kinds 1 and 4 are down, the
// rest up.
bool bandPointsDown(uint32_t kind)
{
    return kind == 1 || kind == 4;
}

int64_t bandBarMs(const ChartV2Bar& bar)
{
    return barTimeMs(double(bar.time));
}

} // namespace

bool ChartTimeBandLayer::setSource(const QString& source, const QList<TimeBand>& bands)
{
    if (bands.isEmpty()) {
        // Nothing was erased, so the merged list and the revision stay as they are.
        if (sources_.erase(source) == 0)
            return false;
    } else {
        sources_[source] = bands;
    }
    // Rebuilt in the map's key order, so the drawing order does not depend on which source was set
    // first.
    merged_.clear();
    for (const auto& [key, list] : sources_)
        merged_.append(list);
    ++revision_;
    return true;
}

const QList<TimeBand>& ChartTimeBandLayer::source(const QString& source) const
{
    // Gives an unknown source something lasting to return by reference. A reference to a stored
    // list ends when that source is dropped.
    static const QList<TimeBand> none;
    const auto found = sources_.find(source);
    return found == sources_.end() ? none : found->second;
}

void ChartTimeBandLayer::paint(QPainter& painter, const Frame& frame) const
{
    const ChartPlotGeometry& plot = frame.plot;
    if (merged_.isEmpty() || !frame.bars || frame.barCount <= 0 || frame.visibleBarCount <= 0 || plot.height <= 0
        || plot.width <= 1)
        return;
    const int64_t count = frame.barCount;
    // Both ends are held to bars that exist: with 100 bars, 20 in view from bar 90 gives 90..99.
    const int64_t firstVisible = std::min<int64_t>(int64_t(frame.firstVisibleBar), count - 1);
    const int64_t lastVisible = std::min<int64_t>(count - 1, firstVisible + frame.visibleBarCount - 1);
    const ChartViewport& viewport = frame.viewport;
    const ChartV2Bar* begin = frame.bars;
    const ChartV2Bar* end = frame.bars + count;

    // Bars whose time is at or before `ms`.
    const auto barsUpTo = [begin, end](int64_t ms) {
        // The first bar later than `ms` has an index equal to the number of bars at or before it.
        // That count less one is the bar holding the time, and 0 means the time precedes the data.
        // A time after the newest bar falls to the newest bar.
        return int64_t(std::upper_bound(begin, end, ms, [](int64_t value, const ChartV2Bar& bar) {
                           return value < bandBarMs(bar);
                       })
                       - begin);
    };
    const auto slotLeft = [&viewport](int64_t index) {
        return float((double(index) - viewport.firstBar) * viewport.barWidth + viewport.left);
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QRectF(plot.left, plot.top, plot.width, plot.height));
    QPen stroke;
    stroke.setWidthF(1.2);
    for (const TimeBand& band : merged_) {
        const uint32_t argb = bandPointsDown(band.kind) ? frame.theme.down : frame.theme.up;
        if (band.isSpan()) {
            const int64_t endCount = barsUpTo(band.toMs);
            if (endCount == 0)
                continue;
            const int64_t endBar = endCount - 1;
            const int64_t startCount = barsUpTo(band.fromMs);
            const bool beforeData = startCount == 0;
            // A span that began before the data is treated as starting at bar 0, so its later part
            // still shows.
            const int64_t startBar = beforeData ? 0 : startCount - 1;
            if (endBar < firstVisible || startBar > lastVisible)
                continue;
            const float row = plot.top + (band.kind == 2 ? kBandBuybackRow : kBandSpanRow);
            // An end outside the view or before the data is cut at a slot edge, while an end in
            // view keeps its exact place inside its bar through timeToX.
            float x0 = startBar < firstVisible || beforeData ? slotLeft(std::max(startBar, firstVisible))
                                                             : frame.timeToX(band.fromMs);
            float x1 = endBar > lastVisible ? slotLeft(lastVisible + 1) : frame.timeToX(band.toMs);
            if (x1 < x0)
                std::swap(x0, x1);
            // Keeps a very short span visible, growing it to the right from x0.
            if (x1 - x0 < 2)
                x1 = x0 + 2;
            painter.fillRect(QRectF(QPointF(x0, row - 2), QPointF(x1, row + 2)),
                             QColor::fromRgba(withAlpha(argb, kBandFillAlpha)));
            stroke.setColor(QColor::fromRgba(withAlpha(argb, kBandTickAlpha)));
            painter.setPen(stroke);
            painter.drawLine(QPointF(x0, row - 3.5), QPointF(x0, row + 3.5));
            painter.drawLine(QPointF(x1, row - 3.5), QPointF(x1, row + 3.5));
            continue;
        }
        const int64_t atCount = barsUpTo(band.fromMs);
        if (atCount == 0)
            continue;
        const int64_t bar = atCount - 1;
        if (bar < firstVisible || bar > lastVisible)
            continue;
        const float row = plot.top + kBandPointRow;
        const float x = frame.timeToX(band.fromMs);
        stroke.setColor(QColor::fromRgba(withAlpha(argb, kBandStemAlpha)));
        painter.setPen(stroke);
        painter.drawLine(QPointF(x, row - 6), QPointF(x, row + 3));
        const bool down = bandPointsDown(band.kind);
        // Both triangles have their base at row - 1; the tip lies at row + 5 when pointing down
        // and at row - 7 when pointing up.
        const QPolygonF marker{QPointF(x, down ? row + 5 : row - 7), QPointF(x - 3.2, row - 1),
                               QPointF(x + 3.2, row - 1)};
        // The marker has no outline. The next band sets its own pen before drawing lines, so this
        // does not carry over.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(withAlpha(argb, kBandMarkerAlpha)));
        painter.drawPolygon(marker);
    }
    painter.restore();
}

} // namespace veltrane
