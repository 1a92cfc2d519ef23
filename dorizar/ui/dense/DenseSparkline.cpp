// Sparklines and the smoothed path they share with the dense chart.
#include "ui/dense/DenseKit.h"

#include "ui/UiPalette.h"
#include "ui/dense/DensePaint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane::dense {
namespace {

struct ValueRange {
    double low;
    double span;
};

ValueRange sparklineRange(const std::vector<double>& values, double referenceValue)
{
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    double low = *lowest;
    double high = *highest;
    if (std::isfinite(referenceValue)) {
        low = std::min(low, referenceValue);
        high = std::max(high, referenceValue);
    }
    const double span = high - low;
    return {low, span < 1e-9 ? 1.0 : span};
}

double valueY(const QRect& rect, const ValueRange& range, double value)
{
    return rect.top() + (1.0 - (value - range.low) / range.span) * rect.height();
}

void fillUnderLine(QPainter& painter, const QRect& rect, QPainterPath area, const std::vector<QPointF>& points,
                   double baseY, bool rising)
{
    area.lineTo(points.back().x(), baseY);
    area.lineTo(points.front().x(), baseY);
    area.closeSubpath();
    const detail::PainterSave saved(painter);
    painter.setClipRect(rect);
    painter.setPen(Qt::NoPen);
    painter.setBrush(detail::withAlpha(rising ? uiPalette().positive : uiPalette().negative, 34));
    painter.drawPath(area);
}

} // namespace

QPainterPath smoothPath(const std::vector<QPointF>& points)
{
    QPainterPath path;
    detail::walkSmoothLine(points, path);
    return path;
}

void drawSparkline(QPainter& painter, const QRect& rect, const std::vector<double>& values,
                   const QColor& lineColor, double referenceValue, bool fill, const QColor& dotColor)
{
    if (values.size() < 2 || rect.width() <= 3 || rect.height() <= 2)
        return;
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const ValueRange range = sparklineRange(values, referenceValue);
    const bool hasReference = std::isfinite(referenceValue);

    std::vector<QPointF> points;
    points.reserve(values.size());
    const double lastIndex = static_cast<double>(values.size() - 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        points.emplace_back(rect.left() + static_cast<double>(i) / lastIndex * rect.width(),
                            valueY(rect, range, values[i]));
    const QPainterPath line = smoothPath(points);

    if (fill) {
        const double base = hasReference ? referenceValue : range.low;
        fillUnderLine(painter, rect, line, points, valueY(rect, range, base), base <= values.back());
    }
    if (hasReference) {
        const double y = valueY(rect, range, referenceValue);
        painter.setPen(QPen(palette.border, 1));
        painter.drawLine(QPointF(rect.left(), y), QPointF(rect.left() + rect.width(), y));
    }
    painter.setPen(QPen(lineColor, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
    const QPointF& last = points.back();
    drawDot(painter, last.x(), last.y(), palette.insetBackground, 2.8);
    drawDot(painter, last.x(), last.y(), dotColor.isValid() ? dotColor : lineColor, 1.8);
}

} // namespace veltrane::dense
