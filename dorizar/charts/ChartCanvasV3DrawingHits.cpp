// Drawings under the pointer and the point a click stands for: the hit regions of the
// last painted frame, the magnet to bar prices and the angle constraint of lines.
#include "charts/ChartCanvasV3.h"
#include "services/SettingsBehind.h"

#include <QGuiApplication>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// The magnet reaches 12 px, compared squared.
constexpr double kMagnetReachSquared = 144.0;
// tan(22.5 degrees): the edge between straight and diagonal.
constexpr double kAngleSnapTan = 0.4142;

} // namespace

DrawingHit ChartCanvasV3::hitTestDrawings(const QPointF& point) const
{
    return hitTestDrawingRegions(drawing_.hitRegions, point);
}

bool ChartCanvasV3::magnetOhlc()
{
    if (!drawing_.magnetLoaded) {
        drawing_.magnetEnabled = settingValue(QLatin1String(kMagnetOhlcKey), true).toBool();
        drawing_.magnetLoaded = true;
    }
    return drawing_.magnetEnabled;
}

void ChartCanvasV3::setMagnetOhlc(bool on)
{
    const bool changed = drawing_.magnetEnabled != on;
    drawing_.magnetEnabled = on;
    drawing_.magnetLoaded = true;
    if (changed)
        markFrameDirty();
}

ChartCanvasV3::DrawingPoint ChartCanvasV3::magnetSnap(float x, float y)
{
    return magnetSnap(x, y, QGuiApplication::keyboardModifiers());
}

ChartCanvasV3::DrawingPoint ChartCanvasV3::magnetSnap(float x, float y, Qt::KeyboardModifiers modifiers)
{
    DrawingPoint result{priceAtY(y), barTimeAtX(x), QPointF(x, y), false};
    drawing_.magnetSnapped = false;
    drawing_.magnetPoint = QPointF(-1, -1);
    const int64_t n = loadedBars();
    if (!magnetOhlc() || modifiers.testFlag(Qt::AltModifier) || n == 0 || frame_.visibleBarCount <= 0
        || plot_.height <= 0 || !price_.hasDisplayedRange())
        return result;
    const ChartViewport vp = displayedViewport();
    const double position = std::max(0.0, (x - vp.left) / std::max(vp.barWidth, 0.0001f) + vp.firstBar);
    const int64_t index = std::min<int64_t>(int64_t(std::floor(std::min(position, double(n)))), n - 1);
    double best = kMagnetReachSquared;
    for (int64_t i = std::max<int64_t>(0, index - 1); i <= std::min(n - 1, index + 1); ++i) {
        const auto bar = barAt(i);
        const float px = vp.barToX(uint64_t(i));
        for (const int slot : {chart_slot::kOpen, chart_slot::kHigh, chart_slot::kLow, chart_slot::kClose}) {
            const double value = bar[std::size_t(slot)];
            if (!(value > 0))
                continue;
            const float py = vp.priceToY(value);
            const double d = (double(px) - x) * (double(px) - x) + (double(py) - y) * (double(py) - y);
            if (d >= best)
                continue;
            best = d;
            result = {value, barTimeMs(bar[chart_slot::kTime]), QPointF(px, py), true};
        }
    }
    if (result.snapped) {
        drawing_.magnetSnapped = true;
        drawing_.magnetPoint = result.point;
    }
    return result;
}

std::optional<ChartCanvasV3::DrawingPoint> ChartCanvasV3::constrainDrawAngle(float x, float y)
{
    return constrainDrawAngle(x, y, QGuiApplication::keyboardModifiers());
}

std::optional<ChartCanvasV3::DrawingPoint> ChartCanvasV3::constrainDrawAngle(float x, float y,
                                                                           Qt::KeyboardModifiers modifiers)
{
    const std::optional<ChartPlacementPoint>& pending = placement_.pendingFirst();
    if (!pending || (tool_.tool != Trendline && tool_.tool != Fib)
        || !modifiers.testFlag(Qt::ShiftModifier) || frame_.visibleBarCount <= 0 || plot_.height <= 0
        || !price_.hasDisplayedRange())
        return std::nullopt;
    const ChartViewport vp = displayedViewport();
    bool inside = false;
    const double ax = timeToXClamped(pending->timeMs, vp, inside);
    const double ay = vp.priceToY(pending->price);
    const double dx = x - ax;
    const double dy = y - ay;
    double px = x;
    double py = y;
    if (std::abs(dx) * kAngleSnapTan >= std::abs(dy)) {
        py = ay;
    } else if (std::abs(dx) <= std::abs(dy) * kAngleSnapTan) {
        px = ax;
    } else {
        const double m = (std::abs(dx) + std::abs(dy)) / 2;
        px = ax + std::copysign(m, dx);
        py = ay + std::copysign(m, dy);
    }
    px = std::clamp(px, double(plot_.left), double(plot_.left + plot_.width));
    py = std::clamp(py, double(plot_.top), double(plot_.top + plot_.height));
    const double price = priceAtY(float(py));
    if (!(price > 0))
        return std::nullopt;
    drawing_.magnetSnapped = false;
    drawing_.magnetPoint = QPointF(-1, -1);
    return DrawingPoint{price, barTimeAtX(float(px)), QPointF(px, py), false};
}

bool ChartCanvasV3::probeMagnetAtBar(int64_t index, MagnetProbe* probe)
{
    const int64_t n = loadedBars();
    if (n == 0 || frame_.visibleBarCount <= 0 || plot_.height <= 0 || !price_.hasDisplayedRange()
        || index < 0 || index >= n)
        return false;
    const auto bar = barAt(index);
    const double high = bar[chart_slot::kHigh];
    if (!(high > 0))
        return false;
    const ChartViewport vp = displayedViewport();
    const float x = vp.barToX(uint64_t(index));
    const float y = vp.priceToY(high);
    if (x < plot_.left || x > plot_.left + plot_.width || y < plot_.top || y > plot_.top + plot_.height)
        return false;
    const DrawingPoint snapped = magnetSnap(x + 2, y + 3, Qt::NoModifier);
    if (probe != nullptr) {
        probe->snapped = snapped.snapped;
        probe->price = snapped.price;
        probe->exact = std::abs(snapped.price - high) <= std::max(1e-6, tickSize() / 2)
            && snapped.timeMs == barTimeMs(bar[chart_slot::kTime]);
    }
    return true;
}

void ChartCanvasV3::showLevelCardAt(qint64 id)
{
    for (const DrawingHitRegion& region : drawing_.hitRegions) {
        if (region.levelId != id || region.part != 0)
            continue;
        const QPointF point = region.isSegment
            ? QPointF((double(region.x1) + region.x2) / 2, (double(region.y1) + region.y2) / 2)
            : QPointF(region.rect.left() + 0.45 * region.rect.width(), region.rect.center().y());
        drawing_.levelCardTarget = {id, point};
        ++drawingGeneration;
        markFrameDirty();
        return;
    }
}

} // namespace veltrane
