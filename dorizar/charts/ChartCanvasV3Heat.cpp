// Depth heat: where resting size sat in the book and for how long, painted behind the
// candles into the heat picture, which is recorded again only when its key moves.
#include "charts/ChartCanvasV3.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kHeatKeyScale = 1'000'000.0;
// A level seen this recently still rests, so its episode runs to the recording's time.
constexpr int64_t kHeatStillRestingMs = 5000;
constexpr double kHeatAlphaSpan = 184.0;
constexpr int kHeatAlphaFloor = 64;
constexpr int kHeatAlphaCeiling = 244;
constexpr float kHeatOuterHalf = 4.5f;
constexpr float kHeatInnerHalf = 2.3f;
constexpr float kHeatMinWidth = 0.5f;
constexpr int kHeatReferenceLines = 3;

int heatRampChannel(uint8_t lower, uint8_t upper, double t)
{
    const long channel = std::lroundf(float(lower + (double(upper) - lower) * t));
    return int(std::clamp(channel, 0L, 255L));
}

// The three largest peaks seen so far, largest first; a later equal peak stays behind.
struct HeatTopLevels {
    std::array<uint32_t, kHeatReferenceLines> peak{};
    std::array<double, kHeatReferenceLines> price{};
    int count = 0;

    void offer(uint32_t size, double p)
    {
        int at = count;
        while (at > 0 && peak[size_t(at - 1)] < size)
            --at;
        if (at >= kHeatReferenceLines)
            return;
        for (int i = std::min(count, kHeatReferenceLines - 1); i > at; --i) {
            peak[size_t(i)] = peak[size_t(i - 1)];
            price[size_t(i)] = price[size_t(i - 1)];
        }
        peak[size_t(at)] = size;
        price[size_t(at)] = p;
        count = std::min(count + 1, kHeatReferenceLines);
    }
};

} // namespace

QRgb ChartCanvasV3::heatRampColour(const ChartTheme& theme, double h)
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

int ChartCanvasV3::heatEpisodeAlpha(double share)
{
    const double raw = share * kHeatAlphaSpan + kHeatAlphaFloor;
    if (!(raw > kHeatAlphaFloor))
        return kHeatAlphaFloor;
    if (raw >= kHeatAlphaCeiling)
        return kHeatAlphaCeiling;
    return int(raw);
}

void ChartCanvasV3::paintDepthHeat(QPainter& painter, const ChartViewport& viewport, double low, double high) const
{
    const auto& levels = heatStore_.levels();
    if (levels.isEmpty() || !(high - low > 0) || loadedBars() == 0)
        return;
    // Over the whole memory, so a level keeps its colour as the view moves.
    uint32_t largest = 1;
    for (const HeatLevel& level : levels)
        largest = std::max(largest, level.peakSize);
    const int64_t now = nowMs();

    painter.save();
    painter.setPen(Qt::NoPen);
    HeatTopLevels top;
    for (const HeatLevel& level : levels) {
        const double p = double(level.key) / kHeatKeyScale;
        if (!(low <= p && p <= high))
            continue;
        const float y = viewport.priceToY(p);
        for (int i = 0; i < level.pastCount; ++i) {
            const HeatEpisode& episode = level.past[size_t(i)];
            paintHeatEpisode(painter, viewport, episode.startMs, episode.size, y, episode.endMs, largest);
        }
        if (level.currentStartMs != 0) {
            const int64_t end = now - level.currentLastMs <= kHeatStillRestingMs ? now : level.currentLastMs;
            paintHeatEpisode(painter, viewport, level.currentStartMs, level.currentSize, y, end, largest);
        }
        top.offer(level.peakSize, p);
    }

    painter.setBrush(Qt::NoBrush);
    QPen line(QColor::fromRgba(theme_.heatRefLine), 1);
    line.setCosmetic(true);
    painter.setPen(line);
    const qreal left = plot_.left;
    const qreal right = plot_.left + plot_.width;
    for (int i = 0; i < top.count; ++i) {
        const qreal y = std::round(viewport.priceToY(top.price[size_t(i)])) + 0.5;
        painter.drawLine(QPointF(left, y), QPointF(right, y));
    }
    painter.restore();
}

void ChartCanvasV3::paintHeatEpisode(QPainter& painter, const ChartViewport& viewport, int64_t startMs,
                                     uint32_t size, float y, int64_t endMs, uint32_t largest) const
{
    const float x0 = heatTimeToX(startMs, viewport);
    const float x1 = heatTimeToX(endMs, viewport);
    if (!(x1 - x0 >= kHeatMinWidth))
        return;
    const double share = double(size) / double(largest);
    const int alpha = heatEpisodeAlpha(share);
    QColor colour = QColor::fromRgb(heatRampColour(theme_, std::clamp(share, 0.0, 1.0)));
    // The caller set no pen: a brush change and a rectangle are all a picture records.
    colour.setAlpha(alpha / 3);
    painter.setBrush(colour);
    painter.drawRect(QRectF(QPointF(x0, y - kHeatOuterHalf), QPointF(x1, y + kHeatOuterHalf)));
    colour.setAlpha(alpha);
    painter.setBrush(colour);
    painter.drawRect(QRectF(QPointF(x0, y - kHeatInnerHalf), QPointF(x1, y + kHeatInnerHalf)));
}

} // namespace veltrane
