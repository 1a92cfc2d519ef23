#include "ui/PaintedText.h"

#include "ui/ArabicLabelDirection.h"

namespace veltrane::detail {

void drawTurnedText(QPainter& painter, const QPointF& at, const QString& text)
{
    // The point form runs its line rightwards from the point in either direction, so the
    // left edge stays where a left-to-right text's would be.
    const PaintedTextDirection direction(painter, text, nullptr);
    painter.drawText(at, direction.text());
}

void drawTurnedText(QPainter& painter, const QRectF& rect, int flags, const QString& text, QRectF* bounding)
{
    const PaintedTextDirection direction(painter, text, &flags);
    painter.drawText(rect, flags, direction.text(), bounding);
}

void drawTurnedText(QPainter& painter, const QRect& rect, int flags, const QString& text, QRect* bounding)
{
    const PaintedTextDirection direction(painter, text, &flags);
    painter.drawText(rect, flags, direction.text(), bounding);
}

void drawTurnedText(QPainter& painter, const QRectF& rect, const QString& text, const QTextOption& option)
{
    int flags = int(option.alignment());
    const PaintedTextDirection direction(painter, text, &flags);
    QTextOption turned = option;
    turned.setAlignment(Qt::Alignment(flags));
    // An option's own direction overrides the painter's.
    if (text.isRightToLeft())
        turned.setTextDirection(Qt::RightToLeft);
    painter.drawText(rect, direction.text(), turned);
}

} // namespace veltrane::detail
