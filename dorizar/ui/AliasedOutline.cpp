#include "ui/AliasedOutline.h"

#include <QPen>

#include <cmath>

namespace veltrane {

void drawAliasedOutline(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    QPen pen(colour, 1.0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF normal = rect.normalized();
    // The stroker puts an edge at the device pixel its coordinate falls in. Scaled,
    // rotated or antialiased, or too small to have an inside, the pen draws it.
    const int left = int(std::floor(normal.left()));
    const int top = int(std::floor(normal.top()));
    const int right = int(std::floor(normal.right()));
    const int bottom = int(std::floor(normal.bottom()));
    const bool plain = painter.deviceTransform().type() == QTransform::TxNone &&
                       !painter.testRenderHint(QPainter::Antialiasing);
    if (!plain || right - left < 1 || bottom - top < 2 || std::abs(normal.left()) > 1e6 ||
        std::abs(normal.right()) > 1e6 || std::abs(normal.top()) > 1e6 || std::abs(normal.bottom()) > 1e6) {
        painter.drawRect(rect);
        return;
    }
    const int width = right - left + 1;
    painter.fillRect(QRect(left, top, width, 1), colour);
    painter.fillRect(QRect(left, bottom, width, 1), colour);
    painter.fillRect(QRect(left, top + 1, 1, bottom - top - 1), colour);
    painter.fillRect(QRect(right, top + 1, 1, bottom - top - 1), colour);
}

} // namespace veltrane
