// What the dense kit's painting files share: fonts, measuring, state saving and the
// column walk. Not for callers outside the kit.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPointF>
#include <QString>

#include <algorithm>
#include <vector>

namespace veltrane::dense::detail {

inline constexpr int kNormal = 400;
inline constexpr int kBold = 700;

// The painter's font (family kept) at the given size, weight and letter spacing.
inline QFont denseFont(const QPainter& painter, double points, int weight, double spacingPercent = 100.0)
{
    QFont font = painter.font();
    font.setPointSizeF(points);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setLetterSpacing(QFont::PercentageSpacing, spacingPercent);
    return font;
}

inline QFontMetrics metricsOn(const QPainter& painter, const QFont& font)
{
    return QFontMetrics(font, painter.device());
}

// Below this mean spacing a polyline looks jagged, so the curve is drawn instead.
inline constexpr double kSmoothStraightSpacingPx = 2.0;

// The smoothed line through `points` as moveTo, lineTo and cubicTo calls on `sink` (a
// QPainterPath, or anything taking the same calls): straight pieces where the points are
// far apart, else a uniform Catmull-Rom through every point written as cubic Beziers.
template <typename Sink>
void walkSmoothLine(const std::vector<QPointF>& points, Sink& sink)
{
    if (points.empty())
        return;
    sink.moveTo(points.front());
    const std::size_t count = points.size();
    if (count == 1)
        return;
    const double meanSpacing = (points.back().x() - points.front().x()) / static_cast<double>(count - 1);
    if (count == 2 || meanSpacing >= kSmoothStraightSpacingPx) {
        for (std::size_t k = 1; k < count; ++k)
            sink.lineTo(points[k]);
        return;
    }
    for (std::size_t k = 0; k + 1 < count; ++k) {
        const QPointF& before = points[k == 0 ? 0 : k - 1];
        const QPointF& from = points[k];
        const QPointF& to = points[k + 1];
        const QPointF& after = points[std::min(k + 2, count - 1)];
        sink.cubicTo(from + (to - before) / 6.0, to - (after - from) / 6.0, to);
    }
}

inline QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// Saves the painter's state for the lifetime of the scope.
class PainterSave {
public:
    explicit PainterSave(QPainter& painter) : painter_(painter) { painter_.save(); }
    ~PainterSave() { painter_.restore(); }
    PainterSave(const PainterSave&) = delete;
    PainterSave& operator=(const PainterSave&) = delete;

private:
    QPainter& painter_;
};

// Width of column `index` starting at `columnX` in a row [rowX, rowX + rowWidth): a missing
// or non-positive entry takes the rest of the row.
inline int columnWidthAt(const std::vector<int>& widths, int index, int rowX, int rowWidth, int columnX)
{
    if (index >= 0 && index < static_cast<int>(widths.size()) && widths[index] > 0)
        return widths[index];
    return rowX + rowWidth - columnX;
}

inline void drawHairline(QPainter& painter, const QColor& color, int x1, int y, int x2)
{
    painter.setPen(QPen(color, 1));
    painter.drawLine(x1, y, x2, y);
}

} // namespace veltrane::dense::detail
