/*
 * Draws each period level as a dashed line across the plot, with its label at the right end.
 * Levels are painted in list order, so a later one covers an earlier one where they meet.
 */
#include "charts/ChartPeriodLevelLines.h"

#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPen>

#include <cmath>
#include <iterator>

namespace veltrane {

namespace {

constexpr float kOverlayLabelSize = 9.0f;
// Period levels: last week, this week, the week's open.
constexpr QRgb kPeriodLevelColours[] = {0xFFB07CE0u, 0xFF36B5A8u, 0xFFD0B050u};

} // namespace

QRgb ChartPeriodLevelLines::colour(int32_t kind)
{
    // A kind outside the table, negative ones included, takes the first colour.
    return kind >= 0 && kind < int32_t(std::size(kPeriodLevelColours)) ? kPeriodLevelColours[kind]
                                                                       : kPeriodLevelColours[0];
}

void ChartPeriodLevelLines::paint(QPainter& painter, const ChartViewport& viewport, const ChartPlotGeometry& plot,
                                  double low, double high, const QList<ChartPeriodLevel>& levels)
{
    for (const ChartPeriodLevel& level : levels)
        paintLine(painter, viewport, plot, low, high, level.price, colour(level.kind), QString::fromLatin1(level.label));
}

void ChartPeriodLevelLines::paintLine(QPainter& painter, const ChartViewport& viewport, const ChartPlotGeometry& plot,
                                      double low, double high, double price, QRgb colour, const QString& label)
{
    // A level exactly on either bound is left out too. NaN would pass both comparisons, so it
    // needs the finite check.
    if (!std::isfinite(price) || price <= low || price >= high)
        return;
    // Centres the line on a pixel row: a y of 120.3 becomes 120.5.
    const qreal y = std::round(viewport.priceToY(price)) + 0.5;
    QPen pen(QColor::fromRgba(colour), 1.5);
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawLine(QPointF(plot.left, y), QPointF(plot.left + plot.width, y));
    if (label.isEmpty())
        return;
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kOverlayLabelSize;
    const QByteArray text = label.toUtf8();
    const float textWidth = measureSkText(font, text.constData(), size_t(text.size()));
    // Right-aligned by its measured width, the text ends 6 pixels inside the plot's edge with its
    // baseline 3 pixels above the line.
    drawSkText(&painter, text.constData(), plot.left + plot.width - textWidth - 6, float(y) - 3, font,
               QColor::fromRgba(colour));
}

} // namespace veltrane
