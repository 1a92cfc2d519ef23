// The painter's drawText forms, each laying out a right-to-left text as its reader expects:
// a text whose first strong letter is Arabic (or Hebrew) is laid out right to left with its
// figures kept whole and its letters joined (PaintedTextDirection), the box's alignment kept
// as given, and a point-anchored one keeps its left edge at the point. Any other text is
// painted as QPainter paints it, after one scan of its characters: panels paint thousands of
// texts a frame. Product code paints text through these only (scripts/check-painted-text).
#pragma once

#include <QPainter>
#include <QString>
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

} // namespace veltrane
