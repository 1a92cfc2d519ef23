// What the dense kit's painting files share: fonts, measuring, state saving and the
// column walk. Not for callers outside the kit.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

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
