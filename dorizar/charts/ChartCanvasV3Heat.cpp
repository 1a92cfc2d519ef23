// Depth heat: the ramp and alpha rules, and the chart's snapshot of what a heat recording
// reads (the painter itself works on the snapshot, in ChartHeatImage).
#include "charts/ChartCanvasV3.h"

#include "charts/ChartHeatImage.h"
#include "charts/ChartLayerCache.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kHeatAlphaSpan = 184.0;
constexpr int kHeatAlphaFloor = 64;
constexpr int kHeatAlphaCeiling = 244;

int heatRampChannel(uint8_t lower, uint8_t upper, double t)
{
    const long channel = std::lroundf(float(lower + (double(upper) - lower) * t));
    return int(std::clamp(channel, 0L, 255L));
}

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

std::shared_ptr<ChartHeatSnapshot> ChartCanvasV3::heatSnapshot(const ChartViewport& viewport, double low,
                                                               double high) const
{
    auto snapshot = std::make_shared<ChartHeatSnapshot>();
    snapshot->store = heat_.store();
    snapshot->workspace = build_.workspace;
    snapshot->theme = look_.theme;
    snapshot->viewport = viewport;
    snapshot->low = low;
    snapshot->high = high;
    snapshot->nowMs = nowMs();
    snapshot->plotLeft = plot_.left;
    snapshot->plotWidth = plot_.width;
    snapshot->logicalSize = size();
    snapshot->deviceSize = layerDeviceSize(surface_.width, surface_.height, surface_.dpr);
    snapshot->dpr = surface_.dpr;
    return snapshot;
}

void ChartCanvasV3::paintDepthHeat(QPainter& painter, const ChartViewport& viewport, double low, double high) const
{
    paintDepthHeatSnapshot(painter, *heatSnapshot(viewport, low, high));
}

} // namespace veltrane
