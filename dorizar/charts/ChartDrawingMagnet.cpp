/*
 * Moves a drawing's point either to a nearby bar price or onto a straight or diagonal line from
 * its anchor, and remembers the last snapped point for the marker. Each snap replaces that marker
 * or removes it, while constrain removes it only when it returns a point. The on/off state comes
 * from the settings at the first isOn, unless setEnabled was called before.
 */
#include "charts/ChartDrawingMagnet.h"

#include "services/SettingsBehind.h"
#include "ui/ArgbColor.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// The magnet reaches 12 px, compared squared.
constexpr double kMagnetReachSquared = 144.0;
// tan(22.5 degrees): the edge between straight and diagonal.
constexpr double kAngleSnapTan = 0.4142;

} // namespace

bool ChartDrawingMagnet::setEnabled(bool on)
{
    const bool changed = enabled_ != on;
    enabled_ = on;
    // Marks the state as known, so a later isOn does not overwrite it with the stored setting.
    loaded_ = true;
    return changed;
}

bool ChartDrawingMagnet::isOn()
{
    if (!loaded_)
        setEnabled(settingValue(QLatin1String(kMagnetOhlcKey), true).toBool());
    return enabled_;
}

ChartDrawingMagnet::Point ChartDrawingMagnet::snap(const Point& raw, float x, float y, const ChartViewport& viewport,
                                                   int64_t barCount, const std::function<Bar(int64_t)>& barAt)
{
    forget();
    Point result = raw;
    const int64_t n = barCount;
    if (n <= 0)
        return result;
    // The pointer's x as a fractional bar index. With left 0, bar width 10 and first bar 100, x 57
    // gives 105.7, so bar 105 is under the pointer and 104 to 106 are tried. The width's floor
    // prevents a division by zero, and the limits to 0 and the bar count keep the index within the
    // series.
    const double position = std::max(0.0, (x - viewport.left) / std::max(viewport.barWidth, 0.0001f) + viewport.firstBar);
    const int64_t index = std::min<int64_t>(int64_t(std::floor(std::min(position, double(n)))), n - 1);
    double best = kMagnetReachSquared;
    for (int64_t i = std::max<int64_t>(0, index - 1); i <= std::min(n - 1, index + 1); ++i) {
        const Bar bar = barAt(i);
        const float px = viewport.barToX(uint64_t(i));
        for (const double value : {bar.open, bar.high, bar.low, bar.close}) {
            // Written as a negation so that NaN is skipped too.
            if (!(value > 0))
                continue;
            const float py = viewport.priceToY(value);
            const double d = (double(px) - x) * (double(px) - x) + (double(py) - y) * (double(py) - y);
            // A price exactly 12 px away does not snap, and of two equally near prices the one met
            // first stays.
            if (d >= best)
                continue;
            best = d;
            result = {value, bar.timeMs, QPointF(px, py), true};
        }
    }
    if (result.snapped) {
        snapped_ = true;
        point_ = result.point;
    }
    return result;
}

void ChartDrawingMagnet::forget()
{
    snapped_ = false;
    point_ = QPointF(-1, -1);
}

QPointF ChartDrawingMagnet::constrainAngle(const QPointF& anchor, const QPointF& pointer, const ChartPlotGeometry& plot)
{
    const double ax = anchor.x();
    const double ay = anchor.y();
    const double dx = pointer.x() - ax;
    const double dy = pointer.y() - ay;
    double px = pointer.x();
    double py = pointer.y();
    // With dx 100 and dy 30, 41.42 exceeds 30 and the line turns horizontal. With dx 100 and dy 60
    // neither test holds, so both distances become their mean, 80, each keeping its sign.
    if (std::abs(dx) * kAngleSnapTan >= std::abs(dy)) {
        py = ay;
    } else if (std::abs(dx) <= std::abs(dy) * kAngleSnapTan) {
        px = ax;
    } else {
        const double m = (std::abs(dx) + std::abs(dy)) / 2;
        px = ax + std::copysign(m, dx);
        py = ay + std::copysign(m, dy);
    }
    px = std::clamp(px, double(plot.left), double(plot.left + plot.width));
    py = std::clamp(py, double(plot.top), double(plot.top + plot.height));
    return QPointF(px, py);
}

std::optional<ChartDrawingMagnet::Point> ChartDrawingMagnet::constrain(const std::optional<QPointF>& anchor,
                                                                    const QPointF& pointer,
                                                                    const ChartPlotGeometry& plot, const Reading& read)
{
    if (!anchor)
        return std::nullopt;
    const QPointF at = constrainAngle(*anchor, pointer, plot);
    const double price = read.priceAt(float(at.y()));
    // Returning before forget leaves an earlier marker in place when there is no point to put in
    // its stead.
    if (!(price > 0))
        return std::nullopt;
    forget();
    return Point{price, read.timeAt(float(at.x())), at, false};
}

void ChartDrawingMagnet::paintMarker(QPainter& painter, const ChartTheme& theme) const
{
    if (!snapped_)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen ring(QColor::fromRgba(withAlpha(theme.accent, 0xFF)), 1.6);
    ring.setCapStyle(Qt::FlatCap);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(point_, 5.5, 5.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(withAlpha(theme.accent, 0xB0)));
    painter.drawEllipse(point_, 1.8, 1.8);
    painter.restore();
}

} // namespace veltrane
