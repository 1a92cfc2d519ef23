// Drawings under the pointer and the point a click stands for: the hit regions of the
// last painted frame, the magnet to bar prices and the angle constraint of lines.
#include "charts/ChartCanvasV3.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace veltrane {

// Resolves what lies under a point and where a click lands in price and time. The drawing painter
// answers hits, while magnetSnap turns a pixel into a raw price and bar time and then lets the
// magnet weigh it against the open, high, low and close of the loaded bars. magnetProbe runs the
// same snap beside a known high and reports whether it landed there.
DrawingHit ChartCanvasV3::hitTestDrawings(const QPointF& point) const
{
    return drawingPainter_.hitTest(point);
}

void ChartCanvasV3::setMagnetOhlc(bool on)
{
    if (magnet_.setEnabled(on))
        markFrameDirty();
}

ChartCanvasV3::DrawingPoint ChartCanvasV3::magnetSnap(float x, float y)
{
    return magnetSnap(x, y, QGuiApplication::keyboardModifiers());
}

ChartCanvasV3::DrawingPoint ChartCanvasV3::magnetSnap(float x, float y, Qt::KeyboardModifiers modifiers)
{
    const DrawingPoint raw{priceAtY(y), barTimeAtX(x), QPointF(x, y), false};
    // Runs before the early return, so a bypassed snap does not leave the previous one for the
    // marker to show.
    magnet_.forget();
    const int64_t n = build_.loadedBars();
    if (!magnet_.isOn() || modifiers.testFlag(Qt::AltModifier) || n == 0 || frame_.visibleBarCount <= 0
        || plot_.height <= 0 || !price_.hasDisplayedRange())
        return raw;
    return magnet_.snap(raw, x, y, displayedViewport(), n, [this](int64_t i) {
        const auto bar = barAt(i);
        return ChartDrawingMagnet::Bar{bar[chart_slot::kOpen], bar[chart_slot::kHigh], bar[chart_slot::kLow],
                                       bar[chart_slot::kClose], barTimeMs(bar[chart_slot::kTime])};
    });
}

std::optional<ChartCanvasV3::MagnetProbe> ChartCanvasV3::magnetProbe(int64_t index)
{
    const int64_t n = build_.loadedBars();
    if (n == 0 || frame_.visibleBarCount <= 0 || plot_.height <= 0 || !price_.hasDisplayedRange()
        || index < 0 || index >= n)
        return std::nullopt;
    const auto bar = barAt(index);
    const double high = bar[chart_slot::kHigh];
    // Written as a negation so that a NaN high is refused along with zero and negative ones.
    if (!(high > 0))
        return std::nullopt;
    const ChartViewport vp = displayedViewport();
    const float x = vp.barToX(uint64_t(index));
    const float y = vp.priceToY(high);
    if (x < plot_.left || x > plot_.left + plot_.width || y < plot_.top || y > plot_.top + plot_.height)
        return std::nullopt;
    // Starts a few pixels off the high, so an exact result can come only from the snap. NoModifier
    // keeps a held Alt from bypassing the magnet.
    const DrawingPoint snapped = magnetSnap(x + 2, y + 3, Qt::NoModifier);
    MagnetProbe probe;
    probe.snapped = snapped.snapped;
    probe.price = snapped.price;
    // With a tick of 0.25 the price may miss the high by 0.125; the 1e-6 floor covers a zero tick
    // size.
    probe.exact = std::abs(snapped.price - high) <= std::max(1e-6, identity_.tickSize / 2)
        && snapped.timeMs == barTimeMs(bar[chart_slot::kTime]);
    return probe;
}

void ChartCanvasV3::hoverLevel(qint64 id)
{
    if (!drawingPainter_.pointCardAtBody(id))
        return;
    ++drawingGeneration;
    markFrameDirty();
}

} // namespace veltrane
