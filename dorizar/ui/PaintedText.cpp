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

void setTurnedStaticText(QStaticText& shaped, const QString& text)
{
    shaped.setText(isolatedFigures(text));
    QTextOption option = shaped.textOption();
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // An unbounded line would otherwise put a right-to-left text at its far right end.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    shaped.setTextOption(option);
}

void drawTurnedStaticText(QPainter& painter, const QPointF& topLeft, const QStaticText& shaped)
{
    const QFont font = painter.font();
    painter.setFont(joinedLetters(font));
    painter.drawStaticText(topLeft, shaped);
    painter.setFont(font);
}

} // namespace veltrane::detail
