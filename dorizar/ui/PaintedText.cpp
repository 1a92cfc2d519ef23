#include "ui/PaintedText.h"

#include "ui/ArabicLabelDirection.h"

#include <algorithm>
#include <vector>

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

QString turnedLayoutText(const QString& text, QList<QTextLayout::FormatRange>* ranges)
{
    const QString shown = isolatedFigures(text);
    if (ranges == nullptr || shown.size() == text.size())
        return shown;
    // Where each character of the text went: the isolates are the only characters added.
    std::vector<qsizetype> at(std::size_t(text.size()) + 1, shown.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i < shown.size() && from < text.size(); ++i) {
        if (shown.at(i) == text.at(from))
            at[std::size_t(from++)] = i;
    }
    for (QTextLayout::FormatRange& range : *ranges) {
        const qsizetype start = std::clamp<qsizetype>(range.start, 0, text.size());
        const qsizetype end = std::clamp<qsizetype>(qsizetype(range.start) + range.length, start, text.size());
        range.start = int(at[std::size_t(start)]);
        range.length = end > start ? int(at[std::size_t(end - 1)] + 1 - range.start) : 0;
    }
    return shown;
}

void drawTurnedStaticText(QPainter& painter, const QPointF& topLeft, const QStaticText& shaped)
{
    const QFont font = painter.font();
    painter.setFont(joinedLetters(font));
    painter.drawStaticText(topLeft, shaped);
    painter.setFont(font);
}

} // namespace veltrane::detail
