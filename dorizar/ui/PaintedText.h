// The painter's drawText forms, each laying out a right-to-left text as its reader expects:
// a text whose first strong letter is Arabic (or Hebrew) is laid out right to left with its
// figures kept whole and its letters joined (PaintedTextDirection), the box's alignment kept
// as given, and a point-anchored one keeps its left edge at the point. Any other text is
// painted as QPainter paints it, after one scan of its characters: panels paint thousands of
// texts a frame. Kept layouts (QStaticText, QTextLayout) are set up and drawn through the
// forms at the end. Product code paints text through these only (scripts/check-painted-text).
#pragma once

#include <QPainter>
#include <QStaticText>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

namespace veltrane {

// Whether the text may hold a right-to-left letter: one pass over the characters, no
// allocation; a surrogate of the right-to-left planes is looked at closely by the slow path.
inline bool mayHoldRightToLeft(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x0590)
            continue;
        if ((u >= 0x0590 && u <= 0x08ff) || (u >= 0xfb1d && u <= 0xfdff) || (u >= 0xfe70 && u <= 0xfefe)) {
            const QChar::Direction direction = c.direction();
            if (direction == QChar::DirR || direction == QChar::DirAL)
                return true;
        } else if (u == 0xd802 || u == 0xd803 || u == 0xd83a || u == 0xd83b) {
            return true;
        }
    }
    return false;
}

namespace detail {

void drawTurnedText(QPainter& painter, const QPointF& at, const QString& text);
void drawTurnedText(QPainter& painter, const QRectF& rect, int flags, const QString& text, QRectF* bounding);
void drawTurnedText(QPainter& painter, const QRect& rect, int flags, const QString& text, QRect* bounding);
void drawTurnedText(QPainter& painter, const QRectF& rect, const QString& text, const QTextOption& option);
void setTurnedStaticText(QStaticText& shaped, const QString& text);
void drawTurnedStaticText(QPainter& painter, const QPointF& topLeft, const QStaticText& shaped);
QString turnedLayoutText(const QString& text, QList<QTextLayout::FormatRange>* ranges);

} // namespace detail

inline void drawText(QPainter& painter, const QPointF& at, const QString& text)
{
    if (mayHoldRightToLeft(text))
        detail::drawTurnedText(painter, at, text);
    else
        painter.drawText(at, text);
}

inline void drawText(QPainter& painter, const QPoint& at, const QString& text)
{
    if (mayHoldRightToLeft(text))
        detail::drawTurnedText(painter, QPointF(at), text);
    else
        painter.drawText(at, text);
}

inline void drawText(QPainter& painter, int x, int y, const QString& text)
{
    if (mayHoldRightToLeft(text))
        detail::drawTurnedText(painter, QPointF(x, y), text);
    else
        painter.drawText(x, y, text);
}

inline void drawText(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                     QRectF* bounding = nullptr)
{
    if (mayHoldRightToLeft(text))
        detail::drawTurnedText(painter, rect, flags, text, bounding);
    else
        painter.drawText(rect, flags, text, bounding);
}

inline void drawText(QPainter& painter, const QRect& rect, int flags, const QString& text, QRect* bounding = nullptr)
{
    if (mayHoldRightToLeft(text))
        detail::drawTurnedText(painter, rect, flags, text, bounding);
    else
        painter.drawText(rect, flags, text, bounding);
}

inline void drawText(QPainter& painter, int x, int y, int width, int height, int flags, const QString& text,
                     QRect* bounding = nullptr)
{
    drawText(painter, QRect(x, y, width, height), flags, text, bounding);
}

inline void drawText(QPainter& painter, const QRectF& rect, const QString& text,
                     const QTextOption& option = QTextOption())
{
    if (mayHoldRightToLeft(text))
        detail::drawTurnedText(painter, rect, text, option);
    else
        painter.drawText(rect, text, option);
}

// Sets a kept layout's text so that it lays out as the drawText forms do: figures whole in
// a text with right-to-left letters, right to left when its first strong letter is, its left
// edge kept where it is placed. Its text is then the one laid out, so a cache keyed on the
// given text stays true. Any other text is set as it is.
inline void setStaticText(QStaticText& shaped, const QString& text)
{
    if (mayHoldRightToLeft(text))
        detail::setTurnedStaticText(shaped, text);
    else if (shaped.setText(text); shaped.textOption().textDirection() != Qt::LayoutDirectionAuto)
        shaped.setTextOption(QTextOption());
}

// Draws a kept layout at its top left; one that setStaticText turned right to left is drawn
// with its letters joined.
inline void drawStaticText(QPainter& painter, const QPointF& topLeft, const QStaticText& shaped)
{
    if (shaped.textOption().textDirection() == Qt::RightToLeft)
        detail::drawTurnedStaticText(painter, topLeft, shaped);
    else
        painter.drawStaticText(topLeft, shaped);
}

// A text layout's text as the drawText forms lay it out, its figures whole in a text with
// right-to-left letters, and `ranges` (of `text`) moved onto it. Any other text as it is.
inline QString textLayoutText(const QString& text, QList<QTextLayout::FormatRange>* ranges = nullptr)
{
    return mayHoldRightToLeft(text) ? detail::turnedLayoutText(text, ranges) : text;
}

// The option a text layout of `text` needs to run as the drawText forms run it: right to left
// when its first strong letter is, its alignment taken as given. `option` for any other text.
inline QTextOption textLayoutOption(const QString& text, QTextOption option = QTextOption())
{
    if (mayHoldRightToLeft(text) && text.isRightToLeft()) {
        option.setTextDirection(Qt::RightToLeft);
        option.setAlignment(option.alignment() | Qt::AlignAbsolute);
    }
    return option;
}

// Draws a text layout whose option came from textLayoutOption.
inline void drawTextLayout(QPainter& painter, const QTextLayout& layout, const QPointF& at)
{
    layout.draw(&painter, at);
}

} // namespace veltrane
