/*
 * Draws a dashed box and a caption at the height of the last trade, both placed leftwards from the
 * plot's right edge, and leaves the painter's state as it found it.
 */
#include "charts/ChartTapeAheadMarker.h"

#include "charts/ChartPaint.h"
#include "charts/ChartViewport.h"
#include "ui/ArgbColor.h"
#include "ui/ChartTheme.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPen>

namespace veltrane {

void ChartTapeAheadMarker::paint(QPainter& painter, const ChartViewport& viewport, float plotRight, double lastPrice,
                                 double low, double high, const ChartTheme& theme)
{
    // Written as a negated comparison so that a NaN price or bound is turned away too.
    if (lastPrice <= 0 || viewport.height <= 0 || !(low < lastPrice && lastPrice < high))
        return;
    const float y = viewport.priceToY(lastPrice);
    const float r = plotRight;
    painter.save();
    QPen pen(QColor::fromRgba(withAlpha(theme.accent, 0xB4)), 1);
    pen.setCosmetic(true);
    pen.setDashPattern(dashEffect2x4());
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(QPointF(r - 26, y - 7), QPointF(r - 12, y + 7)));
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 8.0f;
    const QByteArray text = translate(QStringLiteral("TAPE AHEAD - SYNCING BARS")).toUtf8();
    const float textWidth = measureSkText(font, text.constData(), size_t(text.size()));
    // The text ends 30 px left of the plot's edge, 4 px clear of the box, whatever the width of
    // the translated caption.
    drawSkText(&painter, text.constData(), r - 30 - textWidth, y - 11, font,
               QColor::fromRgba(withAlpha(theme.accent, 0xC8)));
    painter.restore();
}

} // namespace veltrane
